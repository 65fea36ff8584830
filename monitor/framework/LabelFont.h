#pragma once
// The font of the labels and owner-drawn buttons: a Swiss face at a point
// size for the resolution of a window's device context, proof quality,
// default character set.
#include <windows.h>

// Height -MulDiv(points, LOGPIXELSY of the window's DC, 72); the caller owns
// the font. Null when it cannot be made.
HFONT CreateLabelFont(HWND window, int points, int weight, BOOL underline, LPCWSTR face);
