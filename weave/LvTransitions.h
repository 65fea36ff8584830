// Seams between the phases: where the body starts after the lead-in, where
// the closing and lead-out phases start, and the row lists and sequences that
// follow them.
#pragma once
#include <cstdint>

#include "LvContext.h"

// Phase 2's start row (schedule mode 1), from the weave row or the seam search.
bool LvBodyStart(LvContext* lv);
// Whether at least the needed number of Y passes lands a nozzle on each X row.
bool LvMatchSeam(const int32_t* x, const int32_t* y, int32_t interleave, const PhaseParams& phase);
// Leaves the body: places the closing phase for the distance t; the body feed
// of the current pass is f. Sets the next first row and phase.
bool LvClosingStart(LvContext* lv, int32_t t, int32_t f);
// Entering the lead-out (phase 4): its start and the next first row.
bool LvLeadOutStart(LvContext* lv);
// Refills a phase's row list from pass firstPass.
bool LvRowList(LvContext* lv, int phase, int32_t firstPass);
void LvRotateSequence(LvSequence* seq, int32_t shift);
