/*
 * Scales a point size to pixels at the window's vertical resolution and creates the font. The
 * negative height selects the character height.
 */
#include "LabelFont.h"
#include "GdiScope.h"

HFONT CreateLabelFont(HWND window, int points, int weight, BOOL underline, LPCWSTR face)
{
    int height = 0;
    {
        CScopedDC dc(window);
        // Without a DC the height is 0, which lets GDI choose a default height.
        height = MulDiv(points, dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0, 72);
    }
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SWISS, face);
}
