#pragma once
// The owner of an image list made by ImageList_Create or ImageList_LoadImage:
// destroyed with its owner. A list given to a list view without
// LVS_SHAREIMAGELISTS is the control's to destroy and is not held here.
// Users link comctl32.
#include "UniqueHandle.h"
#include <windows.h>
#include <commctrl.h>

struct ImageListTraits
{
    using Type = HIMAGELIST;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { ImageList_Destroy(value); }
};

using CImageListHandle = CUniqueHandle<ImageListTraits>;
