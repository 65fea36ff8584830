// The band buffer: row slots by interleave residue, the copy of a band's rows
// into them (plane order, left offset, bit shift, mirroring) and the blank
// counts that trimming uses.
#pragma once
#include <cstdint>

#include "LvApi.h"
#include "LvContext.h"

int32_t LvRowResidue(const LvContext* lv, int32_t row);
RowSlot* LvFindFreeSlot(LvContext* lv, int32_t row);
RowSlot* LvFindRowSlot(LvContext* lv, int32_t row);
void LvInitSlot(LvContext* lv, RowSlot* slot, int32_t row);
bool LvSlotComplete(const LvContext* lv, const RowSlot* slot);
bool LvSlotHasInk(const LvContext* lv, const RowSlot* slot);
// Caller plane read by engine plane i of a colour mode.
int LvCallerPlane(int colourMode, int plane);

// Copies one plane row (left bytes L, n source bytes, at bit position bits)
// into dest of rowBytes bytes; fills the blank counts. False when it does not fit.
bool LvCopyForward(uint8_t* dest, int32_t rowBytes, const uint8_t* source, int32_t left, int32_t n, int32_t bits,
                   int32_t* leading, int32_t* trailing, int32_t* blank);
bool LvCopyMirrored(uint8_t* dest, int32_t rowBytes, int32_t rightPadding, const uint8_t* source, int32_t left,
                    int32_t n, int32_t bits, int32_t bitsPerPixel, int32_t* leading, int32_t* trailing, int32_t* blank);

// Takes the rows of one band; may run passes to free slots when mayEmit.
bool LvAddBand(LvContext* lv, const LvRaster2* band, int mayEmit, int blank);
