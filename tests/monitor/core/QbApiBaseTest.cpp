// The process's binding of the communication library, against the stand-in
// in a simulated driver installation: where the library is loaded from, the
// failing builds, the user count, the two-call queries and their caches, the
// guard, and the clean-up at unload and at process exit.
#include "QbApiBase.h"
#include "BaseInfo.h"
#include "QbApi.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "TraceCapture.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const char kDeviceId[] = "MFG:Sim;MDL:SM-1;CMD:BDC,D4;";

std::string Quoted(const std::wstring& text)
{
    return "\"" + Narrow(text) + "\"";
}

std::wstring ModulePath(HMODULE module)
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

struct QbApiBaseTestTag
{
    static const wchar_t* Variant() { return L"QbBaseVal"; }
};

class QbApiBaseTest : public CQbDriverSuite<QbApiBaseTestTag>
{
protected:
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        ASSERT_TRUE(PrinterSim().StartScenario("printer " + Quoted(s_driver->Printer()) + "\ndeviceid \"" + kDeviceId +
                                               "\"\nchannel 0x10000005 0x0007\nchannel 4 0x8004\n"));
    }
    void TearDown() override
    {
        EXPECT_EQ(0, g_QbApiBase.UserCount()) << "a test left a user of the binding";
        CQbDriverSuite::TearDown();
    }
};

// Inner scope holds the only user, so the checks after it see the binding once the last user is
// gone.
TEST_F(QbApiBaseTest, FirstUserLoadsTheLibraryByFullPathAndLastUserReleasesIt)
{
    {
        CQbApi api;
        ASSERT_TRUE(g_QbApiBase.IsEnabled());
        EXPECT_EQ(0, g_QbApiBase.InitializeResult());
        EXPECT_EQ(1, g_QbApiBase.UserCount());
        // The module must be the installed library's full path, not one found by a name search.
        // The compare ignores case because Windows paths do.
        EXPECT_EQ(0, lstrcmpiW(s_driver->LibraryPath().c_str(), ModulePath(g_QbApiBase.Module()).c_str()))
            << Narrow(ModulePath(g_QbApiBase.Module()));
        EXPECT_EQ(1u, PrinterSim().Calls("QBInitialize").size());
        EXPECT_EQ(0u, PrinterSim().Calls("QBRelease").size());
    }
    // Once the last user has gone, the binding is disabled, holds no module, and InitializeResult
    // is back to -1. QBRelease has been called exactly once.
    EXPECT_FALSE(g_QbApiBase.IsEnabled());
    EXPECT_EQ(nullptr, g_QbApiBase.Module());
    EXPECT_EQ(-1, g_QbApiBase.InitializeResult());
    EXPECT_EQ(1u, PrinterSim().Calls("QBRelease").size());
}

TEST_F(QbApiBaseTest, UsersShareOneInitialisation)
{
    // Two users live at once. The count reaches 2, yet QBInitialize runs once. Releasing the first
    // user keeps the library loaded and unreleased until the second goes.
    std::unique_ptr<CQbApi> first(new CQbApi);
    std::unique_ptr<CQbApi> second(new CQbApi);
    EXPECT_EQ(2, g_QbApiBase.UserCount());
    EXPECT_EQ(1u, PrinterSim().Calls("QBInitialize").size());
    first.reset();
    EXPECT_TRUE(g_QbApiBase.IsEnabled()) << "one user is left";
    EXPECT_TRUE(s_driver->LibraryLoaded());
    EXPECT_EQ(0u, PrinterSim().Calls("QBRelease").size());
    second.reset();
    EXPECT_EQ(1u, PrinterSim().Calls("QBRelease").size());
}

TEST_F(QbApiBaseTest, AfterTheLastUserTheNextOneLoadsAndInitialisesAfresh)
{
    {
        // This user ends at once, so the library is freed before the next user is made.
        CQbApi api;
    }
    // The second lifetime loads the library again. A QBInitialize count of 2 shows a fresh
    // initialisation, not a reused one.
    CQbApi api;
    ASSERT_TRUE(g_QbApiBase.IsEnabled());
    EXPECT_EQ(2u, PrinterSim().Calls("QBInitialize").size());
    // The functions of the freed library are gone; the new ones answer.
    EXPECT_EQ(kDeviceId, Narrow(std::wstring(api.GetDeviceID(kQbNameKindPrinter, s_driver->Printer().c_str()))));
}

