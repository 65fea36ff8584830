/*
 * Chooses a weave mode for a print job from the model's tables and fills the per-phase pass
 * parameters and states in the context from it. LvReadModelTables runs the steps in order: model
 * parameters, command options, LvSelectWeaveMode, then plane offsets, plane corrections and
 * page-start bytes, stopping at the first failure. LvSelectWeaveMode first finds one matching
 * weave row, either from the selector path or from the row table chosen by colour mode and
 * parameter 7. The row's divisor gives the interleave. Its mode id fills phases 1 to 3, from the
 * mode row or the nozzle-layout table, and its lead-out id fills phase 4 or clears it. A final
 * bound check rejects counts beyond any head.
 */
#include "LvWeaveMode.h"

#include <cstring>

#include "LvModelTables.h"
#include "LvTable.h"

// Parameter 7 equal to 1 picks the second table of each colour mode, and any other value picks the
// first; for example colour mode 3 gives 1104 or 1103. Colour modes not listed give id 0.
int LvWeaveTableId(int colourMode, int param7)
{
    const bool second = param7 == 1;
    switch (colourMode) {
    case 0:
        return second ? 1105 : 1101;
    case 1:
    case 2:
        return second ? 1104 : 1102;
    case 3:
    case 7:
        return second ? 1104 : 1103;
    default:
        return 0;
    }
}

// Words per weave row: the 13 base columns read by the search, plus the extra columns
// LvTakeExtraColumns reads for that parameter 7. For example, 8 gives 19 words, with columns 13 to
// 18 as extras; values not listed keep only the base 13.
int LvWeaveRowLength(int param7)
{
    switch (param7) {
    case 2:
    case 3:
        return 14;
    case 4:
    case 5:
        return 16;
    case 6:
        return 15;
    case 7:
        return 17;
    case 8:
        return 19;
    default:
        return 13;
    }
}

// Column 4 codes: -1 matches any job, -4 and -8 test only flag10 (clear or set), 0 and 1 test only
// the low bit of flag0, and 4/5 and 8/9 test both. For example 9 needs flag10 set and flag0 odd.
// Any other code never matches.
static bool LvDotKindMatches(int v, const LvJob* job)
{
    const int bit0 = job->flag0 & 1;
    switch (v) {
    case -1:
        return true;
    case -4:
        return !job->flag10;
    case -8:
        return job->flag10 != 0;
    case 0:
    case 1:
        return v == bit0;
    case 4:
    case 5:
        return !job->flag10 && bit0 == v - 4;
    case 8:
    case 9:
        return job->flag10 && bit0 == v - 8;
    default:
        return false;
    }
}

bool LvWeaveRowMatches(const int16_t* row, int rowFlag, const LvJob* job, const LvModeRecord* mode)
{
    // Column 0 matches when it is -1, equals the job's selector, or the mode accepts any selector.
    if (!(row[0] == -1 || row[0] == job->selector || mode->anySelector))
        return false;
    if (row[1] != job->hRes || row[2] != job->vRes)
        return false;
    if (row[3] != job->scheduleMode)
        return false;
    if (!LvDotKindMatches(row[4], job))
        return false;
    // A bits-per-pixel column below 1 accepts any depth.
    if (!(row[7] < 1 || row[7] == job->bitsPerPixel))
        return false;
    // Column 11: -1 accepts any page kind, 0 only page kind 0, and any other value only a non-zero
    // page kind.
    if (!(row[11] == -1 || (row[11] == 0) == (mode->pageKind == 0)))
        return false;
    // The row flag must equal flag14 as 0 or 1.
    return rowFlag == (job->flag14 ? 1 : 0);
}

void LvDerivePasses(PhaseParams* phase, int selector)
{
    // A table count of -1 derives the count from the first two groups: g2 / g1 + 1, so g1 = 4 and
    // g2 = 12 give 4; a zero g1, or a g2 smaller than g1, gives 1.
    int count = phase->tableH;
    if (count == -1) {
        const int g1 = phase->group[0], g2 = phase->group[1];
        count = (g1 == 0 || g2 < g1) ? 1 : g2 / g1 + 1;
    }
    phase->p = count;
    phase->h = count;
    // Modes below 108 with selector 1 and a count of 2 set h to 1, and a given override (not -1)
    // replaces h in every case.
    if (phase->modeId < 108 && selector == 1 && count == 2)
        phase->h = 1;
    if (phase->overrideH != -1)
        phase->h = phase->overrideH;
}

