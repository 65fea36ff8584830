// The one way out for every printer command: the engine's own and the
// caller's through LV_UniPRCL.
#pragma once
#include <cstdint>

struct LvHost;
struct LvCommandParams;

enum LvCommandType : int
{
    kLvColour1 = 0,
    kLvColour2 = 1,
    kLvRefused = 2,
    kLvData = 3,
    kLvRasterHeader = 4,
    kLvPageStartByte = 5,
    kLvVerticalPos16 = 6,
    kLvShortFeed = 7,
    kLvAbsoluteH16 = 8,
    kLvRelativeH = 9,
    kLvRelativeH1440 = 10,
    kLvFormFeed = 11,
    kLvCarriageReturn = 12,
    kLvPassEnd = 13,
    kLvUnused14 = 14,
    kLvDotSize = 15,
    kLvRasterResolution = 16,
    kLvExtRasterHeader = 17,
    kLvVerticalPos32 = 18,
    kLvLongFeed = 19,
    kLvAbsoluteH32 = 20,
    kLvInterval = 21,
    kLvDirection = 22,
    kLvPageStartData = 23,
    kLvPageStartMode = 24,
    kLvPageStartList = 25,
};

// Type 2 is refused (0), type 11 is swallowed (1); anything else reaches the
// callback and its answer is returned. A missing host or callback refuses.
int64_t LvSendCommand(const LvHost* host, int type, const uint8_t* bytes, uint32_t length, uint16_t more,
                      const LvCommandParams* params);
