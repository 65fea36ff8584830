#include "LvTransitions.h"

#include "LvMemory.h"
#include "LvScheduler.h"

constexpr int32_t kLvSeamMax = 255;

bool LvMatchSeam(const int32_t* x, const int32_t* y, int32_t I, const PhaseParams& ph)
{
    const int32_t n = I * ph.p;
    if (n > kLvSeamMax || n <= 0)
        return true;
    const int32_t all = LvAllRows(ph);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t need = ph.p - (n - 1 - i) / I;
        if (need <= 0)
            continue;
        int32_t hits = 0;
        for (int32_t k = 0; k < n && hits < need; ++k) {
            const int32_t d = x[i] - y[k];
            if (d >= 0 && d % I == 0 && d / I >= ph.group[2] && d / I < all)
                ++hits;
        }
        if (hits < need)
            return false;
    }
    return true;
}

// Seam search lead-in -> body: the highest start at or below the first guess
// whose body rows meet the lead-in rows.
static bool LvFindBodyStart(LvContext* lv, int32_t guess, int32_t d)
{
    const int32_t I = lv->job.interleave;
    const int32_t n = I * lv->phase[2].p;
    if (n > kLvSeamMax)
        return LvFail(lv, kLvErrSchedule);
    if (lv->state[1].passCount > n) {
        lv->state[2].startRow = guess;
        return true;
    }
    int32_t* rows = static_cast<int32_t*>(LvAlloc(2 * kLvSeamMax * sizeof(int32_t)));
    if (!rows)
        return LvFail(lv, kLvErrMemory);
    int32_t* lead = rows;
    int32_t* body = rows + kLvSeamMax;
    bool ok = true;
    int32_t sum = 0;
    for (int32_t i = 0; i < n && ok; ++i) {
        ok = LvFeedSum(lv, 0, i, 1, &sum);
        lead[i] = lv->state[1].startRow + LvDataRows(lv->phase[1]) * I + sum;
    }
    bool found = false;
    for (int32_t s = guess; ok && !found && s >= d + 2; --s) {
        for (int32_t j = 0; j < n && ok; ++j) {
            ok = LvFeedSum(lv, 1, j + 1, 2, &sum);
            body[j] = s + sum;
        }
        if (ok && LvMatchSeam(lead, body, I, lv->phase[2])) {
            lv->state[2].startRow = s;
            found = true;
        }
    }
    LvFree(rows);
    return found ? true : LvFail(lv, kLvErrSchedule);
}

bool LvBodyStart(LvContext* lv)
{
    PhaseState* st = lv->state;
    if (lv->job.scheduleMode != 1) {
        st[2].startRow = 0;
        return true;
    }
    if (st[1].passCount <= 0) {
        const int32_t v = lv->job.row.bodyStartRow & 0xFFFF;
        st[2].startRow = v != 0 ? v - LvFirstPlaneOffset(lv) : st[1].startRow;
        return true;
    }
    int32_t sum = 0, first = 0;
    if (!LvFeedSum(lv, 0, st[1].passCount - 1, 1, &sum))
        return false;
    const int32_t d = st[1].startRow + sum;
    if (st[2].method == -1 || st[2].method == -400) {
        if (!LvFeedStep(lv, 0, 2, &first))
            return false;
        return LvFindBodyStart(lv, d + first, d);
    }
    st[2].startRow = d + st[2].method;
    return true;
}

bool LvRowList(LvContext* lv, int p, int32_t firstPass)
{
    PhaseState& st = lv->state[p];
    const int32_t n = lv->phase[p].p * lv->job.interleave * 2;
    if (n > 254)
        return LvFail(lv, kLvErrSchedule);
    int32_t row = st.startRow, f = 0;
    for (int32_t i = 0; i < n; ++i) {
        st.rowList[i] = row;
        if (!LvFeedStep(lv, firstPass + i, p, &f))
            return false;
        row += f;
    }
    st.rowListLength = n;
    return true;
}

void LvRotateSequence(LvSequence* seq, int32_t shift)
{
    if (!seq->list || seq->length <= 1)
        return;
    int16_t old[256];
    int16_t* copy = seq->length <= 256 ? old : static_cast<int16_t*>(LvAlloc(seq->length * sizeof(int16_t)));
    if (!copy)
        return;
    for (int32_t i = 0; i < seq->length; ++i)
        copy[i] = seq->list[i];
    for (int32_t i = 0; i < seq->length; ++i)
        seq->list[i] = copy[LvMod(static_cast<int64_t>(shift) + i, seq->length)];
    if (copy != old)
        LvFree(copy);
}

