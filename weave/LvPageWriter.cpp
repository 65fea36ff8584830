#include "LvPageWriter.h"

#include <cstddef>

#include "LvBandBuffer.h"
#include "LvBlankGap.h"
#include "LvCommands.h"
#include "LvInstance.h"
#include "LvMasks.h"
#include "LvPack.h"
#include "LvPassRows.h"
#include "LvPassWindow.h"
#include "LvScheduler.h"

// Whether a slot holds a plane row with ink that no pass printed.
static bool LvSlotInkLeft(const LvContext* lv, const RowSlot& slot)
{
    for (int p = 0; p < lv->job.planes; ++p)
        if (!slot.blank[p] && !slot.done[p])
            return true;
    return false;
}

// A slot's part in the page end's counts, added (sign 1) or taken out (-1).
static void LvCountSlot(LvContext* lv, const RowSlot& slot, int32_t sign)
{
    if (slot.flags & kLvSlotFree)
        return;
    lv->sched.slotsInUse += sign;
    if (LvSlotInkLeft(lv, slot))
        lv->sched.slotsInkLeft += sign;
}

// Frees every complete slot and counts the others.
static void LvCountSlots(LvContext* lv)
{
    lv->sched.slotsInUse = lv->sched.slotsInkLeft = 0;
    for (int32_t i = 0; i < lv->slotCount; ++i) {
        RowSlot& slot = lv->slots[i];
        if (!(slot.flags & kLvSlotFree) && LvSlotComplete(lv, &slot))
            slot.flags |= kLvSlotFree;
        LvCountSlot(lv, slot, 1);
    }
}

// Consumes the pass. Once a flush has counted the slots, a pass changes only
// the slots it prints: they leave the counts before and come back after it,
// freed when it completed them, as counting every slot again would leave them.
static void LvConsumeCounted(LvContext* lv)
{
    if (!lv->sched.flushCounted) {
        LvConsumePass(lv);
        return;
    }
    const size_t n = static_cast<size_t>(lv->pass->rowCount) * static_cast<size_t>(1 + lv->job.planes);
    for (size_t i = 0; i < n; ++i)
        if (RowSlot* slot = lv->passSlots[i]; slot && !(slot->flags & kLvSlotRecount)) {
            LvCountSlot(lv, *slot, -1);
            slot->flags |= kLvSlotRecount;
        }
    LvConsumePass(lv);
    for (size_t i = 0; i < n; ++i)
        if (RowSlot* slot = lv->passSlots[i]; slot && (slot->flags & kLvSlotRecount)) {
            slot->flags &= ~kLvSlotRecount;
            if (LvSlotComplete(lv, slot))
                slot->flags |= kLvSlotFree;
            LvCountSlot(lv, *slot, 1);
        }
}

bool LvNextPass(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    lv->error = 0;
    if (lv->mode.endOfPage) {
        if (lv->slotCount <= 0)
            return LvFail(lv, kLvErrPageDone);
        // Counted once per flush: a pass that rescanned every slot would cost
        // the band buffer's size each (LvConsumeCounted keeps the counts).
        if (!s.flushCounted) {
            LvCountSlots(lv);
            s.flushCounted = s.flushing;
        }
        if (s.slotsInUse == 0)
            return LvFail(lv, kLvErrPageDone);
        // Flushing the page: once every inked row is printed the passes left
        // would send nothing, however many the schedule still has.
        const bool widthPass = s.passCounter == 0 && !s.passPending && lv->options.fixedWidth > 0;
        if (s.flushing && s.slotsInkLeft == 0 && !widthPass)
            return LvFail(lv, kLvErrPageDone);
    }
    if (s.passPending) {
        if (!LvAdvancePass(lv))
            return false;
        s.passPending = 0;
    } else if (s.passCounter < 0) {
        return LvFail(lv, lv->error ? lv->error : kLvErrPageDone); // the page has no pass at all
    }
    if (!LvLayoutPass(lv))
        return false;
    bool hasData = false;
    if (!LvPassReady(lv, &hasData))
        return LvFail(lv, kLvErrRowMissing);
    s.lastInkResidue = LvMod(lv->pass->firstRow, lv->job.interleave);
    if (hasData && !LvEmitPass(lv)) {
        // Part of the pass may have reached the host: resending it would print
        // those dots twice, so the page ends here.
        if (lv->error == kLvErrHost)
            s.refused = 1;
        return false;
    }
    LvConsumeCounted(lv);
    s.passPending = 1;
    return true;
}

