// The owners of Windows objects: each closes what it holds once, on every
// way out (destruction, Reset with another object, a move over it), and
// Release hands the object over unclosed.
#include "UniqueHandle.h"
#include <gtest/gtest.h>
#include <utility>

namespace {

// True while the handle is still open in this process. GetHandleInformation fails on a closed
// handle, which is how the tests see that an owner closed it.
bool IsOpenHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// A manual-reset, unsignaled, unnamed event: a cheap kernel object whose handle the tests can hand
// to owners and then probe.
HANDLE NewEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// GetObjectType returns 0 once a GDI object or DC has been deleted, so false means the owner
// deleted it.
bool IsGdiObject(HGDIOBJ object)
{
    return GetObjectType(object) != 0;
}

TEST(UniqueHandleTest, KernelHandleClosedOnceOnEveryWayOut)
{
    HANDLE first = NewEvent();
    HANDLE second = NewEvent();
    // Both events must exist before ownership starts. A null handle would make the later
    // IsOpenHandle checks pass for the wrong reason.
    ASSERT_TRUE(first && second);
    {
        CKernelHandle owner(first);
        EXPECT_TRUE(owner.IsValid());
        owner.Reset(owner.Get()); // the same object again: kept
        EXPECT_TRUE(IsOpenHandle(first));
        owner.Reset(second);
        EXPECT_FALSE(IsOpenHandle(first)) << "Reset with another object closes the first";
        EXPECT_EQ(second, owner.Get());
    }
    EXPECT_FALSE(IsOpenHandle(second)) << "the destructor closes the object";
}

TEST(UniqueHandleTest, ReleaseHandsOverUnclosed)
{
    HANDLE event = NewEvent();
    ASSERT_NE(nullptr, event);
    HANDLE released = nullptr;
    {
        CKernelHandle owner(event);
        // Release empties the owner, so leaving the block must not close the event. The test
        // closes it itself at the end.
        released = owner.Release();
        EXPECT_FALSE(owner.IsValid());
        EXPECT_EQ(nullptr, owner.Get());
    }
    EXPECT_EQ(event, released);
    EXPECT_TRUE(IsOpenHandle(event));
    CloseHandle(event);
}

TEST(UniqueHandleTest, MovesCarryTheObjectAndCloseWhatTheTargetHeld)
{
    HANDLE first = NewEvent();
    HANDLE second = NewEvent();
    ASSERT_TRUE(first && second);
    CKernelHandle a(first);
    // Move construction leaves the source empty, as the next check shows.
    CKernelHandle b(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(first, b.Get());
    CKernelHandle c(second);
    // In the move assignment, c first closes second and then takes first from b.
    c = std::move(b);
    EXPECT_FALSE(IsOpenHandle(second)) << "moving over an owner closes what it held";
    EXPECT_TRUE(IsOpenHandle(first));
    // Reset with no argument closes what c held.
    c.Reset();
    EXPECT_FALSE(IsOpenHandle(first));
}

TEST(UniqueHandleTest, FailedFileOpenIsEmpty)
{
    // A failed CreateFileW returns INVALID_HANDLE_VALUE, not null. The owner must count that as
    // empty both for IsValid and for the bool conversion.
    CKernelHandle file(CreateFileW(L"C:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    EXPECT_FALSE(file.IsValid());
    EXPECT_FALSE(static_cast<bool>(file));
}

TEST(UniqueHandleTest, ModuleFreedOnce)
{
    // A library nothing else of the process loads: the owner's reference is
    // the last one, so the library is gone after it.
    const wchar_t name[] = L"msimg32.dll";
    // If the library were already loaded, the owner's FreeLibrary would only drop a count, and the
    // final check could not see the library gone.
    ASSERT_EQ(nullptr, GetModuleHandleW(name));
    {
        CModuleHandle owner(LoadLibraryW(name));
        ASSERT_TRUE(owner.IsValid());
        EXPECT_EQ(owner.Get(), GetModuleHandleW(name));
    }
    EXPECT_EQ(nullptr, GetModuleHandleW(name));
}

TEST(UniqueHandleTest, GdiObjectsAndContextsDeleted)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(brush && screen);
    HDC memory = CreateCompatibleDC(screen);
    ASSERT_NE(nullptr, memory);
    {
        CGdiObject<HBRUSH> brushOwner(brush);
        CMemoryDC memoryOwner(memory);
        // The screen DC goes to a CWindowDC together with the null window it was got for. Only the
        // brush and the memory DC are probed afterwards.
        CWindowDC screenOwner(nullptr, screen);
        EXPECT_TRUE(IsGdiObject(brush));
        EXPECT_TRUE(IsGdiObject(memory));
    }
    EXPECT_FALSE(IsGdiObject(brush));
    EXPECT_FALSE(IsGdiObject(memory));
}

TEST(UniqueHandleTest, WindowDCMovedKeepsItsWindow)
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    ASSERT_NE(nullptr, dc);
    CWindowDC first(desktop, dc);
    CWindowDC second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(dc, second.Get());
    EXPECT_EQ(desktop, second.Window());
    // Release hands the DC out. ReleaseDC, with the window carried through the move, returns 1,
    // which shows the DC was still held and is given back once, here.
    EXPECT_EQ(1, ReleaseDC(desktop, second.Release()));
}

TEST(UniqueHandleTest, RegistryKeyClosed)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key));
    {
        CRegKeyHandle owner(key);
        DWORD subkeys = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(owner.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key)) << "already closed by the owner";
}

