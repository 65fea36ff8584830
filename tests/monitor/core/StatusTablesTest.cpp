// The status tables against their rows as the design writes them down. The
// expected rows are kept here as text in that form and parsed, so that the
// tables in the product and the text are two independent copies.
#include "StatusTables.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The cells of a "| a | b | c |" row; numbers in decimal or 0x hexadecimal.
std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(row);
    // Splitting on '|' yields the text before the first bar and each cell between bars; nothing
    // comes after a final bar, because getline fails once no characters are left.
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        // Only spaces are trimmed. A piece made only of spaces, like the empty one before the
        // first bar, is dropped, so "| 0 | -1 |" gives the two cells "0" and "-1". A row with an
        // empty cell would lose that column and fail the size checks below.
        if (first != std::string::npos)
            cells.push_back(cell.substr(first, last - first + 1));
    }
    return cells;
}

long long Number(const std::string& text)
{
    // Base 0 lets stoll read "0x22222222" as hexadecimal and "-2" as decimal. A leading zero such
    // as "010" would be read as octal 8, and text with no digits throws, so the test ends with an
    // exception instead of a failed expectation.
    return std::stoll(text, nullptr, 0);
}

TEST(StatusTables, ChannelKindTableRowsInOrder)
{
    // Row i must hold channels[i] with kinds[i], and GetChannelReplyKind must return that kind for
    // the channel, so the table and its lookup are checked together.
    const DWORD channels[] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001};
    const int kinds[] = {1, 1, 1, 1, 2};
    // Six rows: the five listed plus an end row of zeros.
    ASSERT_EQ(6, ChannelKindTableRows);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kinds[i], ChannelKindTable[i].wReplyKind) << "row " << i;
        EXPECT_EQ(channels[i], ChannelKindTable[i].dwChannel) << "row " << i;
        EXPECT_EQ(kinds[i], GetChannelReplyKind(channels[i])) << "row " << i;
    }
    EXPECT_EQ(0, ChannelKindTable[5].wReplyKind) << "end row";
    EXPECT_EQ(0u, ChannelKindTable[5].dwChannel) << "end row";
    // These channels are not in the table. 0 is the end row's channel, 0x10000004 lies between two
    // listed values, and 0xFFFFFFFF is the largest DWORD.
    EXPECT_EQ(REPLY_KIND_NONE, GetChannelReplyKind(0));
    EXPECT_EQ(REPLY_KIND_NONE, GetChannelReplyKind(0x10000004));
    EXPECT_EQ(REPLY_KIND_NONE, GetChannelReplyKind(0xFFFFFFFF));
}

