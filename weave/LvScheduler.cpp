/*
 * Computes the paper feed of each pass for the six weave phases and decides, pass by pass, which
 * phase prints next and from which row. Each phase state's feed code picks a rule: a fixed feed, a
 * table list, a group size, a cycle, or a reference to another phase. LvFeedSum adds these feeds,
 * taking a shortcut when the feed never varies. LvPreparePhases loads sequences and sets start
 * rows and pass counts, then LvPhaseStartRows sets row limits and seed row lists. Only after both
 * does LvAdvancePass step through the passes, handing phase changes to the transition routines.
 */
#include "LvScheduler.h"

#include "LvMemory.h"
#include "LvModelTables.h"
#include "LvTransitions.h"

// Group index 3 is left out here and added back by LvAllRows: groups {2, 3, 4, 1, 5} give 14 data
// rows and 15 in all.
int32_t LvDataRows(const PhaseParams& ph)
{
    return ph.group[0] + ph.group[1] + ph.group[2] + ph.group[4];
}

int32_t LvAllRows(const PhaseParams& ph)
{
    return LvDataRows(ph) + ph.group[3];
}

int32_t LvFirstPlaneOffset(const LvContext* lv)
{
    // planeOrder[0] chooses which plane's offset is used.
    return lv->job.planeOffset[lv->job.planeOrder[0]];
}

int32_t LvTopFeed(const LvContext* lv)
{
    // Any positive override wins; an override of zero or less falls back to the job's top feed.
    return lv->job.topFeedOverride > 0 ? lv->job.topFeedOverride : lv->job.topFeed;
}

// Feed codes that give the same feed for every pass (with that feed).
static bool LvConstantFeed(LvContext* lv, int p, int depth, int32_t* feed);

// depth counts the references followed, so a chain longer than kLvPhases is treated as a loop and
// fails. Codes -1, -2 and -3 feed 1, 3 and 5 rows, -8 feeds the phase's first group, and -9 and
// -12 feed nothing.
static bool LvFeedStepAt(LvContext* lv, int32_t k, int p, int depth, int32_t* feed)
{
    // Codes -7 and -11 refer to other phases; a ring of such references fails.
    if (p < 0 || p >= kLvPhases || depth > kLvPhases)
        return LvFail(lv, kLvErrTables);
    const PhaseState& st = lv->state[p];
    int32_t f = 0;
    switch (st.feedCode) {
    case -1:
        f = 1;
        break;
    case -2:
        f = 3;
        break;
    case -3:
        f = 5;
        break;
    case -4:
        // Phases 1 and 3 borrow phase 2's rule, and only phases 2 and 4 use their own first group;
        // any other phase with -4 fails.
        if (p == 1 || p == 3)
            return LvFeedStepAt(lv, k, 2, depth + 1, feed);
        if (p != 2 && p != 4)
            return LvFail(lv, kLvErrTables);
        f = lv->phase[p].group[0];
        break;
    case -5:
        if (!st.feed.list || st.feed.length <= 0)
            return LvFail(lv, kLvErrTables);
        // k wraps around the list: with a list of length 3, pass 7 takes entry 1.
        f = st.feed.list[LvMod(k, st.feed.length)];
        break;
    case -6: {
        const int32_t pp = lv->phase[p].p;
        if (pp <= 0)
            return LvFail(lv, kLvErrTables);
        // With p = 4, phase 2 feeds 1 row at k = 0, 4, 8 and 0 in between; phase 1 is shifted by
        // one, so it feeds at k = 3, 7.
        f = LvMod(k + (p == 1 ? 1 : 0), pp) == 0 ? 1 : 0;
        break;
    }
    case -7:
    case -11: {
        if (p == 0)
            return LvFail(lv, kLvErrTables);
        // -7 searches earlier phases and -11 later ones, taking the nearest phase with at least
        // one pass; if none has passes, the call fails.
        const int step = st.feedCode == -7 ? -1 : 1;
        for (int q = p + step; q >= 0 && q < kLvPhases; q += step)
            if (lv->state[q].passCount >= 1)
                return LvFeedStepAt(lv, k, q, depth + 1, feed);
        return LvFail(lv, kLvErrTables);
    }
    case -8:
        f = lv->phase[p].group[0];
        break;
    case -9:
    case -12:
        f = 0;
        break;
    default:
        return LvFail(lv, kLvErrTables);
    }
    // A negative feed from a list or a group is rejected as a table error.
    if (f < 0)
        return LvFail(lv, kLvErrTables);
    *feed = f;
    return true;
}

