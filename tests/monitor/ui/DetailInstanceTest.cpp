// Status windows in several processes (the test host runs the window's
// entry, RunStatusWindow, as PrStartView does): a second request for a
// printer goes to the live window of another process (the detail window, a
// job block), a hung live window does not hold the second request, and
// windows of two printers run side by side.
#include "Detail.h"
#include "BaseInfo.h"
#include "DetailTestSupport.h"
#include "JobBlockMaker.h"
#include "MapFile.h"
#include "QbTestDriver.h"
#include "SystemCalls.h"
#include "TestProcess.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kDivisor = 10;

// A status window host process; ended by force if it is still running.
class CHost
{
public:
    CHost(const std::wstring& printer, int viewType, const std::wstring& job = L"")
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_record = std::wstring(temp) + L"StatusWindowHost-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++s_count) + L".txt";
        DeleteFileW(m_record.c_str());
        const std::wstring program = CDriverFixture::ProgramDir() + L"\\StatusWindowHost.exe";
        std::wstring command = L"\"" + program + L"\" \"/printer=" + printer + L"\" \"/driver=" + Driver() +
                               L"\" /model=IKWTEST /type=" + std::to_wstring(viewType) + L" /divisor=" +
                               std::to_wstring(kDivisor) + L" \"/record=" + m_record + L"\"";
        if (!job.empty())
            command += L" /job=" + job;
        m_process = StartTestProcess(program.c_str(), command, &m_pid);
    }
    ~CHost()
    {
        if (m_process) {
            if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process, 99);
            WaitForSingleObject(m_process, 5000);
            CloseHandle(m_process);
        }
        DeleteFileW(m_record.c_str());
    }
    bool Started() const { return m_process != nullptr; }
    // The host's status window (a dialog of its process), visible or not,
    // once it has started (registered in the shared map, its title set).
    HWND Window(DWORD ms = 10000) const
    {
        const DWORD start = GetTickCount();
        do {
            struct Search
            {
                DWORD pid;
                HWND found;
            } search = {m_pid, nullptr};
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    Search* s = reinterpret_cast<Search*>(data);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(window, &pid);
                    wchar_t name[32] = L"";
                    GetClassNameW(window, name, 32);
                    wchar_t title[256] = L"";
                    GetWindowTextW(window, title, 256);
                    if (pid == s->pid && std::wstring(name) == L"#32770" &&
                        std::wstring(title).find(L" : ") != std::wstring::npos) {
                        s->found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.found)
                return search.found;
            PumpMessages(20);
        } while (GetTickCount() - start < ms);
        return nullptr;
    }
    // The exit code, or -1 when the host has not ended within the time.
    int Wait(DWORD ms) const
    {
        const DWORD start = GetTickCount();
        while (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT && GetTickCount() - start < ms)
            PumpMessages(20);
        DWORD code = 0;
        return WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(m_process, &code)
                   ? static_cast<int>(code)
                   : -1;
    }
    std::string Record() const { return ReadWholeFile(m_record); }

    static std::wstring s_driver;

private:
    static std::wstring Driver() { return s_driver; }
    static int s_count;
    std::wstring m_record;
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
};

std::wstring CHost::s_driver;
int CHost::s_count = 0;

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    return static_cast<LRESULT>(answer);
}

class DetailInstanceTest : public CDetailSuite
{
protected:
    // Runs a window here that must hand its request over and end at once; a
    // window that shows itself instead is ended (found then tells).
    DialogRun RunHandOver(CDetail& window, int viewType, const std::vector<BYTE>& block = {})
    {
        DialogRunOptions options;
        options.timeoutMs = 8000;
        options.visibleOnly = false;
        return RunDialog(
            L"StatusWindow-handover",
            [&] {
                return window.DoModal(s_printer.c_str(), L"FILE:", L"IKWTEST", g_BaseInfo.DatFileName, 0, viewType,
                                      block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()),
                                      m_modules.Resources());
            },
            [](CWindowProbe& probe) { SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0); }, options);
    }

    static void SetUpTestSuite()
    {
        InstallDriver(L"DetailMulti");
        if (s_driver) {
            CHost::s_driver = s_driver->Fixture().DriverName();
            s_second = s_driver->InstallPrinter(L"Q");
        }
    }
    static void TearDownTestSuite()
    {
        if (!s_second.empty())
            DeleteEntry(s_second);
        RemoveDriver();
    }

    static std::wstring s_second;
};

std::wstring DetailInstanceTest::s_second;

