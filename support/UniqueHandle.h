#pragma once
// Owners of one Windows object each: a kernel handle, a library, a GDI
// object, a memory or window device context, a registry key, an icon, a
// menu, an open printer, a mapped view, a block of global memory, a window
// the code made. An owner
// closes what it holds when it is destroyed or given something else, cannot
// be copied, and hands its object over by moving or by Release.
#include <windows.h>
#include <winspool.h>
#include <utility>

// Traits: Type, Invalid() (the empty value), IsValid(value) and Close(value),
// which is only called for a valid value.
template <typename Traits>
class CUniqueHandle
{
public:
    using Type = typename Traits::Type;

    CUniqueHandle() = default;
    explicit CUniqueHandle(Type value) : m_value(value) {}
    ~CUniqueHandle() { Reset(); }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    CUniqueHandle(CUniqueHandle&& other) noexcept : m_value(other.Release()) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    // The object, still owned by this owner; the empty value when none.
    Type Get() const { return m_value; }
    bool IsValid() const { return Traits::IsValid(m_value); }
    explicit operator bool() const { return IsValid(); }
    // Hands the object over without closing it; the owner is empty after.
    Type Release()
    {
        Type value = m_value;
        m_value = Traits::Invalid();
        return value;
    }
    // Closes what was held (unless it is the same object) and holds value.
    void Reset(Type value = Traits::Invalid())
    {
        if (Traits::IsValid(m_value) && m_value != value)
            Traits::Close(m_value);
        m_value = value;
    }

private:
    Type m_value = Traits::Invalid();
};

struct KernelHandleTraits
{
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    // CreateFile's failure is INVALID_HANDLE_VALUE, most others' null.
    static bool IsValid(Type value) { return value && value != INVALID_HANDLE_VALUE; }
    static void Close(Type value) { CloseHandle(value); }
};

struct ModuleTraits
{
    using Type = HMODULE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { FreeLibrary(value); }
};

template <typename T>
struct GdiObjectTraits
{
    using Type = T;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { DeleteObject(value); }
};

// A context made by CreateCompatibleDC or CreateDC.
struct MemoryDCTraits
{
    using Type = HDC;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { DeleteDC(value); }
};

// A key opened or created below a root; the predefined roots are never
// closed.
struct RegKeyTraits
{
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { RegCloseKey(value); }
};

// An icon made or loaded unshared (CreateIconIndirect, LoadImage without
// LR_SHARED); a shared icon must not be held here.
struct IconTraits
{
    using Type = HICON;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { DestroyIcon(value); }
};

struct MenuTraits
{
    using Type = HMENU;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { DestroyMenu(value); }
};

// A printer (or print server) opened with OpenPrinter.
struct SpoolerTraits
{
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { ClosePrinter(value); }
};

// A view from MapViewOfFile.
struct MappedViewTraits
{
    using Type = void*;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { UnmapViewOfFile(value); }
};

// A block from GlobalAlloc.
struct GlobalMemoryTraits
{
    using Type = HGLOBAL;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { GlobalFree(value); }
};

// A window made by the code that holds it (not one of a dialog template,
// which goes with its dialog), destroyed on the thread that made it. A child
// window may be gone with its parent already: it is destroyed only while it
// is still a window.
struct WindowTraits
{
    using Type = HWND;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value)
    {
        if (IsWindow(value))
            DestroyWindow(value);
    }
};

using CKernelHandle = CUniqueHandle<KernelHandleTraits>;
using CModuleHandle = CUniqueHandle<ModuleTraits>;
template <typename T = HGDIOBJ>
using CGdiObject = CUniqueHandle<GdiObjectTraits<T>>;
using CMemoryDC = CUniqueHandle<MemoryDCTraits>;
using CRegKeyHandle = CUniqueHandle<RegKeyTraits>;
using CIconHandle = CUniqueHandle<IconTraits>;
using CMenuHandle = CUniqueHandle<MenuTraits>;
using CSpoolerHandle = CUniqueHandle<SpoolerTraits>;
using CMappedView = CUniqueHandle<MappedViewTraits>;
using CGlobalMemory = CUniqueHandle<GlobalMemoryTraits>;
using CWindowHandle = CUniqueHandle<WindowTraits>;

// A window's device context from GetDC or GetWindowDC, released to its
// window.
class CWindowDC
{
public:
    CWindowDC() = default;
    CWindowDC(HWND window, HDC dc) : m_window(window), m_dc(dc) {}
    ~CWindowDC() { Reset(); }
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;
    CWindowDC(CWindowDC&& other) noexcept : m_window(other.m_window), m_dc(other.Release()) {}
    CWindowDC& operator=(CWindowDC&& other) noexcept
    {
        if (this != &other) {
            HWND window = other.m_window;
            Reset(window, other.Release());
        }
        return *this;
    }

    HDC Get() const { return m_dc; }
    HWND Window() const { return m_window; }
    bool IsValid() const { return m_dc != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Hands the context over without releasing it.
    HDC Release()
    {
        HDC dc = m_dc;
        m_dc = nullptr;
        return dc;
    }
    // Releases what was held (unless it is the same context) and holds dc.
    void Reset(HWND window = nullptr, HDC dc = nullptr)
    {
        if (m_dc && m_dc != dc)
            ReleaseDC(m_window, m_dc);
        m_window = window;
        m_dc = dc;
    }

private:
    HWND m_window = nullptr; // not owned
    HDC m_dc = nullptr;
};
