#include "LvPassWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "LvBandBuffer.h"
#include "LvInstance.h"
#include "LvPassRows.h"
#include "LvTestTables.h"

namespace {

// The reference mode: 2 bits per pixel, one horizontal pass, full units, a
// 64-byte row widened to 68: trimming works in 2-byte steps on a 16-pixel grid.
class LvPassWindowTest : public CLvTablesFixture
{
protected:
    void SetUp() override
    {
        CLvTablesFixture::SetUp();
        m_lv = LvBuildContext(LvReferenceArgs(), &m_host);
        ASSERT_NE(nullptr, m_lv);
    }
    void TearDown() override { LvDestroyContext(m_lv); }
    // Rows 0 to 89 with ink in bytes [from, to) of row `inkRow` only.
    void Band(int inkRow, int from, int to)
    {
        std::vector<uint8_t> rows(64 * 90, 0);
        for (int b = from; b < to; ++b)
            rows[inkRow * 64 + b] = 0x40;
        LvRaster2 band{0, 64, 0, 90, {rows.data()}};
        ASSERT_TRUE(LvAddBand(m_lv, &band, 0, 0));
        ASSERT_TRUE(LvLayoutPass(m_lv));
    }
    LvContext* m_lv = nullptr;
};

TEST_F(LvPassWindowTest, CutsBlankBytesOnThePositionGrid)
{
    Band(5, 10, 21);
    int32_t position = -1;
    EXPECT_EQ(90 * 14, LvTrimPass(m_lv, 0, &position));
    EXPECT_EQ(8, m_lv->pass->leftOffset); // 10 moved back to the 16-pixel grid
    EXPECT_EQ(46, m_lv->pass->rightCut);  // 47 blank bytes, in 2-byte steps
    EXPECT_EQ(14, m_lv->pass->width);
    EXPECT_EQ(32, position);
}

TEST_F(LvPassWindowTest, BlankPassHasNoWidth)
{
    Band(0, 0, 0);
    int32_t position = -1;
    EXPECT_EQ(0, LvTrimPass(m_lv, 0, &position));
    EXPECT_EQ(0, m_lv->pass->width);
    EXPECT_EQ(68, m_lv->pass->leftOffset);
    EXPECT_EQ(0, position);
}

// A fixed width on the first pass: at least that width from the row start,
// and never less than the ink (a cut dot would be lost: the pass completes
// its rows).
TEST_F(LvPassWindowTest, FixedWidthWidensTheFirstPass)
{
    struct Case
    {
        int inkRow, from, to;
        int32_t raw, rightCut;
    } const cases[] = {{0, 0, 0, 90 * 20, 48},    // a blank page: the fixed width
                       {7, 30, 41, 90 * 42, 26}}; // ink beyond it: 27 blank bytes after it, in 2-byte steps
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        TearDown();
        SetUp();
        m_lv->options.fixedWidth = 20;
        Band(c.inkRow, c.from, c.to);
        int32_t position = -1;
        EXPECT_EQ(c.raw, LvTrimPass(m_lv, 0, &position));
        EXPECT_EQ(0, m_lv->pass->leftOffset);
        EXPECT_EQ(c.rightCut, m_lv->pass->rightCut);
        EXPECT_EQ(0, position);
    }
}

TEST_F(LvPassWindowTest, CompressesWhenSmaller)
{
    Band(5, 0, 64); // one row of equal bytes: runs pack well
    int32_t position = 0;
    LvChooseCompression(m_lv, 0, &position);
    EXPECT_EQ(1, m_lv->pass->compress);
    EXPECT_LT(LvEstimatePacked(m_lv, 0, INT64_MAX), 90 * m_lv->pass->width);
}

} // namespace
