// The status window's commands against the simulated printer and the
// recorded replaceable calls: the command packets of the main and sub
// buttons, the cancel of offline jobs at the spooler, the support, help,
// runner, service-call, tips, trouble-shooting, version, ink information and
// buy-now commands, and the ends by the main button, the close item, the
// session and the power state.
#include "Detail.h"
#include "BaseInfo.h"
#include "DetailQbStatus.h"
#include "DetailTestSupport.h"
#include "ModelSettings.h"
#include "QbTestDriver.h"
#include "MonitorGlobals.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SimControls.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace {

// Runs the status window (`CDetail`) against a simulated printer. `CDetailSuite` installs the
// driver once per suite; `SetUpTestSuite` then adds driver files and rewrites the install script
// so the window starts programs from the driver's folder. Each test sets a printer scenario with
// `SetScenario`, often resets `CDetailRecorder`, creates a `CDetail` and opens it with
// `RunWindow`. A probe script waits for a status number, acts through clicks, commands or
// messages, and usually ends the window with `WM_ENDSESSION`. Afterwards the test checks the
// `DialogRun` and the recorded calls from `PrinterSim()`, `UtilitySim()` and
// `CDetailRecorder::Calls()`, and deletes any registry keys it wrote.
DetailDriverOptions Options()
{
    DetailDriverOptions options;
    options.helpFile = true;
    // The help test's `VifHelpFile=IkwHelp` names this entry, so HTML help opens IKWHELP.CHM.
    options.driverDataExtra = "IkwHelp=IKWHELP.CHM";
    // The driver orders ink by tank type through its ink-order program.
    options.installExtra =
        "REGPATH=IO,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\IKW Test DetailCmd\\InkOrder\"\r\n"
        "REGENTER=IO,\"InkTankType\",\"IT-4C\"\r\n"
        "REGENTER=DRV,\"DepExe\",DRIVERDIR+\"\\IKWTDetailCmdDEP.EXE\"\r\n"
        "REGENTER=DRV,\"INKMONITOR_NAME\",DRIVERDIR+\"\\IKWTDetailCmdMON.EXE\"";
    return options;
}

class DetailCommandsTest : public CDetailSuite
{
protected:
    // If the install failed, `s_driver` is null and the paths stay empty; the runner test asserts
    // on that instead of crashing.
    static void SetUpTestSuite()
    {
        InstallDriver(L"DetailCmd", Options());
        if (!s_driver)
            return;
        // Two-byte files in the driver folder; the window's started programs are compared with
        // these exact paths.
        s_runner = s_driver->Fixture().AddDriverFile(L"RUN.EXE", "MZ");
        s_orderProgram = s_driver->Fixture().AddDriverFile(L"DEP.EXE", "MZ");
        s_inkMonitor = s_driver->Fixture().AddDriverFile(L"MON.EXE", "MZ");
        s_utility = s_driver->Fixture().AddProgramFile(L"U.DLL", L"UTILSIM.DLL");
        // The runner program is a file of the driver's own.
        std::string script = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
        // Replaces only the first occurrence of the template's `T_SRUN` entry, so the runner
        // points at the file added above; the assert stops the suite if the template lacks that
        // line.
        const std::string line = "REGENTER=DRV,\"T_SRUN\",\"IKWVIEW.EXE\"";
        const size_t at = script.find(line);
        ASSERT_NE(std::string::npos, at);
        script.replace(at, line.size(), "REGENTER=DRV,\"T_SRUN\",DRIVERDIR+\"\\IKWTDetailCmdRUN.EXE\"");
        ASSERT_TRUE(s_driver->Fixture().WriteInstallScript(script));
    }
    // Removes the driver installed by `SetUpTestSuite`.
    static void TearDownTestSuite() { RemoveDriver(); }

    static std::wstring s_runner;
    static std::wstring s_orderProgram;
    static std::wstring s_inkMonitor;
    static std::wstring s_utility;
};

std::wstring DetailCommandsTest::s_runner;
std::wstring DetailCommandsTest::s_orderProgram;
std::wstring DetailCommandsTest::s_inkMonitor;
std::wstring DetailCommandsTest::s_utility;

// Status 0 with error 6; the window reports this reply as status number 5 in the tests below.
DetailReply PaperOut()
{
    DetailReply reply;
    reply.status = 0;
    reply.error = 6;
    return reply;
}

// Status 0 with error 4; the window reports this one as status number 6.
DetailReply PaperJam()
{
    DetailReply reply;
    reply.status = 0;
    reply.error = 4;
    return reply;
}

// The data of every command the simulated printer received, in order.
std::vector<std::string> SentCommands()
{
    std::vector<std::string> sent;
    // Failed sends are included too, so `HasSent` also sees data from a send that returned an
    // error.
    for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
        sent.push_back(call.Arg("data"));
    return sent;
}

// Exact match on the whole data string; a packet that only contains the text does not count.
bool HasSent(const std::string& data)
{
    const std::vector<std::string> sent = SentCommands();
    return std::find(sent.begin(), sent.end(), data) != sent.end();
}

// A session end (`wParam` `TRUE`) ends the window whether or not the main button is acting, which
// is why nearly every script finishes with it.
void EndBySession(CWindowProbe& probe)
{
    SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
}