// Whether a plane other than plane 0 has ink in this pass or the next
// interleave - 1 passes (for the interleave-boundary command).
static bool LvOnlyFirstPlane(LvContext* lv, bool* mono)
{
    const LvJob& job = lv->job;
    const int p = lv->sched.phase;
    const int32_t data = LvDataRows(lv->phase[p]);
    const int32_t end = LvRowsEnd(lv) < job.windowEndRow ? LvRowsEnd(lv) : job.windowEndRow;
    int32_t start = lv->pass->firstRow;
    *mono = true;
    for (int32_t i = 0; i < job.interleave; ++i) {
        if (i > 0) {
            int32_t f = 0;
            if (!LvFeedStep(lv, lv->sched.pass + i, p, &f))
                return false;
            start += f;
        }
        for (int32_t n = 0; n < data; ++n) {
            const int32_t row = start + n * job.interleave;
            if (row >= end)
                break;
            const RowSlot* slot = LvFindRowSlot(lv, row);
            if (!slot) {
                // A row not written yet may bring colour: say so rather than fail the
                // pass (the band buffer never holds interleave passes ahead).
                if (row > lv->sched.lastRowWritten) {
                    *mono = false;
                    return true;
                }
                continue;
            }
            for (int q = 1; q < job.planes; ++q)
                if (!slot->blank[q]) {
                    *mono = false;
                    return true;
                }
        }
    }
    return true;
}

static bool LvPageStart(LvContext* lv)
{
    const LvJob& job = lv->job;
    const LvOptions& o = lv->options;
    switch (o.pageStartKind) {
    case 0:
        break;
    case 1:
        if (!LvPageStartByte(lv, job.pageStartByte))
            return false;
        break;
    case 2:
        if (!LvPageStartData(lv, job.pageStartData, job.pageStartDataCount))
            return false;
        break;
    default:
        return LvFail(lv, kLvErrHost);
    }
    if (o.dotSizeAtStart && !LvDotSize(lv, 0))
        return false;
    if (o.extendedRaster) {
        const int32_t pitch = job.vRes / job.interleave;
        int32_t v = pitch > 0 ? 14400 / pitch : 0;
        if (o.colourTable == 2 || job.row.halfBlockFlag)
            v *= 2;
        const int32_t h = lv->phase[2].h * 14400 / job.hRes;
        if (!LvRasterResolution(lv, static_cast<uint8_t>(v), static_cast<uint8_t>(h)))
            return false;
    }
    if (job.row.escMValue != -1) {
        const int32_t value = job.dotDoubling ? (job.row.escMValue >> 8) : job.row.escMValue;
        if (!LvPageStartMode(lv, static_cast<uint8_t>(value)))
            return false;
    }
    if (lv->pageStart.id != -1 && !LvPageStartList(lv, lv->pageStart.bytes, lv->pageStart.count))
        return false;
    lv->sched.pageStarted = 1;
    return true;
}

// The masked window of a plane row from its four forms (made once, when a
// pass first masks the row), where the phase and the window allow.
static bool LvFormOfRow(LvContext* lv, RowSlot* slot, int p, uint16_t code, const uint8_t** data, int32_t* length)
{
    const PassRecord* pr = lv->pass;
    const int32_t rowBytes = lv->job.rowBytes;
    if (!lv->forms || pr->leftOffset % 4 != 0 || pr->width % 4 != 0)
        return false;
    const int r = LvFourFormsRow(code, lv->phase[lv->sched.phase]);
    if (r < 0)
        return false;
    const size_t index =
        static_cast<size_t>(slot - lv->slots) * static_cast<size_t>(lv->job.planes) + static_cast<size_t>(p);
    uint8_t* forms = lv->forms + index * static_cast<size_t>(rowBytes);
    if (!(slot->formsMade & (1u << p))) {
        LvMaskFourForms(slot->buffer + static_cast<size_t>(p) * rowBytes, rowBytes, lv->job.bitsPerPixel, forms);
        slot->formsMade |= 1u << p;
    }
    *data = forms + static_cast<size_t>(r) * (rowBytes / 4) + pr->leftOffset / 4;
    *length = pr->width / 4;
    return true;
}

