// The tray program's frame, as processes in a Wine virtual desktop: the icon
// and a second start for the same printer, the printer deleted from the
// spooler, monitoring switched off, a spooler that cannot be reached, the
// printer-presence timer, clicks on the icon, and several printers side by
// side (with a screenshot of the desktop).
#include "MainFrame.h"
#include "TargetEntry.h"
#include "TrayHostRecord.h"
#include "TrayTestKit.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Every tray process in this suite, and the suite itself, runs on this desktop.
const wchar_t kDesktop[] = L"IkwTrayFrame";
// Host options that Start and Remove use unless a test passes its own; ClicksOnTheIcon swaps them
// for /divisor=1 when it needs the real periods.
const wchar_t kHost[] = L"/divisor=20";
// Model lines every test starts from, since SetUp writes them back each time; they have no
// TrayIconEndTime, so the presence check stays off (see PresenceTimerOnlyWithAnEndTime), and they
// select icon 1, which the default "notify add 1 icon 1" records show.
const std::string kModelLines = "TrayIconEnable=1\r\nTrayIconSelected=1\r\nITEMNUM=1\r\nITEM001=1\r\n";
// Checks of the printer's presence every 2000 ms (100 ms in the host).
const std::string kEndTimeLine = "TrayIconEndTime=2000\r\n";
// Log line of the switch check; counting it tells a test how many switch periods have passed.
const char kMaskCheck[] = "CMainFrame::OnTimer : Mask check";
// Log line of the presence check, which only appears when the model lines carry an end time.
const char kPrinterCheck[] = "CMainFrame::OnTimer : Printer check";

// One driver is shared by the whole suite, and each test gets a printer named after itself; every
// printer and argument file a test makes is listed, so TearDown can undo them even after a failed
// assertion.
class MainFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // A null driver stops the suite here, and the error text says why.
        s_driver = BeginTraySuite(kDesktop, L"TrayFrame", kModelLines, &error);
        ASSERT_NE(nullptr, s_driver) << error;
    }
    static void TearDownTestSuite() { EndTraySuite(s_driver); }
    // The model lines are reset before anything else, because some tests add kEndTimeLine and that
    // must not reach the next test.
    void SetUp() override
    {
        // What the tray programs leave in the map stays readable after they end.
        ASSERT_TRUE(m_map.IsHeld());
        ASSERT_TRUE(s_driver->SetModelLines(kModelLines)) << s_driver->Error();
        m_printer = InstallPrinter(L"");
        m_model = s_driver->Fixture().ModelId();
    }
    void TearDown() override
    {
        // Clears the value SetOpenError wrote, so a later host started with /openerror never reads
        // a stale error.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kTrayHostKey, L"MainFrameTest");
        // For each printer, the Run value, the target entry and the record are removed; an empty
        // entry path means no entry exists, and nothing is deleted then.
        for (const std::wstring& printer : m_printers) {
            DeleteRunValue(printer);
            const std::wstring entry = TargetEntryPath(printer);
            if (!entry.empty())
                DeleteTargetKeyTree(entry.c_str());
            ClearSorvinRecord(printer);
        }
        // Argument files that Register wrote.
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
    }

    // The printer's name is the running test's name with each char widened, plus the suffix: SetUp
    // passes none, and the extra printers pass "B", "C" or "I". A failed install is only EXPECTed,
    // so the empty name is still listed and returned.
    std::wstring InstallPrinter(const std::wstring& suffix)
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring name = std::wstring(test.begin(), test.end()) + suffix;
        const std::wstring printer = s_driver->Fixture().InstallPrinter(name);
        EXPECT_FALSE(printer.empty()) << s_driver->Fixture().Error();
        m_printers.push_back(printer);
        return printer;
    }
    // The tray program's own arguments, each value quoted: for printer X and model M it gives /P
    // "X" /M "M". Start, Remove and the direct starts add their flags after it.
    std::wstring Names(const std::wstring& printer) const { return L"/P \"" + printer + L"\" /M \"" + m_model + L"\""; }
    // The printer's set-up as registration leaves it: its entry, and a Run
    // value that passes an argument file kept for the next log-on.
    std::wstring Register(const std::wstring& printer)
    {
        WCHAR entry[MAX_PATH];
        // A zero result is expected. The port is FILE: and the entry path is written into the
        // buffer.
        EXPECT_EQ(0, FindOrCreateTargetEntry(printer.c_str(), L"FILE:", m_model.c_str(), nullptr, entry, nullptr));
        // The same two options, one per line, as the Run value's /FU hands them over. The path is
        // returned so tests can check whether the file outlives the printer.
        const std::wstring file = MakeArgFile(L"/P \"" + printer + L"\"\n/M \"" + m_model + L"\"\n");
        m_files.push_back(file);
        // Tests only check whether this value survives, not what it starts.
        SetRunValue(printer, L"C:\\Program Files\\Torva\\IKWICON.EXE /FU \"" + file + L"\" /EF \"HKCU\"");
        return file;
    }
    // Callers that need /openerror or /keysheld append it to kHost and pass the result as host.
    CTrayProcess Start(const std::wstring& printer, const std::wstring& host = kHost) const
    {
        return CTrayProcess(kDesktop, host, Names(printer));
    }
    // A third process started with /R asks the running one to end; first the newcomer's exit is
    // awaited, then the running one's.
    void Remove(const std::wstring& printer, const CTrayProcess& running) const
    {
        CTrayProcess remove(kDesktop, kHost, Names(printer) + L" /R");
        EXPECT_TRUE(remove.WaitForExit());
        EXPECT_TRUE(running.WaitForExit());
    }
    // Writes the DWORD that a host started with /openerror=MainFrameTest reads at every printer
    // opening: 0 lets openings through, and any other value makes them fail with that error.
    void SetOpenError(DWORD error) const
    {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeyValueW(HKEY_CURRENT_USER, kTrayHostKey, L"MainFrameTest", REG_DWORD, &error, sizeof(error)));
    }

    static CTrayDriver* s_driver;
    CMapHold m_map;
    std::wstring m_printer;
    std::wstring m_model;
    // Every printer InstallPrinter made, including failed, empty names, for TearDown.
    std::vector<std::wstring> m_printers;
    // Argument files that Register made, deleted in TearDown.
    std::vector<std::wstring> m_files;
};

