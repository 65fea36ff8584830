#include "LvTransitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LvTestTables.h"

namespace {

TEST(LvRotateSequenceTest, RotatesLeftAndWraps)
{
    int16_t list[4] = {1, 2, 3, 4};
    LvSequence seq{1, 4, list};
    LvRotateSequence(&seq, 1);
    EXPECT_EQ((std::vector<int16_t>{2, 3, 4, 1}), std::vector<int16_t>(list, list + 4));
    LvRotateSequence(&seq, 7);
    EXPECT_EQ((std::vector<int16_t>{1, 2, 3, 4}), std::vector<int16_t>(list, list + 4));
    LvRotateSequence(&seq, -1);
    EXPECT_EQ((std::vector<int16_t>{4, 1, 2, 3}), std::vector<int16_t>(list, list + 4));
}

// The lead-in of mode 202: rows 60 to 63 follow its four passes; body passes
// 15 rows apart with 15 nozzles 4 rows apart meet them from a start of 18.
TEST(LvMatchSeamTest, EveryRowNeedsItsNozzles)
{
    PhaseParams ph{};
    ph.group[0] = 15;
    ph.p = 1;
    const int32_t lead[4] = {60, 61, 62, 63};
    auto body = [](int32_t s) { return std::vector<int32_t>{s, s + 15, s + 30, s + 45}; };
    EXPECT_TRUE(LvMatchSeam(lead, body(18).data(), 4, ph));
    EXPECT_FALSE(LvMatchSeam(lead, body(19).data(), 4, ph)); // row 60: no nozzle lands on it
    ph.group[2] = 4;                                         // the first four nozzles do not count
    EXPECT_FALSE(LvMatchSeam(lead, body(18).data(), 4, ph));
}

// Closing with phase 5, method -500 of mode 259: an odd body pass turns both
// feed sequences by one and feeds 7, an even one feeds 8.
class LvClosingWithPhase5Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LvContext& lv = m_lv.lv;
        m_pass.rowCount = 0;
        m_pass.firstRow = 100;
        lv.pass = &m_pass;
        lv.job.interleave = 1;
        for (int p = 0; p < kLvPhases; ++p) {
            lv.phase[p].p = 1;
            lv.state[p].feed.id = -1;
            lv.state[p].mask.id = -1;
        }
        lv.phase[3].modeId = 259;
        lv.state[3].method = -500;
        lv.state[3].passCount = 2;
        lv.state[3].feedCode = -5;
        lv.state[3].feed = LvSequence{1, 2, m_f3};
        lv.state[5].passCount = 1;
        lv.state[5].feedCode = -5;
        lv.state[5].feed = LvSequence{2, 2, m_f5};
    }
    CLvScratchContext m_lv;
    PassRecord m_pass{};
    int16_t m_f3[2] = {3, 4};
    int16_t m_f5[2] = {1, 2};
};

TEST_F(LvClosingWithPhase5Test, OddBodyPassTurnsTheSequences)
{
    m_lv.lv.sched.pass = 3;
    ASSERT_TRUE(LvClosingStart(&m_lv.lv, 10, 20));
    EXPECT_EQ(107, m_pass.firstRow);
    EXPECT_EQ(107, m_lv.lv.state[3].startRow);
    EXPECT_EQ(4, m_f3[0]);
    EXPECT_EQ(2, m_f5[0]);
    EXPECT_EQ(107 + 4 + 3, m_lv.lv.state[3].rowLimit);
    EXPECT_EQ(m_lv.lv.state[3].rowLimit, m_lv.lv.state[5].startRow);
    EXPECT_EQ(3, m_lv.lv.sched.phase);
    EXPECT_EQ(0, m_lv.lv.sched.pass);
}

TEST_F(LvClosingWithPhase5Test, EvenBodyPassFeedsEight)
{
    m_lv.lv.sched.pass = 4;
    ASSERT_TRUE(LvClosingStart(&m_lv.lv, 10, 20));
    EXPECT_EQ(108, m_pass.firstRow);
    EXPECT_EQ(3, m_f3[0]);
}

TEST_F(LvClosingWithPhase5Test, PositiveMethodIsTheFeed)
{
    m_lv.lv.state[3].method = 12;
    m_lv.lv.sched.pass = 3;
    ASSERT_TRUE(LvClosingStart(&m_lv.lv, 10, 20));
    EXPECT_EQ(112, m_pass.firstRow);
    EXPECT_EQ(3, m_f3[0]);
}

// Closings of the weave modes that count their passes per closing feed: a
// closing phase that does not move the paper (feed code -9) has no such count
// and fails the transition (before, the count divided by the zero feed).
TEST(LvClosingByModeTest, CountPerFeedNeedsAFeed)
{
    for (int32_t modeId : {10, 29, 52, 53, 55, 56, 70}) {
        SCOPED_TRACE("mode " + std::to_string(modeId));
        CLvScratchContext scratch;
        LvContext& lv = scratch.lv;
        PassRecord pass{};
        pass.firstRow = 100;
        lv.pass = &pass;
        lv.job.interleave = 1;
        for (int p = 0; p < kLvPhases; ++p) {
            lv.phase[p].p = 1;
            lv.state[p].feed.id = -1;
            lv.state[p].mask.id = -1;
        }
        lv.phase[3].modeId = modeId;
        lv.state[3].method = 0; // names no rule: the mode id chooses
        lv.state[3].feedCode = -1;
        ASSERT_TRUE(LvClosingStart(&lv, 10, 20));
        EXPECT_EQ(101, pass.firstRow);
        EXPECT_GT(lv.state[3].passCount, 0);
        pass.firstRow = 100;
        lv.state[3].feedCode = -9;
        EXPECT_FALSE(LvClosingStart(&lv, 10, 20));
        EXPECT_EQ(kLvErrSchedule, lv.error);
    }
}

} // namespace