// Pass row j of plane p: masked, packed and sent.
static bool LvSendRow(LvContext* lv, int p, int32_t j, uint16_t more)
{
    const LvJob& job = lv->job;
    PassRecord* pr = lv->pass;
    const PhaseParams& ph = lv->phase[lv->sched.phase];
    const PassRow* row = j < pr->rowCount && j < LvDataRows(ph) ? &pr->rows[j] : nullptr;
    RowSlot* slot = nullptr;
    if (row && !(row->flags & kLvRowCut)) {
        slot = LvPassPlaneSlot(lv, j, p);
        if (slot && (slot->blank[p] || slot->done[p]))
            slot = nullptr;
    }
    const uint8_t* data =
        slot ? slot->buffer + static_cast<std::size_t>(p) * job.rowBytes + pr->leftOffset : lv->zeroRow;
    int32_t length = pr->width;
    const uint16_t code = row ? row->mask : static_cast<uint16_t>(pr->maskCode);
    const bool masked = pr->maskCode != -1 || (row && row->mask != 0xFFFF);
    if (pr->compress && !masked && slot && lv->packPlane == p && lv->packLength[j] >= 0) {
        // Coded already by the estimate, from the same bytes.
        return LvRasterData(lv, lv->packCache + static_cast<std::size_t>(j) * lv->packStride, lv->packLength[j], more);
    }
    if (masked) {
        if (!slot) {
            const int32_t h = ph.h > 0 ? ph.h : 1;
            length = (pr->width + h - 1) / h;
            data = lv->zeroRow;
        } else if (!LvFormOfRow(lv, slot, p, code, &data, &length)) {
            if (!LvMaskRow(data, lv->workRow, code, &length, ph, job.bitsPerPixel))
                return LvFail(lv, kLvErrTables);
            data = lv->workRow;
        }
    }
    if (pr->compress) {
        length = LvPackRow(data, lv->packRow, length, true, lv->mode.rleThreshold);
        data = lv->packRow;
    }
    return LvRasterData(lv, data, length, more);
}

static bool LvSendRows(LvContext* lv, int p, int32_t from, int32_t step, int32_t total)
{
    for (int32_t j = from; j < total; j += step)
        if (!LvSendRow(lv, p, j, j + step < total ? 1 : 0))
            return false;
    lv->sched.marker = 1;
    return true;
}

static bool LvEmitPlanes(LvContext* lv)
{
    const LvJob& job = lv->job;
    const LvOptions& o = lv->options;
    PassRecord* pr = lv->pass;
    const PhaseParams& ph = lv->phase[lv->sched.phase];
    const int32_t q = ph.h * job.bitsPerPixel * 8;
    const int32_t rows = LvAllRows(ph);
    bool first = true;
    for (int i = 0; i < job.planes; ++i) {
        const int p = job.planeOrder[i];
        int32_t position = 0;
        LvChooseCompression(lv, p, &position);
        if (pr->width == 0)
            continue;
        const uint16_t code = static_cast<uint16_t>(pr->maskCode);
        if (q <= 0 || position % q != 0)
            return LvFail(lv, kLvErrHost);
        if (o.subDot) {
            if (first && !LvDotSize(lv, LvSubDot(lv, position, code)))
                return false;
            if (!o.extendedRaster && !LvColour(lv, p))
                return false;
        } else {
            if (!o.extendedRaster && !LvColour(lv, p))
                return false;
            if (!LvHorizontalPosition(lv, LvSubDot(lv, position, code), 0))
                return false;
        }
        first = false;
        if (o.colourTable == 2 || job.row.halfBlockFlag) {
            if (!LvRasterHeader(lv, p, pr->width, (rows + 1) / 2, p) || !LvSendRows(lv, p, 0, 2, rows))
                return false;
            if (o.subDot ? !LvDotSize(lv, LvSubDot(lv, position, code))
                         : !LvHorizontalPosition(lv, LvSubDot(lv, position, code), 1))
                return false;
            if (!LvRasterHeader(lv, p, pr->width, rows / 2, p | 4) || !LvSendRows(lv, p, 1, 2, rows))
                return false;
        } else if (!LvRasterHeader(lv, p, pr->width, rows, p) || !LvSendRows(lv, p, 0, 1, rows)) {
            return false;
        }
        if (o.crAfterPass && !LvCarriageReturn(lv))
            return false;
    }
    return true;
}

