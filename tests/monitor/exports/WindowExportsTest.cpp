// The window and registration exports end to end: the real ikwmon library
// called from this program, which the simulated driver names as its own
// program ("DepExe"). The tray and runner programs are copies of the
// recording program, so every start is checked by the command line and the
// argument file it received; a second process (ExportHost.exe) owns the
// named mutexes that other callers of the exports would hold.
#include "DriverFiles.h"
#include "ExportHostClient.h"
#include "MonitorExports.h"
#include "RecorderDriver.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "StartupEntry.h"
#include "TargetEntry.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The port every call names; the "no port" cases pass an empty string in its place, and each
// export refuses that.
const wchar_t kPort[] = L"FILE:";

// Looks up an export by name and gives it the typed pointer; the result is null when the library
// has no such export, which SetUp asserts against.
template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    // The cast goes through a plain function-pointer type, so the result of GetProcAddress is
    // converted from one function-pointer type to another rather than from a data pointer.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// Looks up the printer's per-user entry without making one; an empty string means the lookup did
// not return 0, and the tests read that as "no entry".
std::wstring EntryPath(const std::wstring& printer)
{
    WCHAR path[kPathChars] = L"";
    return FindTargetEntry(printer.c_str(), false, path, kPathChars) == 0 ? std::wstring(path) : std::wstring();
}

// A DWORD of the printer's entry (made when missing); kNoValue when absent.
constexpr DWORD kNoValue = 0xDEADBEEF;
// An ASSERT here returns only from this helper, not from the calling test, so a failed create or
// write shows up as a failure while the test goes on.
void SetEntryDword(const std::wstring& printer, LPCWSTR name, DWORD value)
{
    // Reuses an existing entry; only when none is found is one created and its path taken from
    // CreateTargetEntry.
    std::wstring path = EntryPath(printer);
    if (path.empty()) {
        WCHAR made[kPathChars];
        ASSERT_EQ(0, CreateTargetEntry(printer.c_str(), false, made));
        path = made;
    }
    CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), false, KEY_ALL_ACCESS);
    ASSERT_TRUE(key.SetDword(name, value));
}
// The key is opened before the empty check, but its value is read only when a path was found; a
// missing entry or a missing value both give kNoValue.
DWORD EntryDword(const std::wstring& printer, LPCWSTR name)
{
    const std::wstring path = EntryPath(printer);
    CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), false, KEY_READ);
    return path.empty() ? kNoValue : key.GetDword(name, kNoValue);
}

// Deletes entries one at a time and looks again after each delete, so every entry the lookup can
// find is removed; a failed delete stops the loop through the assertion.
void RemoveEntries(const std::wstring& printer)
{
    for (std::wstring path = EntryPath(printer); !path.empty(); path = EntryPath(printer))
        ASSERT_EQ(0, DeleteTargetKeyTree(path.c_str()));
}

// Two printers of one driver whose language and bitmap libraries are the
// stand-ins; the runner program ("T_SRUN") is a recording copy too.
struct WindowExportsDriver
{
    // Part of the copied file names, e.g. the resource library becomes IKWTWinExpR.DLL in the
    // driver directory.
    static std::wstring Variant() { return L"WinExp"; }
    // Printer(0) and Printer(1) are these two printers; Clean and the all-printers icon
    // installation rely on there being exactly two.
    static RecorderDriverOptions Options()
    {
        RecorderDriverOptions options;
        options.printers = {L"P", L"Q"};
        return options;
    }
};

// The @...@ markers are left as they are for WriteModelData. RegistrationPromptRefusals edits
// copies of this text by finding its 16-character lines "ResDll=@RES_DLL@" and "BmpDll=@BMP_DLL@".
const char kModel[] =
    "[Language]\r\nENU=09,01\r\nJPN=11,01\r\n[ENU]\r\nResDll=@RES_DLL@\r\n[JPN]\r\nResDll=@RES_DLL@\r\n"
    "[@MODEL_ID@]\r\nPrnDll=@PRN_DLL@\r\nBmpDll=@BMP_DLL@\r\nTrayIconEnable=1\r\n";

