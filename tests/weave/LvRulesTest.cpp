// The schedule rules that no lvres mode uses, proven on model tables of the
// test tree (tests/weave/models, generated like lvres and laid over it): each
// case prints pages of several lengths in several band heights through the
// engine, and the virtual printer decodes the stream (every command checked
// byte by byte against its dialect) and compares the dots with the input,
// every inked dot printed exactly once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CLvTableSet.h"
#include "LvApi.h"
#include "LvTestHash.h"
#include "LvTestTables.h"
#include "VirtualPrinter.h"

namespace {

std::string ModelTableDir()
{
#ifdef _WIN32
    return std::string("Z:") + LV_MODEL_TABLE_DIR;
#else
    return LV_MODEL_TABLE_DIR;
#endif
}

const std::vector<int> kLvresOptions = {11, 1, 0, 1, 1, 1, 1};

struct RuleCase
{
    const char* name;
    int mode;                                 // weave-mode id of the 720 x 720 weave row
    int leadOut = -1002;                      // its lead-out column
    std::vector<int> options = kLvresOptions; // the model's command options
    std::vector<std::pair<int, int>> params;  // model parameters changed: {number, value}
    int bpp = 1;
    int extraPageRows = 0;                         // the extension record's page rows beyond the init rows
    std::vector<std::pair<int, int>> weaveColumns; // further columns of the weave row: {column, value}
    bool planeList = false;   // an extension record with a per-plane list (all 0): direction commands
    int mustSend = -1;        // a command type the stream must hold
    uint32_t flags = 0;       // init flags beyond the bits per pixel
    int32_t shortestPage = 0; // pages shorter than this are left out
};

// Sparse ink of every value in every plane, a blank stretch and a dense one.
int Ink(int32_t r, int32_t c, int p, int bpp)
{
    if (r % 97 > 80)
        return 0;
    const uint32_t h = LvTestHash(static_cast<uint32_t>(r * 7919 + c * 31 + p * 1000003));
    const int v = h % 3 == 0 ? static_cast<int>(1 + (h >> 8) % 3) : 0;
    return bpp == 2 ? v : (v ? 1 : 0);
}

class LvRulesTest : public ::testing::TestWithParam<RuleCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tables.LoadDirectory(LvGeneratedTableDir()));
        ASSERT_TRUE(m_tables.LoadDirectory(ModelTableDir())) << ModelTableDir();
        const RuleCase& c = GetParam();
        std::vector<int16_t> weave = m_tables.Words(3000, 1102);
        for (size_t row = 0; row < static_cast<size_t>(weave[0]); ++row) {
            int16_t* w = &weave[1 + row * 17];
            if (w[1] == 720 && w[2] == 720) {
                w[5] = static_cast<int16_t>(c.mode);
                w[9] = static_cast<int16_t>(c.leadOut);
                for (const auto& col : c.weaveColumns)
                    w[col.first] = static_cast<int16_t>(col.second);
            }
        }
        m_tables.SetWords(3000, 1102, weave);
        std::vector<int16_t> options = {static_cast<int16_t>(c.options.size())};
        for (int o : c.options)
            options.push_back(static_cast<int16_t>(o));
        m_tables.SetWords(3000, 1014, options);
        std::vector<int16_t> params = m_tables.Words(3000, 1001);
        for (const auto& p : c.params)
            params[1 + p.first] = static_cast<int16_t>(p.second);
        m_tables.SetWords(3000, 1001, params);
    }

    // One page of `rows` rows in bands of `band`; "" when it printed as written.
    std::string PrintPage(int32_t rows, int32_t band)
    {
        const RuleCase& c = GetParam();
        // A page longer than its window (the init rows): every row of it is written.
        const int32_t initRows = rows;
        rows += c.extraPageRows;
        const int rowBytes = 12, planes = 3;
        CVirtualPrinter::Config config;
        config.hRes = config.vRes = 720;
        config.planes = planes;
        if (c.options.size() > 11 && c.options[11] == 3) {
            // Colour-code table 3 depends on the weave row: its other values' row.
            std::vector<int> options = c.options;
            options[11] = 0;
            config.ApplyOptions(options);
            config.extendedColours.clear();
            config.extendedColours[0x40].plane = 0;
            config.extendedColours[0x02].plane = 1;
            config.extendedColours[0x01].plane = 2;
        } else {
            config.ApplyOptions(c.options);
        }
        config.colourBytes = {{2, 0}, {1, 1}, {4, 2}};
        config.classicBitsPerPixel = c.bpp;
        for (int p = 0; p < planes; ++p)
            config.planeRowOffset.push_back(12L * p);
        CVirtualPrinter printer(config);
        LvHost host{&m_tables, reinterpret_cast<uintptr_t>(&printer), &CVirtualPrinter::Output<LvCommandParams>, 3000};
        LvInitExtData0 extData{rows, -1};
        const uint8_t noCorrection = 0;
        LvInitExtData1 listData{rows, -1, "ABC000000", &noCorrection};
        const LvInitExt ext = c.planeList ? LvInitExt{1, &listData} : LvInitExt{0, &extData};
        LvContext* lv = nullptr;
        if (!LvInit2(&lv, 2, 720, 720, 0, static_cast<int>(c.flags | (c.bpp == 2 ? 1u << 7 : 0)), 0, rowBytes, initRows,
                     &host, c.extraPageRows || c.planeList ? &ext : nullptr))
            return "LvInit2 failed";
        uint16_t topFeed = 0;
        LV_GetValue(lv, 0, &topFeed, 1);
        config.topFeed = topFeed;
        printer = CVirtualPrinter(config);
        const int ppb = 8 / c.bpp;
        std::vector<std::vector<uint8_t>> data(planes, std::vector<uint8_t>(static_cast<size_t>(rowBytes) * band));
        std::string result;
        for (int32_t first = 0; first < rows && result.empty(); first += band) {
            const int32_t count = std::min(band, rows - first);
            for (int p = 0; p < planes; ++p)
                for (int32_t r = 0; r < count; ++r)
                    for (int b = 0; b < rowBytes; ++b) {
                        uint8_t v = 0;
                        for (int t = 0; t < ppb; ++t)
                            v = static_cast<uint8_t>(v | Ink(first + r, b * ppb + t, p, c.bpp)
                                                             << (8 - c.bpp * (t + 1)));
                        data[p][static_cast<size_t>(r) * rowBytes + b] = v;
                    }
            LvRaster raster{{data[0].data(), data[1].data(), data[2].data()}, 0, rowBytes, first, count};
            if (!LvWrite(lv, &raster, 0, 1, 0))
                result = "write of row " + std::to_string(first) + " failed with error " + std::to_string(lv->error);
        }
        if (result.empty() && !LvWrite(lv, nullptr, 1, 1, 0))
            result = "end of page failed with error " + std::to_string(lv->error);
        LvEnd(lv);
        if (!printer.Ok() || !printer.EndPage() || !printer.Finish())
            return printer.Error();
        if (!result.empty())
            return result;
        if (c.mustSend >= 0 && printer.CommandsOfType(c.mustSend).empty())
            return "no command of type " + std::to_string(c.mustSend);
        std::vector<CVirtualPrinter::CPlaneImage> expected(planes);
        for (int p = 0; p < planes; ++p)
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t x = 0; x < rowBytes * ppb; ++x)
                    if (const int v = Ink(r, x, p, c.bpp))
                        expected[p].Set(r, x, v);
        return printer.ComparePage(0, expected);
    }

    CLvTableSet m_tables;
};