TEST_F(QbApiBaseTest, DeviceIdIsReadInTwoCallsWithAZeroedBufferOfSizePlusOne)
{
    CQbApi api;
    // A query for an unknown name replaces the kept device ID, so the real printer's query below
    // must reach the library. The log is cleared afterwards so that only the two calls of interest
    // are counted.
    g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, L"no such printer"); // forgets an earlier printer's text
    PrinterSim().ClearLog();
    const CWideString id = g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, s_driver->Printer().c_str());
    EXPECT_EQ(kDeviceId, Narrow(std::wstring(id)));
    EXPECT_GE(g_QbApiBase.LastDeviceIdResult(), 0);
    const auto calls = PrinterSim().Calls("QBGetDeviceID");
    // First call: null buffer, result -4, and a written-back size of 28, the text length of
    // kDeviceId (sizeof minus its terminator). Second call: a zeroed buffer and the printer's
    // name.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("null", calls[0].Arg("buffer"));
    EXPECT_EQ(-4, calls[0].Result());
    EXPECT_EQ(std::to_string(sizeof(kDeviceId) - 1), calls[0].Detail("size"));
    EXPECT_EQ("zeroed", calls[1].Arg("buffer"));
    EXPECT_EQ(Narrow(s_driver->Printer()), calls[1].Arg("name"));
}

TEST_F(QbApiBaseTest, DeviceIdIsKeptPerPrinterName)
{
    CQbApi api;
    const std::wstring printer = s_driver->Printer();
    // The first query fills the cache. After the log is cleared, the same name and kind reach the
    // library no more.
    EXPECT_FALSE(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, printer.c_str()).IsEmpty());
    PrinterSim().ClearLog();
    EXPECT_EQ(kDeviceId, Narrow(std::wstring(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, printer.c_str()))));
    EXPECT_EQ(0u, PrinterSim().Calls("QBGetDeviceID").size()) << "the same printer is answered from the cache";

    // Another printer is asked of the library, never given the first one's ID.
    EXPECT_TRUE(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, L"Another printer").IsEmpty());
    // The other printer costs exactly one call. The scenario does not know it, so no data call
    // follows the size query.
    EXPECT_EQ(1u, PrinterSim().Calls("QBGetDeviceID").size());
    // The same name with kQbNameKindPort is a different cache key. calls[1] is this query, and its
    // kind is logged as 0.
    g_QbApiBase.QBGetDeviceID(kQbNameKindPort, printer.c_str());
    const auto calls = PrinterSim().Calls("QBGetDeviceID");
    ASSERT_LE(2u, calls.size()) << "a port of the same name is another device, asked of the library";
    EXPECT_EQ("0", calls[1].Arg("kind"));
}

TEST_F(QbApiBaseTest, QueriesAnswerNothingWhileTheBindingIsNotEnabled)
{
    // No CQbApi exists yet, so the binding is disabled: an empty ID and -1, with no library call.
    EXPECT_TRUE(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, s_driver->Printer().c_str()).IsEmpty());
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, s_driver->Printer().c_str()));
    EXPECT_EQ(-1, g_QbApiBase.QBOpenChannel(kQbNameKindPrinter, s_driver->Printer().c_str(), 4));
    CQbApi api;
    // With a user alive, a null or empty name still answers without reaching the library. The zero
    // call counts below cover every query in the test.
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, nullptr));
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, L""));
    EXPECT_TRUE(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, L"").IsEmpty());
    EXPECT_EQ(0u, PrinterSim().Calls("QBGetDeviceID").size());
    EXPECT_EQ(0u, PrinterSim().Calls("QBGetAvailableChannel").size());
}

