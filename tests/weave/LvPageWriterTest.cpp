// Pages through the whole engine (the real lvcore.dll and lvres.dll under
// Wine), checked by the virtual printer: every inked dot printed exactly once
// with its value, nothing else.
#include "LvPageWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "LvExportsLoader.h"
#include "LvTestHash.h"
#include "LvTestTables.h"
#include "VirtualPrinter.h"

namespace {

using Pattern = std::function<int(int32_t row, int32_t pixel, int plane)>;

struct PageKind
{
    const char* name;
    Pattern value; // 0 to 3 (2 bits per pixel)
};

const PageKind kPages[] = {
    {"text",
     [](int32_t r, int32_t c, int p) {
         // Lines of glyph cells with gaps between lines and words.
         if (r % 40 >= 24 || c % 48 >= 40)
             return 0;
         return LvTestHash(static_cast<uint32_t>(r / 3 * 977 + c / 2 * 31 + p)) % 3 == 0 ? 3 : 0;
     }},
    {"photo",
     [](int32_t r, int32_t c, int p) {
         // An ordered dither of a diagonal ramp.
         static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
         const int level = ((r + c + 37 * p) % 256) * 3;
         return std::min(3, level / 256 + (level % 256 > kBayer[r % 4][c % 4] * 16 ? 1 : 0));
     }},
    {"solid", [](int32_t, int32_t, int) { return 3; }},
    {"blank", [](int32_t, int32_t, int) { return 0; }},
    {"random", [](int32_t r, int32_t c, int p) { return static_cast<int>(LvTestHash(r * 7919u + c * 31u + p) % 4); }},
    {"islands",
     [](int32_t r, int32_t c, int) {
         // Inked bands far apart: blank skipping must not lose any.
         return (r % 130 < 5 || (r > 200 && r < 215)) && c % 7 == 0 ? 2 : 0;
     }},
};

// The model's command options of lvres and the reference mode's geometry.
CVirtualPrinter::Config PrinterFor(int planes, int topFeed = 103, int hRes = 360, int vRes = 120)
{
    CVirtualPrinter::Config c;
    c.hRes = hRes;
    c.vRes = vRes;
    c.planes = planes;
    c.topFeed = topFeed;
    c.ApplyOptions({11, 1, 0, 1, 1, 1, 1});
    return c;
}

// A host that takes commands until the refused one, then forwards nothing.
struct CRefusingHost
{
    CVirtualPrinter* printer;
    int64_t refuseAt;
    static int64_t LV_API Output(const uint8_t* bytes, uint64_t length, uint64_t isCR, uint64_t user, uint16_t more,
                                 const LvCommandParams*)
    {
        auto* self = reinterpret_cast<CRefusingHost*>(static_cast<uintptr_t>(user));
        if (self->refuseAt-- == 0)
            return 0;
        return self->printer->Receive(bytes, length, isCR, more) ? 1 : 0;
    }
};

struct JobCase
{
    int colourMode;
    int planes;
    int rowBytes;
    int pageRows;
    int band;
    bool mirrored;
    bool secondForm;
    int hRes = 360, vRes = 120, bpp = 2; // the mode: reference 237 by default
    int left = 0;                        // left position (pixels: the model uses full units)
    uint16_t flags = 0;                  // init flags beyond the depth and mirroring
    int32_t announced = 0;               // the page-rows argument (0: the rows written)
};

// A pixel value of the page at the job's depth.
int ValueAt(const PageKind& page, const JobCase& job, int32_t r, int32_t c, int p)
{
    const int v = page.value(r, c, p);
    return job.bpp == 2 ? v : (v ? 1 : 0);
}

class LvPageWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { m_lv.Load(); }

    // Prints one page of `page` and checks the decoded dots against it.
    void PrintAndCheck(const PageKind& page, const JobCase& job)
    {
        SCOPED_TRACE(std::string(page.name) + " band " + std::to_string(job.band) + (job.mirrored ? " mirrored" : ""));
        CVirtualPrinter printer(PrinterFor(job.planes, 0, job.hRes, job.vRes));
        LvHost host = Host(&printer);
        LvContext* lv = nullptr;
        const uint16_t flags =
            static_cast<uint16_t>((job.bpp == 2 ? 1 << 7 : 0) | (job.mirrored ? 1 << 2 : 0) | job.flags);
        ASSERT_EQ(1,
                  m_lv.init(&lv, job.colourMode, job.hRes, job.vRes, 0, flags, static_cast<uint16_t>(job.left),
                            static_cast<uint16_t>(job.rowBytes), job.announced ? job.announced : job.pageRows, &host));
        uint16_t topFeed = 0;
        ASSERT_EQ(1, m_lv.getValue(lv, 0, &topFeed, 1));
        CVirtualPrinter::Config config = PrinterFor(job.planes, topFeed, job.hRes, job.vRes);
        config.dotDoubling = (job.flags & 1u << 15) != 0;
        // lvres plane offsets (1/360 inch, row 8 of its offset table); the reference mode clears them.
        if (job.vRes != 120)
            for (int p = 0; p < job.planes; ++p)
                config.planeRowOffset.push_back(6L * p * job.vRes / 360);
        printer = CVirtualPrinter(config);
        WritePage(lv, page, job, 0);
        ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0)) << printer.Error();
        m_lv.end(lv);
        ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        Check(printer, 0, page, job);
        m_last = printer;
    }

    LvHost Host(CVirtualPrinter* printer)
    {
        return LvHost{m_lv.module, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(printer)),
                      &CVirtualPrinter::Output<LvCommandParams>, 3000};
    }

    void WritePage(LvContext* lv, const PageKind& page, const JobCase& job, int mayEmitFrom)
    {
        const int ppb = 8 / job.bpp;
        std::vector<std::vector<uint8_t>> planes(job.planes, std::vector<uint8_t>(job.rowBytes * job.band));
        for (int32_t first = 0; first < job.pageRows; first += job.band) {
            const int32_t count = std::min(job.band, job.pageRows - first);
            for (int p = 0; p < job.planes; ++p)
                for (int32_t r = 0; r < count; ++r)
                    for (int32_t b = 0; b < job.rowBytes; ++b) {
                        uint8_t v = 0;
                        for (int t = 0; t < ppb; ++t)
                            v |= static_cast<uint8_t>(ValueAt(page, job, first + r, b * ppb + t, p)
                                                      << (8 - job.bpp * (t + 1)));
                        planes[p][r * job.rowBytes + b] = v;
                    }
            int ok = 0;
            if (job.secondForm) {
                LvRaster2 raster{0, job.rowBytes, first, count, {}};
                for (int p = 0; p < job.planes; ++p)
                    raster.plane[p] = planes[p].data();
                const LvRasterRef ref{1, &raster};
                ok = m_lv.write2(lv, &ref, 0, first >= mayEmitFrom, 0);
            } else {
                LvRaster raster{{}, 0, job.rowBytes, first, count};
                for (int p = 0; p < job.planes; ++p)
                    raster.plane[p] = planes[p].data();
                ok = m_lv.write(lv, &raster, 0, first >= mayEmitFrom, 0);
            }
            ASSERT_EQ(1, ok) << "band at row " << first;
        }
    }

    // The page as the printer should print it: the caller's rows from the left
    // position, or mirrored within the row width from there.
    static void Check(const CVirtualPrinter& printer, size_t pageIndex, const PageKind& page, const JobCase& job)
    {
        ASSERT_TRUE(printer.Ok()) << printer.Error() << " at byte " << printer.ErrorOffset();
        std::vector<CVirtualPrinter::CPlaneImage> expected(job.planes);
        const int32_t pixels = job.rowBytes * 8 / job.bpp;
        for (int p = 0; p < job.planes; ++p)
            for (int32_t r = 0; r < job.pageRows; ++r)
                for (int32_t c = 0; c < pixels; ++c)
                    if (const int v = ValueAt(page, job, r, c, p))
                        expected[p].Set(r, job.left + (job.mirrored ? pixels - 1 - c : c), v);
        EXPECT_EQ("", printer.ComparePage(pageIndex, expected));
    }

    CLvExports m_lv;
    CVirtualPrinter m_last{CVirtualPrinter::Config()}; // the printer of the last PrintAndCheck
};

