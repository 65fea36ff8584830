// The isometric tank of styles 21 to 25.
#include "GdiScope.h"
#include "InkMeterPaint.h"
#include "PaintTools.h"

namespace {

// Grey used for every frame, the side lines, the arc round the filler and the odd lines of striped
// fills.
const COLORREF kOutline = RGB(155, 155, 155);

// Adds 150 to a channel and caps it at 255, so 100 becomes 250 and 200 becomes 255; this gives the
// light end of the gradients.
BYTE Lighter(BYTE channel)
{
    return static_cast<BYTE>(channel + 150 > 255 ? 255 : channel + 150);
}

// Maps 0..255 into 50..205 (0 gives 50, 255 gives 205), pulling every channel towards grey for the
// muted picture of style 25.
BYTE Muted(BYTE channel)
{
    return static_cast<BYTE>(channel * 155 / 255 + 50);
}

// Per-channel linear mix: step 0 gives from, step == steps gives to. Integer division truncates,
// so from 250 to 100 at step 1 of 4 gives 250 + (-150 * 1 / 4) = 213. steps of 0 or less returns
// to, with no division.
COLORREF Blend(COLORREF from, COLORREF to, int step, int steps)
{
    if (steps <= 0)
        return to;
    auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * step / steps); };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

// Inclusive bounding box: right and bottom are the largest coordinates, not one past them; count
// must be at least 1, since points[0] is read unconditionally.
RECT Bounds(const POINT* points, int count)
{
    RECT bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        if (points[i].x < bounds.left)
            bounds.left = points[i].x;
        if (points[i].x > bounds.right)
            bounds.right = points[i].x;
        if (points[i].y < bounds.top)
            bounds.top = points[i].y;
        if (points[i].y > bounds.bottom)
            bounds.bottom = points[i].y;
    }
    return bounds;
}

// A face filled from the light shade to the ink colour, through a clipping
// region of the face: along the diagonal (lines of x + y constant) or from
// top to bottom. striped: every other line in the outline grey.
void FillGradient(HDC dc, const POINT* face, int count, COLORREF light, COLORREF ink, bool diagonal, bool striped)
{
    // When the region cannot be made, the face is left unfilled, showing whatever was drawn
    // before.
    CGdiObject<> region(CreatePolygonRgn(face, count, WINDING));
    if (!region.Get())
        return;
    SelectClipRgn(dc, static_cast<HRGN>(region.Get()));
    const RECT box = Bounds(face, count);
    const int width = box.right - box.left + 1;
    const int height = box.bottom - box.top + 1;
    // Width and height count both edges. Diagonal lines keep x + y constant (slope -1), so
    // sweeping k over width + height moves from the line through the top-left corner to one past
    // the bottom-right corner; vertical fills need only height steps.
    const int steps = diagonal ? width + height : height;
    for (int k = 0; k <= steps; ++k) {
        // With striped, odd lines are grey and even lines carry the blend, so the gradient still
        // shows through the stripes.
        const COLORREF color = striped && (k & 1) ? kOutline : Blend(light, ink, k, steps);
        if (diagonal)
            DrawLine(dc, box.left + k, box.top, box.left + k - height, box.top + height, color);
        else
            DrawLine(dc, box.left, box.top + k, box.right, box.top + k, color);
    }
    // Removes any clip region from the context, not just this face's, so a caller's own clip
    // region does not survive this call.
    SelectClipRgn(dc, nullptr);
}

} // namespace

