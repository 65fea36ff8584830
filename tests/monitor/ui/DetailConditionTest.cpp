// What the status window decides without a window: the condition table of
// its dialog types, the job blocks it is handed, the runner's argument file,
// help contexts and the remaining-ink texts.
#include "Detail.h"
#include "JobBlockMaker.h"
#include "ResourceIds.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Keeps only the low byte of each wide character, which is enough to print the ASCII help-context
// strings in failure messages.
std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; *text; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

// Row 8 of the table carries this value as its current type, so that row matches whatever dialog
// type is open.
const int kAny = -1;
// Condition words.
const DWORD kReadyNormal = 0x101;
const DWORD kReadyError = 0x102;
const DWORD kPrintingNormal = 0x201;
const DWORD kPrintingError = 0x202;
const DWORD kWaitingNormal = 0x401;
const DWORD kWaitingError = 0x402;

// Each case holds one lookup's inputs, the row index it must hit, and that row's next dialog type.
struct ConditionCase
{
    const char* name;
    int currentType;
    DWORD word;
    bool automatic;
    bool help;
    bool same;
    int row;
    int next;
};

// Same-status decides the hidden, waiting, error cases: with it set, row 3 keeps type 4; without
// it, row 4 switches to type 1.
TEST(DetailConditionTest, TableChoosesTheNextTypeAsTheRowsSay)
{
    const ConditionCase cases[] = {
        {"detail, waiting, normal, automatic", 2, kWaitingNormal, true, false, false, 0, 4},
        {"progress, waiting, normal, automatic", 3, kWaitingNormal, true, false, false, 1, 4},
        {"hidden, waiting, normal", 4, kWaitingNormal, false, false, false, 2, 4},
        {"hidden, waiting, error, same status", 4, kWaitingError, false, false, true, 3, 4},
        {"hidden, waiting, error, new status", 4, kWaitingError, false, false, false, 4, 1},
        {"pop-up, waiting, error", 1, kWaitingError, false, false, false, 5, 1},
        {"ready, normal, automatic, help window", 2, kReadyNormal, true, true, false, 6, 4},
        {"ready, normal, automatic", 2, kReadyNormal, true, false, false, 7, 0},
        {"ready, normal, by the user", 2, kReadyNormal, false, false, false, 8, 2},
        {"ready, normal, by the user with help", 1, kReadyNormal, false, true, false, 8, 2},
        {"ready, error", 1, kReadyError, true, false, false, 9, 2},
        {"printing, normal", 4, kPrintingNormal, true, false, false, 10, 3},
        {"printing, error from detail", 2, kPrintingError, false, false, false, 11, 1},
        {"printing, error from hidden", 4, kPrintingError, true, false, true, 11, 1},
        {"printing, error from progress", 3, kPrintingError, false, false, false, 11, 1},
        {"detail, waiting, normal, by the user", 2, kWaitingNormal, false, false, false, 12, 2},
        {"detail, waiting, error", 2, kWaitingError, true, false, true, 13, 2},
        {"pop-up, waiting, normal", 1, kWaitingNormal, true, false, false, 12, 2},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are the current type, the condition word, then the automatic, help and
        // same-status flags.
        const int row = FindConditionRow(c.currentType, c.word, c.automatic, c.help, c.same);
        EXPECT_EQ(c.row, row);
        // An ASSERT leaves the test on failure, so a missing row (-1) is never used as an index.
        ASSERT_GE(row, 0);
        EXPECT_EQ(c.next, ConditionTable[row].nNextType);
    }
}

TEST(DetailConditionTest, EveryConditionWordHasARowForEveryType)
{
    // The loops make 3 job bits × 2 error values × 4 types × 8 flag patterns, which is 192
    // lookups.
    for (DWORD job : {0x100u, 0x200u, 0x400u})
        for (DWORD error : {1u, 2u})
            for (int type = 1; type <= 4; ++type)
                for (int flags = 0; flags < 8; ++flags) {
                    // Bit 0 of flags is automatic, bit 1 is help and bit 2 is same-status.
                    const int row = FindConditionRow(type, job + error, flags & 1, (flags & 2) != 0, (flags & 4) != 0);
                    EXPECT_GE(row, 0) << "word 0x" << std::hex << job + error << " type " << type;
                }
    // The job bit 0x800 matches no row, so the lookup gives -1.
    EXPECT_EQ(-1, FindConditionRow(2, 0x800 + 1, false, false, false));
    // The end row's current type 0 stops the search and is counted among the 15 rows.
    EXPECT_EQ(0, ConditionTable[ConditionTableRows - 1].nCurrentType) << "the end row";
    EXPECT_EQ(15, ConditionTableRows);
    EXPECT_EQ(kAny, ConditionTable[8].nCurrentType);
}

// ---------------------------------------------------------------------------
// Job blocks

struct BlockCase
{
    const char* name;
    std::vector<JobBlockEntry> entries;
    std::vector<BYTE> flags;
    int request;
    DWORD jobId;
    DWORD option;
};

