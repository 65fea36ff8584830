/*
 * Checks the exact byte buffers each command builder hands to the host's output callback, and the
 * column that LvSubDot gives for a code word. Capture stands in for the host's output: it records
 * every buffer and its isCR flag in globals and always answers 1. Each parameter case may change
 * the built context's options, then calls one builder and compares its result and the list of
 * buffers. A refused command must leave kLvErrHost in the context's error. The LvSubDot cases run
 * on a scratch context with a chosen phase, dot-doubling kind and pass counter.
 */
#include "LvCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LvInstance.h"
#include "LvTestTables.h"

namespace {

using Bytes = std::vector<uint8_t>;
// One entry per output call: a builder that splits a command into chunks shows up as several
// entries.
std::vector<Bytes> g_sent;
std::vector<uint64_t> g_isCR;

// A plain function so it fits the host's output pointer; that is why it records into globals.
int64_t LV_API Capture(const uint8_t* b, uint64_t n, uint64_t isCR, uint64_t, uint16_t, const LvCommandParams*)
{
    g_sent.emplace_back(b, b + n);
    g_isCR.push_back(isCR);
    return 1;
}

// setUp may be null; emit returns the builder's result; bytes lists each buffer expected, in
// order. An empty list means nothing may be sent.
struct CommandCase
{
    const char* name;
    std::function<void(LvContext*)> setUp; // options of the instance
    std::function<bool(LvContext*)> emit;
    bool ok;
    std::vector<Bytes> bytes;
};

class LvCommandsTest : public CLvTablesFixture, public ::testing::WithParamInterface<CommandCase>
{
protected:
    void TearDown() override { LvDestroyContext(m_lv); }
    LvContext* m_lv = nullptr;
};

TEST_P(LvCommandsTest, SendsTheBytes)
{
    const CommandCase& c = GetParam();
    m_host.output = &Capture;
    m_lv = LvBuildContext(LvReferenceArgs(), &m_host);
    ASSERT_NE(nullptr, m_lv);
    if (c.setUp)
        c.setUp(m_lv);
    // Cleared after the context is built and set up, so only the emitted command's buffers are
    // compared.
    g_sent.clear();
    g_isCR.clear();
    EXPECT_EQ(c.ok, c.emit(m_lv));
    EXPECT_EQ(c.bytes, g_sent);
    // Every refused case here sends nothing, and each must report the host error code.
    if (!c.ok) {
        EXPECT_EQ(kLvErrHost, m_lv->error);
    }
}

// Each helper switches one option off, for the cases that need the classic raster, relative
// positioning or the short feed.
void Classic(LvContext* lv)
{
    lv->options.extendedRaster = 0;
}
void Relative(LvContext* lv)
{
    lv->options.absoluteH = 0;
}
void ShortFeed(LvContext* lv)
{
    lv->options.longFeed = 0;
}

// The numbers in the buffers are little-endian. For example, the long feed of 0x12345 becomes 45
// 23 01 00 after a 4-byte length field. A long feed of 0x8000000 is refused. The short feed sends
// at most 0x3FFF per command, so 0x4000 goes as 0x3FFF then 1, and 0x9000 as 0x3FFF, 0x3FFF, then
// 0x9000 - 0x7FFE = 0x1002. A short feed of 0x10000 is refused rather than cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Types, LvCommandsTest,
    ::testing::Values(
        CommandCase{"long_feed", nullptr, [](LvContext* lv) { return LvFeed(lv, 0x12345); }, true,
                    {{0x1B, 0x28, 0x76, 0x04, 0x00, 0x45, 0x23, 0x01, 0x00}}},
        CommandCase{"long_feed_out_of_range", nullptr, [](LvContext* lv) { return LvFeed(lv, 0x8000000); }, false, {}},
        CommandCase{"short_feed_one_chunk", ShortFeed, [](LvContext* lv) { return LvFeed(lv, 0x3FFF); }, true,
                    {{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F}}},
        CommandCase{"short_feed_two_chunks", ShortFeed, [](LvContext* lv) { return LvFeed(lv, 0x4000); }, true,
                    {{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F}, {0x1B, 0x28, 0x76, 0x02, 0x00, 0x01, 0x00}}},
        CommandCase{"short_feed_0x9000", ShortFeed, [](LvContext* lv) { return LvFeed(lv, 0x9000); }, true,
                    {{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
                     {0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
                     {0x1B, 0x28, 0x76, 0x02, 0x00, 0x02, 0x10}}},
        CommandCase{"short_feed_not_cut_to_16_bits", ShortFeed, [](LvContext* lv) { return LvFeed(lv, 0x10000); },
                    false, {}},
        CommandCase{"negative_feed", nullptr, [](LvContext* lv) { return LvFeed(lv, -1); }, false, {}},
        CommandCase{"direction", nullptr, [](LvContext* lv) { return LvDirection(lv, 0x33); }, true,
                    {{0x1B, 0x55, 0x33}}},
        CommandCase{"pass_end", nullptr, LvPassEnd, true, {{0x1B, 0x06}}},
        CommandCase{"carriage_return", nullptr, LvCarriageReturn, true, {{0x0D}}},
        CommandCase{"colour_refused_in_extended_raster", nullptr, [](LvContext* lv) { return LvColour(lv, 1); },
                    false, {}},
        CommandCase{"colour_one_byte", Classic, [](LvContext* lv) { return LvColour(lv, 2); }, true,
                    {{0x1B, 0x72, 0x01}}},
        CommandCase{"colour_two_byte",
                    [](LvContext* lv) {
                      Classic(lv);
                      lv->options.colourKind = 12;
                    },
                    [](LvContext* lv) { return LvColour(lv, 4); }, true,
                    {{0x1B, 0x28, 0x72, 0x02, 0x00, 0x01, 0x02}}},
        CommandCase{"absolute_position", [](LvContext* lv) { lv->job.coarseLeft = 16; },
                    [](LvContext* lv) { return LvHorizontalPosition(lv, 0x100, 0); }, true,
                    {{0x1B, 0x28, 0x24, 0x04, 0x00, 0x10, 0x01, 0x00, 0x00}}},
        CommandCase{"absolute_position_at_0_sends_nothing", nullptr,
                    [](LvContext* lv) { return LvHorizontalPosition(lv, 0, 0); }, true, {}},
        CommandCase{"relative_position_chunks", Relative,
                    [](LvContext* lv) { return LvHorizontalPosition(lv, 0x4001, 0); }, true,
                    {{0x1B, 0x5C, 0xFF, 0x3F}, {0x1B, 0x5C, 0x02, 0x00}}},
        CommandCase{"relative_position_1440",
                    [](LvContext* lv) {
                      Relative(lv);
                      lv->job.hRes = 1440;
                      lv->job.coarseLeft = 2;
                    },
                    [](LvContext* lv) { return LvHorizontalPosition(lv, 10, 0); }, true,
                    {{0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05, 0x0E, 0x00}}},
        CommandCase{"dot_size", nullptr, [](LvContext* lv) { return LvDotSize(lv, 2); }, true,
                    {{0x1B, 0x28, 0x65, 0x02, 0x00, 0x18, 0xFF}}},
        CommandCase{"extended_header", [](LvContext* lv) { lv->pass->compress = 1; },
                    [](LvContext* lv) { return LvRasterHeader(lv, 0, 68, 90, 3); }, true,
                    {{0x1B, 0x69, 0x04, 0x01, 0x02, 0x44, 0x00, 0x5A, 0x00}}},
        CommandCase{"extended_header_no_rows", nullptr,
                    [](LvContext* lv) { return LvRasterHeader(lv, 0, 68, 0, 0); }, false, {}},
        CommandCase{"extended_header_bad_colour", nullptr,
                    [](LvContext* lv) { return LvRasterHeader(lv, 0, 68, 1, 7); }, false, {}},
        CommandCase{"classic_header", Classic, [](LvContext* lv) { return LvRasterHeader(lv, 0, 10, 90, 0); }, true,
                    {{0x1B, 0x2E, 0x00, 0x1E, 0x0A, 0x5A, 0x50, 0x00}}},
        CommandCase{"classic_header_256_rows", Classic,
                    [](LvContext* lv) { return LvRasterHeader(lv, 0, 10, 256, 0); }, false, {}},
        CommandCase{"raster_resolution_needs_extended", Classic,
                    [](LvContext* lv) { return LvRasterResolution(lv, 120, 40); }, false, {}},
        CommandCase{"raster_resolution", nullptr, [](LvContext* lv) { return LvRasterResolution(lv, 120, 40); },
                    true, {{0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x78, 0x28}}},
        CommandCase{"page_start_byte", nullptr, [](LvContext* lv) { return LvPageStartByte(lv, 7); }, true,
                    {{0x1B, 0x28, 0x69, 0x01, 0x00, 0x07}}},
        CommandCase{"page_start_data", nullptr,
                    [](LvContext* lv) {
                      const uint8_t d[2] = {0xAA, 0xBB};
                      return LvPageStartData(lv, d, 2);
                    },
                    true, {{0x1B, 0x28, 0x69, 0x02, 0x00, 0xAA, 0xBB}}},
        CommandCase{"page_start_mode", nullptr, [](LvContext* lv) { return LvPageStartMode(lv, 16); }, true,
                    {{0x1B, 0x28, 0x6D, 0x01, 0x00, 0x10}}},
        CommandCase{"page_start_list", nullptr,
                    [](LvContext* lv) {
                      const uint8_t d[3] = {1, 2, 3};
                      return LvPageStartList(lv, d, 3);
                    },
                    true, {{0x1B, 0x28, 0x66, 0x04, 0x00, 0x01}, {1, 2, 3}}},
        CommandCase{"interval", nullptr, [](LvContext* lv) { return LvIntervalCommand(lv, 1, 9); }, true,
                    {{0x1B, 0x28, 0x4B, 0x03, 0x00, 0x00, 0x01, 0x09}}},
        CommandCase{"raster_data_too_long", nullptr,
                    [](LvContext* lv) { return LvRasterData(lv, lv->zeroRow, 0x10000, 0); }, false, {}},
        CommandCase{"form_feed_swallowed", nullptr, [](LvContext* lv) { return LvEmit(lv, 11, 0, nullptr); }, true,
                    {}}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

// One LvSubDot case: phase 2's p and h, the code word, and the column expected for column 100.
// doubling and counter default to 0, which means no dot doubling.
struct SubDotCase
{
    const char* name;
    int p, h;
    uint16_t code;
    int expected;
    int doubling = 0; // dot-doubling kind
    int counter = 0;  // pass counter
};
class LvSubDotTest : public CLvTablesFixture, public ::testing::WithParamInterface<SubDotCase>
{
};

TEST_P(LvSubDotTest, OffsetsByTheCodesColumn)
{
    CLvScratchContext c;
    // LvSubDot reads the phase chosen by sched.phase, so that phase gets the case's p and h. Depth
    // and interleave are fixed at 1.
    c.lv.sched.phase = 2;
    c.lv.phase[2].p = GetParam().p;
    c.lv.phase[2].h = GetParam().h;
    c.lv.job.bitsPerPixel = 1;
    c.lv.job.interleave = 1;
    c.lv.job.dotDoubling = GetParam().doubling;
    c.lv.sched.passCounter = GetParam().counter;
    EXPECT_EQ(GetParam().expected, LvSubDot(&c.lv, 100, GetParam().code));
}

// Without doubling, the result is column 100 plus an offset taken from the code: 0 for one pass,
// up to 3 for p4 row 0, and 0 for an unknown code. With doubling, positions count half columns, so
// column 100 starts at 200, and kind 1 with p4 0x1111 gives 206 on counter 1 and 207 on counter 2.
INSTANTIATE_TEST_SUITE_P(
    Codes, LvSubDotTest,
    ::testing::Values(SubDotCase{"one_pass", 1, 1, 0x5555, 100}, SubDotCase{"p2_odd", 2, 2, 0x5555, 101},
                      SubDotCase{"p4_row0", 4, 4, 0x1111, 103}, SubDotCase{"p4_row2_2bit", 4, 4, 0x3030, 101},
                      SubDotCase{"p4_h2_row0", 4, 2, 0x1111, 101}, SubDotCase{"p8_even", 8, 8, 0x0C00, 102},
                      SubDotCase{"p8_full", 8, 8, 0x8080, 100}, SubDotCase{"unknown", 4, 4, 0x1234, 100},
                      // Dot doubling: positions in half columns, each dot
                      // in its own column's cell (the right half in the
                      // second half of a cycle, kind 1, or on odd passes,
                      // kind 2), whichever depth's form the code has.
                      SubDotCase{"doubled_one_pass", 1, 1, 0x5555, 200, 1, 3},
                      SubDotCase{"doubled_p4_first_half", 4, 4, 0x1111, 206, 1, 1},
                      SubDotCase{"doubled_p4_second_half", 4, 4, 0x1111, 207, 1, 2},
                      SubDotCase{"doubled_p4_2bit_form", 4, 4, 0x0303, 206, 1, 0},
                      SubDotCase{"doubled_p4_h2", 4, 2, 0x2222, 200, 1, 0},
                      SubDotCase{"doubled_kind2_odd", 2, 2, 0x5555, 203, 2, 1},
                      SubDotCase{"doubled_kind2_even", 2, 2, 0xAAAA, 200, 2, 2}),
    [](const ::testing::TestParamInfo<SubDotCase>& i) { return std::string(i.param.name); });

} // namespace