TEST_F(LvPageWriterTest, EveryPagePrintsEachDotOnce)
{
    const JobCase jobs[] = {{0, 1, 40, 300, 1, false, false},
                            {0, 1, 40, 300, 7, true, false},
                            {2, 3, 24, 300, 64, false, true},
                            {2, 3, 24, 257, 300, true, true},
                            {0, 1, 40, 61, 16, false, false}};
    for (const JobCase& job : jobs)
        for (const PageKind& page : kPages)
            PrintAndCheck(page, job);
}

// Every mode of lvres at both depths, several band heights, mirrored or not.
TEST_F(LvPageWriterTest, EveryModePrintsEachDotOnce)
{
    const JobCase jobs[] = {
        {0, 1, 30, 400, 1, false, false, 720, 720, 1},       {2, 3, 16, 333, 37, true, true, 720, 720, 2},
        {0, 1, 30, 90, 200, false, false, 720, 720, 2},      {0, 1, 32, 300, 5, false, true, 360, 360, 1},
        {2, 3, 32, 257, 64, true, false, 360, 360, 2},       {0, 1, 48, 20, 20, false, false, 360, 360, 2},
        {0, 1, 30, 400, 3, false, false, 720, 1440, 1},      {2, 3, 16, 301, 90, true, true, 720, 1440, 2},
        {0, 1, 40, 200, 50, false, false, 360, 120, 2, 100}, {2, 3, 16, 150, 7, false, true, 720, 720, 1, 37},
        {2, 3, 32, 120, 16, false, false, 360, 360, 2, 203}, {0, 1, 30, 170, 60, false, false, 720, 1440, 2, 64}};
    for (const JobCase& job : jobs) {
        SCOPED_TRACE(std::to_string(job.hRes) + " x " + std::to_string(job.vRes) + " at " + std::to_string(job.bpp) +
                     " bits");
        for (const PageKind& page : kPages)
            PrintAndCheck(page, job);
    }
}

#ifndef _WIN32
// A wider sweep of page lengths and band heights, natively only (it is slow
// under Wine and the code is the same).
TEST_F(LvPageWriterTest, SweepOfPageLengthsAndBands)
{
    struct Mode
    {
        int hRes, vRes;
    };
    for (Mode m : {Mode{360, 120}, Mode{720, 720}, Mode{360, 360}, Mode{720, 1440}})
        for (int rows : {1, 2, 13, 59, 60, 61, 89, 90, 91, 179, 181, 500})
            for (int band : {1, 4, 33, 600})
                for (int bpp : {1, 2}) {
                    if (m.vRes == 120 && bpp == 1)
                        continue; // the reference mode is 2 bits only
                    const JobCase job{2, 3, 8, rows, band, rows % 2 == 1, band == 4, m.hRes, m.vRes, bpp};
                    SCOPED_TRACE(std::to_string(m.hRes) + " x " + std::to_string(m.vRes) + " rows " +
                                 std::to_string(rows) + " bits " + std::to_string(bpp));
                    PrintAndCheck(kPages[4], job);
                    if (HasFailure())
                        return;
                }
}
#endif

#ifndef _WIN32
// Random jobs, bands, options and flags under the sanitizers: whatever the
// engine accepts, it must neither crash nor send a stream the printer cannot
// follow (a dot twice, a block half sent, a page-start command mid-page).
TEST_F(LvPageWriterTest, RandomUseStaysSafe)
{
    uint32_t seed = 2026;
    auto rnd = [&seed](uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
    struct Res
    {
        int h, v;
    };
    const Res res[] = {{360, 120}, {720, 720}, {360, 360}, {720, 1440}, {360, 180}};
    int built = 0, printed = 0;
    for (int job = 0; job < 150; ++job) {
        const Res r = res[rnd(5)];
        const int colourMode = rnd(2) ? 0 : 2, planes = colourMode ? 3 : 1;
        const uint32_t flags = rnd(2) << 7 | rnd(2) << 2 | (rnd(6) == 0 ? rnd(0x10000) : 0);
        const int rowBytes = 1 + static_cast<int>(rnd(40)), pageRows = 1 + static_cast<int>(rnd(300));
        CVirtualPrinter::Config config = PrinterFor(planes, 0, r.h, r.v);
        CVirtualPrinter printer(config);
        LvHost host = Host(&printer);
        LvContext* lv = nullptr;
        if (!m_lv.init(&lv, colourMode, r.h, r.v, static_cast<int>(rnd(3)), static_cast<uint16_t>(flags),
                       static_cast<uint16_t>(rnd(200)), static_cast<uint16_t>(rowBytes), pageRows, &host))
            continue;
        ++built;
        uint16_t topFeed = 0;
        m_lv.getValue(lv, 0, &topFeed, 1);
        config.topFeed = topFeed;
        if (r.v != 120)
            for (int p = 0; p < planes; ++p)
                config.planeRowOffset.push_back(6L * p * r.v / 360);
        printer = CVirtualPrinter(config);
        for (int page = 0; page < 2; ++page) {
            int32_t row = 0;
            while (row < pageRows + 20) {
                const int32_t count = static_cast<int32_t>(rnd(40));
                const int32_t left = static_cast<int32_t>(rnd(3));
                const int32_t bytes = static_cast<int32_t>(rnd(static_cast<uint32_t>(rowBytes) + 4));
                std::vector<std::vector<uint8_t>> data(3, std::vector<uint8_t>(static_cast<size_t>(bytes * count + 1)));
                for (auto& d : data)
                    for (uint8_t& b : d)
                        b = rnd(3) ? 0 : static_cast<uint8_t>(rnd(256));
                LvRaster raster{{data[0].data(), data[1].data(), data[2].data()},
                                left,
                                bytes,
                                row + static_cast<int32_t>(rnd(3)),
                                count};
                if (rnd(9) == 0)
                    m_lv.setOption(lv, static_cast<int>(rnd(4)), static_cast<int>(rnd(300)));
                m_lv.write(lv, &raster, 0, rnd(8) != 0, rnd(9) == 0);
                row = raster.firstRow + count;
            }
            m_lv.write(lv, nullptr, 1, rnd(4) != 0, 0);
            m_lv.write(lv, nullptr, 1, 1, 0);
            printer.EndPage();
        }
        m_lv.end(lv);
        EXPECT_TRUE(printer.Ok()) << "job " << job << ": " << printer.Error();
        printed += printer.BytesReceived() > 0;
    }
    EXPECT_GT(built, 40);
    EXPECT_GT(printed, 20);
}
#endif

// The draft mode with a page kind prints from the paper's top edge (no top
// feed): every page height prints each dot once, also those shorter than its
// head of 90 nozzles, whose closing pass would otherwise lie above the paper.
TEST_F(LvPageWriterTest, DraftPagesWithAPageKindPrintEveryHeight)
{
    for (uint16_t kind : {1 << 3, 1 << 8, 1 << 13})
        for (int32_t rows : {1, 2, 40, 89, 90, 91, 150, 179, 181}) {
            SCOPED_TRACE("flags " + std::to_string(kind) + " rows " + std::to_string(rows));
            JobCase job{0, 1, 10, rows, 64, false, false};
            job.flags = kind;
            PrintAndCheck(kPages[4], job);
            if (HasFailure())
                return;
            ASSERT_FALSE(m_last.Blocks().empty());
            EXPECT_EQ(0, m_last.Blocks().front().firstRow);
            for (const auto& feed : m_last.CommandsOfType(19))
                EXPECT_GT(feed.values[0], 0);
        }
}

// More rows than the page-rows argument announced: the page grows and every
// row prints, in every mode (the draft mode's first pass was placed for the
// announced rows alone).
TEST_F(LvPageWriterTest, RowsPastTheAnnouncedPagePrint)
{
    struct Case
    {
        int hRes, vRes, bpp;
        uint16_t flags;
        int32_t announced, written, band;
    };
    const Case cases[] = {
        {360, 120, 2, 0, 60, 61, 64},     {360, 120, 2, 0, 60, 61, 1},        {360, 120, 2, 0, 60, 200, 64},
        {360, 120, 2, 1 << 3, 30, 95, 7}, {360, 120, 2, 1 << 13, 1, 300, 33}, {360, 120, 2, 0, 89, 500, 90},
        {720, 720, 1, 0, 20, 300, 64},    {360, 360, 2, 0, 5, 97, 16},        {720, 1440, 1, 0, 45, 260, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vRes) + " rows " + std::to_string(c.written) + " of " +
                     std::to_string(c.announced));
        JobCase job{2, 3, 12, c.written, c.band, false, false, c.hRes, c.vRes, c.bpp};
        job.flags = c.flags;
        job.announced = c.announced;
        PrintAndCheck(kPages[1], job);
        if (HasFailure())
            return;
    }
}

