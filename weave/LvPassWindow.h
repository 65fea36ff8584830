// A plane's window in a pass: blank bytes trimmed at both ends on the
// position grid, and whether the pass is sent compressed.
#pragma once
#include <cstdint>

#include "LvContext.h"

// Sets the pass record's left offset, right cut and width for the plane and
// the position (raster units) in *position; returns rows x width.
int64_t LvTrimPass(LvContext* lv, int plane, int32_t* position);
// Size of the plane's pass after run-length coding (0: must be compressed);
// the count stops as soon as it reaches limit (the size is then limit or more).
int64_t LvEstimatePacked(LvContext* lv, int plane, int64_t limit);
// Trims, then sets the pass record's compress flag.
void LvChooseCompression(LvContext* lv, int plane, int32_t* position);
