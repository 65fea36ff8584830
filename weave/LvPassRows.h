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
bool LvLayoutPass(LvContext* lv);
// Whether every row the pass needs is written; *hasData when some row prints.
bool LvPassReady(LvContext* lv, bool* hasData);
// After a pass was emitted or skipped: masks into the slots, completed rows.
void LvConsumePass(LvContext* lv);
// End row below which rows of the page exist (exclusive).
int32_t LvRowsEnd(const LvContext* lv);
