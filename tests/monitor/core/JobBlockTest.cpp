// The job block of a monitoring start: print-to-file test and job id, from
// well-formed and malformed blocks.
#include "JobBlock.h"
#include "JobBlockMaker.h"
#include "PgSimControl.h"
#include "ProgressMeter.h"
#include "SystemCalls.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct JobCase
{
    const char* name;
    std::vector<JobBlockEntry> entries;
    std::vector<BYTE> flags;
    int result;
    DWORD jobId;
};

TEST(JobBlockTest, PrintToFileJobs)
{
    const JobCase cases[] = {
        {"FlagWithoutJobId", {{3, L"x"}}, {1, 7}, 0, 0},      {"JobIdAndFlag", {{3, L"x"}, {10, L"123"}}, {7}, 1, 123},
        {"JobIdWithoutFlag", {{10, L"123"}}, {1, 2}, 0, 123}, {"LastJobIdWins", {{10, L"5"}, {10, L"77"}}, {7}, 1, 77},
        {"JobIdWithoutData", {{10, nullptr}}, {7}, 1, 0},     {"NoEntries", {}, {7}, 0, 0},
    };
    for (const JobCase& c : cases) {
        std::vector<BYTE> block = MakeBlock(c.entries, c.flags);
        DWORD jobId = 99;
        EXPECT_EQ(c.result, IsPrintingPortFile(block.data(), &jobId)) << c.name;
        EXPECT_EQ(c.jobId, jobId) << c.name;
    }
}

struct DamageCase
{
    const char* name;
    DWORD at; // header or entry field to overwrite
    DWORD value;
    int result;
    DWORD jobId;
};

// Another process may send a block of many entries of one type, each naming
// all of the block's data: only the last one's text is taken, so reading
// costs time in proportion to the block, not to its entries times its data
// (before, this block took hours).
TEST(JobBlockTest, ManyEntriesOfOneTypeAreReadInTheTimeOfTheBlock)
{
    const DWORD entries = 1 << 19;
    const DWORD textBytes = 8 << 20;
    const DWORD tableAt = 24;
    const DWORD textAt = tableAt + 16 * entries;
    std::vector<BYTE> block(textAt + textBytes, '7');
    auto put = [&block](DWORD at, DWORD value) { std::memcpy(&block[at], &value, 4); };
    put(0, static_cast<DWORD>(block.size()));
    put(4, tableAt);
    put(8, 16 * entries);
    put(12, 0);
    put(16, entries);
    put(20, 0);
    for (DWORD i = 0; i < entries; ++i) {
        put(tableAt + 16 * i, textAt);
        put(tableAt + 16 * i + 4, textBytes);
        put(tableAt + 16 * i + 8, 10);
        put(tableAt + 16 * i + 12, 0);
    }
    struct Call
    {
        CCopyDataBlock copy;
        CWideString text;
        bool seen = false;
    };
    // Owned by the test and the call together: a call that does not come
    // back in time keeps what it writes to.
    auto call = std::make_shared<Call>();
    ASSERT_TRUE(call->copy.Copy(block.data(), static_cast<DWORD>(block.size())));
    ASSERT_TRUE(ComesBack([call] { call->seen = JobBlockEntryText(call->copy, 10, call->text); }, 60000))
        << "half a million entries over 8 MB of text are not read within a minute";
    EXPECT_TRUE(call->seen);
    EXPECT_EQ(static_cast<int>(textBytes / sizeof(wchar_t)), call->text.GetLength());
}

TEST(JobBlockTest, MalformedBlocksAreReadOnlyWithinThemselves)
{
    // Table at 24 (one entry, 16 bytes), flag list at 40 (one byte), data at 41.
    const DamageCase cases[] = {
        {"TotalSizeZero", 0, 0, 0, 0},
        {"TotalSizeBelowHeader", 0, 8, 0, 0},
        {"FlagListPastTheEnd", 20, 0x10000, 0, 123},
        {"TableSizePastTheEnd", 8, 0xFFFFFF00, 0, 0},
        {"TableOffsetPastTheEnd", 4, 0x7FFFFFFF, 0, 0},
        {"EntryCountHuge", 16, 0xFFFFFFFF, 1, 123},
        {"DataOffsetPastTheEnd", 24, 0xFFFFFFF0, 1, 0},
        {"DataLengthPastTheEnd", 28, 0x1000, 1, 0},
    };
    for (const DamageCase& c : cases) {
        std::vector<BYTE> block = MakeBlock({{10, L"123"}}, {7});
        memcpy(&block[c.at], &c.value, 4);
        DWORD jobId = 99;
        EXPECT_EQ(c.result, IsPrintingPortFile(block.data(), &jobId)) << c.name;
        EXPECT_EQ(c.jobId, jobId) << c.name;
    }
    DWORD jobId = 99;
    EXPECT_EQ(0, IsPrintingPortFile(nullptr, &jobId));
    EXPECT_EQ(0u, jobId);
}

// ---------------------------------------------------------------- hand-over

// The spooler's jobs as the meters' workers see them (Wine's keeps none).
volatile LONG g_spoolerHasJobs = 1;

