/*
 * Builds an engine instance in two stages. LvCreateContext fills the job, reads the model tables
 * and works out the row geometry. LvBuildContext then sizes the pass record, the phases, the mask
 * tables and the slot count, and it allocates the row buffers unless only sizes are wanted. A
 * failing step destroys the partial context and returns null. Once the buffers exist, the phase
 * state is saved as a snapshot, so that LvRestartPage can restore it, reset the scheduler rows and
 * mark every slot free.
 */
#include "LvInstance.h"

#include <cstdint>
#include <cstring>

#include "LvApi.h"
#include "LvBlankGap.h"
#include "LvMasks.h"
#include "LvMemory.h"
#include "LvModelTables.h"
#include "LvPack.h"
#include "LvPort.h"
#include "LvScheduler.h"
#include "LvWeaveMode.h"

static bool LvFitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Example with fullUnits 0, hRes 360, vRes 720, hPasses 2, bpp 2 and position 100. The unit is
// 360, so pos is 100 / 2 = 50. The step is 32, so coarse is 32 and the shift is 18, scaled back to
// 36 and then times bpp to 72 bits.
bool LvSetLeft(int32_t position, LvJob* job, int32_t hPasses, int32_t fullUnits, int32_t leftTrim)
{
    const int64_t bpp = job->bitsPerPixel;
    if (bpp <= 0 || hPasses <= 0)
        return false;
    const int64_t hRes = job->hRes, vRes = job->vRes;
    // Unless fullUnits is set, the unit is hRes capped at 720.
    const int64_t unit = fullUnits ? hRes : (hRes < 720 ? hRes : 720);
    if (unit <= 0 || vRes <= 0)
        return false;
    // In 64 bits: a position near the 32-bit limit times the unit ratio must
    // be refused, not wrapped.
    int64_t pos = position;
    if (!fullUnits)
        pos = unit < vRes ? pos / (vRes / unit) : pos * (unit / vRes);
    // Without leftTrim the coarse position stays 0 and the whole unscaled position becomes the
    // shift.
    int64_t coarse = 0, shift = position;
    if (leftTrim) {
        const int64_t step = hPasses * bpp * 8;
        coarse = pos - pos % step;
        shift = pos - coarse;
        if (!fullUnits)
            shift = unit < vRes ? shift * (vRes / unit) : shift / (unit / vRes);
    }
    // The shift turns from pixels into bits.
    shift *= bpp;
    if (!LvFitsInt32(coarse) || !LvFitsInt32(shift))
        return false;
    job->coarseLeft = static_cast<int32_t>(coarse);
    job->bitShift = static_cast<int32_t>(shift);
    return true;
}

// Positions in raster units reach row bytes x 8 / bpp, scaled by the unit
// ratio; rows whose positions or plane bytes leave 32 bits are refused.
static bool LvRowFits(const LvJob& job, int64_t width, int fullUnits)
{
    const int64_t u = job.hRes < 720 ? job.hRes : 720, v = job.vRes;
    int64_t position = width * 8 / job.bitsPerPixel;
    if (!fullUnits && u < v)
        position *= v / u;
    const int64_t planeBytes = static_cast<int64_t>(job.planes) * width;
    return position <= INT32_MAX / 2 && planeBytes + 256 <= INT32_MAX;
}

