// The rows of a pass: which print, with which dot masks, which the pass
// completes; the pass layout with blank skipping and the ready test.
#pragma once
#include <cstdint>

#include "LvContext.h"

// Main, lead and tail codes of the current pass (-1: not set).
bool LvPassMasks(LvContext* lv, int32_t codes[3]);
// Refines code c for a row whose slot mask is m (hasSlot false: no slot).
bool LvRowMaskCode(LvContext* lv, uint16_t m, bool hasSlot, int phase, int32_t pass, int32_t* c, int which);
// Rows cut at the end of the current pass (lead-in phases only).
bool LvCutCount(LvContext* lv, int32_t* count);
bool LvBuildPassRows(LvContext* lv);
// Lays the current pass out: first row, its rows' slots (LvPassSlot), masks.
bool LvLayoutPass(LvContext* lv);
// The slot of pass row j's own row, and of its plane p's row (row + plane
// offset), as looked up when the pass was laid out (null: none).
inline RowSlot* LvPassSlot(const LvContext* lv, int32_t j)
{
    return lv->passSlots[j * (1 + lv->job.planes)];
}
inline RowSlot* LvPassPlaneSlot(const LvContext* lv, int32_t j, int p)
{
    return lv->passSlots[j * (1 + lv->job.planes) + 1 + p];
}
// Whether every row the pass needs is written; *hasData when some row prints.
bool LvPassReady(LvContext* lv, bool* hasData);
// After a pass was emitted or skipped: masks into the slots, completed rows.
void LvConsumePass(LvContext* lv);
// End row below which rows of the page exist (exclusive).
int32_t LvRowsEnd(const LvContext* lv);
