// The shipped modes of lvres swept over what a driver can ask of them, each
// page decoded by the virtual printer: every inked dot printed exactly once
// with its value and nothing else, every write answered with success (so no
// negative feed and no row left behind), and what the tables cannot do
// refused at LvInit. The sweep: page heights from one row to two heads and
// five rows, and a few far beyond; page-row arguments smaller and larger than
// the rows written; every page-kind bit; dot doubling; mirrored rows; then a
// seeded random set over the init arguments, the extension record, the
// options and the band forms. LV_SWEEP_JOBS and LV_SWEEP_SEED run a longer
// random set (README, weave engine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LvExportsLoader.h"
#include "LvTestHash.h"
#include "VirtualPrinter.h"

namespace {

struct ShippedMode
{
    int id;
    int hRes, vRes;
    int32_t span; // rows one pass reaches: interleave x nozzle rows
    bool oneBit;  // the weave row takes 1 bit per pixel as well
    int hPasses;  // horizontal passes (the left position's step is hPasses x bpp x 8)
};
const ShippedMode kModes[] = {{237, 360, 120, 90, false, 1},
                              {200, 720, 720, 60, true, 1},
                              {201, 360, 360, 16, true, 4},
                              {202, 720, 1440, 60, true, 1}};

const std::vector<int> kLvresOptions = {11, 1, 0, 1, 1, 1, 1};

struct Job
{
    int mode = 0; // index into kModes
    int bpp = 2;
    int colourMode = 2;
    uint32_t flags = 0; // init flags beyond bit 7 (bits per pixel)
    int selector = 0;
    int rowBytes = 12;
    int left = 0;         // left position in pixels (the model uses full units)
    int32_t pageRows = 1; // the init argument
    int32_t extRows = -1; // page rows of a kind 0 extension record (-1: none)
    int planeText = 0;    // 1: kind 1 record, zero per-plane values; 2: non-zero ones
    int32_t height = 1;   // rows written per page
    int32_t band = 64;
    int bandLeft = 0;  // left bytes of each band
    int bandBytes = 0; // bytes per row of each band (0: rowBytes - bandLeft)
    bool secondForm = false;
    int fixedWidth = -1;         // LV_SetOption 3 (pixels), -1: not set
    int32_t firstPrintable = -1; // LV_SetOption 2 before the first page, -1: not set
    int newLeft = -1;            // LV_SetOption 1, -1: not set
    int blankEvery = 0;          // every n-th band goes with the blank flag
    int gapEvery = 0;            // after every n-th band ...
    int32_t gapRows = 0;         // ... this many rows are left out
    bool holdEnd = false;        // the page ends first without emitting
    int pages = 1;
    uint32_t seed = 0; // of the page content
};

std::string Describe(const Job& j)
{
    std::string s = "mode " + std::to_string(kModes[j.mode].id) + " bpp " + std::to_string(j.bpp) + " colour " +
                    std::to_string(j.colourMode) + " flags 0x" +
                    [&] {
                        char t[16];
                        std::snprintf(t, sizeof t, "%X", j.flags);
                        return std::string(t);
                    }() +
                    " selector " + std::to_string(j.selector) + " rowBytes " + std::to_string(j.rowBytes) + " left " +
                    std::to_string(j.left) + " pageRows " + std::to_string(j.pageRows) + " extRows " +
                    std::to_string(j.extRows) + " planeText " + std::to_string(j.planeText) + " height " +
                    std::to_string(j.height) + " band " + std::to_string(j.band) + " bandLeft " +
                    std::to_string(j.bandLeft) + " bandBytes " + std::to_string(j.bandBytes) + " form " +
                    (j.secondForm ? "2" : "1") + " fixed " + std::to_string(j.fixedWidth) + " firstPrintable " +
                    std::to_string(j.firstPrintable) + " newLeft " + std::to_string(j.newLeft) + " blankEvery " +
                    std::to_string(j.blankEvery) + " gap " + std::to_string(j.gapEvery) + "/" +
                    std::to_string(j.gapRows) + " holdEnd " + std::to_string(j.holdEnd) + " pages " +
                    std::to_string(j.pages) + " seed " + std::to_string(j.seed);
    return s;
}

// What the model tables of lvres accept (LvInit succeeds exactly then).
bool Accepted(const Job& j)
{
    const ShippedMode& m = kModes[j.mode];
    const uint32_t f = j.flags;
    if (j.colourMode < 0 || j.colourMode > 2)
        return false; // 3 and 7 need weave tables lvres lacks
    // Weave rows of lvres are for selector 0 (2 and more count as 0), or any with bit 12.
    if (j.selector < 0 || (j.selector == 1 && !(f & 1u << 12)))
        return false;
    if (f & (1u << 4 | 1u << 5))
        return false; // schedule modes 1 and 2: no weave row
    if (f & (1u << 10 | 1u << 14))
        return false; // nozzle layouts: lvres has none
    if (j.bpp == 1 && !m.oneBit)
        return false;
    // The first of bits 3, 8, 9 and 13 picks the page handling; bit 9 has no page kind.
    const bool pageKind = (f & (1u << 3 | 1u << 8)) || ((f & 1u << 13) && !(f & 1u << 9));
    if (pageKind && m.id != 237)
        return false; // only the draft mode has a weave row with a page kind
    if (j.extRows >= 0 && j.extRows < j.pageRows)
        return false;
    if (j.extRows > j.pageRows && pageKind)
        return false;
    if (j.planeText == 2)
        return false; // lvres allows no per-plane values (model parameter 12 is 0)
    return true;
}

bool Restarts(const Job& j)
{
    const uint32_t f = j.flags;
    if (f & 1u << 3)
        return false;
    if (f & 1u << 8)
        return false;
    return true;
}

int PlaneCount(int colourMode)
{
    return colourMode == 0 ? 1 : (colourMode == 1 ? 4 : 3);
}

// The caller's plane that engine plane i reads.
int CallerPlane(int colourMode, int i)
{
    static const int kFour[4] = {3, 0, 1, 2};
    return colourMode == 1 ? kFour[i] : i;
}

// Pixel value of the caller's page: blank stretches, sparse and dense rows,
// every value.
int Ink(const Job& j, int32_t r, int32_t c, int plane)
{
    const uint32_t h = LvTestHash(static_cast<uint32_t>(r) * 7919u + static_cast<uint32_t>(c) * 31u +
                                  static_cast<uint32_t>(plane) * 1000003u + j.seed * 2654435761u);
    const uint32_t stretch = LvTestHash(static_cast<uint32_t>(r / 9) + j.seed);
    if (stretch % 5 == 0)
        return 0;
    const uint32_t density = stretch % 4; // 0: every pixel may ink, 3: sparse
    if (h % (1 + 3 * density) != 0)
        return 0;
    const int v = static_cast<int>(1 + (h >> 12) % 3);
    return j.bpp == 2 ? v : 1;
}

class LvSweepTest : public ::testing::Test
{
protected:
    void SetUp() override { m_lv.Load(); }