TEST(UniqueHandleTest, IconDestroyed)
{
    const BYTE andMask[4 * 4 / 8 * 4] = {};
    const BYTE xorMask[4 * 4 / 8 * 4] = {};
    HICON icon = CreateIcon(nullptr, 4, 4, 1, 1, andMask, xorMask);
    ASSERT_NE(nullptr, icon);
    {
        CIconHandle owner(icon);
        ICONINFO info = {};
        // GetIconInfo hands the caller its own mask and color bitmaps. Deleting them leaves the
        // icon as the only thing for the owner to destroy.
        ASSERT_TRUE(GetIconInfo(owner.Get(), &info));
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    EXPECT_FALSE(DestroyIcon(icon)) << "already destroyed by the owner";
}

TEST(UniqueHandleTest, MenuDestroyed)
{
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(nullptr, menu);
    {
        CMenuHandle owner(menu);
        EXPECT_TRUE(IsMenu(owner.Get()));
    }
    EXPECT_FALSE(IsMenu(menu));
}

TEST(UniqueHandleTest, PrinterClosed)
{
    // No name: the local print server, which every spooler can open.
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr)) << GetLastError();
    {
        CSpoolerHandle owner(server);
        EXPECT_TRUE(owner.IsValid());
    }
    EXPECT_FALSE(ClosePrinter(server)) << "already closed by the owner";
}

TEST(UniqueHandleTest, MappedViewUnmapped)
{
    // INVALID_HANDLE_VALUE backs the 4096-byte section with the paging file. The mapping owner is
    // declared first, so it outlives the view.
    CKernelHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    ASSERT_TRUE(mapping.IsValid());
    // Offset 0 and size 0 map the whole section.
    void* address = MapViewOfFile(mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    ASSERT_NE(nullptr, address);
    MEMORY_BASIC_INFORMATION region = {};
    {
        CMappedView view(address);
        ASSERT_NE(0u, VirtualQuery(view.Get(), &region, sizeof(region)));
        EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), region.State);
    }
    // The same address now reads as free while the mapping handle is still open, so it was the
    // view owner that unmapped it.
    ASSERT_NE(0u, VirtualQuery(address, &region, sizeof(region)));
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), region.State);
}

TEST(UniqueHandleTest, GlobalMemoryFreed)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(nullptr, block);
    {
        CGlobalMemory owner(block);
        // GlobalFlags reports GMEM_INVALID_HANDLE for a freed block, so the two checks bracket the
        // owner's lifetime.
        EXPECT_NE(static_cast<UINT>(GMEM_INVALID_HANDLE), GlobalFlags(owner.Get()));
    }
    EXPECT_EQ(static_cast<UINT>(GMEM_INVALID_HANDLE), GlobalFlags(block));
}

TEST(UniqueHandleTest, WindowDestroyedWithItsOwner)
{
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    // The parent's owner lives to the end of the test, so both children are created and handled
    // under a live parent.
    CWindowHandle parentOwner(parent);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, child);
    {
        CWindowHandle owner(child);
        EXPECT_TRUE(IsWindow(owner.Get()));
    }
    EXPECT_FALSE(IsWindow(child)) << "the destructor destroys the window";
    EXPECT_TRUE(IsWindow(parent));

    HWND kept = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, kept);
    {
        CWindowHandle owner(kept);
        EXPECT_EQ(kept, owner.Release());
    }
    EXPECT_TRUE(IsWindow(kept)) << "a window handed over is not destroyed";

    // A child gone with its parent leaves its owner quietly.
    CWindowHandle keptOwner(kept);
    // Destroying the parent also destroys its child windows, so keptOwner now holds the handle of
    // a window that no longer exists.
    parentOwner.Reset();
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(kept)) << "the child went with its parent";
    keptOwner.Reset();
    // The only check is that the owner ends up empty after Reset on the dead window.
    EXPECT_FALSE(keptOwner.IsValid());
}

} // namespace
