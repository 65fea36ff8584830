/*
 * Paints one frame of the ink meter: InkMeterPaint fills a memory canvas with the back colour and
 * draws the picture the style selects. It then copies the canvas to the window, directly when
 * opaque and through CopyKeyed otherwise. The flat tank and cartridge take their geometry from
 * InkMeterTankLayout and draw in a fixed order: scale, front fill, ink line, body frame, cap, then
 * mark and text, each later layer overdrawing earlier ones. Painting also writes the computed
 * fields of InkMeterState, such as height left, ink line, mark id, width and position, and text
 * placement. Mark bitmaps are loaded from the state's module on every paint through
 * CInkMarkBitmaps.
 */
#include "InkMeterPaint.h"
#include "ControlLibrary.h"
#include "GdiScope.h"
#include "PaintTools.h"
#include <cstdio>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kSilver = RGB(192, 192, 192);

// The three mark styles: their empty part is a checker and their outline comes from OutlineColor's
// inverted case.
bool IsInverted(int style)
{
    return style == kInkStyleScaledMark || style == kInkStyleSingleMark || style == kInkStyleCartridgeMark;
}

// Same set as IsScaledStyle in the layout, so the scaled body and the placed mark go together.
bool IsScaled(int style)
{
    return (style >= kInkStyleScaledSetup && style <= kInkStyleScaledError) || style == kInkStyleScaledMark;
}

// The kind whose colour the tank styles draw. The scaled styles show the
// level of their selected kind in the colour of their kind: an owner's meter
// for a cartridge slot selects the slot's level and takes the cartridge's
// colour as its kind.
int TankKind(const InkMeterState& state)
{
    // The single styles always show black, whatever kind the owner set.
    const int style = state.nStyle;
    if ((style >= kInkStyleSingleSetup && style <= kInkStyleSingleError) || style == kInkStyleSingleMark)
        return kInkBlack;
    return state.nKind;
}

COLORREF Complement(COLORREF color)
{
    // Example: cyan RGB(0, 255, 255) becomes RGB(255, 0, 0).
    return RGB(255 - GetRValue(color), 255 - GetGValue(color), 255 - GetBValue(color));
}

// The body's outline: white in the inverted styles (silver on an opaque
// white or black background), else the window text colour.
COLORREF OutlineColor(const InkMeterState& state)
{
    if (!IsInverted(state.nStyle))
        return GetSysColor(COLOR_WINDOWTEXT);
    if (state.bOpaque && (state.crBack == kWhite || state.crBack == kBlack))
        return kSilver;
    return kWhite;
}

void DrawScale(HDC dc, const InkMeterState& state, const InkTankLayout& tank)
{
    // Ticks run from 1 to 4 pixels right of the area's left edge, left of the body, which starts 5
    // in; on an opaque black background they are white.
    const int x0 = tank.rcArea.left + 1;
    const int x1 = tank.rcArea.left + 4;
    COLORREF color = state.bOpaque && state.crBack == kBlack ? kWhite : GetSysColor(COLOR_WINDOWTEXT);
    if (!state.bEnabled) {
        // Engraved: a highlight copy one pixel lower and to the right.
        for (int y : tank.anScaleY)
            DrawLine(dc, x0 + 1, y + 1, x1 + 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        // The shadow copy is drawn after the highlight, so it lies on top where they overlap.
        color = GetSysColor(COLOR_BTNSHADOW);
    }
    for (int y : tank.anScaleY)
        DrawLine(dc, x0, y, x1, y, color);
}

// The cap: an oblique box of depth u on top of the body.
void DrawCap(HDC dc, const InkTankLayout& tank)
{
    const int u = tank.nUnit;
    const int left = tank.nLeft;
    const int right = tank.nRight;
    const int top = tank.nTop;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);

    // A lid u deep with its front edge shifted u left, a front strip 0.6u high below it and a
    // shadow side face on the right slanting up by u; u = 10 gives a strip 6 high.
    const POINT topFace[4] = {{left + u, top}, {right, top}, {right - u, top + u}, {left, top + u}};
    FillPolygon(dc, topFace, 4, face, shadow);
    const POINT frontFace[4] = {
        {left, top + u}, {right - u, top + u}, {right - u, top + u + 6 * u / 10}, {left, top + u + 6 * u / 10}};
    FillPolygon(dc, frontFace, 4, face, shadow);
    const POINT sideFace[4] = {{right - u, top + u}, {right, top}, {right, top + u / 2}, {right - u, top + 3 * u / 2}};
    FillPolygon(dc, sideFace, 4, shadow);
    DrawLine(dc, left, top + u, right - u, top + u, highlight);
    DrawLine(dc, right - u, top + u, right, top, highlight);
    DrawLine(dc, right - u, top + u, right - u, top + 3 * u / 2, highlight);
}

