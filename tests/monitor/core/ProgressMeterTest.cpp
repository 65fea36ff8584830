// The progress meter against the stand-in progress library beside this
// program, for a printer of a simulated driver; the spooler's jobs are the
// test's (Wine's spooler keeps none) and the notice window is a real window
// of the test thread.
#include "BaseInfo.h"
#include "DriverSuite.h"
#include "ProgressInfo.h"
#include "ProgressMeter.h"
#include "PmServiceStandIn.h"
#include "QbSimStore.h"
#include "RegistryKey.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The spooler's jobs, as GetJobW reports them to the meter's worker.
CRITICAL_SECTION g_spoolerLock;
std::set<DWORD> g_spoolerJobs;

// Set when a probe finds a job gone; the probe then dwells a little, so that
// whoever waits for the meter's lock is there when the check ends.
std::atomic<HANDLE> g_jobGoneEvent{nullptr};

BOOL WINAPI FakeGetJob(HANDLE, DWORD jobId, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    EnterCriticalSection(&g_spoolerLock);
    const bool exists = g_spoolerJobs.count(jobId) != 0;
    LeaveCriticalSection(&g_spoolerLock);
    if (const HANDLE gone = exists ? nullptr : g_jobGoneEvent.load()) {
        SetEvent(gone);
        Sleep(50);
    }
    *needed = exists ? 120 : 0;
    SetLastError(exists ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
}

void SetSpoolerJobs(std::initializer_list<DWORD> jobs)
{
    EnterCriticalSection(&g_spoolerLock);
    g_spoolerJobs = jobs;
    LeaveCriticalSection(&g_spoolerLock);
}

// Messages the notice window received: message and lParam.
std::vector<std::pair<UINT, LPARAM>> g_messages;

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_PROGRESSIF_STATUS && message <= WM_PROGRESSIF_PICKUP)
        g_messages.emplace_back(message, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

int CountMessages(UINT message)
{
    int count = 0;
    for (const auto& m : g_messages)
        count += m.first == message;
    return count;
}

// Pumps the test thread's messages until the condition holds (10 s at most).
bool WaitFor(const std::function<bool()>& condition)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (condition())
            return true;
        Sleep(5);
    }
    return condition();
}

// Waits without pumping (10 s at most): a notice the worker sends must not be
// taken meanwhile. Destroy may give a slow worker up (its bound is scaled down
// in these tests); the worker then ends and frees the library on its own.
bool WaitUnpumped(const std::function<bool()>& condition)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= 10000)
            return condition();
        Sleep(5);
    }
    return true;
}

bool ProgressLibraryFreed()
{
    return GetModuleHandleW(L"tvipgi10.dll") == nullptr;
}

std::string Hex(DWORD value)
{
    char text[16];
    snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

// Values that 203 was set to, in call order.
std::vector<std::string> SettledValues()
{
    std::vector<std::string> values;
    for (const QbSimCall& call : ProgressSim().Sets(203))
        values.push_back(call.Arg("data"));
    return values;
}

// "<file>=<DllMain's result>" per load of a stand-in build, with the
// scenario's error if it had one.
std::vector<std::string> LoadAttempts()
{
    std::vector<std::string> attempts;
    for (const QbSimCall& call : ProgressSim().Calls("DllMain"))
        attempts.push_back(call.Arg("file") + "=" + call.result + call.Detail("scenario"));
    return attempts;
}

int CountReads(DWORD info)
{
    int count = 0;
    for (const QbSimCall& call : ProgressSim().Calls("TVMA_GetJobInfo"))
        count += call.Arg("info") == std::to_string(info);
    return count;
}

struct ProgressMeterTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"Progress"; }
};

class ProgressMeterTest : public CDriverSuite<ProgressMeterTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        InitializeCriticalSection(&g_spoolerLock);
        CDriverSuite::SetUpTestSuite();
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = NoticeProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ProgressMeterTestNotice";
        RegisterClassW(&wc);
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_fixture);
        SystemCalls().waitDivisor = 100;
        SystemCalls().pfnGetJobW = FakeGetJob;
        SetSpoolerJobs({0x21});
        g_BaseInfo.DriverName = s_fixture->DriverName().c_str();
        g_messages.clear();
        m_window = CreateWindowW(L"ProgressMeterTestNotice", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override
    {
        m_meter.reset();
        DestroyWindow(m_window);
        RestoreSystemCalls();
    }

    // A job 7 of the interface for Windows job 0x21, with everything readable;
    // later lines replace earlier values.
    static std::string Scenario(const std::string& extra = std::string())
    {
        return "printer \"" + Narrow(s_printer) +
               "\"\n"
               "job 7 0x21\ncurrent 7\n"
               "info 7 23 text \"Report\"\ninfo 7 21 word 1 2 3\n"
               "info 7 24 text \"Tray\"\ninfo 7 25 text \"Plain\"\ninfo 7 26 text \"A4\"\n"
               "info 7 101 dword 0\ninfo 7 102 dword 1 2\ninfo 7 103 dword 3 4\ninfo 7 104 dword 5\n"
               "info 7 4 bytes 04 01 \"JOB1\"\ninfo 7 203 dword 0\n" +
               extra;
    }
    // A meter for the printer with the notice window, its scenario written.
    CProgressMeter& StartMeter(const std::string& scenario)
    {
        EXPECT_TRUE(ProgressSim().StartScenario(scenario));
        // The old meter first: its worker lets go of the library.
        m_meter.reset();
        m_meter.reset(new CProgressMeter);
        EXPECT_EQ(1, m_meter->Initialize(s_printer.c_str(), L"FILE:"));
        m_meter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_window));
        return *m_meter;
    }
    bool WaitForStatus()
    {
        PMJobInfo info;
        return WaitFor([&] { return m_meter->GetJobStatus(&info) != FALSE; });
    }
    // The followed job leaves the interface; the meter ends its follow-up.
    bool EndJob()
    {
        ProgressSim().UpdateScenario(Scenario("job 7 0x21 gone\n"));
        return WaitFor([&] { return m_meter->GetJobCount() == 0; });
    }

    HWND m_window = nullptr;
    std::unique_ptr<CProgressMeter> m_meter;
};