// Returns -1 while the window has no status yet.
int StatusOf(CDetail& window)
{
    return window.CurrentStatus() ? window.CurrentStatus()->GetRealStatusNo() : -1;
}

// ---------------------------------------------------------------------------
// Main and sub buttons

struct ButtonCase
{
    const char* name;
    DetailReply status;
    int statusNo;
    int button;
    const char* packet;
    std::string printer; // what the printer does with the command (scenario lines)
    // False only when the printer never answers, so the buttons return after the time bound
    // instead of after the send.
    bool bySend;         // the command's outcome gives the buttons back (else the bound)
};

// A reply rule for a command.
std::string Reply(const char* command, const char* answer)
{
    return std::string("reply * \"") + command + "\" => \"" + answer + "\"\n";
}

// A command holds the main and sub buttons until the printer answers it, the
// sending fails, or a bounded time passes; meanwhile the user can close the
// window (a main button that cannot act keeps nobody in it).
TEST_F(DetailCommandsTest, MainAndSubButtonsSendTheirCommands)
{
    // Covers answered, otherwise-answered, unanswered, failed and held sends for both buttons;
    // each case names the packet the button must send.
    const ButtonCase cases[] = {
        {"eject paper", PaperJam(), 6, IDOK, "706a010001", Reply("pj", "pj:01:"), true},
        {"eject paper answered otherwise", PaperJam(), 6, IDOK, "706a010001", Reply("pj", "pj:NA;"), true},
        {"cancel (detail), no reply", PaperOut(), 5, IDOK, "7273010001", "", true},
        {"cancel (detail) answered", PaperOut(), 5, IDOK, "7273010001", Reply("rs", "rs:OK;"), true},
        {"ink return", PaperOut(), 5, IDC_SUB_BTN, "7065010001", Reply("pe", "pe:01:"), true},
        {"ink return answered otherwise", PaperOut(), 5, IDC_SUB_BTN, "7065010001", Reply("pe", "pe:BUSY;"), true},
        {"the send fails", PaperOut(), 5, IDOK, "7273010001", "return QBSend -5\n", true},
        {"the printer never answers", PaperOut(), 5, IDOK, "7273010001", "delay QBSend 20000 times=1\n", false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log so `HasSent` sees only this case's commands.
        SetScenario({c.status}, c.printer);
        PrinterSim().ClearLog();
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-command", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForStatus(probe, window, c.statusNo));
            probe.Pump(100);
            // The buttons must be disabled as soon as the click returns, before any reply arrives.
            EXPECT_TRUE(probe.Click(c.button));
            EXPECT_FALSE(probe.IsEnabled(IDOK)) << "the buttons wait for the printer";
            EXPECT_FALSE(probe.IsEnabled(IDC_SUB_BTN));
            // While the buttons are held, the close item stays enabled so the user can still
            // leave.
            const UINT state = GetMenuState(GetSystemMenu(probe.Window(), FALSE), SC_CLOSE, MF_BYCOMMAND);
            EXPECT_FALSE(state & MF_GRAYED) << "the window can be closed meanwhile";
            if (c.bySend) {
                EXPECT_TRUE(probe.WaitFor([&] { return HasSent(c.packet); }, 3000)) << c.packet;
            }
            // The outcome of the send comes within a cycle and a receive;
            // the bound (1.5 s with the tests' timing) later.
            EXPECT_TRUE(probe.WaitFor([&] { return probe.IsEnabled(IDOK); }, c.bySend ? 1200 : 4000))
                << "the buttons are given back";
            // A hidden sub button stays disabled; a visible one must be enabled again.
            EXPECT_EQ(probe.IsVisible(IDC_SUB_BTN), probe.IsEnabled(IDC_SUB_BTN)) << "a sub button shown acts again";
            EXPECT_TRUE(GetMenuState(GetSystemMenu(probe.Window(), FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED)
                << "the main button acts again: the close item is grayed again";
            EXPECT_FALSE(window.IsEnding());
            EndBySession(probe);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(kDetailEnded, run.result);
        // Every command went out unwrapped on the local channel.
        for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
            if (call.Result() > 0) {
                EXPECT_EQ("0x10000005", call.Detail("channel"));
            }
    }
}

TEST_F(DetailCommandsTest, TheWindowClosesWhileItsButtonsWaitForThePrinter)
{
    // Holds the first send for 20 s, much longer than this test runs.
    SetScenario({PaperOut()}, "delay QBSend 20000 times=1\n");
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-close-held", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 5));
        probe.Pump(100);
        // The first close does not end the window, because the main button is acting.
        SendMessageW(probe.Window(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(window.IsEnding()) << "the main button acts: closing is its job";
        EXPECT_TRUE(probe.Click(IDOK));
        probe.Pump(300); // the printer holds the send 20 s
        EXPECT_FALSE(probe.IsEnabled(IDOK)) << "held: the printer has not answered";
        probe.Screenshot();
        // Once the buttons are held, the same close ends the window.
        SendMessageW(probe.Window(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(window.IsEnding()) << "held, it closes";
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
}

// The window ends while a command waits for the printer's reply: the
// waiting receive is cancelled first, so the channel's worker ends at once
// instead of being given up after its bound.
TEST_F(DetailCommandsTest, EndingTheWindowCancelsAWaitingReplyFirst)
{
    // A receive waits 2.5 s, the end of a worker 1.5 s.
    SystemCalls().waitDivisor = 2;
    // The reply comes after 100000, far beyond the receive's wait, so the receive is still waiting
    // when the session ends.
    SetScenario({PaperJam()}, "reply * \"pj\" => after=100000 \"pj:01:\"\n");
    PrinterSim().ClearLog();
    CTraceCapture capture(L"DetailCommandsTestEnd");
    CDetail window;
    DWORD took = 0;
    const DialogRun run = RunWindow(L"StatusWindow-end-waiting", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 6));
        EXPECT_TRUE(probe.Click(IDOK));
        ASSERT_TRUE(probe.WaitFor([&] { return HasSent("706a010001"); }, 3000));
        // Times only the session end, which must finish before the 1.5 s bound on a worker.
        const DWORD start = GetTickCount();
        EndBySession(probe);
        took = GetTickCount() - start;
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // A worker given up after its bound would write this line.
    EXPECT_TRUE(capture.LinesWith(L"worker given up").empty()) << "no worker waited out its bound";
    EXPECT_LT(took, 1500u) << "the end did not wait for the reply";
    bool cancelled = false;
    // Passes if any receive on the printer was recorded as cancelled.
    for (const QbSimCall& call : PrinterSim().Calls("QBReceive"))
        cancelled = cancelled || call.Detail("cancelled") == "1";
    EXPECT_TRUE(cancelled) << "the waiting receive was cancelled";
}

TEST_F(DetailCommandsTest, MainButtonWithoutActionHidesWhileJobsRemain)
{
    // One job already exists, so a main button with no action hides the window instead of ending
    // it.
    CDetailRecorder::SetExistingJobs({0x21});
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-hide", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 1));
        // Adds job 0x21 to the meter, which is what keeps the window alive.
        SendMessageW(probe.Window(), WM_USERADDJOB, 0, 0x21);
        EXPECT_EQ(1, window.Meter().GetJobCount());
        EXPECT_TRUE(probe.Click(IDOK));
        EXPECT_EQ(IKW_DLGTYPE_HIDEPROGRESS, window.View().GetDialogType());
        EXPECT_FALSE(IsWindowVisible(probe.Window()));
        // The hidden window counts as opened automatically and keeps running until the session
        // ends.
        EXPECT_EQ(1, window.OpenedAutomatically());
        EXPECT_FALSE(window.IsEnding());
        EndBySession(probe);
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(kDetailEnded, run.result);
}

TEST_F(DetailCommandsTest, CloseItemAndTheEndsOfSessionAndPower)
{
    SetScenario({PaperJam()});
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool ends;
    };
    // Only a session that really ends and a suspend end the window; a cancelled end, a resume and
    // a close while the main button acts leave it open.
    const Case cases[] = {
        {"close while the main button acts", WM_CLOSE, 0, false},
        {"a session that goes on", WM_ENDSESSION, FALSE, false},
        {"power resumes", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, false},
        {"the session ends", WM_ENDSESSION, TRUE, true},
        {"the system suspends", WM_POWERBROADCAST, PBT_APMSUSPEND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-ends", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForStatus(probe, window, 6));
            probe.Pump(100);
            const UINT state = GetMenuState(GetSystemMenu(probe.Window(), FALSE), SC_CLOSE, MF_BYCOMMAND);
            EXPECT_TRUE(state & MF_GRAYED) << "the close item is grayed while the main button acts";
            SendMessageW(probe.Window(), c.message, c.wParam, 0);
            probe.Pump(100);
            EXPECT_EQ(c.ends, window.IsEnding() != 0);
            // Cases that did not end the window are ended here, so every case returns
            // `kDetailEnded`.
            if (!window.IsEnding())
                EndBySession(probe);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_FALSE(run.quitPending);
        EXPECT_EQ(kDetailEnded, run.result);
    }
}

// ---------------------------------------------------------------------------
// Cancel of offline jobs

struct OfflineCase
{
    const char* name;
    // A nonzero value makes the cancel of job 0x22 fail with this error.
    DWORD secondError; // SetJob's error for job 0x22
    std::vector<DWORD> cancelled;
    std::vector<DWORD> remaining;
    DWORD added = 0; // a job the spooler gains between the list's size query and data call (0: none)
};

TEST_F(DetailCommandsTest, OfflineCancelUsesThePrinterAndDropsOnlyCancelledOrGoneJobs)
{
    // Jobs 0x21 and 0x22 are in the spooler and the meter also holds 0x33. An access error keeps
    // 0x22; `ERROR_INVALID_PARAMETER` counts it as gone and drops it; 0x33 stays unless the
    // spooler gains it between the two list calls, in which case it is cancelled too.
    const OfflineCase cases[] = {
        {"all cancelled", 0, {0x21, 0x22}, {0x33}},
        {"access refused", ERROR_ACCESS_DENIED, {0x21, 0x22}, {0x22, 0x33}},
        {"one gone meanwhile", ERROR_INVALID_PARAMETER, {0x21, 0x22}, {0x33}},
        {"one added between the list's two calls", 0, {0x21, 0x22, 0x33}, {}, 0x33},
    };
    // The printer answers no status and is set offline for all cases; it is set back online after
    // the loop.
    SetScenario({}, "status 0x10000005 none\n");
    ASSERT_TRUE(SetPrinterWorkOffline(s_printer, true));
    for (const OfflineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDetailRecorder::Reset();
        CDetailRecorder::SetExistingJobs({0x21, 0x22, 0x33});
        CDetailRecorder::SetSpoolerJobs({0x21, 0x22});
        CDetailRecorder::SetCancelError(0x22, c.secondError);
        if (c.added)
            CDetailRecorder::AddJobBeforeNextListData(c.added);
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-offline", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            // Waits until the status thread is open before feeding jobs and the status.
            ASSERT_TRUE(probe.WaitFor([&] { return window.StatusThread()->IsOpen(); }, 3000));
            for (DWORD job : {0x21u, 0x22u, 0x33u})
                SendMessageW(probe.Window(), WM_USERADDJOB, 0, job);
            // A status result with `wParam` -1 gives status number 59, for which the sub button
            // reads "Cancel Printing".
            SendMessageW(probe.Window(), WM_RESULT_QBSTATUS, static_cast<WPARAM>(-1), 0);
            ASSERT_EQ(59, StatusOf(window));
            ASSERT_EQ(std::wstring(L"Cancel Printing"), probe.Text(IDC_SUB_BTN));
            EXPECT_TRUE(probe.Click(IDC_SUB_BTN));
            // The cancel runs inside the click, so the button is already enabled when the click
            // returns.
            EXPECT_TRUE(probe.IsEnabled(IDC_SUB_BTN)) << "enabled again when the cancel is done";
            std::vector<DWORD> remaining;
            for (int i = 0; i < window.Meter().GetJobCount(); ++i)
                remaining.push_back(window.Meter().GetJobID(i));
            EXPECT_EQ(c.remaining, remaining);
            EndBySession(probe);
        });
        EXPECT_TRUE(run.found);
        const DetailCalls calls = CDetailRecorder::Calls();
        EXPECT_EQ(c.cancelled, calls.cancelledJobs);
        // At least one open is required, and every open asks only for `PRINTER_ACCESS_USE`.
        ASSERT_FALSE(calls.openAccess.empty());
        for (DWORD access : calls.openAccess)
            EXPECT_EQ(static_cast<DWORD>(PRINTER_ACCESS_USE), access) << "use access only";
    }
    EXPECT_TRUE(SetPrinterWorkOffline(s_printer, false));
}

// ---------------------------------------------------------------------------
// Support, help, runner, service call, tips

struct SupportCase
{
    const char* name;
    // True puts a `KeyFile` under the tool key, which the window prefers over the address.
    bool fixmate;
    bool question; // SupportDialog = 1
    int answer;
    INT_PTR shell;
    const wchar_t* opened;  // null: nothing
    // Only the last two characters are compared, for example " 4".
    const wchar_t* message; // the end of the error message, or null
};

TEST_F(DetailCommandsTest, SupportButtonOpensTheToolOrTheAddress)
{
    const std::wstring driver = s_driver->Fixture().DriverName();
    const std::wstring urlKey = L"software\\Torva\\" + driver + L" TS_URL";
    const std::wstring fixKey = L"software\\Torva\\" + driver + L" Fixmate";
    const wchar_t kAddress[] = L"http://support.example/ikw";
    const wchar_t kTool[] = L"C:\\Tools\\fix.key";
    // Shell results of 32 or less mean failure, so 2 gives an error message: one ending " 4" for
    // the address and one ending " 3" for the tool.
    const SupportCase cases[] = {
        {"address", false, false, IDOK, 42, kAddress, nullptr},
        {"address, asked, no", false, true, IDNO, 42, nullptr, nullptr},
        {"address, asked, yes", false, true, IDYES, 42, kAddress, nullptr},
        {"address not opened", false, false, IDOK, 2, kAddress, L" 4"},
        {"tool first, not asked", true, true, IDNO, 42, kTool, nullptr},
        {"tool not opened", true, false, IDOK, 2, kTool, L" 3"},
    };
    for (const SupportCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDetailRecorder::Reset();
        CDetailRecorder::SetMessageAnswer(c.answer);
        CDetailRecorder::SetShellResult(c.shell);
        {
            CRegistryKey url(HKEY_LOCAL_MACHINE, (urlKey + L"\\Site").c_str(), true);
            url.SetString(L"TSupportURL", kAddress);
            CRegistryKey software(HKEY_LOCAL_MACHINE, L"software\\Torva", false, KEY_ALL_ACCESS);
            // The tool key is removed every case, so only a case with `fixmate` has it.
            software.DeleteKeyTree((driver + L" Fixmate").c_str());
            if (c.fixmate) {
                // Subkey A stays empty and B holds the key file, so the tool is found even though
                // the first subkey has none.
                CRegistryKey empty(HKEY_LOCAL_MACHINE, (fixKey + L"\\A").c_str(), true);
                CRegistryKey fix(HKEY_LOCAL_MACHINE, (fixKey + L"\\B").c_str(), true);
                fix.SetString(L"KeyFile", kTool);
            }
        }
        ASSERT_TRUE(s_driver->WriteModelExtra(c.question ? "SupportDialog=1\r\n" : ""));
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-support", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            // Kind 1 is the tool and kind 2 the address.
            EXPECT_EQ(c.fixmate ? 1 : 2, window.SupportKind());
            EXPECT_TRUE(probe.IsVisible(IDC_SUPPORT_BTN));
            probe.PostCommand(IDC_SUPPORT_BTN);
            probe.Pump(100);
            EndBySession(probe);
        });
        EXPECT_TRUE(run.found);
        const DetailCalls calls = CDetailRecorder::Calls();
        if (c.opened) {
            ASSERT_EQ(1u, calls.opened.size());
            EXPECT_EQ(std::wstring(c.opened), calls.opened[0]);
        } else {
            EXPECT_TRUE(calls.opened.empty());
        }
        // The yes/no question comes only when the model asks for it and no tool exists; a tool
        // skips it.
        const size_t asked = c.question && !c.fixmate ? 1 : 0;
        ASSERT_EQ(asked + (c.message ? 1 : 0), calls.messages.size());
        if (asked) {
            EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), calls.messageStyles[0]);
        }
        if (c.message) {
            const std::wstring& text = calls.messages.back();
            // The last message is the error; its final two characters must match the case.
            EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, c.message) == 0) << Narrow(text);
        }
    }
    // Deletes both keys this test wrote.
    CRegistryKey software(HKEY_LOCAL_MACHINE, L"software\\Torva", false, KEY_ALL_ACCESS);
    software.DeleteKeyTree((driver + L" TS_URL").c_str());
    software.DeleteKeyTree((driver + L" Fixmate").c_str());
}