// Geometry: the left split, then the row widened for the shift and the
// extension values, rounded to the pass grid.
static bool LvGeometry(LvContext* lv)
{
    LvJob& job = lv->job;
    const int32_t h = lv->phase[2].h;
    const int64_t bpp = job.bitsPerPixel;
    if (job.rowBytes < 0)
        return false;
    if (!LvSetLeft(job.leftPosition, &job, h, lv->options.fullUnits, lv->mode.leftTrim))
        return false;
    int64_t width = job.rowBytes;
    const int64_t shiftBytes = (static_cast<int64_t>(job.bitShift) + 7) / 8;
    // The row grows by the larger of the shift bytes (rounded up) and bpp*bpp*h. With bpp 2, h 4
    // and bitShift 16 that is max(2, 16) = 16 bytes.
    width += shiftBytes > bpp * bpp * h ? shiftBytes : bpp * bpp * h;
    int64_t extBytes = 0;
    if (lv->mode.extListPresent) {
        const int64_t limit = static_cast<int64_t>(job.param12) * bpp;
        for (int p = 0; p < kLvMaxPlanes; ++p)
            if (job.planeExtension[p] > limit || job.planeExtension[p] < -limit)
                return false;
        // The integer quotient is 0 when hRes is 0 or exceeds param11, and that is refused.
        const int64_t perUnit = job.hRes ? job.param11 / job.hRes : 0;
        if (perUnit <= 0)
            return false; // the extension unit must not be finer than a pixel
        // The extension limit, in bits rounded up to bytes and divided by perUnit, is added on
        // both sides of the row.
        extBytes = (limit + 7) / 8 / perUnit;
        width += 2 * extBytes;
    }
    const int64_t grid = 2 * static_cast<int64_t>(h);
    // The width is rounded up to a multiple of 2h, for example 1003 with h 4 becomes 1008.
    width = (width + grid - 1) / grid * grid;
    if (!LvRowFits(job, width, lv->options.fullUnits))
        return false;
    job.bytesAddedLeft = static_cast<int32_t>(width - job.rowBytes);
    // The right padding is the added bytes less both extension margins and the shift bytes rounded
    // up.
    job.rightPadding =
        static_cast<int32_t>(job.bytesAddedLeft - 2 * extBytes - job.bitShift / 8 - (job.bitShift % 8 ? 1 : 0));
    job.rowBytes = static_cast<int32_t>(width);
    job.doubleHPasses = static_cast<int32_t>(grid);
    const int64_t planeBytes = static_cast<int64_t>(job.planes) * width;
    // The padding brings all planes of a row to a multiple of 256. Four planes of 1008 bytes
    // (4032) get 64 bytes.
    job.rowPadding = static_cast<int32_t>((planeBytes + 255) / 256 * 256 - planeBytes);
    // For weave mode 237 without flag10, the plane offsets are cleared before the planes are
    // sorted.
    if (job.weaveModeId == 237 && !job.flag10) {
        std::memset(job.planeOffset, 0, sizeof job.planeOffset);
        LvSortPlanes(&job);
    }
    lv->options.fixedWidth = 0;
    return true;
}

LvContext* LvCreateContext(const LvInitArgs& args, const LvHost* host)
{
    if (!host)
        return nullptr;
    LvContext* lv = static_cast<LvContext*>(LvAlloc(sizeof(LvContext)));
    if (!lv)
        return nullptr;
    lv->host = host;
    lv->pageStart.id = -1;
    // Geometry runs last and reads the job values, phase 2's h and the mode flags.
    if (!LvFillJob(lv, args) || !LvReadModelTables(lv, host) || !LvGeometry(lv)) {
        LvDestroyContext(lv);
        return nullptr;
    }
    // The two codes are bitwise complements in 16 bits and depend only on bits per pixel.
    lv->maskCode = lv->job.bitsPerPixel == 2 ? 0xCCCC : 0xAAAA;
    lv->maskCodeComplement = lv->job.bitsPerPixel == 2 ? 0x3333 : 0x5555;
    return lv;
}

uint64_t LvMemBudget(uint64_t total)
{
    // The whole 64-bit figure, between a floor and what one block may sensibly take.
    const uint64_t floor = 0x0EFFFFFF, cap = 0xFFFFFFFF;
    // Example: a figure below the floor becomes the floor, and one above 4 GiB becomes 0xFFFFFFFF.
    return total < floor ? floor : (total > cap ? cap : total);
}

static int32_t LvMaxDataRows(const LvContext* lv)
{
    int32_t n = 0;
    for (int p = 0; p < kLvPhases; ++p)
        n = LvDataRows(lv->phase[p]) > n ? LvDataRows(lv->phase[p]) : n;
    return n;
}

