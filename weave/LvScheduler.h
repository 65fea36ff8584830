// The pass scheduler: feeds of the phases, phase preparation, start rows and
// the pass-by-pass advance.
#pragma once
#include <cstdint>

#include "LvContext.h"

// Rows of one pass: nozzle groups 1, 2, 3 and 5.
int32_t LvDataRows(const PhaseParams& phase);
// All five nozzle groups.
int32_t LvAllRows(const PhaseParams& phase);
// Offset of the first plane in plane order (the largest offset).
int32_t LvFirstPlaneOffset(const LvContext* lv);
// Rows fed before page row 0: the mode row's override when set, else the top feed.
int32_t LvTopFeed(const LvContext* lv);

// Feed of pass k of phase p; false and error 8 when it cannot be computed.
bool LvFeedStep(LvContext* lv, int32_t k, int p, int32_t* feed);
// Sum of the feeds of passes k0 .. k1 - 1 of phase p.
bool LvFeedSum(LvContext* lv, int32_t k0, int32_t k1, int p, int32_t* sum);

// Construction step 12: the phases of the schedule mode with the body start
// and the cut window. Step 13: LvPhaseStartRows.
bool LvPreparePhases(LvContext* lv);
bool LvPhaseStartRows(LvContext* lv, int32_t interleave);

// Next pass: counter, pass within the phase, first row and pass rows.
bool LvAdvancePass(LvContext* lv);
bool LvPickPass(LvContext* lv);
