/*
 * Checks the phase-mask routines of LvMasks against a plain per-pixel reference written here. A
 * phase is built from table 103 at 1 bit per pixel or table 104 at 2 bits, and then rows of random
 * bytes are masked with a 16-bit code. Each output is compared with Naive, which applies the
 * code's Meaning pixel by pixel. Further tests cover the combined four-row forms, the half-grids
 * added for a tail group, the two-pass packing, and the P/H pairs that have no table block. Every
 * successful LvBuildPhaseMasks is paired with LvFreeMaskGrids.
 */
#include "LvMasks.h"

#include <gtest/gtest.h>

#include <vector>

#include "LvTable.h"
#include "LvTestTables.h"

namespace {

// What a mask keeps, from its meaning: output pixel q is source pixel
// q x step + offset when that pixel is one of the pass's (pixel % keep == res).
struct Meaning
{
    // Worked example for p4_h2_1bit_row0 {2, 1, 4, 3}: output pixel 1 reads source pixel 3, which
    // is kept because 3 % 4 == 3. Output pixel 0 reads source pixel 1, which is dropped, so that
    // slot stays 0.
    int step, offset, keep, res;
};

// Pixels are packed most significant bits first. With bpp 2, pixel 5 is in byte 1, shifted right
// by 4 and masked with 3. A pixel past the row's end reads as 0, so an offset that reaches beyond
// the source adds nothing.
int Pixel(const std::vector<uint8_t>& row, int i, int bpp)
{
    const int ppb = 8 / bpp;
    if (i / ppb >= static_cast<int>(row.size()))
        return 0;
    return (row[i / ppb] >> (8 - bpp * (i % ppb + 1))) & ((1 << bpp) - 1);
}

// Reference mask: for each pixel slot of an outBytes-long output it works out the source index and
// ORs that pixel in when the residue test passes. Skipped slots keep the zeros of the initial
// fill.
std::vector<uint8_t> Naive(const std::vector<uint8_t>& src, const Meaning& m, int bpp, size_t outBytes)
{
    const int ppb = 8 / bpp;
    std::vector<uint8_t> out(outBytes, 0);
    for (int q = 0; q < static_cast<int>(outBytes) * ppb; ++q) {
        const int i = q * m.step + m.offset;
        if (i % m.keep != m.res)
            continue;
        out[q / ppb] |= static_cast<uint8_t>(Pixel(src, i, bpp) << (8 - bpp * (q % ppb + 1)));
    }
    return out;
}

struct MaskCase
{
    const char* name;
    int p, h, bpp;
    uint16_t code;
    Meaning meaning;
};

class LvMaskRowTest : public CLvTablesFixture, public ::testing::WithParamInterface<MaskCase>
{
};

TEST_P(LvMaskRowTest, KeepsThePassDotsAndPacksThem)
{
    const MaskCase& c = GetParam();
    // Table 104 is the 2-bit form and table 103 the 1-bit form; the same split is used in every
    // test below.
    CLvTable table = LvLoadTable(&m_host, c.bpp == 2 ? 104 : 103);
    PhaseParams ph{};
    ph.p = c.p;
    ph.h = c.h;
    ASSERT_TRUE(LvBuildPhaseMasks(table, &ph, c.bpp));
    // A linear congruential generator with a fixed seed, taking its top byte, gives the same
    // pseudo-random rows on every run.
    uint32_t seed = 99;
    // Long rows too: whole blocks of sixteen output bytes and a rest after them.
    for (int n : {1, 7, 8, 9, 33, 64, 65, 67, 131, 200}) {
        std::vector<uint8_t> src(static_cast<size_t>(n));
        for (uint8_t& b : src)
            b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        // The 0xEE fill makes any byte that LvMaskRow leaves unwritten show up when the result is
        // compared with the reference.
        std::vector<uint8_t> out(static_cast<size_t>(n), 0xEE);
        int32_t length = n;
        ASSERT_TRUE(LvMaskRow(src.data(), out.data(), c.code, &length, ph, c.bpp));
        // The row shrinks by 8 when P is 8 and by H otherwise, rounding up. For example, n 7 with
        // H 4 gives 2 bytes, and n 131 with P 8 gives 17.
        const int k = c.p == 8 ? 8 : c.h;
        ASSERT_EQ((n + k - 1) / k, length) << n << " bytes";
        out.resize(static_cast<size_t>(length));
        EXPECT_EQ(Naive(src, c.meaning, c.bpp, out.size()), out) << n << " bytes";
    }
    LvFreeMaskGrids(&ph);
}

INSTANTIATE_TEST_SUITE_P(Codes, LvMaskRowTest,
                         ::testing::Values(MaskCase{"p4_h4_1bit_row0", 4, 4, 1, 0x1111, {4, 3, 1, 0}},
                                           MaskCase{"p4_h4_1bit_row3", 4, 4, 1, 0x8888, {4, 0, 1, 0}},
                                           MaskCase{"p4_h4_2bit_row1", 4, 4, 2, 0x0C0C, {4, 2, 1, 0}},
                                           MaskCase{"p4_h4_2bit_row3", 4, 4, 2, 0xC0C0, {4, 0, 1, 0}},
                                           MaskCase{"p4_h2_1bit_row0", 4, 2, 1, 0x1111, {2, 1, 4, 3}},
                                           MaskCase{"p4_h2_1bit_row1", 4, 2, 1, 0x2222, {2, 0, 4, 2}},
                                           MaskCase{"p4_h1_2bit_row2", 4, 1, 2, 0x3030, {1, 0, 4, 1}},
                                           MaskCase{"p8_h8_1bit_row0", 8, 8, 1, 0x0101, {8, 7, 1, 0}},
                                           MaskCase{"p8_h8_1bit_row5", 8, 8, 1, 0x2020, {8, 2, 1, 0}},
                                           MaskCase{"p8_2bit_even_row0", 8, 8, 2, 0x0300, {8, 3, 1, 0}},
                                           MaskCase{"p8_2bit_odd_row2", 8, 8, 2, 0x0030, {8, 5, 1, 0}},
                                           MaskCase{"p2_h2_1bit", 2, 2, 1, 0x5555, {2, 1, 1, 0}}),
                         [](const ::testing::TestParamInfo<MaskCase>& i) { return std::string(i.param.name); });

class LvMaskGridTest : public CLvTablesFixture
{
};

// The four forms made at once equal what masking with each row's codes gives,
// at both depths, for rows with whole blocks of 64 bytes and rests after them;
// a phase whose tables are not such column picks has none.
TEST_F(LvMaskGridTest, FourFormsAtOnceEqualEachMask)
{
    // The codes are listed in row order, the first line for 1 bit and the second for 2 bits, so
    // each index is the row that LvFourFormsRow must return.
    static const uint16_t kCodes[2][4] = {{0x1111, 0x2222, 0x4444, 0x8888}, {0x0303, 0x0C0C, 0x3030, 0xC0C0}};
    uint32_t seed = 7;
    for (int bpp : {1, 2}) {
        PhaseParams ph{};
        ph.p = ph.h = 4;
        ASSERT_TRUE(LvBuildPhaseMasks(LvLoadTable(&m_host, bpp == 2 ? 104 : 103), &ph, bpp));
        ASSERT_EQ(1, ph.fourForms) << bpp << " bits";
        for (int n : {4, 8, 60, 64, 68, 128, 252, 256, 260, 752}) {
            std::vector<uint8_t> src(static_cast<size_t>(n));
            for (uint8_t& b : src)
                b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
            // LvMaskFourForms writes all four rows' results one after another. Form r is bytes r x
            // (n/4) up to (r+1) x (n/4), so n 60 gives 15 bytes each; every n listed is a multiple
            // of 4.
            std::vector<uint8_t> forms(static_cast<size_t>(n), 0xEE);
            LvMaskFourForms(src.data(), n, bpp, forms.data());
            for (int r = 0; r < 4; ++r) {
                ASSERT_EQ(r, LvFourFormsRow(kCodes[bpp - 1][r], ph));
                ASSERT_EQ(r, LvFourFormsRow(kCodes[2 - bpp][r], ph)); // the other depth's form of the code
                std::vector<uint8_t> masked(static_cast<size_t>(n));
                int32_t length = n;
                ASSERT_TRUE(LvMaskRow(src.data(), masked.data(), kCodes[bpp - 1][r], &length, ph, bpp));
                ASSERT_EQ(n / 4, length);
                masked.resize(static_cast<size_t>(length));
                const std::vector<uint8_t> form(forms.begin() + r * (n / 4), forms.begin() + (r + 1) * (n / 4));
                EXPECT_EQ(masked, form) << bpp << " bits, " << n << " bytes, row " << r;
            }
        }
        LvFreeMaskGrids(&ph);
    }
    PhaseParams two{};
    two.p = 4;
    two.h = 2;
    ASSERT_TRUE(LvBuildPhaseMasks(LvLoadTable(&m_host, 103), &two, 1));
    // A P 4, H 2 phase gets no combined forms, so even the row-0 code of the 1-bit set maps to -1.
    EXPECT_EQ(0, two.fourForms);
    EXPECT_EQ(-1, LvFourFormsRow(0x1111, two));
    LvFreeMaskGrids(&two);
}

TEST_F(LvMaskGridTest, RefusesCountsWithoutTables)
{
    CLvTable t1 = LvLoadTable(&m_host, 103);
    CLvTable t2 = LvLoadTable(&m_host, 104);
    struct Bad
    {
        int p, h, bpp;
    };
    for (Bad b : {Bad{2, 4, 1}, Bad{3, 3, 1}, Bad{8, 4, 1}, Bad{4, 0, 1}, Bad{16, 16, 1}, Bad{8, 8, 1}}) {
        PhaseParams ph{};
        ph.p = b.p;
        ph.h = b.h;
        // Among these pairs only P = H = 8 at 1 bit builds. The others, including P 8 with H 4,
        // zero H and P = H = 16, are refused.
        const bool ok = LvBuildPhaseMasks(b.bpp == 2 ? t2 : t1, &ph, b.bpp);
        EXPECT_EQ(b.p == 8 && b.h == 8, ok) << "P " << b.p << " H " << b.h;
        LvFreeMaskGrids(&ph);
    }
    PhaseParams ph{};
    ph.p = ph.h = 8; // 1 bit per pixel needs the H = 8 block, which table 104 lacks
    // Cutting table 103 short at 13314 takes away what the P = H = 8 build reads, so the pair that
    // passed in the loop now fails.
    m_tables.Truncate(1001, 103, 13314);
    EXPECT_FALSE(LvBuildPhaseMasks(LvLoadTable(&m_host, 103), &ph, 1));
}

TEST_F(LvMaskGridTest, TailGridsHoldHalvesOfTheFullMasks)
{
    CLvTable t = LvLoadTable(&m_host, 103);
    PhaseParams ph{};
    ph.p = ph.h = 4;
    // With group[4] set to 2, the build is expected to also fill grids 1 and 2. They are checked
    // below as the 0xAA and 0x55 halves of grid 0 for every row, column and byte value.
    ph.group[4] = 2;
    ASSERT_TRUE(LvBuildPhaseMasks(t, &ph, 1));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 256; ++k) {
                ASSERT_EQ(ph.grid[0][i][j][k] & 0xAA, ph.grid[1][i][j][k]);
                ASSERT_EQ(ph.grid[0][i][j][k] & 0x55, ph.grid[2][i][j][k]);
            }
    const uint8_t src[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t out[4];
    int32_t n = 4;
    ASSERT_TRUE(LvMaskRow(src, out, 0x1010, &n, ph, 1)); // grid 1, row 0
    // An all-ones source through grid 1 keeps only the bits of 0xAA in the first byte.
    EXPECT_EQ(0xFF & 0xAA, out[0]);
    n = 4;
    // Code 0x1234 matches no grid and row, so the whole row is refused.
    EXPECT_FALSE(LvMaskRow(src, out, 0x1234, &n, ph, 1));
    LvFreeMaskGrids(&ph);
}

TEST_F(LvMaskGridTest, TwoPassCodesPackTwoBytes)
{
    CLvTable t = LvLoadTable(&m_host, 103);
    PhaseParams ph{};
    ph.p = ph.h = 2;
    ASSERT_TRUE(LvBuildPhaseMasks(t, &ph, 1));
    std::vector<uint8_t> src(11, 0xFF), out(11);
    int32_t n = 10;
    // The length halves and rounds up: 10 bytes give 5 and 11 give 6. The source holds 11 bytes,
    // so both calls read inside it.
    ASSERT_TRUE(LvMaskRow(src.data(), out.data(), 0x5555, &n, ph, 1));
    EXPECT_EQ(5, n);
    n = 11;
    ASSERT_TRUE(LvMaskRow(src.data(), out.data(), 0x5555, &n, ph, 1));
    EXPECT_EQ(6, n);
    // The other half would need a third column: the addressing of two passes
    // per group only reaches one of them.
    n = 10;
    EXPECT_FALSE(LvMaskRow(src.data(), out.data(), 0xAAAA, &n, ph, 1));
    LvFreeMaskGrids(&ph);
}

} // namespace
