/*
 * Builds and tracks the row list of the current pass. LvLayoutPass picks the first row, moving
 * ahead to the next inked row when blank skipping applies, and spaces the rows one interleave
 * apart. It then caches their slots in lv->passSlots and has LvBuildPassRows decide, for each row,
 * whether it is cut and which dot mask it prints. The masks come from LvPassMasks, which takes a
 * base code from a mask sequence and refines it through LvRowMaskCode and the two group tables.
 * LvPassReady holds the pass until the rows it needs are written, and LvConsumePass, after
 * emission, ORs each row's mask into its slot and frees completed slots.
 */
#include "LvPassRows.h"

#include <initializer_list>

#include "LvBandBuffer.h"
#include "LvScheduler.h"

// Groups of three masks: LvPick finds the group holding a value and returns one of its members.
static const uint16_t kLvTriples[4][3] = {
    {0x2222, 0xAAAA, 0x8888}, {0x1111, 0x5555, 0x4444}, {0x0C0C, 0xCCCC, 0xC0C0}, {0x0303, 0x3333, 0x3030}};
// Eight groups used the same way when the table height is 4.
static const uint16_t kLvFamilies[8][3] = {{0x0808, 0x8888, 0x8080}, {0x0404, 0x4444, 0x4040}, {0x0202, 0x2222, 0x2020},
                                           {0x0101, 0x1111, 0x1010}, {0x00C0, 0xC0C0, 0xC000}, {0x0030, 0x3030, 0x3000},
                                           {0x000C, 0x0C0C, 0x0C00}, {0x0003, 0x0303, 0x0300}};

// Element `which` (3: the found position) of the group holding x.
template <int N>
static bool LvPick(const uint16_t (&groups)[N][3], uint16_t x, int which, int32_t* c)
{
    // Scans group by group and stops at the first match; with no match it returns false and leaves
    // *c untouched.
    for (int r = 0; r < N; ++r)
        for (int q = 0; q < 3; ++q)
            if (groups[r][q] == x) {
                *c = groups[r][which == 3 ? q : which];
                return true;
            }
    return false;
}

template <int N>
static bool LvIn(const uint16_t (&groups)[N][3], uint16_t x)
{
    // A membership test only: the picked value is thrown away.
    int32_t unused = 0;
    return LvPick(groups, x, 0, &unused);
}

// Accepts 0x0101 shifted left by 0 to 7 places, or 0x0003 or 0x0300 shifted left by 0, 2, 4 or 6.
// For example, 0x0404 and 0x0C00 pass, while 0x0505 does not.
static bool LvSinglePosition(uint16_t x)
{
    for (int i = 0; i < 8; ++i)
        if (x == (0x0101 << i))
            return true;
    for (int i = 0; i < 4; ++i)
        if (x == (0x0003 << (2 * i)) || x == (0x0300 << (2 * i)))
            return true;
    return false;
}