static bool LvSlotCount(LvContext* lv)
{
    const LvJob& job = lv->job;
    const int32_t I = job.interleave;
    const int32_t offset = LvFirstPlaneOffset(lv);
    // The first plane offset is rounded up to the interleave, then interleave times the largest
    // data row count and the extra rows are added. With I 2, offset 3 and 8 rows that gives 4 + 16
    // = 20.
    int64_t count = (offset + I - 1) / I * I + static_cast<int64_t>(I) * LvMaxDataRows(lv) + job.extraRows;
    if (job.extraRows != 0) {
        int32_t sum = 0;
        // With extra rows, the feed sum over all of phase 3's passes is added as well.
        if (!LvFeedSum(lv, 0, lv->state[3].passCount - 1, 3, &sum))
            return false;
        count += sum;
    }
    if (count <= 0 || count > 0x7FFFFFFF)
        return false;
    lv->slotCount = static_cast<int32_t>(count);
    return true;
}

static bool LvBuildBuffers(LvContext* lv)
{
    const LvJob& job = lv->job;
    const size_t rowBytes = static_cast<size_t>(job.rowBytes);
    // One slot row holds every plane plus the 256-byte padding.
    const size_t rowSize = static_cast<size_t>(job.planes) * rowBytes + static_cast<size_t>(job.rowPadding);
    lv->workRow = static_cast<uint8_t*>(LvAlloc(rowSize + rowSize / 8 + 64));
    // The coder's worst case depends on the model's threshold.
    lv->packRow = static_cast<uint8_t*>(LvAlloc(static_cast<size_t>(LvPackBound(job.rowBytes, lv->mode.rleThreshold))));
    lv->zeroRow = static_cast<uint8_t*>(LvAlloc(rowBytes + rowBytes / 8 + 64));
    if (!lv->workRow || !lv->packRow || !lv->zeroRow)
        return false;
    const size_t slots = static_cast<size_t>(lv->slotCount);
    lv->slots = static_cast<RowSlot*>(LvAlloc(slots * sizeof(RowSlot)));
    if (!lv->slots) {
        lv->error = kLvErrMemory;
        return false;
    }
    // Over budget: no external row store stands behind the slots, so fail.
    const uint64_t budget = LvMemBudget(LvPortTotalMemory());
    // The budget is compared by division, so that slots times rowSize is checked before it is
    // computed.
    if (budget / rowSize < slots)
        return false;
    uint8_t* block = static_cast<uint8_t*>(LvAlloc(slots * rowSize));
    if (!block)
        return false;
    for (size_t i = 0; i < slots; ++i) {
        // Every slot points into one shared block.
        lv->slots[i].buffer = block + i * rowSize;
        lv->slots[i].flags = kLvSlotFree | kLvSlotOwnBuffer;
    }
    // Only slot 0 carries the owner flag, so that destruction frees the block exactly once.
    lv->slots[0].flags |= kLvSlotOwnsBlock;
    // Only for skipping long blank gaps: without it gaps are taken row by row.
    lv->gapSlots = static_cast<RowSlot*>(LvAlloc(slots * sizeof(RowSlot)));
    // The masked forms, when a phase masks four columns of four bytes.
    bool fourForms = false;
    for (const PhaseParams& ph : lv->phase)
        fourForms = fourForms || ph.fourForms;
    if (fourForms) {
        lv->forms = static_cast<uint8_t*>(LvAlloc(slots * static_cast<size_t>(job.planes) * rowBytes));
        if (!lv->forms)
            return false;
    }
    // The estimate's coded rows: without them every compressed row is coded again.
    const size_t passRows = static_cast<size_t>(lv->pass->rowCount);
    lv->passSlots =
        static_cast<RowSlot**>(LvAlloc(passRows * (1 + static_cast<size_t>(job.planes)) * sizeof(RowSlot*)));
    if (!lv->passSlots)
        return false;
    // Each pass row gets one stride in the cache, the same bound as packRow.
    lv->packStride = static_cast<int32_t>(LvPackBound(job.rowBytes, lv->mode.rleThreshold));
    lv->packCache = static_cast<uint8_t*>(LvAlloc(passRows * static_cast<size_t>(lv->packStride)));
    lv->packLength = static_cast<int32_t*>(LvAlloc(passRows * sizeof(int32_t)));
    lv->packPlane = -1;
    return true;
}

