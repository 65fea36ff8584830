#pragma once
// Scoped helpers for painting: a device context taken is released, a paint
// begun is ended, a selected object or palette is put back, on every path out
// of the paint. A pen, brush, bitmap, font, region or palette made for one
// paint is held in a CGdiObject (UniqueHandle.h): declare it before the
// CScopedSelect (CScopedPalette) that selects it, so it is deselected before
// it is deleted. None of them can be copied.
#include "UniqueHandle.h"
#include <windows.h>

// A window's device context from GetDC (or GetWindowDC), released when it
// goes. Get() is null when the context could not be had.
class CScopedDC : public CWindowDC
{
public:
    // window null: the screen.
    explicit CScopedDC(HWND window, bool wholeWindow = false)
        : CWindowDC(window, wholeWindow ? GetWindowDC(window) : GetDC(window))
    {
    }
};

// A memory context compatible with another (CreateCompatibleDC), deleted
// when it goes. Get() is null when it could not be made.
class CScopedMemoryDC : public CMemoryDC
{
public:
    explicit CScopedMemoryDC(HDC compatible) : CMemoryDC(CreateCompatibleDC(compatible)) {}
};

// BeginPaint for the life of the object, EndPaint in the destructor.
class CScopedPaint
{
public:
    explicit CScopedPaint(HWND window);
    ~CScopedPaint();
    CScopedPaint(const CScopedPaint&) = delete;
    CScopedPaint& operator=(const CScopedPaint&) = delete;

    HDC Get() const { return m_dc; }
    const PAINTSTRUCT& Info() const { return m_paint; }

private:
    HWND m_window; // not owned
    PAINTSTRUCT m_paint;
    HDC m_dc; // from BeginPaint, null when it failed; EndPaint gives it back
};

// Selects an object into a context and selects the previous one back in the
// destructor. A null object or context selects nothing.
class CScopedSelect
{
public:
    CScopedSelect(HDC dc, HGDIOBJ object);
    ~CScopedSelect();
    CScopedSelect(const CScopedSelect&) = delete;
    CScopedSelect& operator=(const CScopedSelect&) = delete;

private:
    HDC m_dc;           // not owned
    HGDIOBJ m_previous; // not owned
};

// Selects a logical palette into a context (SelectPalette, with
// forceBackground as given) and the previous one back, with the same flag,
// in the destructor. A null palette or context selects nothing. Realizing
// the palette is the caller's step.
class CScopedPalette
{
public:
    CScopedPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
    ~CScopedPalette();
    CScopedPalette(const CScopedPalette&) = delete;
    CScopedPalette& operator=(const CScopedPalette&) = delete;

private:
    HDC m_dc;              // not owned
    HPALETTE m_previous;   // not owned
    BOOL m_bForceBackground;
};