// Dot doubling: every horizontal position counts half columns, so each dot
// prints its own column (from either half of its cell), in every mode, with
// and without a left position; the masked mode moves half its passes into
// the right halves.
TEST_F(LvPageWriterTest, DotDoublingPrintsEachDotOnceInEveryMode)
{
    const JobCase modes[] = {
        {2, 3, 16, 140, 30, false, false, 360, 120, 2},  {2, 3, 16, 140, 30, false, false, 720, 720, 1},
        {2, 3, 16, 140, 30, false, false, 360, 360, 1},  {2, 3, 16, 140, 30, false, false, 360, 360, 2},
        {2, 3, 16, 140, 30, false, false, 720, 1440, 1}, {2, 3, 16, 140, 30, false, false, 720, 1440, 2}};
    for (JobCase job : modes)
        for (int left : {0, 64, 100})
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(std::to_string(job.hRes) + " x " + std::to_string(job.vRes) + " at " +
                             std::to_string(job.bpp) + " bits, left " + std::to_string(left) +
                             (mirrored ? " mirrored" : ""));
                job.flags = 1 << 15;
                job.left = left;
                job.mirrored = mirrored;
                PrintAndCheck(kPages[0], job);
                if (HasFailure())
                    return;
                if (job.vRes == 360) {
                    EXPECT_GT(m_last.RightHalfDots(), 0u);
                } else {
                    EXPECT_EQ(0u, m_last.RightHalfDots());
                }
            }
}

// A fixed data width narrower than the ink: no pass cuts ink (the first
// pass sends at least the fixed width and all its ink), in every mode.
TEST_F(LvPageWriterTest, FixedWidthNarrowerThanTheInkKeepsIt)
{
    const JobCase modes[] = {{0, 1, 40, 150, 50, false, false, 360, 120, 2},
                             {0, 1, 40, 150, 50, false, false, 720, 720, 1},
                             {0, 1, 40, 150, 50, false, false, 360, 360, 2},
                             {0, 1, 40, 150, 50, false, false, 720, 1440, 1}};
    for (const JobCase& job : modes) {
        SCOPED_TRACE(std::to_string(job.hRes) + " x " + std::to_string(job.vRes));
        CVirtualPrinter::Config config = PrinterFor(1, 0, job.hRes, job.vRes);
        CVirtualPrinter printer(config);
        LvHost host = Host(&printer);
        LvContext* lv = nullptr;
        ASSERT_EQ(1, m_lv.init(&lv, 0, job.hRes, job.vRes, 0, static_cast<uint16_t>(job.bpp == 2 ? 1 << 7 : 0), 0,
                               static_cast<uint16_t>(job.rowBytes), job.pageRows, &host));
        uint16_t topFeed = 0;
        ASSERT_EQ(1, m_lv.getValue(lv, 0, &topFeed, 1));
        config.topFeed = topFeed;
        printer = CVirtualPrinter(config);
        ASSERT_EQ(1, m_lv.setOption(lv, 3, 24)); // 24 pixels, of a row of 160 or 320
        WritePage(lv, kPages[2], job, 0);
        ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
        m_lv.end(lv);
        ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        Check(printer, 0, kPages[2], job);
        ASSERT_FALSE(printer.Blocks().empty());
        EXPECT_GE(printer.Blocks().front().dots, 24);
    }
}

// A page longer than the init rows (extension record) and a left position
// set after the start: the whole page prints, shifted by the new position.
TEST_F(LvPageWriterTest, ExtendedPageAndLaterLeftPosition)
{
    CVirtualPrinter printer(PrinterFor(1));
    LvHost host = Host(&printer);
    LvInitExtData0 data{600, -1};
    const LvInitExt ext{0, &data};
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init2(&lv, 0, 360, 120, 0, 1 << 7, 0, 40, 200, &host, &ext));
    ASSERT_EQ(1, m_lv.setOption(lv, 1, 100));
    JobCase job{0, 1, 40, 600, 45, false, false};
    job.left = 100;
    WritePage(lv, kPages[1], job, 0);
    ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
    m_lv.end(lv);
    ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
    Check(printer, 0, kPages[1], job);
}