CTrayDriver* MainFrameTest::s_driver = nullptr;

// A second start for the printer makes the running one read the icon choice
// again, whatever the user chose; only three icons exist.
TEST_F(MainFrameTest, SecondStartMakesTheRunningOneReadItsIcon)
{
    Register(m_printer);
    // 7 lies outside the three icons, so the first start has to fall back to icon 0.
    ASSERT_TRUE(SetEntryValue(m_printer, L"TrayIconSelected", 7));
    CTrayProcess tray = Start(m_printer);
    ASSERT_TRUE(tray.WaitForRecord("notify add 1 icon 0")) << "an icon outside 0 to 2 shows the first";
    ASSERT_TRUE(WaitForTrayWindow(m_printer));
    struct Case
    {
        const char* name;
        DWORD selected;
        const char* shown;
    };
    const Case cases[] = {
        {"third icon", 2, "notify modify 1 icon 2"},
        {"second icon", 1, "notify modify 1 icon 1"},
        {"out of range", 5, "notify modify 1 icon 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetEntryValue(m_printer, L"TrayIconSelected", c.selected));
        // The newcomer for the same printer only makes the running one read the choice again, then
        // exits.
        CTrayProcess second = Start(m_printer);
        ASSERT_TRUE(second.WaitForExit());
        EXPECT_EQ(0, second.CountRecords("notify")) << "the newcomer shows nothing";
        EXPECT_TRUE(tray.WaitForRecord(c.shown));
        EXPECT_TRUE(tray.IsRunning());
    }
    Remove(m_printer, tray);
    EXPECT_TRUE(RunValueExists(m_printer)) << "a remove request leaves the start-up entry to its writer";
}

// A shell that starts again has forgotten every icon and tells every
// top-level window so: the icon is added again, as it was.
TEST_F(MainFrameTest, TheIconComesBackWhenTheShellStartsAgain)
{
    Register(m_printer);
    CTrayProcess tray = Start(m_printer);
    ASSERT_TRUE(tray.WaitForRecord("notify add 1 icon 1 tip " + Narrow(m_printer)));
    HWND window = nullptr;
    ASSERT_TRUE(WaitForTrayWindow(m_printer, &window));
    // The registered message a starting shell broadcasts. Posting it straight to the tray window
    // stands in for a shell restart.
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(0u, taskbarCreated);
    // After restart n the record holds 1 + n "notify add" lines: 2 after the first restart, 3
    // after the second.
    for (int restart = 1; restart <= 2; ++restart) {
        ASSERT_TRUE(PostMessageW(window, taskbarCreated, 0, 0));
        ASSERT_TRUE(tray.WaitForRecords("notify add ", 1 + restart)) << tray.RecordText();
    }
    // The same icon and tip each time. The shell here did not really start
    // again, so it refuses an icon it still shows: only the attempts count.
    for (const std::string& line : tray.Records()) {
        // 11 is the length of "notify add ". substr(12) skips the ok digit at index 11, which
        // differs between the attempts here.
        if (line.compare(0, 11, "notify add ") == 0) {
            EXPECT_EQ(" icon 1 tip " + Narrow(m_printer), line.substr(12)) << line;
        }
    }
    ASSERT_TRUE(ClickIcon(m_printer, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(tray.WaitForAppLog("CMainFrame::OnPrinterStatus")) << "the icon still answers";
    Remove(m_printer, tray);
    // Exactly one delete, however many adds came before it.
    EXPECT_EQ(1, tray.CountRecords("notify delete 1"));
}

TEST_F(MainFrameTest, PrinterDeletedWhileRunningIsTidiedAway)
{
    // With the end time set, the presence check runs as well as the switch check.
    ASSERT_TRUE(s_driver->SetModelLines(kModelLines + kEndTimeLine)) << s_driver->Error();
    const std::wstring file = Register(m_printer);
    CTrayProcess tray = Start(m_printer);
    ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
    // At least one presence check has run, so the timer is known to be going before the printer
    // disappears.
    ASSERT_TRUE(tray.WaitForAppLog(kPrinterCheck));

    ASSERT_TRUE(DeletePrinter(m_printer));
    ASSERT_TRUE(tray.WaitForExit());
    // The presence check or the switch check, whichever came first.
    EXPECT_EQ(1, tray.CountAppLog("Post WM_CLOSE(1)") + tray.CountAppLog("Post WM_CLOSE(2)"));
    // Everything registration left is gone: the Run value, the argument file, and the entry, whose
    // path is now empty.
    EXPECT_FALSE(RunValueExists(m_printer));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(TargetEntryPath(m_printer).empty());
    // The ordering library is told once, after the rest has gone.
    EXPECT_EQ(1u, SorvinRecord(m_printer, L"Calls"));
    EXPECT_EQ(0u, SorvinRecord(m_printer, L"RunValueLeft"));
    EXPECT_EQ(0u, SorvinRecord(m_printer, L"EntryLeft"));
    EXPECT_EQ(1, tray.CountRecords("notify delete 1"));
    EXPECT_EQ(nullptr, TrayWindowOf(m_printer)) << "the map slot is free";
}

TEST_F(MainFrameTest, MonitoringSwitchedOffEndsTheProgram)
{
    const std::wstring file = Register(m_printer);
    CTrayProcess tray = Start(m_printer);
    ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
    // One switch check has run before the switch is flipped.
    ASSERT_TRUE(tray.WaitForAppLog(kMaskCheck));

    // 1 switches monitoring off; the next switch check then posts WM_CLOSE(1), as asserted below.
    ASSERT_TRUE(SetMonitorSwitch(m_printer, 1));
    ASSERT_TRUE(tray.WaitForExit());
    EXPECT_EQ(1, tray.CountAppLog("Post WM_CLOSE(1)"));
    EXPECT_EQ(1, tray.CountRecords("notify delete 1"));
    // Switched off, not gone: the next start decides about the rest.
    EXPECT_TRUE(RunValueExists(m_printer));
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(1u, EntryValue(m_printer, L"TrayIconEnable"));
    // kMissing: the record was never written, so nothing told the ordering library.
    EXPECT_EQ(kMissing, SorvinRecord(m_printer, L"Calls"));
    // Switched back on here, because TearDown does not reset the switch.
    ASSERT_TRUE(SetMonitorSwitch(m_printer, 0));
}

TEST_F(MainFrameTest, UnreachableSpoolerWhileRunningRemovesNothing)
{
    ASSERT_TRUE(s_driver->SetModelLines(kModelLines + kEndTimeLine)) << s_driver->Error();
    const std::wstring file = Register(m_printer);
    // Openings succeed at first, so the program starts and shows its icon normally.
    SetOpenError(0);
    CTrayProcess tray = Start(m_printer, std::wstring(kHost) + L" /openerror=MainFrameTest");
    ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
    ASSERT_TRUE(WaitForTrayWindow(m_printer));

    // From now on every opening fails with RPC_S_SERVER_UNAVAILABLE.
    SetOpenError(RPC_S_SERVER_UNAVAILABLE);
    const int masks = tray.CountAppLog(kMaskCheck);
    const int printers = tray.CountAppLog(kPrinterCheck);
    // Three more checks of each kind than were counted after the error was set, so several checks
    // of both timers meet failing openings.
    EXPECT_TRUE(tray.WaitForAppLog(kMaskCheck, masks + 3));
    EXPECT_TRUE(tray.WaitForAppLog(kPrinterCheck, printers + 3));
    ASSERT_TRUE(ClickIcon(m_printer, WM_LBUTTONDBLCLK));
    // The status handler runs only if the printer is taken as present.
    EXPECT_TRUE(tray.WaitForAppLog("CMainFrame::OnPrinterStatus")) << "taken as present";
    EXPECT_TRUE(tray.IsRunning());
    EXPECT_TRUE(RunValueExists(m_printer));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(TargetEntryPath(m_printer).empty());
    EXPECT_EQ(kMissing, SorvinRecord(m_printer, L"Calls"));

    // Openings succeed again before the remove request is sent.
    SetOpenError(0);
    Remove(m_printer, tray);
}

TEST_F(MainFrameTest, PresenceTimerOnlyWithAnEndTime)
{
    struct Case
    {
        const char* name;
        std::string lines;
        bool checks;
    };
    const Case cases[] = {
        {"end time set", kModelLines + kEndTimeLine, true},
        {"no end time", kModelLines, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own lines before its start, so the first case's end time does not
        // reach the second.
        ASSERT_TRUE(s_driver->SetModelLines(c.lines)) << s_driver->Error();
        CTrayProcess tray = Start(m_printer);
        ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
        // Two switch periods are more than ten presence periods.
        ASSERT_TRUE(tray.WaitForAppLog(kMaskCheck, 2));
        EXPECT_EQ(c.checks, tray.CountAppLog(kPrinterCheck) > 0);
        // Ended before the next case, because a start for the same printer while one runs is only
        // a second start, which exits at once.
        Remove(m_printer, tray);
    }
}

TEST_F(MainFrameTest, ClicksOnTheIcon)
{
    // Registered once for all the blocks. The first two leave the printer in place, and the third
    // deletes it.
    Register(m_printer);
    {
        SCOPED_TRACE("right click: the menu");
        CTrayProcess tray = Start(m_printer);
        ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
        ASSERT_TRUE(WaitForTrayWindow(m_printer));
        // WM_RBUTTONDOWN opens the menu, which the host records instead of showing.
        ASSERT_TRUE(ClickIcon(m_printer, WM_RBUTTONDOWN));
        EXPECT_TRUE(tray.WaitForRecord("menu " + Narrow(m_printer))) << "its first item carries the printer's name";
        ASSERT_TRUE(ClickIcon(m_printer, WM_LBUTTONDBLCLK));
        EXPECT_TRUE(tray.WaitForAppLog("CMainFrame::OnPrinterStatus"));
        EXPECT_TRUE(tray.IsRunning());
        Remove(m_printer, tray);
    }
    {
        SCOPED_TRACE("right click with Ctrl, Shift and Space held: the end");
        CTrayProcess tray = Start(m_printer, std::wstring(kHost) + L" /keysheld");
        ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
        ASSERT_TRUE(WaitForTrayWindow(m_printer));
        ASSERT_TRUE(ClickIcon(m_printer, WM_RBUTTONDOWN));
        ASSERT_TRUE(tray.WaitForExit());
        // Ending through the held keys posts code 3 and removes nothing: no menu appears, and the
        // Run value stays.
        EXPECT_EQ(1, tray.CountAppLog("Post WM_CLOSE(3)"));
        EXPECT_EQ(0, tray.CountRecords("menu"));
        EXPECT_TRUE(RunValueExists(m_printer));
    }
    {
        SCOPED_TRACE("right click after the printer has gone");
        // Real periods: the click comes long before the switch check.
        CTrayProcess tray = Start(m_printer, L"/divisor=1");
        ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
        ASSERT_TRUE(WaitForTrayWindow(m_printer));
        // Deleted before the click, so the click itself finds the printer gone.
        ASSERT_TRUE(DeletePrinter(m_printer));
        ASSERT_TRUE(ClickIcon(m_printer, WM_RBUTTONDOWN));
        ASSERT_TRUE(tray.WaitForExit());
        // The click ends the program with code 2, and the Run value and entry go with the printer.
        EXPECT_EQ(1, tray.CountAppLog("Post WM_CLOSE(2)"));
        EXPECT_EQ(0, tray.CountRecords("menu"));
        EXPECT_FALSE(RunValueExists(m_printer));
        EXPECT_TRUE(TargetEntryPath(m_printer).empty());
    }
    {
        SCOPED_TRACE("icon installation: the printer counts as present for a click");
        // A fresh printer with suffix I, because the block before deleted m_printer.
        const std::wstring printer = InstallPrinter(L"I");
        Register(printer);
        // Built directly, because Start would not add /I after the names.
        CTrayProcess tray(kDesktop, L"/divisor=1", Names(printer) + L" /I");
        ASSERT_TRUE(tray.WaitForRecord("notify add 1"));
        ASSERT_TRUE(WaitForTrayWindow(printer));
        ASSERT_TRUE(DeletePrinter(printer));
        // Even though the printer is deleted, the double-click still opens the status under /I.
        ASSERT_TRUE(ClickIcon(printer, WM_LBUTTONDBLCLK));
        EXPECT_TRUE(tray.WaitForAppLog("CMainFrame::OnPrinterStatus"));
        // The switch check still finds the printer gone.
        ASSERT_TRUE(tray.WaitForExit());
        EXPECT_EQ(1, tray.CountAppLog("Post WM_CLOSE(1)"));
        EXPECT_FALSE(RunValueExists(printer));
    }
}

TEST_F(MainFrameTest, SeveralPrintersSideBySide)
{
    // m_printer plus two more with suffixes B and C; all three are listed for TearDown.
    std::vector<std::wstring> printers = {m_printer, InstallPrinter(L"B"), InstallPrinter(L"C")};
    std::vector<CTrayProcess> trays;
    for (size_t i = 0; i < printers.size(); ++i) {
        Register(printers[i]);
        // Printer i selects icon i (0, 1, 2), so each record shows which process it belongs to.
        ASSERT_TRUE(SetEntryValue(printers[i], L"TrayIconSelected", static_cast<DWORD>(i)));
        // All three processes start before any of them is waited for.
        trays.emplace_back(kDesktop, kHost, Names(printers[i]));
    }
    for (size_t i = 0; i < printers.size(); ++i) {
        SCOPED_TRACE(Narrow(printers[i]));
        EXPECT_TRUE(trays[i].WaitForRecord("notify add 1 icon " + std::to_string(i) + " tip " + Narrow(printers[i])));
        HWND window = nullptr;
        EXPECT_TRUE(WaitForTrayWindow(printers[i], &window));
        // Each window is compared with every earlier printer's window.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(TrayWindowOf(printers[j]), window) << "one slot per printer";
    }
    // A separate program, run on the same desktop, saves the screenshot that the failure message
    // names.
    CTrayProcess shot =
        CTrayProcess::Program(kDesktop, CDriverFixture::ProgramDir() + L"\\DesktopShot.exe", L"TrayIcons 500");
    ASSERT_TRUE(shot.WaitForExit());
    EXPECT_EQ(0u, shot.ExitCode()) << "screenshots\\TrayIcons.png";
    // Each removal waits for its own process before the next one starts.
    for (size_t i = 0; i < printers.size(); ++i)
        Remove(printers[i], trays[i]);
}

} // namespace