    // "" when the job did what the tables allow: refused at LvInit, or every
    // page printed as written.
    std::string Run(const Job& j)
    {
        const ShippedMode& m = kModes[j.mode];
        const int planes = PlaneCount(j.colourMode);
        const int ppb = 8 / j.bpp;
        const int bandBytes = j.bandBytes > 0 ? j.bandBytes : j.rowBytes - j.bandLeft;
        CVirtualPrinter::Config config;
        config.hRes = m.hRes;
        config.vRes = m.vRes;
        config.planes = planes;
        config.ApplyOptions(kLvresOptions);
        config.dotDoubling = (j.flags & 1u << 15) != 0;
        CVirtualPrinter printer(config);
        LvHost host{m_lv.module, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&printer)),
                    &CVirtualPrinter::Output<LvCommandParams>, 3000};
        LvInitExtData0 ext0{j.extRows, -1};
        const uint8_t noCorrection = 0;
        LvInitExtData1 ext1{j.extRows >= 0 ? j.extRows : j.pageRows, -1, j.planeText == 2 ? "ABC0102FF" : "ABC000000",
                            &noCorrection};
        const LvInitExt ext = j.planeText ? LvInitExt{1, &ext1} : LvInitExt{0, &ext0};
        const bool withExt = j.planeText || j.extRows >= 0;
        LvContext* lv = nullptr;
        const int flags = static_cast<int>(j.flags | (j.bpp == 2 ? 1u << 7 : 0));
        const int built = m_lv.init2(&lv, j.colourMode, m.hRes, m.vRes, j.selector, flags, j.left, j.rowBytes,
                                     j.pageRows, &host, withExt ? &ext : nullptr);
        if (built != (Accepted(j) ? 1 : 0)) {
            if (lv)
                m_lv.end(lv);
            return built ? "accepted where the tables have no way" : "refused";
        }
        if (!built)
            return "";
        uint16_t topFeed = 0;
        m_lv.getValue(lv, 0, &topFeed, 1);
        config.topFeed = topFeed;
        // lvres plane offsets: 6/360 inch apart (row 8 of its offset table); the draft mode clears them.
        for (int p = 0; p < planes; ++p)
            config.planeRowOffset.push_back(m.id == 237 ? 0 : 6L * p * m.vRes / 360);
        printer = CVirtualPrinter(config);

