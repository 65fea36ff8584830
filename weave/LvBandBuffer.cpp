#include "LvBandBuffer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LvBlankGap.h"
#include "LvInstance.h"
#include "LvPageWriter.h"
#include "LvScheduler.h"

int32_t LvRowResidue(const LvContext* lv, int32_t row)
{
    return LvMod(row, lv->job.interleave);
}

static int32_t LvGroupSize(const LvContext* lv)
{
    return lv->slotCount / lv->job.interleave;
}

bool LvSlotComplete(const LvContext* lv, const RowSlot* slot)
{
    if (slot->mask != 0xFFFF)
        return false;
    for (int p = 0; p < lv->job.planes; ++p)
        if (!slot->done[p])
            return false;
    return true;
}

bool LvSlotHasInk(const LvContext* lv, const RowSlot* slot)
{
    for (int p = 0; p < lv->job.planes; ++p)
        if (!slot->blank[p])
            return true;
    return false;
}

RowSlot* LvFindFreeSlot(LvContext* lv, int32_t row)
{
    const int32_t r = LvRowResidue(lv, row);
    const int32_t size = LvGroupSize(lv);
    if (size <= 0)
        return nullptr;
    const int32_t candidate = LvMod(lv->lastUsedSlot[r] + 1, size);
    RowSlot* slot = &lv->slots[r * size + candidate];
    if (!(slot->flags & kLvSlotFree) && LvSlotComplete(lv, slot))
        slot->flags |= kLvSlotFree;
    if (!(slot->flags & kLvSlotFree))
        return nullptr;
    lv->lastUsedSlot[r] = candidate;
    return slot;
}

RowSlot* LvFindRowSlot(LvContext* lv, int32_t row)
{
    const int32_t I = lv->job.interleave;
    const int32_t size = LvGroupSize(lv);
    if (size <= 0)
        return nullptr;
    // Rows of one group lie I apart in consecutive slots (wrapping): the slot
    // is as many places after the group's first as the row is steps after its row.
    int32_t r = row % I;
    if (r < 0)
        r += I;
    RowSlot* group = &lv->slots[r * size];
    // Page rows stay within 0x3FFFFFFF of each other: the difference fits.
    int32_t position = (row - group[0].row) / I % size;
    if (position < 0)
        position += size;
    RowSlot* slot = &group[position];
    return !(slot->flags & kLvSlotFree) && slot->row == row ? slot : nullptr;
}

void LvInitSlot(LvContext* lv, RowSlot* slot, int32_t row)
{
    const LvJob& job = lv->job;
    const int32_t top = job.topLimit - LvFirstPlaneOffset(lv);
    const int32_t end = lv->mode.endOfPage ? lv->sched.lastRowWritten + 1 : job.windowEndRow;
    slot->flags &= ~kLvSlotFree;
    slot->row = row;
    slot->state = -1;
    slot->formsMade = 0;
    slot->mask = (row < top || row >= end) ? 0xFFFF : 0;
    for (int p = 0; p < kLvMaxPlanes; ++p) {
        slot->leading[p] = 0;
        slot->trailing[p] = 0;
        slot->blank[p] = 1;
        slot->done[p] = (p >= job.planes || row < top + job.planeOffset[p]) ? 1 : 0;
    }
}

int LvCallerPlane(int colourMode, int plane)
{
    static const int kFour[7] = {3, 0, 1, 2, 4, 5, 6};
    if (colourMode == 0 || colourMode == 2)
        return plane;
    return plane < 7 ? kFour[plane] : plane;
}

// Index of the first (last) non-zero byte of s[0 .. n - 1], or -1; 64 or
// eight bytes at a time.
static int32_t LvFirstInk(const uint8_t* s, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= n; i += 64) {
        __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        for (int k = 1; k < 4; ++k)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16 * k)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF)
            break;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w)
            break;
    }
    for (; i < n; ++i)
        if (s[i])
            return i;
    return -1;
}

static int32_t LvLastInk(const uint8_t* s, int32_t n)
{
    int32_t i = n;
#if defined(__SSE2__)
    for (; i >= 64; i -= 64) {
        __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 64));
        for (int k = 1; k < 4; ++k)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 64 + 16 * k)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF)
            break;
    }
#endif
    for (; i >= 8; i -= 8) {
        uint64_t w;
        std::memcpy(&w, s + i - 8, 8);
        if (w)
            break;
    }
    for (; i > 0; --i)
        if (s[i - 1])
            return i - 1;
    return -1;
}