LvContext* LvBuildContext(const LvInitArgs& args, const LvHost* host)
{
    LvContext* lv = LvCreateContext(args, host);
    if (!lv)
        return nullptr;
    // No phase with data rows means no pass record can be built, and construction fails.
    const int32_t rows = LvMaxDataRows(lv);
    bool ok = rows > 0;
    if (ok) {
        lv->pass = static_cast<PassRecord*>(LvAlloc(sizeof(PassRecord)));
        if (lv->pass)
            lv->pass->rows = static_cast<PassRow*>(LvAlloc(static_cast<size_t>(rows) * sizeof(PassRow)));
        ok = lv->pass && lv->pass->rows;
    }
    if (ok) {
        lv->pass->rowCount = rows;
        for (int32_t i = 0; i < rows; ++i)
            lv->pass->rows[i].index = i;
    }
    // The lead-in and closing counts the phases compute (passes per group
    // times the interleave) are held to the limit of the counts the tables give.
    ok = ok && LvPreparePhases(lv) && LvPassCountsFit(lv) && LvPhaseStartRows(lv, lv->job.interleave) &&
         LvBuildMaskTables(lv) && LvSlotCount(lv) && LvPreparePassLimits(lv);
    // A size-only instance stops here, with no buffers and no snapshot.
    if (ok && !lv->mode.sizeOnly) {
        ok = LvBuildBuffers(lv);
        if (ok) {
            // The snapshot is taken only after everything is built. Restarting the page then needs
            // the pass record and the slots allocated above.
            ok = LvSnapshotSave(lv);
            if (ok)
                LvRestartPage(lv);
        }
    }
    if (!ok) {
        LvDestroyContext(lv);
        return nullptr;
    }
    return lv;
}

void LvDestroyContext(LvContext* lv)
{
    if (!lv)
        return;
    // Block owners are freed while the slot array that points to them still exists.
    if (lv->slots) {
        for (int32_t i = 0; i < lv->slotCount; ++i)
            if (lv->slots[i].flags & kLvSlotOwnsBlock)
                LvFree(lv->slots[i].buffer);
        LvFree(lv->slots);
    }
    LvFree(lv->gapSlots);
    LvFree(lv->passSlots);
    LvFree(lv->forms);
    LvFree(lv->packCache);
    LvFree(lv->packLength);
    LvFree(lv->workRow);
    LvFree(lv->packRow);
    LvFree(lv->zeroRow);
    for (int p = 0; p < kLvPhases; ++p) {
        LvFreeSequence(&lv->state[p].feed);
        LvFreeSequence(&lv->state[p].mask);
        LvFreeMaskGrids(&lv->phase[p]);
    }
    LvFree(lv->pageStart.bytes);
    for (int16_t* list : lv->snapshot.list)
        LvFree(list);
    // The rows are freed through the pass record before the record itself.
    if (lv->pass)
        LvFree(lv->pass->rows);
    LvFree(lv->pass);
    LvFree(lv);
}

void LvMemFigures(LvContext* lv, LvMemSizes* out)
{
    const LvJob& job = lv->job;
    const int64_t nMax = LvMaxDataRows(lv);
    const int64_t g = static_cast<int64_t>(job.interleave) * nMax;
    const int64_t r = static_cast<int64_t>(job.planes) * job.rowBytes + job.rowPadding;
    const int64_t l = r / job.planes;
    // Here r is a padded row of all planes, l is one plane's share, and g is the interleave times
    // the largest data row count.
    const int64_t fixed = r / 8 + r + (2 * l) / 8 + 2 * (l + 12 * nMax + 108 * g) + 23604;
    // The full band holds g rows, while one head holds only the largest data row count of rows
    // plus 216 bytes per g.
    out->fullBand = static_cast<uint32_t>(fixed + g * r);
    out->oneHead = static_cast<uint32_t>(fixed + 216 * g + nMax * r);
    out->fixed = static_cast<uint32_t>(fixed);
    int64_t o = 0;
    for (int p = 0; p < kLvPhases; ++p) {
        const int32_t h = lv->phase[p].h;
        if (lv->state[p].passCount == 0 || h <= 0)
            continue;
        // For each phase with passes, all its rows times the row bytes split over h, rounded up.
        // The largest value is kept.
        const int64_t v =
            static_cast<int64_t>(LvAllRows(lv->phase[p])) * ((static_cast<int64_t>(job.rowBytes) + h - 1) / h);
        o = v > o ? v : o;
    }
    // Adds 65735, then clears the low 16 bits, so the result is a multiple of 65536 and at least
    // 65536. For example, 100000 gives 131072.
    out->passBuffer = static_cast<uint32_t>((job.planes * o + 65735) & ~static_cast<int64_t>(0xFFFF));
}