TEST_F(DetailCommandsTest, HelpButtonAsksForTheTipsContext)
{
    struct Case
    {
        const char* name;
        std::string languageLines;
        bool htmlHelp;
    } const cases[] = {
        {"driver's help file", "", false},
        {"the data file's help file", "VifHelpFile=IkwHelp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDetailRecorder::Reset();
        // The second argument holds the language lines, where `VifHelpFile` picks the data file's
        // help file.
        ASSERT_TRUE(s_driver->WriteModelExtra("", c.languageLines));
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-help", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            probe.PostCommand(IDC_HELP_BTN);
            probe.Pump(100);
            EndBySession(probe);
        });
        EXPECT_TRUE(run.found);
        const DetailCalls calls = CDetailRecorder::Calls();
        // The first tip's help string "1001".
        if (c.htmlHelp) {
            ASSERT_EQ(1u, calls.htmlHelp.size());
            EXPECT_EQ(1001u, calls.htmlHelp[0].second);
            EXPECT_NE(std::wstring::npos, calls.htmlHelp[0].first.find(L"IKWHELP.CHM"))
                << Narrow(calls.htmlHelp[0].first);
        } else {
            ASSERT_EQ(1u, calls.winHelp.size());
            EXPECT_EQ(1001u, calls.winHelp[0].second);
            EXPECT_EQ(s_driver->Fixture().HelpFilePath(), calls.winHelp[0].first);
        }
    }
}

