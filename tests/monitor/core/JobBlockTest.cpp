// The job block of a monitoring start: print-to-file test and job id, from
// well-formed and malformed blocks.
#include "JobBlock.h"
#include "JobBlockMaker.h"
#include "PgSimControl.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <cstring>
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
        {"FlagWithoutJobId", {{3, L"x"}}, {1, 7}, 0, 0},
        {"JobIdAndFlag", {{3, L"x"}, {10, L"123"}}, {7}, 1, 123},
        {"JobIdWithoutFlag", {{10, L"123"}}, {1, 2}, 0, 123},
        {"LastJobIdWins", {{10, L"5"}, {10, L"77"}}, {7}, 1, 77},
        {"JobIdWithoutData", {{10, nullptr}}, {7}, 1, 0},
        {"NoEntries", {}, {7}, 0, 0},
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
    DWORD at;     // header or entry field to overwrite
    DWORD value;
    int result;
    DWORD jobId;
};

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

// A print-to-file job goes to a progress meter of its own that loads the
// progress library for the job, and ends with the call.
TEST(JobBlockTest, APrintToFileJobIsHandedToAMeterThatEndsWithTheCall)
{
    CPgSimControl sim = CPgSimControl::ForThisProcess(L"JobBlockTest");
    ASSERT_TRUE(sim.SetScenario("printer \"Sim File\"\n"));
    EXPECT_EQ(1, WaitForPrintingCompletion(L"Sim File", L"FILE:", 12));
    std::vector<std::string> loads;
    for (const QbSimCall& call : sim.Calls("DllMain"))
        loads.push_back(call.Arg("file"));
    EXPECT_EQ(std::vector<std::string>{"tvipgi10.dll"}, loads);
    // The worker was joined and its library freed.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"tvipgi10.dll"));
}

BOOL WINAPI FailInitialize(LPCRITICAL_SECTION, DWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

TEST(JobBlockTest, AMeterThatCannotStartTakesNoJob)
{
    CPgSimControl sim = CPgSimControl::ForThisProcess(L"JobBlockTestNoMeter");
    SystemCalls().pfnInitializeCriticalSectionAndSpinCount = FailInitialize;
    const int result = WaitForPrintingCompletion(L"Sim File", L"FILE:", 12);
    RestoreSystemCalls();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(sim.Calls("DllMain").empty());
}

} // namespace
