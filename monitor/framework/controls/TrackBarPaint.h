#pragma once
// Painting of the track bar: channel, ticks, mark and thumb drawn into a
// memory bitmap filled with the key colour and copied over the parent's
// background in one step.
#include "TrackBar.h"
#include <windows.h>

// WM_PAINT.
void TrackBarPaint(HWND window, const TrackBarState& state);
// The picture, drawn into dc (the memory bitmap) of the client size.
void TrackBarDraw(HDC dc, const TrackBarState& state, const RECT& client);