// Feed word of the mode tables: negative is a feed code, else a sequence id.
static void LvSetFeed(PhaseState* state, int word)
{
    if (word < 0) {
        state->feedCode = word;
        state->feed.id = -1;
    } else {
        // A sequence id always carries feed code -5, and a feed code carries no sequence (id -1).
        state->feedCode = -5;
        state->feed.id = word;
    }
}

// The weave row's results before the mode rows are read.
struct LvWeaveChoice
{
    int modeId;
    int leadOutId;
    int divisor; // resolution of one pass row
};

static void LvTakeExtraColumns(const int16_t* w, int param7, LvJob* job, int* rowFlag)
{
    // Only the columns of the given parameter 7 are written, so job->row should be reset first.
    // Layouts 2, 3, 6 and 7 have no flag column, so rowFlag stays 0 for them.
    LvWeaveRowExtra& x = job->row;
    *rowFlag = 0;
    switch (param7) {
    case 2:
        x.bodyStartRow = static_cast<uint16_t>(w[13]);
        break;
    case 3:
        x.leadInStartRow = w[13];
        break;
    case 4:
        x.bodyStartRow = static_cast<uint16_t>(w[13]);
        x.halfBlockKind = w[14] & 3;
        x.halfBlockFlag = (w[14] >> 2) & 1;
        *rowFlag = w[15];
        break;
    case 5:
        x.bodyStartRow = static_cast<uint16_t>(w[13]);
        *rowFlag = w[14];
        x.cutWindowCode = w[15];
        break;
    case 6:
        x.leadInStartRow = w[13];
        break;
    case 7:
        x.leadInStartRow = w[13];
        x.escMValue = w[14];
        x.pageStartId = w[15];
        x.dotDoubling = w[16];
        break;
    case 8:
        x.bodyStartRow = static_cast<uint16_t>(w[13]);
        *rowFlag = w[14];
        x.cutWindowCode = w[15];
        x.escMValue = w[16];
        x.pageStartId = w[17];
        x.dotDoubling = w[18];
        break;
    default:
        break;
    }
}

static void LvClearRowExtra(LvJob* job)
{
    // Resets every extra column to its default, so a row without some column keeps no value taken
    // from an earlier row.
    job->row = LvWeaveRowExtra{0, 32767, 0, 0, 0, -1, -1, -1};
}

static bool LvSearchWeaveTable(const LvHost* host, LvJob* job, LvModeRecord* mode, LvWeaveChoice* c)
{
    CLvTable t = LvLoadTable(host, LvWeaveTableId(job->colourMode, job->param7));
    if (!t.Has(0, 1))
        return false;
    const int rows = t.At(0);
    const int len = LvWeaveRowLength(job->param7);
    // The rows must be of the length model parameter 7 gives: a table written
    // for another layout would be read out of step.
    if (rows < 0 || t.Words() != 1 + static_cast<size_t>(rows) * static_cast<size_t>(len))
        return false;
    // Layouts 0 and 1 have no flag column; for them the flag test compares flag14 with itself and
    // always passes.
    const bool hasFlag = job->param7 != 0 && job->param7 != 1;
    for (int r = 0; r < rows; ++r) {
        // Sized for the longest row (parameter 7 = 8, 19 words); shorter rows leave the rest zero.
        int16_t w[19] = {};
        for (int i = 0; i < len; ++i)
            w[i] = t.At(1 + static_cast<size_t>(r) * len + i);
        // The probe only yields the row flag: the extra columns of rows that fail to match must
        // not reach the job.
        LvJob probe = *job;
        int rowFlag = 0;
        LvTakeExtraColumns(w, job->param7, &probe, &rowFlag);
        if (!LvWeaveRowMatches(w, hasFlag ? rowFlag : (job->flag14 ? 1 : 0), job, mode))
            continue;
        // The first matching row wins; its extras are written onto the reset defaults.
        LvClearRowExtra(job);
        LvTakeExtraColumns(w, job->param7, job, &rowFlag);
        c->modeId = w[5];
        c->leadOutId = w[9];
        job->dotSizeCode = static_cast<uint8_t>(w[6]);
        job->pageStartByte = static_cast<uint8_t>(w[10]);
        mode->boundaryByte = w[12];
        // Mode 0 uses the job's own vertical resolution as divisor, which later gives an
        // interleave of 1.
        c->divisor = c->modeId == 0 ? job->vRes : w[8];
        // The row was matched on the old schedule mode; any non-zero mode forces the phased
        // schedule 1.
        if (c->modeId != 0)
            job->scheduleMode = 1;
        return true;
    }
    return false;
}

