// The job block of a monitoring start: print-to-file test and job id, from
// well-formed and malformed blocks.
#include "JobBlock.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

struct Entry
{
    DWORD type;
    const wchar_t* text; // nullptr: no data (offset 0)
};

// Header, entry table, flag list, then the entries' data.
std::vector<BYTE> MakeBlock(const std::vector<Entry>& entries, const std::vector<BYTE>& flags)
{
    const DWORD tableAt = 24;
    const DWORD tableSize = static_cast<DWORD>(16 * entries.size());
    DWORD dataAt = tableAt + tableSize + static_cast<DWORD>(flags.size());
    std::vector<BYTE> block(dataAt);
    auto put = [&block](DWORD at, DWORD value) { memcpy(&block[at], &value, 4); };
    put(4, tableAt);
    put(8, tableSize);
    put(16, static_cast<DWORD>(entries.size()));
    put(20, static_cast<DWORD>(flags.size()));
    memcpy(&block[tableAt + tableSize], flags.data(), flags.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const DWORD entryAt = tableAt + static_cast<DWORD>(16 * i);
        put(entryAt + 8, entries[i].type);
        if (!entries[i].text)
            continue;
        const DWORD bytes = static_cast<DWORD>(wcslen(entries[i].text) * sizeof(wchar_t));
        put(entryAt, dataAt);
        put(entryAt + 4, bytes);
        block.resize(dataAt + bytes);
        memcpy(&block[dataAt], entries[i].text, bytes);
        dataAt += bytes;
    }
    put(0, static_cast<DWORD>(block.size()));
    return block;
}

struct JobCase
{
    const char* name;
    std::vector<Entry> entries;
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

} // namespace