TEST(StatusTables, StatusCodeTableAsWritten)
{
    // row | status | error | warning | mask | number
    const char* text[] = {
        "| 0 | 0 | -1 | -1 | 0 | 21 |",
        "| 1 | 0 | 0 | -2 | 0 | 14 |",
        "| 2 | 0 | 1 | -2 | 0 | 18 |",
        "| 3 | 0 | 4 | -2 | 0 | 6 |",
        "| 4 | 0 | 5 | -2 | 0x22222222 | 57 |",
        "| 5 | 0 | 5 | -2 | 0x44444444 | 25 |",
        "| 6 | 0 | 5 | -2 | 0x11111111 | 2 |",
        "| 7 | 0 | 5 | -2 | 0x88888888 | 57 |",
        "| 8 | 0 | 6 | -2 | 0 | 5 |",
        "| 9 | 0 | 0x10 | -2 | 0 | 31 |",
        "| 10 | 0 | 0x12 | -2 | 0 | 30 |",
        "| 11 | 0 | -2 | -2 | 0 | 9 |",
        "| 12 | 8 | -2 | -2 | 0 | 19 |",
        "| 13-19 | -2 | -2 | 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16 (one row each) | 0 | 20 |",
        "| 20 | -2 | -2 | 0x20 | 0 | 32 |",
        "| 21 | 1 | -2 | -2 | 0 | 17 |",
        "| 22 | 2 | -2 | -2 | 0 | 11 |",
        "| 23 | 3 | -2 | -2 | 0 | 11 |",
        "| 24 | 4 | -2 | -2 | 0 | 1 |",
        "| 25 | 7 | -2 | -2 | 0 | 10 |",
        "| 26 | -2 | -2 | -2 | 0 | 21 |",
    };
    // Expected entries are built in StatusCodeEntry's member order, with 0 for both reserved
    // members, and are compared field by field below.
    std::vector<StatusCodeEntry> expected;
    for (const char* line : text) {
        const std::vector<std::string> c = Cells(line);
        ASSERT_EQ(6u, c.size()) << line;
        std::vector<long long> warnings;
        // A warning cell may hold a comma list followed by the note " (one row each)". Cutting at
        // " (" drops the note; when there is no note, find gives npos and substr keeps the whole
        // cell.
        std::istringstream list(c[3].substr(0, c[3].find(" (")));
        for (std::string w; std::getline(list, w, ',');)
            warnings.push_back(Number(w));
        // Each warning code gets one expected entry, sharing the line's other cells. The "13-19"
        // line becomes seven entries with warnings 0x10 to 0x16, so the 21 text lines give 27
        // entries. The row column is never parsed.
        for (long long w : warnings)
            expected.push_back({static_cast<short>(Number(c[1])), static_cast<short>(Number(c[2])),
                                static_cast<short>(w), 0, static_cast<DWORD>(Number(c[4])),
                                static_cast<WORD>(Number(c[5])), 0});
    }
    ASSERT_EQ(27u, expected.size());
    ASSERT_EQ(27, StatusCodeTableRows);
    for (int row = 0; row < 27; ++row) {
        const StatusCodeEntry& got = StatusCodeTable[row];
        const StatusCodeEntry& want = expected[row];
        EXPECT_EQ(want.nStatus, got.nStatus) << "row " << row;
        EXPECT_EQ(want.nError, got.nError) << "row " << row;
        EXPECT_EQ(want.nWarning, got.nWarning) << "row " << row;
        EXPECT_EQ(0, got.nReserved) << "row " << row;
        EXPECT_EQ(want.dwInkMask, got.dwInkMask) << "row " << row;
        EXPECT_EQ(want.wStatusNo, got.wStatusNo) << "row " << row;
        EXPECT_EQ(0, got.wReserved) << "row " << row;
    }
    // Pins the entry at 16 bytes, so adding or widening a member fails here even when every
    // compared value still matches.
    EXPECT_EQ(16u, sizeof(StatusCodeEntry));
}