// The part of the front face from left to right: empty above the ink line,
// ink (or the silver ramp) below it.
void FillFront(HDC dc, const InkMeterState& state, const InkTankLayout& tank, int left, int right, COLORREF ink,
               bool ramp, bool checker)
{
    const RECT& body = tank.rcBody;
    const int inkY = tank.nInkLineY;
    const RECT empty = {left, body.top, right, inkY};
    const RECT filled = {left, inkY, right, body.bottom};
    // Disabled: the whole slice is button face, without ink line or ramp.
    if (!state.bEnabled) {
        FillSolid(dc, RECT{left, body.top, right, body.bottom}, GetSysColor(COLOR_BTNFACE));
        return;
    }
    if (checker)
        FillChecker(dc, empty, kBlack, kWhite);
    else
        FillSolid(dc, empty, kWhite);
    // nBody is MulDiv's divisor, so the ramp needs a non-empty body; grey falls by 63 over the
    // body's height from 255 at the bottom, ending near silver. Example: nBody 63, row 21 up gives
    // grey 234.
    if (ramp && tank.nBody > 0) {
        // One-pixel lines from the bottom up, white to silver.
        const CScopedPalette selectPalette(dc, state.hPalette, TRUE);
        for (int y = body.bottom - 1; y >= inkY; --y) {
            const int i = body.bottom - 1 - y;
            const BYTE grey = static_cast<BYTE>((255 - MulDiv(i, 63, tank.nBody)) & 0xFF);
            FillSolid(dc, RECT{left, y, right, y + 1}, PALETTERGB(grey, grey, grey));
        }
    } else {
        FillSolid(dc, filled, ink);
    }
}

void MarkInkLine(HDC dc, const InkTankLayout& tank)
{
    // Only strictly inside the body, so a full or empty tank shows no line; it stops one pixel
    // short of the front face's right edge.
    if (tank.nInkLineY > tank.rcBody.top && tank.nInkLineY < tank.rcBody.bottom)
        DrawLine(dc, tank.nLeft, tank.nInkLineY, tank.nFrontRight - 1, tank.nInkLineY, GetSysColor(COLOR_BTNFACE));
}

// Side face, outline, bevels and shadow around the body.
void DrawBodyFrame(HDC dc, const InkMeterState& state, const InkTankLayout& tank)
{
    const RECT& body = tank.rcBody;
    // A zero-height body draws no frame.
    if (body.bottom <= body.top)
        return;
    const int u = tank.nUnit;
    const int left = tank.nLeft;
    const int front = tank.nFrontRight;
    const int right = tank.nRight;
    const int top = body.top;
    const int last = body.bottom - 1;
    // The ink line clamped to the body's rows, so the side-face split stays inside the body.
    const int inkY = tank.nInkLineY < top ? top : (tank.nInkLineY > last ? last : tank.nInkLineY);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF outline = OutlineColor(state);

    // The side face rises by u to the right: button face above the ink
    // line, shadow below it.
    if (inkY > top) {
        const POINT upper[4] = {{front, top}, {right, top - u}, {right, inkY - u}, {front, inkY}};
        FillPolygon(dc, upper, 4, face);
    }
    if (inkY < last) {
        const POINT lower[4] = {{front, inkY}, {right, inkY - u}, {right, last - u}, {front, last}};
        FillPolygon(dc, lower, 4, shadow);
    }
    // Shadow two pixels below the body and along the side face.
    for (int d = 1; d <= 2; ++d) {
        DrawLine(dc, left + 2, last + d, front + d - 1, last + d, shadow);
        DrawLine(dc, front + d - 1, last + d, right + d - 1, last + d - u, shadow);
    }
    DrawLine(dc, right + 1, top - u + 2, right + 1, last - u + 1, shadow);

    // Outline on the left, bottom and back-right edges, then inner shadow and the highlight front
    // edge, which overdraws the outline at the front-bottom corner.
    DrawLine(dc, left, top, left, last, outline);
    DrawLine(dc, left, last, front, last, outline);
    DrawLine(dc, right, top - u, right, last - u, outline);

    DrawLine(dc, left + 1, top, left + 1, last - 1, shadow);
    DrawLine(dc, left + 1, top + 1, front - 1, top + 1, shadow);
    DrawLine(dc, front, top, right, top - u, shadow);
    if (inkY > top && inkY < last)
        DrawLine(dc, front, inkY, right, inkY - u, shadow);
    DrawLine(dc, front, last, right, last - u, shadow);

    DrawLine(dc, front, top, front, last, highlight);
    // The front edge turns white above the ink line only when the empty part is more than 2 pixels
    // tall.
    if (tank.nInkLineY > top + 2)
        DrawLine(dc, front, top, front, inkY - 1, kWhite);

    // The bottom edge rounded off at the left in the back colour.
    SetPixelV(dc, left, last, state.crBack);
    SetPixelV(dc, left + 1, last, state.crBack);
    SetPixelV(dc, left, last - 1, state.crBack);
}

