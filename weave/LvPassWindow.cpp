#include "LvPassWindow.h"

#include <cstddef>

#include "LvBandBuffer.h"
#include "LvPack.h"
#include "LvPassRows.h"
#include "LvScheduler.h"

// The slot row of plane p under pass row j that has something to print, or null.
static const RowSlot* LvPrintingSlot(LvContext* lv, int32_t j, int p)
{
    const PassRow& row = lv->pass->rows[j];
    if (row.flags & kLvRowCut)
        return nullptr;
    const RowSlot* slot = LvPassPlaneSlot(lv, j, p);
    return slot && !slot->blank[p] && !slot->done[p] ? slot : nullptr;
}

// Raster units of a byte offset and back, by the ratio of units.
static int32_t LvBytesToPosition(const LvContext* lv, int32_t bytes)
{
    const int32_t b = lv->job.bitsPerPixel, v = lv->job.vRes;
    const int32_t u = lv->job.hRes < 720 ? lv->job.hRes : 720;
    int32_t pos = bytes * 8 / b;
    if (!lv->options.fullUnits)
        pos = u > v ? pos / (u / v) : pos * (v / u);
    return pos;
}

int64_t LvTrimPass(LvContext* lv, int plane, int32_t* position)
{
    const LvJob& job = lv->job;
    PassRecord* pr = lv->pass;
    const PhaseParams& ph = lv->phase[lv->sched.phase];
    const int32_t n = LvDataRows(ph) < pr->rowCount ? LvDataRows(ph) : pr->rowCount;
    int32_t lead = job.rowBytes, trail = job.rowBytes;
    bool any = false;
    for (int32_t j = 0; j < n; ++j) {
        const RowSlot* slot = LvPrintingSlot(lv, j, plane);
        if (!slot)
            continue;
        any = true;
        lead = slot->leading[plane] < lead ? slot->leading[plane] : lead;
        trail = slot->trailing[plane] < trail ? slot->trailing[plane] : trail;
    }
    // A fixed data width makes the page's first pass send at least that width
    // from the row start, and never less than its ink: a pass that cut ink
    // would lose it (the passes after it go on with the rows it completed).
    if (lv->sched.passCounter == 0 && plane == job.planeOrder[0] && lv->options.fixedWidth > 0) {
        any = true;
        lead = 0;
        const int32_t fixedTrail = job.rowBytes - lv->options.fixedWidth;
        trail = fixedTrail < trail ? fixedTrail : trail;
    }
    *position = 0;
    if (!any || lead >= job.rowBytes) {
        pr->leftOffset = job.rowBytes;
        pr->rightCut = 0;
        pr->width = 0;
        return 0;
    }
    const int32_t d = job.doubleHPasses > 0 ? job.doubleHPasses : 1;
    const int32_t b = job.bitsPerPixel, v = job.vRes;
    const int32_t u = job.hRes < 720 ? job.hRes : 720;
    int32_t grid = ph.h * b * 8;
    if (!lv->options.fullUnits)
        grid = u < v ? grid / (v / u) : grid * (u / v);
    if (grid <= 0)
        grid = 1;
    int32_t left = lead / d * d;
    pr->rightCut = trail / d * d;
    int32_t pos = LvBytesToPosition(lv, left);
    while (pos % grid != 0 && left > 0) {
        int32_t excess = (pos % grid) * b / 8;
        if (!lv->options.fullUnits)
            excess = v < u ? excess * (u / v) : excess / (v / u);
        if (excess <= 0)
            excess = 1;
        left = (left - excess) / d * d;
        if (left < 0)
            left = 0;
        pos = LvBytesToPosition(lv, left);
    }
    pr->leftOffset = left;
    *position = pos;
    pr->width = job.rowBytes - left - pr->rightCut;
    if (pr->width < 0)
        pr->width = 0;
    return static_cast<int64_t>(LvAllRows(ph)) * pr->width;
}

int64_t LvEstimatePacked(LvContext* lv, int plane, int64_t limit)
{
    const PassRecord* pr = lv->pass;
    const PhaseParams& ph = lv->phase[lv->sched.phase];
    const int32_t rows = LvAllRows(ph);
    int64_t total = 0;
    // The rows are coded into the cache when there is one, so that a pass
    // that goes compressed is not coded a second time.
    // Rows that do not shrink are only counted from then on (the pass will
    // most likely go uncompressed; a row not kept is coded when it is sent).
    const bool keep = lv->packCache && lv->packLength;
    bool writing = keep;
    lv->packPlane = -1;
    for (int32_t j = 0; j < rows; ++j) {
        const RowSlot* slot = j < pr->rowCount ? LvPrintingSlot(lv, j, plane) : nullptr;
        if (slot) {
            const uint8_t* src = slot->buffer + static_cast<std::size_t>(plane) * lv->job.rowBytes + pr->leftOffset;
            uint8_t* out = writing ? lv->packCache + static_cast<std::size_t>(j) * lv->packStride : nullptr;
            const int32_t coded = LvPackRow(src, out, pr->width, writing, lv->mode.rleThreshold);
            if (keep)
                lv->packLength[j] = writing ? coded : -1;
            if (writing && 16 * static_cast<int64_t>(coded) > 15 * static_cast<int64_t>(pr->width))
                writing = false;
            total += coded;
        } else {
            if (keep && j < pr->rowCount)
                lv->packLength[j] = -1;
            total += 2 * ((pr->width + 127) / 128);
        }
        // Past the limit the answer is known: the pass goes uncompressed.
        if (total >= limit)
            return total;
    }
    if (keep)
        lv->packPlane = plane;
    return total;
}

void LvChooseCompression(LvContext* lv, int plane, int32_t* position)
{
    const int64_t raw = LvTrimPass(lv, plane, position);
    PassRecord* pr = lv->pass;
    lv->packPlane = -1;
    if (lv->phase[lv->sched.phase].h >= 2) {
        pr->compress = 1;
        return;
    }
    pr->compress = LvEstimatePacked(lv, plane, raw) < raw ? 1 : 0;
}
