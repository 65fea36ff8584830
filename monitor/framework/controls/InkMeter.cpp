/*
 * Runs the ink meter window class and the rules that turn its messages into a picture state. The
 * window procedure keeps an InkMeterState in the control's state block. WM_USER carries a style in
 * wParam and an optional parameter block in lParam, which InkMeterSetData folds into that state. A
 * copy taken before each change is compared with InkMeterSameLook, so only a real change of look
 * invalidates. Painting goes to InkMeterPaint, which reads the state through the query functions
 * here: picture, display level, ink colour, mark and text.
 */
#include "InkMeter.h"
#include "ControlLibrary.h"
#include "InkMeterPaint.h"
#include "UniqueHandle.h"
#include <cstring>

namespace {

// For example, -5 becomes 0, 130 becomes 100 and 42 stays 42.
int ClampPercent(int value)
{
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

// Every slot is clamped, not only the one just set, so a style that sets one level also brings any
// other out-of-range slot back into 0 to 100.
void ClampLevels(InkMeterState& state)
{
    for (int& level : state.anLevel)
        level = ClampPercent(level);
}

// Kinds outside the table are ignored without notice, for example kind 0 or an nSelected still
// zero from the zero-filled block.
void SetLevel(InkMeterState& state, int kind, int value)
{
    const int slot = InkLevelSlot(kind);
    if (slot >= 0)
        state.anLevel[slot] = value;
}

// Level of kind from the block; the block holds kinds 1 to 12 at their own
// index, so only those are read.
int ParamLevel(const InkMeterParam& param, int kind)
{
    // The block is indexed by the kind itself, not by its slot: kind 3 reads anValue[3], while
    // kind 0 gives 0.
    return InkLevelSlot(kind) >= 0 ? param.anValue[kind] : 0;
}

// Levels 2 to n + 1 of a cartridge (n = 6 for set 7, else 5).
int CartridgeLast(const InkMeterState& state)
{
    // Set 7 gives 7, so the loops run over kinds 2 to 7; any other set gives 6.
    return (state.nKind == 7 ? 6 : 5) + 1;
}

// Starting at 100 means an empty range (first > last) yields 100; kinds outside the table count as
// 0.
int MinimumLevel(const InkMeterState& state, int first, int last)
{
    int level = 100;
    for (int kind = first; kind <= last; ++kind) {
        const int value = InkMeterLevel(state, kind);
        if (value < level)
            level = value;
    }
    return level;
}

bool IsMarkStyle(int style)
{
    // These are the styles whose mark comes from bMark and nMarkKind, not from the style itself.
    return style == kInkStyleScaledMark || style == kInkStyleSingleMark || style == kInkStyleCartridgeMark ||
           style == kInkStyle3DMark;
}

bool StyleReadsParam(int style, int kind)
{
    // Decides whether a null block ends InkMeterSetData early. The cartridge warning reads the
    // block only for sets 2 and 3, matching its loop below.
    switch (style) {
    case kInkStyleSingleSetup:
    case kInkStyleSingleLevel:
    case kInkStyleCartridgeSetup:
    case kInkStyleCartridgeLevels:
    case kInkStyleTankSetup:
    case kInkStyleTankLevel:
    case kInkStyleTankWarning:
    case kInkStyleScaledSetup:
    case kInkStyleScaledLevel:
    case kInkStyleScaledWarning:
    case kInkStyleScaledMark:
    case kInkStyleSingleMark:
    case kInkStyleCartridgeMark:
    case kInkStyle3DSetup:
    case kInkStyle3DLevel:
    case kInkStyle3DWarning:
    case kInkStyle3DMark:
    case kInkStyleBackColor:
        return true;
    case kInkStyleCartridgeWarning:
        return kind == 2 || kind == 3;
    default:
        return false;
    }
}

void TakeMark(InkMeterState& state, const InkMeterParam& param)
{
    // For the mark styles, the flag slot means the mark is shown, and the extra slot gives its
    // kind: 0 is a warning, anything else an error.
    state.bMark = param.anValue[kParamFlag];
    state.nMarkKind = param.anValue[kParamExtra];
}

// Invalidates what the meter covers: the control when opaque, else the
// parent's area under it (the parent paints the background first).
void InkMeterInvalidate(HWND window, const InkMeterState& state)
{
    if (state.bOpaque)
        InvalidateRect(window, nullptr, TRUE);
    else
        InvalidateParentArea(window);
}

// A 64-entry grey palette: entry n is the grey MulDiv(n, 255, 64).
HPALETTE CreateGreyPalette()
{
    // Laid out like LOGPALETTE (version word, count word, entries), with room for all 64 entries,
    // where LOGPALETTE itself declares one; 0x300 is the palette version.
    struct
    {
        WORD version;
        WORD count;
        PALETTEENTRY entries[64];
    } block = {0x300, 64, {}};
    for (int n = 0; n < 64; ++n) {
        // For example, n = 16 gives 64 and n = 63 gives 251, so no entry reaches white.
        const BYTE grey = static_cast<BYTE>(MulDiv(n, 255, 64));
        block.entries[n] = PALETTEENTRY{grey, grey, grey, 0};
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&block));
}

} // namespace

