/*
 * Reads the model tables through CLvTable into the job, mode and option records, checking each
 * counted entry with Has before reading it with At. Counts at 360 per inch are scaled to rows at
 * the job's vertical resolution by LvToRows. Plane offsets are read, then optionally corrected and
 * shifted so the lowest used plane sits at zero, and every path ends in LvSortPlanes, so
 * corrections belong after the offsets of the same row. Page-start bytes and sequences are
 * allocated blocks, the latter released through LvFreeSequence; LvMapModeId walks a map table's
 * counted entries to pick one value by the extension index.
 */
#include "LvModelTables.h"

#include <cstring>

#include "LvMemory.h"
#include "LvTable.h"

// Integer scaling that truncates: with vRes 180 a value 45 becomes 45 / 2 = 22 rows; with vRes 720
// it becomes 90.
int32_t LvToRows(int32_t value, int32_t vRes)
{
    if (vRes < 360)
        return value / (360 / vRes);
    return value * (vRes / 360);
}

bool LvReadModelParams(const LvHost* host, LvJob* job, LvModeRecord* mode)
{
    CLvTable t = LvLoadTable(host, kLvTableModelParams);
    if (!t.Has(0, 1))
        return false;
    const int count = t.At(0);
    if (count < 0 || !t.Has(1, static_cast<size_t>(count)))
        return false;
    int32_t v[kLvModelParams];
    bool given[kLvModelParams];
    // Parameters past the table's count read as 0 and count as not given, so only the fields that
    // test given[] fall back to their own defaults.
    for (int i = 0; i < kLvModelParams; ++i) {
        given[i] = i < count;
        v[i] = given[i] ? t.At(1 + i) : 0;
    }
    const int vRes = job->vRes;
    // Only the low byte is kept; the field is a signed byte, so the default 253 is held as -3.
    mode->rleThreshold = static_cast<int8_t>(given[0] ? (v[0] & 0xFF) : 253);
    int32_t topFeed = LvToRows(v[1], vRes);
    if (job->flag10 && given[5])
        topFeed = LvToRows(v[5], vRes);
    job->topFeed = static_cast<int16_t>(topFeed);
    job->secondDistance = static_cast<int16_t>(LvToRows(mode->longerThanWindow ? v[3] : v[2], vRes));
    job->param4 = given[4] ? v[4] : 1;
    job->topLimit = job->flag10 ? LvToRows(v[6], vRes) : 0;
    job->param7 = static_cast<int16_t>(v[7]);
    job->param8 = static_cast<int16_t>(given[8] ? v[8] : -1);
    if (mode->pageKind != 0 && given[9])
        mode->pageKind = static_cast<int16_t>(v[9]);
    job->param11 = given[11] ? v[11] : job->hRes;
    job->param12 = mode->extListPresent ? v[12] : 0;
    job->param13 = v[13];
    // Parameter 15 is applied after 14, so with both flags set it decides the window. Example:
    // window end 1000, v[15] 36 at vRes 360 gives first row 964.
    if (job->flag10 && given[14] && v[14] > 0)
        job->windowFirstRow = job->windowEndRow - LvToRows(v[14], vRes);
    if (job->flag14 && given[15] && v[15] > 0)
        job->windowFirstRow = job->windowEndRow - LvToRows(v[15], vRes);
    job->extraRows = static_cast<uint16_t>(LvToRows(v[16], vRes));
    return true;
}

bool LvReadCommandOptions(const LvHost* host, LvOptions* options, LvModeRecord* mode)
{
    CLvTable t = LvLoadTable(host, kLvTableCommandOptions);
    if (!t.Has(0, 1))
        return false;
    const int count = t.At(0);
    if (count < 0 || count > kLvCommandOptions || !t.Has(1, static_cast<size_t>(count)))
        return false;
    // Zero-filled, so options beyond the table's count are off.
    int32_t v[kLvCommandOptions] = {};
    for (int i = 0; i < count; ++i)
        v[i] = t.At(1 + i);
    auto on = [](int32_t x) { return x != 0 ? 1 : 0; };
    options->colourKind = v[0];
    options->crAfterPass = on(v[1]);
    options->subDot = on(v[2]);
    options->extendedRaster = on(v[3]);
    options->absoluteH = on(v[4]);
    options->longFeed = on(v[5]);
    options->fullUnits = on(v[6]);
    options->mode1B06 = v[7];
    options->pageStartKind = v[8];
    options->dotSizeAtStart = on(v[9]);
    options->escUAllowed = on(v[10]);
    options->colourTable = v[11];
    mode->leftTrim = options->subDot ? 0 : 1;
    return true;
}

