#include "LvTransitions.h"

#include "LvMemory.h"
#include "LvScheduler.h"

// Rows a seam search compares on each side (a cycle of passes).
constexpr int32_t kLvSeamMax = 255;
// Rows past a head and a feed that a body may have run and still find its
// seam with the closing passes.
constexpr int32_t kLvSeamSlack = 256;
// A row list refilled at a transition holds one row less than at set-up.
constexpr int32_t kLvRefilledRowListMax = kLvRowListMax - 1;

bool LvMatchSeam(const int32_t* rows, const int32_t* passes, int32_t interleave, const PhaseParams& ph)
{
    const int32_t count = interleave * ph.p;
    if (count > kLvSeamMax || count <= 0)
        return true;
    const int32_t nozzles = LvAllRows(ph);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t need = ph.p - (count - 1 - i) / interleave;
        if (need <= 0)
            continue;
        int32_t hits = 0;
        for (int32_t k = 0; k < count && hits < need; ++k) {
            // The nozzle of pass k that lands on the row, if one does.
            const int32_t below = rows[i] - passes[k];
            if (below >= 0 && below % interleave == 0 && below / interleave >= ph.group[2] &&
                below / interleave < nozzles)
                ++hits;
        }
        if (hits < need)
            return false;
    }
    return true;
}