TEST(StatusTables, StatusInfoTableAsWritten)
{
    // row | kind | number | simple | notify | main msg | detail msg | category | utility | TS | - | sound |
    // main btn | sub btn
    const char* text[] = {
        "| 0 | 1 | 14 | 12 | 12 | 3506 | 3006 | 7 | -1 | 0 | 0 | 16010 | 1601 | 0 |",
        "| 1 | 1 | 18 | 999 | 12 | 3507 | 3007 | 1 | -1 | 0 | 0 | 0 | 1612 | 0 |",
        "| 2 | 1 | 6 | 5 | 12 | 3510 | 3010 | 4 | 1 | 2 | 0 | 16003 | 1605 | 0 |",
        "| 3 | 1 | 2 | 10 | 12 | 3524 | 3024 | 2 | 0 | 1 | 0 | 16008 | 1612 | 0 |",
        "| 4 | 1 | 25 | 10 | 12 | 3533 | 3029 | 2 | 0 | 1 | 0 | 16008 | 1612 | 0 |",
        "| 5 | 1 | 57 | 10 | 12 | 3536 | 3032 | 2 | 0 | 1 | 0 | 16008 | 1612 | 0 |",
        "| 6 | 1 | 5 | 3 | 12 | 3512 | 3012 | 10 | -1 | 0 | 0 | 16001 | 1606 | 1608 |",
        "| 7 | 1 | 31 | 12 | 12 | 3532 | 3028 | 7 | -1 | 0 | 0 | 16010 | 1601 | 0 |",
        "| 8 | 1 | 30 | 12 | 12 | 3531 | 3027 | 9 | -1 | 0 | 0 | 16010 | 1612 | 0 |",
        "| 9 | 1 | 9 | 12 | 12 | 3514 | 3014 | 7 | -1 | 0 | 0 | 16010 | 1601 | 0 |",
        "| 10 | 1 | 17 | 999 | 12 | 3501 | 3001 | 1 | -1 | 0 | 0 | 0 | 1601 | 0 |",
        "| 11 | 1 | 11 | 999 | 999 | 3502 | 3002 | 1 | -1 | 0 | 0 | 0 | 1600 | 0 |",
        "| 12 | 1 | 1 | 1 | 1 | 3504 | 3004 | 1 | -1 | 0 | 0 | 0 | 1600 | 0 |",
        "| 13 | 1 | 10 | 1 | 1 | 3523 | 3023 | 1 | -1 | 0 | 0 | 0 | 1601 | 0 |",
        "| 14 | 1 | 19 | 12 | 12 | 3526 | 3026 | 2 | 0 | 1 | 0 | 16010 | 1601 | 0 |",
        "| 15 | 1 | 20 | 9 | 9 | 3555 | 3051 | 5 | 1 | 1 | 0 | 16007 | 1601 | 0 |",
        "| 16 | 1 | 32 | 13 | 501 | 3541 | 3036 | 8 | -1 | 0 | 0 | 16011 | 1601 | 0 |",
        "| 17 | 1 | 16 | 12 | 12 | 3525 | 3025 | 7 | -1 | 0 | 0 | 16010 | 1601 | 0 |",
        "| 18 | 1 | 21 | 11 | 11 | 3528 | 2002 | 6 | -1 | 0 | 0 | 16009 | 1601 | 0 |",
        "| 19 | 1 | 22 | 14 | 14 | 3528 | 2002 | 6 | -1 | 0 | 0 | 16009 | 1601 | 0 |",
        "| 20 | 1 | 59 | 12 | 12 | 3582 | 3079 | 7 | -1 | 0 | 0 | 16010 | 1600 | 1614 |",
        "| 21 | 1 | -1 | 12 | 12 | 3529 | 2101 | 7 | -1 | 0 | 0 | 16010 | 1601 | 0 |",
        "| 22 | 2 | 22 | 11 | 11 | 3528 | 2002 | 6 | -1 | 0 | 0 | 16009 | 1601 | 0 |",
        "| 23 | 2 | -1 | 11 | 11 | 3530 | 2102 | 6 | -1 | 0 | 0 | 16009 | 1601 | 0 |",
        "| 24 | 0 | 1000 | 1 | 1 | 3527 | 2001 | 1 | -1 | 0 | 0 | 0 | 1600 | 0 |",
        "| 25 | 0 | -1 | 11 | 11 | 3528 | 2002 | 6 | -1 | 0 | 0 | 16009 | 1600 | 0 |",
    };
    ASSERT_EQ(26, StatusInfoTableRows);
    // Each entry must be exactly 13 ints, because the loop below reads it as an int array starting
    // at nReplyKind.
    ASSERT_EQ(13u * 4u, sizeof(StatusInfoEntry));
    for (int row = 0; row < 26; ++row) {
        const std::vector<std::string> c = Cells(text[row]);
        ASSERT_EQ(14u, c.size()) << text[row];
        // Column 0 is the row number and only checks that the text lines are in order. Columns 1
        // to 13 are the fields, including the unnamed "-" column.
        ASSERT_EQ(row, Number(c[0]));
        const int* got = &StatusInfoTable[row].nReplyKind;
        for (int field = 0; field < 13; ++field)
            EXPECT_EQ(Number(c[field + 1]), got[field]) << "row " << row << " field " << field;
    }
    // Row 25 ends the search: kind 0, number -1.
    EXPECT_EQ(0, StatusInfoTable[25].nReplyKind);
    EXPECT_EQ(-1, StatusInfoTable[25].nStatusNo);
}