// Mask entries of phase b follow the rows of phase a: the row j of b's cycle
// takes the entry of a's row with the same residue, skipping `shift` matches.
static void LvAlignMasks(LvContext* lv, int a, int b, int32_t shift)
{
    PhaseState& from = lv->state[a];
    PhaseState& to = lv->state[b];
    const int32_t I = lv->job.interleave;
    const int32_t cycle = lv->phase[b].p * I;
    if (!from.mask.list || !to.mask.list || to.mask.length < cycle || cycle <= 0)
        return;
    int32_t used[kLvMaxInterleave] = {};
    for (int32_t j = 0; j < cycle && j < to.rowListLength; ++j) {
        const int32_t r = LvMod(to.rowList[j], I);
        int32_t seen = 0;
        for (int32_t i = 0; i < from.rowListLength; ++i) {
            if (LvMod(from.rowList[i], I) != r)
                continue;
            if (seen++ == used[r] + shift) {
                to.mask.list[j] = from.mask.list[LvMod(i, from.mask.length)];
                break;
            }
        }
        ++used[r];
    }
}

// Seam search body -> closing: the closing rows must meet the rows the body
// would still have printed. Returns the next first row in *next.
static bool LvFindClosingStart(LvContext* lv, int32_t f, bool* stayInBody)
{
    PhaseState* st = lv->state;
    const int32_t I = lv->job.interleave;
    const int32_t a = lv->pass->firstRow;
    const int32_t g3 = lv->phase[2].group[2];
    const int32_t n = lv->phase[2].p * I;
    if (n > kLvSeamMax)
        return LvFail(lv, kLvErrSchedule);
    int32_t* rows = static_cast<int32_t*>(LvAlloc(3 * kLvSeamMax * sizeof(int32_t)));
    if (!rows)
        return LvFail(lv, kLvErrMemory);
    int32_t* x = rows;
    int32_t* y = rows + kLvSeamMax;
    const int32_t top = a + g3 * I + f;
    const int32_t wf = lv->job.windowFirstRow;
    // The candidates run from phase 3's start up to the body's next rows: a
    // head and a feed apart when the body ended where it should. A body that
    // ran far past phase 3's start has lost its seam: fail rather than search.
    const int64_t span = static_cast<int64_t>(top) - st[3].startRow;
    const int64_t reach = static_cast<int64_t>(LvAllRows(lv->phase[2]) + g3) * I + (f > 0 ? f : 0) + 256;
    if (span > reach) {
        LvFree(rows);
        return LvFail(lv, kLvErrSchedule);
    }
    bool ok = true;
    int32_t prev = top, feed = 0;
    for (int32_t i = 0; i < n && ok; ++i) {
        if (i > 0) {
            ok = LvFeedStep(lv, lv->sched.pass + i, 2, &feed);
            prev += feed;
        }
        if (prev >= wf)
            prev -= ((prev - wf) / I + 1) * I;
        x[i] = prev;
    }
    // Closing rows from a start s: s plus the feeds of phase 3's passes 1 .. j.
    int32_t* sums = y + kLvSeamMax;
    for (int32_t j = 0; j < n && ok; ++j)
        ok = LvFeedSum(lv, 1, j + 1, 3, &sums[j]);
    int32_t s = st[3].startRow;
    bool found = false;
    for (; ok && s <= top; ++s) {
        for (int32_t j = 0; j < n; ++j)
            y[j] = s + sums[j];
        if (LvMatchSeam(x, y, I, lv->phase[3])) {
            found = true;
            break;
        }
    }
    LvFree(rows);
    if (!ok)
        return false;
    if (found) {
        const int32_t moved = s - st[3].startRow;
        lv->sched.rowsFed += moved;
        if (!lv->mode.longerThanWindow)
            st[3].startRow += moved;
    }
    *stayInBody = a + f < s;
    if (*stayInBody) {
        const int32_t t = a + f - st[3].startRow + 2;
        lv->sched.rowsFed += t;
        st[3].rowLimit += t;
        if (!lv->mode.longerThanWindow)
            st[3].startRow = a + f + 2;
    } else {
        st[3].startRow = s;
    }
    return true;
}