// Only the non-zero defaults are set; every other field stays zero from the zero-filled block.
// nClickId -1 means a click sends nothing. The key colour as back colour keeps the meter
// transparent until kInkStyleBackColor.
void InkMeterInitState(InkMeterState& state)
{
    state.bEnabled = 1;
    state.bText = 1;
    state.nClickId = -1;
    state.crBack = kControlKeyColor;
    state.bOpaque = 0;
}

bool InkMeterSameLook(const InkMeterState& a, const InkMeterState& b)
{
    // rcClient and hPalette are not compared, so a change in them alone never causes a repaint.
    return a.nKind == b.nKind && memcmp(a.anLevel, b.anLevel, sizeof(a.anLevel)) == 0 && a.nStyle == b.nStyle &&
           a.bEnabled == b.bEnabled && a.hModule == b.hModule && a.nSelected == b.nSelected &&
           a.nHeightPercent == b.nHeightPercent && a.bText == b.bText && a.nClickId == b.nClickId &&
           a.bAnchor == b.bAnchor && a.nMarkKind == b.nMarkKind && a.bMark == b.bMark && a.crBack == b.crBack &&
           a.bOpaque == b.bOpaque && a.bAlternateBlack == b.bAlternateBlack;
}

int InkLevelSlot(int kind)
{
    // Kind 1 maps to slot 0 and kind kInkKindCount to the last slot; anything else gives -1.
    return kind >= 1 && kind <= kInkKindCount ? kind - 1 : -1;
}

int InkMeterLevel(const InkMeterState& state, int kind)
{
    const int slot = InkLevelSlot(kind);
    return slot >= 0 ? state.anLevel[slot] : 0;
}

