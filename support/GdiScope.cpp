#include "GdiScope.h"

CScopedDC::CScopedDC(HWND window, bool wholeWindow)
    : m_window(window), m_dc(wholeWindow ? GetWindowDC(window) : GetDC(window))
{
}

CScopedDC::~CScopedDC()
{
    if (m_dc)
        ReleaseDC(m_window, m_dc);
}

CScopedMemoryDC::CScopedMemoryDC(HDC compatible) : m_dc(CreateCompatibleDC(compatible)) {}

CScopedMemoryDC::~CScopedMemoryDC()
{
    if (m_dc)
        DeleteDC(m_dc);
}

CScopedPaint::CScopedPaint(HWND window) : m_window(window), m_paint(), m_dc(BeginPaint(window, &m_paint)) {}

CScopedPaint::~CScopedPaint()
{
    if (m_dc)
        EndPaint(m_window, &m_paint);
}

CGdiObjectHolder::~CGdiObjectHolder()
{
    Attach(nullptr);
}

void CGdiObjectHolder::Attach(HGDIOBJ object)
{
    if (m_object && m_object != object)
        DeleteObject(m_object);
    m_object = object;
}

HGDIOBJ CGdiObjectHolder::Detach()
{
    HGDIOBJ object = m_object;
    m_object = nullptr;
    return object;
}

CScopedSelect::CScopedSelect(HDC dc, HGDIOBJ object)
    : m_dc(dc), m_previous(dc && object ? SelectObject(dc, object) : nullptr)
{
}

CScopedSelect::~CScopedSelect()
{
    if (m_previous && m_previous != HGDI_ERROR)
        SelectObject(m_dc, m_previous);
}
