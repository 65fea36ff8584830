#include "LvInstance.h"

#include <gtest/gtest.h>

#include "LvApi.h"
#include "LvPort.h"
#include "LvScheduler.h"
#include "LvTestTables.h"

namespace {

struct LeftCase
{
    const char* name;
    int position, hRes, vRes, hPasses, fullUnits, leftTrim, bpp;
    bool ok;
    int coarse, shift;
};
class LvSetLeftTest : public ::testing::TestWithParam<LeftCase>
{
};

TEST_P(LvSetLeftTest, SplitsThePosition)
{
    const LeftCase& c = GetParam();
    LvJob job{};
    job.hRes = static_cast<uint16_t>(c.hRes);
    job.vRes = static_cast<uint16_t>(c.vRes);
    job.bitsPerPixel = c.bpp;
    ASSERT_EQ(c.ok, LvSetLeft(c.position, &job, c.hPasses, c.fullUnits, c.leftTrim));
    if (c.ok) {
        EXPECT_EQ(c.coarse, job.coarseLeft);
        EXPECT_EQ(c.shift, job.bitShift);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, LvSetLeftTest,
    ::testing::Values(LeftCase{"full_units_2bpp", 100, 360, 120, 1, 1, 1, 2, true, 96, 8},
                      LeftCase{"unit_720_same_as_v", 100, 1440, 720, 2, 0, 1, 1, true, 96, 4},
                      LeftCase{"unit_below_v_divides", 100, 360, 720, 1, 0, 1, 1, true, 48, 4},
                      LeftCase{"unit_above_v_multiplies", 100, 720, 360, 1, 0, 1, 1, true, 200, 0},
                      LeftCase{"no_trim_whole_shift", 37, 360, 360, 1, 0, 0, 2, true, 0, 74},
                      LeftCase{"no_bits_per_pixel", 10, 360, 360, 1, 1, 1, 0, false, 0, 0},
                      LeftCase{"no_passes", 10, 360, 360, 0, 1, 1, 1, false, 0, 0},
                      // 1 x 65535: the unit ratio would carry the position past 32 bits.
                      LeftCase{"position_past_32_bits", 0x7FFFFFF0, 65535, 1, 1, 0, 1, 1, false, 0, 0},
                      LeftCase{"shift_past_32_bits", 0x7FFFFFF0, 360, 360, 1, 0, 0, 2, false, 0, 0}),
    [](const ::testing::TestParamInfo<LeftCase>& i) { return std::string(i.param.name); });

class LvInstanceTest : public CLvTablesFixture
{
protected:
    void TearDown() override
    {
        LvDestroyContext(m_lv);
        LvPortMemSetTotalMemory(0);
    }
    LvContext* m_lv = nullptr;
};

TEST_F(LvInstanceTest, ReferenceInstanceIsReadyForItsFirstPass)
{
    LvInitArgs a = LvReferenceArgs();
    a.left = 100;
    m_lv = LvBuildContext(a, &m_host);
    ASSERT_NE(nullptr, m_lv);
    // 64 bytes + 4 (bpp^2 x H) widened; the shift 8 bits from left 100 at full units.
    EXPECT_EQ(68, m_lv->job.rowBytes);
    EXPECT_EQ(96, m_lv->job.coarseLeft);
    EXPECT_EQ(8, m_lv->job.bitShift);
    EXPECT_EQ(256 - 68, m_lv->job.rowPadding);
    EXPECT_EQ(90, m_lv->slotCount);
    EXPECT_EQ(90, m_lv->pass->rowCount);
    EXPECT_EQ(0, m_lv->sched.passCounter);
    EXPECT_EQ(2, m_lv->sched.phase); // no lead-in passes: the body starts at row 0
    EXPECT_EQ(0, m_lv->pass->firstRow);
    EXPECT_EQ(910, m_lv->state[3].startRow);
    EXPECT_EQ(-1, m_lv->sched.lastRowWritten);
    for (int i = 0; i < m_lv->slotCount; ++i)
        ASSERT_TRUE(m_lv->slots[i].flags & kLvSlotFree);
    EXPECT_EQ(1000, m_lv->snapshot.windowFirstRow);
}

TEST_F(LvInstanceTest, MemSizesOfTheReferenceMode)
{
    LvMemSizes sizes{};
    ASSERT_EQ(1, LV_MemSize(0, 360, 120, 0, 1 << 7, 64, &m_host, nullptr, &sizes));
    // Row 68 bytes padded to R = 256, N max 90, interleave 1.
    const uint32_t fixed = 256 / 8 + 256 + 512 / 8 + 2 * (256 + 12 * 90 + 108 * 90) + 23604;
    EXPECT_EQ(fixed + 90 * 256, sizes.fullBand);
    EXPECT_EQ(fixed + 216 * 90 + 90 * 256, sizes.oneHead);
    EXPECT_EQ(fixed, sizes.fixed);
    EXPECT_EQ(0x10000u, sizes.passBuffer); // (90 x 68 + 65735) without the low 16 bits
    EXPECT_EQ(0, LV_MemSize(0, 0, 120, 0, 1 << 7, 64, &m_host, nullptr, &sizes));
    EXPECT_EQ(0, LV_MemSize(0, 360, 120, 0, 1 << 7, 64, &m_host, nullptr, nullptr));
}

TEST_F(LvInstanceTest, BudgetBelowTheSlotRowsFailsWithNothingLeft)
{
    LvPortMemSetTotalMemory(1ull << 20); // below the floor: the floor counts
    LvInitArgs a = LvReferenceArgs();
    a.rowBytes = 3000000; // 90 slots of 3 MB: above the 0x0EFFFFFF floor
    EXPECT_EQ(nullptr, LvBuildContext(a, &m_host));
    LvPortMemSetTotalMemory(24ull << 30); // the whole 64-bit figure counts
    m_lv = LvBuildContext(a, &m_host);
    EXPECT_NE(nullptr, m_lv);
}

// Sizes from row bytes and left positions near the 32-bit limit are worked out
// in 64 bits (the sanitizer build stops on a signed overflow) and refused
// when the row or its positions leave 32 bits; page rows beyond the largest
// window are refused too.
TEST_F(LvInstanceTest, SizesNearThe32BitLimitAreRefused)
{
    struct SizeCase
    {
        const char* name;
        int rowBytes, left, pageRows;
        bool built;
    };
    const SizeCase cases[] = {{"row_bytes_int_max", 0x7FFFFFFF, 0, 1000, false},
                              {"row_bytes_int_max_less_grid", 0x7FFFFFFF - 3, 0, 1000, false},
                              {"row_positions_past_32_bits", 0x10000000, 0, 1000, false},
                              {"left_position_int_max_coarse", 64, 0x7FFFFFFF, 1000, true},
                              {"page_rows_int_max", 64, 0, 0x7FFFFFFF, false},
                              {"page_rows_largest_window", 64, 0, kLvMaxPageRows, true},
                              {"left_position_wide", 64, 1 << 20, 1000, true}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LvInitArgs a = LvReferenceArgs();
        a.rowBytes = c.rowBytes;
        a.left = c.left;
        a.pageRows = c.pageRows;
        LvContext* lv = LvBuildContext(a, &m_host);
        EXPECT_EQ(c.built, lv != nullptr);
        LvDestroyContext(lv);
        LvMemSizes sizes{};
        a.flags |= 1u << 11;
        EXPECT_EQ(c.rowBytes < 0x10000000 ? 1 : 0,
                  LV_MemSize(0, 360, 120, 0, 1 << 7, c.rowBytes, &m_host, nullptr, &sizes));
    }
}

// Two model-table edits that made writes never return: a body feed sequence
// of zeros (the passes never move down the page) and weave rows of layout 2
// read from a table written for the 17-word rows of layout 7 with a band
// window longer than the page. Both are refused when the instance is built.
TEST_F(LvInstanceTest, TablesThatCannotAdvanceAreRefused)
{
    {
        SCOPED_TRACE("body feeds of 0");
        std::vector<int16_t> feeds = m_tables.Words(1001, 101);
        // Entry 2 ({4}, the body of mode 201) becomes {0}.
        for (size_t i = 1; i + 2 < feeds.size(); i += 2 + static_cast<size_t>(feeds[i + 1]))
            if (feeds[i] == 2)
                feeds[i + 2] = 0;
        m_tables.SetWords(1001, 101, feeds);
        LvInitArgs a = LvReferenceArgs();
        a.hRes = a.vRes = 360;
        EXPECT_EQ(nullptr, LvBuildContext(a, &m_host));
        // A zero among other feeds still advances.
        m_tables.SetWords(1001, 101, std::vector<int16_t>{2, 1, 2, 5, 3, 2, 2, 0, 4});
        m_lv = LvBuildContext(a, &m_host);
        EXPECT_NE(nullptr, m_lv);
    }
    {
        SCOPED_TRACE("layout 2 over 17-word rows");
        CLvTableSet fresh;
        ASSERT_TRUE(fresh.LoadDirectory(LvGeneratedTableDir()));
        std::vector<int16_t> params = fresh.Words(3000, 1001);
        params[1 + 7] = 2;
        fresh.SetWords(3000, 1001, params);
        LvHost host = m_host;
        host.module = &fresh;
        LvInitExtData0 data{5000, -1};
        const LvInitExt ext{0, &data};
        LvInitArgs a = LvReferenceArgs();
        a.ext = &ext;
        EXPECT_EQ(nullptr, LvBuildContext(a, &host));
    }
}

TEST(LvMemBudgetTest, UsesTheWholeFigureBetweenFloorAndCap)
{
    EXPECT_EQ(0x0EFFFFFFu, LvMemBudget(0));
    EXPECT_EQ(0x0EFFFFFFu, LvMemBudget(1 << 20));
    EXPECT_EQ(0x40000000u, LvMemBudget(0x40000000));
    EXPECT_EQ(0xFFFFFFFFu, LvMemBudget(24ull << 30)); // low 32 bits would be 0
}

TEST_F(LvInstanceTest, RestartRestoresTheSnapshot)
{
    m_lv = LvBuildContext(LvReferenceArgs(), &m_host);
    ASSERT_NE(nullptr, m_lv);
    ASSERT_TRUE(LvAdvancePass(m_lv));
    EXPECT_EQ(90, m_lv->pass->firstRow);
    m_lv->state[3].startRow = 5;
    m_lv->job.windowFirstRow = 7;
    m_lv->slots[3].flags &= ~kLvSlotFree;
    LvRestartPage(m_lv);
    EXPECT_EQ(910, m_lv->state[3].startRow);
    EXPECT_EQ(1000, m_lv->job.windowFirstRow);
    EXPECT_EQ(0, m_lv->pass->firstRow);
    EXPECT_EQ(0, m_lv->sched.passCounter);
    EXPECT_TRUE(m_lv->slots[3].flags & kLvSlotFree);
}

} // namespace
