/*
 * Tests the scheduler at three levels: the feed one phase gives for a pass under each feed code,
 * the sum of feeds over a range of passes, and the full pass order of a page built from the lvres
 * tables. The two free-standing tests fill a scratch context by hand and call LvFeedStep or
 * LvFeedSum directly. LvSchedulerTest instead builds a real context and walks LvAdvancePass,
 * recording the phase and first row of each pass, until the scheduler reports the page done.
 */
#include "LvScheduler.h"

#include <gtest/gtest.h>

#include <vector>

#include "LvInstance.h"
#include "LvTestTables.h"

namespace {

struct FeedCase
{
    const char* name;
    int phase;
    int code;
    std::vector<int32_t> feeds; // passes 0, 1, 2, ...; empty: error 8
};
class LvFeedStepTest : public ::testing::TestWithParam<FeedCase>
{
};

TEST_P(LvFeedStepTest, FeedsOfTheCode)
{
    const FeedCase& c = GetParam();
    CLvScratchContext s;
    LvContext& lv = s.lv;
    int16_t seq[2] = {5, 3};
    // Each phase gets its own group size, 10 plus its index, so a result shows whose group was
    // taken: "body_group1" (phase 2, code -4) expects 12, "lead_out_group1" expects 14, while
    // "closing_as_body" in phase 3 expects phase 2's 12.
    for (int p = 0; p < kLvPhases; ++p) {
        lv.phase[p].group[0] = 10 + p;
        lv.phase[p].p = 4;
        lv.state[p].feedCode = -1;
    }
    lv.state[2].feedCode = -8;
    lv.state[4].passCount = 0;
    lv.state[1].passCount = 3;
    lv.state[5].passCount = kLvUnlimited;
    lv.state[c.phase].feedCode = c.code;
    // With p set to 4 above, code -6 feeds 1 every fourth pass: at pass 0 in phase 2, but at pass
    // 3 in phase 1.
    lv.state[c.phase].feed = LvSequence{1, 2, seq};
    if (c.code == -7 && c.phase == 2) { // a ring of references: 2 -> 1 -> 2
        lv.state[1].feedCode = -11;
        lv.state[2].passCount = 1;
    }
    std::vector<int32_t> got;
    int32_t f = 0;
    // At least one call is made even when no feeds are expected, so the failing case is still
    // exercised; the loop stops at the first failure, so got holds only the feeds that succeeded.
    for (int k = 0; k < static_cast<int>(c.feeds.empty() ? 1 : c.feeds.size()); ++k) {
        if (!LvFeedStep(&lv, k, c.phase, &f))
            break;
        got.push_back(f);
    }
    EXPECT_EQ(c.feeds, got);
    if (c.feeds.empty()) {
        EXPECT_EQ(kLvErrTables, lv.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LvFeedStepTest,
    ::testing::Values(FeedCase{"one", 2, -1, {1, 1}}, FeedCase{"three", 2, -2, {3}}, FeedCase{"five", 2, -3, {5}},
                      FeedCase{"body_group1", 2, -4, {12, 12}}, FeedCase{"closing_as_body", 3, -4, {12}},
                      FeedCase{"lead_out_group1", 4, -4, {14}}, FeedCase{"lead_in_minus4", 0, -4, {}},
                      FeedCase{"sequence", 2, -5, {5, 3, 5, 3}}, FeedCase{"every_p_th", 2, -6, {1, 0, 0, 0, 1, 0}},
                      FeedCase{"every_p_th_phase1", 1, -6, {0, 0, 0, 1, 0, 0}}, FeedCase{"earlier_phase", 3, -7, {1}},
                      FeedCase{"later_phase", 3, -11, {1}}, FeedCase{"ring_of_references", 2, -7, {}},
                      FeedCase{"phase0_earlier", 0, -7, {}}, FeedCase{"own_group1", 3, -8, {13}},
                      FeedCase{"still", 2, -9, {0, 0}}, FeedCase{"still_12", 2, -12, {0}},
                      FeedCase{"unknown", 2, -10, {}}),
    [](const ::testing::TestParamInfo<FeedCase>& i) { return std::string(i.param.name); });

TEST(LvFeedSumTest, SumsConstantAndSequenceFeeds)
{
    CLvScratchContext s;
    LvContext& lv = s.lv;
    int16_t seq[3] = {5, 3, 1};
    lv.state[2].feedCode = -5;
    lv.state[2].feed = LvSequence{1, 3, seq};
    lv.state[3].feedCode = -2;
    int32_t sum = -1;
    // Sequence 5, 3, 1 over passes 1 to 4 (the end is exclusive) gives 3 + 1 + 5 + 3 = 12;
    // constant code -2 feeds 3 per pass; an end below the start sums to 0.
    ASSERT_TRUE(LvFeedSum(&lv, 1, 5, 2, &sum));
    EXPECT_EQ(3 + 1 + 5 + 3, sum);
    ASSERT_TRUE(LvFeedSum(&lv, 0, 1000000, 3, &sum));
    EXPECT_EQ(3000000, sum);
    ASSERT_TRUE(LvFeedSum(&lv, 4, 2, 3, &sum));
    EXPECT_EQ(0, sum);
}

// First rows of the passes of a page, phase by phase, on lvres modes.
class LvSchedulerTest : public CLvTablesFixture
{
protected:
    void TearDown() override { LvDestroyContext(m_lv); }
    // (phase, first row) of every pass until the scheduler reports the page end.
    std::vector<std::pair<int, int32_t>> Passes(LvInitArgs a)
    {
        m_lv = LvBuildContext(a, &m_host);
        EXPECT_NE(nullptr, m_lv);
        std::vector<std::pair<int, int32_t>> passes;
        if (!m_lv)
            return passes;
        // The loop records the current pass before advancing, so the first pass is included; the
        // 1000-pass cap ends a schedule that never reports the page done.
        m_lv->mode.endOfPage = 1;
        do {
            passes.emplace_back(m_lv->sched.phase, m_lv->pass->firstRow);
        } while (LvAdvancePass(m_lv) && passes.size() < 1000);
        EXPECT_EQ(kLvErrPageDone, m_lv->error);
        return passes;
    }
    LvContext* m_lv = nullptr;
};

TEST_F(LvSchedulerTest, ReferenceModeBodyThenOneClosingPass)
{
    LvInitArgs a = LvReferenceArgs();
    a.pageRows = 400;
    // Four 90-row body passes at feed 90, then one closing pass starting at 310 = 400 - 90, so its
    // last row is 399.
    const std::vector<std::pair<int, int32_t>> expected = {{2, 0}, {2, 90}, {2, 180}, {2, 270}, {3, 310}};
    EXPECT_EQ(expected, Passes(a));
}

TEST_F(LvSchedulerTest, InterleavedModeStartsAboveThePaperAndClosesAtTheBodyFeed)
{
    LvInitArgs a = LvReferenceArgs();
    a.hRes = a.vRes = 720;
    a.flags = 0;
    a.pageRows = 200;
    const std::vector<std::pair<int, int32_t>> passes = Passes(a);
    ASSERT_GE(passes.size(), 6u);
    EXPECT_EQ((std::pair<int, int32_t>{2, -45}), passes.front());
    int closing = 0;
    for (size_t i = 1; i < passes.size(); ++i) {
        EXPECT_EQ(15, passes[i].second - passes[i - 1].second) << "pass " << i;
        closing += passes[i].first == 3;
    }
    EXPECT_EQ(4, closing);
    // The body stops before the closing start (200 - 4 x 14); the last pass still reaches row 199.
    EXPECT_LT(passes[passes.size() - 5].second, 200 - 56);
    // The last closing pass starts at most 56 rows above row 196, so it reaches the page's last
    // rows.
    EXPECT_GE(passes.back().second + 4 * 14, 199 - 3);
}

TEST_F(LvSchedulerTest, ShortPageStartsInTheClosingPhase)
{
    LvInitArgs a = LvReferenceArgs();
    a.pageRows = 50;
    // A 50-row page is shorter than one 90-row pass: its only pass is a closing one from row -40,
    // whose rows end at 49.
    const std::vector<std::pair<int, int32_t>> expected = {{3, -40}};
    EXPECT_EQ(expected, Passes(a));
}

} // namespace