TEST_F(DetailCommandsTest, RunnerStartsWithItsArgumentFile)
{
    // Fails when the suite could not add the runner file.
    ASSERT_FALSE(s_runner.empty());
    CDetail window;
    HWND shown = nullptr;
    const DialogRun run = RunWindow(L"StatusWindow-runner", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        shown = probe.Window();
        EXPECT_TRUE(probe.Click(IDC_RUNNER_BTN));
        EndBySession(probe);
    });
    EXPECT_TRUE(run.found);
    const DetailCalls calls = CDetailRecorder::Calls();
    ASSERT_EQ(1u, calls.started.size());
    const StartedProgram& started = calls.started[0];
    EXPECT_EQ(s_runner, started.application);
    // The command line must start with the quoted runner path, then /FU, then an opening quote.
    const std::wstring head = L"\"" + s_runner + L"\" /FU \"";
    ASSERT_EQ(0u, started.commandLine.find(head)) << Narrow(started.commandLine);
    // Takes the text between that head and the final quote; for `"R" /FU "F"` it gives `F`.
    const std::wstring file = started.commandLine.substr(head.size(), started.commandLine.size() - head.size() - 1);
    // The recorded argument file must equal what `MakeRunnerArguments` builds for the same
    // printer, driver, model and window.
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(
                  CDetail::MakeRunnerArguments(s_printer.c_str(), s_driver->Fixture().DriverName().c_str(),
                                               s_driver->Fixture().ModelId().c_str(), shown))),
              started.argumentFile);
    // The program was not really started, so its argument file is gone.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str())) << "a program not started leaves no file";
}

