/*
 * Checks the readers that turn model tables into job and mode settings, against the fixture's
 * generated tables and small word lists installed with SetWords, Truncate and Remove. Covered are
 * the numbered model parameters (table 3000/1001), the command options (3000/1014), the per-plane
 * row offsets and their corrections (1001/107 and 108), the page-start bytes (1001/109), the feed
 * sequences, and the mode-id maps (3000/1015 and 1016). Each reader reports a missing table, a
 * count past the table's end or an unknown entry by returning false; an id of -1 asks for nothing
 * and succeeds. Job gives every test the same 360-dpi, four-plane job with its window at row 1000.
 */
#include "LvModelTables.h"

#include <gtest/gtest.h>

#include "LvMemory.h"
#include "LvTestTables.h"

namespace {

class LvModelTablesTest : public CLvTablesFixture
{
protected:
    // The window is set to 1000 so that the parameter-14 test can show a shift from a known first
    // row.
    LvJob Job(int vRes)
    {
        LvJob job{};
        job.hRes = 360;
        job.vRes = static_cast<uint16_t>(vRes);
        job.planes = 4;
        job.windowFirstRow = 1000;
        job.windowEndRow = 1000;
        return job;
    }
};

struct RowsCase
{
    const char* name;
    int vRes;
    int topFeedRows;
};

class LvModelParamsTest : public LvModelTablesTest, public ::testing::WithParamInterface<RowsCase>
{
};

// Each expectation is 309 rows at 360 scaled by vRes/360 and truncated. At 180 dpi, 154.5 becomes
// 154; at 1440 dpi it is 309 x 4 = 1236.
TEST_P(LvModelParamsTest, ConvertsTheTopFeedToRows)
{
    LvJob job = Job(GetParam().vRes);
    LvModeRecord mode{};
    ASSERT_TRUE(LvReadModelParams(&m_host, &job, &mode));
    EXPECT_EQ(GetParam().topFeedRows, job.topFeed);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, LvModelParamsTest,
                         ::testing::Values(RowsCase{"v120_divides_by_3", 120, 103},
                                           RowsCase{"v180_divides_by_2", 180, 154}, RowsCase{"v360_as_is", 360, 309},
                                           RowsCase{"v720_doubles", 720, 618},
                                           RowsCase{"v1440_quadruples", 1440, 1236}),
                         [](const ::testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.name); });

TEST_F(LvModelTablesTest, ModelParamsOfLvres)
{
    LvJob job = Job(120);
    LvModeRecord mode{};
    ASSERT_TRUE(LvReadModelParams(&m_host, &job, &mode));
    EXPECT_EQ(-3, mode.rleThreshold);
    EXPECT_EQ(0, job.secondDistance);
    EXPECT_EQ(1, job.param4);
    EXPECT_EQ(0, job.topLimit); // parameter 6 needs init flag bit 10
    EXPECT_EQ(7, job.param7);
    EXPECT_EQ(8, job.param8);
    EXPECT_EQ(2880, job.param11);
    // Without flag 10, parameter 14 leaves the window's first row at 1000; compare the next test.
    EXPECT_EQ(1000, job.windowFirstRow);
}

TEST_F(LvModelTablesTest, Flag10TakesParameters5_6And14)
{
    LvJob job = Job(120);
    job.flag10 = 1;
    LvModeRecord mode{};
    ASSERT_TRUE(LvReadModelParams(&m_host, &job, &mode));
    EXPECT_EQ(103, job.topFeed);              // parameter 5: 309 / 3
    EXPECT_EQ(11, job.topLimit);              // parameter 6: 34 / 3
    // Each value is the table's 360-dpi figure times 120/360, truncated: 94 / 3 = 31.33 becomes
    // 31, taken off the first row.
    EXPECT_EQ(1000 - 31, job.windowFirstRow); // parameter 14: 94 / 3
}