class WindowExportsTest : public CRecorderDriverSuite<WindowExportsDriver>
{
protected:
    // Each step stops at the first failure and leaves the reason in s_error instead of asserting,
    // because no test is running yet.
    static void SetUpTestSuite()
    {
        CRecorderDriverSuite::SetUpTestSuite();
        if (!s_error.empty())
            return;
        CDriverFixture& fixture = s_driver->Fixture();
        // The runner is a copy of the recording program, so every start it gets is logged together
        // with its command line and argument file.
        s_runner = fixture.AddProgramFile(L"V.EXE", L"ikwrecorder.exe");
        if (s_runner.empty() || fixture.AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL").empty() ||
            fixture.AddProgramFile(L"B.DLL", L"IKWBMP.DLL").empty()) {
            s_error = fixture.Error();
            return;
        }
        // Built the same way as the copied file names, so it names the same resource library that
        // the model data points to.
        s_resources = fixture.DriverDir() + L"\\IKWT" + WindowExportsDriver::Variant() + L"R.DLL";
        // An extra install line that registers T_SRUN as the driver-directory copy V.EXE; the
        // status window later starts this runner.
        const std::string runnerLine =
            "REGENTER=DRV,\"T_SRUN\",DRIVERDIR+\"\\IKWT" + Narrow(WindowExportsDriver::Variant()) + "V.EXE\"\r\n";
        if (!s_driver->WriteInstallExtra(runnerLine, {"\"T_SRUN\""}) || !fixture.WriteModelData(kModel)) {
            s_error = s_driver->Error() + fixture.Error();
            return;
        }
        // The ordering side's key is there: the installation does not wait for it.
        CRegistryKey(HKEY_LOCAL_MACHINE, InkOrderKey().c_str(), true);
    }
    // The HKLM key is removed only when the suite setup got as far as making a driver.
    static void TearDownTestSuite()
    {
        if (s_driver)
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        CRecorderDriverSuite::TearDownTestSuite();
    }
    // Clean runs before the library loads, so no entry, start-up value or runner log left over
    // from an earlier test is seen.
    void SetUp() override
    {
        CRecorderDriverSuite::SetUp();
        Clean();
        // The monitor library is loaded fresh for each test and freed in TearDown, so state it
        // keeps does not pass from one test to the next.
        m_library = LoadLibraryW(MonitorLibraryPath().c_str());
        ASSERT_NE(nullptr, m_library);
        startView = Bind<PFN_PrStartView>(m_library, "PrStartView");
        startPreference = Bind<PFN_PrStartPreference>(m_library, "PrStartPreference");
        entryIconDlg = Bind<PFN_PrEntryIconDlg>(m_library, "PrEntryIconDlg");
        iconInstall = Bind<PFN_PrIconInstall>(m_library, "PrIconInstall");
        documentProperties = Bind<PFN_PrDocumentProperties>(m_library, "PrDocumentProperties");
        ASSERT_TRUE(startView && startPreference && entryIconDlg && iconInstall && documentProperties);
    }
    // The library is freed before the module check, because the registry-access library it loads
    // must be gone once the monitor library is.
    void TearDown() override
    {
        if (m_library)
            FreeLibrary(m_library);
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->Fixture().RegModulePath().c_str()))
            << "the registry-access library is freed again";
        Clean();
        CRecorderDriverSuite::TearDown();
    }
    // For both printers: removes the start-up value and the per-user entries, and sets the monitor
    // switch back to 0 (the tests write 1 to switch monitoring off). Then deletes the runner's
    // log, so RunnerRecords sees only this test's starts.
    static void Clean()
    {
        for (const std::wstring& printer : {Printer(0), Printer(1)}) {
            DeleteRun(printer);
            RemoveEntries(printer);
            SetMonitorSwitch(printer, 0);
        }
        DeleteFileW(RecorderDefaultLogPath(s_runner).c_str());
    }
    static std::wstring InkOrderKey() { return L"software\\Torva\\" + std::wstring(Driver()) + L" IO_URL"; }
    // With count 0 it reads the log as it stands; otherwise it waits up to 10 s for that many
    // records.
    static std::vector<RecorderRecord> RunnerRecords(size_t count = 0)
    {
        const std::wstring log = RecorderDefaultLogPath(s_runner);
        return count ? WaitForRecorderLog(log, count, 10000) : ReadRecorderLog(log);
    }
    // No program that should not have started did: none started before the
    // call returned (logged, or running and too new to have logged) or in a
    // pause (300 ms) just after.
    static bool NothingStarted()
    {
        return s_driver->NothingStarted(300) && RunnerRecords().empty() && RecorderCopiesRunning(s_runner) == 0;
    }
    // The status window runs on this thread until it ends: closed here as
    // soon as it shows, or once script has run. m_windowShown tells whether
    // one came.
    int StartView(const std::wstring& printer, LPCWSTR port = kPort, LPCWSTR resources = L"", int type = 2,
                  const std::function<void(CWindowProbe&)>& script = nullptr)
    {
        // This is long enough for the whole status window call; a window that has to be ended by
        // force fails the check below.
        DialogRunOptions options;
        options.timeoutMs = 20000;
        const DialogRun run = RunDialog(
            L"WindowExports-status",
            [&] {
                return static_cast<INT_PTR>(
                    startView(type, printer.c_str(), Driver(), port, Model(), L"", resources, nullptr, 0));
            },
            [&](CWindowProbe& probe) {
                // The script runs first, so a script that waits (as in the live-window test) keeps
                // the window up until it returns.
                if (script)
                    script(probe);
                PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
            },
            options);
        EXPECT_FALSE(run.forced) << "the status window ends when closed";
        m_windowShown = run.found;
        // The export's own code: the tests expect 1 for a refusal and 0 for a shown window or a
        // request handed to a live one.
        return static_cast<int>(run.result);
    }

    // Path of the runner copy; one tray-icon case deletes it and copies the tray program back in
    // its place.
    static std::wstring s_runner;
    static std::wstring s_resources;
    HMODULE m_library = nullptr;
    bool m_windowShown = false;
    PFN_PrStartView startView = nullptr;
    PFN_PrStartPreference startPreference = nullptr;
    PFN_PrEntryIconDlg entryIconDlg = nullptr;
    PFN_PrIconInstall iconInstall = nullptr;
    PFN_PrDocumentProperties documentProperties = nullptr;
};

