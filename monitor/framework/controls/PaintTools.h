#pragma once
// Drawing steps shared by the ink meter and the track bar. Each draws with
// the context's DC pen and DC brush (set per step to the colour given) and
// puts the previous pen and brush back.
#include "GdiScope.h"
#include <windows.h>

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// A line from (x0, y0) to (x1, y1), the end point included.
void DrawLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);
// A filled polygon; its edges in outline, or in the fill colour when
// outline is CLR_INVALID.
void FillPolygon(HDC dc, const POINT* points, int count, COLORREF fill, COLORREF outline = CLR_INVALID);
// A polygon's edges only.
void FramePolygon(HDC dc, const POINT* points, int count, COLORREF color);
// Fills rect with a 50 % checkerboard (rows alternating 0xAA and 0x55) of
// foreground and background.
void FillChecker(HDC dc, const RECT& rect, COLORREF foreground, COLORREF background);

// A memory context with a bitmap of width x height compatible with another
// context (the window's), selected until the object goes; Get() is null when
// either could not be made.
class CMemoryCanvas
{
public:
    CMemoryCanvas(HDC compatible, int width, int height);
    CMemoryCanvas(const CMemoryCanvas&) = delete;
    CMemoryCanvas& operator=(const CMemoryCanvas&) = delete;

    HDC Get() const { return m_bitmap ? m_dc.Get() : nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    // In this order: the bitmap is selected out before it is deleted, and
    // the context goes last.
    CScopedMemoryDC m_dc;
    CGdiObject<HBITMAP> m_bitmap;
    CScopedSelect m_select;
    int m_width;
    int m_height;
};
