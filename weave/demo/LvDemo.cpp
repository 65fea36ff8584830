// Weave demo: a small host that renders a sample page (text and a dithered
// picture, made here), prints it through lvcore.dll with each lvres mode,
// reports input bytes, command bytes, passes and time, and writes the dot
// image that the command stream prints as a PNG.
// Usage: LvDemo <output folder>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "LvApi.h"
#include "VirtualPrinter.h"

namespace {

// planeOffset sets how far each plane's rows sit below plane 0 in the virtual printer: plane p is
// moved by planeOffset * p * vRes / 360 rows, so with 6 at 720 dpi plane 1 starts 12 rows down and
// plane 2 starts 24 rows down.
struct Mode {
  const char* name;
  int hRes, vRes, bpp;
  int planeOffset;  // lvres plane offset step in 1/360 inch (0 for the reference mode)
};

// Three modes pack 2 bits per pixel (four pixels a byte) and the 720x1440 mode packs 1 bit per
// pixel, which also changes the init flag and the ink thresholding further down.
const Mode kModes[] = {{"draft-360x120", 360, 120, 2, 0},
                       {"interleaved-720x720", 720, 720, 2, 6},
                       {"woven-360x360", 360, 360, 2, 6},
                       {"lead-in-720x1440", 720, 1440, 1, 6}};

// The sample page in inches: lines of text-like glyphs above a picture.
int SampleInk(double x, double y, int plane) {
  if (y < 1.0) {
    // Glyph cells are 1/12 inch wide and 1/6 inch tall; cx and cy are the fractional position
    // inside the cell, from 0 to 1.
    const int col = static_cast<int>(x * 12), row = static_cast<int>(y * 6);
    const double cx = x * 12 - col, cy = y * 6 - row;
    // The right quarter and the bottom 30 percent of every cell stay blank, which leaves gaps
    // between glyphs and between lines.
    if (cx > 0.75 || cy > 0.7) return 0;
    // The cell's column and row are mixed into 32 pattern bits. The dot at (gx, gy) on a 4 by 7
    // grid inside the cell takes bit (gx + gy * 3) % 31.
    const uint32_t glyph = (col * 2654435761u) ^ (row * 40503u);
    const int gx = static_cast<int>(cx * 4), gy = static_cast<int>(cy * 7);
    return plane == 0 && ((glyph >> ((gx + gy * 3) % 31)) & 1) ? 3 : 0;
  }
  // A picture: three overlapping colour discs, ordered-dithered.
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // Each plane has its own disc centre. A point is inside when d < 0.25, so the radius is half an
  // inch, and the level falls from 1.0 at the centre to 0.2 at the rim.
  const double cx[3] = {0.9, 1.4, 1.15}, cy[3] = {1.6, 1.6, 2.05};
  const double dx = x - cx[plane], dy = y - cy[plane];
  const double d = dx * dx + dy * dy;
  const double level = d < 0.25 ? 1.0 - d * 3.2 : 0.0;
  // The dither cell is picked from a 720 dpi grid whatever the mode's resolution, so lower
  // resolutions sample the 4x4 matrix unevenly.
  const int px = static_cast<int>(x * 720 + 0.5) % 4, py = static_cast<int>(y * 720 + 0.5) % 4;
  const double v = level * 3;
  const int base = static_cast<int>(v);
  // The fraction of v, scaled to 0 to 16, is compared with the Bayer threshold. For example, level
  // 0.5 gives v = 1.5, base 1 and 8; cells with a threshold below 8 (half of them) get 2 and the
  // rest get 1. The cap keeps level 1.0 (v = 3) at 3.
  const int ink = base + ((v - base) * 16 > kBayer[py][px] ? 1 : 0);
  return ink > 3 ? 3 : ink;
}

// CRC-32 as PNG chunks use it (reflected polynomial 0xEDB88320). Because of the complement on
// entry and exit, passing an earlier result as crc continues that checksum.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // 0u - (crc & 1) is all ones only when the low bit is set, so the polynomial is XORed in
    // without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Appends x most significant byte first, the byte order PNG needs for lengths, sizes and
// checksums.
void Be32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Writes one PNG chunk: the length of the data, the four type letters, the data, and a CRC over
// type and data only (the 4 length bytes are skipped).
void Chunk(FILE* f, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  Be32(c, static_cast<uint32_t>(data.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  Be32(c, Crc(c.data() + 4, c.size() - 4));
  fwrite(c.data(), 1, c.size(), f);
}

// An RGB PNG with stored (uncompressed) deflate blocks.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  fwrite(kSig, 1, 8, f);
  std::vector<uint8_t> ihdr;
  Be32(ihdr, static_cast<uint32_t>(width));
  Be32(ihdr, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 2 (truecolour RGB), then compression, filter and interlace methods
  // all 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(f, "IHDR", ihdr);
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * width * 3, rgb.begin() + static_cast<long>(y + 1) * width * 3);
  }
  // 0x78 0x01 is a zlib header the format accepts. Adler-32 is run over the raw bytes here and
  // appended after the last block.
  std::vector<uint8_t> z = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // Stored blocks hold at most 65535 bytes. The first byte of each block is 1 only on the final
  // block (BFINAL set, BTYPE 00), followed by LEN and its complement NLEN in little-endian order.
  // The at == 0 test makes an empty image still produce one final empty block, and the break on n
  // == 0 ends that case.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = raw.size() - at > 65535 ? 65535 : raw.size() - at;
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                       static_cast<uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
    if (n == 0) break;
  }
  // The zlib trailer is the Adler-32 value (b in the high half, a in the low half), written
  // big-endian.
  Be32(z, (b << 16) | a);
  Chunk(f, "IDAT", z);
  Chunk(f, "IEND", {});
  return fclose(f) == 0;
}