#ifndef _WIN32
// With an interleave-boundary byte the engine tells the printer at every
// interleave boundary whether only plane 0 prints in the next passes.
// (Not under Wine: the model of lvres has no boundary byte; a table set of the
// test's own adds one.)
TEST_F(LvPageWriterTest, InterleaveBoundaryCommandFollowsTheInk)
{
    CLvTableSet tables;
    ASSERT_TRUE(tables.LoadDirectory(LvGeneratedTableDir()));
    std::vector<int16_t> weave = tables.Words(3000, 1102);
    for (size_t row = 0; row < static_cast<size_t>(weave[0]); ++row)
        if (weave[1 + row * 17 + 5] == 200)
            weave[1 + row * 17 + 12] = 5;
    tables.SetWords(3000, 1102, weave);
    const PageKind onlyFirstBelow = {"first_plane_below", [](int32_t r, int32_t c, int p) {
                                         return (r >= 150 ? p == 0 : true) && (r + c) % 5 == 0 ? 2 : 0;
                                     }};
    const JobCase job{2, 3, 16, 300, 40, false, false, 720, 720, 2};
    CVirtualPrinter::Config config = PrinterFor(3, 618, 720, 720);
    for (int p = 0; p < 3; ++p)
        config.planeRowOffset.push_back(12L * p);
    CVirtualPrinter printer(config);
    LvHost host = Host(&printer);
    host.module = &tables;
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 2, 720, 720, 0, 1 << 7, 0, 16, 300, &host));
    WritePage(lv, onlyFirstBelow, job, 0);
    ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
    m_lv.end(lv);
    ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
    Check(printer, 0, onlyFirstBelow, job);
    const auto boundaries = printer.CommandsOfType(21);
    ASSERT_GE(boundaries.size(), 3u);
    // Rows not written yet count as colour, so mono shows once the page is all there.
    EXPECT_EQ(0, boundaries.front().values[0]) << "colour at the top";
    EXPECT_EQ(1, boundaries.back().values[0]) << "mono at the bottom";
    EXPECT_EQ(5, boundaries.front().values.back());
}
#endif

#ifndef _WIN32
// The command dialects the model's options select (classic raster with colour
// commands, relative positions, sub-dot positioning, short feeds, no carriage
// return), each on the interleaved mode at 1 bit per pixel.
TEST_F(LvPageWriterTest, EveryCommandDialectPrintsEachDotOnce)
{
    const std::vector<std::vector<int>> dialects = {{11, 1, 0, 0, 1, 1, 1},
                                                    {12, 1, 0, 0, 0, 0, 1},
                                                    {11, 0, 0, 1, 0, 1, 1},
                                                    {11, 1, 1, 1, 1, 1, 1},
                                                    {11, 1, 0, 1, 1, 0, 0}};
    for (const std::vector<int>& options : dialects) {
        std::string name;
        for (int o : options)
            name += std::to_string(o) + " ";
        SCOPED_TRACE("options " + name);
        CLvTableSet tables;
        ASSERT_TRUE(tables.LoadDirectory(LvGeneratedTableDir()));
        std::vector<int16_t> words = {static_cast<int16_t>(options.size())};
        for (int o : options)
            words.push_back(static_cast<int16_t>(o));
        tables.SetWords(3000, 1014, words);
        const JobCase job{2, 3, 16, 200, 30, false, false, 720, 720, 1};
        CVirtualPrinter::Config config = PrinterFor(3, 618, 720, 720);
        config.ApplyOptions(options);
        config.colourBytes = {{2, 0}, {1, 1}, {4, 2}}; // the one-byte colours of three planes
        for (int p = 0; p < 3; ++p)
            config.planeRowOffset.push_back(12L * p);
        CVirtualPrinter printer(config);
        LvHost host = Host(&printer);
        host.module = &tables;
        LvContext* lv = nullptr;
        ASSERT_EQ(1, m_lv.init(&lv, 2, 720, 720, 0, 0, 0, 16, 200, &host));
        WritePage(lv, kPages[4], job, 0);
        EXPECT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0)) << printer.Error();
        m_lv.end(lv);
        ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        Check(printer, 0, kPages[4], job);
    }
}
#endif

// Records every command the engine sends and passes it on to a printer.
struct CRecordingHost
{
    CVirtualPrinter* printer;
    std::vector<uint8_t> stream;
    static int64_t LV_API Output(const uint8_t* bytes, uint64_t length, uint64_t isCR, uint64_t user, uint16_t more,
                                 const LvCommandParams*)
    {
        auto* self = reinterpret_cast<CRecordingHost*>(static_cast<uintptr_t>(user));
        self->stream.insert(self->stream.end(), bytes, bytes + static_cast<uint32_t>(length));
        return self->printer->Receive(bytes, length, isCR, more) ? 1 : 0;
    }
};

// A band far below the last one: the blank rows between are skipped in whole
// periods, and the command stream is the one that taking every blank row
// gives, byte for byte. Each mode of lvres, a short and a long band buffer
// gap, inked bands around them.
TEST_F(LvPageWriterTest, LongBlankGapsPrintAsTakenRowByRow)
{
    struct GapCase
    {
        int hRes, vRes, bpp;
        int32_t gap;
    };
    const GapCase cases[] = {
        {360, 120, 2, 70001}, {720, 720, 2, 90017}, {360, 360, 1, 65537}, {720, 1440, 1, 100003}, {720, 720, 1, 40}};
    const PageKind ink = kPages[4];
    for (const GapCase& g : cases) {
        SCOPED_TRACE(std::to_string(g.hRes) + " x " + std::to_string(g.vRes) + " gap " + std::to_string(g.gap));
        const int rowBytes = 16, band = 50;
        const int32_t pageRows = 3 * band + 2 * g.gap + 100;
        std::vector<uint8_t> streams[2];
        for (int rowByRow = 0; rowByRow < 2; ++rowByRow) {
            CVirtualPrinter::Config config = PrinterFor(3, 0, g.hRes, g.vRes);
            CVirtualPrinter printer(config);
            CRecordingHost recording{&printer, {}};
            LvHost host{m_lv.module, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&recording)),
                        &CRecordingHost::Output, 3000};
            LvContext* lv = nullptr;
            ASSERT_EQ(1, m_lv.init(&lv, 2, g.hRes, g.vRes, 0, static_cast<uint16_t>(g.bpp == 2 ? 1 << 7 : 0), 0,
                                   rowBytes, pageRows, &host));
            uint16_t topFeed = 0;
            ASSERT_EQ(1, m_lv.getValue(lv, 0, &topFeed, 1));
            config.topFeed = topFeed;
            if (g.vRes != 120)
                for (int p = 0; p < 3; ++p)
                    config.planeRowOffset.push_back(6L * p * g.vRes / 360);
            printer = CVirtualPrinter(config);
            const JobCase job{2, 3, rowBytes, pageRows, band, false, false, g.hRes, g.vRes, g.bpp};
            std::vector<std::vector<uint8_t>> planes(3, std::vector<uint8_t>(static_cast<size_t>(rowBytes) * band));
            int32_t next = 0;
            for (int32_t first : {0, band + g.gap, 2 * band + 2 * g.gap}) {
                if (rowByRow && first > next) {
                    // The same blank rows handed over as blank bands.
                    for (int32_t r = next; r < first; r += 4096) {
                        LvRaster blank{{}, 0, rowBytes, r, std::min<int32_t>(4096, first - r)};
                        ASSERT_EQ(1, m_lv.write(lv, &blank, 0, 1, 1));
                    }
                }
                for (int p = 0; p < 3; ++p)
                    for (int32_t r = 0; r < band; ++r)
                        for (int32_t b = 0; b < rowBytes; ++b) {
                            uint8_t v = 0;
                            const int ppb = 8 / g.bpp;
                            for (int t = 0; t < ppb; ++t)
                                v |= static_cast<uint8_t>(ValueAt(ink, job, first + r, b * ppb + t, p)
                                                          << (8 - g.bpp * (t + 1)));
                            planes[p][static_cast<size_t>(r) * rowBytes + b] = v;
                        }
                LvRaster raster{{planes[0].data(), planes[1].data(), planes[2].data()}, 0, rowBytes, first, band};
                ASSERT_EQ(1, m_lv.write(lv, &raster, 0, 1, 0)) << "band at row " << first;
                next = first + band;
            }
            ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
            m_lv.end(lv);
            ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
            std::vector<CVirtualPrinter::CPlaneImage> expected(3);
            for (int p = 0; p < 3; ++p)
                for (int32_t first : {0, band + g.gap, 2 * band + 2 * g.gap})
                    for (int32_t r = first; r < first + band; ++r)
                        for (int32_t c = 0; c < rowBytes * 8 / g.bpp; ++c)
                            if (const int v = ValueAt(ink, job, r, c, p))
                                expected[p].Set(r, c, v);
            EXPECT_EQ("", printer.ComparePage(0, expected));
            streams[rowByRow] = std::move(recording.stream);
        }
        EXPECT_EQ(streams[1].size(), streams[0].size());
        EXPECT_TRUE(streams[0] == streams[1]) << "the skipped gap changed the command stream";
    }
}