// Reduces x to one canonical mask for the given height and bits per pixel. It returns false and
// leaves *c as it was when no rule matches, including any other height and bpp pair.
static bool LvNormalise(uint16_t x, int h, int bpp, int32_t* c)
{
    // The four listed masks are kept as they are. Otherwise the lowest set bit among bits 0 to 2
    // shifts 0x1111, so x = 0x0006 gives 0x2222.
    if (h == 4 && bpp == 1) {
        if (x == 0x1111 || x == 0x2222 || x == 0x4444 || x == 0x8888)
            return *c = x, true;
        for (int b = 0; b < 3; ++b)
            if (x & (1 << b))
                return *c = 0x1111 << b, true;
        return false;
    }
    // The same rule with bit pairs: the first nonzero pair among the low three shifts 0x0303, so x
    // = 0x0030 gives 0x3030.
    if (h == 4 && bpp == 2) {
        if (x == 0x0303 || x == 0x0C0C || x == 0x3030 || x == 0xC0C0)
            return *c = x, true;
        for (int b = 0; b < 3; ++b)
            if (x & (3 << (2 * b)))
                return *c = 0x0303 << (2 * b), true;
        return false;
    }
    if (h == 8 && bpp == 2) {
        if (LvSinglePosition(x) && (x & 0x5555) == 0)
            return *c = x, true;
        // Within a nibble the upper pair wins over the lower, and the whole pair is returned.
        auto top = [](uint16_t nibble) -> uint16_t { return nibble & 0xC ? 0xC : (nibble & 0x3 ? 0x3 : 0); };
        // Otherwise the highest nonzero nibble decides. For example, x = 0x2000 gives 0x3000, and
        // x = 0x0510 gives 0x0C00.
        if (x >= 0x1000)
            return *c = top(static_cast<uint16_t>(x >> 12)) << 12, true;
        for (int shift : {8, 4, 0}) {
            const uint16_t nibble = (x >> shift) & 0xF;
            if (nibble)
                return *c = top(nibble) << shift, true;
        }
        return false;
    }
    return false;
}

// Refines *c in place and always returns true. For heights 1 and 2 it first maps *c through
// kLvTriples. Phases 0, 1, 2 and 4 then replace it from the phase's mask sequence, while phases 3
// and 5 derive it from that sequence or from the complement of m, so the later step wins.
bool LvRowMaskCode(LvContext* lv, uint16_t m, bool hasSlot, int p, int32_t k, int32_t* c, int w)
{
    const PhaseParams& ph = lv->phase[p];
    const PhaseState& st = lv->state[p];
    int h = ph.tableH;
    int32_t count = LvDataRows(ph);
    // A table height of -1 falls back to the phase's p as the height and group[1] as the row
    // count.
    if (h == -1) {
        h = ph.p;
        count = ph.group[1];
    }
    // With no rows there is nothing to mask, and -1 marks the code as unset.
    if (count < 1) {
        *c = -1;
        return true;
    }
    if (h == 1 || h == 2) {
        const uint16_t cur = static_cast<uint16_t>(*c);
        // With no slot mask, the current code is mapped within its own group. Otherwise ~m is the
        // key; if ~m is in no group, the group holding m supplies its complemented middle member
        // as the key.
        if (m == 0 || !hasSlot) {
            LvPick(kLvTriples, cur, w, c);
        } else if (!LvPick(kLvTriples, static_cast<uint16_t>(~m), w, c)) {
            for (const auto& t : kLvTriples)
                if (t[0] == m || t[1] == m || t[2] == m) {
                    LvPick(kLvTriples, static_cast<uint16_t>(~t[1]), w, c);
                    break;
                }
        }
    }
    // Takes the sequence entry at LvMod(k, length). With no sequence, *c keeps the earlier result.
    if (p == 0 || p == 1 || p == 2 || p == 4) {
        if (!st.mask.list || st.mask.length <= 0)
            return true;
        const uint16_t s = static_cast<uint16_t>(st.mask.list[LvMod(k, st.mask.length)]);
        // At height 4 the entry goes through kLvFamilies, and *c is unchanged when the entry is in
        // no family.
        if (h == 4)
            LvPick(kLvFamilies, s, w, c);
        else
            *c = s;
        return true;
    }
    if (p == 3 || p == 5) {
        // With flag10, phase 3's mode id counts as special if it is any of these; without it, only
        // 211 does. Phase 5 also reads phase 3's mode.
        static const int kSpecial[] = {205, 209, 210, 211, 216, 218, 223, 227, 244};
        bool special = false;
        const int mode = lv->phase[3].modeId;
        if (lv->job.flag10) {
            for (int id : kSpecial)
                special = special || id == mode;
        } else {
            special = mode == 211;
        }
        // Special modes, or phases without a sequence, start from ~m: the bits not yet ORed into
        // the slot's mask.
        const uint16_t base = (!st.mask.list || st.mask.length <= 0 || special)
                                  ? static_cast<uint16_t>(~m)
                                  : static_cast<uint16_t>(st.mask.list[LvMod(k, st.mask.length)]);
        if (h == 4) {
            // When base is in no family and the current *c does not overlap m, *c itself is mapped
            // within its family.
            if (!LvPick(kLvFamilies, base, w, c) && (m & static_cast<uint16_t>(*c)) == 0)
                LvPick(kLvFamilies, static_cast<uint16_t>(*c), w, c);
        } else if (special) {
            LvNormalise(base, h, lv->job.bitsPerPixel, c);
        } else if (h == 2) {
            if (LvIn(kLvTriples, base))
                *c = base;
        } else if (h == 8) {
            if (LvSinglePosition(base))
                *c = base;
        } else {
            *c = base;
        }
    }
    return true;
}