bool LvFeedStep(LvContext* lv, int32_t k, int p, int32_t* feed)
{
    return LvFeedStepAt(lv, k, p, 0, feed);
}

// Returns false without recording an error when the feed may vary, which makes LvFeedSum fall back
// to summing pass by pass.
static bool LvConstantFeed(LvContext* lv, int p, int depth, int32_t* feed)
{
    if (p < 0 || p >= kLvPhases || depth > kLvPhases)
        return false;
    switch (lv->state[p].feedCode) {
    case -1:
    case -2:
    case -3:
    case -8:
    case -9:
    case -12:
        return LvFeedStepAt(lv, 0, p, depth, feed);
    case -4:
        if (p == 1 || p == 3)
            return LvConstantFeed(lv, 2, depth + 1, feed);
        return (p == 2 || p == 4) && LvFeedStepAt(lv, 0, p, depth, feed);
    default:
        return false;
    }
}

bool LvFeedSum(LvContext* lv, int32_t k0, int32_t k1, int p, int32_t* sum)
{
    int64_t total = 0;
    int32_t f = 0;
    // An empty or reversed range sums to zero.
    if (k1 <= k0) {
        *sum = 0;
        return true;
    }
    if (LvConstantFeed(lv, p, 0, &f)) {
        // For a constant feed of 3 over passes 2 .. 9 this gives 3 × 7 = 21, computed in 64 bits
        // and range-checked below.
        total = static_cast<int64_t>(f) * (k1 - k0);
    } else {
        for (int32_t k = k0; k < k1; ++k) {
            if (!LvFeedStep(lv, k, p, &f))
                return false;
            total += f;
            // Checking inside the loop stops a long run at the first step past the int32 range.
            if (total > 0x7FFFFFFF)
                return LvFail(lv, kLvErrSchedule);
        }
    }
    if (total > 0x7FFFFFFF)
        return LvFail(lv, kLvErrSchedule);
    *sum = static_cast<int32_t>(total);
    return true;
}

// The phase whose start row and feeds seed phase p's row list in LvPhaseStartRows: phases 1 and 2
// both seed from phase 2.
static const int32_t kLvOrder[kLvPhases] = {0, 2, 2, 3, 4, 5};

static bool LvLoadSequences(LvContext* lv, int p)
{
    PhaseState& st = lv->state[p];
    st.index = p;
    st.order = kLvOrder[p];
    if (!LvReadSequence(lv->host, st.feed.id, kLvTableFeedSeq, &st.feed))
        return false;
    if (!LvReadSequence(lv->host, st.mask.id, kLvTableMaskSeq, &st.mask))
        return false;
    // For cycles of at most 4 passes, each mask entry's low byte is copied into its high byte, so
    // 0x12AB becomes 0xABAB.
    if (lv->phase[p].p <= 4)
        for (int i = 0; i < st.mask.length; ++i) {
            const uint16_t v = static_cast<uint16_t>(st.mask.list[i]) & 0xFF;
            st.mask.list[i] = static_cast<int16_t>(v | (v << 8));
        }
    return true;
}

