// Seams between the phases: where the body starts after the lead-in, where
// the closing and lead-out phases start, and the row lists and sequences that
// follow them.
#pragma once
#include <cstdint>

#include "LvContext.h"

// Transition method values (PhaseState::method) that name a rule. Phase 2's
// other values are the distance from the lead-in's last pass to the body's
// first; phase 3's positive values (with phase 5) are the transition feed;
// phase 3's values without phase 5 that name no rule leave the closing to the
// weave mode's id. kLvCloseBySeam (LvContext.h) is the default of every phase.
enum : int32_t
{
    // Phase 2: the body starts where the seam search finds its nozzles meet
    // the lead-in's rows.
    kLvBodyBySeam = -1,
    kLvBodyBySeamToo = -400,

    // Phase 3 without phase 5: the transition feed and the closing passes,
    // from the distance left above the window's first row.
    kLvCloseDistanceOverFeed = 101,    // a cycle of passes plus the distance in feeds, less one
    kLvCloseDistanceOverFeedAll = 102, // the same without the one less
    kLvCloseFeedOfPassCounter = 103,   // the closing feed of the pass counter within a cycle
    kLvCloseFirstFeed = 104,           // the closing phase's first feed
    kLvCloseBodyFeedLessInterleave = 105,
    kLvCloseFirstFeedPlusOne = 106,
    kLvCloseToWindow = 107,         // feeds so that the closing passes end at the window less the closing offset
    kLvCloseDistanceByParity = 108, // the distance, odd or even as the body's feed is
    kLvCloseDistanceLessOne = 109,
    kLvCloseDistanceLessTwo = 110,

    // Phase 3 with phase 5: the transition feed.
    kLvCloseTurnByMode = -500, // the weave mode turns the closing sequences by the body's pass
    kLvCloseBodyFeed = -200,
    kLvCloseToStart = -400, // the distance to the closing phase's start row
    kLvCloseBodyFeedLessInterleaveToo = -300,
    kLvCloseFeedAtPassCounter = -301, // the closing feed at the pass counter modulo the closing passes
    kLvCloseFeedAtFirst = -302,
    kLvCloseFeedAtBodyPass = -303, // at the body's pass modulo the closing passes
    kLvCloseFeedAfterTurn = -304,  // the first, after the closing feeds turned by the body's pass

    // Phase 5 (besides kLvCloseTurnByMode): it starts one of its own feeds
    // after the closing phase's start row.
    kLvPhase5AfterFirstFeed = -301,

    // Phase 4: the lead-out starts by a rule of its lead-out row; other
    // negative values -v start it at most v rows after the body's end.
    kLvLeadOutByRow = -200,
};

// Phase 2's start row (schedule mode 1), from the weave row or the seam search.
bool LvBodyStart(LvContext* lv);
// Whether at least the needed number of passes (their first rows) lands a
// nozzle on each of the rows.
bool LvMatchSeam(const int32_t* rows, const int32_t* passes, int32_t interleave, const PhaseParams& phase);
// Leaves the body: places the closing phase for the distance left above the
// window; the body feed of the current pass is bodyFeed. Sets the next first
// row and phase.
bool LvClosingStart(LvContext* lv, int32_t distance, int32_t bodyFeed);
// Entering the lead-out (phase 4): its start and the next first row.
bool LvLeadOutStart(LvContext* lv);
// Refills a phase's row list from pass firstPass.
bool LvRowList(LvContext* lv, int phase, int32_t firstPass);
void LvRotateSequence(LvSequence* seq, int32_t shift);