TEST_F(DetailCommandsTest, ServiceCallShowsTheStoredMessage)
{
    const wchar_t kData[] = L"Software\\Torva\\IKW3\\IKWData";
    {
        CRegistryKey data(HKEY_CURRENT_USER, kData, true);
        // The message is stored under a value named after the printer.
        data.SetString(s_printer.c_str(), L"Service required: E-05");
    }
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-service", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        // Command 91 is posted rather than sent, then pumped, so it runs in the window's own loop.
        probe.PostCommand(91);
        probe.Pump(100);
        EndBySession(probe);
    });
    {
        CRegistryKey data(HKEY_CURRENT_USER, kData, false, KEY_ALL_ACCESS);
        // Removes the value before the checks, so it is gone even when they fail.
        RegDeleteValueW(data.Handle(), s_printer.c_str());
    }
    EXPECT_TRUE(run.found);
    const DetailCalls calls = CDetailRecorder::Calls();
    ASSERT_EQ(1u, calls.messages.size());
    // The recorder joins the title and the stored text with '|'.
    EXPECT_EQ(std::wstring(L"Service Call Error!|Service required: E-05"), calls.messages[0]);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), calls.messageStyles[0]);
}

TEST_F(DetailCommandsTest, TipButtonShowsAndHidesTheTipsAndStoresTheChoice)
{
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-tips", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        // The tips belong to the progress window.
        window.View().ChangeDialogType(IKW_DLGTYPE_PROGRESS);
        RECT before;
        GetWindowRect(probe.Window(), &before);
        EXPECT_TRUE(probe.IsVisible(IDC_TIP_TEXT));
        EXPECT_TRUE(probe.Click(IDC_TIP_BTN));
        RECT after;
        GetWindowRect(probe.Window(), &after);
        EXPECT_FALSE(probe.IsVisible(IDC_TIP_TEXT));
        // Hiding the tips makes the window shorter.
        EXPECT_LT(after.bottom - after.top, before.bottom - before.top);
        CRegistryKey key(HKEY_CURRENT_USER, g_BaseInfo.CurrentUserKey, false, KEY_READ);
        // The default 9 proves the value was written: 0 when hidden and 1 when shown again.
        EXPECT_EQ(0u, key.GetDword(L"DisplayTips", 9));
        EXPECT_TRUE(probe.Click(IDC_TIP_BTN));
        EXPECT_TRUE(probe.IsVisible(IDC_TIP_TEXT));
        EXPECT_EQ(1u, key.GetDword(L"DisplayTips", 9));
        EndBySession(probe);
    });
    EXPECT_TRUE(run.found);
}

