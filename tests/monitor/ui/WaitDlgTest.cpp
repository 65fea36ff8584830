// The status agent's wait dialog in its real dialog loop under Xvfb: it ends
// on the agent control's answer, on the set-up program's answer, at its
// time-out when the program never answers, and at once when nothing could be
// started; the switch's requests and the program's command line.
#include "AgentSimScenario.h"
#include "SimControl.h"
#include "ResourceIds.h"
#include "SettingsTestSupport.h"
#include "SystemCalls.h"
#include "WaitDlg.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// CWaitDlg runs against the simulator. The settings driver is installed once per suite. Each test
// sets a scenario, clears the call log, and removes the key that names the set-up program's folder
// both before and after.
class WaitDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CSettingsTestDriver(L"WaitDlg");
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_driver);
        ASSERT_TRUE(s_driver->SetDriverValues(s_driver->Agent().AgentLines()));
        ASSERT_TRUE(m_sim.SetScenario(""));
        m_sim.ClearLog();
        DeleteMachineKey(CWaitDlg::kQbApiInfoKey);
        SystemCalls().waitDivisor = 20; // the wait ends after 500 ms
    }
    void TearDown() override
    {
        DeleteMachineKey(CWaitDlg::kQbApiInfoKey);
        // Also undoes waitDivisor and any other system call settings a test changed.
        RestoreSystemCalls();
    }

    // The set-up program is found in the folder of the test program.
    std::unique_ptr<CScopedMachineKey> ProgramFolderKnown(const std::wstring& folder = CDriverFixture::ProgramDir())
    {
        // The key is removed when the returned object goes, so tests hold it for as long as the
        // dialog runs.
        std::unique_ptr<CScopedMachineKey> key(new CScopedMachineKey(CWaitDlg::kQbApiInfoKey));
        key->SetString(L"InstallDir", folder);
        return key;
    }
    DialogRun RunWait(
        CWaitDlg& wait, int mode, const std::wstring& name,
        const std::function<void(CWindowProbe&)>& script = [](CWindowProbe&) {})
    {
        DialogRunOptions options;
        options.timeoutMs = 8000;
        // The dialog gets up to 8000 ms, and run.forced reports whether it had to be ended from
        // outside.
        return RunDialog(
            name, [&] { return wait.DoModal(mode); }, script, options);
    }
    // Polls every 20 ms, up to 200 times (about 4 s), because a set-up program run can be logged
    // after the dialog has already ended.
    bool WaitForSetupRuns(size_t count) const
    {
        for (int i = 0; i < 200 && m_sim.Calls("qbapiset").size() < count; ++i)
            Sleep(20);
        return m_sim.Calls("qbapiset").size() >= count;
    }
    // Agent function names in call order, leaving out the set-up program's runs.
    std::vector<std::string> AgentCalls() const
    {
        std::vector<std::string> names;
        for (const QbSimCall& call : m_sim.ReadLog())
            if (call.function != "qbapiset")
                names.push_back(call.function);
        return names;
    }

    static CSettingsTestDriver* s_driver;
    CSimControl m_sim = CSimControl::ForThisProcess(kAgentSimFile, L"WaitDlgTest");
};

CSettingsTestDriver* WaitDlgTest::s_driver = nullptr;

TEST_F(WaitDlgTest, EndsOnTheAgentControlsAnswer)
{
    // A 300 ms install delay keeps the dialog open while the script checks it.
    ASSERT_TRUE(m_sim.SetScenario("state 0\ndelay install 300\n"));
    CWaitDlg wait(s_driver->Driver().c_str(), s_driver->Printer().c_str(), s_driver->Resources().c_str(), nullptr);
    // Agent lines in the driver values make the agent ready, so the switch goes through agent
    // functions instead of the program.
    ASSERT_TRUE(wait.Agent().IsReady());
    const DialogRun run = RunWait(wait, 1, L"WaitDlg", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Monitoring Preferences", probe.Text());
        EXPECT_EQ(L"Setting up the monitoring of shared printers. Please wait...", probe.Text(IDC_WAIT_MESSAGE));
        EXPECT_FALSE(GetWindowLongPtrW(probe.Window(), GWL_STYLE) & WS_MINIMIZEBOX);
        const HMENU system = GetSystemMenu(probe.Window(), FALSE);
        EXPECT_TRUE(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED));
        EXPECT_TRUE(GetMenuState(system, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_TRUE(probe.Screenshot());
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // The loop ends with IDCANCEL, while GetResult reports 1 because the switch was started.
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(1, wait.GetResult());
    EXPECT_EQ((std::vector<std::string>{"InstallSKeeper", "CheckSKeeper", "StartSKeeper"}), AgentCalls());
    EXPECT_NE(GetCurrentThreadId(), m_sim.ReadLog()[0].tid) << "the switch ran on a worker";
    EXPECT_TRUE(m_sim.Calls("qbapiset").empty());
}

TEST_F(WaitDlgTest, EndsOnTheSetupProgramsAnswer)
{
    // Empty driver values leave the agent not ready, so the switch falls back to the set-up
    // program named by the key.
    ASSERT_TRUE(s_driver->SetDriverValues(""));
    ASSERT_TRUE(m_sim.SetScenario("setup delay 300\n"));
    const auto folder = ProgramFolderKnown();
    CWaitDlg wait(s_driver->Driver().c_str(), s_driver->Printer().c_str(), s_driver->Resources().c_str(), nullptr);
    EXPECT_FALSE(wait.Agent().IsReady());
    HWND window = nullptr;
    const DialogRun run = RunWait(wait, 1, L"WaitDlg_Setup", [&](CWindowProbe& probe) { window = probe.Window(); });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(1, wait.GetResult());
    const std::vector<QbSimCall> runs = m_sim.Calls("qbapiset");
    ASSERT_EQ(1u, runs.size());
    wchar_t handle[16];
    // The program answers the dialog's window, whose handle is written in lower-case hexadecimal
    // inside /Ret=WM:<handle>;40a.
    wsprintfW(handle, L"%x", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(window)));
    EXPECT_EQ("\"" + Narrow(CDriverFixture::ProgramDir()) +
                  "\\qbapiset.exe\" /Act=Ch /QBP=A:NC /Ret=WM:" + Narrow(handle) + ";40a /Agt=On",
              runs[0].Arg("line"));
    EXPECT_EQ("1", runs[0].result) << "it answered";
    EXPECT_TRUE(AgentCalls().empty());
}

TEST_F(WaitDlgTest, EndsAtItsTimeOutWhenTheProgramNeverAnswers)
{
    ASSERT_TRUE(s_driver->SetDriverValues(""));
    ASSERT_TRUE(m_sim.SetScenario("setup never\n"));
    // Here the folder ends in a backslash, yet the command line must still join it to the program
    // name with exactly one.
    const auto folder = ProgramFolderKnown(CDriverFixture::ProgramDir() + L"\\");
    CWaitDlg wait(s_driver->Driver().c_str(), s_driver->Printer().c_str(), s_driver->Resources().c_str(), nullptr);
    // Mode 0 switches off, so the line must end in " /Agt=Off", which is 9 characters.
    const DialogRun run = RunWait(wait, 0, L"WaitDlg_Never");
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced) << "its own time-out ended it";
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(1, wait.GetResult()) << "the switch had started";
    // The program that never answers is logged only once it runs, so the test waits before reading
    // the log.
    ASSERT_TRUE(WaitForSetupRuns(1));
    const std::string line = m_sim.Calls("qbapiset")[0].Arg("line");
    EXPECT_EQ(" /Agt=Off", line.substr(line.size() - 9));
    EXPECT_EQ(std::string::npos, line.find("\\\\qbapiset")) << "one backslash before the program";
    EXPECT_EQ("0", m_sim.Calls("qbapiset")[0].result);
}