TEST_F(ProgressMeterTest, FollowsARegisteredJobToItsEnd)
{
    CProgressMeter& meter = StartMeter(Scenario());
    EXPECT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitFor([] { return CountMessages(WM_PROGRESSIF_STATUS) > 0; }));

    PMJobInfo info;
    ASSERT_TRUE(meter.GetJobStatus(&info));
    EXPECT_EQ(0x21u, info.dwJobId);
    EXPECT_EQ(1u, info.dwParam);
    EXPECT_STREQ(L"Report", info.szDocument);
    EXPECT_EQ(1, info.wProperty[0]);
    EXPECT_EQ(3, info.wProperty[2]);
    EXPECT_STREQ(L"Tray", info.szPaperSource);
    EXPECT_STREQ(L"Plain", info.szMediaType);
    EXPECT_STREQ(L"A4", info.szPaperSize);
    EXPECT_EQ(2u, info.dwSheets[1]);
    EXPECT_EQ(3u, info.dwProgress[0]);
    EXPECT_NE(0, info.nInfo104Result);
    EXPECT_EQ(5u, info.dwInfo104);
    BYTE host[kPMHostInfoSize] = {};
    int hostResult = 0;
    ASSERT_TRUE(meter.GetJobHostInfo(host, &hostResult));
    EXPECT_NE(0, hostResult);
    EXPECT_EQ(4, host[0]);
    EXPECT_EQ('J', host[2]);
    EXPECT_FALSE(meter.GetJobHostInfo(nullptr, &hostResult));
    EXPECT_EQ(0x21, g_messages.front().second);

    const int statusBefore = CountMessages(WM_PROGRESSIF_STATUS);
    ASSERT_TRUE(EndJob());
    ASSERT_TRUE(WaitFor([&] { return CountMessages(WM_PROGRESSIF_STATUS) > statusBefore; }));
    EXPECT_FALSE(meter.GetJobStatus(&info)) << "no status once the follow-up ended";

    const std::vector<QbSimCall> opens = ProgressSim().Calls("TVMA_Open");
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(Narrow(s_printer), opens[0].Arg("printer"));
    EXPECT_EQ("FILE:", opens[0].Arg("port"));
    EXPECT_EQ("1", opens[0].Arg("level"));
    EXPECT_EQ("0x00000021", opens[0].Arg("winjob"));
    EXPECT_EQ("tvipgi10.dll", opens[0].Arg("lib"));
    ASSERT_EQ(1u, ProgressSim().Calls("TVMA_StartProgress").size());
    EXPECT_EQ("7", ProgressSim().Calls("TVMA_StartProgress")[0].Arg("job"));
    ASSERT_EQ(1u, ProgressSim().Calls("TVMA_EndProgress").size());

    // The worker frees the library on its way out.
    SetSpoolerJobs({});
    EXPECT_EQ(1, meter.Destroy());
    EXPECT_TRUE(WaitUnpumped(ProgressLibraryFreed));
}

TEST_F(ProgressMeterTest, RegisteringTwiceKeepsOneEntry)
{
    CProgressMeter& meter = StartMeter(Scenario("valid 0\n"));
    EXPECT_EQ(1, meter.AddPMJob(0x21, 0));
    EXPECT_EQ(0, meter.AddPMJob(0x21, 1));
    EXPECT_EQ(1, meter.GetJobCount());
    EXPECT_EQ(0x21u, meter.GetJobID(0));
    EXPECT_EQ(0u, meter.GetJobID(1));
    EXPECT_EQ(1, meter.Destroy());
    EXPECT_TRUE(WaitUnpumped(ProgressLibraryFreed));
}

// A meter stops only its own worker: one without a worker stops nothing.
TEST_F(ProgressMeterTest, AMeterWithoutAWorkerStopsNoOtherMeter)
{
    CProgressMeter& meter = StartMeter(Scenario());
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitForStatus());
    {
        CProgressMeter idle;
        EXPECT_EQ(1, idle.Destroy());
    }
    ASSERT_TRUE(EndJob()) << "the first meter still follows its job";
}

DWORD WINAPI RegisterJob0x23(void* meter)
{
    return static_cast<DWORD>(static_cast<CProgressMeter*>(meter)->AddPMJob(0x23, 0));
}