// Transition feed u and closing pass count c by method value or mode id.
static bool LvClosingByRule(LvContext* lv, int32_t t, int32_t fBody, int32_t* u, int32_t* c)
{
    PhaseState* st = lv->state;
    const int32_t I = lv->job.interleave;
    const int32_t P = lv->phase[3].p;
    int32_t f = 0;
    if (!LvFeedStep(lv, 0, 3, &f))
        return false;
    *u = f;
    *c = st[3].passCount;
    const int32_t method = st[3].method;
    switch (method) {
    case 100: // with model parameter 13 = 1 only
        *u = f + 1 < t ? t - 1 : f;
        *c = I * P;
        return true;
    case 101:
    case 102: {
        if (f <= 0)
            return LvFail(lv, kLvErrSchedule);
        const int32_t tt = t < I ? 0 : t - I + 1;
        *c = P * I + tt / f - (method == 101 ? 1 : 0);
        return true;
    }
    case 103:
        *c = P * I;
        return *c > 0 && LvFeedStep(lv, LvMod(lv->sched.passCounter, *c), 3, u);
    case 104:
        return true;
    case 105:
        *u = fBody - I;
        return true;
    case 106:
        *u = f + 1;
        return true;
    case 107: {
        int32_t sum = 0;
        if (!LvFeedSum(lv, 0, st[3].passCount - 1, 3, &sum))
            return false;
        *u = lv->job.windowFirstRow + I - lv->job.closingOffset - sum - lv->pass->firstRow - 1;
        return *u > 0 ? true : LvFail(lv, kLvErrSchedule);
    }
    case 108:
        if (fBody % 2)
            *u = t <= 1 ? 1 : (t % 2 ? t - 1 : t);
        else
            *u = t <= 0 ? 1 : (t % 2 ? t : t - 1);
        *c = P * I;
        return true;
    case 109:
        *u = t <= 1 ? 1 : t - 1;
        *c = P * I;
        return true;
    case 110:
        *u = t <= 2 ? 1 : (t == 82 ? 79 : (t == 83 ? 82 : t - 2));
        *c = P * I;
        return true;
    default:
        break;
    }
    const int32_t tm = t < 1 ? 1 : t;
    switch (lv->phase[3].modeId) {
    case 3:
    case 74:
        *u = fBody - 6;
        return true;
    case 4:
    case 28:
    case 72:
    case 75:
        *c = t > 6 ? t + 24 : 31;
        return true;
    case 8:
    case 76:
        *c = 16;
        *u = 11;
        return true;
    case 10:
        if (f <= 0)
            return LvFail(lv, kLvErrSchedule);
        *c = (tm - 1) / f + 16;
        return true;
    case 29:
    case 52:
    case 53:
    case 70:
        if (f <= 0)
            return LvFail(lv, kLvErrSchedule);
        *c = (tm - 1) / f + 11;
        return true;
    case 30:
        *c = t > 5 ? t - 5 + 18 : 23;
        return true;
    case 47:
        *c = 16;
        *u = 13;
        return true;
    case 55:
    case 56:
        if (f <= 0)
            return LvFail(lv, kLvErrSchedule);
        *c = ((t < 6 ? 6 : t) - 1) / f + 5;
        return true;
    case 27:
    case 58:
    case 59:
    case 63:
    case 68:
    case 86:
        *u = fBody;
        return true;
    case 62:
    case 69:
        *u = 45;
        return true;
    case 81:
    case 83:
        *u = fBody - I;
        return true;
    default:
        return LvFail(lv, kLvErrTables);
    }
}

