#pragma once
// Scoped owners for painting: a device context taken is released, a selected
// object is put back, and a pen, brush, bitmap, font or palette made for one
// paint is deleted, on every path out of the paint. None of them can be
// copied.
#include <windows.h>

// A window's device context from GetDC (or GetWindowDC), released by the
// destructor. Get() is null when the context could not be had.
class CScopedDC
{
public:
    // window null: the screen.
    explicit CScopedDC(HWND window, bool wholeWindow = false);
    ~CScopedDC();
    CScopedDC(const CScopedDC&) = delete;
    CScopedDC& operator=(const CScopedDC&) = delete;

    HDC Get() const { return m_dc; }

private:
    HWND m_window; // not owned
    HDC m_dc;      // owned
};

// A memory context compatible with another (CreateCompatibleDC), deleted by
// the destructor. Get() is null when it could not be made.
class CScopedMemoryDC
{
public:
    explicit CScopedMemoryDC(HDC compatible);
    ~CScopedMemoryDC();
    CScopedMemoryDC(const CScopedMemoryDC&) = delete;
    CScopedMemoryDC& operator=(const CScopedMemoryDC&) = delete;

    HDC Get() const { return m_dc; }

private:
    HDC m_dc; // owned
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
    HDC m_dc; // from BeginPaint, null when it failed
};

// Owns one GDI object (pen, brush, bitmap, font, palette, region), deleted
// by the destructor. Delete it only after it was deselected: declare the
// holder before the CScopedSelect that selects it.
class CGdiObjectHolder
{
public:
    explicit CGdiObjectHolder(HGDIOBJ object = nullptr) : m_object(object) {}
    ~CGdiObjectHolder();
    CGdiObjectHolder(const CGdiObjectHolder&) = delete;
    CGdiObjectHolder& operator=(const CGdiObjectHolder&) = delete;

    // Deletes what was held first.
    void Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    HGDIOBJ Get() const { return m_object; }

private:
    HGDIOBJ m_object; // owned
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