// A job registered just after the worker found no job left starts the next
// worker; the ending worker must not then count that one as ended, or the
// next registration would wait for it as long as it follows jobs.
TEST_F(ProgressMeterTest, RegistrationWhileTheWorkerEnds)
{
    // The interface is never valid: the worker checks the spooler in turn.
    CProgressMeter& meter = StartMeter(Scenario("valid 0\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 0));
    ASSERT_TRUE(WaitFor([] { return !ProgressSim().Calls("TVMA_Test").empty(); }));
    const HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_jobGoneEvent = gone;
    SetSpoolerJobs({0x22, 0x23});
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(gone, 10000));
    g_jobGoneEvent = nullptr;
    CloseHandle(gone);
    // Waits for the check to end, then joins the ending worker.
    ASSERT_EQ(1, meter.AddPMJob(0x22, 0));

    const HANDLE second = CreateThread(nullptr, 0, RegisterJob0x23, &meter, 0, nullptr);
    ASSERT_NE(nullptr, second);
    const DWORD waited = WaitForSingleObject(second, 10000);
    SetSpoolerJobs({});
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 30000)) << "the second registration came back";
    DWORD result = 0;
    GetExitCodeThread(second, &result);
    CloseHandle(second);
    EXPECT_EQ(WAIT_OBJECT_0, waited) << "the second registration waited for the running worker";
    EXPECT_EQ(1u, result);
}