// Model parameter 7 = 1: the selector path through tables 1106 and 1107.
static bool LvSearchSelectorPath(const LvHost* host, LvJob* job, LvModeRecord* mode, LvWeaveChoice* c)
{
    CLvTable t = LvLoadTable(host, LvWeaveTableId(job->colourMode, 1));
    if (!t.Has(0, 1))
        return false;
    const int rows = t.At(0);
    // Selector rows have 10 words: selector, resolutions, schedule mode, dot kind, depth, and in
    // column 9 an index into the selector modes table.
    if (rows < 0 || t.Words() != 1 + static_cast<size_t>(rows) * 10)
        return false;
    for (int r = 0; r < rows; ++r) {
        const size_t b = 1 + static_cast<size_t>(r) * 10;
        const int sel = t.At(b), dot = t.At(b + 4), bpp = t.At(b + 5);
        if (!(sel == -1 || sel == job->selector || mode->anySelector))
            continue;
        if (t.At(b + 1) != job->hRes || t.At(b + 2) != job->vRes || t.At(b + 3) != job->scheduleMode)
            continue;
        if (!(dot == -1 || dot == (job->flag0 & 1)))
            continue;
        if (!(bpp < 1 || bpp == job->bitsPerPixel))
            continue;
        CLvTable modes = LvLoadTable(host, kLvTableSelectorModes);
        size_t m = 0;
        // Only the first row that passes the filters counts: if its lookups fail, the search
        // returns false and does not try later rows.
        if (!LvTableRow(modes, t.At(b + 9), 11, &m, nullptr))
            return false;
        LvClearRowExtra(job);
        // A non-zero page kind takes column 1, then flag10 takes column 3, and otherwise column 0
        // is used.
        c->modeId = mode->pageKind != 0 ? modes.At(m + 1) : (job->flag10 ? modes.At(m + 3) : modes.At(m));
        c->leadOutId = modes.At(m + 2);
        // The divisor test uses column 0, not the chosen mode id, so a page-kind mode can still
        // get an interleave of 1.
        c->divisor = modes.At(m) == 0 ? job->vRes : modes.At(m + 4);
        mode->boundaryByte = modes.At(m + 10);
        CLvTable starts = LvLoadTable(host, kLvTableSelectorPageStart);
        size_t ps = 0, ds = 0;
        int sw = 0;
        if (!LvTableRow(starts, modes.At(m + 8), 2, &ps, &sw) || !LvTableRow(starts, modes.At(m + 9), 2, &ds, nullptr))
            return false;
        const int n = starts.At(ps);
        // The count must be between 0 and 16 and below the width sw reported for the row, so the n
        // data words after it stay within the row; otherwise the job's page-start data stays as it
        // was.
        if (n >= 0 && n <= 16 && n < sw) {
            job->pageStartDataCount = static_cast<uint16_t>(n);
            for (int i = 0; i < n; ++i)
                job->pageStartData[i] = static_cast<uint8_t>(starts.At(ps + 1 + i));
        }
        job->dotSizeCode = static_cast<uint8_t>(starts.At(ds + 1));
        if (c->modeId != 0)
            job->scheduleMode = 1;
        return true;
    }
    return false;
}

static void LvSetPassParams(PhaseParams* ph, const LvJob* job, int modeId, int tableH, int overrideH)
{
    ph->interleave = job->interleave;
    ph->modeId = modeId;
    ph->tableH = tableH;
    ph->overrideH = overrideH;
    LvDerivePasses(ph, job->selector);
}