TEST_F(QbApiBaseTest, ChannelListIsReadInTwoCallsAndKeptPerPrinterName)
{
    CQbApi api;
    const std::wstring printer = s_driver->Printer();
    // The scenario's two entries give 2. The read is a null-buffer size query followed by a zeroed
    // data call.
    EXPECT_EQ(2, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, printer.c_str()));
    auto calls = PrinterSim().Calls("QBGetAvailableChannel");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("null", calls[0].Arg("buffer"));
    EXPECT_EQ("zeroed", calls[1].Arg("buffer"));

    int count = 0;
    // CopyChannelList returns a new[] array that the caller must delete[]. It is served from the
    // kept list, so the call count stays at 2.
    QbChannelEntry* list = g_QbApiBase.CopyChannelList(kQbNameKindPrinter, printer.c_str(), &count);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, count);
    EXPECT_EQ(0x10000005u, list[0].dwChannel);
    EXPECT_EQ(0x0007, list[0].wMode);
    EXPECT_EQ(4u, list[1].dwChannel);
    EXPECT_EQ(0x8004, list[1].wMode);
    delete[] list;
    EXPECT_EQ(2u, PrinterSim().Calls("QBGetAvailableChannel").size()) << "the same printer is answered from the cache";

    // An unknown printer answers -1 and costs one library call, rather than being given the kept
    // list.
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, L"Another printer"))
        << "another printer must not get this printer's channels";
    EXPECT_EQ(3u, PrinterSim().Calls("QBGetAvailableChannel").size());
}

// A library that writes back a larger size than the block it was given has
// read nothing the binding may use: the read fails, whatever the count or
// result says, and nothing past the block is kept.
TEST_F(QbApiBaseTest, ASizeWrittenBackBeyondTheBlockFailsTheRead)
{
    // The list of two entries needs 16 bytes and gets a block of 17.
    ASSERT_TRUE(PrinterSim().SetScenario("printer " + Quoted(s_driver->Printer()) + "\ndeviceid \"" + kDeviceId +
                                         "\"\nchannel 0x10000005 0x0007\nchannel 4 0x8004\n"
                                         "return QBGetAvailableChannel(2nd) 2 size=18\n"
                                         "return QBGetDeviceID(2nd) 28 size=4028\n"));
    // The scenario makes each second call write back a size beyond its block: 18 for the channel
    // list's 17-byte block, and 4028 for the device ID.
    CQbApi api;
    const std::wstring printer = s_driver->Printer();
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, printer.c_str()));
    int count = 0;
    EXPECT_EQ(nullptr, g_QbApiBase.CopyChannelList(kQbNameKindPrinter, printer.c_str(), &count));
    // The failed read gives no list and a count of -1, not the 2 entries the library claimed.
    EXPECT_EQ(-1, count);
    g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, L"no such printer"); // forgets an earlier printer's text
    EXPECT_TRUE(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, printer.c_str()).IsEmpty());
    // The library returned 28 on the data call, but the oversized write-back makes the kept result
    // -1.
    EXPECT_EQ(-1, g_QbApiBase.LastDeviceIdResult());
}

// A size claimed beyond any channel list or device ID fails the read as a
// block that could not be had; nothing is asked a second time.
TEST_F(QbApiBaseTest, ASizeClaimedBeyondAnyAnswerFailsTheRead)
{
    ASSERT_TRUE(PrinterSim().SetScenario("printer " + Quoted(s_driver->Printer()) + "\ndeviceid \"" + kDeviceId +
                                         "\"\nchannel 0x10000005 0x0007\n"
                                         "return QBGetAvailableChannel(1st) -4 size=100000000\n"
                                         "return QBGetDeviceID(1st) -4 size=100000000\n"));
    // Both first calls return -4 with a claimed size of 100000000. The binding stops after that
    // size query and never makes a data call.
    CQbApi api;
    const std::wstring printer = s_driver->Printer();
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, printer.c_str()));
    g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, L"no such printer"); // forgets an earlier printer's text
    EXPECT_TRUE(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, printer.c_str()).IsEmpty());
    // The kept device-ID result is kQbBufferNeeded: the first call's answer, with no data call
    // after it.
    EXPECT_EQ(kQbBufferNeeded, g_QbApiBase.LastDeviceIdResult());
    EXPECT_EQ(1u, PrinterSim().Calls("QBGetAvailableChannel").size());
    // Every logged device-ID call, including the one for the unknown name, passed a null buffer.
    for (const QbSimCall& call : PrinterSim().Calls("QBGetDeviceID"))
        EXPECT_EQ("null", call.Arg("buffer")) << "a size query only";
}

