#pragma once
// The block an owner sends to an ink-meter control: WM_USER with the style
// number in wParam and a pointer to an InkMeterParam in lParam. Only the
// fields the style reads need to be valid; styles that read nothing may pass
// no block.
#include <windows.h>

// Ink kinds. A kind is also the index of its level in InkMeterParam (1 to
// 12); the cartridge styles use the kind field for the cartridge set (2 to 8).
enum InkKind
{
    kInkBlack = 1,
    kInkCyan = 2,
    kInkMagenta = 3,
    kInkYellow = 4,
    kInkLightCyan = 5,
    kInkLightMagenta = 6,
    kInkDarkYellow = 7,
    kInkGrey = 8,
    kInkRed = 9,
    kInkBlue = 10,
    kInkSilver = 11,
    kInkLightGrey = 12,
};
constexpr int kInkKindCount = 12;

// Styles (wParam). The last one sent decides what is drawn; 26 and 27 only
// set options, so owners send them before the drawing style.
enum InkMeterStyle
{
    // One black tank in the middle half of the control, level of kind 1.
    kInkStyleSingleSetup = 0,
    kInkStyleSingleLevel = 1,
    kInkStyleSingleWarning = 2, // level 5 with the warning mark
    kInkStyleSingleError = 3,   // level 0 with the error mark
    kInkStyleBlank = 4,
    // A multi-colour cartridge of a cartridge set, in stripes.
    kInkStyleCartridgeSetup = 5,
    kInkStyleCartridgeLevels = 6,
    kInkStyleCartridgeWarning = 7,
    kInkStyleCartridgeError = 8,
    // One tank in the colour of its kind.
    kInkStyleTankSetup = 9,
    kInkStyleTankLevel = 10,
    kInkStyleTankWarning = 11,
    kInkStyleTankError = 12,
    // One tank in the colour of its kind showing the level of the selected
    // kind, scaled to a height percentage.
    kInkStyleScaledSetup = 13,
    kInkStyleScaledLevel = 14,
    kInkStyleScaledWarning = 15,
    kInkStyleScaledError = 16,
    kInkStyleNoText = 17,
    // Variants with an explicit mark (flag and kind) and inverted colours.
    kInkStyleScaledMark = 18,
    kInkStyleSingleMark = 19,
    kInkStyleCartridgeMark = 20,
    // Isometric three-dimensional tank: the kind's colour, the selected
    // kind's level.
    kInkStyle3DSetup = 21,
    kInkStyle3DLevel = 22,
    kInkStyle3DWarning = 23,
    kInkStyle3DError = 24,
    kInkStyle3DMark = 25,
    // Options.
    kInkStyleBackColor = 26,      // opaque, back colour := param[0]
    kInkStyleAlternateBlack = 27, // kind 1 drawn silver in style 18
};

// 70 signed 32-bit integers (280 bytes).
struct InkMeterParam
{
    int anValue[70];
};
static_assert(sizeof(InkMeterParam) == 280, "the block's layout is fixed");

// Indexes into InkMeterParam::anValue.
enum InkMeterParamIndex
{
    kParamKind = 0,            // ink kind or cartridge set; style 26: COLORREF
    kParamMarkModule = 2,      // styles 0, 5, 9: 64-bit module handle (in place of levels 2 and 3)
    kParamTankMarkModule = 64, // styles 13, 21: 64-bit module handle
    kParamSelected = 66,       // styles 13, 21: selected ink kind
    kParamHeightPercent = 67,  // styles 13, 21
    kParamFlag = 68,           // 13, 21: anchor; 15, 23: text flag; 18, 19, 20, 25: mark flag
    kParamExtra = 69,          // 13, 21: click command id (-1 none); 18, 19, 20, 25: mark kind
};

// The 64-bit module handle stored at index (two ints); 32-bit builds use its
// low half.
inline ULONGLONG InkMeterParamModule(const InkMeterParam& param, int index)
{
    ULONGLONG value = 0;
    CopyMemory(&value, &param.anValue[index], sizeof(value));
    return value;
}

inline void SetInkMeterParamModule(InkMeterParam& param, int index, HMODULE module)
{
    const ULONGLONG value = reinterpret_cast<ULONG_PTR>(module);
    CopyMemory(&param.anValue[index], &value, sizeof(value));
}