// A band a hundred million rows down prints there; a band near the largest
// page row an instance takes does not stall either, and one beyond it is
// refused at once.
TEST_F(LvPageWriterTest, BandFarDownThePage)
{
    const int32_t farRow = 100000000, lastRow = 0x3FFFFFFF;
    for (int mode = 0; mode < 4; ++mode) {
        static const int kRes[4][3] = {{360, 120, 2}, {720, 720, 2}, {360, 360, 1}, {720, 1440, 1}};
        const int hRes = kRes[mode][0], vRes = kRes[mode][1], bpp = kRes[mode][2];
        SCOPED_TRACE(std::to_string(hRes) + " x " + std::to_string(vRes));
        CVirtualPrinter::Config config = PrinterFor(1, 0, hRes, vRes);
        CVirtualPrinter printer(config);
        LvHost host = Host(&printer);
        LvContext* lv = nullptr;
        ASSERT_EQ(1,
                  m_lv.init(&lv, 0, hRes, vRes, 0, static_cast<uint16_t>(bpp == 2 ? 1 << 7 : 0), 0, 8, lastRow, &host));
        uint16_t topFeed = 0;
        ASSERT_EQ(1, m_lv.getValue(lv, 0, &topFeed, 1));
        config.topFeed = topFeed;
        printer = CVirtualPrinter(config);
        std::vector<uint8_t> rows(8 * 20, 0x81);
        LvRaster raster{{rows.data()}, 0, 8, farRow, 20};
        ASSERT_EQ(1, m_lv.write(lv, &raster, 0, 1, 0));
        LvRaster blank{{}, 0, 8, lastRow - 30, 30};
        ASSERT_EQ(1, m_lv.write(lv, &blank, 0, 1, 1));
        LvRaster beyond{{rows.data()}, 0, 8, lastRow, 1};
        EXPECT_EQ(0, m_lv.write(lv, &beyond, 0, 1, 0));
        ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
        m_lv.end(lv);
        ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        std::vector<CVirtualPrinter::CPlaneImage> expected(1);
        for (int32_t r = farRow; r < farRow + 20; ++r)
            for (int32_t c = 0; c < 8 * 8 / bpp; ++c) {
                // 0x81: the first and the lastRow pixel of every byte.
                const int v = bpp == 2 ? ((0x81 >> (6 - 2 * (c % 4))) & 3) : ((0x81 >> (7 - c % 8)) & 1);
                if (v)
                    expected[0].Set(r, c, v);
            }
        EXPECT_EQ("", printer.ComparePage(0, expected));
    }
}

#ifndef _WIN32
// A coder threshold below 3 codes a row to up to twice its length ("aab":
// a two-byte run and a one-byte literal block for every three bytes). The
// pack buffer is sized for the model's threshold; a row written past it
// stops the sanitizer build.
TEST_F(LvPageWriterTest, SmallCoderThresholdsFitTheirRows)
{
    const PageKind aab = {"aab_row", [](int32_t r, int32_t c, int) {
                              if (r != 37 && r != 38)
                                  return 0;
                              return (c / 4) % 3 == 2 ? 2 : 1;
                          }};
    for (int threshold : {0, 1, 2, 255, 254, 129, 3}) {
        SCOPED_TRACE("model parameter 0 = " + std::to_string(threshold));
        CLvTableSet tables;
        ASSERT_TRUE(tables.LoadDirectory(LvGeneratedTableDir()));
        std::vector<int16_t> params = tables.Words(3000, 1001);
        params[1] = static_cast<int16_t>(threshold);
        tables.SetWords(3000, 1001, params);
        const JobCase job{0, 1, 300, 120, 40, false, false};
        CVirtualPrinter printer(PrinterFor(1));
        LvHost host = Host(&printer);
        host.module = &tables;
        LvContext* lv = nullptr;
        ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7, 0, 300, 120, &host));
        WritePage(lv, aab, job, 0);
        ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
        m_lv.end(lv);
        ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        Check(printer, 0, aab, job);
        ASSERT_FALSE(printer.Blocks().empty());
        EXPECT_TRUE(printer.Blocks()[0].compressed);
    }
}
#endif

#ifndef _WIN32
// A schedule that leaves inked rows unprinted (a model whose draft mode has
// no pass that reaches the page: phase-1 feed code -9 leaves no closing
// pass, and the body's window ends where it starts) never answers the page
// as printed; a blank page loses nothing and ends as usual.
TEST_F(LvPageWriterTest, PageWithInkNoPassPrintedFails)
{
    CLvTableSet tables;
    ASSERT_TRUE(tables.LoadDirectory(LvGeneratedTableDir()));
    std::vector<int16_t> modes = tables.Words(1001, 1);
    modes[1 + 237 * modes[0] + 4] = -9;
    tables.SetWords(1001, 1, modes);
    for (int kind : {4, 3}) {
        SCOPED_TRACE(kPages[kind].name);
        CVirtualPrinter printer(PrinterFor(1, 0));
        LvHost host = Host(&printer);
        host.module = &tables;
        LvContext* lv = nullptr;
        ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7, 0, 10, 60, &host));
        const JobCase job{0, 1, 10, 60, 20, false, false};
        WritePage(lv, kPages[kind], job, 0);
        EXPECT_EQ(kind == 3 ? 1 : 0, m_lv.write(lv, nullptr, 1, 1, 0));
        m_lv.end(lv);
        EXPECT_TRUE(printer.Blocks().empty());
    }
}
#endif

// lvres with its counts edited, as the fuzzer edits them: words of mode rows,
// the feed of feed sequence 2 and the pass-row resolution of the 720 x 1440
// weave row (which sets its interleave).
struct ModeWord
{
    int mode, word;
    int16_t value;
};
struct EditedModel
{
    std::vector<ModeWord> modes;
    int16_t feed2 = 0;      // 0: as lvres (4 rows)
    int16_t passRowRes = 0; // 0: as lvres (360: interleave 4)
};