TEST_F(DetailInstanceTest, ASecondRequestShowsTheLiveWindowOfAnotherProcess)
{
    // A hidden progress window waits for a job that has not started.
    CHost host(s_printer, IKW_DLGTYPE_PROGRESS, L"99");
    ASSERT_TRUE(host.Started());
    HWND live = host.Window();
    ASSERT_NE(nullptr, live);
    EXPECT_FALSE(IsWindowVisible(live)) << "a hidden progress window";
    // The user asks for the printer's status window here.
    CDetail window;
    const DWORD start = GetTickCount();
    const DialogRun run = RunHandOver(window, IKW_DLGTYPE_DETAIL);
    EXPECT_FALSE(run.found) << "no window of its own";
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_EQ(1, window.ServedOtherInstance());
    EXPECT_LT(GetTickCount() - start, 3000u);
    // The live window shows the details; it keeps its slot of the map.
    const DWORD shown = GetTickCount();
    while (!IsWindowVisible(live) && GetTickCount() - shown < 5000)
        PumpMessages(20);
    EXPECT_TRUE(IsWindowVisible(live));
    HANDLE mapping = nullptr;
    HWND found = nullptr;
    HWND mine = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MapCheckLive, MultiExecuteCheck(s_printer.c_str(), L"FILE:", MapKindStatus, mine, &found, &mapping));
    EXPECT_EQ(live, found);
    if (mapping)
        CloseHandle(mapping);
    DestroyWindow(mine);
    Send(live, WM_CLOSE);
    EXPECT_EQ(kDetailEnded, host.Wait(5000));
    EXPECT_NE(std::string::npos, host.Record().find("result 2")) << host.Record();
}

TEST_F(DetailInstanceTest, AJobBlockGoesToTheLiveWindowsMeter)
{
    // The live window waits for job 99, which the interface does not open.
    ASSERT_TRUE(ProgressSim().SetScenario("printer \"" + Narrow(s_printer) + "\"\nopen fail winjob=0x63\n"));
    CHost host(s_printer, IKW_DLGTYPE_PROGRESS, L"99");
    ASSERT_TRUE(host.Started());
    HWND live = host.Window();
    ASSERT_NE(nullptr, live);
    ProgressSim().ClearLog();
    // A job starts printing: the printing side asks for a progress window.
    const std::vector<BYTE> block = MakeBlock({{10, L"51"}, {11, L"1"}}, {});
    CDetail window;
    const DialogRun run = RunHandOver(window, IKW_DLGTYPE_PROGRESS, block);
    EXPECT_FALSE(run.found) << "no window of its own";
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_EQ(1, window.ServedOtherInstance());
    // The live window's meter follows job 51 (0x33).
    const DWORD start = GetTickCount();
    bool opened = false;
    while (!opened && GetTickCount() - start < 5000) {
        for (const QbSimCall& call : ProgressSim().Calls("TVMA_Open"))
            opened = opened || call.Arg("winjob") == "0x00000033";
        PumpMessages(50);
    }
    EXPECT_TRUE(opened);
    Send(live, WM_ENDSESSION, TRUE);
    EXPECT_EQ(kDetailEnded, host.Wait(5000));
}

// Messages sent to one window of this thread, in order.
class CSentRecorder
{
public:
    explicit CSentRecorder(HWND window) : m_hook(SetWindowsHookExW(WH_CALLWNDPROC, Proc, nullptr, GetCurrentThreadId()))
    {
        s_window = window;
        s_messages.clear();
    }
    ~CSentRecorder() { UnhookWindowsHookEx(m_hook); }
    bool Saw(UINT message) const
    {
        for (UINT m : s_messages)
            if (m == message)
                return true;
        return false;
    }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->hwnd == s_window)
            s_messages.push_back(call->message);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK m_hook;
    static HWND s_window;
    static std::vector<UINT> s_messages;
};
HWND CSentRecorder::s_window = nullptr;
std::vector<UINT> CSentRecorder::s_messages;