// Fills codes with lead (0), main (1) and tail (2). The base d comes from the phase's own
// sequence, else phase 2's, else an alternating default when p is 1 or 2; for example, an odd pass
// at 2 bits per pixel gives 0xCCCC. With none of these it returns false.
bool LvPassMasks(LvContext* lv, int32_t codes[3])
{
    const int p = lv->sched.phase;
    const int32_t k = lv->sched.pass;
    const PhaseParams& ph = lv->phase[p];
    codes[0] = codes[1] = codes[2] = -1;
    // Phases with no group[1] and no group[4] rows leave all three codes at -1.
    if (ph.group[1] == 0 && ph.group[4] == 0)
        return true;
    const LvSequence& own = lv->state[p].mask;
    const LvSequence& body = lv->state[2].mask;
    int32_t d = 0;
    if (own.list && own.length > 0) {
        d = static_cast<uint16_t>(own.list[LvMod(k, own.length)]);
    } else if (body.list && body.length > 0) {
        d = static_cast<uint16_t>(body.list[LvMod(k, body.length)]);
    } else if (ph.p == 1 || ph.p == 2) {
        const bool odd = k % 2 != 0;
        d = lv->job.bitsPerPixel == 2 ? (odd ? 0xCCCC : 0x3333) : (odd ? 0xAAAA : 0x5555);
    } else {
        return false;
    }
    const PassRecord* pr = lv->pass;
    const int32_t n = LvDataRows(ph) < pr->rowCount ? LvDataRows(ph) : pr->rowCount;
    // Only the first data row whose slot still lacks some bits refines the codes. If there is no
    // such row, all three codes stay d.
    for (int32_t j = 0; j < n; ++j) {
        const RowSlot* slot = LvPassSlot(lv, j);
        if (!slot || slot->mask == 0xFFFF)
            continue;
        int32_t c = d;
        if (!LvRowMaskCode(lv, slot->mask, true, p, k, &c, 1))
            return false;
        codes[0] = codes[1] = codes[2] = c;
        // The main code stays unset when group[1] is shorter than group[0]. A group[4] tail
        // refines the lead and tail separately from d.
        if (ph.group[1] < ph.group[0])
            codes[1] = -1;
        if (ph.group[4] > 0) {
            codes[0] = codes[2] = d;
            if (!LvRowMaskCode(lv, slot->mask, true, p, k, &codes[0], 0))
                return false;
            if (!LvRowMaskCode(lv, slot->mask, true, p, k, &codes[2], 2))
                return false;
        }
        return true;
    }
    codes[0] = codes[1] = codes[2] = d;
    return true;
}