static bool LvPrepareLeadIn(LvContext* lv, int p)
{
    PhaseState& st = lv->state[p];
    const PhaseParams& ph = lv->phase[p];
    const int32_t I = lv->job.interleave;
    const int32_t leadIn = lv->job.row.leadInStartRow;
    int32_t s = 0;
    const int code1 = lv->state[1].feedCode;
    // When phase 1 does not feed, the lead-in gets no passes and starts at the given row, or at 0.
    if (code1 == -9 || code1 == -12) {
        st.passCount = 0;
        s = leadIn != 32767 ? leadIn : 0;
    } else {
        // A count still marked kLvPassesToCompute becomes one cycle, p × interleave passes.
        if (st.passCount == kLvPassesToCompute)
            st.passCount = ph.p * I;
        // Any value other than 32767 is used directly as the start row.
        if (leadIn != 32767) {
            s = leadIn;
        } else {
            const int32_t n = p == 0 ? ph.p * I - 1 : st.passCount - 1;
            int32_t sum = 0;
            if (!LvFeedSum(lv, 0, n, p, &sum))
                return false;
            // With feeds summing to 10, I = 2 and group[2] = 3, the start is -(10 + 4 + 1) = -15.
            s = -(sum + I * (ph.group[2] - 1) + 1);
        }
    }
    const int32_t offset = LvFirstPlaneOffset(lv);
    st.startRow = s - offset + lv->job.topLimit;
    // In mode 1 with either flag set, phase 1 starts where phase 0's passes end.
    if (p == 1 && lv->job.scheduleMode == 1 && (lv->job.flag10 || lv->job.flag14)) {
        int32_t sum = 0;
        if (!LvFeedSum(lv, 0, lv->state[0].passCount, 0, &sum))
            return false;
        st.startRow = lv->state[0].startRow + sum;
    }
    const int16_t kind = lv->mode.pageKind;
    // Bits 1, 8 and 16 are tested in that order, so the first set bit wins; bit 1 also switches
    // the feed to 1 per pass or to the cycle rule.
    if (kind & 1) {
        st.startRow = -offset;
        lv->job.topFeed = static_cast<int16_t>(offset);
        st.feedCode = ph.p < 2 ? -1 : -6;
    } else if (kind & 8) {
        st.startRow = -offset;
        lv->job.topFeed = static_cast<int16_t>(offset);
    } else if (kind & 16) {
        st.startRow = -offset - lv->job.closingOffset;
        lv->job.topFeed = 0;
    } else if (lv->job.flag14) {
        st.startRow = -offset - lv->job.closingOffset;
    }
    return true;
}

static bool LvPrepareClosing(LvContext* lv)
{
    PhaseState& st = lv->state[3];
    const int32_t I = lv->job.interleave;
    // Only -9 removes the closing passes; -12 still computes them.
    if (lv->state[1].feedCode == -9) {
        st.passCount = 0;
        st.startRow = 0;
    } else {
        if (st.passCount == kLvPassesToCompute)
            st.passCount = lv->phase[3].p * I;
        if (lv->job.extraRows != 0) {
            int32_t sum = 0;
            if (!LvFeedSum(lv, 0, st.passCount - 1, 3, &sum))
                return false;
            st.startRow = lv->job.windowFirstRow - LvDataRows(lv->phase[3]) * I - lv->job.extraRows - sum;
        } else {
            st.startRow = lv->job.windowFirstRow - I * LvDataRows(lv->phase[2]);
        }
    }
    // Page-kind bit 2 sends the closing phase to the seam search with a 1-per-pass or cycle feed.
    if (lv->mode.pageKind & 2) {
        lv->job.secondDistance = 0;
        st.method = kLvCloseBySeam;
        st.feedCode = lv->phase[3].p < 2 ? -1 : -6;
    }
    // The closing phase masks like the body.
    LvFreeSequence(&st.mask);
    const LvSequence& body = lv->state[2].mask;
    st.mask.id = body.id;
    if (body.list) {
        // Phase 3 gets its own copy, because the transitions turn the closing mask separately from
        // the body's.
        st.mask.list = static_cast<int16_t*>(LvAllocCopy(body.list, body.length * sizeof(int16_t)));
        if (!st.mask.list)
            return false;
        st.mask.length = body.length;
    }
    return true;
}