// For row 5 with half-block kind 1, plane 0 reads column 7 of the row instead of its own.
static bool LvHalfBlockSwap(const LvJob* job, int row)
{
    return row == 5 && job->row.halfBlockKind == 1;
}

bool LvReadPlaneOffsets(const LvHost* host, LvJob* job, int row)
{
    // Cleared offsets are all equal, so the stable sort leaves the plane order as 0, 1, 2 and so
    // on.
    if (row < 0) {
        std::memset(job->planeOffset, 0, sizeof job->planeOffset);
        LvSortPlanes(job);
        return true;
    }
    CLvTable t = LvLoadTable(host, kLvTablePlaneOffsets);
    size_t r = 0;
    if (!LvTableRow(t, row, 14, &r, nullptr))
        return false;
    // The row's first value is the unit; the per-plane values start two entries further on. A unit
    // of 0 or less fails before any offset is changed.
    const int unit = t.At(r);
    if (unit <= 0)
        return false;
    for (int p = 0; p < kLvMaxPlanes; ++p) {
        const int src = (p == 0 && LvHalfBlockSwap(job, row)) ? 7 : p;
        // Offsets are in 1/unit inch: rows = d x vRes / unit at any resolution.
        job->planeOffset[p] = t.At(r + 2 + src) * static_cast<int32_t>(job->vRes) / unit;
    }
    LvSortPlanes(job);
    return true;
}

bool LvReadPlaneCorrections(const LvHost* host, LvJob* job, int row)
{
    if (row < 0 || job->extensionByte == 0)
        return true;
    CLvTable t = LvLoadTable(host, kLvTablePlaneCorrections);
    size_t r = 0;
    if (!LvTableRow(t, row, 14, &r, nullptr))
        return false;
    const int32_t divisor = t.At(r + 1);
    // A zero divisor leaves the offsets as read and still succeeds.
    if (divisor == 0)
        return true;
    for (int p = 0; p < kLvMaxPlanes; ++p) {
        const int src = (p == 0 && LvHalfBlockSwap(job, row)) ? 7 : p;
        const int64_t c = static_cast<int64_t>(t.At(r + 2 + src)) * job->extensionByte * -10 / divisor;
        // c is in tenths; adding 5 with c's sign before dividing by 10 rounds half away from zero.
        // Example: entry 254, extension 1, divisor 1 gives c = -2540; at vRes 720 that is -72,
        // then (-72 - 5) / 10 = -7 rows.
        job->planeOffset[p] += static_cast<int32_t>((c * job->vRes / 25400 + (c > 0 ? 5 : -5)) / 10);
    }
    // The lowest offset among the used planes becomes 0 after the shift below, so no plane is left
    // with a negative offset.
    int32_t low = job->planeOffset[0];
    for (int p = 1; p < job->planes; ++p)
        low = job->planeOffset[p] < low ? job->planeOffset[p] : low;
    for (int p = 0; p < kLvMaxPlanes; ++p)
        job->planeOffset[p] -= low;
    LvSortPlanes(job);
    return true;
}

void LvSortPlanes(LvJob* job)
{
    // Planes past n keep their own index in planeOrder. Example: offsets 0, 4, 4 sort to the order
    // 1, 2, 0.
    const int n = job->planes > kLvMaxPlanes ? kLvMaxPlanes : job->planes;
    for (int i = 0; i < kLvMaxPlanes; ++i)
        job->planeOrder[i] = i;
    // Stable exchange sort, largest offset first.
    for (int i = 0; i < n; ++i)
        for (int j = n - 1; j > i; --j)
            if (job->planeOffset[job->planeOrder[j]] > job->planeOffset[job->planeOrder[j - 1]]) {
                const int32_t swap = job->planeOrder[j];
                job->planeOrder[j] = job->planeOrder[j - 1];
                job->planeOrder[j - 1] = swap;
            }
}

