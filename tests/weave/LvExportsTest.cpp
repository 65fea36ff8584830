// The exports as a driver calls them: the real lvcore.dll under Wine, the
// same code linked in natively.
#include <gtest/gtest.h>

#include <vector>

#include "LvExportsLoader.h"

namespace {

// SetUp loads the exports and gives the host the loaded table module with resource type 3000, so
// every test calls through the same pointers a driver would.
class LvExportsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lv.Load();
        m_host.module = m_lv.module;
        m_host.resourceType = 3000;
    }
    CLvExports m_lv;
    LvHost m_host{};
};

// Flag bit 7, which LvFillJob turns into 2 bits per pixel. Init refuses the 1-bit mode.
constexpr int k2Bit = 1 << 7;

std::vector<uint64_t> g_isCR;
// What Output hands back to LV_UniPRCL; each case sets it before the call.
int64_t g_answer = 1;

int64_t LV_API Output(const uint8_t*, uint64_t, uint64_t isCR, uint64_t, uint16_t, const LvCommandParams*)
{
    g_isCR.push_back(isCR);
    return g_answer;
}

struct UniCase
{
    const char* name;
    int type;
    int length;
    int64_t answer;
    int result;
    // Whether or not a call is refused, calls lists exactly the callback calls expected.
    std::vector<uint64_t> calls; // isCR of each callback call
};
class LvUniPrclTest : public LvExportsFixture, public ::testing::WithParamInterface<UniCase>
{
};

TEST_P(LvUniPrclTest, SendsThroughTheSender)
{
    const UniCase& c = GetParam();
    g_isCR.clear();
    g_answer = c.answer;
    // A host with no table module: LV_UniPRCL is called with only this host and the output
    // callback.
    LvHost host{nullptr, 7, &Output, 3000};
    const uint8_t bytes[1] = {0x0D};
    ASSERT_NE(nullptr, m_lv.uniPrcl);
    EXPECT_EQ(c.result, m_lv.uniPrcl(&host, c.type, bytes, c.length, 0, nullptr));
    EXPECT_EQ(c.calls, g_isCR);
}

// A carriage return passes the host's answer of 5 straight back. Type 11 is not sent and returns
// 1, and type 2 and a negative length are refused before any call. For data, an answer of 0 fails
// after one call, while 0x200000000, whose low 32 bits are zero, still counts as success.
INSTANTIATE_TEST_SUITE_P(Types, LvUniPrclTest,
                         ::testing::Values(UniCase{"carriage_return", 12, 1, 5, 5, {1}},
                                           UniCase{"form_feed_not_sent", 11, 1, 0, 1, {}},
                                           UniCase{"type_2_refused", 2, 1, 1, 0, {}},
                                           UniCase{"data_refused_by_host", 3, 1, 0, 0, {0}},
                                           UniCase{"answer_with_zero_low_half_is_taken", 3, 1, 0x200000000ll, 1, {0}},
                                           UniCase{"negative_length_refused", 3, -1, 1, 0, {}}),
                         [](const ::testing::TestParamInfo<UniCase>& i) { return std::string(i.param.name); });

TEST_F(LvExportsFixture, InitGetAndEndOnTheReferenceMode)
{
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, k2Bit, 0, 64, 1000, &m_host));
    ASSERT_NE(nullptr, lv);
    uint16_t value = 0xBEEF;
    // With the last argument 0 the call returns 0 and leaves the value unchanged.
    EXPECT_EQ(0, m_lv.getValue(lv, 0, &value, 0));
    EXPECT_EQ(0xBEEF, value); // enable 0 writes nothing
    ASSERT_EQ(1, m_lv.getValue(lv, 0, &value, 1));
    // 309/360 inch at 120 rows per inch is 309 * 120 / 360 = 103 rows.
    EXPECT_EQ(103, value); // top feed 309/360 inch at 120 rows per inch
    ASSERT_EQ(1, m_lv.getValue(lv, 1, &value, 1));
    EXPECT_EQ(0, value);
    ASSERT_EQ(1, m_lv.getValue(lv, 4, &value, 1));
    EXPECT_EQ(0xFF, value);
    uint32_t window[2] = {0, 0xCAFE};
    // Item 2 writes the page rows into one 32-bit word and leaves the word after it alone.
    ASSERT_EQ(1, m_lv.getValue(lv, 2, window, 1));
    EXPECT_EQ(1000u, window[0]);
    EXPECT_EQ(0xCAFEu, window[1]); // 32 bits only
    EXPECT_EQ(0, m_lv.getValue(lv, 5, &value, 1));
    EXPECT_EQ(0, m_lv.getValue(nullptr, 0, &value, 1));
    EXPECT_EQ(1, m_lv.end(lv));
    // End returns 1 even for a null context.
    EXPECT_EQ(1, m_lv.end(nullptr));
}

