/*
 * Checks the table reader: which resource type an id is looked up under, how raw bytes become
 * bounded signed 16-bit words, and how LvFindCountedEntry walks counted entries. Each test fills a
 * CLvTableSet in memory, points an LvHost at it and loads through LvLoadTable.
 */
#include "LvTable.h"

#include <gtest/gtest.h>

#include "CLvTableSet.h"
#include "LvApi.h"

namespace {

TEST(LvTableTest, IdsBelow1000UseType1001AndTheRestTheHostType)
{
    CLvTableSet set;
    set.SetWords(1001, 999, {1});
    set.SetWords(0x0BB8, 1000, {2});
    // Id 1000 is set under both types, and the host type 0x0BB8 (3000) must win, so value 2 is
    // expected and never 3.
    set.SetWords(1001, 1000, {3});
    // Only the low 16 bits of the host's type count.
    LvHost host{&set, 0, nullptr, 0x12340BB8};
    CLvTable low = LvLoadTable(&host, 999);
    ASSERT_TRUE(low.Has(0, 1));
    EXPECT_EQ(1, low.At(0));
    CLvTable high = LvLoadTable(&host, 1000);
    ASSERT_TRUE(high.Has(0, 1));
    EXPECT_EQ(2, high.At(0));
    EXPECT_FALSE(LvLoadTable(&host, 998).IsLoaded());
    EXPECT_FALSE(LvLoadTable(nullptr, 999).IsLoaded());
}

TEST(LvTableTest, WordsAreSignedLittleEndianAndBoundedBySize)
{
    CLvTableSet set;
    // 0x34,0x12 give 0x1234 and 0xFD,0xFF give 0xFFFD, read as -3; the lone trailing byte is
    // dropped, leaving two words.
    set.SetBytes(1001, 1, {0x34, 0x12, 0xFD, 0xFF, 0x7F}); // odd byte: not a word
    LvHost host{&set, 0, nullptr, 3000};
    CLvTable t = LvLoadTable(&host, 1);
    EXPECT_EQ(2u, t.Words());
    EXPECT_EQ(0x1234, t.At(0));
    EXPECT_EQ(-3, t.At(1));
    EXPECT_TRUE(t.Has(0, 2));
    // Has(start, count) holds only when the whole range fits in the two words; Has(3, 0) fails
    // because the start itself is past the end.
    EXPECT_FALSE(t.Has(1, 2));
    EXPECT_FALSE(t.Has(3, 0));
    EXPECT_EQ(9, t.AtOr(2, 9));
}

struct CountedCase
{
    const char* name;
    std::vector<int16_t> words;
    int id;
    bool found;
    int count;
    int first;
};

class LvCountedEntryTest : public ::testing::TestWithParam<CountedCase>
{
};

TEST_P(LvCountedEntryTest, FindsOnlyWholeEntries)
{
    const CountedCase& c = GetParam();
    CLvTableSet set;
    set.SetWords(1001, 101, c.words);
    LvHost host{&set, 0, nullptr, 3000};
    size_t first = 0;
    int count = 0;
    ASSERT_EQ(c.found, LvFindCountedEntry(LvLoadTable(&host, 101), c.id, &first, &count));
    if (c.found) {
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(static_cast<size_t>(c.first), first);
    }
}

// Layout: entry count, then per entry its id, its count and that many values. In second_entry,
// entry 1 is 1,1,7, so id 4 has count 2 at index 5 and values from index 6. Entries whose values
// or listing run past the table, or whose count is zero or negative, are not found.
INSTANTIATE_TEST_SUITE_P(Entries, LvCountedEntryTest,
                         ::testing::Values(CountedCase{"second_entry", {2, 1, 1, 7, 4, 2, 5, 3}, 4, true, 2, 6},
                                           CountedCase{"missing_id", {2, 1, 1, 7, 4, 2, 5, 3}, 3, false, 0, 0},
                                           CountedCase{"count_past_end", {1, 4, 3, 5, 3}, 4, false, 0, 0},
                                           CountedCase{"entries_past_end", {3, 1, 1, 7}, 9, false, 0, 0},
                                           CountedCase{"empty_entry", {1, 4, 0}, 4, false, 0, 0},
                                           CountedCase{"negative_count", {2, 4, -1, 5, 1, 1}, 5, false, 0, 0},
                                           CountedCase{"empty_table", {}, 1, false, 0, 0}),
                         [](const ::testing::TestParamInfo<CountedCase>& i) { return std::string(i.param.name); });

} // namespace