void DrawPercentText(HDC dc, const RECT& strip, int level, COLORREF back, COLORREF text)
{
    // An empty strip draws nothing, not even its background.
    if (strip.right <= strip.left || strip.bottom <= strip.top)
        return;
    FillSolid(dc, strip, back);
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof(buffer), "%d%%", level);
    const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    // Nine points, one smaller until the text fits the strip.
    for (int points = 9; points >= 1; --points) {
        // A negative height asks for character height in pixels: at 96 pixels per inch, 9 points
        // gives -12. A size whose font cannot be created is skipped.
        CGdiObject<> font(CreateFontA(-MulDiv(points, pixelsPerInch, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                          DEFAULT_PITCH | FF_SWISS, "Arial"));
        if (!font.Get())
            continue;
        CScopedSelect select(dc, font.Get());
        SIZE size = {};
        const bool fits = GetTextExtentPoint32A(dc, buffer, length, &size) && size.cx <= strip.right - strip.left &&
                          size.cy <= strip.bottom - strip.top;
        // At 1 point the text is drawn even if it overflows the strip.
        if (!fits && points > 1)
            continue;
        RECT area = strip;
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(dc, text);
        // The old background mode and text colour are put back for the layers drawn after.
        DrawTextA(dc, buffer, length, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        return;
    }
}

// Marks and text of the flat pictures.
void DrawTankMarks(HDC dc, InkMeterState& state, const InkTankLayout& tank)
{
    const int markId = InkMeterMarkId(state);
    const bool textStyle = state.bEnabled && InkMeterWantsText(state);
    // Cleared first so a paint without mark or text does not keep the previous paint's values.
    state.nMarkBitmapId = 0;
    state.nMarkWidth = 0;
    state.nPlacement = kTextNone;
    // A disabled meter has no mark id and no text, so it returns here.
    if (!markId && !textStyle)
        return;
    CInkMarkBitmaps marks(state, markId);
    const InkMarkInput input = InkMeterMarkInput(state, tank, marks.Sizes());
    InkMeterDrawMarks(dc, state, marks, InkMeterPlaceMark(input), &tank);
}

} // namespace

InkMarkInput InkMeterMarkInput(const InkMeterState& state, const InkTankLayout& tank, const int sizes[kInkMarkSizes])
{
    InkMarkInput input = {};
    for (int i = 0; i < kInkMarkSizes; ++i)
        input.anSize[i] = sizes[i];
    input.rcBody = tank.rcBody;
    input.rcClient = state.rcClient;
    input.nUnit = tank.nUnit;
    input.nInkLineY = tank.nInkLineY;
    input.nHeightLeft = tank.nHeightLeft;
    input.nTankTop = tank.nTop;
    input.bScaled = IsScaled(state.nStyle);
    input.bText = state.bText != 0;
    // False while disabled; bWarning depends on the mark id alone.
    input.bTextStyle = state.bEnabled && InkMeterWantsText(state);
    input.bWarning = InkMeterMarkId(state) == kInkMarkWarningId;
    input.bAnchored = state.bAnchor != 0;
    return input;
}