static bool LvReadModeRow(LvContext* lv, const LvHost* host, LvJob* job, LvModeRecord* mode, int k)
{
    // Mode rows have at least 16 words; wx reads the optional columns 16 to 19 as -1 when the row
    // is narrower.
    CLvTable t = LvLoadTable(host, kLvTableModes);
    size_t r = 0;
    int width = 0;
    if (!LvTableRow(t, k, 16, &r, &width))
        return false;
    auto w = [&](int i) { return static_cast<int>(t.At(r + i)); };
    auto wx = [&](int i) { return i < width ? w(i) : -1; };
    PhaseParams& body = lv->phase[2];
    for (int g = 0; g < 4; ++g)
        body.group[g] = w(g);
    // Phase 2 is built first, including its derived pass counts, and then copied whole to phases 1
    // and 3, so the three phases share groups and pass parameters. Phase 0's parameters are not
    // touched on this path.
    body.group[4] = w(12) == -1 ? 0 : w(12);
    LvSetPassParams(&body, job, k, w(11), w(13));
    lv->phase[1] = body;
    lv->phase[3] = body;
    LvSetFeed(&lv->state[1], w(4));
    lv->state[1].mask.id = w(5);
    lv->state[1].passCount = w(15) == -1 ? kLvPassesToCompute : w(15);
    // A missing body feed (-1) becomes feed code -4, and a missing body method becomes
    // kLvCloseBySeam.
    LvSetFeed(&lv->state[2], w(6) == -1 ? -4 : w(6));
    lv->state[2].mask.id = w(7);
    lv->state[2].method = w(14) == -1 ? kLvCloseBySeam : w(14);
    lv->state[2].passCount = kLvPassesToCompute;
    LvSetFeed(&lv->state[3], w(8));
    lv->state[3].mask.id = w(9);
    lv->state[3].method = w(10);
    lv->state[3].passCount = kLvPassesToCompute;
    // The row can only replace a page kind that is already non-zero; a plain page stays plain.
    if (mode->pageKind != 0 && wx(16) != -1)
        mode->pageKind = static_cast<int16_t>(wx(16));
    mode->blankSkip = wx(17) == -1 ? 0 : wx(17);
    job->topFeedOverride = wx(18) == -1 ? 0 : wx(18);
    job->closingOffset = wx(19) == -1 ? 0 : wx(19);
    return true;
}

// Table 106: entries {id, groups, words, groups x words}, ended by a negative
// id. The whole chain must be there up to its end marker.
static bool LvReadNozzleLayout(LvContext* lv, const LvHost* host, LvJob* job, int modeId)
{
    // The whole chain is walked to its end marker even after a match, so a truncated table fails
    // even when the wanted entry came earlier. If an id repeats, the first entry with it is used.
    CLvTable t = LvLoadTable(host, kLvTableNozzleLayouts);
    size_t pos = 0, match = 0;
    int matchWords = 0;
    bool found = false;
    for (;;) {
        if (!t.Has(pos, 1))
            return false;
        if (t.At(pos) < 0)
            break;
        if (!t.Has(pos, 3))
            return false;
        const int groups = t.At(pos + 1), words = t.At(pos + 2);
        if (groups < 0 || words < 0)
            return false;
        const size_t size = static_cast<size_t>(groups) * static_cast<size_t>(words);
        if (!t.Has(pos + 3, size))
            return false;
        if (!found && t.At(pos) == modeId) {
            // Each phase reads words 0 to 12, so the entry needs a block for every phase and at
            // least 13 words per block.
            if (groups < kLvPhases || words < 13)
                return false;
            found = true;
            match = pos + 3;
            matchWords = words;
        }
        pos += 3 + size;
    }
    if (!found)
        return false;
    for (int p = 0; p < kLvPhases; ++p) {
        const size_t b = match + static_cast<size_t>(p) * matchWords;
        auto w = [&](int i) { return static_cast<int>(t.At(b + i)); };
        PhaseParams& ph = lv->phase[p];
        for (int g = 0; g < 5; ++g)
            ph.group[g] = w(g) < 0 ? 0 : w(g);
        LvSetPassParams(&ph, job, modeId, w(5), w(8));
        PhaseState& st = lv->state[p];
        LvSetFeed(&st, w(6));
        st.mask.id = w(7);
        // -1 asks for a computed pass count and -2 for an unlimited one; other values are taken as
        // given.
        st.passCount = w(9) == -1 ? kLvPassesToCompute : (w(9) == -2 ? kLvUnlimited : w(9));
        st.method = w(10);
        if (p == 2) {
            // Only phase 2's block carries the top-feed override and the closing offset.
            job->topFeedOverride = w(11) == -1 ? 0 : w(11);
            job->closingOffset = w(12) == -1 ? 0 : w(12);
        }
    }
    return true;
}