TEST_P(LvRulesTest, EveryDotPrintedOnce)
{
    for (int32_t rows : {45, 300, 1001})
        for (int32_t band : {7, 100}) {
            if (rows < GetParam().shortestPage)
                continue;
            SCOPED_TRACE(std::to_string(rows) + " rows in bands of " + std::to_string(band));
            EXPECT_EQ("", PrintPage(rows, band));
        }
}

RuleCase Closing(const char* name, int mode)
{
    return RuleCase{name, mode, -1002, kLvresOptions, {}, 1, 0, {}};
}
// A head of interleave 1 (the pass-row resolution is the page's).
RuleCase ClosingInterleave1(const char* name, int mode)
{
    RuleCase c = Closing(name, mode);
    c.weaveColumns = {{8, 720}};
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    ClosingMethods, LvRulesTest,
    ::testing::Values(Closing("method_102", 302), Closing("method_103", 303), Closing("method_104", 304),
                      Closing("method_105", 305), Closing("method_106", 316), Closing("method_109", 309),
                      RuleCase{"method_100_distance_rule", 320, -1002, kLvresOptions, {{13, 1}}, 1, 0, {}}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(ClosingByModeId, LvRulesTest,
                         ::testing::Values(Closing("mode_4", 4), Closing("mode_8", 8), Closing("mode_10", 10),
                                           Closing("mode_27", 27), Closing("mode_28", 28), Closing("mode_29", 29),
                                           Closing("mode_30", 30), ClosingInterleave1("mode_47", 47),
                                           Closing("mode_52", 52), Closing("mode_55", 55), Closing("mode_58", 58),
                                           ClosingInterleave1("mode_62", 62), Closing("mode_81", 81)),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

RuleCase Dialect(const char* name, std::vector<int> options, int mustSend, int bpp = 1)
{
    RuleCase c = Closing(name, 200);
    c.options = std::move(options);
    c.bpp = bpp;
    c.mustSend = mustSend;
    return c;
}

// The command dialects no lvres option selects, on lvres mode 200.
INSTANTIATE_TEST_SUITE_P(Dialects, LvRulesTest,
                         ::testing::Values(
                             Dialect("page_start_byte", {11, 1, 0, 1, 1, 1, 1, 0, 1}, 5),
                             [] {
                                 // Page-start data come from the selector path's table 1107.
                                 RuleCase c = Dialect("page_start_data", {11, 1, 0, 1, 1, 1, 1, 0, 2}, 23);
                                 c.params = {{7, 1}};
                                 return c;
                             }(),
                             Dialect("pass_end_marker_every_pass", {11, 1, 0, 1, 1, 1, 1, 1}, 13),
                             Dialect("pass_end_marker_before_feeds", {11, 1, 0, 1, 1, 1, 1, 2}, 13),
                             Dialect("pass_end_marker_classic", {11, 0, 0, 0, 0, 0, 1, 2}, 13),
                             Dialect("colour_table_1", {11, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1}, 17, 2),
                             Dialect("colour_table_2_half_blocks", {11, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 2}, 17, 2),
                             Dialect("colour_table_3", {11, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 3}, 17),
                             Dialect("colour_table_4", {11, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 4}, 17),
                             [] {
                                 RuleCase c = Dialect("direction_command", {11, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1}, 22);
                                 c.planeList = true;
                                 return c;
                             }()),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// The masked head (interleave 1, body start 12 rows above the page like
// lvres 201): the closing passes go on with the mask the body's next pass
// would take, and every dot still prints once.
RuleCase Masked(const char* name, int mode)
{
    RuleCase c = Closing(name, mode);
    c.weaveColumns = {{8, 720}, {13, -12}};
    return c;
}

INSTANTIATE_TEST_SUITE_P(MaskedClosing, LvRulesTest,
                         ::testing::Values(Masked("method_102", 351), Masked("method_103", 352),
                                           Masked("method_104", 353), Masked("method_109", 354),
                                           Masked("seam_search", 355)),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// The full six-phase schedule from the nozzle layouts (init flag bit 10; the
// top limit of model parameter 6 set to 0 so that every row prints; the
// window of parameter 14 moves the closing 188 rows above the page end, so
// pages are at least that long: a shorter page has the window's first row
// above the page and the lead-in and body cut all its rows).
RuleCase SixPhases(const char* name, int mode)
{
    RuleCase c = Closing(name, mode);
    c.flags = 1u << 10;
    c.params = {{6, 0}};
    c.weaveColumns = {{13, 0}};
    c.shortestPage = 188;
    return c;
}

INSTANTIATE_TEST_SUITE_P(SixPhaseSchedule, LvRulesTest,
                         ::testing::Values(SixPhases("body_feed_then_phase_5", 360), SixPhases("positive_method", 362),
                                           SixPhases("phase_3_first_feed", 363),
                                           SixPhases("feed_at_body_pass_then_own_feed", 364),
                                           SixPhases("turned_feeds", 365), SixPhases("feed_at_pass_counter", 366)),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// Method -500: each weave mode's own turn of the closing sequences, on the
// six-phase head above (constant feeds: the turns keep the feeds, the pass
// counts and start rows they set are what is proven).
INSTANTIATE_TEST_SUITE_P(ClosingTurns, LvRulesTest,
                         ::testing::Values(SixPhases("mode_208", 208), SixPhases("mode_210", 210),
                                           SixPhases("mode_212", 212), SixPhases("mode_215", 215),
                                           SixPhases("mode_216", 216), SixPhases("mode_218", 218),
                                           SixPhases("mode_223", 223), SixPhases("mode_227", 227),
                                           SixPhases("mode_240", 240), SixPhases("mode_246", 246),
                                           SixPhases("mode_258", 258)),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// The masked head in six phases (interleave 1, the lead-in from 12 rows
// above the page like lvres 201).
RuleCase MaskedSixPhases(const char* name, int mode)
{
    RuleCase c = SixPhases(name, mode);
    c.weaveColumns = {{8, 720}, {13, -12}};
    return c;
}

INSTANTIATE_TEST_SUITE_P(MaskedSixPhases, LvRulesTest,
                         ::testing::Values(MaskedSixPhases("normalised_closing_211", 211),
                                           MaskedSixPhases("mask_matching_205", 205)),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

} // namespace