        std::string failure;
        const auto fail = [&](const std::string& what) {
            if (failure.empty())
                failure = what;
        };
        int left = j.left;
        if (j.fixedWidth >= 0) {
            const int set = m_lv.setOption(lv, 3, j.fixedWidth);
            if (j.fixedWidth <= j.rowBytes * ppb && set != 1)
                fail("fixed width refused");
        }
        if (j.firstPrintable >= 0 && m_lv.setOption(lv, 2, j.firstPrintable) != 1)
            fail("first printable row refused");
        if (j.newLeft >= 0) {
            const int set = m_lv.setOption(lv, 1, j.newLeft);
            const bool mirrored = (j.flags & 1u << 2) != 0;
            if (set != (mirrored ? 0 : 1))
                fail("left position answered " + std::to_string(set));
            if (set)
                left = j.newLeft;
        }

        std::vector<std::vector<uint8_t>> data(static_cast<size_t>(planes));
        for (int page = 0; page < j.pages && failure.empty(); ++page) {
            const bool printing = page == 0 || Restarts(j);
            std::vector<CVirtualPrinter::CPlaneImage> expected(static_cast<size_t>(planes));
            int32_t first = 0;
            for (int index = 0; first < j.height; ++index) {
                const int32_t count = std::min(j.band, j.height - first);
                const bool blank = j.blankEvery > 0 && index % j.blankEvery == j.blankEvery - 1;
                for (int p = 0; p < planes; ++p) {
                    std::vector<uint8_t>& d = data[static_cast<size_t>(p)];
                    d.assign(static_cast<size_t>(count) * bandBytes + 1, 0);
                    for (int32_t r = 0; r < count; ++r)
                        for (int32_t b = 0; b < bandBytes; ++b) {
                            uint8_t v = 0;
                            for (int t = 0; t < ppb; ++t)
                                v = static_cast<uint8_t>(v | Ink(j, first + r, b * ppb + t, p)
                                                                 << (8 - j.bpp * (t + 1)));
                            d[static_cast<size_t>(r) * bandBytes + b] = v;
                        }
                }
                int ok = 0;
                if (j.secondForm) {
                    LvRaster2 raster{j.bandLeft, bandBytes, first, count, {}};
                    for (int p = 0; p < planes; ++p)
                        raster.plane[p] = data[static_cast<size_t>(p)].data();
                    const LvRasterRef ref{1, &raster};
                    ok = m_lv.write2(lv, &ref, 0, 1, blank ? 1 : 0);
                } else {
                    LvRaster raster{{}, j.bandLeft, bandBytes, first, count};
                    for (int p = 0; p < planes; ++p)
                        raster.plane[p] = data[static_cast<size_t>(p)].data();
                    ok = m_lv.write(lv, &raster, 0, 1, blank ? 1 : 0);
                }
                if (ok != (printing ? 1 : 0)) {
                    fail("page " + std::to_string(page) + ": write of rows " + std::to_string(first) + " to " +
                         std::to_string(first + count - 1) + " answered " + std::to_string(ok));
                    break;
                }
                if (!blank && printing)
                    for (int e = 0; e < planes; ++e) {
                        const int p = CallerPlane(j.colourMode, e);
                        for (int32_t r = first; r < first + count; ++r) {
                            if (page == 0 && r < j.firstPrintable)
                                continue;
                            for (int32_t c = 0; c < bandBytes * ppb; ++c)
                                if (const int v = Ink(j, r, c, p)) {
                                    const int32_t column = (j.flags & 1u << 2)
                                                               ? left + (j.rowBytes - j.bandLeft) * ppb - 1 - c
                                                               : left + j.bandLeft * ppb + c;
                                    expected[static_cast<size_t>(e)].Set(r, column, v);
                                }
                        }
                    }
                first += count;
                if (j.gapEvery > 0 && index % j.gapEvery == j.gapEvery - 1)
                    first += j.gapRows;
            }
            if (!failure.empty())
                break;
            if (j.holdEnd) {
                const size_t before = printer.BytesReceived();
                if (m_lv.write(lv, nullptr, 1, 0, 0) != (printing ? 1 : 0))
                    fail("page end without emitting failed");
                if (printer.BytesReceived() != before)
                    fail("page end without emitting sent commands");
            }
            const int ended = m_lv.write(lv, nullptr, 1, 1, 0);
            if (ended != (printing ? 1 : 0)) {
                fail("page " + std::to_string(page) + ": page end answered " + std::to_string(ended));
                break;
            }
            if (!printer.EndPage())
                break;
            if (printing) {
                const std::string diff = printer.ComparePage(static_cast<size_t>(page), expected, 4);
                if (!diff.empty())
                    fail("page " + std::to_string(page) + ": " + diff);
            }
        }
        m_lv.end(lv);
        if (!printer.Ok() || !printer.Finish())
            fail("printer: " + printer.Error());
        return failure;
    }

    // Runs the jobs; stops after a few failures with their descriptions.
    void RunAll(const std::vector<Job>& jobs)
    {
        int failures = 0;
        for (const Job& j : jobs) {
            const std::string result = Run(j);
            if (result.empty())
                continue;
            ADD_FAILURE() << Describe(j) << ":\n  " << result;
            if (++failures >= 10)
                return;
        }
    }

    CLvExports m_lv;
};