static bool LvPrepareLeadOut(LvContext* lv)
{
    PhaseState& st = lv->state[4];
    // Fails without recording an error when the page is longer than the window and phase 4 has a
    // feed table of its own.
    if (lv->mode.longerThanWindow && st.feed.id != -1)
        return false;
    // The lead-out always feeds by its own first group.
    st.feedCode = -4;
    st.startRow = lv->job.windowFirstRow - lv->job.interleave * LvDataRows(lv->phase[4]);
    if (st.passCount == kLvPassesToCompute)
        st.passCount = kLvUnlimited;
    return true;
}

static bool LvPreparePhase(LvContext* lv, int p)
{
    if (!LvLoadSequences(lv, p))
        return false;
    switch (p) {
    case 0:
    case 1:
        return LvPrepareLeadIn(lv, p);
    case 2:
    case 5:
        // The body and phase 5 get no start row here; a count still to be computed becomes
        // unlimited.
        if (lv->state[p].passCount == kLvPassesToCompute)
            lv->state[p].passCount = kLvUnlimited;
        return true;
    case 3:
        return LvPrepareClosing(lv);
    default:
        return LvPrepareLeadOut(lv);
    }
}

// Cut window: rows of the printing phase outside it are not printed.
static bool LvPrepareCutWindow(LvContext* lv)
{
    const int code1 = lv->state[1].feedCode;
    // Uses phase 2 when phase 1 does not feed, else phase 1 when phase 0 has no passes, else phase
    // 0.
    const int d = (code1 == -9 || code1 == -12) ? 2 : (lv->state[0].passCount <= 0 ? 1 : 0);
    const PhaseState& st = lv->state[d];
    const PhaseParams& ph = lv->phase[d];
    const int32_t I = lv->job.interleave;
    const int32_t n = lv->phase[2].p * I;
    lv->cut.firstRow = st.startRow;
    // Only code -13 turns the cut on; firstRow is set either way.
    lv->cut.on = lv->job.row.cutWindowCode == -13 ? 1 : 0;
    if (!lv->cut.on)
        return true;
    int64_t extent = 0;
    if (st.feed.list && st.feed.length > 0) {
        // Phase 2's sum starts at list entry 1, matching its row list, which is filled from pass
        // 1.
        const int first = d == 2 ? 1 : 0;
        for (int32_t i = first; i < first + n - 1; ++i)
            extent += st.feed.list[LvMod(i, st.feed.length)];
    } else {
        int32_t f = 0;
        if (!LvFeedStep(lv, 0, d, &f))
            return false;
        extent = static_cast<int64_t>(n - 1) * f;
    }
    // With 7 feeds of 4 rows, I = 2 and group[2] = 3, the extent is 28 + 4 + 1 = 33.
    lv->cut.extent = static_cast<int32_t>(extent + I * (ph.group[2] - 1) + 1);
    lv->cut.height = I * LvAllRows(ph);
    return true;
}

bool LvPreparePhases(LvContext* lv)
{
    // Outside mode 1, only the body phase is prepared.
    if (lv->job.scheduleMode != 1)
        return LvPreparePhase(lv, 2);
    if (lv->job.flag10 || lv->job.flag14) {
        for (int p = 0; p < kLvPhases; ++p)
            if (!LvPreparePhase(lv, p))
                return false;
        return LvBodyStart(lv) && LvPrepareCutWindow(lv);
    }
    // Phases 0 and 5 are not prepared on this path. LvBodyStart runs after phases 1 and 3 and
    // before the lead-out. The chain stops at the first failure.
    return LvPreparePhase(lv, 2) && LvPreparePhase(lv, 1) && LvPreparePhase(lv, 3) && LvBodyStart(lv) &&
           LvPreparePhase(lv, 4) && LvPrepareCutWindow(lv);
}