// Works out the displayed level and the isometric layout for it, picks the ink, empty and light
// colours, draws the empty box, the ink inside it, the outlines and the filler opening, then
// places the style's mark with no flat-tank layout.
void InkMeterPaintTank3D(HDC dc, InkMeterState& state)
{
    const int level = InkMeterDisplayLevel(state);
    const InkTank3DLayout tank = InkMeterTank3DLayout(state.rcClient, level);
    state.nInkLineY = tank.inkTop[0].y;
    const bool muted = state.nStyle == kInkStyle3DMark;
    // A disabled control draws its ink in the button face colour; style 25 then mutes whichever
    // colour was chosen.
    COLORREF ink = state.bEnabled ? InkMeterInkColor(state, state.nKind) : GetSysColor(COLOR_BTNFACE);
    if (muted)
        ink = RGB(Muted(GetRValue(ink)), Muted(GetGValue(ink)), Muted(GetBValue(ink)));
    const COLORREF empty = muted ? RGB(200, 200, 200) : RGB(255, 255, 255);
    const COLORREF light = RGB(Lighter(GetRValue(ink)), Lighter(GetGValue(ink)), Lighter(GetBValue(ink)));
    // Gradients need an enabled control and a colour depth, bits per pixel times planes, that
    // InkMeterUsesGradients accepts; otherwise the ink faces are flat.
    const bool gradients =
        state.bEnabled && InkMeterUsesGradients(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES));

    // A box of no height draws no tank at all, but the mark below is still reset and placed.
    if (tank.nBoxHeight > 0) {
        // The empty volume, then the ink in it, seen through its walls.
        FillPolygon(dc, tank.front, 4, empty);
        FillPolygon(dc, tank.side, 4, empty);
        FillPolygon(dc, tank.top, 4, empty);
        if (tank.nInkHeight > 0) {
            if (gradients) {
                // Front and side shade along the diagonal; the ink surface on top shades from top
                // to bottom.
                FillGradient(dc, tank.inkFront, 4, light, ink, true, muted);
                FillGradient(dc, tank.inkSide, 4, light, ink, true, muted);
                FillGradient(dc, tank.inkTop, 4, light, ink, false, muted);
            } else {
                FillPolygon(dc, tank.inkFront, 4, ink);
                FillPolygon(dc, tank.inkSide, 4, ink);
                FillPolygon(dc, tank.inkTop, 4, ink);
            }
            FramePolygon(dc, tank.inkTop, 4, kOutline);
        }
        for (const auto& line : tank.sideLines)
            DrawLine(dc, line[0].x, line[0].y, line[1].x, line[1].y, kOutline);
        FramePolygon(dc, tank.front, 4, kOutline);
        FramePolygon(dc, tank.side, 4, kOutline);
        FramePolygon(dc, tank.top, 4, kOutline);

        // The filler opening on the lid.
        {
            // An ink-coloured outer ellipse with an empty-coloured inner one leaves a ring in the
            // ink colour.
            CGdiObject<> outerBrush(CreateSolidBrush(ink));
            CGdiObject<> innerBrush(CreateSolidBrush(empty));
            CGdiObject<> outerPen(CreatePen(PS_SOLID, 1, ink));
            CGdiObject<> innerPen(CreatePen(PS_SOLID, 1, empty));
            {
                CScopedSelect brush(dc, outerBrush.Get());
                CScopedSelect pen(dc, outerPen.Get());
                Ellipse(dc, tank.rcFiller.left, tank.rcFiller.top, tank.rcFiller.right, tank.rcFiller.bottom);
            }
            {
                CScopedSelect brush(dc, innerBrush.Get());
                CScopedSelect pen(dc, innerPen.Get());
                Ellipse(dc, tank.rcFillerInner.left, tank.rcFillerInner.top, tank.rcFillerInner.right,
                        tank.rcFillerInner.bottom);
            }
            // The two arcs run between the left and right ends of the middle line in opposite
            // order, so together they trace the whole outer ellipse in grey; at level 0 the ring
            // has no grey edge.
            if (level != 0) {
                CGdiObject<> arcPen(CreatePen(PS_SOLID, 1, kOutline));
                CScopedSelect pen(dc, arcPen.Get());
                const RECT& r = tank.rcFiller;
                const int middle = (r.top + r.bottom) / 2;
                Arc(dc, r.left, r.top, r.right, r.bottom, r.left, middle, r.right, middle);
                Arc(dc, r.left, r.top, r.right, r.bottom, r.right, middle, r.left, middle);
            }
        }
    }

    const int markId = InkMeterMarkId(state);
    // Mark fields are cleared before the early return, so a style without a mark leaves no
    // placement from an earlier paint in the state.
    state.nMarkBitmapId = 0;
    state.nMarkWidth = 0;
    state.nPlacement = kTextNone;
    if (!markId)
        return;
    CInkMarkBitmaps marks(state, markId);
    InkMeterDrawMarks(dc, state, marks, InkMeterPlaceMark3D(marks.Sizes(), state.rcClient), nullptr);
}
