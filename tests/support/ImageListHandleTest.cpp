// The owner of an image list: the list (and the bitmap it draws from) goes
// with its owner or when the owner is given another list; Release hands it
// over whole.
#include "ImageListHandle.h"
#include <gtest/gtest.h>

namespace {

// A list of one picture; its image bitmap in *bitmap.
HIMAGELIST NewList(HBITMAP* bitmap)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
    if (!list)
        return nullptr;
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION); // shared
    IMAGEINFO info = {};
    if (ImageList_AddIcon(list, icon) != 0 || !ImageList_GetImageInfo(list, 0, &info)) {
        ImageList_Destroy(list);
        return nullptr;
    }
    *bitmap = info.hbmImage;
    return list;
}

bool IsGdiObject(HGDIOBJ object)
{
    return GetObjectType(object) != 0;
}

TEST(ImageListHandleTest, ListDestroyedWithItsOwnerAndOnReset)
{
    HBITMAP firstBitmap = nullptr;
    HBITMAP secondBitmap = nullptr;
    HIMAGELIST first = NewList(&firstBitmap);
    HIMAGELIST second = NewList(&secondBitmap);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(IsGdiObject(firstBitmap) && IsGdiObject(secondBitmap));
    {
        CImageListHandle owner(first);
        owner.Reset(second);
        EXPECT_FALSE(IsGdiObject(firstBitmap)) << "Reset with another list destroys the first";
        EXPECT_TRUE(IsGdiObject(secondBitmap));
        EXPECT_EQ(1, ImageList_GetImageCount(owner.Get()));
    }
    EXPECT_FALSE(IsGdiObject(secondBitmap)) << "the destructor destroys the list";
}

TEST(ImageListHandleTest, ReleaseHandsTheListOverWhole)
{
    HBITMAP bitmap = nullptr;
    HIMAGELIST list = NewList(&bitmap);
    ASSERT_NE(nullptr, list);
    HIMAGELIST released = nullptr;
    {
        CImageListHandle owner(list);
        released = owner.Release();
        EXPECT_FALSE(owner.IsValid());
    }
    EXPECT_EQ(list, released);
    EXPECT_TRUE(IsGdiObject(bitmap));
    EXPECT_EQ(1, ImageList_GetImageCount(released));
    EXPECT_TRUE(ImageList_Destroy(released));
    EXPECT_FALSE(IsGdiObject(bitmap));
}

} // namespace