// ---------------------------------------------------------------------------
// Trouble-shooting, version, ink information, buy now

TEST_F(DetailCommandsTest, TroubleShootingPagesRunAndTheStatusIsReadAgain)
{
    // The paper jam's trouble-shooting page (number 2) is offered.
    ASSERT_TRUE(s_driver->WriteModelExtra("", "TSS002=1"));
    // One paper jam, then the printer answers nothing more.
    SetScenario({PaperJam()}, "status 0x10000005 none\n");
    CDetail window;
    bool guideShown = false;
    const DialogRun run = RunWindow(L"StatusWindow-trouble", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 6));
        probe.Pump(100);
        EXPECT_TRUE(probe.IsVisible(IDC_TROUBLE_SHOOT_BTN));
        // A 5 s timeout for the guide page nested inside this script.
        DialogRunOptions nested;
        nested.timeoutMs = 5000;
        // `SendMessageW` returns only after the guide is closed, so the page's script runs while
        // the window is inside its command.
        const DialogRun guide = RunDialog(
            L"StatusWindow-trouble-guide",
            [&] { return SendMessageW(probe.Window(), WM_COMMAND, IDC_TROUBLE_SHOOT_BTN, 0); },
            [&](CWindowProbe& page) {
                guideShown = true;
                // The button stays disabled while the guide is open.
                EXPECT_FALSE(probe.IsEnabled(IDC_TROUBLE_SHOOT_BTN));
                page.Screenshot();
                // Meanwhile the printing side stores another status.
                StoreReply(s_printer, DetailReply());
                EXPECT_TRUE(page.Click(IDOK));
            },
            nested);
        EXPECT_TRUE(guide.found);
        // Enabled again once the guide closes.
        EXPECT_TRUE(probe.IsEnabled(IDC_TROUBLE_SHOOT_BTN));
        // The stored status is read again at once.
        EXPECT_TRUE(WaitForStatus(probe, window, 1, 3000));
        EndBySession(probe);
    });
    EXPECT_TRUE(run.found);
    EXPECT_TRUE(guideShown);
}

// The trouble-shooting choices that call the printer's maintenance utility
// (the recording stand-in): each is offered for its status, called with the
// window's names (and the status row's parameter), and the stored status is
// read again afterwards.
struct UtilityChoiceCase
{
    const char* name;
    DetailReply status;
    int statusNo;
    // Each scenario makes the utility answer differently, which selects which function the window
    // calls.
    const char* utilityScenario; // what UtIsSupportTypeW answers
    const char* function;
    // Only the ink replacement window passes one, "1".
    const char* parameter; // the 16-bit parameter, or null
};

DetailReply InkLow()
{
    DetailReply reply;
    // Warning 0x12 with slot 2 at level 8; the window reports status 20, and the ink monitor gets
    // slot "02".
    reply.warnings = {0x12};
    reply.inks[2].level = 8;
    return reply;
}