// GetProcAddress returns a generic FARPROC; going through void(*)() converts it to the typed
// export pointer F.
template <typename F>
F Export(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

}  // namespace

// For each mode, the demo prints the sample page through the DLL into a CVirtualPrinter, then
// turns plane 0 to 2 of its first page into cyan, magenta and yellow on white. The return value is
// the number of modes that failed.
int main(int argc, char** argv) {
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
    // The page is 2 by 2.5 inches. For 360x120 that is 720 columns by 300 rows.
    const int planes = 3, width = m.hRes * 2, height = m.vRes * 5 / 2;  // 2 x 2.5 inches
    // ppb is pixels per byte: 4 at 2 bits and 8 at 1 bit. 720 columns at 2 bits give 180 bytes a
    // row.
    const int ppb = 8 / m.bpp, rowBytes = width / ppb;
    CVirtualPrinter::Config config;
    config.hRes = m.hRes;
    config.vRes = m.vRes;
    config.planes = planes;
    // Index 0 is not 12, so the one-byte colour command is expected. The options also turn on a
    // carriage return after each plane, extended raster, absolute positions, 32-bit feeds and
    // positions in image columns. Index 11 is absent, so extended colour table 0 is used.
    config.ApplyOptions({11, 1, 0, 1, 1, 1, 1});
    for (int p = 0; p < planes; ++p) config.planeRowOffset.push_back(static_cast<long>(m.planeOffset) * p * m.vRes / 360);
    CVirtualPrinter printer(config);
    // The printer's address is passed as the callback's user value, and the Output callback reads
    // it back from there.
    LvHost host{res, reinterpret_cast<uintptr_t>(&printer), &CVirtualPrinter::Output<LvCommandParams>, 3000};
    LvContext* lv = nullptr;
    if (!init(&lv, 2, m.hRes, m.vRes, 0, static_cast<uint16_t>(m.bpp == 2 ? 1 << 7 : 0), 0,
              static_cast<uint16_t>(rowBytes), height, &host)) {
      std::printf("%-22s LvInit failed\n", m.name);
      ++failures;
      continue;
    }
    // Value 0 read from the engine becomes the printer's topFeed. The printer is assigned a fresh
    // copy built from the new config rather than re-created elsewhere, so the address already
    // handed to host stays valid.
    uint16_t topFeed = 0;
    getValue(lv, 0, &topFeed, 1);
    config.topFeed = topFeed;
    printer = CVirtualPrinter(config);
    const auto start = std::chrono::steady_clock::now();
    // Three plane buffers of 32 rows are reused for every band; the last band may be shorter.
    std::vector<std::vector<uint8_t>> band(planes, std::vector<uint8_t>(static_cast<size_t>(rowBytes) * 32));
    bool ok = true;
    for (int first = 0; first < height && ok; first += 32) {
      const int rows = height - first < 32 ? height - first : 32;
      for (int p = 0; p < planes; ++p)
        for (int r = 0; r < rows; ++r)
          for (int b = 0; b < rowBytes; ++b) {
            uint8_t v = 0;
            for (int t = 0; t < ppb; ++t) {
              // Each pixel is sampled at its own column and row converted to inches.
              int ink = SampleInk((b * ppb + t) / static_cast<double>(m.hRes), (first + r) / static_cast<double>(m.vRes), p);
              // At 1 bit per pixel only levels 2 and 3 become a dot.
              if (m.bpp == 1) ink = ink >= 2 ? 1 : 0;
              // Pixels are packed from the most significant bits down. At 2 bits, t = 0 to 3 shift
              // by 6, 4, 2 and 0.
              v |= static_cast<uint8_t>(ink << (8 - m.bpp * (t + 1)));
            }
            band[p][static_cast<size_t>(r) * rowBytes + b] = v;
          }
      LvRaster raster{{band[0].data(), band[1].data(), band[2].data()}, 0, rowBytes, first, rows};
      // Any nonzero return from LvWrite counts as success; a failure stops the band loop.
      ok = write(lv, &raster, 0, 1, 0) != 0;
    }
    // The closing call passes no raster and flag 1 to finish the page, and it is only made when
    // every band was accepted.
    ok = ok && write(lv, nullptr, 1, 1, 0) != 0;
    end(lv);
    // The time covers the band loop, the page close and LvEnd, but not the printer checks or the
    // PNG.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // EndPage and Finish report a raster block, page-start list or plane still open at the end of
    // the stream.
    ok = ok && printer.EndPage() && printer.Finish();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 255);
    // Only page 0 is drawn. Rows outside 0 to height-1 and columns past width are dropped.
    if (printer.PageCount() > 0)
      for (int p = 0; p < planes; ++p)
        for (const auto& row : printer.Plane(0, p).Rows())
          for (size_t x = 0; x < row.second.size() && row.first >= 0 && row.first < height; ++x) {
            const int v = row.second[x];
            if (!v || static_cast<int>(x) >= width) continue;
            // Cyan, magenta and yellow ink take away red, green and blue.
            const int full = m.bpp == 2 ? 3 : 1;
            // Plane p darkens channel p as 255 * (full - v) / full. At 2 bits, level 1 gives 170
            // and level 3 gives 0.
            rgb[(static_cast<size_t>(row.first) * width + x) * 3 + static_cast<size_t>(p)] =
                static_cast<uint8_t>(255 * (full - v) / full);
          }
    const std::string png = out + "\\" + m.name + ".png";
    ok = ok && WritePng(png, width, height, rgb);
    // Blocks holds one entry per raster header the printer accepted, across all pages.
    size_t blocks = printer.Blocks().size();
    std::printf("%-22s input %8zu bytes, commands %8zu bytes, %5zu raster blocks, %7.1f ms, %s\n", m.name,
                static_cast<size_t>(planes) * rowBytes * height, printer.BytesReceived(), blocks, ms,
                ok ? png.c_str() : printer.Error().c_str());
    failures += ok ? 0 : 1;
  }
  return failures;
}