bool LvCutCount(LvContext* lv, int32_t* count)
{
    const int p = lv->sched.phase;
    const int o = lv->state[p].order;
    *count = 0;
    // Phases at or after the state's order phase cut nothing.
    if (p >= o)
        return true;
    const int32_t I = lv->job.interleave;
    const int32_t P = lv->phase[p].p;
    int32_t cycle = 0, f = 0;
    if (!LvFeedSum(lv, 0, P * I, o, &cycle))
        return false;
    // A non-positive cycle could never move r past h, so it fails.
    if (cycle <= 0)
        return false;
    const int32_t first = lv->pass->firstRow;
    const int32_t k = lv->sched.pass;
    int64_t r = static_cast<int64_t>(first) + cycle;
    if (!LvFeedStep(lv, k, p, &f))
        return false;
    int64_t h = static_cast<int64_t>(first) + f;
    const int mode = lv->phase[p].modeId;
    const bool matching = (mode == 205 && lv->job.flag10) || (mode == 193 && !lv->job.flag10);
    int32_t d = 0;
    if (matching) {
        // For matching modes, h moves down by the group[2] difference times I, and this pass's
        // mask entry becomes the value to match.
        if (lv->phase[o].group[2] < lv->phase[p].group[2])
            h += static_cast<int64_t>(lv->phase[p].group[2] - lv->phase[o].group[2]) * I;
        const LvSequence& ms = lv->state[p].mask;
        if (!ms.list || ms.length <= 0)
            return false;
        d = ms.list[LvMod(k, ms.length)];
    }
    int32_t m = P, i = k + 1;
    int32_t steps = 0;
    for (int j = p; j < kLvPhases; ++j) {
        while (r < h)
            r += cycle;
        const int32_t passes = lv->state[j].passCount;
        for (; i < passes; ++i) {
            // Gives up after 65536 passes without a hit.
            if (++steps > 65536)
                return false;
            if (LvMod(r - h, I) == 0) {
                bool hit = false;
                if (matching) {
                    const LvSequence& ms = lv->state[j].mask;
                    if (ms.list && ms.length > 0) {
                        // Later phases start i at 1, so their sequence is indexed from i - 1.
                        const int32_t e = j == p ? i : i - 1;
                        hit = ms.list[LvMod(e, ms.length)] == d;
                    }
                } else {
                    hit = --m < 1;
                }
                if (hit) {
                    *count = static_cast<int32_t>((r - h) / I);
                    return true;
                }
            }
            if (!LvFeedStep(lv, i, j, &f))
                return false;
            h += f;
        }
        // The next phase restarts at its pass 1 and its start row; running out of phases fails.
        i = 1;
        if (j + 1 < kLvPhases)
            h = lv->state[j + 1].startRow;
    }
    return false;
}

int32_t LvRowsEnd(const LvContext* lv)
{
    // At end of page only rows up to the last one written exist.
    return lv->mode.endOfPage ? lv->sched.lastRowWritten + 1 : lv->job.windowEndRow;
}

static bool LvRowIsCut(LvContext* lv, const PassRow& row, const RowSlot* slot, int32_t cutCount)
{
    const PhaseParams& ph = lv->phase[lv->sched.phase];
    const LvCutWindow& cut = lv->cut;
    if (cut.on && (row.row < cut.firstRow + cut.extent || row.row >= cut.firstRow + cut.height))
        return true;
    const int32_t data = LvDataRows(ph);
    // For example, 8 data rows and cutCount 2 cut indices 6 and 7.
    if (row.index >= data || row.index >= data - cutCount)
        return true;
    if (row.index < ph.group[2])
        return true;
    // A complete row (fully printed, or above the top) has nothing left to print.
    if (slot && LvSlotComplete(lv, slot))
        return true;
    if (row.row >= LvRowsEnd(lv) || row.row >= lv->state[lv->sched.phase].cutRow)
        return true;
    // Rows already taken but not held (blank, or done) print nothing; rows not
    // yet written keep the pass waiting (the ready test).
    return !slot && row.row <= lv->sched.lastRowWritten;
}

