#pragma once
// Painting of the ink meter: the picture of the current style is drawn into
// a memory bitmap filled with the back colour and copied to the window in
// one step (transparently over the parent unless opaque).
#include "InkMeter.h"
#include "InkMeterLayout.h"
#include "UniqueHandle.h"
#include <windows.h>

// WM_PAINT.
void InkMeterPaint(HWND window, InkMeterState& state);

// The pictures, drawn into dc (the memory bitmap, client coordinates).
void InkMeterPaintTank(HDC dc, InkMeterState& state);
void InkMeterPaintCartridge(HDC dc, InkMeterState& state);
void InkMeterPaintTank3D(HDC dc, InkMeterState& state);

// The mark bitmaps of a mark id in the state's mark module, four sizes
// largest first; a size is 0 when its picture or mask is missing.
class CInkMarkBitmaps
{
public:
    CInkMarkBitmaps(const InkMeterState& state, int markId);
    CInkMarkBitmaps(const CInkMarkBitmaps&) = delete;
    CInkMarkBitmaps& operator=(const CInkMarkBitmaps&) = delete;

    const int* Sizes() const { return m_anSize; }
    // Draws the picture of size at (x, y): its mask with MERGEPAINT, then
    // the picture with SRCAND. Nothing when that size is missing.
    void Draw(HDC dc, int size, int x, int y) const;

private:
    CGdiObject<HBITMAP> m_pictures[kInkMarkSizes];
    CGdiObject<HBITMAP> m_masks[kInkMarkSizes];
    int m_anSize[kInkMarkSizes];
};

// What the flat pictures' placement of mark and text starts from.
InkMarkInput InkMeterMarkInput(const InkMeterState& state, const InkTankLayout& tank, const int sizes[kInkMarkSizes]);

// Draws the mark (and, for the styles that have it, the percentage text) of
// a placement, and records the placement in the state.
void InkMeterDrawMarks(HDC dc, InkMeterState& state, const CInkMarkBitmaps& marks, const InkMarkPlacement& placement,
                       const InkTankLayout* tank);
