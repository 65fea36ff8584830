// The status-agent control: when it becomes ready, the request bodies, inline
// requests, workers that post their results and never overlap, the bounded
// end of a worker that does not come back, and the narrow driver name the
// library gets. Against the stand-in control library (SKSIM.DLL) in a
// simulated driver's folder.
#include "AgentSimScenario.h"
#include "SimControl.h"
#include "AgentTestDriver.h"
#include "ResultWindow.h"
#include "SKeeperControl.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Both the message that workers post back and the single-message range of each CResultWindow, so
// only these completions are recorded.
constexpr UINT kDoneMessage = WM_APP + 11;

// One driver is installed for the whole suite; each test restores its usable driver values, an
// empty simulator scenario and an empty call log.
class SKeeperControlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The driver outlives every test of the suite and is deleted in TearDownTestSuite; SetUp's
        // ASSERT_NE stops tests when it was never created.
        s_driver = new CAgentTestDriver(L"SKeeperCtl");
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
        ASSERT_TRUE(s_driver->SetDriverValues(s_driver->AgentLines())) << s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_driver);
        // Tests such as BecomesReadyOnlyWithAUsableLibrary overwrite the driver values, so they
        // are reset to the usable agent lines before each test.
        ASSERT_TRUE(s_driver->SetDriverValues(s_driver->AgentLines())) << s_driver->Error();
        ASSERT_TRUE(m_sim.SetScenario(""));
        // Clearing the log makes CalledFunctions and m_sim.Calls cover only this test.
        m_sim.ClearLog();
    }
    void TearDown() override
    {
        // Undoes SystemCalls overrides such as waitDivisor before the next test starts.
        RestoreSystemCalls();
        // Every CSKeeperControl of the test is gone by now, so the agent library must have been
        // unloaded.
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->AgentLibrary().c_str())) << "the library goes with its users";
    }

    // The functions called, in log order.
    std::vector<std::string> CalledFunctions() const
    {
        std::vector<std::string> names;
        for (const QbSimCall& call : m_sim.ReadLog())
            names.push_back(call.function);
        return names;
    }

    static std::wstring Driver() { return s_driver->Driver(); }
    static std::wstring Printer() { return s_driver->Printer(); }

    static CAgentTestDriver* s_driver;
    // Each test gets its own simulator control for this process under the suite's name.
    CSimControl m_sim = CSimControl::ForThisProcess(kAgentSimFile, L"SKeeperControlTest");
};

CAgentTestDriver* SKeeperControlTest::s_driver = nullptr;

struct ReadyCase
{
    const char* name;
    // Text handed to SetDriverValues, whose lines are separated by CRLF.
    std::string lines; // driver values
    // When true, Initialize gets an empty printer name instead of the driver's printer.
    bool emptyPrinter;
    // The value Initialize must return: 1 when ready, 0 when not.
    int ready;
};

TEST_F(SKeeperControlTest, BecomesReadyOnlyWithAUsableLibrary)
{
    // The library path is narrowed for the driver-value text, and stays empty when there is no
    // path.
    const std::string agent = s_driver->AgentLibrary().empty() ? "" : Narrow(s_driver->AgentLibrary());
    // Each case changes one thing from the usable lines: the type value, the library value, the
    // file's existence, a library lacking its check function, or the printer name.
    const std::vector<ReadyCase> cases = {
        {"Usable", s_driver->AgentLines(), false, 1},
        {"TypeTwo", "REGENTER=DRV,\"SKeeperType\",2\r\nREGENTER=DRV,\"SKeeperControlDll\",\"" + agent + "\"", false, 0},
        {"NoType", "REGENTER=DRV,\"SKeeperControlDll\",\"" + agent + "\"", false, 0},
        {"NoLibraryValue", "REGENTER=DRV,\"SKeeperType\",1", false, 0},
        {"BareName", "REGENTER=DRV,\"SKeeperType\",1\r\nREGENTER=DRV,\"SKeeperControlDll\",\"SKSIM.DLL\"", false, 0},
        {"NoSuchFile", "REGENTER=DRV,\"SKeeperType\",1\r\nREGENTER=DRV,\"SKeeperControlDll\",DRIVERDIR+\"\\NONE.DLL\"",
         false, 0},
        {"LacksCheck", s_driver->AgentLines(true), false, 0},
        {"NoPrinter", s_driver->AgentLines(), true, 0},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_driver->SetDriverValues(c.lines)) << s_driver->Error();
        // A fresh control per case, so no library from an earlier case can serve this one.
        CSKeeperControl control;
        EXPECT_EQ(c.ready, control.Initialize(Driver().c_str(), c.emptyPrinter ? L"" : Printer().c_str()));
        EXPECT_EQ(c.ready != 0, control.IsReady());
        // After any case, the library built without its check function must not stay loaded.
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->AgentLibraryWithoutCheck().c_str()))
            << "an incomplete library is freed at once";
        if (!c.ready) {
            // A control that is not ready answers RunAsync with -1.
            EXPECT_EQ(-1, control.RunAsync(kSKeeperInstall, nullptr, 0));
        }
    }
    // The log covers every case of the loop, so no Initialize called into the library.
    EXPECT_TRUE(CalledFunctions().empty()) << "becoming ready asks the library nothing";
}