// Sets each pass row's mask, slot and flags. A kept row's code follows its position q = cutCount +
// j. Take group[0] = 4, group[1] = 2, group[2] = 1 and group[4] = 0, so t = 2: q = 0 gets main, q
// = 1 to 2 lead, q = 3 to 4 main, and q ≥ 5 tail.
bool LvBuildPassRows(LvContext* lv)
{
    const int p = lv->sched.phase;
    const PhaseParams& ph = lv->phase[p];
    PassRecord* pr = lv->pass;
    int32_t codes[3];
    if (!LvPassMasks(lv, codes))
        return false;
    pr->maskCode = static_cast<int16_t>(codes[1]);
    int32_t cutCount = 0;
    if (!LvCutCount(lv, &cutCount))
        return false;
    const int32_t g1 = ph.group[0], g2 = ph.group[1], g3 = ph.group[2], g5 = ph.group[4];
    // t is the lead length: group[1] when it is shorter than group[0], plus any group[4] rows.
    int32_t t = (g2 > 0 && g2 < g1) ? g2 : 0;
    if (g5 > 0)
        t += g5;
    for (int32_t j = 0; j < pr->rowCount; ++j) {
        PassRow& row = pr->rows[j];
        RowSlot* slot = LvPassSlot(lv, j);
        bool cut = LvRowIsCut(lv, row, slot, cutCount);
        int32_t code = codes[1];
        if (!cut) {
            const int32_t q = cutCount + j;
            int g = q < g3 ? 1 : (q < g3 + t ? 0 : (q < g1 + (g2 - t) + g3 + g5 ? 1 : 2));
            // Phase 1 has no lead code and phase 3 no tail code; both use the main code instead.
            if (p == 1 && g == 0)
                g = 1;
            if (p == 3 && g == 2)
                g = 1;
            code = codes[g];
            // A code that overlaps bits already in the slot's mask fails, except in phase 3. There
            // the lead code is used if it does not overlap, and otherwise the row is cut.
            if (slot && (slot->mask & static_cast<uint16_t>(code))) {
                if (p != 3)
                    return false;
                if (slot->mask & static_cast<uint16_t>(codes[0])) {
                    cut = true;
                    code = codes[1];
                } else {
                    code = codes[0];
                }
            }
        }
        row.mask = static_cast<uint16_t>(code);
        // Cut rows drop their slot so that later steps skip them. A row completes when its code
        // ORed with the slot mask fills all 16 bits.
        row.slot = cut ? nullptr : slot;
        if (cut) {
            row.flags = kLvRowCut;
        } else if (slot) {
            row.flags = (static_cast<uint16_t>(code) | slot->mask) == 0xFFFF ? kLvRowCompletes : 0;
        } else {
            row.flags = 0; // not written yet: the ready test holds the pass back
        }
    }
    return true;
}

// The first inked row held after the pass window, or the window end.
static int32_t LvNextInk(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    // A cached next ink row past the window start is reused without scanning.
    if (s.nextInkRow > s.passWindowFirstRow)
        return s.nextInkRow;
    int32_t best = lv->job.windowEndRow;
    // Otherwise finds the lowest inked, held row after the window start, capped at the window end.
    for (int32_t i = 0; i < lv->slotCount; ++i) {
        const RowSlot& slot = lv->slots[i];
        if (!(slot.flags & kLvSlotFree) && slot.row > s.passWindowFirstRow && slot.row < best &&
            LvSlotHasInk(lv, &slot))
            best = slot.row;
    }
    // Rows after the last one written may still bring ink.
    if (!lv->mode.endOfPage && s.lastRowWritten + 1 < best)
        best = s.lastRowWritten + 1;
    return best;
}