TEST_F(QbApiBaseTest, OpenChannelGivesTheLibrarysHandle)
{
    CQbApi api;
    // Channel 0x10000005 is in the scenario and yields a positive handle, which closes with 0.
    // Channel 0x777 is not in the scenario, and the library's -2 is returned unchanged.
    const int handle = g_QbApiBase.QBOpenChannel(kQbNameKindPrinter, s_driver->Printer().c_str(), 0x10000005);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(0, api.QBCloseChannel(handle));
    EXPECT_EQ(-2, g_QbApiBase.QBOpenChannel(kQbNameKindPrinter, s_driver->Printer().c_str(), 0x777))
        << "the library's code passes through";
}

// A row of the guard table: the directive that raises inside the library, the exact log line
// expected, and the query that triggers it.
struct GuardCase
{
    const char* name;
    const char* directive;
    const wchar_t* line;
    int (*call)(const std::wstring& printer);
};

// Fits the device-ID query to the table's int signature. It gives 0 when text came back, otherwise
// the binding's last device-ID result.
int DeviceIdCall(const std::wstring& printer)
{
    const bool empty = g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, printer.c_str()).IsEmpty();
    return empty ? g_QbApiBase.LastDeviceIdResult() : 0;
}

int ChannelCall(const std::wstring& printer)
{
    return g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, printer.c_str());
}

int OpenCall(const std::wstring& printer)
{
    return g_QbApiBase.QBOpenChannel(kQbNameKindPrinter, printer.c_str(), 4);
}

TEST_F(QbApiBaseTest, ExceptionsInsideTheLibraryEndTheCallWithMinus99AndALogLine)
{
    // The rows raise at different steps (size query, data call, open) and with different exception
    // kinds, one of them noncontinuable.
    const GuardCase cases[] = {
        {"device ID, size query, access violation", "raise QBGetDeviceID(1st) access",
         L"Exception Error : QBGetDeviceID(1st)", DeviceIdCall},
        {"device ID, data call, software exception", "raise QBGetDeviceID(2nd) exception 0xE0000042",
         L"Exception Error : QBGetDeviceID(2nd)", DeviceIdCall},
        {"channel list, size query, access violation", "raise QBGetAvailableChannel(1st) access",
         L"Exception Error : QBGetAvailableChannel(1st)", ChannelCall},
        {"channel list, data call, noncontinuable",
         "raise QBGetAvailableChannel(2nd) exception 0xE0000043 noncontinuable",
         L"Exception Error : QBGetAvailableChannel(2nd)", ChannelCall},
        {"open, access violation", "raise QBOpenChannel access", L"Exception Error : QBOpenChannel", OpenCall},
    };
    // Trace output is captured under its own name so lines can be counted. It is cleared per case
    // so each case sees only its own line.
    CTraceCapture trace(L"qbbaseguard");
    for (const GuardCase& c : cases) {
        // Each case replaces the scenario with one channel entry plus its raise directive.
        ASSERT_TRUE(PrinterSim().SetScenario("printer " + Quoted(s_driver->Printer()) + "\ndeviceid \"" + kDeviceId +
                                             "\"\nchannel 4 0x8004\n" + c.directive + "\n"));
        trace.Clear();
        {
            // A fresh user per case: the previous one ended with its scope, so the library is
            // loaded and initialised again under the new scenario.
            CQbApi api;
            ASSERT_TRUE(api.IsEnabled()) << c.name;
            EXPECT_EQ(kQbException, c.call(s_driver->Printer())) << c.name;
        }
        const auto lines = trace.LinesWith(L"Exception Error : ");
        // Exactly one matching line per case, and its text names the failing call and step.
        ASSERT_EQ(1u, lines.size()) << c.name;
        EXPECT_EQ(c.line, lines[0]) << c.name;
    }
}