std::wstring WindowExportsTest::s_runner;
std::wstring WindowExportsTest::s_resources;

// ---------------------------------------------------------------- PrStartView

TEST_F(WindowExportsTest, StatusWindowIsRefusedBeforeAnythingStarts)
{
    // entryMade marks which refusal comes after the per-user entry has been made: only the case
    // with an unloadable resource library.
    const struct
    {
        const char* name;
        bool switchedOff;
        LPCWSTR port;
        LPCWSTR resources;
        bool entryMade;
    } cases[] = {
        {"monitoring switched off", true, kPort, L"", false},
        {"no port", false, L"", L"", false},
        {"a resource library that does not load", false, kPort, L"C:\\IKWT\\none\\R.DLL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an entry, so the entry check tells whether this call made one.
        RemoveEntries(Printer());
        ASSERT_TRUE(SetMonitorSwitch(Printer(), c.switchedOff ? 1 : 0));
        EXPECT_EQ(1, StartView(Printer(), c.port, c.resources));
        EXPECT_FALSE(m_windowShown);
        EXPECT_EQ(c.entryMade, !EntryPath(Printer()).empty()) << "the printer's per-user entry";
        EXPECT_TRUE(NothingStarted());
    }
}

TEST_F(WindowExportsTest, StatusWindowOffersTheTrayIconRegistration)
{
    // This is the same per-printer name the prompt's own mutex uses; holding it in the host
    // process looks, to the export, like a prompt already up elsewhere.
    const std::wstring promptMutex = L"ENTRY_ICON_DLG_MUOBJNAME_" + Printer();
    const struct
    {
        const char* name;
        DWORD trayIcon;
        const wchar_t* runValue; // null: none
        bool promptUp;
        bool runnerThere;
        bool started;
    } cases[] = {
        {"icon on without a start-up entry", 1, nullptr, false, true, true},
        {"an empty start-up entry counts as none", 1, L"", false, true, true},
        {"icon off", 0, nullptr, false, true, false},
        {"a start-up entry there", 1, L"\"C:\\tray.exe\" /FU \"x.tmp\"", false, true, false},
        {"the prompt is up in another process", 1, nullptr, true, true, false},
        {"no runner program", 1, nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        SetEntryDword(Printer(), L"TrayIconEnable", c.trayIcon);
        if (c.runValue)
            SetRun(Printer(), c.runValue);
        // The mutex is owned by ExportHost.exe, not by this process; WaitOwned makes sure it is
        // held before the export is called.
        std::unique_ptr<CMutexPeer> prompt(c.promptUp ? new CMutexPeer(promptMutex) : nullptr);
        ASSERT_TRUE(!prompt || prompt->WaitOwned());
        if (!c.runnerThere) {
            ASSERT_TRUE(DeleteFileW(s_runner.c_str()));
        }
        EXPECT_EQ(0, StartView(Printer()));
        EXPECT_TRUE(m_windowShown);
        if (!c.runnerThere) {
            // The runner is restored right after the call, before any check that may end the case,
            // so the next cases find it again.
            ASSERT_TRUE(CopyFileW(s_driver->TrayProgram().c_str(), s_runner.c_str(), FALSE));
        }
        if (!c.started) {
            EXPECT_TRUE(NothingStarted());
            // Even a refused start must not leave an argument file in the temporary directory.
            EXPECT_TRUE(m_temp->Files().empty()) << "no argument file is left behind";
            continue;
        }
        const std::vector<RecorderRecord> records = RunnerRecords(1);
        ASSERT_EQ(1u, records.size());
        const RecorderRecord& r = records[0];
        // The command is the quoted runner path, then /FU and the quoted argument file.
        EXPECT_EQ(L"\"" + s_runner + L"\" /FU \"" + r.argFile + L"\"", r.command) << "the program path quoted";
        EXPECT_EQ(m_temp->Path(), r.argFile.substr(0, m_temp->Path().size()));
        // The argument text is a /TD line, then the counted printer name, then a closing NUL
        // character.
        EXPECT_EQ(L"/TD\n" + Counted(L"P", Printer()) + std::wstring(1, L'\0'), r.argText);
        DeleteFileW(r.argFile.c_str());
    }
}

// An empty resource path and the explicit path of the driver's own resource library both show the
// window.
TEST_F(WindowExportsTest, StatusWindowTakesTheDriversLibraryWhenNoneIsNamed)
{
    EXPECT_EQ(0, StartView(Printer(), kPort, L""));
    EXPECT_TRUE(m_windowShown);
    EXPECT_EQ(0, StartView(Printer(), kPort, s_resources.c_str()));
    EXPECT_TRUE(m_windowShown);
    EXPECT_FALSE(EntryPath(Printer()).empty());
}

// A second request for a printer whose status window is up (here on
// another thread) is served by that window: the call succeeds.
TEST_F(WindowExportsTest, StatusWindowHandingTheRequestToTheLiveOneSucceeds)
{
    // Both events are manual-reset. up is also set after StartView returns, so the main thread
    // does not wait the full 30 s when no window ever shows.
    const HANDLE up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int first = 99;
    std::atomic<bool> liveUp(false);
    std::thread live([&] {
        first = StartView(Printer(), kPort, L"", 2, [&](CWindowProbe& probe) {
            liveUp = true;
            SetEvent(up);
            // Keeps the live window up until done is set, for at most 15 s; after that the caller
            // closes it.
            probe.WaitFor([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, 15000);
        });
        SetEvent(up);
    });
    WaitForSingleObject(up, 30000);
    // Only while the live window is up: else this call would show one.
    if (liveUp) {
        EXPECT_EQ(0, startView(2, Printer().c_str(), Driver(), kPort, Model(), L"", L"", nullptr, 0));
    }
    // Lets the live window's script return, so RunDialog closes that window and the thread can be
    // joined.
    SetEvent(done);
    live.join();
    CloseHandle(up);
    CloseHandle(done);
    // These checks come only after the join and the handle cleanup, so a failure leaves no thread
    // or event behind.
    ASSERT_TRUE(liveUp) << "the live window showed";
    EXPECT_EQ(0, first);
}

// ---------------------------------------------------------------- PrEntryIconDlg

TEST_F(WindowExportsTest, RegistrationPromptOk)
{
    // Switched on beforehand, so the checks after OK can show the switch stays at 1.
    SetEntryDword(Printer(), L"TrayIconEnable", 1);
    int result = 99;
    const DialogRun run = RunDialog(
        L"PrEntryIconDlg", [&] { return result = entryIconDlg(Printer().c_str(), Driver(), kPort, Model()); },
        [&](CWindowProbe& probe) {
            EXPECT_FALSE(probe.Text(IDC_ENTRY_TEXT).empty());
            EXPECT_TRUE(probe.IsVisible(IDC_ENTRY_PICTURE));
            // The pause lets the picture control paint before the screenshot is taken.
            probe.Pump(200);
            probe.Screenshot();
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(0, result);
    const std::wstring command = ReadRun(Printer());
    // The start-up value must begin with the quoted tray program and /FU.
    EXPECT_EQ(0u, command.find(L"\"" + s_driver->TrayProgram() + L"\" /FU \"")) << Narrow(command);
    EXPECT_NE(std::wstring::npos, command.find(L"/EF \"HKCU\"")) << Narrow(command);
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    const std::vector<std::wstring> lines = SplitLines(records[0].argText);
    // At least three lines are needed; the first must name the printer.
    ASSERT_GE(lines.size(), 3u) << Narrow(records[0].argText);
    EXPECT_EQ(L"/P \"" + Printer() + L"\"", lines[0]);
    // No /R in the arguments, because OK means the icon is wanted.
    EXPECT_EQ(std::wstring::npos, records[0].argText.find(L"/R")) << "the icon is wanted";
    EXPECT_EQ(1u, EntryDword(Printer(), L"TrayIconEnable"));
    DeleteFileW(records[0].argFile.c_str());
    // Removes the argument file that the start-up value names, since Clean deletes only the value.
    DeleteRunCommandArgFile(command.c_str());
}

// OK whose start-up entry cannot be written: the tray program is started,
// and the caller is told that it will not come back at the next log-on.
TEST_F(WindowExportsTest, RegistrationPromptOkWithoutAStartUpEntrySaysSo)
{
    SetEntryDword(Printer(), L"TrayIconEnable", 1);
    // With the temporary directory unwritable, no argument file for a start-up value can be made;
    // the tray program is still started and the call returns -2.
    m_temp->MakeUnwritable(true);
    int result = 99;
    const DialogRun run = RunDialog(
        L"PrEntryIconDlg-NoEntry", [&] { return result = entryIconDlg(Printer().c_str(), Driver(), kPort, Model()); },
        [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDOK)); });
    // Writing is restored right after the dialog, so the later cleanup and checks work.
    m_temp->MakeUnwritable(false);
    EXPECT_TRUE(run.found);
    EXPECT_EQ(-2, result);
    EXPECT_EQ(L"<none>", ReadRun(Printer()));
    EXPECT_EQ(1u, s_driver->TrayRecords(1).size()) << "started with its names on the command line";
}

// Cancel returns 0 like OK, but writes the switch to 0 and starts nothing.
TEST_F(WindowExportsTest, RegistrationPromptCancelSwitchesTheIconOff)
{
    SetEntryDword(Printer(), L"TrayIconEnable", 1);
    int result = 99;
    const DialogRun run = RunDialog(
        L"PrEntryIconDlg-Cancel", [&] { return result = entryIconDlg(Printer().c_str(), Driver(), kPort, Model()); },
        [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(0, result);
    EXPECT_EQ(0u, EntryDword(Printer(), L"TrayIconEnable"));
    EXPECT_EQ(L"<none>", ReadRun(Printer()));
    EXPECT_TRUE(NothingStarted());
    // The prompt's mutex went with it: the next prompt shows.
    const DialogRun again = RunDialog(
        L"PrEntryIconDlg-Again", [&] { return result = entryIconDlg(Printer().c_str(), Driver(), kPort, Model()); },
        [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
    EXPECT_TRUE(again.found);
}

TEST_F(WindowExportsTest, RegistrationPromptRefusals)
{
    CDriverFixture& fixture = s_driver->Fixture();
    // Points the resource library at the bitmap library, which does not hold the prompt; the 16
    // characters replaced are exactly the original line.
    const std::string noPrompt =
        std::string(kModel).replace(std::string(kModel).find("ResDll=@RES_DLL@"), 16, "ResDll=@BMP_DLL@");
    // Names a bitmap library file that is not there.
    const std::string noBitmaps =
        std::string(kModel).replace(std::string(kModel).find("BmpDll=@BMP_DLL@"), 16, "BmpDll=IKWTnone.DLL");
    const struct
    {
        const char* name;
        bool promptUp;
        LPCWSTR port;
        std::string model;
        bool dialogShown;
    } cases[] = {
        {"the prompt is up in another process", true, kPort, kModel, false},
        {"no port", false, L"", kModel, false},
        {"a resource library without the prompt", false, kPort, noPrompt, false},
        {"no bitmap library", false, kPort, noBitmaps, false},
    };
    // The timeout is short because no dialog is expected; the Cancel click is there only in case
    // one shows by mistake.
    DialogRunOptions options;
    options.timeoutMs = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixture.WriteModelData(c.model)) << fixture.Error();
        SetEntryDword(Printer(), L"TrayIconEnable", 1);
        std::unique_ptr<CMutexPeer> prompt(c.promptUp ? new CMutexPeer(L"ENTRY_ICON_DLG_MUOBJNAME_" + Printer())
                                                      : nullptr);
        ASSERT_TRUE(!prompt || prompt->WaitOwned());
        int result = 99;
        const DialogRun run = RunDialog(
            L"PrEntryIconDlg-Refused",
            [&] { return result = entryIconDlg(Printer().c_str(), Driver(), c.port, Model()); },
            [&](CWindowProbe& probe) { probe.Click(IDCANCEL); }, options);
        EXPECT_FALSE(run.found);
        EXPECT_EQ(-1, result);
        // A refusal returns -1 and keeps the switch at 1; only a real Cancel writes 0.
        EXPECT_EQ(1u, EntryDword(Printer(), L"TrayIconEnable")) << "not read as Cancel";
        EXPECT_EQ(L"<none>", ReadRun(Printer()));
    }
    ASSERT_TRUE(fixture.WriteModelData(kModel));
    EXPECT_TRUE(NothingStarted());
}

// ---------------------------------------------------------------- PrStartPreference

TEST_F(WindowExportsTest, PreferencesOfASwitchedOffPrinterMakeNoEntry)
{
    // Writing 1 switches monitoring off; the call is refused with 1 before any entry is made.
    ASSERT_TRUE(SetMonitorSwitch(Printer(), 1));
    EXPECT_EQ(1, startPreference(Printer().c_str(), Driver(), kPort, Model(), L"", L""));
    EXPECT_TRUE(EntryPath(Printer()).empty()) << "no per-user entry for a printer that is not monitored";
    EXPECT_EQ(1, startPreference(Printer().c_str(), Driver(), L"", Model(), L"", L"")) << "no port";
    EXPECT_TRUE(NothingStarted());
}

TEST_F(WindowExportsTest, PreferencesCancelAndOk)
{
    int result = 99;
    const DialogRun cancel = RunDialog(
        L"PrStartPreference",
        [&] { return result = startPreference(Printer().c_str(), Driver(), kPort, Model(), L"", L""); },
        [&](CWindowProbe& probe) {
            probe.Screenshot();
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
    EXPECT_TRUE(cancel.found);
    // Cancel returns 1 here, unlike the registration prompt's 0, and writes no start-up value.
    EXPECT_EQ(1, result);
    EXPECT_EQ(L"<none>", ReadRun(Printer()));
    EXPECT_TRUE(NothingStarted());

    const DialogRun ok = RunDialog(
        L"PrStartPreference-Ok",
        [&] { return result = startPreference(Printer().c_str(), Driver(), kPort, Model(), L"", L""); },
        [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDOK)); });
    EXPECT_TRUE(ok.found);
    // OK returns 0, writes a start-up value that starts the tray program, and starts it at once
    // with /P naming the printer.
    EXPECT_EQ(0, result);
    const std::wstring command = ReadRun(Printer());
    EXPECT_EQ(0u, command.find(L"\"" + s_driver->TrayProgram() + L"\" /FU \"")) << Narrow(command);
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"/P \"" + Printer() + L"\"", SplitLines(records[0].argText).at(0));
    DeleteFileW(records[0].argFile.c_str());
    DeleteRunCommandArgFile(command.c_str());
}

// ---------------------------------------------------------------- the thread's end

// A settings dialog or registration prompt that the thread's quit ends
// (whatever its code) was answered by nobody: nothing is written or started
// and the call says so.
TEST_F(WindowExportsTest, DialogsEndedByTheThreadsQuitWriteNothing)
{
    // The two exports report a dialog ended by the thread's quit differently: -3 for preferences,
    // -1 for the prompt.
    const struct
    {
        const char* name;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"PrStartPreference", [&] { return startPreference(Printer().c_str(), Driver(), kPort, Model(), L"", L""); },
         -3},
        {"PrEntryIconDlg", [&] { return entryIconDlg(Printer().c_str(), Driver(), kPort, Model()); }, -1},
    };
    for (const auto& c : cases) {
        // Both quit codes are tried, so the code carried by the quit cannot count as an OK or
        // Cancel answer.
        for (int quitCode : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(testing::Message() << c.name << ", quit " << quitCode);
            Clean();
            SetEntryDword(Printer(), L"TrayIconEnable", 1);
            int result = 99;
            const DialogRun run = RunDialog(
                L"WindowExports-quit", [&] { return result = c.call(); },
                [&](CWindowProbe&) { PostQuitMessage(quitCode); });
            EXPECT_TRUE(run.found);
            EXPECT_FALSE(run.forced);
            // RunDialog finds the quit still pending after the call, so the export passed it back
            // to the thread instead of swallowing it.
            EXPECT_TRUE(run.quitPending) << "the quit is the thread's";
            EXPECT_EQ(c.result, result);
            EXPECT_EQ(L"<none>", ReadRun(Printer()));
            EXPECT_EQ(1u, EntryDword(Printer(), L"TrayIconEnable")) << "the switch stays";
            EXPECT_TRUE(NothingStarted());
        }
    }
}

// ---------------------------------------------------------------- PrIconInstall

TEST_F(WindowExportsTest, IconInstallationForTheNamedPrinterOrAll)
{
    // Naming a printer installs only that one: one tray start whose first line counts Printer(1),
    // /I as the next-to-last line, and a start-up value for Printer(1) alone.
    EXPECT_EQ(1, iconInstall(Printer(1).c_str(), Driver(), Model()));
    std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    std::vector<std::wstring> lines = SplitLines(records[0].argText);
    EXPECT_EQ(Counted(L"P", Printer(1)), lines.at(0));
    EXPECT_EQ(L"/I", lines.at(lines.size() - 2));
    EXPECT_NE(L"<none>", ReadRun(Printer(1)));
    EXPECT_EQ(L"<none>", ReadRun(Printer(0)));
    // The logs are cleared so that the all-printers call below is counted on its own.
    s_driver->ClearLogs();

    // A null printer installs every printer of the driver; with two printers that makes two
    // starts.
    EXPECT_EQ(1, iconInstall(nullptr, Driver(), Model()));
    records = s_driver->TrayRecords(2);
    EXPECT_EQ(2u, records.size());
    for (const RecorderRecord& r : records)
        DeleteFileW(r.argFile.c_str());
    for (const std::wstring& printer : {Printer(0), Printer(1)})
        DeleteRunCommandArgFile(ReadRun(printer).c_str());
}

TEST_F(WindowExportsTest, IconInstallationOneAtATimeAcrossProcesses)
{
    // The call runs on another thread, so this thread can watch it wait on the mutex.
    auto install = [&] {
        return std::async(std::launch::async, [&] { return iconInstall(Printer(1).c_str(), Driver(), Model()); });
    };
    // Allows up to 30 s for the call, then expects one tray start, whose argument file and
    // start-up value it cleans up.
    auto expectInstalled = [&](std::future<int>& call) {
        ASSERT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(30)));
        EXPECT_EQ(1, call.get());
        const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
        ASSERT_EQ(1u, records.size());
        DeleteFileW(records[0].argFile.c_str());
        DeleteRunCommandArgFile(ReadRun(Printer(1)).c_str());
    };
    {
        // Another process's installation runs: this one waits for its end.
        CMutexPeer other(L"IKW3 StartCallingIcon /I");
        ASSERT_TRUE(other.WaitOwned());
        std::future<int> call = install();
        // Still waiting after 700 ms, and having started nothing, shows the call waits for the
        // mutex instead of going ahead.
        EXPECT_EQ(std::future_status::timeout, call.wait_for(std::chrono::milliseconds(700)));
        EXPECT_TRUE(NothingStarted());
        EXPECT_EQ(0, other.Release());
        expectInstalled(call);
    }
    s_driver->ClearLogs();
    // One that ended without releasing the mutex blocks nobody.
    CMutexPeer ended(L"IKW3 StartCallingIcon /I", true);
    ASSERT_TRUE(ended.WaitOwned());
    std::future<int> call = install();
    expectInstalled(call);
}

// ---------------------------------------------------------------- PrDocumentProperties

TEST_F(WindowExportsTest, OneDocumentPropertiesDialogPerPrinterAcrossProcesses)
{
    // A printer this program may not show the dialog for: the call goes
    // through the guard to the dialog's checks and comes back at once.
    const std::wstring unknown = L"IKWT WinExp nobody";
    const struct
    {
        const char* name;
        std::wstring printer;
        std::wstring heldMutex; // empty: none
        int result;
    } cases[] = {
        {"another process shows it", Printer(), L"IKW3 CallDocumentProperties /DP_" + Printer(), 0},
        {"a network printer's guard", L"\\\\IKWNOSERVER\\queue", L"IKW3 CallDocumentProperties /DP_//IKWNOSERVER/queue",
         0},
        {"another printer's dialog is up", unknown, L"IKW3 CallDocumentProperties /DP_" + Printer(), 1},
        {"nobody shows it", unknown, L"", 1},
        {"and again: the guard went with the call", unknown, L"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A CMutexPeer is made only for a named mutex; an empty name means no one else holds a
        // guard.
        std::unique_ptr<CMutexPeer> other(c.heldMutex.empty() ? nullptr : new CMutexPeer(c.heldMutex));
        ASSERT_TRUE(!other || other->WaitOwned());
        EXPECT_EQ(c.result, documentProperties(c.printer.c_str()));
    }
}

} // namespace