bool LvEmitPass(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    const LvJob& job = lv->job;
    if (!s.pageStarted && !LvPageStart(lv))
        return false;
    if (lv->mode.boundaryByte != -1 && job.planes >= 2 && s.passCounter % job.interleave == 0) {
        bool mono = true;
        if (!LvOnlyFirstPlane(lv, &mono))
            return false;
        if (!LvIntervalCommand(lv, mono ? 1 : 0, static_cast<uint8_t>(lv->mode.boundaryByte)))
            return false;
    }
    const int64_t feed = static_cast<int64_t>(LvTopFeed(lv)) + lv->pass->firstRow - s.rowsFed;
    if (feed < 0)
        return LvFail(lv, kLvErrHost);
    if (feed > 0) {
        // Mode 2 closes a printed pass with the marker before the paper moves.
        if (lv->options.mode1B06 == 2 && s.marker && job.scheduleMode == 1) {
            if (!LvPassEnd(lv))
                return false;
            s.marker = 0;
        }
        if (!LvFeed(lv, feed))
            return false;
    }
    if (lv->options.escUAllowed && lv->mode.extListPresent && !LvDirection(lv, s.passCounter % 2 == 0 ? 0x31 : 0x33))
        return false;
    if (!LvEmitPlanes(lv))
        return false;
    if (lv->options.mode1B06 == 1 && job.scheduleMode == 1 && !LvPassEnd(lv))
        return false;
    return true;
}

// Whether a slot in use still holds a plane row with ink that no pass printed.
static bool LvInkLeft(const LvContext* lv)
{
    for (int32_t i = 0; i < lv->slotCount; ++i)
        if (!(lv->slots[i].flags & kLvSlotFree) && LvSlotInkLeft(lv, lv->slots[i]))
            return true;
    return false;
}

static void LvEndPage(LvContext* lv)
{
    if (lv->mode.restart) {
        LvRestartPage(lv);
    } else {
        lv->sched.pageDone = 1;
    }
}

bool LvWriteRows(LvContext* lv, const LvRasterRef* ref, int endOfPage, int mayEmit, int blank)
{
    if (!lv || lv->mode.sizeOnly)
        return false;
    LvScheduler& s = lv->sched;
    if (s.pageDone)
        return LvFail(lv, kLvErrPageDone);
    if (s.refused) {
        // After a refusal the page is lost; its end makes room for the next one.
        if (endOfPage && mayEmit)
            LvEndPage(lv);
        return LvFail(lv, kLvErrHost);
    }
    if (endOfPage) {
        lv->mode.endOfPage = 1;
        if (!mayEmit)
            return true;
        // The passes left must print the rows held; a schedule that never
        // completes them ends with an error instead of running on.
        int64_t budget = LvPassBudget(lv, static_cast<int64_t>(s.lastRowWritten) + 1 - lv->pass->firstRow);
        s.flushing = 1;
        while (LvNextPass(lv)) {
            if (--budget < 0) {
                LvFail(lv, kLvErrSchedule);
                break;
            }
        }
        s.flushing = 0;
        s.flushCounted = 0;
        if (lv->error != kLvErrPageDone) {
            if (s.refused && lv->mode.restart)
                LvEndPage(lv);
            return false;
        }
        // The schedule has no pass left: ink it did not print is lost, and the
        // page must not be answered as printed.
        const bool lost = LvInkLeft(lv);
        LvEndPage(lv);
        if (lost)
            return LvFail(lv, kLvErrSchedule);
        if (lv->mode.formFeed)
            LvEmit(lv, 11, 0, nullptr);
        return true;
    }
    if (!ref || !ref->raster)
        return false;
    LvRaster2 band{};
    if (ref->kind == 0) {
        const LvRaster* r = static_cast<const LvRaster*>(ref->raster);
        band.leftBytes = r->leftBytes;
        band.bytesPerRow = r->bytesPerRow;
        band.firstRow = r->firstRow;
        band.rowCount = r->rowCount;
        for (int i = 0; i < 6; ++i)
            band.plane[i] = r->plane[i];
    } else if (ref->kind == 1) {
        band = *static_cast<const LvRaster2*>(ref->raster);
    } else {
        return false;
    }
    return LvAddBand(lv, &band, mayEmit, blank);
}