struct NothingCase
{
    const char* name;
    const wchar_t* installDir; // null: no key
};

// None of these folders holds a program that can run. Each case therefore ends at once with
// GetResult 0, and the simulator log stays empty across all of them.
TEST_F(WaitDlgTest, EndsAtOnceWhenNothingCouldBeStarted)
{
    ASSERT_TRUE(s_driver->SetDriverValues(""));
    const NothingCase cases[] = {
        {"NoKey", nullptr},
        {"EmptyFolder", L""},
        {"RelativeFolder", L"bin"},
        {"NoProgramThere", L"C:\\windows"},
    };
    for (const NothingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CScopedMachineKey> key;
        if (c.installDir)
            key = ProgramFolderKnown(c.installDir);
        CWaitDlg wait(s_driver->Driver().c_str(), s_driver->Printer().c_str(), s_driver->Resources().c_str(), nullptr);
        const DialogRun run = RunWait(wait, 1, L"WaitDlg_Nothing");
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(IDCANCEL, run.result);
        EXPECT_EQ(0, wait.GetResult());
    }
    EXPECT_TRUE(m_sim.ReadLog().empty());
}

struct ModeCase
{
    const char* name;
    bool agent;
    int mode;
    int started;
    std::vector<std::string> calls; // agent functions, or the program's option
};

// SetSKeeperEx switches without showing the dialog. It returns 1 when a switch was started, done
// inline or by the program, and 0 when mode 2 leaves the program nothing to run.
TEST_F(WaitDlgTest, SwitchWithoutTheDialogByMode)
{
    const std::vector<ModeCase> cases = {
        {"AgentOff", true, 0, 1, {"UninstallSKeeper"}},
        {"AgentOn", true, 1, 1, {"InstallSKeeper", "CheckSKeeper", "StartSKeeper"}},
        {"AgentOtherMode", true, 5, 1, {"InstallSKeeper"}},
        {"ProgramOff", false, 0, 1, {"/Agt=Off"}},
        {"ProgramOn", false, 1, 1, {"/Agt=On"}},
        {"ProgramOtherMode", false, 2, 0, {}},
    };
    const auto folder = ProgramFolderKnown();
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_driver->SetDriverValues(c.agent ? s_driver->Agent().AgentLines() : ""));
        // UninstallSKeeper answers 4 in every case, yet AgentOff still counts as started.
        ASSERT_TRUE(m_sim.SetScenario("state 0\nresult uninstall 4\n"));
        m_sim.ClearLog();
        CWaitDlg wait(s_driver->Driver().c_str(), s_driver->Printer().c_str(), s_driver->Resources().c_str(), nullptr);
        EXPECT_EQ(c.started, wait.SetSKeeperEx(c.mode)) << "a switch done inline counts as started";
        std::vector<std::string> calls;
        if (c.agent) {
            calls = AgentCalls();
            for (const QbSimCall& call : m_sim.ReadLog())
                EXPECT_EQ(GetCurrentThreadId(), call.tid) << "inline without a window";
        } else if (!c.calls.empty()) {
            ASSERT_TRUE(WaitForSetupRuns(1));
            const std::string line = m_sim.Calls("qbapiset")[0].Arg("line");
            // The program's option is the last word of its command line.
            calls.push_back(line.substr(line.find_last_of(' ') + 1));
            // With no window to answer, the handle in /Ret is 0.
            EXPECT_NE(std::string::npos, line.find("/Ret=WM:0;40a ")) << "no window to answer to";
        }
        EXPECT_EQ(c.calls, calls);
    }
}

} // namespace
