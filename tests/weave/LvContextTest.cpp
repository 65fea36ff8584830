/*
 * Checks LvFillJob, which fills a scratch context's job and mode records from the init arguments.
 * Each case changes one field of the reference arguments, then checks whether the fill is accepted
 * and what lands in the records. The cases cover colour mode to plane count, flag bits to page
 * kind, form feed, restart, schedule, depth, mirroring and selector records, limits on resolution
 * and selector, and extension kinds 0 and 1 with their window and plane text.
 */
#include "LvContext.h"

#include <gtest/gtest.h>

#include "LvApi.h"
#include "LvTestTables.h"

namespace {

bool Fill(CLvScratchContext* c, LvInitArgs a)
{
    return LvFillJob(&c->lv, a);
}

struct ModeCase
{
    const char* name;
    int mode;
    // planes 0 means the mode must be refused, so the plane count is not checked.
    int planes; // 0: refused
};
class LvColourModeTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(LvColourModeTest, PlanesOrRefusal)
{
    CLvScratchContext c;
    LvInitArgs a = LvReferenceArgs();
    a.colourMode = GetParam().mode;
    ASSERT_EQ(GetParam().planes != 0, Fill(&c, a));
    if (GetParam().planes) {
        EXPECT_EQ(GetParam().planes, c.lv.job.planes);
    }
}

// Modes 0, 1, 2, 3 and 7 give 1, 4, 3, 6 and 7 planes. Modes 4, 5, 6, 8 and -1 are refused.
INSTANTIATE_TEST_SUITE_P(Modes, LvColourModeTest,
                         ::testing::Values(ModeCase{"mono", 0, 1}, ModeCase{"cmyk", 1, 4}, ModeCase{"cmy", 2, 3},
                                           ModeCase{"six", 3, 6}, ModeCase{"seven", 7, 7}, ModeCase{"four", 4, 0},
                                           ModeCase{"five", 5, 0}, ModeCase{"six_invalid", 6, 0},
                                           ModeCase{"eight", 8, 0}, ModeCase{"negative", -1, 0}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

struct FlagCase
{
    const char* name;
    uint32_t flags;
    // The expected values of the records each flag bit sets; the "none" case gives the defaults
    // (form feed 1, restart 1, 1 bit per pixel).
    int pageKind, formFeed, restart, scheduleMode, bpp, mirrored, sizeOnly, anySelector;
};
class LvInitFlagTest : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(LvInitFlagTest, SetsTheRecords)
{
    const FlagCase& f = GetParam();
    CLvScratchContext c;
    LvInitArgs a = LvReferenceArgs();
    a.flags = f.flags;
    ASSERT_TRUE(Fill(&c, a));
    EXPECT_EQ(f.pageKind, c.lv.mode.pageKind);
    EXPECT_EQ(f.formFeed, c.lv.mode.formFeed);
    EXPECT_EQ(f.restart, c.lv.mode.restart);
    EXPECT_EQ(f.scheduleMode, c.lv.job.scheduleMode);
    EXPECT_EQ(f.bpp, c.lv.job.bitsPerPixel);
    EXPECT_EQ(f.mirrored, c.lv.mode.mirrored);
    EXPECT_EQ(f.sizeOnly, c.lv.mode.sizeOnly);
    EXPECT_EQ(f.anySelector, c.lv.mode.anySelector);
}

// Bit 3 sets page kind 3 and clears restart. Bit 8 also clears form feed. Bit 9 only clears form
// feed, and bit 13 sets kind 3 and clears form feed. When combined, bit 3 overrides bit 9 and bit
// 8 overrides bit 13. Bits 4 and 5 select schedules 1 and 2, with 2 winning. Bit 7 gives 2 bits
// per pixel, bit 2 mirroring, bit 11 size only and bit 12 any selector.
INSTANTIATE_TEST_SUITE_P(
    Flags, LvInitFlagTest,
    ::testing::Values(FlagCase{"none", 0, 0, 1, 1, 0, 1, 0, 0, 0}, FlagCase{"bit3", 1u << 3, 3, 1, 0, 0, 1, 0, 0, 0},
                      FlagCase{"bit8", 1u << 8, 3, 0, 0, 0, 1, 0, 0, 0},
                      FlagCase{"bit9", 1u << 9, 0, 0, 1, 0, 1, 0, 0, 0},
                      FlagCase{"bit13", 1u << 13, 3, 0, 1, 0, 1, 0, 0, 0},
                      FlagCase{"bit3_before_bit9", 1u << 3 | 1u << 9, 3, 1, 0, 0, 1, 0, 0, 0},
                      FlagCase{"bit8_before_bit13", 1u << 8 | 1u << 13, 3, 0, 0, 0, 1, 0, 0, 0},
                      FlagCase{"schedule_1", 1u << 4, 0, 1, 1, 1, 1, 0, 0, 0},
                      FlagCase{"schedule_2_wins", 1u << 4 | 1u << 5, 0, 1, 1, 2, 1, 0, 0, 0},
                      FlagCase{"two_bits_mirrored", 1u << 7 | 1u << 2, 0, 1, 1, 0, 2, 1, 0, 0},
                      FlagCase{"size_only_any_selector", 1u << 11 | 1u << 12, 0, 1, 1, 0, 1, 0, 1, 1}),
    [](const ::testing::TestParamInfo<FlagCase>& i) { return std::string(i.param.name); });

TEST(LvFillJobTest, ResolutionsMustBePositiveAfterTheCut)
{
    // 65536 has no bits in its low 16, so after the cut it is as bad as 0. Negative values are
    // refused too.
    for (int bad : {0, -360, 65536}) {
        CLvScratchContext c;
        LvInitArgs a = LvReferenceArgs();
        a.hRes = bad;
        EXPECT_FALSE(Fill(&c, a)) << "hRes " << bad;
        a = LvReferenceArgs();
        a.vRes = bad;
        EXPECT_FALSE(Fill(&c, a)) << "vRes " << bad;
    }
    CLvScratchContext c;
    LvInitArgs a = LvReferenceArgs();
    a.selector = -1;
    EXPECT_FALSE(Fill(&c, a));
    // A selector of 5 is accepted, but the job keeps 0.
    a.selector = 5;
    ASSERT_TRUE(Fill(&c, a));
    EXPECT_EQ(0, c.lv.job.selector);
}

TEST(LvFillJobTest, ExtensionKind0SetsTheWindow)
{
    // The first value is the extension's page rows and the second the extension value. With the
    // reference page of 1000 rows, the window runs from row 1000 to 1500, steps by 1500 and marks
    // the page as longer than the window.
    LvInitExtData0 data{1500, 4};
    LvInitExt ext{0, &data};
    CLvScratchContext c;
    LvInitArgs a = LvReferenceArgs();
    a.ext = &ext;
    ASSERT_TRUE(Fill(&c, a));
    EXPECT_EQ(1000, c.lv.job.windowFirstRow);
    EXPECT_EQ(1500, c.lv.job.windowEndRow);
    EXPECT_EQ(1500, c.lv.job.windowStep);
    EXPECT_EQ(1, c.lv.mode.longerThanWindow);
    EXPECT_EQ(4, c.lv.mode.lastPhase);
    EXPECT_EQ(4, c.lv.job.extValue);
    // A kind-0 extension is refused when flag bit 3 selects page kind 3.
    a.flags |= 1u << 3; // a page kind with a long page
    CLvScratchContext kind;
    EXPECT_FALSE(Fill(&kind, a));
    // 999 rows is fewer than the 1000-row page, which is refused.
    data.pageRows = 999; // fewer rows than the page
    a = LvReferenceArgs();
    a.ext = &ext;
    CLvScratchContext shorter;
    EXPECT_FALSE(Fill(&shorter, a));
    // A kind-0 extension with null data is accepted and leaves the defaults: the window ends at
    // the page's 1000 rows, the extension value is -1 and the last phase is 3.
    LvInitExt nullData{0, nullptr};
    a = LvReferenceArgs();
    a.ext = &nullData;
    CLvScratchContext none;
    ASSERT_TRUE(Fill(&none, a));
    EXPECT_EQ(1000, none.lv.job.windowEndRow);
    EXPECT_EQ(-1, none.lv.job.extValue);
    EXPECT_EQ(3, none.lv.mode.lastPhase);
    // Extension kind 2 is refused.
    LvInitExt other{2, &data};
    a.ext = &other;
    CLvScratchContext bad;
    EXPECT_FALSE(Fill(&bad, a));
}

struct TextCase
{
    const char* name;
    const char* text;
    int present;
    // The pairs are read as signed bytes and doubled: "0A" gives 20, "80" gives -128 * 2 = -256,
    // "ff" gives -2 and "01" gives 2.
    std::vector<int32_t> values; // first four planes, already x bits per pixel (2)
};
class LvPlaneTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(LvPlaneTextTest, ReadsHexPairsUpToTheTerminator)
{
    const TextCase& t = GetParam();
    const uint8_t byte = 7;
    // The extension byte is read through its pointer, so every case expects 7 in the job.
    LvInitExtData1 data{1000, 0, t.text, &byte};
    LvInitExt ext{1, &data};
    CLvScratchContext c;
    LvInitArgs a = LvReferenceArgs();
    a.ext = &ext;
    ASSERT_TRUE(Fill(&c, a));
    EXPECT_EQ(t.present, c.lv.mode.extListPresent);
    EXPECT_EQ(7, c.lv.job.extensionByte);
    EXPECT_EQ(t.values, std::vector<int32_t>(c.lv.job.planeExtension, c.lv.job.planeExtension + 4));
}

// The first three characters are skipped before the hex pairs. A character that is not hex counts
// as 0, so "Z1" gives 2 and "g2" gives 4. A last unpaired character is dropped. A text no longer
// than the prefix still marks the list as present, and only a null text leaves it absent.
INSTANTIATE_TEST_SUITE_P(Texts, LvPlaneTextTest,
                         ::testing::Values(TextCase{"signed_pairs", "abc0A80ff01", 1, {20, -256, -2, 2}},
                                           TextCase{"other_characters_are_0", "abcZ1g2", 1, {2, 4, 0, 0}},
                                           TextCase{"stops_at_terminator", "abc0A8", 1, {20, 0, 0, 0}},
                                           TextCase{"shorter_than_prefix", "ab", 1, {0, 0, 0, 0}},
                                           TextCase{"null_text_no_list", nullptr, 0, {0, 0, 0, 0}}),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

} // namespace