static bool LvReadLeadOutRow(LvContext* lv, const LvHost* host, const LvJob* job, int row)
{
    // Lead-out rows have 8 words. The table count is passed as -1, so the pass counts come from
    // the row's groups and never from a table value.
    CLvTable t = LvLoadTable(host, kLvTablePhaseModes);
    size_t r = 0;
    if (!LvTableRow(t, row, 8, &r, nullptr))
        return false;
    PhaseParams& ph = lv->phase[4];
    for (int g = 0; g < 4; ++g)
        ph.group[g] = t.At(r + g);
    ph.group[4] = 0;
    LvSetPassParams(&ph, job, job->weaveModeId, -1, t.At(r + 7));
    PhaseState& st = lv->state[4];
    st.feed.id = t.At(r + 4);
    // The feed code is set directly to -4 alongside the sequence id, unlike LvSetFeed, which pairs
    // an id with -5.
    st.feedCode = -4;
    st.mask.id = t.At(r + 5);
    st.method = t.At(r + 6);
    st.passCount = kLvUnlimited;
    return true;
}

// Counts no print head has. Every pass lays out and sends a phase's nozzle
// rows, and the page end runs every pass of a phase with a count of passes:
// tables edited far beyond any head (a head of 28968 nozzles with a lead-in
// of 32767 passes) would keep a single write busy for minutes. The limits
// lie far above what the models use. The largest head of the shipped models
// has 90 nozzles (the draft mode 237): 16 times that is the limit of one
// group and of a phase's groups together. Their counted phases take at most
// 4 passes, counts the engine computes (passes per group times the
// interleave) at most 127, as a row list of 255 rows holds twice the count:
// 8 times that is the limit of a pass count, given or computed.
constexpr int32_t kLvMaxHeadNozzles = 16 * 90;
constexpr int32_t kLvMaxPhasePasses = 1024;

bool LvPassCountsFit(const LvContext* lv)
{
    // Unlimited counts are exempt; only given or computed counts above 1024 fail.
    for (const PhaseState& st : lv->state)
        if (st.passCount > kLvMaxPhasePasses && st.passCount != kLvUnlimited)
            return false;
    return true;
}

static bool LvCountsFitAHead(const LvContext* lv)
{
    for (const PhaseParams& ph : lv->phase) {
        // Summed in 64 bits so five large groups cannot overflow; each group and the sum must stay
        // within 1440 nozzles.
        int64_t nozzles = 0;
        for (int g = 0; g < 5; ++g) {
            if (ph.group[g] > kLvMaxHeadNozzles)
                return false;
            nozzles += ph.group[g];
        }
        if (nozzles > kLvMaxHeadNozzles)
            return false;
    }
    return LvPassCountsFit(lv);
}

