// The tray-icon registration prompt: its mutex name from network printer
// names, one prompt per printer in this process and across two processes,
// and the prompt live with its two-picture animation.
#include "EntryIconDlg.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "TestProcess.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The expected mutex names below show each backslash of a network printer name turned into a
// forward slash, while a local name is appended unchanged; Windows reserves the backslash in
// object names for namespace prefixes.
const wchar_t kPrinter[] = L"\\\\ikwtest\\Entry Icon Printer";

TEST(EntryIconMutex, NameCarriesSlashesForNetworkPrinters)
{
    EXPECT_STREQ(L"ENTRY_ICON_DLG_MUOBJNAME_//ikwtest/Entry Icon Printer", CEntryIconDlg::MutexName(kPrinter));
    EXPECT_STREQ(L"ENTRY_ICON_DLG_MUOBJNAME_Local One", CEntryIconDlg::MutexName(L"Local One"));
}

TEST(EntryIconMutex, OnePromptPerPrinterInThisProcess)
{
    // With no prompt open, the check reports 0 for a printer and also for a null name.
    EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(kPrinter));
    EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(nullptr));
    HANDLE first = nullptr;
    // A return of 1 with a handle means this process created the named mutex and holds it until
    // the ReleaseMutex call below.
    ASSERT_EQ(1, CEntryIconDlg::CreateMutex(kPrinter, &first)) << "a network printer gets its prompt";
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, CEntryIconDlg::MultiEntryIconDlgCheck(kPrinter));
    HANDLE second = nullptr;
    // A second create on the same name fails with 0 and leaves the out handle null, so a caller
    // has nothing to close.
    EXPECT_EQ(0, CEntryIconDlg::CreateMutex(kPrinter, &second)) << "a second prompt for the same printer";
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(L"\\\\ikwtest\\Another Printer"));
    ReleaseMutex(first);
    CloseHandle(first);
    // The check reads 0 again only if the check and the failed create closed the handles they
    // opened; any leaked handle would keep the named mutex alive.
    EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(kPrinter))
        << "the handle that came back with 'already exists' was closed";
    EXPECT_EQ(0, CEntryIconDlg::CreateMutex(kPrinter, nullptr));
    EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(kPrinter)) << "no out pointer creates nothing";
    EXPECT_EQ(0, CEntryIconDlg::CreateMutex(nullptr, &second));
}

// A peer process holding the prompt's mutex.
class CPeer
{
public:
    explicit CPeer(const std::wstring& printer)
    {
        const std::wstring tag = std::to_wstring(GetCurrentProcessId());
        const std::wstring readyName = L"IkwEntryPeerReady" + tag;
        const std::wstring releaseName = L"IkwEntryPeerRelease" + tag;
        m_ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        m_release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
        // The peer gets the printer and both event names on its command line. The names carry this
        // process id, so tests running at once never share events.
        m_process = StartTestProcess(nullptr, L"\"" + ProgramFolder() + L"\\EntryIconPeer.exe\" \"" + printer + L"\" " +
                                                  readyName + L" " + releaseName);
    }
    ~CPeer()
    {
        End();
        CloseHandle(m_ready);
        CloseHandle(m_release);
    }
    // Waiting also on the process handle means a peer that exits early fails at once, rather than
    // after the full 15 seconds.
    bool WaitReady() const
    {
        HANDLE handles[] = {m_ready, m_process};
        return m_process && WaitForMultipleObjects(2, handles, FALSE, 15000) == WAIT_OBJECT_0;
    }
    // The peer's exit code (0: it created the mutex), -1 when it did not end.
    int End()
    {
        // Clearing m_process after the first call lets the destructor call End again safely,
        // returning -1 without touching the closed handle.
        if (!m_process)
            return -1;
        SetEvent(m_release);
        DWORD code = 0;
        const bool ended = WaitForSingleObject(m_process, 15000) == WAIT_OBJECT_0;
        if (!ended)
            TerminateProcess(m_process, 9);
        GetExitCodeProcess(m_process, &code);
        CloseHandle(m_process);
        m_process = nullptr;
        return ended ? static_cast<int>(code) : -1;
    }

private:
    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    HANDLE m_process = nullptr;
};

TEST(EntryIconMutex, OnePromptPerPrinterAcrossProcesses)
{
    CPeer peer(kPrinter);
    ASSERT_TRUE(peer.WaitReady());
    EXPECT_EQ(1, CEntryIconDlg::MultiEntryIconDlgCheck(kPrinter)) << "the other process's prompt is seen";
    HANDLE mutex = nullptr;
    // The create fails while the peer holds the mutex, so the handle stays null for the create
    // below.
    EXPECT_EQ(0, CEntryIconDlg::CreateMutex(kPrinter, &mutex));
    EXPECT_EQ(0, peer.End()) << "the peer had created the mutex";
    // Once the peer has ended, the mutex no longer exists, so the check is 0 and this process can
    // create it.
    EXPECT_EQ(0, CEntryIconDlg::MultiEntryIconDlgCheck(kPrinter));
    ASSERT_EQ(1, CEntryIconDlg::CreateMutex(kPrinter, &mutex));

    // And the other way round: the peer finds this process's prompt.
    CPeer second(kPrinter);
    ASSERT_TRUE(second.WaitReady());
    // Exit code 1 from the peer means its own create found this process's mutex.
    EXPECT_EQ(1, second.End()) << "the peer could not create the mutex while this process holds it";
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(EntryIconDlgTest, ShowsTheAnimationAndReturnsTheChoice)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const int frames[] = {IDB_ENTRY_ICON_ON, IDB_ENTRY_ICON_OFF};
    // The dialog runs twice, once ended by OK and once by Cancel, to check that DoModal returns
    // the button clicked.
    for (const int choice : {IDOK, IDCANCEL}) {
        CEntryIconDlg prompt;
        prompt.SetFrames(2, frames);
        const DialogRun run = RunDialog(
            L"EntryIconDlg", [&] { return prompt.DoModal(); },
            [&](CWindowProbe& probe) {
                WCHAR text[512] = L"";
                LoadStringW(modules.Resources(), IDS_ENTRY_ICON_TEXT, text, 512);
                EXPECT_EQ(std::wstring(text), probe.Text(IDC_ENTRY_TEXT));
                EXPECT_EQ(2u, prompt.GetPicture().GetFrameCount());
                // A nonzero timer id shows the animation started, and the first frame in the list
                // is shown first.
                EXPECT_NE(0u, prompt.GetPicture().GetTimer());
                EXPECT_EQ(IDB_ENTRY_ICON_ON, prompt.GetPicture().GetBitmapId());
                // Pumping messages for 100 ms lets the picture control paint before it is
                // captured.
                probe.Pump(100);
                CCapturedImage picture;
                ASSERT_TRUE(probe.Capture(picture, IDC_ENTRY_PICTURE));
                EXPECT_EQ(CEntryIconDlg::kPictureWidth, picture.width);
                EXPECT_EQ(CEntryIconDlg::kPictureHeight, picture.height);
                if (choice == IDOK)
                    probe.Screenshot();
                // The pictures change every second.
                EXPECT_TRUE(
                    probe.WaitFor([&] { return prompt.GetPicture().GetBitmapId() == IDB_ENTRY_ICON_OFF; }, 2500));
                EXPECT_TRUE(probe.Click(choice));
            });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(choice, run.result);
    }
}

} // namespace