bool LvCopyForward(uint8_t* d, int32_t rowBytes, const uint8_t* s, int32_t left, int32_t n, int32_t bits,
                   int32_t* leading, int32_t* trailing, int32_t* blank)
{
    const int32_t shift = bits % 8;
    if (left < 0 || bits < 0 || n < 0)
        return false;
    // The data and, with a shift, the byte that takes its last bits must fit.
    const int64_t start = static_cast<int64_t>(left) + bits / 8;
    const int64_t end = start + n + (shift && n > 0 ? 1 : 0);
    if (end > rowBytes)
        return false;
    const int32_t first = LvFirstInk(s, n);
    if (first < 0) {
        // A blank plane row is never read: its bytes are left as they are.
        *leading = *trailing = rowBytes;
        *blank = 1;
        return true;
    }
    const int32_t last = LvLastInk(s, n);
    std::memset(d, 0, static_cast<size_t>(start));
    uint8_t* out = d + start;
    if (!shift) {
        std::memcpy(out, s, static_cast<size_t>(n));
    } else {
        // Each output byte takes the low bits of the byte before and the high
        // bits of its own: no carry from one step to the next.
        out[0] = static_cast<uint8_t>(s[0] >> shift);
        for (int32_t i = 1; i < n; ++i)
            out[i] = static_cast<uint8_t>((s[i - 1] << (8 - shift)) | (s[i] >> shift));
        out[n] = static_cast<uint8_t>(s[n - 1] << (8 - shift));
    }
    std::memset(d + end, 0, static_cast<size_t>(rowBytes - end));
    *leading = static_cast<int32_t>(start) + first;
    *trailing = (n - 1 - last) + static_cast<int32_t>(rowBytes - end);
    *blank = 0;
    return true;
}

// Mirror images of a byte: its pixels in reverse order (8 one-bit pixels or
// four two-bit pixels), one 256-entry table per pixel depth.
struct LvMirrorTable
{
    uint8_t byte[256];
    constexpr explicit LvMirrorTable(int bpp) : byte()
    {
        const int pixels = 8 / bpp, top = (1 << bpp) - 1;
        for (int b = 0; b < 256; ++b) {
            int m = 0;
            for (int i = 0; i < pixels; ++i)
                m |= ((b >> (bpp * i)) & top) << (8 - bpp * (i + 1));
            byte[b] = static_cast<uint8_t>(m);
        }
    }
};
static constexpr LvMirrorTable kLvMirror1(1), kLvMirror2(2);

bool LvCopyMirrored(uint8_t* d, int32_t rowBytes, int32_t rightPadding, const uint8_t* s, int32_t left, int32_t n,
                    int32_t bits, int32_t bpp, int32_t* leading, int32_t* trailing, int32_t* blank)
{
    const int32_t shift = bits % 8;
    const int32_t pad = rightPadding > 0 ? rightPadding : 0;
    if (left < 0 || bits < 0 || n < 0)
        return false;
    // From the right end: padding, left bytes, the data, bits / 8 bytes, zeros.
    const int32_t startEnd = pad + left; // bytes cleared at the right
    if (startEnd + n + (shift && n > 0 ? 1 : 0) + bits / 8 > rowBytes)
        return false;
    if (LvFirstInk(s, n) < 0) {
        // A blank plane row is never read: its bytes are left as they are.
        *leading = *trailing = rowBytes;
        *blank = 1;
        return true;
    }
    std::memset(d, 0, static_cast<size_t>(rowBytes));
    const uint8_t* mirror = bpp == 2 ? kLvMirror2.byte : kLvMirror1.byte;
    int32_t cur = rowBytes - 1 - startEnd, first = -1, last = -1;
    for (int32_t i = 0; i < n; ++i, --cur) {
        if (s[i]) {
            if (first < 0)
                first = i;
            last = i;
        }
        const uint8_t m = mirror[s[i]];
        if (!shift) {
            d[cur] = m;
        } else {
            d[cur] |= static_cast<uint8_t>(m << (8 - shift));
            d[cur - 1] = static_cast<uint8_t>(m >> shift);
        }
    }
    if (first < 0) {
        *leading = *trailing = rowBytes;
        *blank = 1;
    } else {
        const int32_t used = startEnd + n + (shift ? 1 : 0);
        *trailing = startEnd + first;
        *leading = (n - 1 - last) + (rowBytes - used);
        *blank = 0;
    }
    return true;
}

static bool LvStorePlanes(LvContext* lv, const LvRaster2* band, int32_t index, RowSlot* slot, bool blank)
{
    const LvJob& job = lv->job;
    const int32_t parity = LvMod(slot->row, 2);
    for (int p = 0; p < job.planes; ++p) {
        if (blank) {
            slot->blank[p] = 1;
            slot->leading[p] = slot->trailing[p] = job.rowBytes;
            continue;
        }
        const uint8_t* src =
            band->plane[LvCallerPlane(job.colourMode, p)] + static_cast<int64_t>(index) * band->bytesPerRow;
        int32_t bits = job.param12 * job.bitsPerPixel + job.bitShift;
        bits += parity == lv->sched.firstRowParity ? job.planeExtension[p] : -job.planeExtension[p];
        uint8_t* dest = slot->buffer + static_cast<size_t>(p) * job.rowBytes;
        const bool ok = lv->mode.mirrored ? LvCopyMirrored(dest, job.rowBytes, job.rightPadding, src, band->leftBytes,
                                                           band->bytesPerRow, bits, job.bitsPerPixel, &slot->leading[p],
                                                           &slot->trailing[p], &slot->blank[p])
                                          : LvCopyForward(dest, job.rowBytes, src, band->leftBytes, band->bytesPerRow,
                                                          bits, &slot->leading[p], &slot->trailing[p], &slot->blank[p]);
        if (!ok)
            return LvFail(lv, kLvErrRowWidth);
        if (!lv->mode.leftTrim)
            slot->leading[p] = 0;
    }
    const bool ink = LvSlotHasInk(lv, slot);
    if (ink)
        lv->sched.lastInkResidue = LvRowResidue(lv, slot->row);
    // Blank skipping: once the passes have reached the next-ink row, look for
    // the next inked row and drop blank ones at once. Rows taken before the
    // page's first pass was laid out are all kept: that pass reaches them.
    if (lv->mode.blankSkip == 1 && lv->sched.laidOut && lv->sched.nextInkRow <= lv->sched.passWindowFirstRow) {
        if (ink)
            lv->sched.nextInkRow = slot->row;
        else
            slot->flags |= kLvSlotFree;
    }
    return true;
}