BOOL WINAPI SpoolerJob(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    const bool exists = g_spoolerHasJobs != 0;
    *needed = exists ? 120 : 0;
    SetLastError(exists ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The clock, put forward by the test.
volatile LONG g_clockAhead = 0;

DWORD WINAPI MovedClock()
{
    return GetTickCount() + static_cast<DWORD>(g_clockAhead);
}

// Print-to-file job 12 is interface job 7, the current one; a second
// interface job 8 (Windows job 0x21) is never current.
std::string FileJobScenario(const std::string& extra = std::string())
{
    return "printer \"Sim File\"\njob 7 0x0C\njob 8 0x21\ncurrent 7\n"
           "info 7 101 dword 0\ninfo 7 102 dword 1 2\ninfo 7 103 dword 3 4\n" +
           extra;
}

class JobBlockHandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SystemCalls().waitDivisor = 100;
        SystemCalls().pfnGetJobW = SpoolerJob;
        g_spoolerHasJobs = 1;
    }
    void TearDown() override
    {
        // Whatever still follows a job lets go of it.
        g_spoolerHasJobs = 0;
        WaitUntil([] { return GetModuleHandleW(L"tvipgi10.dll") == nullptr; });
        RestoreSystemCalls();
    }
};

// The hand-over returns at once; the job's meter stays with it and settles
// its wait reasons, and lets go when the job has ended.
TEST_F(JobBlockHandOver, APrintToFileJobIsFollowedUntilItEnds)
{
    CPgSimControl sim(CSimControl::ForThisProcess(kPgSimFile, L"JobBlockTestFollow"));
    ASSERT_TRUE(sim.SetScenario(FileJobScenario("info 7 203 dword 0x00000004\n")));
    ASSERT_EQ(1, WaitForPrintingCompletion(L"Sim File", L"FILE:", 12));
    ASSERT_TRUE(WaitUntil([&] { return !sim.Sets(203).empty(); })) << "the wait reason was never settled";
    EXPECT_EQ("0x00000004", sim.Sets(203)[0].Arg("data"));
    EXPECT_EQ(0x4u, sim.StateOf(203, 7));
    ASSERT_TRUE(WaitUntil([&] { return !sim.Calls("TVMA_GetJobInfo").empty(); }));
    EXPECT_NE(nullptr, GetModuleHandleW(L"tvipgi10.dll")) << "followed after the call";

    ASSERT_TRUE(sim.UpdateScenario(FileJobScenario("job 7 0x0C gone\n")));
    EXPECT_TRUE(WaitUntil([] { return GetModuleHandleW(L"tvipgi10.dll") == nullptr; }))
        << "the meter let go of the ended job";
    EXPECT_EQ(1u, sim.Calls("TVMA_EndProgress").size());
}

// A job that never ends is let go after the time limit.
TEST_F(JobBlockHandOver, AJobThatNeverEndsIsLetGo)
{
    CPgSimControl sim(CSimControl::ForThisProcess(kPgSimFile, L"JobBlockTestLimit"));
    ASSERT_TRUE(sim.SetScenario(FileJobScenario()));
    g_clockAhead = 0;
    SystemCalls().pfnGetTickCount = MovedClock;
    ASSERT_EQ(1, WaitForPrintingCompletion(L"Sim File", L"FILE:", 12));
    ASSERT_TRUE(WaitUntil([&] { return sim.Calls("TVMA_GetJobInfo").size() > 10; }));
    // A meter that let the job go early would do so as it reads: the pause
    // covers ten more reads.
    Sleep(100);
    EXPECT_NE(nullptr, GetModuleHandleW(L"tvipgi10.dll")) << "followed within the limit (36 s scaled)";
    // An hour and a minute later.
    InterlockedExchange(&g_clockAhead, 61 * 60 * 1000 / 100 * 100);
    EXPECT_TRUE(WaitUntil([] { return GetModuleHandleW(L"tvipgi10.dll") == nullptr; }));
    EXPECT_TRUE(sim.Calls("TVMA_EndProgress").size() == 1) << "the follow-up was ended, not the job";
}

// Ending the print-to-file job's meter stops no other meter of the process.
TEST_F(JobBlockHandOver, TheFollowStopsNoOtherMeter)
{
    CPgSimControl sim(CSimControl::ForThisProcess(kPgSimFile, L"JobBlockTestOthers"));
    ASSERT_TRUE(sim.SetScenario(FileJobScenario()));
    CProgressMeter other;
    ASSERT_EQ(1, other.Initialize(L"Sim File", L"FILE:"));
    ASSERT_EQ(1, other.AddPMJob(0x21, 0));
    ASSERT_EQ(1, WaitForPrintingCompletion(L"Sim File", L"FILE:", 12));
    ASSERT_TRUE(WaitUntil([&] { return !sim.Calls("TVMA_StartProgress").empty(); }));
    ASSERT_TRUE(sim.UpdateScenario(FileJobScenario("job 7 0x0C gone\n")));
    ASSERT_TRUE(WaitUntil([&] { return !sim.Calls("TVMA_EndProgress").empty(); }));
    // The other meter goes on asking for the current job.
    const size_t asked = sim.Calls("TVMA_GetCurrentJob").size();
    EXPECT_TRUE(WaitUntil([&] { return sim.Calls("TVMA_GetCurrentJob").size() > asked + 5; }));
    EXPECT_EQ(1, other.GetJobCount());
    EXPECT_EQ(1, other.Destroy());
}

BOOL WINAPI FailInitialize(LPCRITICAL_SECTION, DWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

TEST(JobBlockTest, AMeterThatCannotStartTakesNoJob)
{
    CPgSimControl sim(CSimControl::ForThisProcess(kPgSimFile, L"JobBlockTestNoMeter"));
    SystemCalls().pfnInitializeCriticalSectionAndSpinCount = FailInitialize;
    const int result = WaitForPrintingCompletion(L"Sim File", L"FILE:", 12);
    RestoreSystemCalls();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(sim.Calls("DllMain").empty());
}

} // namespace