CLvTableSet EditedTables(const EditedModel& m)
{
    CLvTableSet tables;
    EXPECT_TRUE(tables.LoadDirectory(LvGeneratedTableDir()));
    std::vector<int16_t> modes = tables.Words(1001, 1);
    for (const ModeWord& w : m.modes)
        modes[1 + static_cast<size_t>(w.mode) * modes[0] + w.word] = w.value;
    tables.SetWords(1001, 1, modes);
    if (m.feed2) {
        std::vector<int16_t> feeds = tables.Words(1001, 101); // {2, 1, 2, 5, 3, 2, 1, 4}
        feeds[7] = m.feed2;
        tables.SetWords(1001, 101, feeds);
    }
    if (m.passRowRes)
        for (uint16_t id : {1101, 1102}) {
            std::vector<int16_t> weave = tables.Words(3000, id);
            for (size_t r = 1; r + 17 <= weave.size(); r += 17)
                if (weave[r + 1] == 720 && weave[r + 2] == 1440)
                    weave[r + 8] = m.passRowRes;
            tables.SetWords(3000, id, weave);
        }
    return tables;
}

// Hang guard of the cases whose work the page bounds: far above what they
// take (a fraction of a second natively, seconds under the sanitizers), far
// below what they took while it was not bounded.
constexpr double kBoundedSeconds = 60;

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Model tables edited to the largest head and nearly the longest lead-in an
// instance takes (mode 202's head of 1440 nozzles, a lead-in of 1000 passes;
// the LvFuzzTables seed regression-huge-head-long-lead-in edits them past
// what an instance takes) schedule passes far beyond the page. Flushing the
// page stops once no held row has ink left: the blank page ends at once as
// printed, and ink that those passes never print still fails the page. The
// tables are the test's own, so the engine runs on the memory port in both
// builds.
TEST_F(LvPageWriterTest, PageEndStopsOnceNoInkIsLeft)
{
    CLvTableSet tables = EditedTables({{{202, 0, 1440}, {202, 15, 1000}}}); // body group 1, lead-in passes
    struct InkCase
    {
        const char* name;
        uint8_t ink;
        int pageEnd; // what the page end answers
    };
    for (const InkCase& c : {InkCase{"blank", 0x00, 1}, InkCase{"inked", 0xFF, 0}}) {
        SCOPED_TRACE(c.name);
        CVirtualPrinter printer(PrinterFor(1, 0, 720, 1440));
        LvHost host = Host(&printer);
        host.module = &tables;
        LvContext* lv = nullptr;
        ASSERT_EQ(1, LvInit(&lv, 0, 720, 1440, 0, 0, 0, 8, 100, &host));
        std::vector<uint8_t> rows(8 * 40, c.ink);
        LvRaster raster{{rows.data()}, 0, 8, 0, 40};
        ASSERT_EQ(1, LvWrite(lv, &raster, 0, 1, 0));
        EXPECT_EQ(c.pageEnd, LvWrite(lv, nullptr, 1, 1, 0));
        LvEnd(lv);
        EXPECT_TRUE(printer.Ok()) << printer.Error();
        EXPECT_TRUE(printer.Blocks().empty());
    }
}

// Model tables whose counts no print head has are refused when the instance
// is made: mode 202's head edited to 28968 nozzles and its lead-in to 32767
// passes (the LvFuzzTables seed regression-inked-page-huge-head-long-lead-in:
// an inked page ran every one of those passes over 115,872 row slots, 28 s,
// before it failed), mode 201's group of 10000 nozzles at a feed of 1 row
// (regression-long-gap-huge-head), and a count one past its limit. At the
// limits, also at the largest interleave, the instance is made, and the page
// end over ink that the edited schedule never prints (its feed is a multiple
// of the interleave) fails with error 10 in a time the page bounds.
TEST_F(LvPageWriterTest, CountsNoHeadHasAreRefused)
{
    struct CountCase
    {
        const char* name;
        int hRes, vRes;
        EditedModel model;
        bool made;
    };
    const CountCase cases[] = {
        {"head of 28968 nozzles, lead-in of 32767 passes", 720, 1440, {{{202, 0, 28968}, {202, 15, 32767}}}, false},
        {"group of 10000 nozzles at a feed of 1 row", 360, 360, {{{201, 1, 10000}}, 1}, false},
        {"head one nozzle past the limit", 720, 1440, {{{202, 0, 1441}, {202, 15, 1000}}}, false},
        {"lead-in one pass past the limit", 720, 1440, {{{202, 0, 1440}, {202, 15, 1025}}}, false},
        {"head and lead-in at the limits", 720, 1440, {{{202, 0, 1440}, {202, 15, 1024}}}, true},
        {"the same at interleave 32", 720, 1440, {{{202, 0, 1440}, {202, 15, 1024}}, 0, 45}, true},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLvTableSet tables = EditedTables(c.model);
        CVirtualPrinter printer(PrinterFor(1, 0, c.hRes, c.vRes));
        LvHost host = Host(&printer);
        host.module = &tables;
        LvContext* lv = nullptr;
        const bool made = LvInit(&lv, 0, c.hRes, c.vRes, 0, 0, 0, 8, 100, &host) == 1;
        EXPECT_EQ(c.made, made);
        EXPECT_EQ(made, lv != nullptr);
        if (!made)
            continue;
        std::vector<uint8_t> rows(8 * 40, 0xFF);
        LvRaster raster{{rows.data()}, 0, 8, 0, 40};
        int pageEnd = -1;
        const double seconds = SecondsOf([&] {
            if (LvWrite(lv, &raster, 0, 1, 0))
                pageEnd = LvWrite(lv, nullptr, 1, 1, 0);
        });
        EXPECT_LT(seconds, kBoundedSeconds);
        if (c.made) {
            EXPECT_EQ(0, pageEnd);
            EXPECT_EQ(kLvErrSchedule, lv->error);
            EXPECT_TRUE(printer.Ok()) << printer.Error();
            EXPECT_TRUE(printer.Blocks().empty());
        }
        LvEnd(lv);
    }
}

// Mode 202 read from a nozzle layout (init flag bit 10) instead of its mode
// row. Per phase: nozzle groups 1 to 5, passes per group, feed, mask
// sequence, H override, passes (-1: computed), method, top feed override,
// closing offset. No passes before the lead-in, a lead-in one row apart, the
// body at the head's feed, closing passes on a head of 1440 nozzles, none
// after them.
struct LayoutWord
{
    int phase, word;
    int16_t value;
};

CLvTableSet LayoutTables(const LayoutWord& edit, int16_t passRowRes)
{
    CLvTableSet tables = EditedTables({{}, 0, passRowRes});
    std::vector<int16_t> phases[6] = {
        {15, 0, 0, 0, 0, -1, -1, -1, -1, 0, 100, -1, -1},   {15, 0, 0, 0, 0, -1, -1, -1, -1, -1, 100, -1, -1},
        {15, 0, 0, 0, 0, -1, -8, -1, -1, -1, -400, -1, -1}, {1440, 0, 0, 0, 0, -1, -6, -1, -1, -1, 100, -1, -1},
        {15, 0, 0, 0, 0, -1, -1, -1, -1, 0, 100, -1, -1},   {15, 0, 0, 0, 0, -1, -1, -1, -1, 0, 100, -1, -1}};
    phases[edit.phase][edit.word] = edit.value;
    std::vector<int16_t> layout = {202, 6, 13};
    for (const std::vector<int16_t>& words : phases)
        layout.insert(layout.end(), words.begin(), words.end());
    layout.push_back(-1);
    tables.SetWords(1001, 106, layout);
    return tables;
}

