// Dot masks: the per-phase lookup grids built from the model's dot-mask
// tables, and their application to a row.
#pragma once
#include <cstdint>

#include "LvContext.h"

class CLvTable;

// Builds the grids of every phase whose second or fifth nozzle group is not
// empty from table 103 (1 bit per pixel) or 104 (2 bits).
bool LvBuildMaskTables(LvContext* lv);
bool LvBuildPhaseMasks(const CLvTable& table, PhaseParams* phase, int32_t bitsPerPixel);
void LvFreeMaskGrids(PhaseParams* phase);

// The row of grid 0 that a code selects when the phase has fourForms, or -1.
int LvFourFormsRow(uint16_t code, const PhaseParams& phase);
// The four masked forms of n source bytes (n a multiple of 4) of a phase with
// fourForms, one after the other, n / 4 bytes each: form r is what LvMaskRow
// gives for the codes of grid 0's row r.
void LvMaskFourForms(const uint8_t* source, int32_t n, int32_t bitsPerPixel, uint8_t* forms);

// Keeps this pass's dots of n source bytes and packs them; *length becomes the
// output length. False for a code the phase has no cells for.
bool LvMaskRow(const uint8_t* source, uint8_t* dest, uint16_t code, int32_t* length, const PhaseParams& phase,
               int32_t bitsPerPixel);