TEST_F(LvModelTablesTest, AbsentParametersTakeTheirDefaults)
{
    m_tables.SetWords(3000, 1001, {1, 12});
    LvJob job = Job(360);
    LvModeRecord mode{};
    mode.pageKind = 3;
    // A count of 1 supplies only parameter 1, so rleThreshold becomes 12. The other fields fall
    // back to their defaults, and pageKind keeps the 3 that was preset.
    ASSERT_TRUE(LvReadModelParams(&m_host, &job, &mode));
    EXPECT_EQ(12, mode.rleThreshold);
    EXPECT_EQ(0, job.topFeed);
    EXPECT_EQ(1, job.param4);
    EXPECT_EQ(-1, job.param8);
    EXPECT_EQ(3, mode.pageKind);
    EXPECT_EQ(360, job.param11);
    // A count of 0 resets rleThreshold to -3 rather than keeping the 12 left by the previous read.
    m_tables.SetWords(3000, 1001, {0});
    ASSERT_TRUE(LvReadModelParams(&m_host, &job, &mode));
    EXPECT_EQ(-3, mode.rleThreshold);
}

TEST_F(LvModelTablesTest, ParameterCountPastTheEndIsAMissingTable)
{
    // A count of 17 with only two words after it is treated like the missing table below.
    m_tables.SetWords(3000, 1001, {17, -3, 309});
    LvJob job = Job(360);
    LvModeRecord mode{};
    EXPECT_FALSE(LvReadModelParams(&m_host, &job, &mode));
    m_tables.Remove(3000, 1001);
    EXPECT_FALSE(LvReadModelParams(&m_host, &job, &mode));
}

TEST_F(LvModelTablesTest, CommandOptionsOfLvres)
{
    LvOptions o{};
    LvModeRecord mode{};
    // These are the values the generated default table gives; leftTrim is the only one that lands
    // in the mode record.
    ASSERT_TRUE(LvReadCommandOptions(&m_host, &o, &mode));
    EXPECT_EQ(11, o.colourKind);
    EXPECT_EQ(1, o.crAfterPass);
    EXPECT_EQ(0, o.subDot);
    EXPECT_EQ(1, mode.leftTrim);
    EXPECT_EQ(1, o.extendedRaster);
    EXPECT_EQ(1, o.absoluteH);
    EXPECT_EQ(1, o.longFeed);
    EXPECT_EQ(1, o.fullUnits);
    EXPECT_EQ(0, o.mode1B06);
    EXPECT_EQ(0, o.pageStartKind);
    EXPECT_EQ(0, o.escUAllowed);
}

struct OptionsCase
{
    const char* name;
    std::vector<int16_t> words;
    bool ok;
};
class LvCommandOptionsTest : public LvModelTablesTest, public ::testing::WithParamInterface<OptionsCase>
{
};

TEST_P(LvCommandOptionsTest, AcceptsUpToTwelve)
{
    // The first word is the option count. Up to 12 options are read; 13 fails even when every word
    // is present, as does a count past the end, a negative count or an empty table.
    m_tables.SetWords(3000, 1014, GetParam().words);
    LvOptions o{};
    LvModeRecord mode{};
    EXPECT_EQ(GetParam().ok, LvReadCommandOptions(&m_host, &o, &mode));
}

INSTANTIATE_TEST_SUITE_P(Counts, LvCommandOptionsTest,
                         ::testing::Values(OptionsCase{"none", {0}, true},
                                           OptionsCase{"twelve", {12, 12, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 4}, true},
                                           OptionsCase{"thirteen", {13, 12, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 4, 0}, false},
                                           OptionsCase{"count_past_end", {7, 11, 1}, false},
                                           OptionsCase{"negative_count", {-1}, false},
                                           OptionsCase{"no_count", {}, false}),
                         [](const ::testing::TestParamInfo<OptionsCase>& i) { return std::string(i.param.name); });

TEST_F(LvModelTablesTest, TwelveOptionsSetEveryOption)
{
    m_tables.SetWords(3000, 1014, {12, 12, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 4});
    LvOptions o{};
    LvModeRecord mode{};
    // leftTrim is preset to 1 so that clearing it can be seen.
    mode.leftTrim = 1;
    ASSERT_TRUE(LvReadCommandOptions(&m_host, &o, &mode));
    EXPECT_EQ(12, o.colourKind);
    EXPECT_EQ(1, o.subDot);
    EXPECT_EQ(0, mode.leftTrim); // sub-dot positioning turns left trimming off
    EXPECT_EQ(2, o.mode1B06);
    EXPECT_EQ(2, o.pageStartKind);
    EXPECT_EQ(1, o.dotSizeAtStart);
    EXPECT_EQ(1, o.escUAllowed);
    EXPECT_EQ(4, o.colourTable);
}

