#include "LvCommands.h"

#include <cstring>
#include <initializer_list>

#include "LvApi.h"
#include "LvSender.h"

bool LvSendBytes(LvContext* lv, int type, const uint8_t* bytes, uint32_t length, uint16_t more,
                 const LvCommandParams* params)
{
    if (LvSendCommand(lv->host, type, bytes, length, more, params) == 0)
        return LvFail(lv, kLvErrHost);
    return true;
}

static LvCommandParams LvParams(std::initializer_list<uint8_t> bytes, int32_t value = 0)
{
    LvCommandParams p{};
    size_t i = 0;
    for (uint8_t b : bytes)
        if (i < sizeof p.byte)
            p.byte[i++] = b;
    p.value = value;
    return p;
}

static void LvPut32(uint8_t* d, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool LvPageStartByte(LvContext* lv, uint8_t n)
{
    const uint8_t b[6] = {0x1B, 0x28, 0x69, 0x01, 0x00, n};
    const LvCommandParams p = LvParams({n});
    return LvSendBytes(lv, kLvPageStartByte, b, 6, 0, &p);
}

bool LvPageStartData(LvContext* lv, const uint8_t* data, uint16_t n)
{
    if (n > 16)
        return LvFail(lv, kLvErrHost);
    uint8_t b[5 + 16] = {0x1B, 0x28, 0x69, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    std::memcpy(b + 5, data, n);
    LvCommandParams p = LvParams({}, n);
    p.data = data;
    p.length = n;
    return LvSendBytes(lv, kLvPageStartData, b, 5u + n, 0, &p);
}

bool LvRasterResolution(LvContext* lv, uint8_t v, uint8_t h)
{
    if (!lv->options.extendedRaster)
        return LvFail(lv, kLvErrHost);
    const uint8_t b[9] = {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, v, h};
    const LvCommandParams p = LvParams({v, h}, 14400);
    return LvSendBytes(lv, kLvRasterResolution, b, 9, 0, &p);
}

bool LvPageStartMode(LvContext* lv, uint8_t n)
{
    const uint8_t b[6] = {0x1B, 0x28, 0x6D, 0x01, 0x00, n};
    const LvCommandParams p = LvParams({n});
    return LvSendBytes(lv, kLvPageStartMode, b, 6, 0, &p);
}

bool LvPageStartList(LvContext* lv, const uint8_t* list, uint16_t count)
{
    const uint16_t n = static_cast<uint16_t>(count + 1);
    const uint8_t b[6] = {0x1B, 0x28, 0x66, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0x01};
    const LvCommandParams p = LvParams({}, n);
    if (!LvSendBytes(lv, kLvPageStartList, b, 6, 0, &p))
        return false;
    LvCommandParams d = LvParams({}, count);
    d.data = list;
    d.length = count;
    return LvSendBytes(lv, kLvData, list, count, 0, &d);
}

bool LvIntervalCommand(LvContext* lv, uint8_t mono, uint8_t boundary)
{
    const uint8_t b[8] = {0x1B, 0x28, 0x4B, 0x03, 0x00, 0x00, mono, boundary};
    const LvCommandParams p = LvParams({mono, boundary});
    return LvSendBytes(lv, kLvInterval, b, 8, 0, &p);
}

bool LvFeed(LvContext* lv, int64_t rows)
{
    if (rows < 0)
        return LvFail(lv, kLvErrHost);
    if (lv->options.longFeed) {
        if (rows >= 0x8000000)
            return LvFail(lv, kLvErrHost);
        uint8_t b[9] = {0x1B, 0x28, 0x76, 0x04, 0x00};
        LvPut32(b + 5, static_cast<uint32_t>(rows));
        const LvCommandParams p = LvParams({}, static_cast<int32_t>(rows));
        if (!LvSendBytes(lv, kLvLongFeed, b, 9, 0, &p))
            return false;
    } else {
        // The short command's data model is 16 bits: a longer feed cannot be sent.
        if (rows >= 0x10000)
            return LvFail(lv, kLvErrHost);
        for (int64_t left = rows; left > 0;) {
            const uint16_t n = static_cast<uint16_t>(left > 0x3FFF ? 0x3FFF : left);
            const uint8_t b[7] = {0x1B, 0x28, 0x76, 0x02, 0x00, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
            const LvCommandParams p = LvParams({}, n);
            if (!LvSendBytes(lv, kLvShortFeed, b, 7, 0, &p))
                return false;
            left -= n;
        }
    }
    lv->sched.rowsFed += static_cast<int32_t>(rows);
    return true;
}

bool LvDirection(LvContext* lv, uint8_t n)
{
    const uint8_t b[3] = {0x1B, 0x55, n};
    const LvCommandParams p = LvParams({n});
    return LvSendBytes(lv, kLvDirection, b, 3, 0, &p);
}

bool LvPassEnd(LvContext* lv)
{
    const uint8_t b[2] = {0x1B, 0x06};
    const LvCommandParams p = LvParams({});
    return LvSendBytes(lv, kLvPassEnd, b, 2, 0, &p);
}

bool LvCarriageReturn(LvContext* lv)
{
    const uint8_t b[1] = {0x0D};
    const LvCommandParams p = LvParams({});
    return LvSendBytes(lv, kLvCarriageReturn, b, 1, 0, &p);
}

bool LvColour(LvContext* lv, int plane)
{
    if (lv->options.extendedRaster)
        return LvFail(lv, kLvErrHost);
    if (lv->options.colourKind == 12) {
        static const uint8_t kAB[6][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 4}, {1, 2}, {1, 1}};
        if (plane < 0 || plane > 5)
            return LvFail(lv, kLvErrHost);
        const uint8_t b[7] = {0x1B, 0x28, 0x72, 0x02, 0x00, kAB[plane][0], kAB[plane][1]};
        const LvCommandParams p = LvParams({kAB[plane][0], kAB[plane][1]});
        return LvSendBytes(lv, kLvColour2, b, 7, 0, &p);
    }
    static const uint8_t kFour[4] = {0, 2, 1, 4}, kThree[3] = {2, 1, 4};
    const bool three = lv->job.colourMode == 2;
    if (plane < 0 || plane >= (three ? 3 : 4))
        return LvFail(lv, kLvErrHost);
    const uint8_t n = three ? kThree[plane] : kFour[plane];
    const uint8_t b[3] = {0x1B, 0x72, n};
    const LvCommandParams p = LvParams({n});
    return LvSendBytes(lv, kLvColour1, b, 3, 0, &p);
}

bool LvHorizontalPosition(LvContext* lv, int64_t x, int secondHalf)
{
    const LvJob& job = lv->job;
    // With dot doubling every horizontal position counts half columns (x is
    // already in them, LvSubDot).
    const int64_t coarse = job.dotDoubling ? 2 * static_cast<int64_t>(job.coarseLeft) : job.coarseLeft;
    if (lv->options.absoluteH) {
        if (coarse == 0 && x == 0 && secondHalf == 0)
            return true;
        if (job.hRes == 1440 && !lv->options.fullUnits)
            x += coarse * (1440 / job.vRes);
        else
            x += coarse;
        if (x >= 0x8000000 || x < 0)
            return LvFail(lv, kLvErrHost);
        uint8_t b[9] = {0x1B, 0x28, 0x24, 0x04, 0x00};
        LvPut32(b + 5, static_cast<uint32_t>(x));
        const LvCommandParams p = LvParams({}, static_cast<int32_t>(x));
        return LvSendBytes(lv, kLvAbsoluteH32, b, 9, 0, &p);
    }
    if (coarse == 0 && x == 0)
        return true;
    const bool fine = job.hRes == 1440;
    x += fine ? 2 * coarse : coarse;
    if (x < 0)
        return LvFail(lv, kLvErrHost);
    for (int64_t left = x; left > 0;) {
        const uint16_t n = static_cast<uint16_t>(left > 0x3FFF ? 0x3FFF : left);
        const LvCommandParams p = LvParams({}, n);
        if (fine) {
            const uint8_t b[9] = {
                0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
            if (!LvSendBytes(lv, kLvRelativeH1440, b, 9, 0, &p))
                return false;
        } else {
            const uint8_t b[4] = {0x1B, 0x5C, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
            if (!LvSendBytes(lv, kLvRelativeH, b, 4, 0, &p))
                return false;
        }
        left -= n;
    }
    return true;
}

bool LvDotSize(LvContext* lv, int32_t position)
{
    uint8_t p = static_cast<uint8_t>(position);
    if (lv->job.hRes != 1440)
        p = static_cast<uint8_t>(p * (1440 / lv->job.vRes));
    const uint8_t d = lv->job.dotSizeCode;
    const uint8_t b[7] = {0x1B, 0x28, 0x65, 0x02, 0x00, p, d};
    const LvCommandParams params = LvParams({p, d});
    return LvSendBytes(lv, kLvDotSize, b, 7, 0, &params);
}

// Colour codes of the extended raster header by table and colour index.
static bool LvColourCode(const LvContext* lv, int index, uint8_t* code)
{
    static const int16_t kTables[5][8] = {{0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24, -1},
                                          {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, -1},
                                          {0x00, 0x02, 0x01, 0x04, 0x40, 0x42, 0x41, 0x44},
                                          {0x40, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09, -1},
                                          {0x00, 0x02, 0x01, 0x04, 0x07, 0x08, -1, -1}};
    const int table = lv->options.colourTable;
    if (table < 0 || table > 4 || index < 0 || index > 7)
        return false;
    if (table == 3) {
        const int value = lv->job.row.halfBlockKind;
        if (value == 3) {
            if (index == 0 || (index == 4 && lv->job.planes == 1))
                return *code = 0x40, true;
            return false;
        }
        if (index == 0)
            return *code = value == 1 ? 0x00 : 0x40, true;
    }
    if (kTables[table][index] < 0)
        return false;
    *code = static_cast<uint8_t>(kTables[table][index]);
    return true;
}

bool LvRasterHeader(LvContext* lv, int plane, int32_t width, int32_t rows, int colourIndex)
{
    const LvJob& job = lv->job;
    const int32_t h = lv->phase[lv->sched.phase].h > 0 ? lv->phase[lv->sched.phase].h : 1;
    const uint8_t m = lv->pass->compress;
    (void)plane;
    if (lv->options.extendedRaster) {
        const int32_t n = width / h;
        uint8_t c = 0;
        if (n > 0xFFFF || rows <= 0 || rows > 0xFFFF || width <= 0 || !LvColourCode(lv, colourIndex, &c))
            return LvFail(lv, kLvErrHost);
        const uint8_t bpp = static_cast<uint8_t>(job.bitsPerPixel);
        const uint8_t b[9] = {0x1B,
                              0x69,
                              c,
                              m,
                              bpp,
                              static_cast<uint8_t>(n),
                              static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(rows),
                              static_cast<uint8_t>(rows >> 8)};
        const LvCommandParams p = LvParams({c, m, bpp}, n);
        return LvSendBytes(lv, kLvExtRasterHeader, b, 9, 1, &p);
    }
    if (rows >= 256 || rows <= 0)
        return LvFail(lv, kLvErrHost);
    const int64_t dots = static_cast<int64_t>(width) * 8 / h;
    if (dots > 0xFFFF)
        return LvFail(lv, kLvErrHost);
    const int32_t pitch = job.vRes / job.interleave;
    const uint8_t v = static_cast<uint8_t>(pitch > 0 ? 3600 / pitch : 0);
    const uint8_t hs = static_cast<uint8_t>(h * 3600 / job.hRes);
    const uint8_t b[8] = {
        0x1B, 0x2E, m, v, hs, static_cast<uint8_t>(rows), static_cast<uint8_t>(dots), static_cast<uint8_t>(dots >> 8)};
    const LvCommandParams p = LvParams({m, v, hs, static_cast<uint8_t>(rows)}, static_cast<int32_t>(dots));
    return LvSendBytes(lv, kLvRasterHeader, b, 8, 1, &p);
}

bool LvRasterData(LvContext* lv, const uint8_t* data, int64_t length, uint16_t more)
{
    if (length > 0xFFFF || length < 0)
        return LvFail(lv, kLvErrHost);
    LvCommandParams p = LvParams({}, static_cast<int32_t>(length));
    p.data = data;
    p.length = static_cast<uint16_t>(length);
    return LvSendBytes(lv, kLvData, data, static_cast<uint32_t>(length), more, &p);
}

// Column of a pass's first dot in its group of P columns, by its mask code
// (either pixel depth's form).
static int32_t LvPassColumn(int32_t p, uint16_t k)
{
    switch (p) {
    case 2:
        return (k == 0x3333 || k == 0x5555) ? 1 : 0;
    case 4:
        if (k == 0x0303 || k == 0x1111)
            return 3;
        if (k == 0x0C0C || k == 0x2222)
            return 2;
        if (k == 0x3030 || k == 0x4444)
            return 1;
        return 0;
    case 8: {
        static const uint16_t kTwo[7] = {0x0003, 0x000C, 0x0030, 0x00C0, 0x0300, 0x0C00, 0x3000};
        for (int i = 0; i < 7; ++i)
            if (k == kTwo[i] || k == (0x0101 << i))
                return 7 - i;
        return 0;
    }
    default:
        return 0;
    }
}

int32_t LvSubDot(const LvContext* lv, int32_t x, uint16_t k)
{
    const PhaseParams& ph = lv->phase[lv->sched.phase];
    const int32_t h = ph.h;
    const int32_t kind = lv->job.dotDoubling;
    // With dot doubling every horizontal position counts half columns.
    if (h <= 1)
        return kind ? 2 * x : x;
    const int32_t column = LvPassColumn(ph.p, k) % h;
    if (!kind)
        return x + column;
    const int32_t counter = lv->sched.passCounter;
    const int32_t p = lv->phase[2].p;
    const int32_t half = p * lv->job.interleave / 2 > 0 ? p * lv->job.interleave / 2 : 1;
    switch (kind) {
    // The pass's own column, from the right half of its cells in the second
    // half of each cycle of passes (kind 1) or on odd passes (kind 2): every
    // dot stays in its column.
    case 1:
        return 2 * (x + column) + ((counter / half) % 2 ? 1 : 0);
    case 2:
        return 2 * (x + column) + (counter % 2 ? 1 : 0);
    default:
        break;
    }
    // Kinds 3 and 4 (no weave row of lvres selects them): from the column of the
    // body's base code.
    const int32_t bpp = lv->job.bitsPerPixel;
    uint16_t base = 0xFFFF;
    if (p == 2)
        base = bpp == 2 ? 0xCCCC : 0xAAAA;
    if (p == 4)
        base = bpp == 2 ? 0xC0C0 : 0x8888;
    if (p == 8)
        base = bpp == 2 ? 0xC000 : 0x8080;
    int32_t g = 0;
    uint16_t code = base;
    while (code != k && g < p) {
        code = static_cast<uint16_t>(code >> bpp);
        ++g;
    }
    if (kind == 3)
        g += (counter & 2) ? 2 : 0;
    if (kind == 4)
        g = (counter / half) % 2 ? g + 1 : 3 * g;
    return 2 * x + g;
}

bool LvEmit(LvContext* lv, int type, uint16_t more, const LvCommandParams* params)
{
    switch (type) {
    case kLvFormFeed: {
        const uint8_t b[1] = {0x0C};
        return LvSendBytes(lv, type, b, 1, more, params);
    }
    case kLvCarriageReturn:
        return LvCarriageReturn(lv);
    case kLvPassEnd:
        return LvPassEnd(lv);
    default:
        return LvFail(lv, kLvErrHost);
    }
}
