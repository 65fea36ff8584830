// The command emitters: each builds one printer command and sends it; a
// refusal by the host or a value out of range sets error 7.
#pragma once
#include <cstdint>

#include "LvApi.h"
#include "LvContext.h"

bool LvSendBytes(LvContext* lv, int type, const uint8_t* bytes, uint32_t length, uint16_t more,
                 const LvCommandParams* params);
bool LvPageStartByte(LvContext* lv, uint8_t n);
bool LvPageStartData(LvContext* lv, const uint8_t* data, uint16_t n);
bool LvRasterResolution(LvContext* lv, uint8_t v, uint8_t h);
bool LvPageStartMode(LvContext* lv, uint8_t n);
bool LvPageStartList(LvContext* lv, const uint8_t* list, uint16_t count);
bool LvIntervalCommand(LvContext* lv, uint8_t mono, uint8_t boundary);
bool LvFeed(LvContext* lv, int64_t rows);
bool LvDirection(LvContext* lv, uint8_t n);
bool LvPassEnd(LvContext* lv);
bool LvCarriageReturn(LvContext* lv);
bool LvColour(LvContext* lv, int plane);
bool LvHorizontalPosition(LvContext* lv, int64_t x, int secondHalf);
bool LvDotSize(LvContext* lv, int32_t p);
bool LvRasterHeader(LvContext* lv, int plane, int32_t width, int32_t rows, int colourIndex);
bool LvRasterData(LvContext* lv, const uint8_t* data, int64_t length, uint16_t more);
// Sub-dot position of a pass at position x with the pass mask code k.
int32_t LvSubDot(const LvContext* lv, int32_t x, uint16_t k);
// Generic emitter from a parameter record (the engine uses it for type 11).
bool LvEmit(LvContext* lv, int type, uint16_t more, const LvCommandParams* params);
