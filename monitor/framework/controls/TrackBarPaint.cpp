/*
 * Paints the track bar off screen: TrackBarPaint makes a memory canvas of the client size,
 * TrackBarDraw fills it with the control key colour and draws the channel, the ticks with the
 * mark, the thumb and, when focused, a dotted frame, and CopyKeyed copies the canvas onto the
 * window. Every coordinate comes from TrackBarState alone (margins, usable width, base line,
 * reductions, thumb centre) and from TrackBarPositionX, so the layout must be up to date before a
 * paint.
 */
#include "TrackBarPaint.h"
#include "ControlLibrary.h"
#include "GdiScope.h"
#include "PaintTools.h"

namespace {

// A recessed groove two pixels wider than the usable width on each side and spanning nBaseY-2 to
// nBaseY+1: shadow on top and left, highlight on bottom and right, and a window-text line just
// inside the top. With nLeftMargin 6 and nUsableWidth 100 it runs from x 4 to 108.
void DrawChannel(HDC dc, const TrackBarState& state)
{
    const int left = state.nLeftMargin - 2;
    const int right = state.nLeftMargin + state.nUsableWidth + 2;
    const int top = state.nBaseY - 2;
    const int bottom = state.nBaseY + 1;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    DrawLine(dc, left, top, right - 1, top, shadow);
    DrawLine(dc, left, top, left, bottom - 1, shadow);
    DrawLine(dc, left, bottom, right, bottom, highlight);
    DrawLine(dc, right, top, right, bottom, highlight);
    DrawLine(dc, left + 1, top + 1, right - 1, top + 1, GetSysColor(COLOR_WINDOWTEXT));
}

// A vertical line below the channel at the position's pixel, from nBaseY+14 to nBaseY+reach, both
// lifted by anReduction[2] in the small layout; a reach of 18 makes the mark one pixel longer than
// a tick.
void DrawTick(HDC dc, const TrackBarState& state, int position, int reach)
{
    const int x = TrackBarPositionX(state, position);
    const int top = state.nBaseY + 14 - state.anReduction[2];
    DrawLine(dc, x, top, x, state.nBaseY + reach - state.anReduction[2], GetSysColor(COLOR_WINDOWTEXT));
}

// Ticks fall on values divisible by the frequency, counted from 0 rather than from the minimum:
// minimum 0, maximum 10 and frequency 3 give ticks at 0, 3, 6 and 9, then both ends are drawn
// whether or not ticks are on.
void DrawTicks(HDC dc, const TrackBarState& state)
{
    // A frequency of 0 or less leaves only the ends.
    if (state.bTicks && state.nTickFrequency > 0)
        for (int i = state.nMinimum; i < state.nMaximum; ++i)
            if (i % state.nTickFrequency == 0)
                DrawTick(dc, state, i, 17);
    DrawTick(dc, state, state.nMinimum, 17);
    DrawTick(dc, state, state.nMaximum, 17);
    // Only a mark above 0 and at most the maximum gets the longer tick, so -1 draws nothing.
    if (state.nMark > 0 && state.nMark <= state.nMaximum)
        DrawTick(dc, state, state.nMark, 18);
}

// A pentagon pointing down at the thumb's position.
void DrawThumb(HDC dc, const TrackBarState& state)
{
    // The shoulder sits half the width above the tip, so the lower sides slope at 45 degrees:
    // nThumbX 50, nBaseY 20 and no reductions give left 45, right 55, top 12, tip 32, shoulder 27.
    const int x = state.nThumbX;
    const int left = x - 5 + state.anReduction[0];
    const int right = x + 5 - state.anReduction[0];
    const int top = state.nBaseY - 8 + state.anReduction[1];
    const int tip = state.nBaseY + 12 - state.anReduction[2];
    const int shoulder = tip - (right - left) / 2;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_WINDOWTEXT);

    const POINT outline[5] = {{left, top}, {right, top}, {right, shoulder}, {x, tip}, {left, shoulder}};
    // A disabled or dragged thumb is filled with a checker clipped to the pentagon; when the
    // region cannot be made it gets no fill, only its edges.
    if (state.bEnabled && !state.bDragging) {
        FillPolygon(dc, outline, 5, face);
    } else {
        CGdiObject<> region(CreatePolygonRgn(outline, 5, WINDING));
        if (region.Get()) {
            SelectClipRgn(dc, static_cast<HRGN>(region.Get()));
            FillChecker(dc, RECT{left, top, right + 1, tip + 1}, face, highlight);
            // The clip is removed before the edges, which would otherwise lose their outer pixels.
            SelectClipRgn(dc, nullptr);
        }
    }
    // Bevel: highlight and face on the upper left, dark and shadow on the lower right, giving a
    // raised look.
    DrawLine(dc, left, shoulder, left, top, highlight);
    DrawLine(dc, left, top, right - 1, top, highlight);
    DrawLine(dc, left, shoulder, x - 1, tip - 1, highlight);
    DrawLine(dc, left + 1, shoulder, left + 1, top + 1, face);
    DrawLine(dc, left + 1, top + 1, right - 2, top + 1, face);
    DrawLine(dc, right, top, right, shoulder, dark);
    DrawLine(dc, right, shoulder, x, tip, dark);
    DrawLine(dc, right - 1, top + 1, right - 1, shoulder, shadow);
    DrawLine(dc, right - 1, shoulder, x, tip - 1, shadow);
}

} // namespace

void TrackBarDraw(HDC dc, const TrackBarState& state, const RECT& client)
{
    // The key colour marks every pixel not drawn below.
    FillSolid(dc, client, kControlKeyColor);
    DrawChannel(dc, state);
    DrawTicks(dc, state);
    DrawThumb(dc, state);
    if (state.bFocused) {
        // The pen is declared before its selection, so it is deselected before it is deleted; the
        // null brush and transparent mode keep the picture inside the frame and between its dots.
        CGdiObject<> pen(CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT)));
        CScopedSelect selectPen(dc, pen.Get());
        CScopedSelect selectBrush(dc, GetStockObject(NULL_BRUSH));
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SetBkMode(dc, oldMode);
    }
}

void TrackBarPaint(HWND window, const TrackBarState& state)
{
    CScopedPaint paint(window);
    HDC dc = paint.Get();
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(window, &client);
    // Drawing to the canvas first puts the whole picture on screen in one copy; without a DC or a
    // canvas nothing is drawn.
    CMemoryCanvas canvas(dc, client.right, client.bottom);
    if (!canvas.Get())
        return;
    TrackBarDraw(canvas.Get(), state, client);
    CopyKeyed(dc, canvas.Get(), client.right, client.bottom);
}
