/*
 * Small GDI drawing helpers that each set the context's stock DC pen and DC brush to the requested
 * colour for one step. CDcColors selects both stock objects through scoped selections, which put
 * back the earlier pen and brush when the step ends. CMemoryCanvas ties a memory context, a
 * compatible bitmap and its selection together for off-screen drawing.
 */
#include "PaintTools.h"

namespace {

// The DC pen and DC brush in the colours given, for the life of the object.
class CDcColors
{
public:
    // The stock objects are selected first and only then coloured. The DC pen and brush colours
    // set here stay on the context after the object goes; only the selections are undone.
    CDcColors(HDC dc, COLORREF pen, COLORREF brush)
        : m_pen(dc, GetStockObject(DC_PEN)), m_brush(dc, GetStockObject(DC_BRUSH))
    {
        SetDCPenColor(dc, pen);
        SetDCBrushColor(dc, brush);
    }

private:
    CScopedSelect m_pen;
    CScopedSelect m_brush;
};

} // namespace

// An empty or inverted rectangle draws nothing. FillRect takes the brush directly, so nothing is
// selected; the earlier DC brush colour is put back afterwards.
void FillSolid(HDC dc, const RECT& rect, COLORREF color)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const COLORREF old = SetDCBrushColor(dc, color);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, old);
}

void DrawLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color)
{
    CDcColors colors(dc, color, color);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // LineTo stops one pixel short of its end point; the extra pixel makes the line include (x1,
    // y1).
    SetPixelV(dc, x1, y1, color);
}

void FillPolygon(HDC dc, const POINT* points, int count, COLORREF fill, COLORREF outline)
{
    // With CLR_INVALID the pen takes the fill colour, so the edges blend into the fill.
    CDcColors colors(dc, outline == CLR_INVALID ? fill : outline, fill);
    Polygon(dc, points, count);
}

void FramePolygon(HDC dc, const POINT* points, int count, COLORREF color)
{
    CDcColors colors(dc, color, color);
    // Starting at the last point lets the loop close the outline back to the first; count must be
    // at least 1.
    MoveToEx(dc, points[count - 1].x, points[count - 1].y, nullptr);
    for (int i = 0; i < count; ++i)
        LineTo(dc, points[i].x, points[i].y);
}

void FillChecker(HDC dc, const RECT& rect, COLORREF foreground, COLORREF background)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Monochrome bitmap rows are word-aligned, so each row is one WORD whose first byte holds the
    // eight pixels.
    static const WORD kRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    CGdiObject<> pattern(CreateBitmap(8, 8, 1, 1, kRows));
    CGdiObject<> brush(pattern.Get() ? CreatePatternBrush(static_cast<HBITMAP>(pattern.Get())) : nullptr);
    // When the bitmap or the brush cannot be made, the rectangle is filled plainly with the
    // background colour.
    if (!brush.Get()) {
        FillSolid(dc, rect, background);
        return;
    }
    // A monochrome pattern takes the context's text colour for its clear
    // bits and the background colour for its set bits.
    const COLORREF oldText = SetTextColor(dc, foreground);
    const COLORREF oldBack = SetBkColor(dc, background);
    FillRect(dc, &rect, static_cast<HBRUSH>(brush.Get()));
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

// A width or height of zero or less makes no bitmap, so Get() returns null.
CMemoryCanvas::CMemoryCanvas(HDC compatible, int width, int height)
    : m_dc(compatible),
      m_bitmap(width > 0 && height > 0 ? CreateCompatibleBitmap(compatible, width, height) : nullptr),
      m_select(m_dc.Get(), m_bitmap.Get()), m_width(width), m_height(height)
{
}
