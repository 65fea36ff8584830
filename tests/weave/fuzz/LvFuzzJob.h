// A print job driven by the fuzzer's bytes: the init arguments, then bands,
// options, value reads and page ends in the order the bytes give.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LvApi.h"
#include "LvFuzzInput.h"
#include "VirtualPrinter.h"

// Outcome of one job: built is set only once LvInit2 has accepted the arguments, and plain marks
// jobs whose stream the printer must be able to decode.
struct LvFuzzJobResult
{
    bool built = false;
    bool plain = false; // lvres geometry the printer model knows: its stream must decode
};

// Runs one job over `module` (a CLvTableSet), its stream decoded by the
// virtual printer; with checkStream a plain job whose stream the printer
// cannot follow stops the run.
inline LvFuzzJobResult LvRunFuzzJob(CLvFuzzInput& in, void* module, bool checkStream)
{
    // One resolution pair: h goes to config.hRes and to LvInit2 as the horizontal value, v
    // likewise for the vertical one.
    struct Res
    {
        int h, v;
    };
    // The first input byte mod 6 picks a pair, e.g. byte 7 gives index 1, 720 x 720.
    static const Res kRes[] = {{360, 120}, {720, 720}, {360, 360}, {720, 1440}, {360, 180}, {1440, 720}};
    LvFuzzJobResult result;
    const Res r = kRes[in.Byte() % 6];
    // Byte values that are multiples of 3 give mode 0 with a single plane; all others give mode 2
    // with three planes.
    const int colourMode = in.Byte() % 3 == 0 ? 0 : 2;
    const int planes = colourMode ? 3 : 1;
    const uint8_t kind = in.Byte();
    // Bit 0 of kind becomes flag bit 7 and bit 1 becomes flag bit 2, so kind 3 gives 0x84.
    uint32_t flags = (kind & 1u) << 7 | (kind & 2u) << 1; // 2 bits per pixel, mirrored
    if (kind & 8)
        flags |= 1u << 15; // dot doubling
    // Bit 5 picks flag bit 8 over bit 13, but only when bit 4 is set.
    if (kind & 16)
        flags |= 1u << (kind & 32 ? 8 : 13); // a page kind (one page, or restarting)
    // With kind bit 2 set, 24 more fuzzed bits are ORed in, so any flag mix can reach LvInit2;
    // such jobs are never plain.
    if (kind & 4)
        flags |= static_cast<uint32_t>(in.Word()) | static_cast<uint32_t>(in.Byte()) << 16;
    const int selector = in.Byte() % 3;
    // The high bit of the first byte asks for a full 16-bit left margin; otherwise the margin is 0
    // to 7 from the next byte.
    const int left = in.Byte() & 0x80 ? in.Word() : in.Byte() % 8;
    const int rowBytes = 1 + in.Byte() % 64;
    // rowBytes ends up 1 to 64 and pageRows 1 to 400, both never zero.
    const int pageRows = 1 + static_cast<int>(in.Below(400));
    // The extension's row count is pageRows plus 0 to 299, never fewer; its value is byte % 8 - 1
    // after int promotion, so -1 to 6.
    LvInitExtData0 ext0{pageRows + static_cast<int>(in.Below(300)), static_cast<int16_t>(in.Byte() % 8 - 1)};
    const char* planeText = "XYZ0102FF";
    const uint8_t extensionByte = in.Byte();
    // ext1 repeats ext0's fields and adds pointers to the text and to a local byte, both alive for
    // the whole job.
    LvInitExtData1 ext1{ext0.pageRows, ext0.value, planeText, &extensionByte};
    LvInitExt ext{0, &ext0};
    // extKind 0 passes ext0, 1 passes ext1, and 2 or 3 pass no extension at all (nullptr at the
    // LvInit2 call).
    const uint8_t extKind = in.Byte() % 4;
    if (extKind == 1)
        ext = LvInitExt{1, &ext1};
    // Only jobs with no raw flag word and no ext1 count as plain.
    result.plain = !(kind & 4) && extKind != 1;

    CVirtualPrinter::Config config;
    config.hRes = r.h;
    config.vRes = r.v;
    config.planes = planes;
    // The same option list the dialect test below applies for its first configuration.
    config.ApplyOptions({11, 1, 0, 1, 1, 1, 1});
    // The printer's dot doubling follows flag bit 15, which kind bit 3 sets or the raw word may
    // set.
    config.dotDoubling = (flags >> 15) & 1;
    CVirtualPrinter printer(config);
    LvHost host{module, reinterpret_cast<uintptr_t>(&printer), &CVirtualPrinter::Output<LvCommandParams>, 3000};
    LvContext* lv = nullptr;
    if (!LvInit2(&lv, colourMode, r.h, r.v, selector, static_cast<int>(flags), left, rowBytes, pageRows, &host,
                 extKind >= 2 ? nullptr : &ext))
        return result;
    result.built = true;
    uint16_t topFeed = 0;
    // The engine's value 0 becomes the printer's topFeed; it is read after init and before any
    // band.
    LV_GetValue(lv, 0, &topFeed, 1);
    config.topFeed = topFeed;
    // At any vertical resolution other than 120, plane p starts 6 * p * v / 360 rows lower: at 720
    // the three planes start at rows 0, 12 and 24.
    if (r.v != 120)
        for (int p = 0; p < planes; ++p)
            config.planeRowOffset.push_back(6L * p * r.v / 360);
    // host.user still holds &printer, and assignment does not move the object, so the engine's
    // output reaches the reconfigured printer.
    printer = CVirtualPrinter(config);

    // Three plane buffers of 4096 bytes back to back; every band points at offsets 0, 4096 and
    // 8192.
    std::vector<uint8_t> data(3 * 4096);
    int32_t next = 0;
    // At most 64 operations, and the loop stops as soon as the input is spent.
    for (int op = 0; op < 64 && !in.Empty(); ++op) {
        const uint8_t what = in.Byte();
        // what below 160 writes a band, 160 to 179 sets an option, 180 to 199 reads a value, and
        // 200 and up ends the page.
        if (what < 160) {
            const int32_t count = static_cast<int32_t>(in.Byte() % 48);
            const int32_t leftBytes = in.Byte() % 4;
            const int32_t bytes = static_cast<int32_t>(in.Byte() % (rowBytes + 6));
            const uint8_t skip = in.Byte();
            // A skip byte below 200 starts the band 0 to 3 rows after the last one; otherwise it
            // may start up to 2^20 - 1 rows ahead.
            const int32_t first = next + (skip < 200 ? skip % 4 : static_cast<int32_t>(in.Below(1 << 20)));
            const size_t need = static_cast<size_t>(count) * static_cast<size_t>(bytes) + 1;
            if (need > 4096)
                continue;
            // Plane bytes from the input, repeated: mostly blank, some ink.
            uint8_t pattern[16];
            for (uint8_t& b : pattern)
                b = in.Byte();
            for (size_t i = 0; i < 3 * 4096; ++i)
                data[i] = pattern[i % 16] & (i % 7 < 3 ? 0xFF : 0);
            // mayEmit is 0 only when the low three bits of what are clear; blank holds when what
            // is a multiple of 23.
            const int mayEmit = (what & 7) != 0, blank = what % 23 == 0;
            int ok = 0;
            // Bit 3 of what chooses LvWrite2's list form over LvWrite's single band; both describe
            // the same three planes.
            if (what & 8) {
                LvRaster2 band{leftBytes, bytes, first, count, {data.data(), data.data() + 4096, data.data() + 8192}};
                const LvRasterRef ref{1, &band};
                ok = LvWrite2(lv, &ref, 0, mayEmit, blank);
            } else {
                LvRaster band{{data.data(), data.data() + 4096, data.data() + 8192}, leftBytes, bytes, first, count};
                ok = LvWrite(lv, &band, 0, mayEmit, blank);
            }
            // next moves past the band only when the write succeeded or had no rows, so rows of a
            // refused band can be sent again.
            if (ok || count == 0)
                next = first + count;
        } else if (what < 180) {
            LV_SetOption(lv, in.Byte() % 5, in.Byte() & 0x80 ? static_cast<int16_t>(in.Word()) : in.Byte());
        } else if (what < 200) {
            uint32_t value = 0;
            LV_GetValue(lv, in.Byte() % 6, &value, in.Byte() & 1);
        } else {
            // A page end is two LvWrite calls with a null band and flag 1, the second always with
            // mayEmit 1; the printer then closes its page and rows restart at 0.
            LvWrite(lv, nullptr, 1, in.Byte() % 4 != 0, 0);
            LvWrite(lv, nullptr, 1, 1, 0);
            printer.EndPage();
            next = 0;
        }
    }
    // After the loop the same final flush and LvEnd, then a last EndPage so the printer checks the
    // final page too.
    LvWrite(lv, nullptr, 1, 1, 0);
    LvEnd(lv);
    printer.EndPage();
    // Only the caller passing checkStream (the write target) aborts on a plain job the printer
    // rejected; the table target passes false.
    if (checkStream && result.plain && !printer.Ok())
        std::abort();
    return result;
}