TEST(StatusTables, StatusCategoryTableAsWritten)
{
    // category | image kind | - | picture id | icon id | two-picture flag
    const char* text[] = {
        "| 1 | 511 | 1 | 759 | 0 | 0 |",    "| 2 | 512 | 1 | 761 | 0 | 1 |", "| 3 | 512 | 1 | 760 | 770 | 1 |",
        "| 4 | 512 | 1 | 752 | 0 | 1 |",    "| 5 | 510 | 1 | 761 | 0 | 1 |", "| 6 | 512 | 1 | 750 | 0 | 1 |",
        "| 7 | 512 | 1 | 758 | 0 | 1 |",    "| 8 | 510 | 1 | 758 | 0 | 1 |", "| 9 | 512 | 1 | 760 | 0 | 1 |",
        "| 10 | 512 | 1 | 760 | 777 | 1 |", "| 0 | 0 | 1 | 0 | 0 | 0 |",
    };
    ASSERT_EQ(11, StatusCategoryTableRows);
    ASSERT_EQ(6u * 4u, sizeof(StatusCategoryEntry));
    for (int row = 0; row < 11; ++row) {
        const std::vector<std::string> c = Cells(text[row]);
        ASSERT_EQ(6u, c.size());
        // Unlike in the info table, column 0 here is the category itself and is compared as field
        // 0. The last line is the end row, with category 0.
        const int* got = &StatusCategoryTable[row].nCategory;
        for (int field = 0; field < 6; ++field)
            EXPECT_EQ(Number(c[field]), got[field]) << "row " << row << " field " << field;
    }
}

TEST(StatusTables, EveryCategoryOfAStatusRowHasItsPicture)
{
    for (int row = 0; row < StatusInfoTableRows; ++row) {
        bool found = false;
        // The scan stops at the first entry with category 0, so a status row with category 0 could
        // never be found. For example, row 16 (category 8) matches the entry with image kind 510
        // and picture 758.
        for (const StatusCategoryEntry* c = StatusCategoryTable; c->nCategory != 0; ++c)
            found = found || c->nCategory == StatusInfoTable[row].nCategory;
        EXPECT_TRUE(found) << "status row " << row << " category " << StatusInfoTable[row].nCategory;
    }
}

TEST(StatusTables, NotifyItemTableAsWritten)
{
    const NotifyItemEntry expected[] = {{1001, 12}, {1002, 11}, {1003, 9}, {1004, 501}, {0, 0}};
    ASSERT_EQ(5, NotifyItemTableRows);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(expected[row].nStringId, NotifyItemTable[row].nStringId) << "row " << row;
        EXPECT_EQ(expected[row].nNotifyClass, NotifyItemTable[row].nNotifyClass) << "row " << row;
    }
}

TEST(StatusTables, WarningBitTableFollowsTheRule)
{
    // 0x10 + i sets bit 4i and 0x30 + i bit 4i + 1 for i from 0 to 7; nothing else.
    for (int code = 1; code < 256; ++code) {
        // -1 means the code has no entry. Finding another entry while bit is already set reports
        // the code as listed twice.
        int bit = -1;
        for (const WarningBitEntry* row = WarningBitTable; row->bWarningCode != 0; ++row)
            if (row->bWarningCode == code) {
                EXPECT_EQ(-1, bit) << "code " << code << " twice";
                bit = row->bBit;
            }
        int expected = -1;
        // Working the rule through: 0x13 expects bit 12, 0x35 expects bit 21, and every other code
        // from 1 to 255 must be absent. Code 0 is the end marker and is never tried.
        if (code >= 0x10 && code <= 0x17)
            expected = 4 * (code - 0x10);
        else if (code >= 0x30 && code <= 0x37)
            expected = 4 * (code - 0x30) + 1;
        EXPECT_EQ(expected, bit) << "code " << code;
    }
    // Sixteen codes plus the end row, which sits at index 16.
    EXPECT_EQ(17, WarningBitTableRows);
    EXPECT_EQ(0, WarningBitTable[16].bWarningCode);
}

} // namespace