uint32_t KindFlags(int k)
{
    static const uint32_t kKinds[] = {0, 1u << 3, 1u << 8, 1u << 13, 1u << 9};
    return kKinds[k % 5];
}

// Every page height of each shipped mode from 1 row to two heads and five
// rows, and a few far beyond: once with the page rows as written, once with
// page rows smaller or larger than written.
std::vector<Job> HeightJobs()
{
    std::vector<Job> jobs;
    for (int mi = 0; mi < 4; ++mi) {
        const ShippedMode& m = kModes[mi];
        std::vector<int32_t> heights;
        for (int32_t h = 1; h <= 2 * m.span + 5; ++h)
            heights.push_back(h);
        for (int32_t h : {3 * m.span + 7, 1001 + mi, 5003})
            heights.push_back(h);
        for (int32_t h : heights) {
            for (int variant = 0; variant < 2; ++variant) {
                Job j;
                j.mode = mi;
                j.bpp = m.oneBit && (h + variant) % 2 ? 1 : 2;
                j.colourMode = (h + variant) % 3 == 0 ? 0 : ((h + variant) % 3 == 1 ? 2 : 1);
                j.rowBytes = h > 1000 ? 6 : 6 + (h * 5 + variant) % 14;
                j.height = h;
                j.band = std::max<int32_t>(
                    1, std::vector<int32_t>{1, 7, 64, h, 33}[static_cast<size_t>((h + 3 * variant) % 5)]);
                if (h > 1000)
                    j.band = 97;
                j.seed = static_cast<uint32_t>(h * 8 + variant * 4 + mi);
                // Page kinds on the draft mode (the only one with a page-kind row),
                // restart (bit 9) on every mode; dot doubling and mirrored rows in turn.
                const int k = h / 2 + variant;
                j.flags = m.id == 237 ? KindFlags(k) : (k % 5 == 4 ? 1u << 9 : 0);
                if ((h + variant) % 4 == 1)
                    j.flags |= 1u << 15;
                if ((h + variant) % 7 == 3)
                    j.flags |= 1u << 2;
                if (variant == 0) {
                    j.pageRows = h;
                } else if (h % 2) {
                    j.pageRows = std::max<int32_t>(1, h - 1 - h / 3); // fewer rows announced than written
                } else {
                    j.pageRows = h + 1 + h / 2 + (h % 4 == 0 ? m.span : 0); // more rows announced
                }
                j.pages = h % 5 == 0 ? 2 : 1;
                jobs.push_back(j);
            }
        }
    }
    return jobs;
}

// Options the draft mode's short pages meet: left positions, band left bytes,
// fixed widths and first printable rows, with page kinds.
std::vector<Job> OptionJobs()
{
    std::vector<Job> jobs;
    for (int mi = 0; mi < 4; ++mi)
        for (int k = 0; k < 5; ++k)
            for (int32_t h : {1, 17, 61, 89, 90, 91, 150}) {
                Job j;
                j.mode = mi;
                j.bpp = 2;
                j.colourMode = 2;
                j.flags = kModes[mi].id == 237 ? KindFlags(k) : 0;
                j.rowBytes = 10;
                j.left = 3 + 37 * k;
                j.bandLeft = k % 3;
                j.height = h;
                j.pageRows = k % 2 ? h : std::max<int32_t>(1, h / 2);
                j.band = 1 + (h * 3 + k) % 40;
                j.fixedWidth = k == 1 ? 16 : (k == 3 ? 40 : -1); // narrower and as wide as the row
                j.firstPrintable = k == 2 ? h / 3 : -1;
                j.newLeft = k == 4 ? 64 : -1;
                j.seed = static_cast<uint32_t>(1000 + h * 5 + k);
                jobs.push_back(j);
            }
    return jobs;
}