// The lead-in and closing pass counts the engine computes, passes per group
// times the interleave, are held to the limit of the counts the tables give,
// once computed, when the instance is made: 32767 passes per group at the
// largest interleave made a closing phase of 1,048,544 passes on a head of
// 1440 nozzles, and the end of a page inked at rows 200 to 239 took 155 s
// under the sanitizers (the LvFuzzTables seed regression-computed-closing-count
// makes 131,068 at interleave 4). LvInit and LV_MemSize refuse such tables;
// at the limit both take them and the count is the one computed.
TEST_F(LvPageWriterTest, ComputedPassCountsPastTheLimitAreRefused)
{
    struct CountCase
    {
        const char* name;
        LayoutWord edit;    // passes per group of the lead-in (phase 1) or the closing phase (3)
        int16_t passRowRes; // of mode 202's weave row: 45 gives interleave 32, 1440 interleave 1
        int32_t closing;    // the closing passes of an instance that is made; 0: refused
    };
    const CountCase cases[] = {
        {"closing of 32767 passes per group at interleave 32", {3, 5, 32767}, 45, 0},
        {"lead-in of 32767 passes per group at interleave 32", {1, 5, 32767}, 45, 0},
        {"closing of 33 passes per group at interleave 32", {3, 5, 33}, 45, 0},
        {"closing of 32 passes per group at interleave 32", {3, 5, 32}, 45, 1024},
        {"closing of 1025 passes per group at interleave 1", {3, 5, 1025}, 1440, 0},
        {"closing of 1024 passes per group at interleave 1", {3, 5, 1024}, 1440, 1024},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLvTableSet tables = LayoutTables(c.edit, c.passRowRes);
        CVirtualPrinter printer(PrinterFor(1, 0, 720, 1440));
        LvHost host = Host(&printer);
        host.module = &tables;
        const uint16_t layouts = 1 << 10;
        LvMemSizes sizes{};
        EXPECT_EQ(c.closing != 0, LV_MemSize(0, 720, 1440, 0, layouts, 8, &host, nullptr, &sizes) == 1);
        LvContext* lv = nullptr;
        const bool made = LvInit(&lv, 0, 720, 1440, 0, layouts, 0, 8, 400, &host) == 1;
        EXPECT_EQ(c.closing != 0, made);
        EXPECT_EQ(made, lv != nullptr);
        if (made) {
            EXPECT_EQ(c.closing, lv->state[3].passCount);
        }
        LvEnd(lv);
    }
}

// A band three million rows below the last under a head of 1000 nozzles
// woven at a feed of 1 row (mode 201's group 2 and its feed sequence edited;
// the LvFuzzTables seed regression-long-gap-large-head has it a million rows
// down): the band buffer and the scheduler repeat themselves every 24 blank
// rows, each time with the ring of row slots turned by 24, once the rows
// after the inked band have settled. The gap is skipped in whole periods, in
// a time the page bounds, and every dot prints once (the skipper used to
// wait for the state it saw first to come back unturned, for half a million
// rows, then took the gap row by row: 23 s a million rows). A shorter gap,
// taken once skipped and once row by row, sends the same stream byte for
// byte.
TEST_F(LvPageWriterTest, LongGapUnderALargeHeadIsSkipped)
{
    CLvTableSet tables = EditedTables({{{201, 1, 1000}}, 1});
    const int32_t band = 40;
    // The page's stream with a band at row 0 and one `gap` rows below it.
    auto print = [&](int32_t gap, bool rowByRow, double* seconds) {
        const int32_t second = band + gap;
        CVirtualPrinter::Config config = PrinterFor(1, 0, 360, 360);
        CVirtualPrinter printer(config);
        CRecordingHost recording{&printer, {}};
        LvHost host{&tables, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&recording)), &CRecordingHost::Output,
                    3000};
        LvContext* lv = nullptr;
        EXPECT_EQ(1, LvInit(&lv, 0, 360, 360, 0, 0, 0, 8, 100, &host));
        if (!lv)
            return recording.stream;
        uint16_t topFeed = 0;
        LV_GetValue(lv, 0, &topFeed, 1);
        config.topFeed = topFeed;
        printer = CVirtualPrinter(config);
        std::vector<uint8_t> rows(8 * band, 0x5A);
        *seconds = SecondsOf([&] {
            LvRaster first{{rows.data()}, 0, 8, 0, band};
            EXPECT_EQ(1, LvWrite(lv, &first, 0, 1, 0));
            // The same blank rows as bands short enough to be taken row by row.
            for (int32_t r = band; rowByRow && r < second; r += 4096) {
                LvRaster blank{{}, 0, 8, r, std::min<int32_t>(4096, second - r)};
                EXPECT_EQ(1, LvWrite(lv, &blank, 0, 1, 1));
            }
            LvRaster lower{{rows.data()}, 0, 8, second, band};
            EXPECT_EQ(1, LvWrite(lv, &lower, 0, 1, 0));
            EXPECT_EQ(1, LvWrite(lv, nullptr, 1, 1, 0));
        });
        LvEnd(lv);
        EXPECT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        std::vector<CVirtualPrinter::CPlaneImage> expected(1);
        for (int32_t r : {0, second})
            for (int32_t row = r; row < r + band; ++row)
                for (int32_t c = 0; c < 64; ++c)
                    if ((0x5A >> (7 - c % 8)) & 1)
                        expected[0].Set(row, c, 1);
        EXPECT_EQ("", printer.ComparePage(0, expected));
        return recording.stream;
    };
    double farSeconds = 0, skippedSeconds = 0, takenSeconds = 0;
    print(3000000, false, &farSeconds);
    EXPECT_LT(farSeconds, kBoundedSeconds);
    const std::vector<uint8_t> skipped = print(40000, false, &skippedSeconds);
    const std::vector<uint8_t> taken = print(40000, true, &takenSeconds);
    EXPECT_EQ(taken.size(), skipped.size());
    EXPECT_TRUE(taken == skipped) << "the skipped gap changed the command stream";
    // The work does not grow with the gap: three million rows cost less than
    // a tenth of what taking them one by one would (40,000 such rows, scaled;
    // a skip costs about a hundredth of it, a gap taken row by row all of it,
    // so a busy machine does not decide the outcome).
    const double rowByRowSeconds = takenSeconds * (3000000.0 / 40000.0);
    EXPECT_LT(farSeconds * 10, rowByRowSeconds)
        << "three million rows took " << farSeconds << " s, 40,000 rows one by one " << takenSeconds << " s";
}