struct InitCase
{
    const char* name;
    int colourMode, hRes, vRes, selector, flags, rowBytes, pageRows;
    bool ok;
};
class LvInit2Test : public LvExportsFixture, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(LvInit2Test, BuildsOrRefuses)
{
    const InitCase& c = GetParam();
    // Starts from a non-null pointer, so a failed init2 that left the pointer alone would fail the
    // check below. The end call is then made with null, which end accepts.
    LvContext* lv = reinterpret_cast<LvContext*>(&m_host); // must become null on failure
    EXPECT_EQ(c.ok ? 1 : 0, m_lv.init2(&lv, c.colourMode, c.hRes, c.vRes, c.selector, c.flags, 0, c.rowBytes,
                                       c.pageRows, &m_host, nullptr));
    EXPECT_EQ(c.ok, lv != nullptr);
    m_lv.end(lv);
}

// Flags above bit 15 are ignored. Without k2Bit there is no mode. Colour mode 3, which LvFillJob
// maps to six planes, still fails here. Non-positive resolutions, page rows or row bytes are
// refused.
INSTANTIATE_TEST_SUITE_P(Arguments, LvInit2Test,
                         ::testing::Values(InitCase{"reference", 0, 360, 120, 0, k2Bit, 64, 1000, true},
                                           InitCase{"three_planes", 2, 360, 120, 0, k2Bit, 64, 1000, true},
                                           InitCase{"flags_above_16_bits_ignored", 0, 360, 120, 0, k2Bit | 1 << 16, 64,
                                                    1000, true},
                                           InitCase{"one_bit_has_no_mode", 0, 360, 120, 0, 0, 64, 1000, false},
                                           InitCase{"no_six_plane_tables", 3, 360, 120, 0, k2Bit, 64, 1000, false},
                                           InitCase{"colour_mode_4", 4, 360, 120, 0, k2Bit, 64, 1000, false},
                                           InitCase{"zero_hres", 0, 0, 120, 0, k2Bit, 64, 1000, false},
                                           InitCase{"negative_vres", 0, 360, -120, 0, k2Bit, 64, 1000, false},
                                           InitCase{"zero_page_rows", 0, 360, 120, 0, k2Bit, 64, 0, false},
                                           InitCase{"negative_page_rows", 0, 360, 120, 0, k2Bit, 64, -5, false},
                                           InitCase{"negative_row_bytes", 0, 360, 120, 0, k2Bit, -1, 1000, false}),
                         [](const ::testing::TestParamInfo<InitCase>& i) { return std::string(i.param.name); });

TEST_F(LvExportsFixture, InitWithoutHostFails)
{
    LvContext* lv = nullptr;
    EXPECT_EQ(0, m_lv.init(&lv, 0, 360, 120, 0, k2Bit, 0, 64, 1000, nullptr));
    EXPECT_EQ(nullptr, lv);
    // A host with neither a table module nor an output callback also makes init fail.
    LvHost noTables{nullptr, 0, nullptr, 3000};
    EXPECT_EQ(0, m_lv.init(&lv, 0, 360, 120, 0, k2Bit, 0, 64, 1000, &noTables));
}

TEST_F(LvExportsFixture, SetOptionRules)
{
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, k2Bit, 0, 64, 1000, &m_host));
    EXPECT_EQ(1, m_lv.setOption(lv, 0, 5));
    EXPECT_EQ(1, m_lv.setOption(lv, 1, 100));
    EXPECT_EQ(1, m_lv.setOption(lv, 2, 40));
    // Width in pixels at 2 bits: 4 per byte; 68 bytes (the widened row) is the most.
    EXPECT_EQ(1, m_lv.setOption(lv, 3, 272));
    // 273 pixels would need a 69th byte.
    EXPECT_EQ(0, m_lv.setOption(lv, 3, 273));
    EXPECT_EQ(0, m_lv.setOption(lv, 3, -8));
    EXPECT_EQ(0, m_lv.setOption(lv, 4, 0));
    EXPECT_EQ(0, m_lv.setOption(nullptr, 0, 0));
    m_lv.end(lv);
    ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, k2Bit | 1 << 2, 0, 64, 1000, &m_host));
    // With mirroring (flag bit 2), option 1 is refused although it is accepted without it.
    EXPECT_EQ(0, m_lv.setOption(lv, 1, 100)); // mirrored
    m_lv.end(lv);
}

TEST_F(LvExportsFixture, MemSizeFromTheRealTables)
{
    LvMemSizes sizes{};
    ASSERT_EQ(1, m_lv.memSize(0, 360, 120, 0, k2Bit, 64, &m_host, nullptr, &sizes));
    // The fixed part for this mode; a full band needs more, and one head more again. Colour mode 4
    // is refused here as it is in LvFillJob.
    EXPECT_EQ(46068u, sizes.fixed);
    EXPECT_LT(sizes.fixed, sizes.fullBand);
    EXPECT_LT(sizes.fullBand, sizes.oneHead);
    EXPECT_EQ(0, m_lv.memSize(4, 360, 120, 0, k2Bit, 64, &m_host, nullptr, &sizes));
}

} // namespace