TEST(DetailConditionTest, JobBlockRequests)
{
    // Key 10 carries the job id and key 11 the option. Result 3 means a usable job id, 2 means
    // none, and 1 comes with the flag bytes {1, 8}; that case leaves the job id at 0 although an
    // entry holds 33.
    const BlockCase cases[] = {
        {"pop-up flag", {{10, L"33"}}, {1, 8}, 1, 0, 0},
        {"job and option", {{10, L"33"}, {11, L"2"}}, {1}, 3, 33, 2},
        {"job without option", {{10, L"4711"}}, {}, 3, 4711, 0},
        {"option without job", {{11, L"2"}}, {}, 2, 0, 0},
        {"job id 0", {{10, L"0"}}, {}, 2, 0, 0},
        {"job id overflowing", {{10, L"99999999999"}}, {}, 2, 0, 0},
        {"job id underflowing", {{10, L"-99999999999"}}, {}, 2, 0, 0},
        {"job id not a number", {{10, L"abc"}}, {}, 2, 0, 0},
        {"no entries", {}, {7}, 2, 0, 0},
        {"last job entry counts", {{10, L"5"}, {10, L"6"}}, {}, 3, 6, 0},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> block = MakeBlock(c.entries, c.flags);
        // Both outputs start at 99, so each case proves that every path writes them, with 0 when
        // nothing was read.
        DWORD jobId = 99;
        DWORD option = 99;
        EXPECT_EQ(c.request, CDetail::ReadJobRequest(block.data(), static_cast<DWORD>(block.size()), &jobId, &option));
        EXPECT_EQ(c.jobId, jobId);
        EXPECT_EQ(c.option, option);
    }
}

TEST(DetailConditionTest, JobBlocksAreReadOnlyWithinTheBytesReceived)
{
    std::vector<BYTE> block = MakeBlock({{10, L"33"}}, {});
    DWORD jobId = 0;
    DWORD option = 0;
    // Its own size claims more than arrived: not read at all.
    const DWORD own = static_cast<DWORD>(block.size()) + 64;
    // The first four bytes hold the block's own size, which is checked against the bytes received.
    memcpy(block.data(), &own, 4);
    EXPECT_EQ(0, CDetail::ReadJobRequest(block.data(), static_cast<DWORD>(block.size()), &jobId, &option));
    // An entry whose data lies past the block.
    block = MakeBlock({{10, L"33"}}, {});
    DWORD outside = 5000;
    // Moving the value at byte 24 of a one-entry block sends the entry outside the block. The
    // block is still read (result 2), but the entry is ignored.
    memcpy(block.data() + 24, &outside, 4);
    EXPECT_EQ(2, CDetail::ReadJobRequest(block.data(), static_cast<DWORD>(block.size()), &jobId, &option));
    // No block, an empty block, a block shorter than its header.
    EXPECT_EQ(0, CDetail::ReadJobRequest(nullptr, 0, &jobId, &option));
    const DWORD empty[6] = {};
    // Six zero DWORDs claim a size of 0, so nothing is read.
    EXPECT_EQ(0, CDetail::ReadJobRequest(empty, sizeof(empty), &jobId, &option));
    // The block claims 8 bytes, which is less than a header, so the result is 0.
    const DWORD shortBlock[2] = {8, 0};
    EXPECT_EQ(0, CDetail::ReadJobRequest(shortBlock, sizeof(shortBlock), &jobId, &option));
}

// ---------------------------------------------------------------------------
// The runner's argument file, help contexts, remaining-ink texts

TEST(DetailConditionTest, RunnerArgumentsGiveEachValueWithItsLength)
{
    // Each value is written as its length in characters and then the value in quotes. Inner quotes
    // are not escaped, so Office "2" counts 10, and the window handle 0x1234 is written in decimal
    // as 4660.
    const CWideString text = CDetail::MakeRunnerArguments(L"Office \"2\"", L"IKW Driver", L"IKWTEST",
                                                          reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234)));
    EXPECT_EQ(std::wstring(L"/P10 \"Office \"2\"\"\n/D10 \"IKW Driver\"\n/M7 \"IKWTEST\"\n/HWND \"4660\"\n/SPL"),
              std::wstring(static_cast<LPCWSTR>(text)));
    // Null values give length 0, empty quotes and a handle of 0.
    EXPECT_EQ(std::wstring(L"/P0 \"\"\n/D0 \"\"\n/M0 \"\"\n/HWND \"0\"\n/SPL"),
              std::wstring(static_cast<LPCWSTR>(CDetail::MakeRunnerArguments(nullptr, nullptr, nullptr, nullptr))));
}

// A 0x or 0X prefix switches to hexadecimal, with digits of either case. A bad hex digit or a bare
// prefix gives 0, a decimal value stops at its first non-digit (12abc gives 12), and a sign is
// accepted.
TEST(DetailConditionTest, HelpContextsAreDecimalOrHexadecimal)
{
    const struct
    {
        const wchar_t* text;
        long context;
    } cases[] = {{L"1001", 1001}, {L"0x3EA", 0x3EA}, {L"0X3ea", 0x3EA}, {L"0x3G", 0},
                 {L"0x", 0},      {L"-5", -5},       {L"", 0},          {L"12abc", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(c.context, CDetail::ParseHelpContext(c.text)) << Narrow(c.text);
}

// The smaller value picks the level: 100 gives FULL, 20 and 1 give SOME, 0 and -3 give NONE. The
// suffix names the side that was smaller, and a tie counts as FIRST.
TEST(DetailConditionTest, RemainingInkTextsByTheSmallerValue)
{
    const struct
    {
        int first;
        int second;
        UINT id;
    } cases[] = {
        {100, 150, IDS_REMAIN_FULL_FIRST}, {150, 100, IDS_REMAIN_FULL_SECOND}, {20, 20, IDS_REMAIN_SOME_FIRST},
        {80, 1, IDS_REMAIN_SOME_SECOND},   {0, 10, IDS_REMAIN_NONE_FIRST},     {10, -3, IDS_REMAIN_NONE_SECOND},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, CDetail::RemainTextId(c.first, c.second)) << c.first << ", " << c.second;
}

} // namespace
