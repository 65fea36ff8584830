#include "IconPlacement.h"

void DrawIconResource(HDC dc, HMODULE module, int id, int x, int y, int cx, int cy)
{
    if (!id)
        return;
    HICON icon =
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id & 0xFFFF), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    if (!icon)
        return;
    DrawIconEx(dc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
}