// A request of each kind for a printer whose status window lives (here a
// hidden progress window waiting for its job): the new window hands it over
// and ends without a window of its own; a pop-up request is only announced
// (WM_USERPOPUP, nothing changes), a detail request shows the live window's
// details.
TEST_F(DetailInstanceTest, EachRequestIsHandedToTheLiveWindow)
{
    const struct
    {
        const char* name;
        int viewType;
        bool shown; // the live window shows its details
    } cases[] = {
        {"pop-up", IKW_DLGTYPE_POPUP, false},
        {"detail", IKW_DLGTYPE_DETAIL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The spooler knows job 99, which the progress library has not opened.
        CDetailRecorder::SetExistingJobs({99});
        CDetail live;
        const std::vector<BYTE> block = MakeBlock({{10, L"99"}, {11, L"1"}}, {});
        const DialogRun run = RunWindow(
            L"StatusWindow-live", live, IKW_DLGTYPE_PROGRESS,
            [&](CWindowProbe& probe) {
                ASSERT_TRUE(
                    probe.WaitFor([&] { return live.View().GetDialogType() == IKW_DLGTYPE_HIDEPROGRESS; }, 3000));
                CSentRecorder sent(probe.Window());
                CDetail second;
                const DialogRun handOver = RunHandOver(second, c.viewType);
                EXPECT_FALSE(handOver.found) << "no window of its own";
                EXPECT_EQ(kDetailEnded, handOver.result);
                EXPECT_EQ(1, second.ServedOtherInstance());
                EXPECT_EQ(c.viewType == IKW_DLGTYPE_POPUP, sent.Saw(WM_USERPOPUP));
                probe.Pump(300);
                EXPECT_EQ(c.shown, IsWindowVisible(probe.Window()) != FALSE);
                EXPECT_EQ(c.shown ? IKW_DLGTYPE_DETAIL : IKW_DLGTYPE_HIDEPROGRESS, live.View().GetDialogType());
                EXPECT_FALSE(live.IsEnding());
                SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
            },
            false, block);
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }
}

TEST_F(DetailInstanceTest, AHungLiveWindowDoesNotHoldTheSecondRequest)
{
    // A live window of the printer whose thread does not answer.
    std::atomic<HWND> hung{nullptr};
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mapping = nullptr;
    std::thread holder([&] {
        HWND window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        HWND live = nullptr;
        MultiExecuteCheck(s_printer.c_str(), L"FILE:", MapKindStatus, window, &live, &mapping);
        hung = window;
        // Far longer than the limit below: a hand-over that waited for this
        // window could not pass for one that kept its bound.
        WaitForSingleObject(release, 60000);
        ReleaseMapPrinter(mapping, s_printer.c_str(), L"FILE:", MapKindStatus);
        DestroyWindow(window);
    });
    const DWORD waitStart = GetTickCount();
    while (!hung && GetTickCount() - waitStart < 10000)
        Sleep(10);
    if (!hung) {
        SetEvent(release);
        holder.join();
        FAIL() << "the holder's window did not come up";
    }
    CDetail window;
    const DWORD start = GetTickCount();
    const DialogRun run = RunHandOver(window, IKW_DLGTYPE_POPUP);
    const DWORD took = GetTickCount() - start;
    SetEvent(release);
    holder.join();
    if (mapping)
        CloseHandle(mapping);
    CloseHandle(release);
    EXPECT_FALSE(run.found) << "no window of its own";
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_EQ(1, window.ServedOtherInstance());
    // The bound is 500 ms here: the limit is many times that, and far below
    // the hung window's minute.
    EXPECT_LT(took, 6000u) << "the hand-over waits within its bound";
}

TEST_F(DetailInstanceTest, WindowsOfTwoPrintersRunInTwoProcesses)
{
    ASSERT_FALSE(s_second.empty());
    CHost first(s_printer, IKW_DLGTYPE_DETAIL);
    CHost second(s_second, IKW_DLGTYPE_DETAIL);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    HWND one = first.Window();
    HWND two = second.Window();
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    const DWORD start = GetTickCount();
    while ((!IsWindowVisible(one) || !IsWindowVisible(two)) && GetTickCount() - start < 5000)
        PumpMessages(20);
    EXPECT_TRUE(IsWindowVisible(one));
    EXPECT_TRUE(IsWindowVisible(two));
    wchar_t title[256] = L"";
    GetWindowTextW(one, title, 256);
    EXPECT_NE(std::wstring::npos, std::wstring(title).find(s_printer)) << Narrow(title);
    GetWindowTextW(two, title, 256);
    EXPECT_NE(std::wstring::npos, std::wstring(title).find(s_second)) << Narrow(title);
    Send(one, WM_CLOSE);
    Send(two, WM_CLOSE);
    EXPECT_EQ(kDetailEnded, first.Wait(5000));
    EXPECT_EQ(kDetailEnded, second.Wait(5000));
}

} // namespace
