// Building, sizing, resetting and freeing an engine instance.
#pragma once
#include <cstdint>

#include "LvContext.h"

struct LvHost;
struct LvMemSizes;

// Steps 1 to 10: the parameterised instance without buffers; null on failure.
LvContext* LvCreateContext(const LvInitArgs& args, const LvHost* host);
// The whole construction; null on failure (nothing is left allocated).
LvContext* LvBuildContext(const LvInitArgs& args, const LvHost* host);
void LvDestroyContext(LvContext* lv);

// Splits a left position into the coarse position and the bit shift.
bool LvSetLeft(int32_t position, LvJob* job, int32_t hPasses, int32_t fullUnits, int32_t leftTrim);

// The memory budget for the slot rows from the machine's memory figure.
uint64_t LvMemBudget(uint64_t totalMemory);
// The four figures of LV_MemSize for a size-only instance.
void LvMemFigures(LvContext* lv, LvMemSizes* out);

void LvResetPage(LvContext* lv);
// Picks the page's first pass for the window as it stands (at the page reset,
// and again when the window grows before any pass ran). With setParity the
// parity of its first row becomes the one the plane shifts of stored rows use.
void LvPickFirstPass(LvContext* lv, bool setParity);
bool LvSnapshotSave(LvContext* lv);
void LvSnapshotRestore(LvContext* lv);
void LvRestartPage(LvContext* lv);