TEST_F(SKeeperControlTest, LibraryStaysForLaterInitialisations)
{
    CSKeeperControl control;
    ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
    // The driver values are emptied, so the second Initialize can succeed only through the library
    // the first one loaded.
    ASSERT_TRUE(s_driver->SetDriverValues(""));
    EXPECT_EQ(1, control.Initialize(L"Another driver", L"")) << "the loaded library serves again";
    EXPECT_EQ(0, control.Install());
    const std::vector<QbSimCall> calls = m_sim.Calls("InstallSKeeper");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("Another driver", calls[0].Arg("driver"));
    // A name of MAX_PATH characters fails, and that failure also drops readiness, so the following
    // Install and Check refuse with -1.
    EXPECT_EQ(0, control.Initialize(std::wstring(MAX_PATH, L'D').c_str(), L"")) << "a driver name too long";
    EXPECT_FALSE(control.IsReady());
    EXPECT_EQ(-1, control.Install());
    // The seed 7 proves that a refused Check still writes 0 into the state.
    DWORD state = 7;
    EXPECT_EQ(-1, control.Check(&state));
    EXPECT_EQ(0u, state);
}

struct RequestCase
{
    const char* name;
    int type;
    const char* scenario;
    std::vector<std::string> calls;
    int result;
};

// The cases show that InstallSKeeper's own result is not returned (9 gives 0), that StartSKeeper
// is called only after a check that succeeded and reported state 0, that the start's result is
// returned (6), and that an unknown type calls nothing and returns 0.
TEST_F(SKeeperControlTest, RequestBodies)
{
    const std::vector<RequestCase> cases = {
        {"InstallOnly", kSKeeperInstall, "result install 9\n", {"InstallSKeeper"}, 0},
        {"StartsAStoppedAgent",
         kSKeeperInstallAndStart,
         "state 0\nresult start 6\n",
         {"InstallSKeeper", "CheckSKeeper", "StartSKeeper"},
         6},
        {"LeavesARunningAgent",
         kSKeeperInstallAndStart,
         "state 2\nresult start 6\n",
         {"InstallSKeeper", "CheckSKeeper"},
         0},
        {"NoStartAfterAFailedCheck",
         kSKeeperInstallAndStart,
         "state 0\nresult check 3\n",
         {"InstallSKeeper", "CheckSKeeper"},
         0},
        {"Uninstall", kSKeeperUninstall, "result uninstall -4\n", {"UninstallSKeeper"}, -4},
        {"Unknown", 4, "", {}, 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scenario and log are reset per case, so CalledFunctions compares only this case's
        // calls.
        ASSERT_TRUE(m_sim.SetScenario(c.scenario));
        m_sim.ClearLog();
        CSKeeperControl control;
        ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
        EXPECT_EQ(c.result, control.RunRequest(c.type));
        EXPECT_EQ(c.calls, CalledFunctions());
    }
    const std::vector<QbSimCall> starts = m_sim.Calls("StartSKeeper");
    EXPECT_TRUE(starts.empty());
    // With the state 0 scenario and no scripted start result, the started agent is checked
    // afterwards: StartSKeeper got start "1", and Check then reports state 2.
    ASSERT_TRUE(m_sim.SetScenario("state 0\n"));
    CSKeeperControl control;
    ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
    control.RunRequest(kSKeeperInstallAndStart);
    ASSERT_EQ(1u, m_sim.Calls("StartSKeeper").size());
    EXPECT_EQ("1", m_sim.Calls("StartSKeeper")[0].Arg("start"));
    DWORD state = 0;
    EXPECT_EQ(0, control.Check(&state));
    EXPECT_EQ(2u, state) << "the started agent runs";
}

TEST_F(SKeeperControlTest, InlineRequestAnswersOneWhateverItGave)
{
    ASSERT_TRUE(m_sim.SetScenario("result uninstall 5\n"));
    CSKeeperControl control;
    ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
    // A window that records the completion message, used to show that inline requests post
    // nothing.
    CResultWindow window(kDoneMessage, kDoneMessage);
    // A null window or a message of 0 runs the request inline on the caller's thread and returns
    // 1, even though the scripted uninstall returns 5.
    EXPECT_EQ(1, control.RunAsync(kSKeeperUninstall, nullptr, kDoneMessage));
    EXPECT_EQ(1, control.RunAsync(kSKeeperUninstall, window.Handle(), 0));
    EXPECT_FALSE(control.HasWorker());
    EXPECT_EQ(2u, m_sim.Calls("UninstallSKeeper").size());
    EXPECT_EQ(GetCurrentThreadId(), m_sim.Calls("UninstallSKeeper")[0].tid) << "on the caller's thread";
    // 50 ms of pumping gives any posted completion time to be recorded.
    window.Pump(50);
    EXPECT_TRUE(window.Messages().empty()) << "nothing is posted inline";
}

TEST_F(SKeeperControlTest, WorkerPostsTypeAndResult)
{
    ASSERT_TRUE(m_sim.SetScenario("state 0\nresult start 7\n"));
    CSKeeperControl control;
    ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
    CResultWindow window(kDoneMessage, kDoneMessage);
    // A window and a message start a worker; RunAsync returns 0, and the result arrives later in
    // the message.
    EXPECT_EQ(0, control.RunAsync(kSKeeperInstallAndStart, window.Handle(), kDoneMessage));
    ASSERT_TRUE(window.WaitFor(kDoneMessage, 1, 5000));
    // The posted wParam carries the request type and lParam the request result, here the scripted
    // start result 7.
    EXPECT_EQ(static_cast<WPARAM>(kSKeeperInstallAndStart), window.Messages()[0].wParam);
    EXPECT_EQ(7, static_cast<int>(window.Messages()[0].lParam));
    EXPECT_FALSE(window.Messages()[0].sent) << "posted, never sent";
    const std::vector<QbSimCall> calls = m_sim.ReadLog();
    // Install, check and start with state 0, all run on the worker's thread.
    ASSERT_EQ(3u, calls.size());
    EXPECT_NE(GetCurrentThreadId(), calls[0].tid) << "on a worker";
}

TEST_F(SKeeperControlTest, RequestsOfOneObjectAndInlineCallsNeverOverlap)
{
    // The 200 ms delays inside install and uninstall leave time for calls to overlap if nothing
    // serialised them.
    ASSERT_TRUE(m_sim.SetScenario("result uninstall 1\ndelay install 200\ndelay uninstall 200\n"));
    CSKeeperControl control;
    ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
    CResultWindow window(kDoneMessage, kDoneMessage);
    ASSERT_EQ(0, control.RunAsync(kSKeeperInstall, window.Handle(), kDoneMessage));
    // The second RunAsync returns only after the first worker has left, which is why exactly one
    // install is logged just after.
    ASSERT_EQ(0, control.RunAsync(kSKeeperUninstall, window.Handle(), kDoneMessage))
        << "the second request waits for the first worker";
    EXPECT_EQ(1u, m_sim.Calls("InstallSKeeper").size()) << "the first worker is done";
    // The inline Install waits for the running uninstall worker rather than entering the library
    // beside it.
    EXPECT_EQ(0, control.Install()) << "an inline call while the second worker runs";
    ASSERT_TRUE(window.WaitFor(kDoneMessage, 2, 5000));
    EXPECT_EQ(static_cast<WPARAM>(kSKeeperInstall), window.Messages()[0].wParam);
    EXPECT_EQ(static_cast<WPARAM>(kSKeeperUninstall), window.Messages()[1].wParam);
    EXPECT_EQ(1, static_cast<int>(window.Messages()[1].lParam));
    const std::vector<QbSimCall> calls = m_sim.ReadLog();
    ASSERT_EQ(3u, calls.size());
    for (const QbSimCall& call : calls)
        EXPECT_EQ("0", call.Detail("busy")) << call.function << " ran while another call was in the library";
    EXPECT_EQ(1u, m_sim.Calls("UninstallSKeeper").size());
    EXPECT_NE(calls[0].tid, m_sim.Calls("UninstallSKeeper")[0].tid) << "a worker per request";
}

TEST_F(SKeeperControlTest, EndingLeavesAWorkerThatDoesNotComeBackToFinishAlone)
{
    // Shortens the destructor's wait for the worker to far below the 1500 ms uninstall delay, so
    // the object ends first.
    SystemCalls().waitDivisor = 1000; // the end waits 30 ms
    ASSERT_TRUE(m_sim.SetScenario("delay uninstall 1500\n"));
    CResultWindow window(kDoneMessage, kDoneMessage);
    {
        CSKeeperControl control;
        ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
        ASSERT_EQ(0, control.RunAsync(kSKeeperUninstall, window.Handle(), kDoneMessage));
    }
    EXPECT_TRUE(window.Messages().empty()) << "the object ended before its worker";
    EXPECT_NE(nullptr, GetModuleHandleW(s_driver->AgentLibrary().c_str()))
        << "the worker keeps the library while it is in it";
    // The worker goes on after its object is gone and still posts to the window, which outlives
    // the inner scope.
    ASSERT_TRUE(window.WaitFor(kDoneMessage, 1, 10000)) << "the worker still reports";
    EXPECT_EQ(1u, m_sim.Calls("UninstallSKeeper").size());
    // Waits up to 2 s for the worker to release the library, so TearDown's unload check holds.
    for (int i = 0; i < 200 && GetModuleHandleW(s_driver->AgentLibrary().c_str()); ++i)
        Sleep(10);
}

// A request whose worker was given up (it did not come back within the
// bound) is still inside the library: a new request, of this object or of
// another one, and an inline call are refused until it has left, so an
// install and start never interleaves with an uninstall.
TEST_F(SKeeperControlTest, NothingGoesIntoTheLibraryBesideAGivenUpRequest)
{
    // With the divisor, the second RunAsync gives up on the 6000 ms install after about 30 ms.
    SystemCalls().waitDivisor = 1000; // the waits for the request inside: 30 ms
    // The request stays inside far longer than the checks below take.
    ASSERT_TRUE(m_sim.SetScenario("state 0\ndelay install 6000\n"));
    CResultWindow window(kDoneMessage, kDoneMessage);
    CSKeeperControl first;
    ASSERT_EQ(1, first.Initialize(Driver().c_str(), Printer().c_str()));
    ASSERT_EQ(0, first.RunAsync(kSKeeperInstallAndStart, window.Handle(), kDoneMessage));
    // Time for the worker to get into InstallSKeeper (the request holds the
    // library from its start, so the checks hold for one still on its way).
    Sleep(300);
    // The object's next request is refused with -1 rather than waiting again for a worker it gave
    // up.
    EXPECT_EQ(-1, first.RunAsync(kSKeeperUninstall, window.Handle(), kDoneMessage))
        << "the object's next request, once its worker was given up";
    {
        CSKeeperControl second;
        ASSERT_EQ(1, second.Initialize(Driver().c_str(), Printer().c_str()));
        EXPECT_EQ(-1, second.RunAsync(kSKeeperUninstall, window.Handle(), kDoneMessage)) << "another object's";
        EXPECT_EQ(-1, second.Install()) << "an inline call";
        DWORD state = 9;
        // A refused Check still zeroes the state it was given 9 in.
        EXPECT_EQ(-1, second.Check(&state));
        EXPECT_EQ(0u, state);
    }
    // 30 s of pumping covers the 6000 ms install plus its check and start.
    ASSERT_TRUE(window.WaitFor(kDoneMessage, 1, 30000)) << "the given-up request ends on its own";
    EXPECT_EQ(static_cast<WPARAM>(kSKeeperInstallAndStart), window.Messages()[0].wParam);
    // Once it has left, requests go in again, one after the other.
    SystemCalls().waitDivisor = 1;
    EXPECT_EQ(0, first.RunAsync(kSKeeperUninstall, window.Handle(), kDoneMessage));
    ASSERT_TRUE(window.WaitFor(kDoneMessage, 2, 10000));
    // Check and start follow the install because the scenario's state is 0; the uninstall comes
    // only after all three.
    std::vector<std::string> expected = {"InstallSKeeper", "CheckSKeeper", "StartSKeeper", "UninstallSKeeper"};
    EXPECT_EQ(expected, CalledFunctions());
    for (const QbSimCall& call : m_sim.ReadLog())
        EXPECT_EQ("0", call.Detail("busy")) << call.function << " ran while another call was in the library";
}

// The library gets the driver name in the system code page, however many
// bytes that takes (also run under a Japanese locale).
TEST_F(SKeeperControlTest, NarrowDriverNameIsSizedByItsConversion)
{
    // Four non-ASCII characters followed by " Driver", so the narrow form differs in length from
    // the wide one under a multibyte code page.
    const std::wstring name = L"\u30d7\u30ea\u30f3\u30bf Driver";
    CSKeeperControl control;
    // The first Initialize loads the library from the real driver, and the second reuses it with
    // the new name and no printer.
    ASSERT_EQ(1, control.Initialize(Driver().c_str(), Printer().c_str()));
    ASSERT_EQ(1, control.Initialize(name.c_str(), L""));
    control.Install();
    const std::vector<QbSimCall> calls = m_sim.Calls("InstallSKeeper");
    ASSERT_EQ(1u, calls.size());
    // The size returned includes the terminating null, hence size - 1 characters; the terminator
    // written by the second call lands in the string's own trailing null.
    const int size = WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string expected(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, &expected[0], size, nullptr, nullptr);
    EXPECT_EQ(expected, calls[0].Arg("driver"));
    // Under code page 932 each of the four characters takes two bytes: 11 wide characters become
    // 15 bytes.
    if (GetACP() == 932) {
        EXPECT_EQ(name.size() + 4, expected.size()) << "four double-byte characters";
    }
}

} // namespace