void InkMeterSetData(InkMeterState& state, int style, const InkMeterParam* param)
{
    // The style is stored and bEnabled set on every call, even when the call returns early for
    // want of a block.
    state.nStyle = style;
    state.bEnabled = 1;
    // Styles that read the block do nothing more without one.
    if (!param && StyleReadsParam(style, state.nKind))
        return;
    // Styles that may run without a block read zeros from here.
    static const InkMeterParam kNoBlock = {};
    const InkMeterParam& p = param ? *param : kNoBlock;
    // Computed from nKind before the switch, so the setup styles, which change nKind, never use
    // it.
    const int last = CartridgeLast(state);
    switch (style) {
    case kInkStyleSingleSetup:
        state.nKind = p.anValue[kParamKind];
        SetLevel(state, kInkBlack, 0);
        state.hModule = InkMeterParamModule(p, kParamMarkModule);
        ClampLevels(state);
        break;
    case kInkStyleSingleLevel:
        SetLevel(state, kInkBlack, p.anValue[kInkBlack]);
        ClampLevels(state);
        break;
    case kInkStyleSingleWarning:
        SetLevel(state, kInkBlack, 5);
        break;
    case kInkStyleSingleError:
        SetLevel(state, kInkBlack, 0);
        break;
    case kInkStyleCartridgeSetup:
        state.nKind = p.anValue[kParamKind];
        state.hModule = InkMeterParamModule(p, kParamMarkModule);
        // Setup zeroes kinds 2 to 7 whatever the set, unlike the other cartridge styles, which
        // stop at last.
        for (int kind = 2; kind <= 7; ++kind)
            SetLevel(state, kind, 0);
        ClampLevels(state);
        break;
    case kInkStyleCartridgeLevels:
        for (int kind = 2; kind <= last; ++kind)
            SetLevel(state, kind, p.anValue[kind]);
        ClampLevels(state);
        break;
    case kInkStyleCartridgeWarning:
        for (int kind = 2; kind <= last; ++kind)
            SetLevel(state, kind, state.nKind == 2 || state.nKind == 3 ? p.anValue[kind] : 5);
        ClampLevels(state);
        break;
    case kInkStyleCartridgeError:
        for (int kind = 2; kind <= last; ++kind)
            SetLevel(state, kind, 0);
        break;
    case kInkStyleTankSetup:
        state.nKind = p.anValue[kParamKind];
        state.hModule = InkMeterParamModule(p, kParamMarkModule);
        // The kind just read from the block is also the kind whose level is zeroed.
        SetLevel(state, state.nKind, 0);
        ClampLevels(state);
        break;
    case kInkStyleTankLevel:
    case kInkStyleTankWarning:
        SetLevel(state, state.nKind, ParamLevel(p, state.nKind));
        ClampLevels(state);
        break;
    case kInkStyleTankError:
        SetLevel(state, state.nKind, 0);
        break;
    case kInkStyleScaledSetup:
    case kInkStyle3DSetup:
        state.nKind = p.anValue[kParamKind];
        // Reads the selected kind straight from the block, because nSelected is only stored two
        // lines later.
        SetLevel(state, p.anValue[kParamSelected], 0);
        // These styles take their module from a different slot than the other setup styles.
        state.hModule = InkMeterParamModule(p, kParamTankMarkModule);
        state.nSelected = p.anValue[kParamSelected];
        state.nHeightPercent = p.anValue[kParamHeightPercent];
        state.bAnchor = p.anValue[kParamFlag];
        // The extra slot becomes the click id here, so a block holding -1 turns click
        // notifications off.
        state.nClickId = p.anValue[kParamExtra];
        ClampLevels(state);
        break;
    case kInkStyleScaledLevel:
    case kInkStyle3DLevel:
        SetLevel(state, state.nSelected, ParamLevel(p, state.nSelected));
        ClampLevels(state);
        break;
    case kInkStyleScaledWarning:
    case kInkStyle3DWarning:
        SetLevel(state, state.nSelected, ParamLevel(p, state.nSelected));
        // The warning styles also take bText from the flag, so a flag of 0 hides the text.
        state.bText = p.anValue[kParamFlag];
        ClampLevels(state);
        break;
    case kInkStyleScaledError:
        SetLevel(state, state.nSelected, 0);
        break;
    case kInkStyleNoText:
        state.bText = 0;
        break;
    case kInkStyleScaledMark:
    case kInkStyle3DMark:
        SetLevel(state, state.nSelected, ParamLevel(p, state.nSelected));
        TakeMark(state, p);
        ClampLevels(state);
        break;
    case kInkStyleSingleMark:
        SetLevel(state, kInkBlack, p.anValue[kInkBlack]);
        TakeMark(state, p);
        ClampLevels(state);
        break;
    case kInkStyleCartridgeMark:
        for (int kind = 2; kind <= last; ++kind)
            SetLevel(state, kind, p.anValue[kind]);
        TakeMark(state, p);
        ClampLevels(state);
        break;
    case kInkStyle3DError:
        // The 3D error shows a level of 1, where the other error styles use 0.
        SetLevel(state, state.nSelected, 1);
        break;
    case kInkStyleBackColor:
        state.bOpaque = 1;
        // The kind slot carries a COLORREF here. An opaque meter is invalidated on its own, not
        // through its parent.
        state.crBack = static_cast<COLORREF>(p.anValue[kParamKind]);
        break;
    case kInkStyleAlternateBlack:
        state.bAlternateBlack = 1;
        break;
    default: // 4 and above 27: nothing
        break;
    }
}