// A fixed data width makes the first pass send even a blank page; a width the
// row cannot hold is refused and leaves nothing behind.
TEST_F(LvPageWriterTest, FixedWidthOnlyWhenItFits)
{
    for (int width : {0, 80, 4000}) {
        SCOPED_TRACE("width " + std::to_string(width));
        CVirtualPrinter printer(PrinterFor(1));
        LvHost host = Host(&printer);
        LvContext* lv = nullptr;
        ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7, 0, 40, 120, &host));
        if (width) {
            EXPECT_EQ(width <= 160 ? 1 : 0, m_lv.setOption(lv, 3, width));
        }
        const JobCase job{0, 1, 40, 120, 40, false, false};
        WritePage(lv, kPages[3], job, 0);
        ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
        m_lv.end(lv);
        ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
        Check(printer, 0, kPages[3], job);
        if (width == 80) {
            ASSERT_EQ(1u, printer.Blocks().size());
            EXPECT_EQ(80, printer.Blocks()[0].dots); // 20 bytes of 4 pixels
        } else {
            EXPECT_EQ(0u, printer.Blocks().size());
        }
    }
}

TEST_F(LvPageWriterTest, SecondPageEqualsTheFirst)
{
    CVirtualPrinter printer(PrinterFor(3));
    LvHost host = Host(&printer);
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 2, 360, 120, 0, 1 << 7, 0, 24, 300, &host));
    const JobCase job{2, 3, 24, 300, 50, false, false};
    WritePage(lv, kPages[0], job, 0);
    ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
    ASSERT_TRUE(printer.EndPage());
    const size_t firstBytes = printer.BytesReceived();
    WritePage(lv, kPages[0], job, 0);
    ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
    ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
    m_lv.end(lv);
    EXPECT_EQ(2 * firstBytes, printer.BytesReceived());
    Check(printer, 0, kPages[0], job);
    Check(printer, 1, kPages[0], job);
}

TEST_F(LvPageWriterTest, EndOfPageWithoutEmittingWaitsForTheFlush)
{
    CVirtualPrinter printer(PrinterFor(1));
    LvHost host = Host(&printer);
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7, 0, 40, 60, &host));
    const JobCase job{0, 1, 40, 60, 60, false, false};
    WritePage(lv, kPages[2], job, 0);
    EXPECT_EQ(1, m_lv.write(lv, nullptr, 1, 0, 0));
    EXPECT_EQ(0u, printer.BytesReceived());
    EXPECT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
    m_lv.end(lv);
    ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
    Check(printer, 0, kPages[2], job);
}

TEST_F(LvPageWriterTest, NoFreeSlotWithoutEmittingFails)
{
    CVirtualPrinter printer(PrinterFor(1));
    LvHost host = Host(&printer);
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7, 0, 40, 300, &host));
    std::vector<uint8_t> rows(40 * 100, 0xFF);
    LvRaster raster{{rows.data()}, 0, 40, 0, 100};
    EXPECT_EQ(0, m_lv.write(lv, &raster, 0, 0, 0)); // 100 rows, 90 slots
    EXPECT_EQ(0u, printer.BytesReceived());
    m_lv.end(lv);
}

TEST_F(LvPageWriterTest, BandsWithoutPlanesOrGoingBackAreRefused)
{
    CVirtualPrinter printer(PrinterFor(3));
    LvHost host = Host(&printer);
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 2, 360, 120, 0, 1 << 7, 0, 24, 300, &host));
    std::vector<uint8_t> rows(24 * 10, 0x55);
    LvRaster missing{{rows.data(), rows.data()}, 0, 24, 0, 10};
    EXPECT_EQ(0, m_lv.write(lv, &missing, 0, 1, 0)); // three planes, two pointers
    LvRaster blank{{}, 0, 24, 0, 10};
    EXPECT_EQ(1, m_lv.write(lv, &blank, 0, 1, 1)); // blank rows read no plane
    LvRaster full{{rows.data(), rows.data(), rows.data()}, 0, 24, 5, 10};
    EXPECT_EQ(0, m_lv.write(lv, &full, 0, 1, 0)); // rows 5 to 9 were taken
    LvRaster wide{{rows.data(), rows.data(), rows.data()}, 8, 24, 10, 10};
    EXPECT_EQ(0, m_lv.write(lv, &wide, 0, 1, 0)); // 8 + 24 bytes do not fit 24 (+4)
    const LvRasterRef badKind{2, &full};
    EXPECT_EQ(0, m_lv.write2(lv, &badKind, 0, 1, 0));
    EXPECT_EQ(0, m_lv.write(nullptr, &full, 0, 1, 0));
    m_lv.end(lv);
}

TEST_F(LvPageWriterTest, SinglePageInstanceRefusesASecondPage)
{
    // A page kind prints from the paper's top edge: no top feed.
    CVirtualPrinter printer(PrinterFor(1, 0));
    LvHost host = Host(&printer);
    LvContext* lv = nullptr;
    ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7 | 1 << 8, 0, 40, 300, &host));
    uint16_t topFeed = 1;
    ASSERT_EQ(1, m_lv.getValue(lv, 0, &topFeed, 1));
    ASSERT_EQ(0, topFeed);
    const JobCase job{0, 1, 40, 300, 60, false, false};
    WritePage(lv, kPages[2], job, 0);
    ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
    std::vector<uint8_t> rows(40, 0xFF);
    LvRaster raster{{rows.data()}, 0, 40, 0, 1};
    EXPECT_EQ(0, m_lv.write(lv, &raster, 0, 1, 0));
    EXPECT_EQ(0, m_lv.write(lv, nullptr, 1, 1, 0));
    m_lv.end(lv);
    ASSERT_TRUE(printer.EndPage() && printer.Finish()) << printer.Error();
    Check(printer, 0, kPages[2], job);
}

TEST_F(LvPageWriterTest, RefusedCommandLosesThePageButNeverPrintsTwice)
{
    for (int64_t refuse : {0, 3, 10, 40}) {
        SCOPED_TRACE("refusing command " + std::to_string(refuse));
        CVirtualPrinter printer(PrinterFor(1));
        CRefusingHost refusing{&printer, refuse};
        LvHost host{m_lv.module, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&refusing)), &CRefusingHost::Output,
                    3000};
        LvContext* lv = nullptr;
        ASSERT_EQ(1, m_lv.init(&lv, 0, 360, 120, 0, 1 << 7, 0, 40, 300, &host));
        const JobCase job{0, 1, 40, 300, 30, false, false};
        std::vector<uint8_t> rows(40 * 300, 0xFF);
        bool failed = false;
        for (int32_t first = 0; first < 300; first += 30) {
            LvRaster raster{{rows.data() + first * 40}, 0, 40, first, 30};
            failed = m_lv.write(lv, &raster, 0, 1, 0) == 0 || failed;
        }
        failed = m_lv.write(lv, nullptr, 1, 1, 0) == 0 || failed;
        EXPECT_TRUE(failed);
        // The decoder stops at a dot printed twice. The next page goes to a fresh
        // printer (the refused one may have left a block half sent) and prints in full.
        ASSERT_TRUE(printer.Ok()) << printer.Error();
        CVirtualPrinter next(PrinterFor(1));
        refusing.printer = &next;
        WritePage(lv, kPages[2], job, 0);
        ASSERT_EQ(1, m_lv.write(lv, nullptr, 1, 1, 0));
        m_lv.end(lv);
        ASSERT_TRUE(next.EndPage() && next.Finish()) << next.Error();
        Check(next, 0, kPages[2], job);
    }
}

} // namespace