void LvResetPage(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    lv->error = 0;
    s.pageStarted = 0;
    lv->mode.endOfPage = 0;
    s.passPending = 0;
    // Every row marker starts one row before the negative first plane offset, for example -7 for
    // an offset of 6.
    const int32_t start = -LvFirstPlaneOffset(lv) - 1;
    lv->pass->firstRow = start;
    s.lastRowWritten = start;
    lv->job.firstPrintableRow = start;
    s.passWindowFirstRow = start;
    s.nextInkRow = start;
    s.laidOut = 0;
    s.marker = 0;
    s.lastInkResidue = 0;
    s.rowsFed = 0;
    s.refused = 0;
    for (int32_t& slot : lv->lastUsedSlot)
        slot = -1;
    LvPickFirstPass(lv, true);
}

void LvPickFirstPass(LvContext* lv, bool setParity)
{
    LvScheduler& s = lv->sched;
    // The counters start at -1, so LvAdvancePass begins from the first pass of phase 0.
    s.passCounter = -1;
    s.phase = 0;
    s.pass = -1;
    if (LvAdvancePass(lv)) {
        s.nextInkRow = lv->pass->firstRow;
        if (setParity)
            s.firstRowParity = LvMod(lv->pass->firstRow, 2);
    } else {
        s.passCounter = -1; // no phase has a pass for this window: the page has none
    }
}

// The sequences a page changes in place: feed and mask lists of phases 3, 5.
static LvSequence* LvSnapshotList(LvContext* lv, int i)
{
    // Indices 0 and 1 take phase 3, and 2 and 3 take phase 5. Even indices are the feed list and
    // odd ones the mask list.
    PhaseState& st = lv->state[i < 2 ? 3 : 5];
    return i % 2 == 0 ? &st.feed : &st.mask;
}

bool LvSnapshotSave(LvContext* lv)
{
    LvSnapshot& snap = lv->snapshot;
    std::memcpy(snap.state, lv->state, sizeof snap.state);
    snap.windowFirstRow = lv->job.windowFirstRow;
    snap.windowEndRow = lv->job.windowEndRow;
    for (int i = 0; i < 4; ++i) {
        const LvSequence* seq = LvSnapshotList(lv, i);
        // The previous copy is freed first, so repeated saves do not leak. An empty list leaves a
        // null copy.
        LvFree(snap.list[i]);
        snap.list[i] = nullptr;
        if (!seq->list || seq->length <= 0)
            continue;
        snap.list[i] =
            static_cast<int16_t*>(LvAllocCopy(seq->list, static_cast<size_t>(seq->length) * sizeof(int16_t)));
        if (!snap.list[i])
            return false;
    }
    return true;
}

void LvSnapshotRestore(LvContext* lv)
{
    LvSnapshot& snap = lv->snapshot;
    // The state copy restores the sequence fields, but the list contents are copied back
    // separately below.
    std::memcpy(lv->state, snap.state, sizeof snap.state);
    lv->job.windowFirstRow = snap.windowFirstRow;
    lv->job.windowEndRow = snap.windowEndRow;
    for (int i = 0; i < 4; ++i) {
        LvSequence* seq = LvSnapshotList(lv, i);
        if (snap.list[i] && seq->list)
            std::memcpy(seq->list, snap.list[i], static_cast<size_t>(seq->length) * sizeof(int16_t));
    }
}

void LvRestartPage(LvContext* lv)
{
    // The restore comes before the reset, because the reset picks the first pass from the restored
    // phase state.
    LvSnapshotRestore(lv);
    LvResetPage(lv);
    for (int32_t i = 0; i < lv->slotCount; ++i)
        lv->slots[i].flags |= kLvSlotFree;
}
