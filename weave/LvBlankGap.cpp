#include "LvBlankGap.h"

#include <cstring>
#include <initializer_list>

#include "LvScheduler.h"

static int64_t LvGcd(int64_t a, int64_t b)
{
    while (b) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Least common multiple, 0 once it passes the limit.
static int64_t LvLcm(int64_t a, int64_t b, int64_t limit)
{
    if (a <= 0 || b <= 0)
        return a > 0 ? a : b;
    const int64_t m = a / LvGcd(a, b) * b;
    return m > limit ? 0 : m;
}

constexpr int64_t kLvMaxGapPeriod = 1 << 20;

bool LvPreparePassLimits(LvContext* lv)
{
    int32_t longest = 1, passes = 1;
    int64_t period = 24; // the pass rules that look at the pass number mod 2, 3, 4 and 8
    const int32_t I = lv->job.interleave;
    for (int p = 0; p < kLvPhases && period; ++p) {
        const PhaseState& st = lv->state[p];
        const int32_t P = lv->phase[p].p > 0 ? lv->phase[p].p : 1;
        longest = st.feed.length > longest ? st.feed.length : longest;
        longest = st.mask.length > longest ? st.mask.length : longest;
        passes = P > passes ? P : passes;
        for (int64_t n :
             {static_cast<int64_t>(st.feed.length), static_cast<int64_t>(st.mask.length), static_cast<int64_t>(P) * I})
            if (period)
                period = LvLcm(period, n, kLvMaxGapPeriod);
        if (p == 3 && st.passCount > 0 && st.passCount < kLvUnlimited && period)
            period = LvLcm(period, st.passCount, kLvMaxGapPeriod);
    }
    const int64_t cycle = static_cast<int64_t>(longest) * passes;
    if (cycle > 0x7FFFFFFF / 4)
        return false;
    lv->passCycle = static_cast<int32_t>(cycle);
    lv->gapPeriod = static_cast<int32_t>(period);
    // A phase that runs for as long as the page needs must move the paper
    // within its cycle, or the passes would never reach the rows below.
    for (int p = 0; p < kLvPhases; ++p) {
        const PhaseState& st = lv->state[p];
        const bool open = st.passCount == kLvUnlimited || (p == 4 && st.passCount > 0);
        if (!open)
            continue;
        int32_t sum = 0;
        if (!LvFeedSum(lv, 0, lv->passCycle, p, &sum) || sum <= 0)
            return false;
    }
    return true;
}

int64_t LvPassBudget(const LvContext* lv, int64_t rows)
{
    int64_t limited = 0;
    for (const PhaseState& st : lv->state)
        if (st.passCount > 0 && st.passCount < kLvUnlimited)
            limited += st.passCount;
    const int64_t head = static_cast<int64_t>(lv->job.interleave) * (lv->pass ? lv->pass->rowCount : 0);
    const int64_t span = (rows > 0 ? rows : 0) + lv->slotCount + head + LvFirstPlaneOffset(lv) + 1;
    return span * (static_cast<int64_t>(lv->passCycle) + 1) + 2 * limited + 4096;
}

CLvGapSkipper::CLvGapSkipper(LvContext* lv, int32_t gapFirst, int32_t gapEnd)
    : m_lv(lv), m_gapFirst(gapFirst), m_gapEnd(gapEnd)
{
}

void CLvGapSkipper::Save()
{
    LvContext* lv = m_lv;
    std::memcpy(lv->gapSlots, lv->slots, static_cast<size_t>(lv->slotCount) * sizeof(RowSlot));
    m_sched = lv->sched;
    m_firstRow = lv->pass->firstRow;
    m_cutFirstRow = lv->cut.firstRow;
    std::memcpy(m_lastUsed, lv->lastUsedSlot, sizeof m_lastUsed);
    m_savedRow = lv->sched.lastRowWritten;
    m_saved = true;
}

// Slots a group of the band buffer has; 0 when the buffer has no groups.
static int32_t LvGroupSlots(const LvContext* lv)
{
    return lv->slotCount / lv->job.interleave;
}

// How far `rows` rows (a multiple of the interleave) turn each group's ring
// of slots: every row takes the next slot of its group.
static int32_t LvTurn(const LvContext* lv, int64_t rows)
{
    const int32_t size = LvGroupSlots(lv);
    return size > 0 ? LvMod(rows / lv->job.interleave, size) : 0;
}

// Whether the state equals the saved one moved down by `rows` rows (each
// group's ring of slots turned by as many slots as it took rows), with the
// scheduler where it was (no pass ran) or moved on by whole body periods.
bool CLvGapSkipper::Matches(int32_t rows, int32_t* passes) const
{
    const LvContext* lv = m_lv;
    const LvScheduler& s = lv->sched;
    const LvScheduler& o = m_sched;
    const int32_t I = lv->job.interleave, size = LvGroupSlots(lv), turn = LvTurn(lv, rows);
    if (size <= 0)
        return false;
    for (int r = 0; r < kLvMaxInterleave; ++r) {
        const int32_t was = m_lastUsed[r];
        if (lv->lastUsedSlot[r] != (r < I && was >= 0 ? LvMod(static_cast<int64_t>(was) + turn, size) : was))
            return false;
    }
    const int32_t ran = s.passCounter - o.passCounter;
    if (s.phase != o.phase || s.pass - o.pass != ran || ran < 0)
        return false;
    int32_t moved = 0;
    if (ran > 0) {
        // Only the unlimited body repeats; its period covers every rule that
        // looks at the pass number.
        if (s.phase != 2 || lv->state[2].passCount != kLvUnlimited || lv->gapPeriod <= 0 || ran % lv->gapPeriod)
            return false;
        moved = rows;
    }
    if (lv->pass->firstRow - m_firstRow != moved || s.passWindowFirstRow - o.passWindowFirstRow != moved)
        return false;
    if (lv->mode.blankSkip == 1 && s.nextInkRow - o.nextInkRow != moved)
        return false;
    if (lv->cut.on && lv->cut.firstRow - m_cutFirstRow != moved)
        return false;
    if (s.rowsFed != o.rowsFed || s.passPending != o.passPending || s.pageStarted != o.pageStarted ||
        s.marker != o.marker || s.lastInkResidue != o.lastInkResidue || s.refused != o.refused ||
        s.laidOut != o.laidOut)
        return false;
    // The slots after the last whole group are never taken.
    const int planes = lv->job.planes;
    for (int32_t r = 0; r < I; ++r)
        for (int32_t i = 0; i < size; ++i) {
            const RowSlot& a = lv->slots[r * size + (i + turn) % size];
            const RowSlot& b = lv->gapSlots[r * size + i];
            if (a.row - b.row != rows || ((a.flags ^ b.flags) & kLvSlotFree))
                return false;
            if (a.flags & kLvSlotFree)
                continue; // the rest is set again when the slot is taken
            if (a.mask != b.mask || a.state != b.state)
                return false;
            for (int p = 0; p < planes; ++p)
                if (!a.blank[p] || !b.blank[p] || a.done[p] != b.done[p])
                    return false;
        }
    *passes = ran;
    return true;
}

// Rows the state may move on so that every step it skips stays inside the
// gap and away from every edge that depends on the row number.
int64_t CLvGapSkipper::JumpLimit(int32_t rows, int32_t passes) const
{
    const LvContext* lv = m_lv;
    const LvJob& job = lv->job;
    const int64_t slack = 2 * static_cast<int64_t>(rows) + static_cast<int64_t>(job.interleave) * lv->pass->rowCount +
                          lv->slotCount + LvFirstPlaneOffset(lv);
    // Rows taken: inside the gap and before the window end.
    int64_t room = static_cast<int64_t>(m_gapEnd) - 1 - rows - lv->sched.lastRowWritten;
    const int64_t window = static_cast<int64_t>(job.windowEndRow) - slack - lv->sched.lastRowWritten;
    room = window < room ? window : room;
    if (passes > 0) {
        // Passes: inside the body, before the closing start and the cut row.
        const int32_t end3 = lv->state[3].startRow, cutRow = lv->state[2].cutRow;
        const int64_t edge = end3 < cutRow ? end3 : cutRow;
        const int64_t ahead = edge - slack - lv->pass->firstRow;
        room = ahead < room ? ahead : room;
    }
    return room;
}

// What a slot says of its row, without the row buffer it owns, which stays
// where it is (so do the masked forms made from it: a moved slot has none).
static void LvTakeSlotState(RowSlot* to, const RowSlot& from)
{
    constexpr uint32_t kOwn = kLvSlotOwnBuffer | kLvSlotOwnsBlock;
    uint8_t* const buffer = to->buffer;
    const uint32_t own = to->flags & kOwn;
    *to = from;
    to->buffer = buffer;
    to->flags = (from.flags & ~kOwn) | own;
    to->formsMade = 0;
}

// Moves the state down by `rows` rows (a multiple of the interleave) and on
// by `passes` passes: as taking the rows one by one would leave it, each
// group's ring of slots turned by the slots the rows would have taken.
void CLvGapSkipper::Move(int32_t rows, int32_t passes)
{
    LvContext* lv = m_lv;
    LvScheduler& s = lv->sched;
    const int32_t I = lv->job.interleave, size = LvGroupSlots(lv), turn = LvTurn(lv, rows);
    if (turn) {
        // The saved state has served: its copy holds the slots while they turn.
        std::memcpy(lv->gapSlots, lv->slots, static_cast<size_t>(lv->slotCount) * sizeof(RowSlot));
        for (int32_t r = 0; r < I; ++r) {
            for (int32_t i = 0; i < size; ++i)
                LvTakeSlotState(&lv->slots[r * size + (i + turn) % size], lv->gapSlots[r * size + i]);
            lv->lastUsedSlot[r] = LvMod(static_cast<int64_t>(lv->lastUsedSlot[r]) + turn, size);
        }
    }
    for (int32_t i = 0; i < I * size; ++i)
        lv->slots[i].row += rows;
    s.lastRowWritten += rows;
    if (passes == 0)
        return;
    s.passCounter += passes;
    s.pass += passes;
    s.passWindowFirstRow += rows;
    s.nextInkRow += rows;
    lv->cut.firstRow += rows;
    PassRecord* pr = lv->pass;
    pr->firstRow += rows;
    for (int32_t i = 0; i < pr->rowCount; ++i)
        pr->rows[i].row += rows;
}

void CLvGapSkipper::AfterRow()
{
    LvContext* lv = m_lv;
    if (!lv->gapSlots || lv->mode.endOfPage)
        return;
    const int32_t row = lv->sched.lastRowWritten;
    const int32_t I = lv->job.interleave;
    // Start looking once every slot holds a row of the gap.
    if (static_cast<int64_t>(row) - m_gapFirst < static_cast<int64_t>(lv->slotCount) + I)
        return;
    if (!m_saved) {
        Save();
        m_watch = static_cast<int64_t>(lv->slotCount) + I;
        return;
    }
    const int32_t rows = row - m_savedRow;
    if (rows % I == 0) {
        int32_t passes = 0;
        if (Matches(rows, &passes)) {
            const int64_t room = JumpLimit(rows, passes);
            const int64_t periods = room > 0 ? room / rows : 0;
            if (periods > 0 && periods * passes <= 0x3FFFFFFF - lv->sched.passCounter) {
                Move(static_cast<int32_t>(periods * rows), static_cast<int32_t>(periods * passes));
                m_saved = false;
                return;
            }
        }
    }
    // The state has not come back within the stretch watched: the gap's first
    // rows may still have been settling, or its period is longer. Watch afresh
    // from here, twice as long, so that a state that repeats at all is found
    // within a few times its period and the rows before it.
    if (rows >= m_watch) {
        Save();
        m_watch *= 2;
    }
}