bool LvSelectWeaveMode(LvContext* lv, const LvHost* host, LvJob* job, LvModeRecord* mode, LvOptions* options)
{
    (void)options;
    // Every phase state starts empty, so a state that the tables do not fill has no feed, no mask
    // and zero passes.
    for (int p = 0; p < kLvPhases; ++p) {
        PhaseState& st = lv->state[p];
        st.index = p;
        st.feed.id = -1;
        st.mask.id = -1;
        st.method = kLvCloseBySeam;
        st.passCount = 0;
    }
    // Lead-out id -1 is the default and falls under none of the lead-out cases below, so with no
    // row found for it phase 4 is cleared.
    LvWeaveChoice c{0, -1, 0};
    LvClearRowExtra(job);
    const bool found =
        job->param7 == 1 ? LvSearchSelectorPath(host, job, mode, &c) : LvSearchWeaveTable(host, job, mode, &c);
    if (!found)
        return false;
    // The band buffer keeps one slot group per residue: 1 to 32 only.
    if (c.divisor <= 0 || job->vRes / c.divisor < 1 || job->vRes / c.divisor > kLvMaxInterleave)
        return false;
    // For example a vertical resolution of 720 with divisor 180 gives interleave 4.
    job->interleave = job->vRes / c.divisor;
    if (job->row.dotDoubling != -1)
        job->dotDoubling = job->row.dotDoubling;
    // Mode ids from 1000 to 1999, and any lead-out id from 1000 up, are mapped through
    // LvMapModeId, with kind 0 for modes and 1 for lead-outs.
    if (c.modeId >= 1000 && c.modeId <= 1999 && !LvMapModeId(host, c.modeId, &job->extValue, job, 0, &c.modeId))
        return false;
    if (c.leadOutId >= 1000 && !LvMapModeId(host, c.leadOutId, &job->extValue, job, 1, &c.leadOutId))
        return false;
    // Modes 8 and 76 become mode 100 on any non-zero page kind.
    if ((c.modeId == 8 || c.modeId == 76) && mode->pageKind != 0)
        c.modeId = 100;
    job->weaveModeId = c.modeId;
    job->leadOutId = c.leadOutId;
    const bool layouts = job->flag10 || job->flag14;
    if (layouts ? !LvReadNozzleLayout(lv, host, job, c.modeId) : !LvReadModeRow(lv, host, job, mode, c.modeId))
        return false;
    int leadOutRow = -1;
    // Lead-out cases: a page no longer than the window has no extra rows and no lead-out. -1001
    // and -1002 move the window's first row to its end and drop the lead-out. -1000 to -2 set the
    // closing feed code to -4 and select row id + 1000, so -995 selects row 5. Ids from 0 up
    // select that row directly.
    if (!mode->longerThanWindow) {
        job->extraRows = 0;
    } else if (c.leadOutId == -1002 || c.leadOutId == -1001) {
        job->windowFirstRow = job->windowEndRow;
        mode->longerThanWindow = 0;
        if (c.leadOutId == -1002 && job->extraRows == 0)
            lv->state[3].feedCode = -4;
    } else if (c.leadOutId >= -1000 && c.leadOutId <= -2) {
        lv->state[3].feedCode = -4;
        leadOutRow = c.leadOutId + 1000;
    } else if (c.leadOutId >= 0) {
        leadOutRow = c.leadOutId;
    }
    if (leadOutRow >= 0) {
        if (!LvReadLeadOutRow(lv, host, job, leadOutRow))
            return false;
        // The lead-out rules of method -200 go by the row (-1000 + n selects row n).
        job->leadOutId = leadOutRow;
    } else {
        // No lead-out row: phase 4 gets no nozzles, feed, mask or passes, and the page no longer
        // counts as longer than the window.
        std::memset(lv->phase[4].group, 0, sizeof lv->phase[4].group);
        lv->state[4].feed.id = -1;
        lv->state[4].mask.id = -1;
        lv->state[4].passCount = 0;
        mode->longerThanWindow = 0;
    }
    lv->phase[2].interleave = job->interleave;
    lv->phase[4].interleave = job->interleave;
    // Mode 0, or a lead-in feed code of -9, drops the top feed and second distance. It also sets
    // param8 to -1, and param8 is what LvReadModelTables later passes to the plane-offset and
    // plane-correction reads.
    if (c.modeId == 0 || lv->state[1].feedCode == -9) {
        job->topFeed = 0;
        job->secondDistance = 0;
        job->param8 = -1;
    }
    // Extra rows only serve the phased schedule of a plain page.
    if (!(job->scheduleMode == 1 && !job->flag10 && !job->flag14 && mode->pageKind == 0))
        job->extraRows = 0;
    return LvCountsFitAHead(lv);
}

bool LvReadModelTables(LvContext* lv, const LvHost* host)
{
    LvJob& job = lv->job;
    // Model parameters come first because they fill the job fields (resolutions, colour mode,
    // parameter 7, flags) that the weave search matches on.
    if (!LvReadModelParams(host, &job, &lv->mode))
        return false;
    if (!LvReadCommandOptions(host, &lv->options, &lv->mode))
        return false;
    // Selection must come before the plane reads, since it can reset param8.
    if (!LvSelectWeaveMode(lv, host, &job, &lv->mode, &lv->options))
        return false;
    if (!LvReadPlaneOffsets(host, &job, job.param8))
        return false;
    if (!LvReadPlaneCorrections(host, &job, job.param8))
        return false;
    // The page-start id comes from the matched weave row's extra columns, or from their reset
    // default when the row has none.
    lv->pageStart.id = static_cast<int16_t>(job.row.pageStartId);
    return LvReadPageStartBytes(&lv->pageStart, host);
}