int InkMeterDisplayLevel(const InkMeterState& state)
{
    const int style = state.nStyle;
    switch (InkMeterPictureOf(style)) {
    case kPictureCartridge:
        // Example: set 2 with cyan 40 and light cyan 25 shows 25.
        if (state.nKind == 2 || state.nKind == 3) {
            // The ink and its light shade: cyan and light cyan, magenta and
            // light magenta.
            const int ink = InkMeterLevel(state, state.nKind);
            const int light = InkMeterLevel(state, state.nKind + 3);
            return ink < light ? ink : light;
        }
        // Otherwise the minimum runs from kind 2 up to the set number: set 4 takes the lowest of
        // kinds 2, 3 and 4.
        if (state.nKind == 5 || state.nKind == 8)
            return MinimumLevel(state, 2, 5);
        // Sets outside the table have no levels of their own.
        if (state.nKind < 2 || state.nKind > kInkKindCount)
            return 0;
        return MinimumLevel(state, 2, state.nKind);
    case kPictureTank:
        // Single styles show black, tank styles the set's own kind, and the scaled styles the
        // selected kind.
        if ((style >= kInkStyleSingleSetup && style <= kInkStyleSingleError) || style == kInkStyleSingleMark)
            return InkMeterLevel(state, kInkBlack);
        if (style >= kInkStyleTankSetup && style <= kInkStyleTankError)
            return InkMeterLevel(state, state.nKind);
        return InkMeterLevel(state, state.nSelected);
    case kPictureTank3D:
        return InkMeterLevel(state, state.nSelected);
    default:
        return 0;
    }
}

InkMeterPicture InkMeterPictureOf(int style)
{
    // The families are tested as ranges of style numbers, so any number between a family's bounds
    // belongs to that picture.
    if ((style >= kInkStyleCartridgeSetup && style <= kInkStyleCartridgeError) || style == kInkStyleCartridgeMark)
        return kPictureCartridge;
    if (style >= kInkStyle3DSetup && style <= kInkStyle3DMark)
        return kPictureTank3D;
    if ((style >= kInkStyleSingleSetup && style <= kInkStyleSingleError) ||
        (style >= kInkStyleTankSetup && style <= kInkStyleScaledError) || style == kInkStyleScaledMark ||
        style == kInkStyleSingleMark)
        return kPictureTank;
    // Numbers outside every range draw no meter picture, and InkMeterDisplayLevel then gives 0.
    return kPictureNone;
}

COLORREF InkKindColor(int kind, bool alternateBlack)
{
    switch (kind) {
    case kInkBlack:
        // Only InkMeterInkColor passes alternateBlack, and only for kInkStyleScaledMark.
        return alternateBlack ? RGB(192, 192, 192) : RGB(0, 0, 0);
    case kInkCyan:
        return RGB(0, 255, 255);
    case kInkMagenta:
        return RGB(255, 0, 255);
    case kInkYellow:
        return RGB(255, 255, 0);
    case kInkLightCyan:
        return RGB(128, 255, 255);
    case kInkLightMagenta:
        return RGB(255, 128, 255);
    case kInkDarkYellow:
        return RGB(128, 128, 0);
    case kInkGrey:
        return RGB(128, 128, 128);
    case kInkRed:
        return RGB(255, 0, 80);
    case kInkBlue:
        return RGB(80, 0, 255);
    case kInkSilver:
        return RGB(192, 192, 192);
    case kInkLightGrey:
        return RGB(196, 196, 196);
    default:
        return RGB(0, 0, 0);
    }
}

COLORREF InkMeterInkColor(const InkMeterState& state, int kind)
{
    const int style = state.nStyle;
    const bool single =
        (style >= kInkStyleSingleSetup && style <= kInkStyleSingleError) || style == kInkStyleSingleMark;
    // Single styles draw black whatever kind is asked for.
    COLORREF color = single ? RGB(0, 0, 0) : InkKindColor(kind, style == kInkStyleScaledMark && state.bAlternateBlack);
    const bool inverted = style == kInkStyleScaledMark || style == kInkStyleSingleMark;
    // Inversion turns black into white, grey into (127, 127, 127) and silver into (63, 63, 63); an
    // alternate black (silver) also ends as (63, 63, 63).
    if (inverted && (kind == kInkBlack || kind == kInkDarkYellow || kind == kInkGrey || kind == kInkSilver))
        color = RGB(255 - GetRValue(color), 255 - GetGValue(color), 255 - GetBValue(color));
    return color;
}