// Seam search lead-in -> body: the highest start at or below the first guess
// (and above the lead-in's last pass) whose body rows meet the lead-in rows.
static bool LvFindBodyStart(LvContext* lv, int32_t guess, int32_t leadEnd)
{
    const int32_t interleave = lv->job.interleave;
    const int32_t count = interleave * lv->phase[2].p;
    if (count > kLvSeamMax)
        return LvFail(lv, kLvErrSchedule);
    if (lv->state[1].passCount > count) {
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
    for (int32_t i = 0; i < count && ok; ++i) {
        ok = LvFeedSum(lv, 0, i, 1, &sum);
        lead[i] = lv->state[1].startRow + LvDataRows(lv->phase[1]) * interleave + sum;
    }
    bool found = false;
    for (int32_t start = guess; ok && !found && start >= leadEnd + 2; --start) {
        for (int32_t j = 0; j < count && ok; ++j) {
            ok = LvFeedSum(lv, 1, j + 1, 2, &sum);
            body[j] = start + sum;
        }
        if (ok && LvMatchSeam(lead, body, interleave, lv->phase[2])) {
            lv->state[2].startRow = start;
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
        // The weave row's body start row is unsigned; 0: none.
        const int32_t bodyRow = lv->job.row.bodyStartRow & 0xFFFF;
        st[2].startRow = bodyRow != 0 ? bodyRow - LvFirstPlaneOffset(lv) : st[1].startRow;
        return true;
    }
    int32_t sum = 0, firstFeed = 0;
    if (!LvFeedSum(lv, 0, st[1].passCount - 1, 1, &sum))
        return false;
    const int32_t leadEnd = st[1].startRow + sum; // the lead-in's last pass
    if (st[2].method == kLvBodyBySeam || st[2].method == kLvBodyBySeamToo) {
        if (!LvFeedStep(lv, 0, 2, &firstFeed))
            return false;
        return LvFindBodyStart(lv, leadEnd + firstFeed, leadEnd);
    }
    st[2].startRow = leadEnd + st[2].method;
    return true;
}

bool LvRowList(LvContext* lv, int p, int32_t firstPass)
{
    PhaseState& st = lv->state[p];
    const int32_t count = lv->phase[p].p * lv->job.interleave * 2;
    if (count > kLvRefilledRowListMax)
        return LvFail(lv, kLvErrSchedule);
    int32_t row = st.startRow, feed = 0;
    for (int32_t i = 0; i < count; ++i) {
        st.rowList[i] = row;
        if (!LvFeedStep(lv, firstPass + i, p, &feed))
            return false;
        row += feed;
    }
    st.rowListLength = count;
    return true;
}

void LvRotateSequence(LvSequence* seq, int32_t shift)
{
    if (!seq->list || seq->length <= 1)
        return;
    int16_t old[kLvRowListMax + 1]; // the longest lists fit without an allocation
    int16_t* copy =
        seq->length <= kLvRowListMax + 1 ? old : static_cast<int16_t*>(LvAlloc(seq->length * sizeof(int16_t)));
    if (!copy)
        return;
    for (int32_t i = 0; i < seq->length; ++i)
        copy[i] = seq->list[i];
    for (int32_t i = 0; i < seq->length; ++i)
        seq->list[i] = copy[LvMod(static_cast<int64_t>(shift) + i, seq->length)];
    if (copy != old)
        LvFree(copy);
}

// Mask entries of phase toPhase follow the rows of phase fromPhase: the row j
// of toPhase's cycle takes the entry of fromPhase's row with the same
// residue, skipping `shift` matches.
static void LvAlignMasks(LvContext* lv, int fromPhase, int toPhase, int32_t shift)
{
    PhaseState& from = lv->state[fromPhase];
    PhaseState& to = lv->state[toPhase];
    const int32_t interleave = lv->job.interleave;
    const int32_t cycle = lv->phase[toPhase].p * interleave;
    if (!from.mask.list || !to.mask.list || to.mask.length < cycle || cycle <= 0)
        return;
    int32_t used[kLvMaxInterleave] = {};
    for (int32_t j = 0; j < cycle && j < to.rowListLength; ++j) {
        const int32_t residue = LvMod(to.rowList[j], interleave);
        int32_t seen = 0;
        for (int32_t i = 0; i < from.rowListLength; ++i) {
            if (LvMod(from.rowList[i], interleave) != residue)
                continue;
            if (seen++ == used[residue] + shift) {
                to.mask.list[j] = from.mask.list[LvMod(i, from.mask.length)];
                break;
            }
        }
        ++used[residue];
    }
}

// Seam search body -> closing: the closing rows must meet the rows the body
// would still have printed. Sets phase 3's start row, or keeps the body for
// one more pass (*stayInBody).
static bool LvFindClosingStart(LvContext* lv, int32_t bodyFeed, bool* stayInBody)
{
    PhaseState* st = lv->state;
    const int32_t interleave = lv->job.interleave;
    const int32_t firstRow = lv->pass->firstRow;
    const int32_t group3 = lv->phase[2].group[2];
    const int32_t count = lv->phase[2].p * interleave;
    if (count > kLvSeamMax)
        return LvFail(lv, kLvErrSchedule);
    int32_t* rows = static_cast<int32_t*>(LvAlloc(3 * kLvSeamMax * sizeof(int32_t)));
    if (!rows)
        return LvFail(lv, kLvErrMemory);
    int32_t* bodyRows = rows;
    int32_t* closingRows = rows + kLvSeamMax;
    const int32_t last = firstRow + group3 * interleave + bodyFeed; // the highest candidate
    const int32_t windowFirst = lv->job.windowFirstRow;
    // The candidates run from phase 3's start up to the body's next rows: a
    // head and a feed apart when the body ended where it should. A body that
    // ran far past phase 3's start has lost its seam: fail rather than search.
    const int64_t span = static_cast<int64_t>(last) - st[3].startRow;
    const int64_t reach = static_cast<int64_t>(LvAllRows(lv->phase[2]) + group3) * interleave +
                          (bodyFeed > 0 ? bodyFeed : 0) + kLvSeamSlack;
    if (span > reach) {
        LvFree(rows);
        return LvFail(lv, kLvErrSchedule);
    }
    // The rows the body would still print, folded above the window's first row.
    bool ok = true;
    int32_t row = last, feed = 0;
    for (int32_t i = 0; i < count && ok; ++i) {
        if (i > 0) {
            ok = LvFeedStep(lv, lv->sched.pass + i, 2, &feed);
            row += feed;
        }
        if (row >= windowFirst)
            row -= ((row - windowFirst) / interleave + 1) * interleave;
        bodyRows[i] = row;
    }
    // Closing rows from a start: the start plus the feeds of phase 3's passes 1 .. j.
    int32_t* sums = closingRows + kLvSeamMax;
    for (int32_t j = 0; j < count && ok; ++j)
        ok = LvFeedSum(lv, 1, j + 1, 3, &sums[j]);
    int32_t start = st[3].startRow;
    bool found = false;
    for (; ok && start <= last; ++start) {
        for (int32_t j = 0; j < count; ++j)
            closingRows[j] = start + sums[j];
        if (LvMatchSeam(bodyRows, closingRows, interleave, lv->phase[3])) {
            found = true;
            break;
        }
    }
    LvFree(rows);
    if (!ok)
        return false;
    if (found) {
        const int32_t moved = start - st[3].startRow;
        lv->sched.rowsFed += moved;
        if (!lv->mode.longerThanWindow)
            st[3].startRow += moved;
    }
    const int32_t next = firstRow + bodyFeed;
    *stayInBody = next < start;
    if (*stayInBody) {
        const int32_t extra = next - st[3].startRow + 2;
        lv->sched.rowsFed += extra;
        st[3].rowLimit += extra;
        if (!lv->mode.longerThanWindow)
            st[3].startRow = next + 2;
    } else {
        st[3].startRow = start;
    }
    return true;
}

// Closings that phase 3's weave-mode id chooses when its method value names
// no rule. Each gives the transition feed (by default the closing phase's
// first feed) and the closing pass count (by default its own).
enum class LvModeClosing
{
    BodyFeedLess,           // feed := the body feed less `value`
    BodyFeedLessInterleave, // feed := the body feed less the interleave
    BodyFeed,               // feed := the body feed
    Feed,                   // feed := `value`
    CountFromDistance,      // passes := distance + `value` when the distance exceeds `limit`, else `fallback`
    CountPerFeed,           // passes := (distance, at least `limit`, less 1) / first feed + `value`
    Fixed,                  // passes := `value`, feed := `fallback`
};

struct LvModeClosingRule
{
    int32_t modeIds[6]; // 0 ends the list
    LvModeClosing kind;
    int32_t value;
    int32_t limit;
    int32_t fallback;
};

constexpr LvModeClosingRule kLvModeClosings[] = {
    {{3, 74}, LvModeClosing::BodyFeedLess, 6, 0, 0},
    {{81, 83}, LvModeClosing::BodyFeedLessInterleave, 0, 0, 0},
    {{27, 58, 59, 63, 68, 86}, LvModeClosing::BodyFeed, 0, 0, 0},
    {{62, 69}, LvModeClosing::Feed, 45, 0, 0},
    {{4, 28, 72, 75}, LvModeClosing::CountFromDistance, 24, 6, 31},
    {{30}, LvModeClosing::CountFromDistance, 18 - 5, 5, 23},
    {{10}, LvModeClosing::CountPerFeed, 16, 1, 0},
    {{29, 52, 53, 70}, LvModeClosing::CountPerFeed, 11, 1, 0},
    {{55, 56}, LvModeClosing::CountPerFeed, 5, 6, 0},
    {{8, 76}, LvModeClosing::Fixed, 16, 0, 11},
    {{47}, LvModeClosing::Fixed, 16, 0, 13},
};

static const LvModeClosingRule* LvFindModeClosing(int32_t modeId)
{
    for (const LvModeClosingRule& rule : kLvModeClosings)
        for (int32_t id : rule.modeIds)
            if (id == modeId && id != 0)
                return &rule;
    return nullptr;
}

// Method 110 feeds two rows less than the distance, except at the distances
// whose seams the model fixes otherwise: {distance, feed}.
constexpr int32_t kLvDistanceLessTwoExceptions[][2] = {{82, 79}, {83, 82}};

// The transition feed and the closing pass count, by phase 3's method value
// or, when it names no rule, by its weave-mode id; `distance` is what is left
// above the window's first row.
static bool LvClosingByRule(LvContext* lv, int32_t distance, int32_t bodyFeed, int32_t* feed, int32_t* count)
{
    PhaseState* st = lv->state;
    const int32_t interleave = lv->job.interleave;
    const int32_t cycle = lv->phase[3].p * interleave;
    int32_t firstFeed = 0;
    if (!LvFeedStep(lv, 0, 3, &firstFeed))
        return false;
    *feed = firstFeed;
    *count = st[3].passCount;
    const int32_t method = st[3].method;
    switch (method) {
    case kLvCloseBySeam: // reached with model parameter 13 = 1 only: the distance rule
        *feed = firstFeed + 1 < distance ? distance - 1 : firstFeed;
        *count = cycle;
        return true;
    case kLvCloseDistanceOverFeed:
    case kLvCloseDistanceOverFeedAll: {
        if (firstFeed <= 0)
            return LvFail(lv, kLvErrSchedule);
        const int32_t beyond = distance < interleave ? 0 : distance - interleave + 1;
        *count = cycle + beyond / firstFeed - (method == kLvCloseDistanceOverFeed ? 1 : 0);
        return true;
    }
    case kLvCloseFeedOfPassCounter:
        *count = cycle;
        return *count > 0 && LvFeedStep(lv, LvMod(lv->sched.passCounter, *count), 3, feed);
    case kLvCloseFirstFeed:
        return true;
    case kLvCloseBodyFeedLessInterleave:
        *feed = bodyFeed - interleave;
        return true;
    case kLvCloseFirstFeedPlusOne:
        *feed = firstFeed + 1;
        return true;
    case kLvCloseToWindow: {
        int32_t sum = 0;
        if (!LvFeedSum(lv, 0, st[3].passCount - 1, 3, &sum))
            return false;
        *feed = lv->job.windowFirstRow + interleave - lv->job.closingOffset - sum - lv->pass->firstRow - 1;
        return *feed > 0 ? true : LvFail(lv, kLvErrSchedule);
    }
    case kLvCloseDistanceByParity:
        if (bodyFeed % 2)
            *feed = distance <= 1 ? 1 : (distance % 2 ? distance - 1 : distance);
        else
            *feed = distance <= 0 ? 1 : (distance % 2 ? distance : distance - 1);
        *count = cycle;
        return true;
    case kLvCloseDistanceLessOne:
        *feed = distance <= 1 ? 1 : distance - 1;
        *count = cycle;
        return true;
    case kLvCloseDistanceLessTwo:
        *feed = distance <= 2 ? 1 : distance - 2;
        for (const auto& exception : kLvDistanceLessTwoExceptions)
            if (distance == exception[0])
                *feed = exception[1];
        *count = cycle;
        return true;
    default:
        break;
    }
    const LvModeClosingRule* rule = LvFindModeClosing(lv->phase[3].modeId);
    if (!rule)
        return LvFail(lv, kLvErrTables);
    switch (rule->kind) {
    case LvModeClosing::BodyFeedLess:
        *feed = bodyFeed - rule->value;
        return true;
    case LvModeClosing::BodyFeedLessInterleave:
        *feed = bodyFeed - interleave;
        return true;
    case LvModeClosing::BodyFeed:
        *feed = bodyFeed;
        return true;
    case LvModeClosing::Feed:
        *feed = rule->value;
        return true;
    case LvModeClosing::CountFromDistance:
        *count = distance > rule->limit ? distance + rule->value : rule->fallback;
        return true;
    case LvModeClosing::CountPerFeed:
        // A closing phase that does not move the paper has no count per feed.
        if (firstFeed <= 0)
            return LvFail(lv, kLvErrSchedule);
        *count = ((distance < rule->limit ? rule->limit : distance) - 1) / firstFeed + rule->value;
        return true;
    case LvModeClosing::Fixed:
        *count = rule->value;
        *feed = rule->fallback;
        return true;
    }
    return LvFail(lv, kLvErrTables);
}

// kLvCloseTurnByMode: each of these weave modes (phase 3's id) turns the
// closing feeds (phases 3 and 5), masks and pass count by the body's pass in
// its own way. Sets the transition feed (by default the body feed) and
// whether the sequences were turned.
static bool LvRotateByMode(LvContext* lv, int32_t bodyPass, int32_t bodyFeed, int32_t* feed, bool* rotating)
{
    PhaseState* st = lv->state;
    LvSequence& closingFeeds = st[3].feed;
    LvSequence& phase5Feeds = st[5].feed;
    int32_t& closingPasses = st[3].passCount;
    int32_t closingFirst = 0;
    if (!LvFeedStep(lv, 0, 3, &closingFirst))
        return false;
    const bool odd = bodyPass % 2 != 0;
    *feed = bodyFeed;
    *rotating = true;
    switch (lv->phase[3].modeId) {
    case 203:
        LvRotateSequence(&closingFeeds, bodyPass % 4);
        if (bodyPass % 4 == 1)
            closingPasses = 31;
        if (bodyPass % 4 == 3)
            closingPasses = 29;
        LvRotateSequence(&st[3].mask, bodyPass % 8);
        LvRotateSequence(&st[5].mask, bodyPass % 8);
        break;
    case 204:
        if (bodyFeed % 2 == 0)
            LvRotateSequence(&closingFeeds, 1);
        if (bodyFeed == 9 || bodyFeed == 15)
            LvRotateSequence(&phase5Feeds, 1);
        if (bodyFeed == 15)
            closingPasses = 63;
        break;
    case 205:
        if (odd) {
            --closingPasses;
            LvRotateSequence(&closingFeeds, 1);
            LvRotateSequence(&phase5Feeds, 1);
        }
        *feed = closingFirst;
        break;
    case 208:
    case 210:
    case 211:
    case 246:
    case 258:
        if (odd) {
            LvRotateSequence(&closingFeeds, 1);
            LvRotateSequence(&phase5Feeds, 1);
        }
        *feed = closingFirst;
        break;
    case 209:
        if (odd)
            closingPasses = 31;
        LvRotateSequence(&closingFeeds, bodyPass % 4);
        *feed = closingFirst;
        break;
    case 212: {
        const int32_t len2 = st[2].feed.length > 0 ? st[2].feed.length : 1;
        const int32_t len3 = closingFeeds.length > 0 ? closingFeeds.length : 1;
        if (bodyPass % len2 == 4 || bodyPass % len2 == 5)
            ++closingPasses;
        LvRotateSequence(&closingFeeds, bodyPass % len3);
        LvRotateSequence(&phase5Feeds, (len2 + bodyPass) % len3);
        break;
    }
    case 215:
        if (closingFeeds.length > 0 && bodyPass % closingFeeds.length == 1) {
            LvRotateSequence(&closingFeeds, 1);
            LvRotateSequence(&phase5Feeds, 1);
        }
        break;
    case 216:
        if (bodyPass % 3 == 2) {
            LvRotateSequence(&closingFeeds, 2);
            LvRotateSequence(&phase5Feeds, 2);
            ++closingPasses;
        }
        break;
    case 218:
    case 227:
        if (bodyPass % 3 != 0) {
            LvRotateSequence(&closingFeeds, 1);
            LvRotateSequence(&phase5Feeds, 1);
            ++closingPasses;
        }
        *feed = closingFirst;
        break;
    case 223:
        if (!odd)
            LvRotateSequence(&closingFeeds, 1);
        *feed = closingFirst;
        break;
    case 240:
        if (bodyPass % 3 == 2)
            LvRotateSequence(&phase5Feeds, 1);
        if (bodyPass % 3 == 0)
            LvRotateSequence(&phase5Feeds, 2);
        *feed = closingFirst;
        break;
    case 259:
        if (odd) {
            LvRotateSequence(&closingFeeds, 1);
            LvRotateSequence(&phase5Feeds, 1);
        }
        *feed = odd ? 7 : 8;
        break;
    default:
        *rotating = false;
        break;
    }
    return true;
}

// Weave modes (phase 3's id) whose phase 5 starts, with phase 5's method
// kLvCloseTurnByMode, at the closing row list's entry for the closing passes;
// the first two also turn phase 5's feeds by the body's pass and its masks by
// the closing passes.
constexpr int32_t kLvPhase5AtListEntry[] = {203, 209, 204};
constexpr int32_t kLvPhase5AtListEntryUnturned = 204;
// Weave modes whose phase 5 starts after the closing passes 1 .. n (the
// closing phase's row limit moves there too).
constexpr int32_t kLvPhase5AfterClosingPasses[] = {205, 210, 211, 212, 215, 216, 218, 227, 258};

template <size_t N>
static bool LvIsOneOf(int32_t id, const int32_t (&ids)[N])
{
    for (int32_t candidate : ids)
        if (candidate == id)
            return true;
    return false;
}

// Second form: phase 5 has passes; phases 3 and 5 close the page together.
static bool LvClosingWithPhase5(LvContext* lv, int32_t bodyFeed)
{
    PhaseState* st = lv->state;
    PassRecord* pr = lv->pass;
    const int32_t firstRow = pr->firstRow;
    const int32_t bodyPass = lv->sched.pass;
    const int32_t cycle = lv->phase[3].p * lv->job.interleave;
    int32_t feed = bodyFeed, feedIndex = 0;
    bool rotating = false;
    const int32_t method = st[3].method;
    const int32_t closingPasses = st[3].passCount;
    if (method == kLvCloseTurnByMode) {
        if (!LvRotateByMode(lv, bodyPass, bodyFeed, &feed, &rotating))
            return false;
    } else if (method == kLvCloseToStart) {
        feed = st[3].startRow - firstRow;
    } else if (method == kLvCloseBodyFeedLessInterleaveToo) {
        feed = bodyFeed - lv->job.interleave;
    } else if (method <= kLvCloseFeedAtPassCounter && method >= kLvCloseFeedAfterTurn) {
        if (method == kLvCloseFeedAtPassCounter)
            feedIndex = closingPasses > 0 ? LvMod(lv->sched.passCounter, closingPasses) : 0;
        if (method == kLvCloseFeedAtBodyPass)
            feedIndex = closingPasses > 0 ? LvMod(bodyPass, closingPasses) : 0;
        if (method == kLvCloseFeedAfterTurn && closingPasses > 0)
            LvRotateSequence(&st[3].feed, LvMod(bodyPass, closingPasses));
        if (!LvFeedStep(lv, feedIndex, 3, &feed))
            return false;
    } else if (method > 0) {
        feed = method;
    }
    if (feed <= 0)
        return LvFail(lv, kLvErrSchedule);
    pr->firstRow = firstRow + feed;
    st[3].startRow = firstRow + feed;
    if (!LvRowList(lv, 3, rotating ? 1 : feedIndex + 1))
        return false;
    if (cycle > 0)
        LvAlignMasks(lv, 2, 3, LvMod(bodyPass, cycle));
    int32_t span = 0;
    if (!LvFeedSum(lv, 0, st[3].passCount, 3, &span))
        return false;
    st[3].rowLimit = st[3].startRow + span;
    const int32_t passes = st[3].passCount; // as the turn left it
    const int32_t modeId = lv->phase[3].modeId;
    if (st[5].method == kLvCloseTurnByMode && LvIsOneOf(modeId, kLvPhase5AtListEntry)) {
        if (passes < 0 || passes >= st[3].rowListLength)
            return LvFail(lv, kLvErrSchedule);
        st[3].rowLimit = st[3].rowList[passes];
        st[5].startRow = st[3].rowList[passes];
        if (modeId != kLvPhase5AtListEntryUnturned) {
            if (st[5].feed.length > 0)
                LvRotateSequence(&st[5].feed, LvMod(bodyPass, st[5].feed.length));
            if (st[5].mask.length > 0)
                LvRotateSequence(&st[5].mask, LvMod(passes, st[5].mask.length));
        }
    } else if (st[5].method == kLvCloseTurnByMode && LvIsOneOf(modeId, kLvPhase5AfterClosingPasses)) {
        int32_t sum = 0;
        if (!LvFeedSum(lv, 1, passes + 1, 3, &sum))
            return false;
        st[3].rowLimit = st[3].startRow + sum;
        st[5].startRow = st[3].rowLimit;
    } else if (st[5].method == kLvPhase5AfterFirstFeed) {
        int32_t firstFeed5 = 0;
        if (!LvFeedStep(lv, 0, 5, &firstFeed5))
            return false;
        st[5].startRow = st[3].startRow + firstFeed5;
    } else {
        st[5].startRow = st[3].rowLimit;
    }
    if (!LvRowList(lv, 5, 1))
        return false;
    if (cycle > 0)
        LvAlignMasks(lv, 3, 5, LvMod(passes, cycle));
    lv->sched.phase = 3;
    lv->sched.pass = 0;
    return true;
}

bool LvClosingStart(LvContext* lv, int32_t distance, int32_t bodyFeed)
{
    PhaseState* st = lv->state;
    PassRecord* pr = lv->pass;
    const int32_t firstRow = pr->firstRow;
    if (st[5].passCount > 0)
        return LvClosingWithPhase5(lv, bodyFeed);
    if (st[3].method == kLvCloseBySeam && !(lv->job.param13 == 1 && !lv->job.flag10)) {
        bool stay = false;
        if (!LvFindClosingStart(lv, bodyFeed, &stay))
            return false;
        if (stay) {
            pr->firstRow = firstRow + bodyFeed;
            return true;
        }
        pr->firstRow = st[3].startRow;
    } else {
        int32_t feed = 0, count = 0;
        if (!LvClosingByRule(lv, distance, bodyFeed, &feed, &count))
            return false;
        if (feed <= 0 || count < 0)
            return LvFail(lv, kLvErrSchedule);
        pr->firstRow = firstRow + feed;
        st[3].startRow = firstRow + feed;
        st[3].passCount = count;
        int32_t span = 0;
        if (!LvFeedSum(lv, 0, count, 3, &span))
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
    const int32_t distance = lv->sched.transitionDistance; // left above the window when the body ended
    const int32_t method = st[4].method;
    int32_t offset = 0; // from the current first row to the lead-out's start
    if (method == kLvLeadOutByRow) {
        // Each lead-out row (the lead-out row id of the weave row) has its own rule.
        switch (lv->job.leadOutId) {
        case 1:
            offset = distance + 1 < 6 ? distance + 1 : 6;
            break;
        case 18:
            offset = distance;
            break;
        case 24:
        case 25:
        case 44:
        case 48:
            offset = LvMod(distance - 1, 5) + 6;
            break;
        case 26:
        case 46:
            offset = distance <= 5 ? distance : LvMod(distance - 1, 5) + 6;
            break;
        case 29:
        case 30:
        case 39:
            offset = distance + 2;
            break;
        case 41: {
            int32_t row = st[2].startRow, feed = 0;
            for (int32_t i = 1; st[2].passCount == kLvUnlimited ? row < st[3].startRow : i < st[2].passCount; ++i) {
                if (!LvFeedStep(lv, i, 2, &feed))
                    return false;
                row += feed;
                if (feed <= 0)
                    break;
            }
            offset = distance + 4 + (feed == 13 ? 8 : 0);
            break;
        }
        default:
            return LvFail(lv, kLvErrSchedule);
        }
    } else if (method < 0) {
        offset = -method < distance ? -method : distance;
    } else {
        offset = method;
    }
    offset += lv->phase[4].group[0];
    st[4].startRow = lv->pass->firstRow + offset;
    lv->pass->firstRow = st[4].startRow;
    return LvRowList(lv, 4, 1);
}