CInkMarkBitmaps::CInkMarkBitmaps(const InkMeterState& state, int markId) : m_anSize()
{
    // The module is kept as a 64-bit number and turned back into a handle; with no module or no
    // mark id every size stays 0, read as no bitmaps.
    HMODULE module = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(state.hModule));
    if (!module || !markId)
        return;
    for (int i = 0; i < kInkMarkSizes; ++i) {
        // Sizes are 4 ids apart, masks 2 after their picture; a size counts only when both load
        // and the picture's width can be read, else it stays 0.
        const int id = markId + 4 * i;
        m_pictures[i].Reset(LoadBitmapA(module, MAKEINTRESOURCEA(id)));
        m_masks[i].Reset(LoadBitmapA(module, MAKEINTRESOURCEA(id + 2)));
        BITMAP info = {};
        if (m_pictures[i] && m_masks[i] && GetObjectA(m_pictures[i].Get(), sizeof(info), &info))
            m_anSize[i] = info.bmWidth;
    }
}

void CInkMarkBitmaps::Draw(HDC dc, int size, int x, int y) const
{
    for (int i = 0; i < kInkMarkSizes; ++i) {
        // Only a loaded bitmap of exactly the requested size is drawn; size 0 or no match draws
        // nothing.
        if (size <= 0 || m_anSize[i] != size)
            continue;
        CScopedMemoryDC source(dc);
        if (!source.Get())
            return;
        // A monochrome mask lands as black on the mark and white elsewhere.
        const COLORREF oldText = SetTextColor(dc, kBlack);
        const COLORREF oldBack = SetBkColor(dc, kWhite);
        {
            // MERGEPAINT ORs the destination with the inverted mask, whitening the mark's pixels
            // only; SRCAND with the picture, white outside the mark, keeps the background and
            // fills the white hole with the mark.
            CScopedSelect select(source.Get(), m_masks[i].Get());
            BitBlt(dc, x, y, size, size, source.Get(), 0, 0, MERGEPAINT);
        }
        {
            CScopedSelect select(source.Get(), m_pictures[i].Get());
            BitBlt(dc, x, y, size, size, source.Get(), 0, 0, SRCAND);
        }
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
        return;
    }
}

void InkMeterDrawMarks(HDC dc, InkMeterState& state, const CInkMarkBitmaps& marks, const InkMarkPlacement& placement,
                       const InkTankLayout* tank)
{
    const int markId = InkMeterMarkId(state);
    // The mark is recorded only when drawn; the text placement is recorded in any case.
    if (markId && placement.nSize > 0) {
        marks.Draw(dc, placement.nSize, placement.nMarkX, placement.nMarkY);
        state.nMarkBitmapId = markId;
        state.nMarkWidth = placement.nSize;
        state.nMarkY = placement.nMarkY;
    }
    state.nPlacement = placement.nText;
    // A null tank, a disabled meter or a style without text draws no text, even with a place
    // found.
    if (!tank || !state.bEnabled || !InkMeterWantsText(state) || placement.nText == kTextNone)
        return;
    const int level = InkMeterDisplayLevel(state);
    if (placement.nText == kTextUnderCap) {
        // The under-cap strip runs from x = 7 to body.right - u + 1, one past the front face's
        // right edge.
        const int width = tank->rcBody.right - (tank->nUnit + 6);
        DrawPercentText(dc, RECT{7, placement.nTextY, 7 + width, placement.nTextY + kInkTextStrip}, level, kWhite,
                        kBlack);
    } else {
        DrawPercentText(
            dc, RECT{state.rcClient.left, placement.nTextY, state.rcClient.right, placement.nTextY + kInkTextStrip},
            level, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT));
    }
}

void InkMeterPaintTank(HDC dc, InkMeterState& state)
{
    // The display level goes into the layout first, since the ink line decides both the fill and
    // the mark placement.
    const InkTankLayout tank = InkMeterTankLayout(state.rcClient, state.nStyle, state.nHeightPercent,
                                                  state.bAnchor != 0, InkMeterDisplayLevel(state));
    state.nHeightLeft = tank.nHeightLeft;
    state.nInkLineY = tank.nInkLineY;
    const int kind = TankKind(state);
    const COLORREF ink = InkMeterInkColor(state, kind);
    // Only the silver kind can draw the grey ramp, and only where the style allows it.
    const bool ramp = kind == kInkSilver && InkMeterDrawsRamp(state);
    const bool checker = state.nStyle == kInkStyleScaledMark || state.nStyle == kInkStyleSingleMark;

    // Frame and cap come after the fill so their edges cover its borders; marks and text come
    // last, on top.
    DrawScale(dc, state, tank);
    FillFront(dc, state, tank, tank.nLeft, tank.nFrontRight, ink, ramp, checker);
    if (state.bEnabled)
        MarkInkLine(dc, tank);
    DrawBodyFrame(dc, state, tank);
    DrawCap(dc, tank);
    DrawTankMarks(dc, state, tank);
}

