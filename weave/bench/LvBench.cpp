// Weave benchmark: A4 pages of several contents through each lvres mode at
// several band heights, timing the engine alone (the page is made before the
// clock starts and the output callback only counts bytes) next to a plain
// copy of the same input bytes in the same run, so every figure is also a
// ratio to memory speed. Prints one table line per case: input bytes, command
// bytes, engine time (median of the runs), MB/s of input, the ratio to the
// copy and the most memory the engine held.
//
// Usage: LvBench [--runs N] [--quick] [--mode ID] [--page NAME] [--hash]
//   --quick: a small page, one run, one band height (a smoke test).
//   --hash: a hash of each case's command stream instead of the timing (two
//   builds that must send the same bytes print the same hashes).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CLvTableSet.h"
#include "LvApi.h"
#include "LvTestHash.h"

namespace {

struct Mode
{
    int id;
    const char* name;
    int hRes, vRes;
};
const Mode kModes[] = {
    {237, "draft", 360, 120}, {200, "interleaved", 720, 720}, {201, "masked", 360, 360}, {202, "lead-in", 720, 1440}};

// One plane row of a page kind at 2 bits per pixel (4 pixels a byte).
using RowMaker = void (*)(uint8_t* row, int bytes, int32_t r, int plane, int vRes);

void Blank(uint8_t* row, int bytes, int32_t, int, int)
{
    std::memset(row, 0, static_cast<size_t>(bytes));
}

// Lines of glyph cells in plane 0 (black text on a colour job): a line of
// text every third of an inch, words of cells with gaps between them.
void Text(uint8_t* row, int bytes, int32_t r, int plane, int vRes)
{
    std::memset(row, 0, static_cast<size_t>(bytes));
    const int32_t line = vRes / 3, glyphRows = line / 2;
    if (plane != 0 || r % line >= glyphRows)
        return;
    const int32_t gy = (r % line) * 7 / glyphRows;
    for (int b = 0; b < bytes; ++b) {
        const int cell = b / 6; // 24 pixels a glyph cell
        if (cell % 8 == 7 || b % 6 == 5)
            continue; // gaps between words and glyphs
        const uint32_t glyph = LvTestHash(static_cast<uint32_t>(cell * 131 + r / line * 7919));
        const int gx = b % 6;
        if ((glyph >> ((gx * 5 + gy) % 31)) & 1)
            row[b] = 0xFF;
    }
}

// An ordered dither of smooth colour gradients in every plane.
void Picture(uint8_t* row, int bytes, int32_t r, int plane, int)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int b = 0; b < bytes; ++b) {
        uint8_t v = 0;
        for (int t = 0; t < 4; ++t) {
            const int x = b * 4 + t;
            const int level = ((x / 3 + r / 2 + plane * 200) % 768); // 0 to 767: three ink levels
            const int base = level / 256, frac = (level % 256) / 16;
            const int ink = std::min(3, base + (frac > kBayer[r % 4][x % 4] ? 1 : 0));
            v = static_cast<uint8_t>(v | ink << (6 - 2 * t));
        }
        row[b] = v;
    }
}

// Every pixel inked with a random level.
void Random(uint8_t* row, int bytes, int32_t r, int plane, int)
{
    for (int b = 0; b < bytes; ++b) {
        uint8_t v = static_cast<uint8_t>(LvTestHash(static_cast<uint32_t>(r * 65537 + b * 31 + plane)));
        // No blank pixel: every 2-bit pixel 1 to 3.
        for (int t = 0; t < 4; ++t)
            if (((v >> (2 * t)) & 3) == 0)
                v = static_cast<uint8_t>(v | 1 << (2 * t));
        row[b] = v;
    }
}

struct PageKind
{
    const char* name;
    RowMaker make;
};
const PageKind kPages[] = {{"blank", Blank}, {"text", Text}, {"picture", Picture}, {"random", Random}};

