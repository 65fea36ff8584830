#pragma once
// An icon drawn over a control: resource id, position, size and whether it
// blinks (six 32-bit fields, as the owners fill them).
#include <windows.h>

struct IconPlacement
{
    int nIconId; // icon (group) resource id; 0 = none
    int x;
    int y;
    int cx; // size the icon is loaded and drawn at
    int cy;
    int bBlink; // non-zero: shown and hidden on each tick
};

// Loads icon id of module at cx x cy (LoadImageW, LR_DEFAULTCOLOR), draws it
// at (x, y) at that size and destroys it. Nothing when it cannot be loaded.
void DrawIconResource(HDC dc, HMODULE module, int id, int x, int y, int cx, int cy);