void InkMeterPaintCartridge(HDC dc, InkMeterState& state)
{
    const InkTankLayout tank = InkMeterTankLayout(state.rcClient, state.nStyle, state.nHeightPercent,
                                                  state.bAnchor != 0, InkMeterDisplayLevel(state));
    state.nHeightLeft = tank.nHeightLeft;
    state.nInkLineY = tank.nInkLineY;
    // In the cartridge mark style black and dark yellow stripes are complemented and the empty
    // parts checkered.
    const bool inverted = state.nStyle == kInkStyleCartridgeMark;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const RECT& body = tank.rcBody;

    DrawScale(dc, state, tank);
    CartridgeStripes stripes;
    // nKind is the cartridge set here; an unknown set draws no stripes and no ink line, only
    // scale, frame, cap and marks.
    if (CartridgeSetStripes(state.nKind, stripes)) {
        for (int i = 0; i < stripes.nCount; ++i) {
            const int left = CartridgeStripeEdge(stripes, i, tank.nLeft, tank.nFrontRight);
            const int right = CartridgeStripeEdge(stripes, i + 1, tank.nLeft, tank.nFrontRight);
            const int kind = stripes.anKind[i];
            COLORREF ink = InkKindColor(kind, false);
            if (inverted && (kind == kInkBlack || kind == kInkDarkYellow))
                ink = Complement(ink);
            FillFront(dc, state, tank, left, right, ink, false, inverted);
            // Shadow on each stripe's left and highlight on its right; stripes under 2 pixels wide
            // get neither.
            if (right - left >= 2 && body.bottom > body.top) {
                DrawLine(dc, right - 1, body.top, right - 1, body.bottom - 1, highlight);
                DrawLine(dc, left, body.top, left, body.bottom - 1, shadow);
            }
        }
        if (state.bEnabled)
            MarkInkLine(dc, tank);
    }
    DrawBodyFrame(dc, state, tank);
    // Ticks under the body at the inner stripe edges; after a rejected set nTicks is 0, so none
    // are drawn.
    for (int i = 1; i <= stripes.nTicks; ++i) {
        const int x = CartridgeStripeEdge(stripes, i, tank.nLeft, tank.nFrontRight);
        DrawLine(dc, x, body.bottom, x, body.bottom + 1, GetSysColor(COLOR_WINDOWTEXT));
    }
    DrawCap(dc, tank);
    DrawTankMarks(dc, state, tank);
}

void InkMeterPaint(HWND window, InkMeterState& state)
{
    CScopedPaint paint(window);
    HDC dc = paint.Get();
    if (!dc)
        return;
    // The canvas has the size of the client rectangle taken at WM_CREATE.
    const int width = state.rcClient.right - state.rcClient.left;
    const int height = state.rcClient.bottom - state.rcClient.top;
    CMemoryCanvas canvas(dc, width, height);
    HDC memory = canvas.Get();
    if (!memory)
        return;
    {
        // Pen and brush both in the back colour, so the rectangle's border matches its fill.
        CGdiObject<> brush(CreateSolidBrush(state.crBack));
        CGdiObject<> pen(CreatePen(PS_SOLID, 1, state.crBack));
        CScopedSelect selectBrush(memory, brush.Get());
        CScopedSelect selectPen(memory, pen.Get());
        Rectangle(memory, 0, 0, width, height);
    }
    switch (InkMeterPictureOf(state.nStyle)) {
    case kPictureTank:
        InkMeterPaintTank(memory, state);
        break;
    case kPictureCartridge:
        InkMeterPaintCartridge(memory, state);
        break;
    case kPictureTank3D:
        InkMeterPaintTank3D(memory, state);
        break;
    default: // 4, 17, 26, 27 and above: the background only
        break;
    }

    // Selected and realized on the window DC before the copy, so the ramp's palette greys map to
    // the palette on palette displays.
    const CScopedPalette selectPalette(dc, state.hPalette, TRUE);
    RealizePalette(dc);
    // Opaque meters copy the whole canvas; the others go through CopyKeyed, the back colour being
    // the key.
    if (state.bOpaque)
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    else
        CopyKeyed(dc, memory, width, height);
}