bool InkMeterDrawsRamp(const InkMeterState& state)
{
    // Only the scaled mark style leaves out the ramp.
    return state.nStyle != kInkStyleScaledMark;
}

int InkMeterMarkId(const InkMeterState& state)
{
    // A disabled meter shows no mark, whatever its style.
    if (!state.bEnabled)
        return 0;
    switch (state.nStyle) {
    case kInkStyleSingleWarning:
    case kInkStyleCartridgeWarning:
    case kInkStyleTankWarning:
    case kInkStyleScaledWarning:
    case kInkStyle3DWarning:
        return kInkMarkWarningId;
    case kInkStyleSingleError:
    case kInkStyleCartridgeError:
    case kInkStyleTankError:
    case kInkStyleScaledError:
    case kInkStyle3DError:
        return kInkMarkErrorId;
    default:
        // Mark styles show a mark only while bMark is set; nMarkKind 0 gives the warning, anything
        // else the error.
        if (IsMarkStyle(state.nStyle) && state.bMark)
            return state.nMarkKind == 0 ? kInkMarkWarningId : kInkMarkErrorId;
        return 0;
    }
}

bool InkMeterWantsText(const InkMeterState& state)
{
    // bText is cleared by kInkStyleNoText and set from the flag by the warning styles. The 3D
    // warning never shows text.
    if (!state.bText)
        return false;
    return state.nStyle == kInkStyleTankWarning || state.nStyle == kInkStyleScaledWarning ||
           (state.nStyle == kInkStyleCartridgeWarning && (state.nKind == 2 || state.nKind == 3));
}

bool InkMeterUsesGradients(int bitsPerPixel)
{
    // 16 bits per pixel gives true, while 8 (a palette display) gives false.
    return bitsPerPixel > 8;
}

InkMeterState* InkMeterStateOf(HWND window)
{
    // Null before WM_CREATE has stored the block and after WM_DESTROY has cleared it.
    return static_cast<InkMeterState*>(ControlState(window));
}

LRESULT CALLBACK InkMeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched before the switch: messages that arrive before WM_CREATE or after WM_DESTROY find
    // null, so each case checks for it.
    InkMeterState* state = InkMeterStateOf(window);
    switch (message) {
    case WM_CREATE: {
        // Returning -1 makes window creation fail when no memory is left.
        state = static_cast<InkMeterState*>(CreateControlState(window, sizeof(InkMeterState)));
        if (!state)
            return -1;
        InkMeterInitState(*state);
        GetClientRect(window, &state->rcClient);
        state->hPalette = CreateGreyPalette();
        return 0;
    }
    case WM_DESTROY:
        if (state) {
            // The state block is zero-filled memory, never constructed: its
            // palette is a plain handle, taken over here and deleted with it.
            const CGdiObject<HPALETTE> palette(state->hPalette);
            DestroyControlState(window);
        }
        return 0;
    case WM_ENABLE: {
        if (!state)
            break;
        const InkMeterState before = *state;
        state->bEnabled = wParam ? 1 : 0;
        // Disabling zeroes every level, and enabling again leaves them at 0 until the next WM_USER
        // sets them.
        if (!wParam)
            for (int& level : state->anLevel)
                level = 0;
        if (!InkMeterSameLook(before, *state))
            InkMeterInvalidate(window, *state);
        return 0;
    }
    case WM_USER: {
        if (!state)
            return 0;
        const InkMeterState before = *state;
        InkMeterSetData(*state, static_cast<int>(wParam), reinterpret_cast<const InkMeterParam*>(lParam));
        // The same parameters again draw the same picture: nothing to repaint.
        if (!InkMeterSameLook(before, *state))
            InkMeterInvalidate(window, *state);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Only the low 16 bits of the id reach WM_COMMAND, with notification code 0 and the meter
        // as lParam.
        if (state && state->nClickId != -1)
            SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(state->nClickId & 0xFFFF, 0),
                         reinterpret_cast<LPARAM>(window));
        return 0;
    case WM_PAINT:
        if (!state)
            break;
        InkMeterPaint(window, *state);
        return 0;
    default:
        break;
    }
    // Cases that break, such as WM_PAINT without a state, fall through to the default handling,
    // which validates the window.
    return DefWindowProcA(window, message, wParam, lParam);
}