// The slots of the pass's rows, looked up once: the ready test, the masks,
// the trimming, the rows sent and the consumption all use them.
static void LvLookUpPassSlots(LvContext* lv)
{
    const PassRecord* pr = lv->pass;
    const LvJob& job = lv->job;
    RowSlot** out = lv->passSlots;
    // Each row takes 1 + planes entries: its own slot, then one per plane. A zero plane offset
    // reuses the row's slot, and with 2 planes row j starts at entry 3j.
    for (int32_t j = 0; j < pr->rowCount; ++j, out += 1 + job.planes) {
        const int32_t row = pr->rows[j].row;
        out[0] = LvFindRowSlot(lv, row);
        for (int p = 0; p < job.planes; ++p)
            out[1 + p] = job.planeOffset[p] == 0 ? out[0] : LvFindRowSlot(lv, row + job.planeOffset[p]);
    }
}

bool LvLayoutPass(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    PassRecord* pr = lv->pass;
    const int32_t I = lv->job.interleave;
    // With blank skipping, outside phase 3, and on passes that are a multiple of I, the first row
    // moves to the next ink. It never moves earlier than planned or past phase 3's start row.
    if (lv->mode.blankSkip == 1 && s.phase != 3 && s.pass % I == 0) {
        const int32_t next = LvNextInk(lv);
        // No ink left in the window, or ink beyond the last written row at end of page, ends with
        // page done or row missing.
        if (next >= lv->job.windowEndRow || (lv->mode.endOfPage && next > s.lastRowWritten))
            return LvFail(lv, lv->mode.endOfPage ? kLvErrPageDone : kLvErrRowMissing);
        int32_t first = pr->firstRow > next ? pr->firstRow : next;
        if (first > lv->state[3].startRow)
            first = lv->state[3].startRow;
        s.nextInkRow = next;
        pr->firstRow = first;
    }
    s.passWindowFirstRow = pr->firstRow;
    s.laidOut = 1;
    for (int32_t j = 0; j < pr->rowCount; ++j)
        pr->rows[j].row = pr->firstRow + j * I;
    LvLookUpPassSlots(lv);
    if (!LvBuildPassRows(lv))
        return LvFail(lv, kLvErrSchedule);
    return true;
}

// Returns false while any uncut plane row inside [top, end) is neither held nor yet written. Rows
// that were written but are not held count as blank.
bool LvPassReady(LvContext* lv, bool* hasData)
{
    const LvJob& job = lv->job;
    const PassRecord* pr = lv->pass;
    const int32_t top = job.topLimit - LvFirstPlaneOffset(lv);
    const int32_t end = LvRowsEnd(lv);
    *hasData = lv->sched.passCounter == 0 && lv->options.fixedWidth > 0;
    for (int i = 0; i < job.planes; ++i) {
        const int p = job.planeOrder[i];
        for (int32_t j = 0; j < pr->rowCount; ++j) {
            const PassRow& row = pr->rows[j];
            const int32_t needed = row.row + job.planeOffset[p];
            const RowSlot* slot = LvPassPlaneSlot(lv, j, p);
            const bool cut = row.flags & kLvRowCut;
            if (needed >= top && needed < end && !cut && !slot && needed > lv->sched.lastRowWritten)
                return false;
            if (!cut && slot && !slot->blank[p] && !slot->done[p])
                *hasData = true;
        }
    }
    return true;
}

// For each uncut row with a slot, ORs the row's mask into the slot. A completing row marks every
// plane's slot done, and the base slot is freed once LvSlotComplete holds.
void LvConsumePass(LvContext* lv)
{
    const LvJob& job = lv->job;
    PassRecord* pr = lv->pass;
    for (int32_t j = 0; j < pr->rowCount; ++j) {
        PassRow& row = pr->rows[j];
        if (row.flags & kLvRowCut)
            continue;
        RowSlot* base = LvPassSlot(lv, j);
        if (!base)
            continue;
        base->mask |= row.mask;
        if (row.flags & kLvRowCompletes) {
            for (int p = 0; p < job.planes; ++p)
                if (RowSlot* s = LvPassPlaneSlot(lv, j, p))
                    s->done[p] = 1;
            if (LvSlotComplete(lv, base))
                base->flags |= kLvSlotFree;
        }
        row.slot = nullptr;
    }
}