struct Counter
{
    uint64_t bytes = 0;
    bool hash = false;
    uint64_t fnv = 14695981039346656037ull; // of the whole stream, with --hash
    static int64_t LV_API Output(const uint8_t* data, uint64_t length, uint64_t, uint64_t user, uint16_t,
                                 const LvCommandParams*)
    {
        Counter* self = reinterpret_cast<Counter*>(static_cast<uintptr_t>(user));
        const uint32_t n = static_cast<uint32_t>(length);
        self->bytes += n;
        if (self->hash)
            for (uint32_t i = 0; i < n; ++i)
                self->fnv = (self->fnv ^ data[i]) * 1099511628211ull;
        return 1;
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

struct Page
{
    int planes = 3;
    int rowBytes = 0;
    int32_t rows = 0;
    std::vector<std::vector<uint8_t>> plane; // whole page per plane
};

Page MakePage(const Mode& m, const PageKind& kind, bool quick)
{
    Page page;
    // A4: 8.27 x 11.69 inches.
    const int32_t pixels = quick ? m.hRes : m.hRes * 827 / 100;
    page.rows = quick ? m.vRes : m.vRes * 1169 / 100;
    page.rowBytes = (pixels + 3) / 4;
    page.plane.assign(3, std::vector<uint8_t>(static_cast<size_t>(page.rowBytes) * page.rows));
    for (int p = 0; p < page.planes; ++p)
        for (int32_t r = 0; r < page.rows; ++r)
            kind.make(page.plane[p].data() + static_cast<size_t>(r) * page.rowBytes, page.rowBytes, r, p, m.vRes);
    return page;
}

// One page through the engine; false when a call failed.
bool PrintPage(const Mode& m, const Page& page, int band, CLvTableSet* tables, double* seconds, uint64_t* out,
               uint64_t* hash)
{
    Counter counter;
    counter.hash = hash != nullptr;
    LvHost host{tables, reinterpret_cast<uintptr_t>(&counter), &Counter::Output, 3000};
    LvContext* lv = nullptr;
    const auto start = Clock::now();
    if (!LvInit2(&lv, 2, m.hRes, m.vRes, 0, 1 << 7, 0, page.rowBytes, page.rows, &host, nullptr))
        return false;
    bool ok = true;
    for (int32_t first = 0; first < page.rows && ok; first += band) {
        const int32_t count = std::min(band, page.rows - first);
        const size_t at = static_cast<size_t>(first) * page.rowBytes;
        LvRaster raster{{page.plane[0].data() + at, page.plane[1].data() + at, page.plane[2].data() + at},
                        0,
                        page.rowBytes,
                        first,
                        count};
        ok = LvWrite(lv, &raster, 0, 1, 0) == 1;
    }
    ok = ok && LvWrite(lv, nullptr, 1, 1, 0) == 1;
    LvEnd(lv);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *out = counter.bytes;
    if (hash)
        *hash = counter.fnv;
    return ok;
}

// The plain copy: the same input bytes, band by band, into a band buffer.
double CopyPage(const Page& page, int band, std::vector<uint8_t>* sink)
{
    sink->resize(static_cast<size_t>(band) * page.rowBytes * page.planes);
    const auto start = Clock::now();
    for (int32_t first = 0; first < page.rows; first += band) {
        const int32_t count = std::min(band, page.rows - first);
        const size_t at = static_cast<size_t>(first) * page.rowBytes, n = static_cast<size_t>(count) * page.rowBytes;
        for (int p = 0; p < page.planes; ++p)
            std::memcpy(sink->data() + p * n, page.plane[p].data() + at, n);
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    // Keep the copy from being left out.
    volatile uint8_t keep = (*sink)[sink->size() / 2];
    (void)keep;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5, onlyMode = 0;
    bool quick = false, hash = false;
    std::string onlyPage;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--quick")
            quick = true;
        else if (a == "--mode" && i + 1 < argc)
            onlyMode = std::atoi(argv[++i]);
        else if (a == "--page" && i + 1 < argc)
            onlyPage = argv[++i];
        else if (a == "--hash")
            hash = true;
        else {
            std::fprintf(stderr, "usage: LvBench [--runs N] [--quick] [--mode ID] [--page NAME] [--hash]\n");
            return 2;
        }
    }
    if (quick || hash)
        runs = 1;
    CLvTableSet tables;
    std::string dir = LV_TABLE_DIR;
#ifdef _WIN32
    dir = "Z:" + dir;
#endif
    if (!tables.LoadDirectory(dir)) {
        std::fprintf(stderr, "model tables not found in %s\n", dir.c_str());
        return 1;
    }
    const int bands[] = {64, 512};
    std::printf("%-4s %-11s %-8s %5s %12s %12s %10s %8s %7s %9s\n", "mode", "name", "page", "band", "input B",
                "commands B", "engine ms", "MB/s", "ratio", "peak KiB");
    int failures = 0;
    std::vector<uint8_t> sink;
    for (const Mode& m : kModes) {
        if (onlyMode && m.id != onlyMode)
            continue;
        for (const PageKind& kind : kPages) {
            if (!onlyPage.empty() && onlyPage != kind.name)
                continue;
            const Page page = MakePage(m, kind, quick);
            const uint64_t input = static_cast<uint64_t>(page.rowBytes) * page.rows * page.planes;
            for (int band : bands) {
                if (quick && band != bands[0])
                    continue;
                std::vector<double> engine, copy;
                uint64_t out = 0, peak = 0;
                bool ok = true;
                for (int run = 0; run < runs; ++run) {
                    copy.push_back(CopyPage(page, band, &sink));
                    LvPortMemResetPeak();
                    double s = 0;
                    uint64_t fnv = 0;
                    ok = PrintPage(m, page, band, &tables, &s, &out, hash ? &fnv : nullptr) && ok;
                    if (hash) {
                        std::printf("%-4d %-8s %5d %12llu %016llx\n", m.id, kind.name, band,
                                    static_cast<unsigned long long>(out), static_cast<unsigned long long>(fnv));
                        continue;
                    }
                    peak = std::max(peak, LvPortMemPeakBytes());
                    engine.push_back(s);
                }
                if (hash)
                    continue;
                const double e = Median(engine), c = Median(copy);
                std::printf("%-4d %-11s %-8s %5d %12llu %12llu %10.1f %8.0f %7.1f %9llu%s\n", m.id, m.name, kind.name,
                            band, static_cast<unsigned long long>(input), static_cast<unsigned long long>(out),
                            e * 1000, input / e / 1e6, c > 0 ? e / c : 0.0,
                            static_cast<unsigned long long>(peak / 1024), ok ? "" : "  FAILED");
                std::fflush(stdout);
                failures += ok ? 0 : 1;
            }
        }
    }
    return failures ? 1 : 0;
}
