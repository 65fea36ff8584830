/*
 * Tests the step that picks a weave mode and fills the job from the model tables. LvFillJob first
 * copies the init args into the context, then LvReadModelTables, reading through the fixture host,
 * matches a row of weave table 1101 against the job and derives the interleave, pass counts,
 * lead-out and nozzle layouts into the job, phase and state records. Most tests start from the
 * generated lvres set, overwrite one table with hand-built rows and check whether selection
 * succeeds and what it wrote. A test that selects twice takes a fresh scratch context for the
 * second attempt.
 */
#include "LvWeaveMode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "LvModelTables.h"
#include "LvTestTables.h"

namespace {

// Weave rows of layout 7 (17 words) around the reference row of lvres.
std::vector<int16_t> WeaveTable(const std::vector<std::vector<int16_t>>& rows)
{
    // The first word is the row count; rows follow end to end with no per-row length, so each must
    // already have the 17 words the layout reads.
    std::vector<int16_t> w = {static_cast<int16_t>(rows.size())};
    for (const auto& r : rows)
        w.insert(w.end(), r.begin(), r.end());
    return w;
}
// As the tests below use it: column 0 is the selector, 2 vRes, 3 schedule mode, 4 dot kind, 5 mode
// id, 7 bits per pixel, 8 the divisor of vRes, 9 the lead-out id, 11 page kind, 13 and 14 the
// lead-in start row and escMValue.
const std::vector<int16_t> kReference = {0, 360, 120, 0, -1, 237, -1, 2, 120, -1002, -1, 0, -1, 32767, 16, -1, -1};

class LvWeaveModeTest : public CLvTablesFixture
{
protected:
    // LvReadModelTables works on the job LvFillJob wrote, so a failed fill skips it; m_lv is not
    // reset between calls.
    bool Select(LvInitArgs a)
    {
        if (!LvFillJob(&m_lv.lv, a))
            return false;
        return LvReadModelTables(&m_lv.lv, &m_host);
    }
    CLvScratchContext m_lv;
};

TEST_F(LvWeaveModeTest, ReferenceModeFromTheGeneratedTables)
{
    ASSERT_TRUE(Select(ReferenceArgs()));
    const LvContext& lv = m_lv.lv;
    EXPECT_EQ(237, lv.job.weaveModeId);
    EXPECT_EQ(-1002, lv.job.leadOutId);
    EXPECT_EQ(1, lv.job.interleave);
    EXPECT_EQ(1, lv.job.scheduleMode); // a weave mode forces the phased schedule
    EXPECT_EQ(0xFF, lv.job.dotSizeCode);
    EXPECT_EQ(-1, lv.mode.boundaryByte);
    EXPECT_EQ(32767, lv.job.row.leadInStartRow);
    EXPECT_EQ(16, lv.job.row.escMValue);
    EXPECT_EQ(1, lv.mode.blankSkip);
    // Phase 2 is the body phase whose groups and pass counts the other phases copy.
    EXPECT_EQ(90, lv.phase[2].group[0]);
    EXPECT_EQ(1, lv.phase[2].p);
    EXPECT_EQ(1, lv.phase[2].h);
    EXPECT_EQ(90, lv.phase[1].group[0]); // phases 1 and 3 copy the body
    EXPECT_EQ(-12, lv.state[1].feedCode);
    EXPECT_EQ(-4, lv.state[2].feedCode);
    EXPECT_EQ(-1, lv.state[3].feedCode);
    EXPECT_EQ(0, lv.state[4].passCount);
    EXPECT_EQ(0, lv.job.extraRows);
    EXPECT_EQ(103, lv.job.topFeed);
    EXPECT_EQ(nullptr, lv.pageStart.bytes);
}

struct MatchCase
{
    const char* name;
    std::vector<int16_t> row;
    uint32_t flags;
    int selector;
    bool matches;
};
class LvWeaveRowMatchTest : public LvWeaveModeTest, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P(LvWeaveRowMatchTest, MatchesByTheColumnRules)
{
    const MatchCase& c = GetParam();
    // Table 1101 holds only this row, so success means this row matched.
    m_tables.SetWords(3000, 1101, WeaveTable({c.row}));
    LvInitArgs a = ReferenceArgs();
    a.flags = c.flags;
    a.selector = c.selector;
    EXPECT_EQ(c.matches, Select(a));
}

// Returns kReference with the listed columns replaced, each pair being column index and new value.
std::vector<int16_t> With(std::initializer_list<std::pair<int, int16_t>> changes)
{
    std::vector<int16_t> r = kReference;
    for (const auto& c : changes)
        r[c.first] = c.second;
    return r;
}
// The reference args' flag, checked against column 7 (2): bpp_differs fails without it, while
// column 7 = 0 matches either way.
constexpr uint32_t k2Bit = 1u << 7;

// Selector 2 matches a row for selector 0, column 0 = -1 or flag 12 accepts any selector; flag 4
// needs column 3 = 1; dot kind -4 needs no flag, -8 needs flag 10, 1 and 5 need bit 0; page kind 0
// fails with flag 3, and flag 14 has no column in this layout.
INSTANTIATE_TEST_SUITE_P(
    Columns, LvWeaveRowMatchTest,
    ::testing::Values(MatchCase{"reference", kReference, k2Bit, 0, true},
                      MatchCase{"selector_differs", kReference, k2Bit, 1, false},
                      MatchCase{"selector_2_counts_as_0", kReference, k2Bit, 2, true},
                      MatchCase{"selector_minus1_any", With({{0, -1}}), k2Bit, 1, true},
                      MatchCase{"flag12_any_selector", kReference, k2Bit | 1u << 12, 1, true},
                      MatchCase{"vres_differs", With({{2, 180}}), k2Bit, 0, false},
                      MatchCase{"schedule_mode_1_row", With({{3, 1}}), k2Bit | 1u << 4, 0, true},
                      MatchCase{"schedule_mode_differs", kReference, k2Bit | 1u << 4, 0, false},
                      MatchCase{"dot_kind_minus4_no_flag10", With({{4, -4}}), k2Bit, 0, true},
                      MatchCase{"dot_kind_minus8_needs_flag10", With({{4, -8}}), k2Bit, 0, false},
                      MatchCase{"dot_kind_1_needs_bit0", With({{4, 1}}), k2Bit, 0, false},
                      MatchCase{"dot_kind_1_bit0", With({{4, 1}}), k2Bit | 1u, 0, true},
                      MatchCase{"dot_kind_5_bit0", With({{4, 5}}), k2Bit | 1u, 0, true},
                      MatchCase{"dot_kind_4_bit0_differs", With({{4, 4}}), k2Bit | 1u, 0, false},
                      MatchCase{"dot_kind_other", With({{4, 2}}), k2Bit, 0, false},
                      MatchCase{"bpp_differs", kReference, 0, 0, false},
                      MatchCase{"bpp_0_any", With({{7, 0}}), 0, 0, true},
                      MatchCase{"page_kind_0_needs_plain_page", kReference, k2Bit | 1u << 3, 0, false},
                      MatchCase{"page_kind_other_needs_kind", With({{11, 3}}), k2Bit | 1u << 8, 0, true},
                      MatchCase{"page_kind_minus1_any", With({{11, -1}}), k2Bit | 1u << 8, 0, true},
                      MatchCase{"layout_7_has_no_flag_for_bit14", kReference, k2Bit | 1u << 14, 0, false}),
    [](const ::testing::TestParamInfo<MatchCase>& i) { return std::string(i.param.name); });

TEST_F(LvWeaveModeTest, FirstMatchingRowWins)
{
    // The first row differs in column 1 (720) and is skipped; the third would also match, so 237
    // shows the earliest matching row is taken.
    m_tables.SetWords(3000, 1101, WeaveTable({With({{1, 720}, {5, 1}}), kReference, With({{5, 3}})}));
    ASSERT_TRUE(Select(ReferenceArgs()));
    EXPECT_EQ(237, m_lv.lv.job.weaveModeId);
}

struct InterleaveCase
{
    const char* name;
    int vRes;
    int16_t divisor;
    bool ok;
    int interleave;
};
class LvInterleaveTest : public LvWeaveModeTest, public ::testing::WithParamInterface<InterleaveCase>
{
};

TEST_P(LvInterleaveTest, StaysWithin1To32)
{
    const InterleaveCase& c = GetParam();
    // vRes goes into both the row and the args so the row still matches; the interleave is vRes /
    // divisor, e.g. 1440 / 180 = 8, and must land in 1 to 32, so 2970 / 90 = 33 and 120 / 360 = 0
    // are refused, as are zero and negative divisors.
    m_tables.SetWords(3000, 1101, WeaveTable({With({{2, static_cast<int16_t>(c.vRes)}, {8, c.divisor}})}));
    LvInitArgs a = ReferenceArgs();
    a.vRes = c.vRes;
    ASSERT_EQ(c.ok, Select(a));
    if (c.ok) {
        EXPECT_EQ(c.interleave, m_lv.lv.job.interleave);
        EXPECT_EQ(c.interleave, m_lv.lv.phase[2].interleave);
    }
}

INSTANTIATE_TEST_SUITE_P(Divisors, LvInterleaveTest,
                         ::testing::Values(InterleaveCase{"one", 120, 120, true, 1},
                                           InterleaveCase{"eight", 1440, 180, true, 8},
                                           InterleaveCase{"thirty_two", 2880, 90, true, 32},
                                           InterleaveCase{"thirty_three_refused", 2970, 90, false, 0},
                                           InterleaveCase{"zero_divisor_refused", 720, 0, false, 0},
                                           InterleaveCase{"negative_divisor_refused", 720, -90, false, 0},
                                           InterleaveCase{"below_one_refused", 120, 360, false, 0}),
                         [](const ::testing::TestParamInfo<InterleaveCase>& i) { return std::string(i.param.name); });

TEST_F(LvWeaveModeTest, ModeZeroHasInterleave1AndNoTopFeed)
{
    // Mode id 0 is accepted with divisor 0, which a weave mode refuses, and yields the plain
    // schedule 0, interleave 1 and no top feed.
    m_tables.SetWords(3000, 1101, WeaveTable({With({{5, 0}, {8, 0}})}));
    ASSERT_TRUE(Select(ReferenceArgs()));
    EXPECT_EQ(1, m_lv.lv.job.interleave);
    EXPECT_EQ(0, m_lv.lv.job.scheduleMode);
    EXPECT_EQ(0, m_lv.lv.job.topFeed);
    EXPECT_EQ(-1, m_lv.lv.job.param8);
}

struct PassCase
{
    const char* name;
    int g1, g2, tableH, overrideH, modeId, selector;
    int p, h;
};
class LvDerivePassesTest : public ::testing::TestWithParam<PassCase>
{
};

// LvDerivePasses works on the PhaseParams alone, so no tables or context are involved.
TEST_P(LvDerivePassesTest, DerivesPAndH)
{
    const PassCase& c = GetParam();
    PhaseParams ph{};
    ph.group[0] = c.g1;
    ph.group[1] = c.g2;
    ph.tableH = c.tableH;
    ph.overrideH = c.overrideH;
    ph.modeId = c.modeId;
    LvDerivePasses(&ph, c.selector);
    EXPECT_EQ(c.p, ph.p);
    EXPECT_EQ(c.h, ph.h);
}

// table_value takes tableH 4 as it is. Without it p is group[1] / group[0] + 1, e.g. 30 / 10 + 1 =
// 4, and 1 when group[0] is 0 or group[1] is smaller. With selector 1 and equal groups p is 2, and
// h is 1 for mode 107 but 2 for mode 108. overrideH 2 sets h while p stays 4.
INSTANTIATE_TEST_SUITE_P(Counts, LvDerivePassesTest,
                         ::testing::Values(PassCase{"table_value", 10, 30, 4, -1, 200, 0, 4, 4},
                                           PassCase{"group1_zero", 0, 30, -1, -1, 200, 0, 1, 1},
                                           PassCase{"group2_smaller", 30, 10, -1, -1, 200, 0, 1, 1},
                                           PassCase{"ratio_plus_1", 10, 30, -1, -1, 200, 0, 4, 4},
                                           PassCase{"selector1_old_mode_2_is_1", 10, 10, -1, -1, 107, 1, 2, 1},
                                           PassCase{"selector1_new_mode_keeps_2", 10, 10, -1, -1, 108, 1, 2, 2},
                                           PassCase{"override", 10, 30, -1, 2, 200, 0, 4, 2}),
                         [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

struct LeadOutCase
{
    const char* name;
    int16_t leadOut;
    int16_t extra; // model parameter 16
    bool longer;   // still longer than its window afterwards
    int windowFirst;
    int feed3;
    int groups4;
    int row = -1; // the lead-out row id the -200 rules go by
};
class LvLeadOutTest : public LvWeaveModeTest, public ::testing::WithParamInterface<LeadOutCase>
{
};

TEST_P(LvLeadOutTest, LongPagesTakeTheLeadOutRule)
{
    const LeadOutCase& c = GetParam();
    m_tables.SetWords(3000, 1101, WeaveTable({With({{9, c.leadOut}})}));
    // Word 0 precedes the parameters, so index 17 holds model parameter 16.
    std::vector<int16_t> params = m_tables.Words(3000, 1001);
    params[17] = c.extra;
    m_tables.SetWords(3000, 1001, params);
    // Lead-out rows of ten words follow the first word; row 1 begins with 40, which the row-1
    // cases expect as phase 4's first group.
    m_tables.SetWords(1001, 105, {10, 0, 0, 0, 0, -1, -1, 100, -1, 0, 0, 40, 0, 0, 0, -1, -1, 100, -1, 0, 0});
    LvInitArgs a = ReferenceArgs();
    // The extension carries 1500, which the -1002 and -1001 cases expect as windowFirstRow; the
    // others expect 1000, the args' pageRows.
    LvInitExtData0 data{1500, -1};
    LvInitExt ext{0, &data};
    a.ext = &ext;
    ASSERT_TRUE(Select(a));
    const LvContext& lv = m_lv.lv;
    EXPECT_EQ(c.longer ? 1 : 0, lv.mode.longerThanWindow);
    EXPECT_EQ(c.windowFirst, lv.job.windowFirstRow);
    EXPECT_EQ(c.feed3, lv.state[3].feedCode);
    EXPECT_EQ(c.groups4, lv.phase[4].group[0]);
    // A phase 4 that gets groups runs kLvUnlimited passes; without groups it has none.
    EXPECT_EQ(c.groups4 ? kLvUnlimited : 0, lv.state[4].passCount);
    if (c.row >= 0) {
        EXPECT_EQ(c.row, lv.job.leadOutId);
    }
}

// -1002 sets phase 3's feed code to -4 unless parameter 16 adds rows; -1001 leaves it at -1. -999
// and 1 both pick row 1, which makes the page longer than its window and gives phase 4 its 40, yet
// only the -999 form also sets feed code -4.
INSTANTIATE_TEST_SUITE_P(Ids, LvLeadOutTest,
                         ::testing::Values(LeadOutCase{"minus1002_whole_page", -1002, 0, false, 1500, -4, 0},
                                           LeadOutCase{"minus1002_with_extra_rows", -1002, 30, false, 1500, -1, 0},
                                           LeadOutCase{"minus1001_keeps_phase3", -1001, 0, false, 1500, -1, 0},
                                           // -1000 + n selects row n, and the lead-out rules go by n.
                                           LeadOutCase{"minus999_row_1", -999, 0, true, 1000, -4, 40, 1},
                                           LeadOutCase{"row_1", 1, 0, true, 1000, -1, 40, 1},
                                           LeadOutCase{"none", -1, 0, false, 1000, -1, 0}),
                         [](const ::testing::TestParamInfo<LeadOutCase>& i) { return std::string(i.param.name); });

TEST_F(LvWeaveModeTest, LeadOutRowMissingFails)
{
    // Lead-out 3 names a row the lead-out table lacks, and selection fails.
    m_tables.SetWords(3000, 1101, WeaveTable({With({{9, 3}})}));
    LvInitArgs a = ReferenceArgs();
    LvInitExtData0 data{1500, -1};
    LvInitExt ext{0, &data};
    a.ext = &ext;
    EXPECT_FALSE(Select(a));
}

TEST_F(LvWeaveModeTest, MappedModeIdsGoThroughTable1015)
{
    m_tables.SetWords(3000, 1101, WeaveTable({With({{5, 1200}})}));
    // Mode 1200 is unknown until table 1015 lists it.
    EXPECT_FALSE(Select(ReferenceArgs()));
    m_tables.SetWords(3000, 1015, {1, 1200, -1, 2, 237, 12});
    // A fresh context keeps nothing from the failed attempt.
    CLvScratchContext fresh;
    ASSERT_TRUE(LvFillJob(&fresh.lv, ReferenceArgs()));
    ASSERT_TRUE(LvReadModelTables(&fresh.lv, &m_host));
    EXPECT_EQ(237, fresh.lv.job.weaveModeId); // sub-index 5 is out of range: value 1
}

// Every table the reference configuration reads, removed or cut in turn.
TEST_F(LvWeaveModeTest, MissingOrShortTablesFailCleanly)
{
    // Each table of the generated set is cut to 0, 1, half and all but two, then removed; the five
    // needed tables must make selection fail every time, and every other table must be optional.
    const CLvTableSet full = m_tables;
    const std::vector<std::pair<uint16_t, uint16_t>> needed = {
        {3000, 1001}, {3000, 1014}, {3000, 1101}, {1001, 1}, {1001, 107}};
    for (const auto& key : full.Keys()) {
        const bool isNeeded = std::find(needed.begin(), needed.end(), key) != needed.end();
        const size_t size = full.Find(key.first, key.second)->size();
        std::vector<size_t> cuts = {0, 1, size / 2, size - 2};
        for (size_t cut : cuts) {
            m_tables = full;
            m_tables.Truncate(key.first, key.second, cut);
            CLvScratchContext lv;
            ASSERT_TRUE(LvFillJob(&lv.lv, ReferenceArgs()));
            EXPECT_EQ(!isNeeded, LvReadModelTables(&lv.lv, &m_host))
                << "table " << key.first << "/" << key.second << " cut to " << cut;
        }
        m_tables = full;
        m_tables.Remove(key.first, key.second);
        CLvScratchContext lv;
        ASSERT_TRUE(LvFillJob(&lv.lv, ReferenceArgs()));
        EXPECT_EQ(!isNeeded, LvReadModelTables(&lv.lv, &m_host))
            << "table " << key.first << "/" << key.second << " removed";
    }
}

TEST_F(LvWeaveModeTest, NozzleLayoutChainWithoutEndMarkerIsMissing)
{
    // Dot kind -8 with flag 10 sends the phases through layout table 1001/106: mode 237, then 6
    // and 15, then six 15-word blocks, one per phase, the chain ending at -1.
    m_tables.SetWords(3000, 1101, WeaveTable({With({{4, -8}})}));
    std::vector<int16_t> layout = {237, 6, 15};
    for (int p = 0; p < 6; ++p) {
        std::vector<int16_t> g = {90, 0, 0, 0, 0, -1, -12, -1, -1, -1, 100, -1, -1, 0, 0};
        layout.insert(layout.end(), g.begin(), g.end());
    }
    LvInitArgs a = ReferenceArgs();
    a.flags |= 1u << 10;
    m_tables.SetWords(1001, 106, layout);
    // Without the closing -1 the layout counts as missing and selection fails.
    EXPECT_FALSE(Select(a));
    layout.push_back(-1);
    m_tables.SetWords(1001, 106, layout);
    CLvScratchContext fresh;
    ASSERT_TRUE(LvFillJob(&fresh.lv, a));
    ASSERT_TRUE(LvReadModelTables(&fresh.lv, &m_host));
    EXPECT_EQ(90, fresh.lv.phase[0].group[0]);
    // Phase 5's pass count is left for the engine to compute.
    EXPECT_EQ(kLvPassesToCompute, fresh.lv.state[5].passCount);
}

// Counts no print head has are refused where the mode rows are read, in the
// mode table and in the nozzle layouts: a nozzle group, or a phase's groups
// together, past 1440 nozzles (the shipped models' largest head has 90), a
// phase's own pass count past 1024 (theirs take at most 4). At the limits,
// and with counts the engine computes or leaves open, the rows are taken.
TEST_F(LvWeaveModeTest, CountsNoHeadHasAreRefused)
{
    struct Edit
    {
        int word;
        int16_t value;
    };
    struct CountCase
    {
        const char* name;
        int phase; // -1: the mode row of the reference mode; else that phase's nozzle layout
        std::vector<Edit> edits;
        bool taken;
    };
    // In the mode row, words 0, 1 and 12 are group counts and word 15 the lead-in passes; in a
    // layout block, words 0 and 3 are groups and word 9 the pass count, where -2 leaves it
    // unlimited.
    const CountCase cases[] = {
        {"group 1 at the limit", -1, {{0, 1440}}, true},
        {"group 1 past the limit", -1, {{0, 1441}}, false},
        {"group 5 past the limit", -1, {{12, 1441}}, false},
        {"groups 1 and 2 at the limit together", -1, {{0, 1000}, {1, 440}}, true},
        {"groups 1 and 2 past the limit together", -1, {{0, 1000}, {1, 441}}, false},
        {"lead-in of 1024 passes", -1, {{15, 1024}}, true},
        {"lead-in of 1025 passes", -1, {{15, 1025}}, false},
        {"lead-in of 32767 passes", -1, {{15, 32767}}, false},
        {"layout phase 3 of 1024 passes", 3, {{9, 1024}}, true},
        {"layout phase 3 of 1025 passes", 3, {{9, 1025}}, false},
        {"layout phase 2 unlimited", 2, {{9, -2}}, true},
        {"layout phase 5 head past the limit", 5, {{0, 1441}}, false},
        {"layout phase 0 groups past the limit together", 0, {{0, 1400}, {3, 41}}, false},
    };
    const CLvTableSet lvres = m_tables;
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_tables = lvres;
        LvInitArgs a = ReferenceArgs();
        if (c.phase >= 0) {
            m_tables.SetWords(3000, 1101, WeaveTable({With({{4, -8}})}));
            std::vector<int16_t> layout = {237, 6, 15};
            for (int p = 0; p < 6; ++p) {
                std::vector<int16_t> g = {90, 0, 0, 0, 0, -1, -12, -1, -1, -1, 100, -1, -1, 0, 0};
                for (const Edit& e : c.edits)
                    if (p == c.phase)
                        g[e.word] = e.value;
                layout.insert(layout.end(), g.begin(), g.end());
            }
            layout.push_back(-1);
            m_tables.SetWords(1001, 106, layout);
            a.flags |= 1u << 10;
        } else {
            // Word 0 of table 1001/1 is the row width and rows are indexed by mode id, so mode 237
            // starts at 1 + 237 * width.
            std::vector<int16_t> modes = m_tables.Words(1001, 1);
            for (const Edit& e : c.edits)
                modes[1 + 237 * modes[0] + e.word] = e.value;
            m_tables.SetWords(1001, 1, modes);
        }
        CLvScratchContext fresh;
        ASSERT_TRUE(LvFillJob(&fresh.lv, a));
        EXPECT_EQ(c.taken, LvReadModelTables(&fresh.lv, &m_host));
    }
}

// Model parameter 7 = 1: rows of 10 words lead through tables 1106 and 1107.
TEST_F(LvWeaveModeTest, SelectorPathReadsModesAndPageStartData)
{
    std::vector<int16_t> params = m_tables.Words(3000, 1001);
    // Word 0 precedes the parameters, so parameter 7 sits at index 8.
    params[1 + 7] = 1;
    m_tables.SetWords(3000, 1001, params);
    // Table 1105 stands in for the weave rows: two rows of ten words. The first takes selector 1
    // only, so with selector 0 the second row, ending in 0, matches, and row 0 of 1106 supplies
    // mode 237.
    m_tables.SetWords(3000, 1105, {2,  1,   360, 120, 0,  -1, 2, 0, 0, 0, 1, // selector 1 only
                                   -1, 360, 120, 0,   -1, 2,  0, 0, 0, 0});
    // Row 0: mode ids (other, page kind, lead-out, bit 10), divisor, -, -, -,
    // page-start row, dot-size row, boundary byte.
    m_tables.SetWords(3000, 1106, {11, 237, 5, -1, 6, 120, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Row 0 of 1106 names page-start row 0 and dot-size row 1 of this table, which give the three
    // page-start bytes and dot-size code 9.
    m_tables.SetWords(3000, 1107, {4, 3, 0x1B, 0x40, 0x7F, 2, 9, 0, 0});
    ASSERT_TRUE(Select(ReferenceArgs()));
    const LvJob& job = m_lv.lv.job;
    EXPECT_EQ(237, job.weaveModeId);
    EXPECT_EQ(1, job.interleave);
    EXPECT_EQ(7, m_lv.lv.mode.boundaryByte);
    ASSERT_EQ(3, job.pageStartDataCount);
    EXPECT_EQ(0x7F, job.pageStartData[2]);
    EXPECT_EQ(9, job.dotSizeCode);
    // On this path table 1107 is required: without it selection fails.
    m_tables.Remove(3000, 1107);
    CLvScratchContext fresh;
    ASSERT_TRUE(LvFillJob(&fresh.lv, ReferenceArgs()));
    EXPECT_FALSE(LvReadModelTables(&fresh.lv, &m_host));
}

} // namespace
