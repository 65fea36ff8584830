/*
 * Loads an icon at the requested size and draws it at that size. The handle wrapper destroys the
 * icon when the function returns.
 */
#include "IconPlacement.h"
#include "UniqueHandle.h"

void DrawIconResource(HDC dc, HMODULE module, int id, int x, int y, int cx, int cy)
{
    if (!id)
        return;
    const CIconHandle icon(
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id & 0xFFFF), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
    if (icon)
        DrawIconEx(dc, x, y, icon.Get(), cx, cy, 0, nullptr, DI_NORMAL);
}