// A seeded random set over every argument, record, option and band form.
std::vector<Job> RandomJobs(uint32_t seed, int count)
{
    uint32_t state = seed;
    auto rnd = [&state](uint32_t n) { return ((state = state * 1664525u + 1013904223u) >> 8) % n; };
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i) {
        Job j;
        j.mode = static_cast<int>(rnd(4));
        const ShippedMode& m = kModes[j.mode];
        j.bpp = rnd(8) == 0 || !m.oneBit ? 2 : 1 + static_cast<int>(rnd(2));
        if (!m.oneBit && rnd(16) == 0)
            j.bpp = 1;
        const int colours[] = {0, 1, 2, 0, 1, 2, 3, 4, 7};
        j.colourMode = colours[rnd(rnd(8) == 0 ? 9 : 6)];
        j.selector = rnd(10) == 0 ? static_cast<int>(rnd(4)) : 0;
        static const int kBits[] = {0, 2, 3, 8, 9, 12, 13, 15, 0, 2, 15, 9, 4, 5, 10, 14};
        const int bits = static_cast<int>(rnd(4));
        for (int b = 0; b < bits; ++b) {
            const int bit = kBits[rnd(rnd(6) == 0 ? 16 : 12)];
            if (bit)
                j.flags |= 1u << bit;
        }
        j.rowBytes = 1 + static_cast<int>(rnd(rnd(4) == 0 ? 120 : 24));
        j.left = rnd(3) == 0 ? 0 : static_cast<int>(rnd(400));
        j.height = 1 + static_cast<int32_t>(rnd(rnd(5) == 0 ? 700 : static_cast<uint32_t>(3 * m.span + 10)));
        switch (rnd(4)) {
        case 0:
            j.pageRows = j.height;
            break;
        case 1:
            j.pageRows = 1 + static_cast<int32_t>(rnd(static_cast<uint32_t>(j.height)));
            break;
        case 2:
            j.pageRows = j.height + 1 + static_cast<int32_t>(rnd(200));
            break;
        default:
            j.pageRows = 1 + static_cast<int32_t>(rnd(400));
            break;
        }
        switch (rnd(6)) {
        case 0:
            j.extRows = j.pageRows + static_cast<int32_t>(rnd(3) == 0 ? 0 : rnd(300));
            break;
        case 1:
            j.planeText = rnd(4) == 0 ? 2 : 1;
            break;
        case 2:
            j.extRows = rnd(4) == 0 ? static_cast<int32_t>(rnd(static_cast<uint32_t>(j.pageRows))) : -1;
            break;
        default:
            break;
        }
        j.band = 1 + static_cast<int32_t>(rnd(rnd(3) == 0 ? 300 : 40));
        j.bandLeft = static_cast<int>(rnd(static_cast<uint32_t>(std::min(4, j.rowBytes))));
        j.bandBytes = 1 + static_cast<int>(rnd(static_cast<uint32_t>(j.rowBytes - j.bandLeft)));
        j.secondForm = rnd(2) == 0;
        if (rnd(5) == 0)
            j.fixedWidth = static_cast<int>(rnd(static_cast<uint32_t>(j.rowBytes * 8 + 40)));
        if (rnd(6) == 0)
            j.firstPrintable = static_cast<int32_t>(rnd(static_cast<uint32_t>(j.height + 5)));
        if (rnd(6) == 0)
            j.newLeft = static_cast<int>(rnd(300));
        if (rnd(4) == 0)
            j.blankEvery = 1 + static_cast<int>(rnd(4));
        if (rnd(4) == 0) {
            j.gapEvery = 1 + static_cast<int>(rnd(3));
            j.gapRows = 1 + static_cast<int32_t>(rnd(rnd(5) == 0 ? 400 : 20));
        }
        j.holdEnd = rnd(5) == 0;
        j.pages = 1 + static_cast<int>(rnd(2));
        j.seed = rnd(1u << 20);
        jobs.push_back(j);
    }
    return jobs;
}

TEST_F(LvSweepTest, EveryPageHeightOfEveryShippedMode)
{
    RunAll(HeightJobs());
}

TEST_F(LvSweepTest, OptionsOnShortAndLongPages)
{
    RunAll(OptionJobs());
}

// A fixed seed in every run; LV_SWEEP_JOBS and LV_SWEEP_SEED for a longer one.
TEST_F(LvSweepTest, RandomJobs)
{
    const char* jobs = std::getenv("LV_SWEEP_JOBS");
    const char* seed = std::getenv("LV_SWEEP_SEED");
    const int count = jobs ? std::atoi(jobs) : 300;
    const uint32_t s = seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 7919u;
    RunAll(RandomJobs(s, count));
}

} // namespace