// Method -500: the weave mode's own turn of the closing sequences. Sets the
// transition feed u and whether the sequences were rotated.
static bool LvRotateByMode(LvContext* lv, int32_t c, int32_t d, int32_t* u, bool* rotating)
{
    PhaseState* st = lv->state;
    LvSequence& f3 = st[3].feed;
    LvSequence& f5 = st[5].feed;
    int32_t& n3 = st[3].passCount;
    int32_t first3 = 0;
    if (!LvFeedStep(lv, 0, 3, &first3))
        return false;
    const bool odd = c % 2 != 0;
    *u = d;
    *rotating = true;
    switch (lv->phase[3].modeId) {
    case 203:
        LvRotateSequence(&f3, c % 4);
        if (c % 4 == 1)
            n3 = 31;
        if (c % 4 == 3)
            n3 = 29;
        LvRotateSequence(&st[3].mask, c % 8);
        LvRotateSequence(&st[5].mask, c % 8);
        break;
    case 204:
        if (d % 2 == 0)
            LvRotateSequence(&f3, 1);
        if (d == 9 || d == 15)
            LvRotateSequence(&f5, 1);
        if (d == 15)
            n3 = 63;
        break;
    case 205:
        if (odd) {
            --n3;
            LvRotateSequence(&f3, 1);
            LvRotateSequence(&f5, 1);
        }
        *u = first3;
        break;
    case 208:
    case 210:
    case 211:
    case 246:
    case 258:
        if (odd) {
            LvRotateSequence(&f3, 1);
            LvRotateSequence(&f5, 1);
        }
        *u = first3;
        break;
    case 209:
        if (odd)
            n3 = 31;
        LvRotateSequence(&f3, c % 4);
        *u = first3;
        break;
    case 212: {
        const int32_t len2 = st[2].feed.length > 0 ? st[2].feed.length : 1;
        const int32_t len3 = f3.length > 0 ? f3.length : 1;
        if (c % len2 == 4 || c % len2 == 5)
            ++n3;
        LvRotateSequence(&f3, c % len3);
        LvRotateSequence(&f5, (len2 + c) % len3);
        break;
    }
    case 215:
        if (f3.length > 0 && c % f3.length == 1) {
            LvRotateSequence(&f3, 1);
            LvRotateSequence(&f5, 1);
        }
        break;
    case 216:
        if (c % 3 == 2) {
            LvRotateSequence(&f3, 2);
            LvRotateSequence(&f5, 2);
            ++n3;
        }
        break;
    case 218:
    case 227:
        if (c % 3 != 0) {
            LvRotateSequence(&f3, 1);
            LvRotateSequence(&f5, 1);
            ++n3;
        }
        *u = first3;
        break;
    case 223:
        if (!odd)
            LvRotateSequence(&f3, 1);
        *u = first3;
        break;
    case 240:
        if (c % 3 == 2)
            LvRotateSequence(&f5, 1);
        if (c % 3 == 0)
            LvRotateSequence(&f5, 2);
        *u = first3;
        break;
    case 259:
        if (odd) {
            LvRotateSequence(&f3, 1);
            LvRotateSequence(&f5, 1);
        }
        *u = odd ? 7 : 8;
        break;
    default:
        *rotating = false;
        break;
    }
    return true;
}

// Second form: phase 5 has passes; phases 3 and 5 close the page together.
static bool LvClosingWithPhase5(LvContext* lv, int32_t f)
{
    PhaseState* st = lv->state;
    PassRecord* pr = lv->pass;
    const int32_t a = pr->firstRow;
    const int32_t c = lv->sched.pass;
    const int32_t cycle = lv->phase[3].p * lv->job.interleave;
    int32_t u = f, feedIndex = 0;
    bool rotating = false;
    const int32_t method = st[3].method;
    const int32_t n3 = st[3].passCount;
    if (method == -500) {
        if (!LvRotateByMode(lv, c, f, &u, &rotating))
            return false;
    } else if (method == -400) {
        u = st[3].startRow - a;
    } else if (method == -300) {
        u = f - lv->job.interleave;
    } else if (method <= -301 && method >= -304) {
        if (method == -301)
            feedIndex = n3 > 0 ? LvMod(lv->sched.passCounter, n3) : 0;
        if (method == -303)
            feedIndex = n3 > 0 ? LvMod(c, n3) : 0;
        if (method == -304 && n3 > 0)
            LvRotateSequence(&st[3].feed, LvMod(c, n3));
        if (!LvFeedStep(lv, feedIndex, 3, &u))
            return false;
    } else if (method > 0) {
        u = method;
    }
    if (u <= 0)
        return LvFail(lv, kLvErrSchedule);
    pr->firstRow = a + u;
    st[3].startRow = a + u;
    if (!LvRowList(lv, 3, rotating ? 1 : feedIndex + 1))
        return false;
    if (cycle > 0)
        LvAlignMasks(lv, 2, 3, LvMod(c, cycle));
    int32_t span = 0;
    if (!LvFeedSum(lv, 0, st[3].passCount, 3, &span))
        return false;
    st[3].rowLimit = st[3].startRow + span;
    const int32_t n = st[3].passCount;
    if (st[5].method == -500) {
        switch (lv->phase[3].modeId) {
        case 203:
        case 209:
        case 204:
            if (n < 0 || n >= st[3].rowListLength)
                return LvFail(lv, kLvErrSchedule);
            st[3].rowLimit = st[3].rowList[n];
            st[5].startRow = st[3].rowList[n];
            if (lv->phase[3].modeId != 204) {
                if (st[5].feed.length > 0)
                    LvRotateSequence(&st[5].feed, LvMod(c, st[5].feed.length));
                if (st[5].mask.length > 0)
                    LvRotateSequence(&st[5].mask, LvMod(n, st[5].mask.length));
            }
            break;
        case 205:
        case 210:
        case 211:
        case 212:
        case 215:
        case 216:
        case 218:
        case 227:
        case 258: {
            int32_t sum = 0;
            if (!LvFeedSum(lv, 1, n + 1, 3, &sum))
                return false;
            st[3].rowLimit = st[3].startRow + sum;
            st[5].startRow = st[3].rowLimit;
            break;
        }
        default:
            st[5].startRow = st[3].rowLimit;
            break;
        }
    } else if (st[5].method == -301) {
        int32_t f5 = 0;
        if (!LvFeedStep(lv, 0, 5, &f5))
            return false;
        st[5].startRow = st[3].startRow + f5;
    } else {
        st[5].startRow = st[3].rowLimit;
    }
    if (!LvRowList(lv, 5, 1))
        return false;
    if (cycle > 0)
        LvAlignMasks(lv, 3, 5, LvMod(n, cycle));
    lv->sched.phase = 3;
    lv->sched.pass = 0;
    return true;
}