DetailReply InkSetUp()
{
    DetailReply reply;
    // Status 8 gives status number 19.
    reply.status = 8;
    return reply;
}

TEST_F(DetailCommandsTest, TroubleShootingChoicesCallTheUtility)
{
    // The same low-ink status calls the utility or the window depending only on the utility's
    // answer.
    const UtilityChoiceCase cases[] = {
        {"ink replacement utility (3)", InkLow(), 20, "support 0 1\n", "UtInkReplacementW", nullptr},
        {"ink replacement window (4)", InkLow(), 20, "support 0 0\n", "WndInkReplacementW", "1"},
        {"set-up utility (5)", InkSetUp(), 19, "", "UtSetupfromIkwW", nullptr},
        {"paper jam window (6)", PaperJam(), 6, "support 4 1\n", "WndMethodPaperJamW", nullptr},
    };
    // Keeps the name after the last backslash; with none, `npos + 1` wraps to 0 and keeps the
    // whole string.
    const std::wstring utility = s_utility.substr(s_utility.find_last_of(L'\\') + 1);
    ASSERT_TRUE(s_driver->WriteModelExtra("UTILITY=" + Narrow(utility) + "\r\nSetupUtility=1", "TSS001=1\r\nTSS002=1"));
    // The utility is called with "FILE:" as the port once the printer is used this way.
    ASSERT_TRUE(s_driver->UsePrinter(s_printer));
    for (const UtilityChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The status once, then the printer answers nothing more: only what
        // the printing side stores reaches the window afterwards.
        SetScenario({c.status}, "status 0x10000005 none\n");
        // Must start before the window opens so the trouble-shooting choice sees its answer.
        ASSERT_TRUE(UtilitySim().StartScenario(c.utilityScenario));
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-utility", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForStatus(probe, window, c.statusNo));
            probe.Pump(100);
            EXPECT_TRUE(probe.IsVisible(IDC_TROUBLE_SHOOT_BTN));
            // Meanwhile the printing side stores another status.
            StoreReply(s_printer, DetailReply());
            // Sent, so the utility call is recorded by the time it returns.
            SendMessageW(probe.Window(), WM_COMMAND, IDC_TROUBLE_SHOOT_BTN, 0);
            const std::vector<QbSimCall> calls = UtilitySim().Calls(c.function);
            ASSERT_EQ(1u, calls.size());
            EXPECT_EQ(Narrow(s_printer), calls[0].Arg("printer"));
            EXPECT_EQ(Narrow(s_driver->Fixture().DriverName()), calls[0].Arg("driver"));
            EXPECT_EQ("FILE:", calls[0].Arg("port"));
            if (c.parameter) {
                EXPECT_EQ(c.parameter, calls[0].Arg("param"));
            }
            // The stored status is read again at once.
            EXPECT_TRUE(WaitForStatus(probe, window, 1, 3000));
            EndBySession(probe);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }
}