bool LvReadPageStartBytes(LvPageStartBytes* pageStart, const LvHost* host)
{
    if (pageStart->id == -1)
        return true;
    CLvTable t = LvLoadTable(host, kLvTablePageStart);
    size_t first = 0;
    int n = 0;
    if (!LvFindCountedEntry(t, pageStart->id, &first, &n))
        return false;
    // An entry with no bytes makes LvAlloc return null, so it fails like a refused block.
    uint8_t* bytes = static_cast<uint8_t*>(LvAlloc(static_cast<size_t>(n)));
    if (!bytes)
        return false;
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(t.At(first + i) & 0xFF);
    // The old bytes are freed only once the new block is filled, so a failed read keeps the
    // previous ones.
    LvFree(pageStart->bytes);
    pageStart->bytes = bytes;
    pageStart->count = static_cast<uint16_t>(n);
    return true;
}

bool LvReadSequence(const LvHost* host, int id, int table, LvSequence* seq)
{
    // The sequence is emptied first, so any failure leaves a null list of length 0; an earlier
    // list is not freed here.
    seq->id = id;
    seq->length = 0;
    seq->list = nullptr;
    if (id == -1)
        return true;
    CLvTable t = LvLoadTable(host, table);
    size_t first = 0;
    int n = 0;
    if (!LvFindCountedEntry(t, id, &first, &n))
        return false;
    seq->list = static_cast<int16_t*>(LvAlloc(static_cast<size_t>(n) * sizeof(int16_t)));
    if (!seq->list)
        return false;
    for (int i = 0; i < n; ++i)
        seq->list[i] = t.At(first + i);
    seq->length = n;
    return true;
}

void LvFreeSequence(LvSequence* seq)
{
    LvFree(seq->list);
    seq->list = nullptr;
    seq->length = 0;
}

bool LvMapModeId(const LvHost* host, int modeId, int16_t* subIndex, const LvJob* job, int which, int* mapped)
{
    // The default is written back through subIndex, so later look-ups reuse it.
    if (*subIndex == -1)
        *subIndex = job->param4 == 1 ? 5 : 1;
    CLvTable t = LvLoadTable(host, which == 0 ? kLvTableModeMap : kLvTableLeadOutMap);
    if (!t.Has(0, 1))
        return false;
    const int entries = t.At(0);
    size_t pos = 1;
    // Each entry is id, kind, count, then count values; a damaged entry fails rather than being
    // skipped.
    for (int e = 0; e < entries; ++e) {
        if (!t.Has(pos, 3))
            return false;
        const int id = t.At(pos), kind = t.At(pos + 1), n = t.At(pos + 2);
        if (n < 0 || !t.Has(pos + 3, static_cast<size_t>(n)))
            return false;
        if (id != modeId) {
            pos += 3 + static_cast<size_t>(n);
            continue;
        }
        int sub = *subIndex;
        if (job->param4 == 1) {
            // The extension is masked by the kind: with kind 12, 5 & 12 = 4, shifted down to 1;
            // with kind 3, 5 & 3 = 1; kind -1 keeps every bit.
            sub &= kind;
            if (kind == 12)
                sub >>= 2;
            else if (kind != 3 && kind != -1)
                return false;
        } else if (kind == 3) {
            // Indices cycle through 1 to 3, for example 6 maps to 3.
            sub %= 3;
            if (sub == 0)
                sub = 3;
        } else if (kind == 12) {
            sub = sub / 3 + 1;
        } else if (kind != -1) {
            return false;
        }
        // An index outside the entry falls back to its first value.
        if (sub < 1 || sub > n)
            sub = 1;
        if (n < 1)
            return false; // an empty entry maps to nothing
        *mapped = t.At(pos + 3 + static_cast<size_t>(sub - 1));
        return true;
    }
    return false;
}