std::vector<int16_t> OffsetTable(int unit, std::vector<int16_t> offsets, int divisor = 0)
{
    // Builds one 21-word plane table: a leading 20, then the unit, the divisor, 12 offsets padded
    // with zeros, and 6 more zero words. Row 0 is therefore words 1 to 20.
    std::vector<int16_t> w = {20, static_cast<int16_t>(unit), static_cast<int16_t>(divisor)};
    offsets.resize(12, 0);
    w.insert(w.end(), offsets.begin(), offsets.end());
    w.resize(21, 0);
    return w;
}

struct OffsetCase
{
    const char* name;
    int unit;
    int vRes;
    int offset;
    int rows;
};
class LvPlaneOffsetTest : public LvModelTablesTest, public ::testing::WithParamInterface<OffsetCase>
{
};

TEST_P(LvPlaneOffsetTest, ScalesByResolutionOverUnit)
{
    const OffsetCase& c = GetParam();
    // Only plane 1 gets an offset, so planeOffset[1] holds the offset scaled by vRes over the
    // unit: 12 x 720 / 360 = 24, and 3 x 1440 / 180 = 24.
    m_tables.SetWords(1001, 107, OffsetTable(c.unit, {0, static_cast<int16_t>(c.offset)}));
    LvJob job = Job(c.vRes);
    ASSERT_TRUE(LvReadPlaneOffsets(&m_host, &job, 0));
    EXPECT_EQ(c.rows, job.planeOffset[1]);
}

// Offsets are lengths in 1/unit inch: fewer rows at a lower resolution.
INSTANTIATE_TEST_SUITE_P(Units, LvPlaneOffsetTest,
                         ::testing::Values(OffsetCase{"u360_v720_doubles", 360, 720, 12, 24},
                                           OffsetCase{"u360_v360_same", 360, 360, 12, 12},
                                           OffsetCase{"u360_v180_halves", 360, 180, 12, 6},
                                           OffsetCase{"u180_v120", 180, 120, 12, 8},
                                           OffsetCase{"u180_v1440", 180, 1440, 3, 24}),
                         [](const ::testing::TestParamInfo<OffsetCase>& i) { return std::string(i.param.name); });

TEST_F(LvModelTablesTest, PlaneOrderIsLargestFirstAndStable)
{
    m_tables.SetWords(1001, 107, OffsetTable(360, {5, 9, 5, 9, 100}));
    LvJob job = Job(360);
    ASSERT_TRUE(LvReadPlaneOffsets(&m_host, &job, 0));
    // Plane 4 lies outside the four planes of the job and is not ordered.
    EXPECT_EQ((std::vector<int32_t>{1, 3, 0, 2}), std::vector<int32_t>(job.planeOrder, job.planeOrder + 4));
    // Row -1 reads nothing: offsets drop to 0 and the order goes back to 0, 1, 2, 3.
    ASSERT_TRUE(LvReadPlaneOffsets(&m_host, &job, -1));
    EXPECT_EQ(0, job.planeOffset[1]);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), std::vector<int32_t>(job.planeOrder, job.planeOrder + 4));
}

TEST_F(LvModelTablesTest, PlaneTablesShorterThanTheRowAreMissing)
{
    LvJob job = Job(360);
    // The default tables reach row 8 but not row 9.
    EXPECT_TRUE(LvReadPlaneOffsets(&m_host, &job, 8));
    EXPECT_FALSE(LvReadPlaneOffsets(&m_host, &job, 9));
    // The cut is measured in bytes. 2 x (1 + 8 x 20 + 19) keeps the leading word, rows 0 to 7 and
    // 19 words of row 8, so row 8 is one word short and counts as missing.
    m_tables.Truncate(1001, 107, 2 * (1 + 8 * 20 + 19));
    EXPECT_FALSE(LvReadPlaneOffsets(&m_host, &job, 8));
    job.extensionByte = 1;
    m_tables.Remove(1001, 108);
    // Once extensionByte is set, a removed correction table fails for a real row, while row -1
    // still succeeds.
    EXPECT_FALSE(LvReadPlaneCorrections(&m_host, &job, 8));
    EXPECT_TRUE(LvReadPlaneCorrections(&m_host, &job, -1));
}