bool LvClosingStart(LvContext* lv, int32_t t, int32_t f)
{
    PhaseState* st = lv->state;
    PassRecord* pr = lv->pass;
    const int32_t a = pr->firstRow;
    if (st[5].passCount > 0)
        return LvClosingWithPhase5(lv, f);
    if (st[3].method == 100 && !(lv->job.param13 == 1 && !lv->job.flag10)) {
        bool stay = false;
        if (!LvFindClosingStart(lv, f, &stay))
            return false;
        if (stay) {
            pr->firstRow = a + f;
            return true;
        }
        pr->firstRow = st[3].startRow;
    } else {
        int32_t u = 0, c = 0;
        if (!LvClosingByRule(lv, t, f, &u, &c))
            return false;
        if (u <= 0 || c < 0)
            return LvFail(lv, kLvErrSchedule);
        pr->firstRow = a + u;
        st[3].startRow = a + u;
        st[3].passCount = c;
        int32_t span = 0;
        if (!LvFeedSum(lv, 0, c, 3, &span))
            return false;
        st[3].rowLimit = st[3].startRow + span;
    }
    if (!LvRowList(lv, 3, 1))
        return false;
    // The closing passes go on with the mask the body's next pass would take.
    const LvSequence& body = st[2].mask;
    LvSequence& closing = st[3].mask;
    if (body.list && closing.list && body.length == closing.length) {
        for (int32_t i = 0; i < body.length; ++i)
            closing.list[i] = body.list[i];
        LvRotateSequence(&closing, lv->sched.pass);
    }
    lv->sched.phase = 3;
    lv->sched.pass = 0;
    return true;
}

bool LvLeadOutStart(LvContext* lv)
{
    PhaseState* st = lv->state;
    const int32_t k = lv->sched.transitionDistance;
    const int32_t method = st[4].method;
    int32_t b = 0;
    if (method == -200) {
        switch (lv->job.leadOutId) {
        case 1:
            b = k + 1 < 6 ? k + 1 : 6;
            break;
        case 18:
            b = k;
            break;
        case 24:
        case 25:
        case 44:
        case 48:
            b = LvMod(k - 1, 5) + 6;
            break;
        case 26:
        case 46:
            b = k <= 5 ? k : LvMod(k - 1, 5) + 6;
            break;
        case 29:
        case 30:
        case 39:
            b = k + 2;
            break;
        case 41: {
            int32_t row = st[2].startRow, f = 0;
            for (int32_t i = 1; st[2].passCount == kLvUnlimited ? row < st[3].startRow : i < st[2].passCount; ++i) {
                if (!LvFeedStep(lv, i, 2, &f))
                    return false;
                row += f;
                if (f <= 0)
                    break;
            }
            b = k + 4 + (f == 13 ? 8 : 0);
            break;
        }
        default:
            return LvFail(lv, kLvErrSchedule);
        }
    } else if (method < 0) {
        b = -method < k ? -method : k;
    } else {
        b = method;
    }
    b += lv->phase[4].group[0];
    st[4].startRow = lv->pass->firstRow + b;
    lv->pass->firstRow = st[4].startRow;
    return LvRowList(lv, 4, 1);
}