bool LvPhaseStartRows(LvContext* lv, int32_t I)
{
    LvJob& job = lv->job;
    PhaseState* st = lv->state;
    if (job.scheduleMode != 1) {
        st[2].rowLimit = job.windowEndRow;
        st[2].cutRow = job.windowEndRow;
        st[3].startRow = job.windowEndRow;
        return true;
    }
    // Without the seam method or extra rows, the closing start is set one interleaved data row
    // later than LvPrepareClosing placed it.
    if (st[3].method != kLvCloseBySeam && job.extraRows == 0)
        st[3].startRow = job.windowFirstRow - I * (LvDataRows(lv->phase[2]) - 1);
    // The head reaches no row above the top feed (with a page kind: the paper's
    // top edge). A page shorter than the closing passes reach closes from there,
    // after the body's first pass, instead of from above the paper.
    const int32_t top = LvTopFeed(lv);
    if (st[3].startRow < -top)
        st[3].startRow = -top;
    int32_t span = 0;
    if (!LvFeedSum(lv, 0, st[3].passCount, 3, &span))
        return false;
    int32_t end = 0;
    const int code3 = st[3].feedCode;
    // Codes -4, -9 and -7 pin the closing phase to the window end. Otherwise the end lies the
    // feeds of all closing passes below its start.
    if (code3 == -4 || code3 == -9 || code3 == -7) {
        end = job.windowEndRow;
        st[3].startRow = job.windowEndRow;
    } else {
        end = st[3].startRow + span;
    }
    // Phases 0 to 3 share one row limit.
    for (int p = 0; p <= 3; ++p) {
        st[p].rowLimit = end;
        st[p].cutRow = job.windowFirstRow;
    }
    if (job.flag10 || job.flag14)
        st[3].cutRow = job.windowEndRow;
    for (int p = 4; p <= 5; ++p) {
        st[p].cutRow = job.windowEndRow;
        // With end 900, window end 1000, I = 2 and group[2] = 5, the limit is 1000 - 10 = 990.
        st[p].rowLimit = (end > job.windowEndRow ? end : job.windowEndRow) - I * lv->phase[p].group[2];
    }
    for (int p = 0; p <= 2; ++p) {
        const PhaseState& seed = st[st[p].order];
        // Each list holds two cycles: p = 4 and I = 2 give 16 rows. A longer list fails without
        // recording an error.
        const int32_t n = lv->phase[p].p * I * 2;
        if (n > kLvRowListMax)
            return false;
        // Phase 0 steps from its seed's pass 0, the others from pass 1.
        const int32_t first = p == 0 ? 0 : 1;
        int32_t row = seed.startRow;
        for (int32_t j = 0; j < n; ++j) {
            st[p].rowList[j] = row;
            int32_t f = 0;
            if (!LvFeedStep(lv, first + j, st[p].order, &f))
                return false;
            row += f;
        }
        st[p].rowListLength = n;
    }
    return true;
}

// Into the next phase after p that has passes; error 9 beyond phase 5.
static bool LvEnterNextPhase(LvContext* lv, int p)
{
    for (int q = p + 1; q < kLvPhases; ++q) {
        if (lv->state[q].passCount <= 0)
            continue;
        lv->sched.phase = q;
        lv->sched.pass = 0;
        lv->pass->firstRow = lv->state[q].startRow;
        // Entering the lead-out also computes its start through LvLeadOutStart.
        return q == 4 ? LvLeadOutStart(lv) : true;
    }
    return LvFail(lv, kLvErrPageDone);
}

// With extra rows, a page that ends early may not need the closing phases.
static bool LvBodyRunsAhead(LvContext* lv, int32_t f)
{
    const LvJob& job = lv->job;
    PhaseState* st = lv->state;
    const PhaseParams& body = lv->phase[2];
    const int32_t I = job.interleave;
    // The limit is the window end less the extra rows and one full body pass height.
    const int32_t limit = job.windowEndRow - job.extraRows - I * (body.group[3] + LvDataRows(body));
    int32_t row = lv->pass->firstRow + f, feed = 0;
    // Walks the body's feeds from the next pass until a feed is 0 or the next step would reach the
    // limit.
    for (int32_t k = lv->sched.pass + 1;; ++k) {
        if (!LvFeedStep(lv, k, 2, &feed))
            return false;
        if (feed <= 0 || row + feed >= limit)
            break;
        row += feed;
    }
    const int32_t last = lv->sched.lastRowWritten;
    // If the rows already written pass the closing start's data rows, or the walk reaches them,
    // the closing phase is skipped by moving its start to the window end.
    if (last >= st[3].startRow + I * LvDataRows(body) || row >= last) {
        st[3].startRow = job.windowEndRow;
        st[2].rowLimit = job.windowEndRow;
        return true;
    }
    return false;
}