// Paper texts are read with a status that could be read, not before it.
TEST_F(ProgressMeterTest, AFailedStatusReadReadsNoTexts)
{
    CProgressMeter& meter = StartMeter(Scenario("info 7 102 fail\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitFor([] { return CountReads(TVM_JOBINFO_SHEETS) >= 3; }));
    PMJobInfo info;
    EXPECT_FALSE(meter.GetJobStatus(&info));
    EXPECT_EQ(1, CountReads(kTvmJobInfoPaperSource)) << "read at the pick-up only";
    ASSERT_TRUE(EndJob());
}

struct WaitCase
{
    const char* name;
    DWORD flags;
    DWORD autoClear;
    std::vector<std::string> settledAtOnce; // values of 203 set before the window acts
    DWORD shown;                            // 0: no WM_PROGRESSIF_WAIT
    bool pickup;
};

TEST_F(ProgressMeterTest, WaitFlagsSettledByTheMeterOrLeftForTheWindow)
{
    const WaitCase cases[] = {
        {"bit 31 settled, 0x4 left", 0x80000004, 0, {"0x80000000"}, 0x4, false},
        {"all in the auto-clear mask", 0x80002006, 0xFFFFFFFF, {"0x80000000", "0x00002006"}, 0, true},
        {"priority 0x2 over 0x4 and 0x2000", 0x2006, 0, {}, 0x2, true},
        {"priority 0x800 over 0x1000", 0x1800, 0, {}, 0x800, false},
        {"part in the auto-clear mask", 0x0104, 0x4, {"0x00000004"}, 0x100, false},
        {"ink-set data cannot be read", 0x8, 0, {"0x00000008"}, 0, false},
        {"ink-set data read", 0x8, 0, {}, 0x8, false},
    };
    // The pick-up notice is sent with a bound (5 s in the product) and is
    // lost when this thread does not take it in time. Scaled by 100 that
    // would be 50 ms, which a busy machine can keep this thread from
    // pumping; by 10 it is 500 ms, a hundred times the pumping's pause.
    SystemCalls().waitDivisor = 10;
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_meter.reset();
        const bool inkSet = std::string(c.name) == "ink-set data read";
        CProgressMeter& meter = StartMeter(
            Scenario("info 7 203 dword " + Hex(c.flags) + "\n" + (inkSet ? "info 7 22 word 2 0x11 0x22\n" : "")));
        g_messages.clear();
        meter.SetInfo(2, c.autoClear);
        ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
        if (c.shown) {
            ASSERT_TRUE(WaitFor([] { return CountMessages(WM_PROGRESSIF_WAIT) > 0; }));
            DWORD reason = 0;
            EXPECT_TRUE(meter.GetWaitReason(&reason));
            EXPECT_EQ(c.shown, reason);
            EXPECT_EQ(0x21, g_messages.back().second);
            EXPECT_EQ(c.settledAtOnce, SettledValues());
            PMJobInfo info;
            EXPECT_FALSE(meter.GetJobStatus(&info)) << "no status while the job waits";
            // The window settles everything: the interface is told, then statuses follow.
            meter.ClearWaitReason(0xFFFFFFFF);
            ASSERT_TRUE(WaitForStatus());
            EXPECT_FALSE(meter.GetWaitReason(&reason));
            const std::vector<std::string> settled = SettledValues();
            ASSERT_EQ(c.settledAtOnce.size() + 1, settled.size());
            EXPECT_EQ(Hex(c.flags & ~0x80000000u & ~c.autoClear), settled.back());
        } else {
            ASSERT_TRUE(WaitForStatus());
            EXPECT_EQ(0, CountMessages(WM_PROGRESSIF_WAIT));
            EXPECT_EQ(c.settledAtOnce, SettledValues());
        }
        EXPECT_EQ(c.flags, ProgressSim().StateOf(kTvmJobInfoWaitFlags, 7)) << "every flag settled";
        EXPECT_EQ(c.pickup ? 1 : 0, CountMessages(WM_PROGRESSIF_PICKUP));
        ASSERT_TRUE(EndJob());
        m_meter.reset();
    }
}

// The pick-up notice is sent to the window's thread, which may be waiting
// for the worker itself: the worker gives up on it and ends.
TEST_F(ProgressMeterTest, DestroyWhileThePickupNoticeIsSent)
{
    CProgressMeter& meter = StartMeter(Scenario("info 7 203 dword 0x2000\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    // Without pumping: the worker reads the wait flags and sends at once.
    const DWORD start = GetTickCount();
    while (CountReads(203) == 0 && GetTickCount() - start < 10000)
        Sleep(1);
    ASSERT_EQ(1, CountReads(203));
    EXPECT_EQ(1, meter.Destroy());
    EXPECT_TRUE(WaitUnpumped(ProgressLibraryFreed));
    EXPECT_EQ(0, CountMessages(WM_PROGRESSIF_PICKUP));
}

// Nothing is posted to a window that no longer exists; the job is followed.
TEST_F(ProgressMeterTest, DestroyedNoticeWindow)
{
    CProgressMeter& meter = StartMeter(Scenario("info 7 203 dword 0x4\n"));
    ASSERT_TRUE(DestroyWindow(m_window));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    DWORD reason = 0;
    ASSERT_TRUE(WaitFor([&] { return meter.GetWaitReason(&reason) != FALSE; }));
    meter.ClearWaitReason(reason);
    ASSERT_TRUE(WaitForStatus());
    ASSERT_TRUE(EndJob());
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ProgressMeterTest, ChosenWaitReason)
{
    const struct
    {
        DWORD flags, chosen;
    } cases[] = {{0x2006, 0x2},      {0x1800, 0x800},    {0x1, 0x1}, {0x20020, 0x20},
                 {0x50000, 0x10000}, {0x30000, 0x20000}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.chosen, CProgressMeter::ChooseWaitReason(c.flags)) << Hex(c.flags);
}

// Settling exactly 0x20 or exactly 0x20000 is the window's own business.
TEST_F(ProgressMeterTest, ClearingOnlyBit20IsNotTold)
{
    CProgressMeter& meter = StartMeter(Scenario("info 7 203 dword 0x24\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitFor([] { return CountMessages(WM_PROGRESSIF_WAIT) > 0; }));
    meter.ClearWaitReason(0x20);
    const int tests = static_cast<int>(ProgressSim().Calls("TVMA_TestJob").size());
    ASSERT_TRUE(WaitFor([&] { return ProgressSim().Calls("TVMA_TestJob").size() > static_cast<size_t>(tests + 2); }));
    EXPECT_TRUE(SettledValues().empty());
    // The interface drops 0x20 by itself.
    ProgressSim().UpdateScenario(Scenario("info 7 203 dword 0x4\n"));
    meter.ClearWaitReason(0x4);
    ASSERT_TRUE(WaitForStatus());
    EXPECT_EQ(std::vector<std::string>{"0x00000004"}, SettledValues());
    ASSERT_TRUE(EndJob());
}

// The status passes carry the commands; each is taken by the next pass.
TEST_F(ProgressMeterTest, JobCommands)
{
    CProgressMeter& meter = StartMeter(Scenario("info 7 101 dword 0x10\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitForStatus());
    auto passes = [&](int count) {
        const int reads = CountReads(TVM_JOBINFO_SHEETS);
        return WaitFor([&] { return CountReads(TVM_JOBINFO_SHEETS) >= reads + count; });
    };
    // Pausing a paused job sends nothing; resuming it sends 2.
    meter.SetJobCommand(0x21, TVM_COMMAND_PAUSE);
    ASSERT_TRUE(passes(3));
    EXPECT_TRUE(ProgressSim().Sets(TVM_JOBINFO_COMMAND).empty());
    meter.SetJobCommand(0x21, TVM_COMMAND_RESUME);
    ASSERT_TRUE(WaitFor([] { return !ProgressSim().Sets(TVM_JOBINFO_COMMAND).empty(); }));
    EXPECT_EQ("0x00000002", ProgressSim().Sets(TVM_JOBINFO_COMMAND)[0].Arg("data"));

    // A cancel for another job is dropped; one for this job gives the
    // reason, then the delete command.
    meter.CancelJob(0x99, 5);
    ASSERT_TRUE(passes(3));
    EXPECT_TRUE(ProgressSim().Sets(TVM_JOBINFO_DELREASON).empty());
    EXPECT_EQ(1u, ProgressSim().Sets(TVM_JOBINFO_COMMAND).size());
    meter.CancelJob(0x21, 5);
    ASSERT_TRUE(WaitFor([] { return ProgressSim().Sets(TVM_JOBINFO_COMMAND).size() == 2; }));
    ASSERT_EQ(1u, ProgressSim().Sets(TVM_JOBINFO_DELREASON).size());
    EXPECT_EQ("0x00000005", ProgressSim().Sets(TVM_JOBINFO_DELREASON)[0].Arg("data"));
    EXPECT_EQ("0x00000003", ProgressSim().Sets(TVM_JOBINFO_COMMAND)[1].Arg("data"));
    EXPECT_EQ(5u, ProgressSim().StateOf(TVM_JOBINFO_DELREASON, 7));
    EXPECT_EQ(3u, ProgressSim().StateOf(TVM_JOBINFO_COMMAND, 7));
    ASSERT_TRUE(EndJob());
}

// Names from the interface are cut to the record's 63 characters, with or
// without their terminator; a name that could not be read at pick-up is
// read again with each status.
TEST_F(ProgressMeterTest, DocumentNames)
{
    const std::string seventy(70, 'd');
    const std::string sixtyThree(63, 'd');
    const struct
    {
        const char* name;
        std::string line;
        std::string expected;
    } cases[] = {
        {"70 characters", "info 7 23 text \"" + seventy + "\"\n", sixtyThree},
        {"63 characters", "info 7 23 text \"" + sixtyThree + "\"\n", sixtyThree},
        {"no terminator", "info 7 23 text \"Report\" noterm\n", "Report"},
        {"texts of 70 characters", "info 7 24 text \"" + seventy + "\"\n", "Report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressMeter& meter = StartMeter(Scenario(c.line));
        ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
        ASSERT_TRUE(WaitForStatus());
        PMJobInfo info;
        ASSERT_TRUE(meter.GetJobStatus(&info));
        EXPECT_EQ(std::wstring(c.expected.begin(), c.expected.end()), info.szDocument);
        const size_t sourceLength = std::string(c.name) == "texts of 70 characters" ? 63 : 4;
        EXPECT_EQ(sourceLength, wcslen(info.szPaperSource));
        ASSERT_TRUE(EndJob());
        m_meter.reset();
    }

    CProgressMeter& meter = StartMeter(Scenario("info 7 23 fail\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitForStatus());
    ProgressSim().UpdateScenario(Scenario("info 7 23 text \"" + seventy + "\"\n"));
    PMJobInfo info;
    ASSERT_TRUE(WaitFor([&] { return meter.GetJobStatus(&info) && info.szDocument[0]; }));
    EXPECT_EQ(std::wstring(63, L'd'), info.szDocument);
    ASSERT_TRUE(EndJob());
}

// Jobs gone from the spooler are all dropped by one check; jobs the
// interface never reports stay while the spooler has them.
TEST_F(ProgressMeterTest, JobsGoneFromTheSpoolerAreDropped)
{
    // The interface reports only its job 9, which no one registered: the
    // worker stays in its interface loop and never checks the spooler.
    CProgressMeter& meter = StartMeter(Scenario("job 9 0x99\ncurrent 9\n"));
    SetSpoolerJobs({0x31, 0x32, 0x33});
    ASSERT_EQ(1, meter.AddPMJob(0x31, 0));
    ASSERT_EQ(1, meter.AddPMJob(0x32, 0));
    ASSERT_EQ(1, meter.AddPMJob(0x33, 0));
    ASSERT_TRUE(WaitFor([] { return ProgressSim().Calls("TVMA_GetCurrentJob").size() > 2; }));
    EXPECT_EQ(3, meter.GetJobCount());
    SetSpoolerJobs({0x32});
    EXPECT_TRUE(meter.IsJobRemaining());
    EXPECT_EQ(1, meter.GetJobCount());
    EXPECT_EQ(0x32u, meter.GetJobID(0));
    SetSpoolerJobs({});
    EXPECT_FALSE(meter.IsJobRemaining());
    EXPECT_EQ(1, meter.Destroy());
}

struct LibraryCase
{
    const char* name;
    const char* installExtra;
    const char* scenarioExtra;
    const char* openedLibrary; // nullptr: no interface was opened
    const char* level;
};

// Which library the worker loads: the driver's at level 2, else the default
// at level 1; when neither loads, the oldest registered job is dropped.
TEST_F(ProgressMeterTest, LibraryNamedByTheDriverAndItsFallBack)
{
    const LibraryCase cases[] = {
        {"named library", "REGENTER=DRV,\"ProgressDllName\",\"pgsim2.dll\"", "", "pgsim2.dll", "2"},
        {"named library missing", "REGENTER=DRV,\"ProgressDllName\",\"absent.dll\"", "", "tvipgi10.dll", "1"},
        {"named library refuses", "REGENTER=DRV,\"ProgressDllName\",\"pgsim2.dll\"", "refuse pgsim2.dll\n",
         "tvipgi10.dll", "1"},
        {"neither loads", "REGENTER=DRV,\"ProgressDllName\",\"pgsim2.dll\"", "refuse pgsim2.dll\nrefuse tvipgi10.dll\n",
         nullptr, nullptr},
    };
    int index = 0;
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverFixtureOptions options;
        options.installExtra = c.installExtra;
        CDriverFixture driver(L"ProgressLib" + std::to_wstring(index++), options);
        ASSERT_TRUE(driver.Install()) << driver.Error();
        const std::wstring printer = driver.InstallPrinter(L"P");
        ASSERT_FALSE(printer.empty()) << driver.Error();
        g_BaseInfo.DriverName = driver.DriverName().c_str();
        ASSERT_TRUE(ProgressSim().StartScenario("job 7 0x21\ncurrent 7\nvalid 0\n" + std::string(c.scenarioExtra)));
        CProgressMeter meter;
        ASSERT_EQ(1, meter.Initialize(printer.c_str(), L"FILE:"));
        ASSERT_EQ(1, meter.AddPMJob(0x21, 0));
        if (c.openedLibrary) {
            ASSERT_TRUE(WaitFor([] { return !ProgressSim().Calls("TVMA_Open").empty(); })) << [] {
                std::string lines;
                for (const QbSimCall& call : ProgressSim().ReadLog())
                    lines += call.function + " " + call.Arg("file") + " " + call.result + " " +
                             call.Detail("scenario") + "\n";
                return lines;
            }();
            const QbSimCall open = ProgressSim().Calls("TVMA_Open")[0];
            EXPECT_EQ(c.openedLibrary, open.Arg("lib"));
            EXPECT_EQ(c.level, open.Arg("level"));
            EXPECT_EQ(1, meter.GetJobCount());
        } else {
            ASSERT_TRUE(WaitFor([&] { return meter.GetJobCount() == 0; }));
            EXPECT_TRUE(ProgressSim().Calls("TVMA_Open").empty());
            EXPECT_EQ((std::vector<std::string>{"pgsim2.dll=0", "tvipgi10.dll=0"}), LoadAttempts());
        }
        meter.Destroy();
    }
}

// A worker that could not load the interface drops only the oldest job; a
// later registration starts a worker again, which drops the next oldest.
TEST_F(ProgressMeterTest, RegistrationAfterALoadFailureStartsAWorker)
{
    CProgressMeter& meter = StartMeter("refuse tvipgi10.dll\n");
    SetSpoolerJobs({0x41, 0x42, 0x43});
    {
        // The worker waits in the library's start while the second job comes.
        CQbSimStore store(ProgressSim().ScenarioPath());
        CQbSimLock hold(store);
        ASSERT_EQ(1, meter.AddPMJob(0x41, 0));
        ASSERT_EQ(1, meter.AddPMJob(0x42, 0));
    }
    ASSERT_TRUE(WaitFor([&] { return meter.GetJobCount() == 1; }));
    EXPECT_EQ(0x42u, meter.GetJobID(0));
    ASSERT_TRUE(WaitFor([] { return ProgressSim().Calls("DllMain").size() == 1; }));
    ASSERT_EQ(1, meter.AddPMJob(0x43, 0));
    ASSERT_TRUE(WaitFor([] { return ProgressSim().Calls("DllMain").size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return meter.GetJobCount() == 1 && meter.GetJobID(0) == 0x43; }));
    EXPECT_EQ((std::vector<std::string>{"tvipgi10.dll=0", "tvipgi10.dll=0"}), LoadAttempts());
}

struct InitializeCase
{
    const char* name;
    const char* installExtra;
    const char* driverDataExtra;
    bool debug;
    const wchar_t* library;
    int level;
    const wchar_t* service;
    std::vector<std::wstring> nameLines; // trace lines of the library's name
};

TEST_F(ProgressMeterTest, InitializeReadsTheDriver)
{
    const std::wstring fromKey = L"ProgressDllName(from driver key) = ";
    const std::wstring fromVif = L"ProgressDllName(from vif) = ";
    const std::wstring notFound = L"I/F name not found";
    const InitializeCase cases[] = {
        {"nothing named", "", "", false, L"tvipgi10.dll", 1, L"", {fromKey, fromVif, notFound}},
        {"driver value",
         "REGENTER=DRV,\"ProgressDllName\",\"pgsim2.dll\"",
         "",
         false,
         L"pgsim2.dll",
         2,
         L"",
         {fromKey + L"pgsim2.dll"}},
        {"driver data file",
         "",
         "ProgressMeterI=pgvif.dll",
         false,
         L"pgvif.dll",
         2,
         L"",
         {fromKey, fromVif + L"pgvif.dll"}},
        {"driver value first",
         "REGENTER=DRV,\"ProgressDllName\",\"pgsim2.dll\"",
         "ProgressMeterI=pgvif.dll",
         false,
         L"pgsim2.dll",
         2,
         L"",
         {fromKey + L"pgsim2.dll"}},
        {"service name and debug",
         "REGENTER=DRV,\"IKWSRV_INTERNALNAME\",\"PGSERVICE\"",
         "",
         true,
         L"tvipgi10.dll",
         1,
         L"PGSERVICE",
         {fromKey, fromVif, notFound}},
    };
    CTraceCapture trace(L"progressinit");
    const wchar_t kDebugKey[] = L"Software\\Torva\\IKW3\\Debug";
    int index = 0;
    for (const InitializeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverFixtureOptions options;
        options.installExtra = c.installExtra;
        options.driverDataExtra = c.driverDataExtra;
        CDriverFixture driver(L"ProgressInit" + std::to_wstring(index++), options);
        ASSERT_TRUE(driver.Install()) << driver.Error();
        const std::wstring printer = driver.InstallPrinter(L"P");
        ASSERT_FALSE(printer.empty()) << driver.Error();
        g_BaseInfo.DriverName = driver.DriverName().c_str();
        {
            CRegistryKey debug(HKEY_LOCAL_MACHINE, kDebugKey, true);
            ASSERT_TRUE(debug.SetDword(L"EnableProgress", c.debug ? 1 : 0));
        }
        CProgressMeter meter;
        EXPECT_EQ(L"tvipgi10.dll", std::wstring(meter.LibraryName()));
        trace.Clear();
        ASSERT_EQ(1, meter.Initialize(printer.c_str(), L"FILE:"));
        std::vector<std::wstring> nameLines = trace.LinesWith(L"ProgressDllName(");
        for (const std::wstring& line : trace.LinesWith(notFound))
            nameLines.push_back(line);
        EXPECT_EQ(c.nameLines, nameLines);
        EXPECT_EQ(c.library, std::wstring(meter.LibraryName()));
        EXPECT_EQ(c.level, meter.InterfaceLevel());
        EXPECT_EQ(c.service, std::wstring(meter.ServiceName()));
        EXPECT_EQ(c.debug, meter.IsDebug());
        EXPECT_EQ(0, meter.Initialize(L"Other", L"LPT1:")) << "names are set once";
    }
    CRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3", false, KEY_ALL_ACCESS).DeleteKeyTree(L"Debug");
}

TEST_F(ProgressMeterTest, DebugFlagKeepsJobsTheSpoolerDoesNotHave)
{
    {
        CRegistryKey debug(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3\\Debug", true);
        ASSERT_TRUE(debug.SetDword(L"EnableProgress", 1));
    }
    CProgressMeter& meter = StartMeter(Scenario("valid 0\n"));
    CRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3", false, KEY_ALL_ACCESS).DeleteKeyTree(L"Debug");
    SetSpoolerJobs({});
    ASSERT_EQ(1, meter.AddPMJob(0x21, 0));
    EXPECT_TRUE(meter.IsJobRemaining());
    EXPECT_EQ(1, meter.GetJobCount());
}

// Destroy in the middle of a follow-up, also with a meter built meanwhile:
// the worker stops, ends its follow-up and frees the library.
TEST_F(ProgressMeterTest, DestroyWhileAJobIsFollowed)
{
    CProgressMeter& meter = StartMeter(Scenario());
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitForStatus());
    CProgressMeter meanwhile;
    ASSERT_TRUE(ComesBack([&] { EXPECT_EQ(1, meter.Destroy()); })) << "Destroy did not return";
    EXPECT_TRUE(WaitUnpumped(ProgressLibraryFreed));
    EXPECT_EQ(1u, ProgressSim().Calls("TVMA_EndProgress").size());
    PMJobInfo info;
    EXPECT_FALSE(meter.GetJobStatus(&info));
}

// Each meter stops its own worker only.
TEST_F(ProgressMeterTest, DestroyStopsOnlyItsOwnWorker)
{
    // Interface job 8 (Windows job 0x22) is never current: the second
    // meter keeps asking for the current job.
    CProgressMeter& first = StartMeter(Scenario("job 8 0x22\n"));
    SetSpoolerJobs({0x21, 0x22});
    ASSERT_EQ(1, first.AddPMJob(0x21, 1));
    CProgressMeter second;
    ASSERT_EQ(1, second.Initialize(s_printer.c_str(), L"FILE:"));
    ASSERT_EQ(1, second.AddPMJob(0x22, 0));
    ASSERT_TRUE(WaitForStatus());
    ASSERT_TRUE(ComesBack([&] { first.Destroy(); }));
    const size_t asked = ProgressSim().Calls("TVMA_GetCurrentJob").size();
    EXPECT_TRUE(WaitFor([&] { return ProgressSim().Calls("TVMA_GetCurrentJob").size() > asked + 3; }))
        << "the second meter's worker stopped too";
    EXPECT_EQ(1, second.GetJobCount());
    ASSERT_TRUE(ComesBack([&] { second.Destroy(); }));
}

// The interface is opened for the first registered job for which it opens.
TEST_F(ProgressMeterTest, TheFirstJobForWhichTheInterfaceOpens)
{
    CProgressMeter& meter = StartMeter(Scenario("open fail winjob=0x21\n"));
    SetSpoolerJobs({0x21, 0x22});
    {
        // Both jobs are registered before the worker gets past its load.
        CQbSimStore store(ProgressSim().ScenarioPath());
        CQbSimLock hold(store);
        ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
        ASSERT_EQ(1, meter.AddPMJob(0x22, 0));
    }
    // Opened through job 0x22, the interface's current job 0x21 is followed.
    ASSERT_TRUE(WaitForStatus());
    const std::vector<QbSimCall> opens = ProgressSim().Calls("TVMA_Open");
    ASSERT_GE(opens.size(), 2u);
    EXPECT_EQ("0x00000021", opens[0].Arg("winjob"));
    EXPECT_EQ("0", opens[0].result);
    EXPECT_EQ("0x00000022", opens[1].Arg("winjob"));
    EXPECT_NE("0", opens[1].result);
    EXPECT_EQ(0x21u, meter.CurrentJobId());
    ASSERT_TRUE(ComesBack([&] { meter.Destroy(); }));
}

// While the interface opens for no job, it is tried again as long as jobs
// remain; once it opens, the job is followed.
TEST_F(ProgressMeterTest, AnInterfaceThatDoesNotOpenIsTriedAgain)
{
    CProgressMeter& meter = StartMeter(Scenario("open fail\n"));
    ASSERT_EQ(1, meter.AddPMJob(0x21, 1));
    ASSERT_TRUE(WaitFor([] { return ProgressSim().Calls("TVMA_Open").size() >= 3; }));
    PMJobInfo info;
    EXPECT_FALSE(meter.GetJobStatus(&info));
    EXPECT_EQ(1, meter.GetJobCount());
    ProgressSim().UpdateScenario(Scenario());
    ASSERT_TRUE(WaitForStatus());
    EXPECT_EQ(0x21u, meter.CurrentJobId());
    ASSERT_TRUE(EndJob());
}

// ---------------------------------------------------------------- service mode

// Job 0x42 is an EMF job of the shared printer.
BOOL WINAPI EmfSpoolerJob(HANDLE, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed)
{
    if (jobId != 0x42) {
        *needed = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 2) {
        *needed = 120;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return AnswerJobInfo2(jobId, L"NT EMF 1.008", job, size, needed);
}

std::wstring LowerCase(std::wstring text)
{
    for (wchar_t& c : text)
        c = towlower(c);
    return text;
}

// A printer shared by this computer, reached through the named pipe of a
// stand-in service that the driver names, EMF despooling on.
class ProgressMeterService : public ProgressMeterTest
{
protected:
    void SetUp() override
    {
        ProgressMeterTest::SetUp();
        WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD chars = ARRAYSIZE(computer);
        ASSERT_TRUE(GetComputerNameW(computer, &chars));
        // The name written otherwise than the computer's own: the named pipe.
        if (LowerCase(computer) == computer)
            GTEST_SKIP() << "the computer name has no letters";
        m_service = L"PMMETER" + std::to_wstring(GetCurrentProcessId());
        DriverFixtureOptions options;
        options.installExtra = "REGENTER=DRV,\"IKWSRV_INTERNALNAME\",\"" + Narrow(m_service) + "\"";
        m_driver.reset(new CDriverFixture(L"ProgressSvc", options));
        ASSERT_TRUE(m_driver->Install()) << m_driver->Error();
        const std::wstring printer = m_driver->InstallPrinter(L"P");
        ASSERT_FALSE(printer.empty()) << m_driver->Error();
        HANDLE handle = nullptr;
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults));
        DWORD on = 1;
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(handle, const_cast<LPWSTR>(L"EMFDespoolingSetting"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&on), sizeof(on)));
        ClosePrinter(handle);
        m_shared = L"\\\\" + LowerCase(computer) + L"\\" + printer;
        g_BaseInfo.DriverName = m_driver->DriverName().c_str();
        SystemCalls().pfnGetJobW = EmfSpoolerJob;
        SystemCalls().pfnOpenPrinterW = OpenSharedAsLocal;
    }
    void TearDown() override
    {
        ProgressMeterTest::TearDown();
        m_driver.reset();
    }
    // A meter of the shared printer.
    CProgressMeter& ServiceMeter()
    {
        m_meter.reset(new CProgressMeter);
        EXPECT_EQ(1, m_meter->Initialize(m_shared.c_str(), L"FILE:"));
        EXPECT_EQ(m_service, std::wstring(m_meter->ServiceName()));
        m_meter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_window));
        return *m_meter;
    }

    std::wstring m_service;
    std::wstring m_shared;
    std::unique_ptr<CDriverFixture> m_driver;
};

// A job on a shared printer is followed through the sharing computer's
// service: loaded with the full name, opened with the printer's own name.
TEST_F(ProgressMeterService, AJobFollowedThroughTheService)
{
    CStandInService service(m_service);
    ASSERT_TRUE(service.Running());
    CProgressMeter& meter = ServiceMeter();
    ASSERT_EQ(1, meter.AddPMJob(0x42, 1));
    auto called = [&](const std::string& prefix) {
        for (const std::string& call : service.Calls())
            if (call.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return called("16 job=66"); })) << "the follow-up never started";
    EXPECT_EQ(0x42u, meter.CurrentJobId());
    const std::vector<std::string> calls = service.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("1 printer=" + Narrow(m_shared) + " library=tvipgi10.dll", calls[0]);
    EXPECT_EQ("6 printer=" + Narrow(m_driver->Printers()[0]) + " port=FILE: level=1 count=4 data=42000000", calls[1]);
    ASSERT_TRUE(ComesBack([&] { meter.Destroy(); }));
    // The worker ended the follow-up, closed and freed the interface: by the
    // time Destroy returns, or later when Destroy's short wait (the tests'
    // scaled one) gave it up on a busy machine.
    EXPECT_TRUE(WaitFor([&] { return called("17 job=66"); }));
    EXPECT_TRUE(WaitFor([&] { return called("7"); }));
    EXPECT_TRUE(WaitFor([&] { return called("2"); }));
}

// A service that never answers holds the worker in a remote call: Destroy
// still returns within its bound, and the meter can go on.
TEST_F(ProgressMeterService, DestroyWhileTheServiceDoesNotAnswer)
{
    CStandInService silent(m_service, true);
    ASSERT_TRUE(silent.Running());
    CProgressMeter& meter = ServiceMeter();
    ASSERT_EQ(1, meter.AddPMJob(0x42, 1));
    ASSERT_TRUE(WaitFor([&] { return !silent.Calls().empty(); }));
    ASSERT_TRUE(ComesBack([&] { EXPECT_EQ(1, meter.Destroy()); })) << "Destroy did not return";
    EXPECT_EQ(0, meter.GetJobCount()) << "the jobs went with the worker";
    EXPECT_EQ(m_service, std::wstring(meter.ServiceName())) << "the settings stay";
    EXPECT_EQ(1, meter.AddPMJob(0x42, 1)) << "the meter goes on";
    ASSERT_TRUE(ComesBack([&] { meter.Destroy(); }));
}

TEST(ProgressInfo, CopyOfTheRecord)
{
    const struct
    {
        const char* name;
        bool set;
        DWORD param;
        int force;
        int result;
    } cases[] = {
        {"nothing stored", false, 1, 1, 0},
        {"progress shown", true, 1, 0, 1},
        {"progress hidden", true, 0, 0, 0},
        {"progress hidden, forced", true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        CProgressInfo copy;
        PMJobInfo info = {};
        info.dwJobId = 0x21;
        info.dwParam = c.param;
        if (c.set)
            copy.SetProgressData(info);
        PMJobInfo out;
        memset(&out, 0xCC, sizeof(out));
        EXPECT_EQ(c.result, copy.GetProgressData(&out, c.force)) << c.name;
        EXPECT_EQ(c.result ? 0x21u : 0u, out.dwJobId) << c.name;
    }
}

} // namespace
