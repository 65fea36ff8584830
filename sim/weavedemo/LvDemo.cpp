// Weave demo: a small host that renders a sample page (text and a dithered
// picture, made here), prints it through lvcore.dll with each lvres mode,
// reports input bytes, command bytes, raster blocks and the engine's time
// (the page is made before the clock starts and the command stream is
// decoded after it stopped), and writes the dot image that the command
// stream prints as a PNG.
// Usage: LvDemo <output folder> (a path of the caller's own; printed as given)
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "LvApi.h"
#include "PngWriter.h"
#include "VirtualPrinter.h"

namespace {

struct Mode
{
    const char* name;
    int hRes, vRes, bpp;
    int planeOffset; // lvres plane offset step in 1/360 inch (0 for the reference mode)
};

const Mode kModes[] = {{"draft-360x120", 360, 120, 2, 0},
                       {"interleaved-720x720", 720, 720, 2, 6},
                       {"woven-360x360", 360, 360, 2, 6},
                       {"lead-in-720x1440", 720, 1440, 1, 6}};

// The sample page in inches: lines of text-like glyphs above a picture.
int SampleInk(double x, double y, int plane)
{
    if (y < 1.0) {
        const int col = static_cast<int>(x * 12), row = static_cast<int>(y * 6);
        const double cx = x * 12 - col, cy = y * 6 - row;
        if (cx > 0.75 || cy > 0.7)
            return 0;
        const uint32_t glyph = (col * 2654435761u) ^ (row * 40503u);
        const int gx = static_cast<int>(cx * 4), gy = static_cast<int>(cy * 7);
        return plane == 0 && ((glyph >> ((gx + gy * 3) % 31)) & 1) ? 3 : 0;
    }
    // A picture: three overlapping colour discs, ordered-dithered.
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double cx[3] = {0.9, 1.4, 1.15}, cy[3] = {1.6, 1.6, 2.05};
    const double dx = x - cx[plane], dy = y - cy[plane];
    const double d = dx * dx + dy * dy;
    const double level = d < 0.25 ? 1.0 - d * 3.2 : 0.0;
    const int px = static_cast<int>(x * 720 + 0.5) % 4, py = static_cast<int>(y * 720 + 0.5) % 4;
    const double v = level * 3;
    const int base = static_cast<int>(v);
    const int ink = base + ((v - base) * 16 > kBayer[py][px] ? 1 : 0);
    return ink > 3 ? 3 : ink;
}

// The command stream kept as it came (one record per output-callback call),
// so it is decoded after the clock stopped; the callback only appends.
struct Recorder
{
    struct Call
    {
        size_t offset;
        uint32_t length;
        uint64_t isCR;
        uint16_t more;
    };
    std::vector<uint8_t> bytes;
    std::vector<Call> calls;
    static int64_t LV_API Output(const uint8_t* data, uint64_t length, uint64_t isCR, uint64_t user, uint16_t more,
                                 const LvCommandParams*)
    {
        auto* self = reinterpret_cast<Recorder*>(static_cast<uintptr_t>(user));
        const uint32_t n = static_cast<uint32_t>(length);
        self->calls.push_back(Call{self->bytes.size(), n, isCR, more});
        self->bytes.insert(self->bytes.end(), data, data + n);
        return 1;
    }
};

template <typename F>
F Export(HMODULE dll, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string out = argc > 1 ? argv[1] : ".";
    HMODULE core = LoadLibraryW(L"lvcore.dll");
    HMODULE res = LoadLibraryW(L"lvres.dll");
    if (!core || !res) {
        std::printf("lvcore.dll or lvres.dll not found\n");
        return 1;
    }
    auto init = Export<decltype(&LvInit)>(core, "LvInit");
    auto write = Export<decltype(&LvWrite)>(core, "LvWrite");
    auto getValue = Export<decltype(&LV_GetValue)>(core, "LV_GetValue");
    auto end = Export<decltype(&LvEnd)>(core, "LvEnd");
    int failures = 0;
    for (const Mode& m : kModes) {
        const int planes = 3, width = m.hRes * 2, height = m.vRes * 5 / 2; // 2 x 2.5 inches
        const int ppb = 8 / m.bpp, rowBytes = width / ppb;
        CVirtualPrinter::Config config;
        config.hRes = m.hRes;
        config.vRes = m.vRes;
        config.planes = planes;
        config.ApplyOptions({11, 1, 0, 1, 1, 1, 1});
        for (int p = 0; p < planes; ++p)
            config.planeRowOffset.push_back(static_cast<long>(m.planeOffset) * p * m.vRes / 360);
        // The whole page first, outside the timed part.
        std::vector<std::vector<uint8_t>> page(planes, std::vector<uint8_t>(static_cast<size_t>(rowBytes) * height));
        for (int p = 0; p < planes; ++p)
            for (int r = 0; r < height; ++r)
                for (int b = 0; b < rowBytes; ++b) {
                    uint8_t v = 0;
                    for (int t = 0; t < ppb; ++t) {
                        int ink =
                            SampleInk((b * ppb + t) / static_cast<double>(m.hRes), r / static_cast<double>(m.vRes), p);
                        if (m.bpp == 1)
                            ink = ink >= 2 ? 1 : 0;
                        v |= static_cast<uint8_t>(ink << (8 - m.bpp * (t + 1)));
                    }
                    page[p][static_cast<size_t>(r) * rowBytes + b] = v;
                }
        Recorder recorder;
        recorder.bytes.reserve(page[0].size() * planes + (1 << 20));
        recorder.calls.reserve(1 << 20);
        LvHost host{res, reinterpret_cast<uintptr_t>(&recorder), &Recorder::Output, 3000};
        const auto start = std::chrono::steady_clock::now();
        LvContext* lv = nullptr;
        if (!init(&lv, 2, m.hRes, m.vRes, 0, static_cast<uint16_t>(m.bpp == 2 ? 1 << 7 : 0), 0,
                  static_cast<uint16_t>(rowBytes), height, &host)) {
            std::printf("%-22s LvInit failed\n", m.name);
            ++failures;
            continue;
        }
        bool ok = true;
        for (int first = 0; first < height && ok; first += 32) {
            const int rows = height - first < 32 ? height - first : 32;
            const size_t at = static_cast<size_t>(first) * rowBytes;
            LvRaster raster{{page[0].data() + at, page[1].data() + at, page[2].data() + at}, 0, rowBytes, first, rows};
            ok = write(lv, &raster, 0, 1, 0) != 0;
        }
        ok = ok && write(lv, nullptr, 1, 1, 0) != 0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        uint16_t topFeed = 0;
        getValue(lv, 0, &topFeed, 1);
        end(lv);
        // Decoding: what the printer would print.
        config.topFeed = topFeed;
        CVirtualPrinter printer(config);
        for (const Recorder::Call& c : recorder.calls)
            if (!printer.Receive(recorder.bytes.data() + c.offset, c.length, c.isCR, c.more))
                break;
        ok = ok && printer.EndPage() && printer.Finish();
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 255);
        if (printer.PageCount() > 0)
            for (int p = 0; p < planes; ++p)
                for (const auto& row : printer.Plane(0, p).Rows())
                    for (size_t x = 0; x < row.second.size() && row.first >= 0 && row.first < height; ++x) {
                        const int v = row.second[x];
                        if (!v || static_cast<int>(x) >= width)
                            continue;
                        // Cyan, magenta and yellow ink take away red, green and blue.
                        const int full = m.bpp == 2 ? 3 : 1;
                        rgb[(static_cast<size_t>(row.first) * width + x) * 3 + static_cast<size_t>(p)] =
                            static_cast<uint8_t>(255 * (full - v) / full);
                    }
        const std::string png = out + "/" + m.name + ".png";
        ok = ok && WritePngFile(png, width, height, rgb.data());
        size_t blocks = printer.Blocks().size();
        std::printf("%-22s input %8zu bytes, commands %8zu bytes, %5zu raster blocks, %7.1f ms, %s\n", m.name,
                    static_cast<size_t>(planes) * rowBytes * height, recorder.bytes.size(), blocks, ms,
                    ok ? png.c_str() : printer.Error().c_str());
        failures += ok ? 0 : 1;
    }
    return failures;
}