bool LvPickPass(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    PhaseState* st = lv->state;
    int32_t& first = lv->pass->firstRow;
    // On the first pass, the chosen phase is the first one with passes whose start lies above its
    // row limit.
    if (s.passCounter == 0) {
        for (int p = 0; p < kLvPhases; ++p)
            if (st[p].passCount > 0 && st[p].startRow < st[p].rowLimit) {
                s.phase = p;
                s.pass = 0;
                first = st[p].startRow;
                return true;
            }
        return LvFail(lv, kLvErrPageDone);
    }
    const int p = s.phase;
    int32_t f = 0;
    switch (p) {
    case 0:
    case 1: {
        if (s.pass < st[p].passCount) {
            int32_t sum = 0;
            // Each lead-in pass is recomputed from the phase start, not from the previous row.
            if (!LvFeedSum(lv, 0, s.pass, p, &sum))
                return false;
            if (st[p].startRow + sum < st[p].rowLimit) {
                first = st[p].startRow + sum;
                return true;
            }
        }
        return LvEnterNextPhase(lv, p);
    }
    case 2: {
        if (!LvFeedStep(lv, s.pass, 2, &f))
            return false;
        // An unlimited body stays while its next row is above the closing start; a counted body
        // stays until its count runs out.
        const bool stay = st[2].passCount == kLvUnlimited ? first + f < st[3].startRow : s.pass < st[2].passCount;
        if (stay || (lv->job.extraRows != 0 && lv->mode.endOfPage && LvBodyRunsAhead(lv, f))) {
            first += f;
            return true;
        }
        if (st[3].passCount <= 0)
            return LvFail(lv, kLvErrPageDone);
        const int32_t I = lv->job.interleave;
        // With window first row 100, 5 data rows, I = 2 and first row 80, the distance is 100 - 8
        // - 80 - 1 = 11.
        s.transitionDistance = lv->job.windowFirstRow + (1 - LvDataRows(lv->phase[2])) * I - first - 1;
        return LvClosingStart(lv, s.transitionDistance, f);
    }
    case 3:
    case 5: {
        // Phase 5's feed index continues after the closing phase's passes.
        const int32_t index = p == 5 ? s.pass + st[3].passCount : s.pass;
        if (!LvFeedStep(lv, index, p, &f))
            return false;
        if (s.pass < st[p].passCount && first + f < st[p].rowLimit) {
            first += f;
            return true;
        }
        return LvEnterNextPhase(lv, p);
    }
    default:
        // The lead-out has no pass count; it runs until its row limit, then the page is done.
        if (!LvFeedStep(lv, s.pass, 4, &f))
            return false;
        if (first + f < st[4].rowLimit) {
            first += f;
            return true;
        }
        return LvFail(lv, kLvErrPageDone);
    }
}

bool LvAdvancePass(LvContext* lv)
{
    LvScheduler& s = lv->sched;
    ++s.passCounter;
    ++s.pass;
    // A counter wrapping to 0, for example from -1, resets the pass so that LvPickPass makes a
    // fresh first choice.
    if (s.passCounter == 0)
        s.pass = 0;
    if (!LvPickPass(lv))
        return false;
    const int32_t I = lv->job.interleave;
    PassRecord* pr = lv->pass;
    for (int32_t i = 0; i < pr->rowCount; ++i)
        pr->rows[i].row = pr->firstRow + i * I;
    // The cut window's first row follows every I-th pass.
    if (lv->cut.on && s.passCounter % I == 0)
        lv->cut.firstRow = pr->firstRow;
    return true;
}
