/*
 * Tests the band buffer: LvCopyForward and LvCopyMirrored, which copy one plane's source bytes
 * into a fixed-size row and report its leading and trailing zero bytes plus a blank flag, and
 * LvAddBand, which stores bands of rows into row slots of a built context. The copy tests run on
 * plain vectors. The band tests build a context from the reference arguments through
 * CLvTablesFixture, add bands, then look at the slots found by LvFindRowSlot, the schedule's last
 * written row and the job's window. Each band test builds in its body, and TearDown destroys that
 * context.
 */
#include "LvBandBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "LvInstance.h"
#include "LvTestTables.h"

namespace {

// One forward copy: src is placed from byte left plus bits of shift into a 6-byte row, and row,
// leading, trailing and blank are the expected outputs. In "whole_bytes_and_bits", bits 12 is one
// whole byte plus 4 bits, so with left 1 the 0x80 lands as 0x08 in byte 2 and the 0x01 as 0x10 in
// byte 4, leaving 2 zero bytes in front and 1 behind.
struct CopyCase
{
    const char* name;
    std::vector<uint8_t> src;
    int left, bits;
    std::vector<uint8_t> row; // 6 bytes
    int leading, trailing, blank;
};
class LvCopyForwardTest : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(LvCopyForwardTest, PlacesAndCounts)
{
    const CopyCase& c = GetParam();
    // The 0xEE fill shows which bytes the copy leaves untouched: in "all_zero" every byte is still
    // 0xEE while leading and trailing both count the whole 6 bytes.
    std::vector<uint8_t> row(6, 0xEE); // a reused row
    // Starting the outputs at -1 makes an output the call never writes fail the checks.
    int32_t lead = -1, trail = -1, blank = -1;
    ASSERT_TRUE(LvCopyForward(row.data(), 6, c.src.data(), c.left, static_cast<int32_t>(c.src.size()), c.bits, &lead,
                              &trail, &blank));
    EXPECT_EQ(c.row, row);
    EXPECT_EQ(c.leading, lead);
    EXPECT_EQ(c.trailing, trail);
    EXPECT_EQ(c.blank, blank);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LvCopyForwardTest,
    ::testing::Values(CopyCase{"plain", {0x00, 0x12, 0x00}, 1, 0, {0, 0, 0x12, 0, 0, 0}, 2, 3, 0},
                      CopyCase{"bit_position_3", {0xFF}, 0, 3, {0x1F, 0xE0, 0, 0, 0, 0}, 0, 4, 0},
                      CopyCase{"whole_bytes_and_bits", {0x80, 0x01}, 1, 12, {0, 0, 0x08, 0x00, 0x10, 0}, 2, 1, 0},
                      // A blank row is never read (its plane is blank): nothing is written.
                      CopyCase{"all_zero", {0, 0, 0}, 1, 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 6, 6, 1}),
    [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

// Four source bytes fill a 4-byte row only at left 0 with no shift. A left of 1 needs a fifth
// byte, and a 1-bit shift pushes its low bits into a fifth byte. For the mirrored copy, the
// padding of 1 (third argument) has the same effect.
TEST(LvCopyTest, RowsThatDoNotFitFail)
{
    std::vector<uint8_t> row(4);
    const uint8_t src[4] = {1, 2, 3, 4};
    int32_t lead, trail, blank;
    EXPECT_TRUE(LvCopyForward(row.data(), 4, src, 0, 4, 0, &lead, &trail, &blank));
    EXPECT_FALSE(LvCopyForward(row.data(), 4, src, 1, 4, 0, &lead, &trail, &blank));
    EXPECT_FALSE(LvCopyForward(row.data(), 4, src, 0, 4, 1, &lead, &trail, &blank)); // the shifted-out bits
    EXPECT_FALSE(LvCopyMirrored(row.data(), 4, 1, src, 0, 4, 0, 1, &lead, &trail, &blank));
}

// Every byte value at both depths against the pixels read one by one.
TEST(LvCopyTest, MirroredBytesReverseEveryPixel)
{
    // Source byte b sits at index b, so after mirroring the whole 256-byte row it must appear at
    // index 255 - b.
    std::vector<uint8_t> src(256);
    for (int b = 0; b < 256; ++b)
        src[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    for (int bpp : {1, 2}) {
        std::vector<uint8_t> row(256);
        int32_t lead = 0, trail = 0, blank = 0;
        ASSERT_TRUE(LvCopyMirrored(row.data(), 256, 0, src.data(), 0, 256, 0, bpp, &lead, &trail, &blank));
        for (int b = 0; b < 256; ++b) {
            int expected = 0;
            // Moves pixel i, counted from the low bits, to the i-th slot from the high bits. For
            // example, 0x1B at 2 bits per pixel (pixels 3,2,1,0 from the low end) becomes 0xE4,
            // the value checked again in the next test.
            for (int i = 0; i < 8 / bpp; ++i)
                expected |= ((b >> (bpp * i)) & ((1 << bpp) - 1)) << (8 - bpp * (i + 1));
            EXPECT_EQ(expected, row[static_cast<size_t>(255 - b)]) << "byte " << b << " at " << bpp << " bits";
        }
    }
}

TEST(LvCopyTest, MirroredRowsReverseThePixels)
{
    std::vector<uint8_t> row(4, 0xEE);
    const uint8_t one[1] = {0x01}, two[1] = {0x1B};
    int32_t lead, trail, blank;
    // Padding 1 and left 1 put the only mirrored byte at index 4 - 1 - 1 - 1 = 1. The 0x01 pixel
    // at 1 bit becomes 0x80, and the other bytes are zeroed rather than left at 0xEE, so there is
    // 1 zero byte in front and 2 behind.
    ASSERT_TRUE(LvCopyMirrored(row.data(), 4, 1, one, 1, 1, 0, 1, &lead, &trail, &blank));
    EXPECT_EQ((std::vector<uint8_t>{0, 0x80, 0, 0}), row); // padding 1 and left 1 at the right end
    EXPECT_EQ(2, trail);
    EXPECT_EQ(1, lead);
    ASSERT_TRUE(LvCopyMirrored(row.data(), 4, 0, two, 0, 1, 0, 2, &lead, &trail, &blank));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0xE4}), row);
    const uint8_t zero[2] = {0, 0};
    // An all-zero source gives leading and trailing counts equal to the full row of 4 and sets the
    // blank flag.
    ASSERT_TRUE(LvCopyMirrored(row.data(), 4, 0, zero, 0, 2, 0, 2, &lead, &trail, &blank));
    EXPECT_EQ(4, lead);
    EXPECT_EQ(4, trail);
    EXPECT_EQ(1, blank);
}

// Holds the context that Build creates from the fixture's host, so every band test can destroy it
// in TearDown.
class LvBandBufferTest : public CLvTablesFixture
{
protected:
    void TearDown() override { LvDestroyContext(m_lv); }
    void Build(LvInitArgs a)
    {
        m_lv = LvBuildContext(a, &m_host);
        ASSERT_NE(nullptr, m_lv);
    }
    LvContext* m_lv = nullptr;
};

// The residue is taken modulo the interleave of 4 and kept in 0..3: -1 gives 3, -4 gives 0 and 5
// gives 1.
TEST_F(LvBandBufferTest, NegativeRowsUseTheirNonNegativeResidue)
{
    Build(LvReferenceArgs());
    m_lv->job.interleave = 4;
    EXPECT_EQ(3, LvRowResidue(m_lv, -1));
    EXPECT_EQ(0, LvRowResidue(m_lv, -4));
    EXPECT_EQ(1, LvRowResidue(m_lv, 5));
}

TEST_F(LvBandBufferTest, GapRowsAreAddedBlank)
{
    Build(LvReferenceArgs());
    // Every byte is 0x40, so every copied row has ink and only the rows the buffer fills in itself
    // can be blank.
    std::vector<uint8_t> rows(64 * 2, 0x40);
    LvRaster2 band{0, 64, 0, 2, {rows.data()}};
    ASSERT_TRUE(LvAddBand(m_lv, &band, 0, 0));
    band.firstRow = 7; // rows 2 to 6 come blank first
    // The first band took rows 0 and 1. A band starting at 7 takes rows 7 and 8, and rows 2 to 6
    // get blank slots, so slots 0 to 8 all exist.
    ASSERT_TRUE(LvAddBand(m_lv, &band, 0, 0));
    EXPECT_EQ(8, m_lv->sched.lastRowWritten);
    for (int32_t row = 0; row <= 8; ++row) {
        const RowSlot* slot = LvFindRowSlot(m_lv, row);
        ASSERT_NE(nullptr, slot) << row;
        EXPECT_EQ(row >= 2 && row <= 6, LvSlotHasInk(m_lv, slot) == false) << row;
    }
    band.firstRow = 8;
    // Adding a band whose first row is at or before the last row written is refused.
    EXPECT_FALSE(LvAddBand(m_lv, &band, 0, 0)); // row 8 was taken
}

TEST_F(LvBandBufferTest, WindowMovesByWholeSteps)
{
    LvInitArgs a = LvReferenceArgs();
    // The first value is the extension's page rows and the second is the extension value; -1
    // matches what a kind-0 extension without data gives.
    LvInitExtData0 data{1000, -1};
    LvInitExt ext{0, &data};
    a.ext = &ext;
    a.pageRows = 100;
    // Both page counts are set to 100 because a kind-0 extension with fewer rows than the page is
    // refused (see LvContextTest). That makes the window step 100 rows.
    data.pageRows = 100;
    Build(a);
    const int32_t start3 = m_lv->state[3].startRow;
    std::vector<uint8_t> rows(64 * 10, 0);
    LvRaster2 band{0, 64, 0, 10, {rows.data()}};
    ASSERT_TRUE(LvAddBand(m_lv, &band, 1, 0));
    EXPECT_EQ(100, m_lv->job.windowEndRow);
    // Bands of 10 rows up to row 249 pass the window end twice, so the end moves from 100 to 300
    // in whole steps of 100. State 3's start row moves by the same 200.
    for (int32_t first = 10; first < 250; first += 10) {
        band.firstRow = first;
        ASSERT_TRUE(LvAddBand(m_lv, &band, 1, 1)) << first;
    }
    EXPECT_EQ(300, m_lv->job.windowEndRow);
    EXPECT_EQ(300, m_lv->job.windowFirstRow);
    EXPECT_EQ(start3 + 200, m_lv->state[3].startRow);
}

TEST_F(LvBandBufferTest, FirstPrintableRowAndBlankFlagStoreBlank)
{
    Build(LvReferenceArgs());
    // Rows below the first printable row are stored blank even though the source has ink, so rows
    // 0 to 2 have no ink and rows 3 and 4 do.
    m_lv->job.firstPrintableRow = 3;
    std::vector<uint8_t> rows(64 * 5, 0xC0);
    LvRaster2 band{0, 64, 0, 5, {rows.data()}};
    ASSERT_TRUE(LvAddBand(m_lv, &band, 0, 0));
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_EQ(row >= 3, LvSlotHasInk(m_lv, LvFindRowSlot(m_lv, row))) << row;
    band.firstRow = 5;
    // The last argument of 1 stores this band (rows 5 to 9) blank, as row 7 shows.
    ASSERT_TRUE(LvAddBand(m_lv, &band, 0, 1));
    EXPECT_FALSE(LvSlotHasInk(m_lv, LvFindRowSlot(m_lv, 7)));
}

} // namespace