TEST_F(QbApiBaseTest, AnExceptionInQBInitializeLeavesTheBindingDisabled)
{
    CTraceCapture trace(L"qbbaseinit");
    // The exception raised in QBInitialize leaves the binding disabled, with kQbException as
    // InitializeResult and one log line.
    ASSERT_TRUE(PrinterSim().SetScenario("raise QBInitialize access\n"));
    {
        CQbApi api;
        EXPECT_FALSE(api.IsEnabled());
        EXPECT_EQ(kQbException, g_QbApiBase.InitializeResult());
    }
    EXPECT_EQ(1u, trace.LinesWith(L"Exception Error : QBInitialize").size());
}

TEST_F(QbApiBaseTest, UsersOnSeveralThreadsNeverCallAFreedLibrary)
{
    // The holder keeps the user count above zero throughout. The threads' 32 users therefore share
    // one loaded library and one QBInitialize.
    CQbApi holder; // keeps a query running on a loaded library below
    std::vector<std::thread> threads;
    // One counter per thread, each written only by its own thread and read after join, so no lock
    // is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 8; ++i) {
                CQbApi api;
                if (!api.IsEnabled() || api.GetDeviceID(kQbNameKindPrinter, s_driver->Printer().c_str()).IsEmpty())
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
    EXPECT_EQ(1u, PrinterSim().Calls("QBInitialize").size());
}

// A query held inside the library on one thread (an unreachable network
// printer's, on a worker) holds no other thread: the window's thread asks
// for its own printer's channel list and device ID and has them while the
// worker's calls are still inside.
TEST_F(QbApiBaseTest, AQueryHeldInTheLibraryHoldsNoOtherThread)
{
    // The first QBGetAvailableChannel and the first QBGetDeviceID each wait 6000 once (times=1).
    // Later calls, such as the printer's below, are not delayed.
    ASSERT_TRUE(PrinterSim().SetScenario("printer " + Quoted(s_driver->Printer()) + "\ndeviceid \"" + kDeviceId +
                                         "\"\nchannel 0x10000005 0x0007\nchannel 4 0x8004\n"
                                         "delay QBGetAvailableChannel(1st) 6000 times=1\n"
                                         "delay QBGetDeviceID(1st) 6000 times=1\n"));
    CQbApi user;
    ASSERT_TRUE(user.IsEnabled());
    std::atomic<int> done(0);
    std::thread channels([&done] {
        g_QbApiBase.QBGetAvailableChannel(kQbNameKindPort, L"NETWORK_PORT_9");
        ++done;
    });
    std::thread deviceId([&done] {
        g_QbApiBase.QBGetDeviceID(kQbNameKindPort, L"NETWORK_PORT_9");
        ++done;
    });
    // Both are inside the library, held by the printer (lines 5 and 6).
    EXPECT_TRUE(WaitUntil([] { return PrinterSim().UsesOfLine(5) == 1 && PrinterSim().UsesOfLine(6) == 1; }));
    const std::wstring printer = s_driver->Printer();
    EXPECT_EQ(2, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, printer.c_str()));
    EXPECT_EQ(kDeviceId, Narrow(std::wstring(g_QbApiBase.QBGetDeviceID(kQbNameKindPrinter, printer.c_str()))));
    // done is still 0, so both answers came while the workers were held. Neither answer waited for
    // them.
    EXPECT_EQ(0, done.load()) << "the answers came only after the other thread's calls";
    channels.join();
    deviceId.join();
    EXPECT_EQ(2, done.load());
}

TEST_F(QbApiBaseTest, UnloadReleasesAndFreesTheLibrary)
{
    // A private CQbApiBase is driven directly: LockLoad and UnlockLoad bracket Initialize, which
    // returns 1 here. Destroying the object is what the test checks.
    std::unique_ptr<CQbApiBase> base(new CQbApiBase);
    base->LockLoad();
    ASSERT_EQ(1, base->Initialize());
    base->UnlockLoad();
    ASSERT_TRUE(s_driver->LibraryLoaded());
    base.reset();
    EXPECT_EQ(1u, PrinterSim().Calls("QBRelease").size());
    EXPECT_FALSE(s_driver->LibraryLoaded());
}