TEST_F(LvModelTablesTest, CorrectionsMoveOffsetsAndReorderPlanes)
{
    m_tables.SetWords(1001, 107, OffsetTable(360, {10, 10, 0, 0}));
    m_tables.SetWords(1001, 108, OffsetTable(0, {0, 100, 0, -100}, 1));
    LvJob job = Job(720);
    job.extensionByte = 10;
    ASSERT_TRUE(LvReadPlaneOffsets(&m_host, &job, 0));
    ASSERT_TRUE(LvReadPlaneCorrections(&m_host, &job, 0));
    // c = v x 10 x -10: plane 1 -10000 -> (-283 - 5) / 10 = -28, plane 3 +28;
    // then the smallest (20 - 28) is taken off every plane.
    EXPECT_EQ((std::vector<int32_t>{28, 0, 8, 36}), std::vector<int32_t>(job.planeOffset, job.planeOffset + 4));
    // After the shift the offsets are 28, 0, 8 and 36, so largest first gives planes 3, 0, 2, 1.
    EXPECT_EQ((std::vector<int32_t>{3, 0, 2, 1}), std::vector<int32_t>(job.planeOrder, job.planeOrder + 4));
}

TEST_F(LvModelTablesTest, CorrectionsWithDivisor0OrNoExtensionByteChangeNothing)
{
    m_tables.SetWords(1001, 107, OffsetTable(360, {0, 0, 10, 10}));
    m_tables.SetWords(1001, 108, OffsetTable(0, {0, 100, 0, -100}, 0));
    for (int byte : {0, 10}) {
        LvJob job = Job(720);
        job.extensionByte = static_cast<uint8_t>(byte);
        ASSERT_TRUE(LvReadPlaneOffsets(&m_host, &job, 0));
        ASSERT_TRUE(LvReadPlaneCorrections(&m_host, &job, 0));
        // At 720 dpi, offsets of 10 become 20 rows. They stay put with divisor 0 or extension byte
        // 0, and the tie keeps planes 2 and 3 ahead of 0 and 1 in table order.
        EXPECT_EQ((std::vector<int32_t>{0, 0, 20, 20}), std::vector<int32_t>(job.planeOffset, job.planeOffset + 4));
        EXPECT_EQ((std::vector<int32_t>{2, 3, 0, 1}), std::vector<int32_t>(job.planeOrder, job.planeOrder + 4));
    }
}

TEST_F(LvModelTablesTest, PageStartBytesKeepLowBytes)
{
    // The first word counts two entries. Id 1 has 2 values (0x1B and 0x7F55) and id 4 has 1 value
    // (9).
    m_tables.SetWords(1001, 109, {2, 1, 2, 0x1B, 0x7F55, 4, 1, 9});
    LvPageStartBytes ps{4, 0, nullptr};
    ASSERT_TRUE(LvReadPageStartBytes(&ps, &m_host));
    ASSERT_EQ(1, ps.count);
    EXPECT_EQ(9, ps.bytes[0]);
    ps.id = 1;
    ASSERT_TRUE(LvReadPageStartBytes(&ps, &m_host));
    ASSERT_EQ(2, ps.count);
    EXPECT_EQ(0x1B, ps.bytes[0]);
    // Only the low byte of each word is kept: 0x7F55 gives 0x55.
    EXPECT_EQ(0x55, ps.bytes[1]);
    ps.id = 3;
    // Id 3 is not in the table, so the read fails.
    EXPECT_FALSE(LvReadPageStartBytes(&ps, &m_host));
    LvFree(ps.bytes);
    LvPageStartBytes none{-1, 0, nullptr};
    m_tables.Remove(1001, 109);
    // Id -1 succeeds even with table 109 removed and leaves bytes null.
    EXPECT_TRUE(LvReadPageStartBytes(&none, &m_host));
    EXPECT_EQ(nullptr, none.bytes);
}