static bool LvGrowWindow(LvContext* lv, int64_t needEnd)
{
    LvJob& job = lv->job;
    if (job.windowEndRow >= needEnd)
        return true;
    if (job.windowStep <= 0)
        return false;
    const int64_t steps = (needEnd - job.windowEndRow + job.windowStep - 1) / job.windowStep;
    const int64_t grow = steps * job.windowStep;
    if (job.windowEndRow + grow > kLvMaxPageRows)
        return false;
    const LvScheduler& s = lv->sched;
    const bool ran = s.passCounter > 0 || s.passPending;
    const int32_t g = static_cast<int32_t>(grow);
    job.windowFirstRow += g;
    job.windowEndRow += g;
    lv->state[3].startRow += g;
    for (PhaseState& st : lv->state) {
        st.rowLimit += g;
        st.cutRow += g;
    }
    // The first pass was picked for the window as it was (a short page may
    // start in its closing phase): pick it again. Rows already stored keep the
    // parity they were shifted by.
    if (!ran)
        LvPickFirstPass(lv, s.lastRowWritten < -LvFirstPlaneOffset(lv));
    return true;
}

// One row into the next slot of its group; runs passes to free it when it may.
static bool LvTakeRow(LvContext* lv, const LvRaster2* band, int32_t index, int32_t row, int mayEmit, bool blank)
{
    RowSlot* slot = LvFindFreeSlot(lv, row);
    if (!slot) {
        // The slot frees once the passes have printed the row it holds, which
        // lies at most the band buffer's rows above this one.
        int64_t budget = LvPassBudget(lv, lv->slotCount);
        while (!slot) {
            if (!mayEmit)
                return LvFail(lv, kLvErrNoSlot);
            if (budget-- <= 0)
                return LvFail(lv, kLvErrSchedule);
            if (!LvNextPass(lv))
                return false;
            slot = LvFindFreeSlot(lv, row);
        }
    }
    LvInitSlot(lv, slot, row);
    const bool asBlank = blank || row < lv->job.topLimit || row < lv->job.firstPrintableRow;
    if (!LvStorePlanes(lv, band, index, slot, asBlank))
        return false;
    lv->sched.lastRowWritten = row;
    return true;
}

// Gaps shorter than this are taken row by row.
constexpr int32_t kLvLongGap = 1 << 15;

// Blank rows first .. end - 1; a long gap skips the periods it repeats.
static bool LvAddGap(LvContext* lv, int32_t first, int32_t end, int mayEmit)
{
    if (!LvGrowWindow(lv, end))
        return false;
    const LvRaster2 none{0, 0, first, 0, {}};
    if (end - first < kLvLongGap) {
        for (int32_t row = first; row < end; ++row)
            if (!LvTakeRow(lv, &none, 0, row, mayEmit, true))
                return false;
        return true;
    }
    CLvGapSkipper skipper(lv, first, end);
    while (lv->sched.lastRowWritten + 1 < end) {
        if (!LvTakeRow(lv, &none, 0, lv->sched.lastRowWritten + 1, mayEmit, true))
            return false;
        skipper.AfterRow();
    }
    return true;
}

bool LvAddBand(LvContext* lv, const LvRaster2* band, int mayEmit, int blank)
{
    if (band->rowCount < 0 || band->leftBytes < 0 || band->bytesPerRow < 0)
        return false;
    if (!blank)
        for (int p = 0; p < lv->job.planes; ++p)
            if (band->rowCount > 0 && !band->plane[LvCallerPlane(lv->job.colourMode, p)])
                return false;
    LvScheduler& s = lv->sched;
    // Rows come in page order: a band may not go back over rows already taken.
    if (band->rowCount > 0 && band->firstRow <= s.lastRowWritten)
        return false;
    const int64_t end = static_cast<int64_t>(band->firstRow) + band->rowCount;
    if (end > kLvMaxPageRows)
        return false;
    if (band->firstRow > s.lastRowWritten + 1 && !LvAddGap(lv, s.lastRowWritten + 1, band->firstRow, mayEmit))
        return false;
    if (!LvGrowWindow(lv, end))
        return false;
    for (int32_t i = 0; i < band->rowCount; ++i)
        if (!LvTakeRow(lv, band, i, band->firstRow + i, mayEmit, blank != 0))
            return false;
    return true;
}