TEST_F(QbApiBaseTest, AtProcessExitTheLibraryIsNeitherCalledNorFreed)
{
    std::unique_ptr<CQbApiBase> base(new CQbApiBase);
    base->LockLoad();
    ASSERT_EQ(1, base->Initialize());
    base->UnlockLoad();
    const HMODULE module = base->Module();
    // With the process-ending flag set, destruction neither calls QBRelease nor frees the module.
    // The flag is cleared at once so later tests see normal unloads, and the test frees the module
    // itself.
    CQbApiBase::SetProcessEnding(true);
    base.reset();
    CQbApiBase::SetProcessEnding(false);
    EXPECT_EQ(0u, PrinterSim().Calls("QBRelease").size());
    EXPECT_TRUE(s_driver->LibraryLoaded());
    FreeLibrary(module);
}

// One way of installing the library, with what the binding must then show: enabled state, load
// state while the user lives, InitializeResult, and the number of QBInitialize calls.
struct PlacementCase
{
    const char* name;
    const wchar_t* variant;
    QbLibraryPlacement placement;
    const wchar_t* standIn;
    bool enabled;
    bool loaded; // from the install folder, while the user lives
    int initializeResult;
    size_t initializeCalls;
};

TEST(QbApiBaseLoading, WhereTheLibraryComesFromAndWhatItMustOffer)
{
    // The Absent row leaves no library in the install folder, only one beside the program, which
    // must not be picked up. The nosend row loads the library but gives -1 and no QBInitialize
    // call. The initfail row calls QBInitialize once and keeps its 1, disabled.
    const PlacementCase cases[] = {
        {"QBAPI32 names the stand-in", L"QbLoadVal", QbLibraryPlacement::NamedByValue, L"QBAPI.DLL", true, true, 0, 1},
        {"QBAPI.DLL in the install folder", L"QbLoadDef", QbLibraryPlacement::DefaultName, L"QBAPI.DLL", true, true, 0,
         1},
        {"no library in the install folder, one beside the program", L"QbLoadNone", QbLibraryPlacement::Absent,
         L"QBAPI.DLL", false, false, -1, 0},
        {"library without QBSend", L"QbLoadNoSend", QbLibraryPlacement::NamedByValue, L"qbapi_nosend.dll", false, true,
         -1, 0},
        {"library without QBGetEnvInfo (never bound)", L"QbLoadNoEnv", QbLibraryPlacement::NamedByValue,
         L"qbapi_noenv.dll", true, true, 0, 1},
        {"QBInitialize answers 1", L"QbLoadInitFail", QbLibraryPlacement::NamedByValue, L"qbapi_initfail.dll", false,
         true, 1, 1},
    };
    for (const PlacementCase& c : cases) {
        // Each case installs its own driver and points the binding at it before the scenario
        // starts.
        CQbTestDriver driver(c.variant, c.placement, c.standIn);
        ASSERT_TRUE(driver.Install()) << c.name << ": " << driver.Error();
        driver.UseForBinding();
        ASSERT_TRUE(PrinterSim().StartScenario("printer " + Quoted(driver.Printer()) + "\n")) << c.name;
        {
            CQbApi api;
            EXPECT_EQ(c.enabled, api.IsEnabled()) << c.name;
            EXPECT_EQ(c.initializeResult, g_QbApiBase.InitializeResult()) << c.name;
            EXPECT_EQ(c.initializeCalls, PrinterSim().Calls("QBInitialize").size()) << c.name;
            EXPECT_EQ(c.loaded, driver.LibraryLoaded()) << c.name;
            if (!c.loaded) {
                EXPECT_EQ(nullptr, g_QbApiBase.Module()) << c.name << ": loaded by bare name";
            }
            // A second user tries the binding again, but never initialises twice.
            CQbApi second;
            EXPECT_EQ(c.enabled, second.IsEnabled()) << c.name;
            EXPECT_EQ(c.initializeCalls, PrinterSim().Calls("QBInitialize").size()) << c.name;
        }
        // The scope's end removes both users. In every row the library is then freed and the
        // binding disabled.
        EXPECT_FALSE(driver.LibraryLoaded()) << c.name << ": freed with the last user";
        EXPECT_EQ(0, g_QbApiBase.UserCount()) << c.name;
        EXPECT_FALSE(g_QbApiBase.IsEnabled()) << c.name;
    }
}

} // namespace
