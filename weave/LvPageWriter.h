// The page writer: takes each write (rows or end of page), runs passes when
// rows need room or the page ends, and turns each pass into commands.
#pragma once
#include "LvApi.h"
#include "LvContext.h"

bool LvWriteRows(LvContext* lv, const LvRasterRef* band, int endOfPage, int mayEmit, int blank);
// Schedules, checks and emits the next pass; false with the error set.
bool LvNextPass(LvContext* lv);
bool LvEmitPass(LvContext* lv);