TEST_F(LvModelTablesTest, SequencesAreCopiedOrMissing)
{
    LvSequence seq{};
    // Sequence 1 of the default table 101 has the two entries 5 and 3.
    ASSERT_TRUE(LvReadSequence(&m_host, 1, 101, &seq));
    ASSERT_EQ(2, seq.length);
    EXPECT_EQ(5, seq.list[0]);
    EXPECT_EQ(3, seq.list[1]);
    LvFreeSequence(&seq);
    EXPECT_TRUE(LvReadSequence(&m_host, -1, 102, &seq));
    EXPECT_EQ(nullptr, seq.list);
    // Id 2 is absent from table 102, which is a failure, unlike id -1 above.
    EXPECT_FALSE(LvReadSequence(&m_host, 2, 102, &seq));
}

struct MapCase
{
    const char* name;
    int param4;
    int16_t sub;
    int kind;
    bool ok;
    int mapped;
    int16_t subAfter;
};
class LvModeIdMapTest : public LvModelTablesTest, public ::testing::WithParamInterface<MapCase>
{
};

TEST_P(LvModeIdMapTest, PicksTheSubIndexValue)
{
    const MapCase& c = GetParam();
    // Two entries: 1200 with kind 3 and the single value 99, and 1500 with the case's kind and the
    // five values 11 to 15. The sub-index picks value sub - 1.
    m_tables.SetWords(3000, 1015, {2, 1200, 3, 1, 99, 1500, static_cast<int16_t>(c.kind), 5, 11, 12, 13, 14, 15});
    LvJob job = Job(360);
    job.param4 = c.param4;
    int16_t sub = c.sub;
    int mapped = -1;
    ASSERT_EQ(c.ok, LvMapModeId(&m_host, 1500, &sub, &job, 0, &mapped));
    if (c.ok) {
        EXPECT_EQ(c.mapped, mapped);
    }
    EXPECT_EQ(c.subAfter, sub);
}

INSTANTIATE_TEST_SUITE_P(Rules, LvModeIdMapTest,
                         ::testing::Values(MapCase{"bits_default_5_kind_3", 1, -1, 3, true, 11, 5}, // 5 & 3 = 1
                                           MapCase{"bits_kind_12_shifts", 1, 13, 12, true, 13,
                                                   13}, // (13 & 12) >> 2 = 3
                                           MapCase{"bits_kind_minus1_keeps", 1, 4, -1, true, 14, 4},
                                           MapCase{"bits_other_kind_fails", 1, 4, 5, false, 0, 4},
                                           MapCase{"plain_default_1", 0, -1, -1, true, 11, 1},
                                           MapCase{"plain_kind_3_mod", 0, 5, 3, true, 12, 5},
                                           MapCase{"plain_kind_3_zero_is_3", 0, 6, 3, true, 13, 6},
                                           MapCase{"plain_kind_12", 0, 7, 12, true, 13, 7}, // 7 / 3 + 1
                                           MapCase{"out_of_range_is_1", 0, 9, -1, true, 11, 9},
                                           MapCase{"plain_other_kind_fails", 0, 2, 4, false, 0, 2}),
                         [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

TEST_F(LvModelTablesTest, ModeIdMapMissingEntryOrTableFails)
{
    LvJob job = Job(360);
    int16_t sub = 1;
    int mapped = 0;
    m_tables.SetWords(3000, 1016, {1, 1200, -1, 0});
    // Entry 1200 in table 1016 has kind -1 and no values, so the map fails. Id 1201 is absent, and
    // the last argument 0 points at table 1015, which this test does not install.
    EXPECT_FALSE(LvMapModeId(&m_host, 1200, &sub, &job, 1, &mapped)); // empty entry
    EXPECT_FALSE(LvMapModeId(&m_host, 1201, &sub, &job, 1, &mapped));
    EXPECT_FALSE(LvMapModeId(&m_host, 1200, &sub, &job, 0, &mapped)); // no table 1015
}

} // namespace