// The ink-monitor program is started for a low ink ("L", its slot) and for
// each empty ink ("E"), with the window's names in its argument file.
TEST_F(DetailCommandsTest, InkMonitorStartsForLowAndEmptyInks)
{
    // Returns the machine key it wrote; the key is deleted after the loop.
    const std::wstring machineKey = SetInkMonitorDefaults(s_driver->Fixture().DriverName());
    DetailReply empty;
    empty.status = 0;
    empty.error = 5;
    empty.inks[0].level = 0;
    // Empty inks in slots 0 and 3 give two starts, "00" and "03", in slot order.
    empty.inks[3].level = 0;
    const struct
    {
        const char* name;
        DetailReply status;
        std::vector<std::wstring> notices; // kind and slot of each start, in order
    } cases[] = {
        {"a low ink", InkLow(), {L"/PS \"L\"\n /X \"02\""}},
        {"two empty inks", empty, {L"/PS \"E\"\n /X \"00\"", L"/PS \"E\"\n /X \"03\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the printer's entry so one case's state does not carry into the next.
        DeleteEntry(s_printer);
        ASSERT_TRUE(s_driver->UsePrinter(s_printer));
        SetScenario({c.status});
        CDetailRecorder::Reset();
        CDetail window;
        const DialogRun run =
            RunWindow(L"StatusWindow-inkmonitor", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
                // Waits until the status number is no longer 1000.
                ASSERT_TRUE(probe.WaitFor(
                    [&] { return window.CurrentStatus() && window.CurrentStatus()->GetRealStatusNo() != 1000; }, 5000));
                // A progress notice runs the rule.
                SendMessageW(probe.Window(), WM_PROGRESSIF_STATUS, 0, 0);
                EndBySession(probe);
            });
        EXPECT_TRUE(run.found);
        std::vector<StartedProgram> starts;
        for (const StartedProgram& started : CDetailRecorder::Calls().started)
            if (started.application == s_inkMonitor)
                starts.push_back(started);
        ASSERT_EQ(c.notices.size(), starts.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            // Each start's argument file must hold its kind and slot, the printer name after `/p`,
            // and `FILE:` after `/o`.
            EXPECT_NE(std::wstring::npos, starts[i].argumentFile.find(c.notices[i])) << Narrow(starts[i].argumentFile);
            EXPECT_NE(std::wstring::npos, starts[i].argumentFile.find(L" /p\"" + s_printer + L"\""))
                << Narrow(starts[i].argumentFile);
            EXPECT_NE(std::wstring::npos, starts[i].argumentFile.find(L" /o\"FILE:\""))
                << Narrow(starts[i].argumentFile);
        }
    }
    // Removes the defaults key written above.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, machineKey.c_str());
}

TEST_F(DetailCommandsTest, VersionAndInkInformationDialogsRunInsideTheWindow)
{
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-dialogs", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        DialogRunOptions nested;
        nested.timeoutMs = 5000;
        // Each nested dialog is opened by a message sent to the window and closed by its own
        // script within 5 s.
        const DialogRun version = RunDialog(
            L"StatusWindow-version",
            [&] { return SendMessageW(probe.Window(), WM_SYSCOMMAND, CDetail::kVersionMenuItem, 0); },
            [&](CWindowProbe& dialog) { EXPECT_TRUE(dialog.Click(IDOK)); }, nested);
        EXPECT_TRUE(version.found);
        EXPECT_FALSE(version.forced);
        const DialogRun ink = RunDialog(
            L"StatusWindow-inkinfo", [&] { return SendMessageW(probe.Window(), WM_COMMAND, IDC_ZUNAINFO_BTN, 0); },
            [&](CWindowProbe& dialog) {
                // The ink information dialog reports running while shown and not running once
                // closed.
                EXPECT_TRUE(window.View().InkInfoDialog().IsRunning());
                SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
            },
            nested);
        EXPECT_TRUE(ink.found);
        EXPECT_FALSE(ink.forced);
        EXPECT_FALSE(window.View().InkInfoDialog().IsRunning());
        EXPECT_FALSE(window.IsEnding());
        EndBySession(probe);
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
}

TEST_F(DetailCommandsTest, InkOrderingIsOfferedAndTheBuyButtonsOpenTheOrderingAddress)
{
    const std::wstring driver = s_driver->Fixture().DriverName();
    const std::wstring key = L"Software\\Torva\\" + driver + L" IO_URL";
    {
        CRegistryKey ordering(HKEY_LOCAL_MACHINE, key.c_str(), true);
        ordering.SetString(L"Custom_BtnWhereToBuy", L"Order Ink");
        ordering.SetString(L"INK_OrderURL", L"https://shop.example.test/order");
        // `EnablePopup` 1 lets the window offer ink ordering.
        ordering.SetDword(L"EnablePopup", 1);
    }
    // The user said no to the last offer; a window that opens clears it.
    {
        CRegistryKey entry(HKEY_CURRENT_USER, EntryPath(s_printer).c_str(), false, KEY_ALL_ACCESS);
        // Set to 1 before the window opens; reading 0 with default 9 proves the window cleared it.
        entry.SetDword(L"InkOrderDisable", 1);
    }
    DetailReply low;
    // Level 15 is below the 20 written to `InkOrderLevel_1`, so the order program starts with `/T
    // "AUTO20"`.
    low.inks[0].level = 15;
    SetScenario({low});
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-buynow", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        CRegistryKey entry(HKEY_CURRENT_USER, EntryPath(s_printer).c_str(), false, KEY_READ);
        EXPECT_EQ(0u, entry.GetDword(L"InkOrderDisable", 9));
        EXPECT_EQ(20u, entry.GetDword(L"InkOrderLevel_1", 0)) << "the levels are set up";
        EXPECT_TRUE(probe.IsVisible(IDC_BUYNOW_BTN));
        // The button text comes from `Custom_BtnWhereToBuy`.
        EXPECT_EQ(std::wstring(L"Order Ink"),
                  std::wstring(static_cast<LPCWSTR>(window.View().Buttons().BuyNowButton().m_strText)));
        // The read status runs the rule: the lowest level is below 20 %.
        EXPECT_TRUE(probe.WaitFor([] { return !CDetailRecorder::Calls().started.empty(); }, 3000));
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDC_BUYNOW_BTN));
        EndBySession(probe);
    });
    // Deleted before any `ASSERT`, so the key is removed even when a later check returns early.
    CRegistryKey software(HKEY_LOCAL_MACHINE, L"Software\\Torva", false, KEY_ALL_ACCESS);
    software.DeleteKeyTree((driver + L" IO_URL").c_str());
    EXPECT_TRUE(run.found);
    const DetailCalls calls = CDetailRecorder::Calls();
    ASSERT_FALSE(calls.started.empty());
    EXPECT_EQ(s_orderProgram, calls.started[0].application);
    EXPECT_NE(std::wstring::npos, calls.started[0].argumentFile.find(L"/T \"AUTO20\""))
        << Narrow(calls.started[0].argumentFile);
    // One address is opened and it begins with the ordering URL; query text after it is allowed.
    ASSERT_EQ(1u, calls.opened.size()) << "the ordering address after the confirmation";
    EXPECT_EQ(0u, calls.opened[0].find(L"https://shop.example.test/order")) << Narrow(calls.opened[0]);
}

} // namespace
