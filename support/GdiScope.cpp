/*
 * Each helper records what its constructor obtained, and its destructor undoes that only when
 * something was obtained. A failed BeginPaint or selection therefore leaves the destructor with
 * nothing to do.
 */
#include "GdiScope.h"

CScopedPaint::CScopedPaint(HWND window) : m_window(window), m_paint(), m_dc(BeginPaint(window, &m_paint)) {}

CScopedPaint::~CScopedPaint()
{
    if (m_dc)
        EndPaint(m_window, &m_paint);
}

CScopedSelect::CScopedSelect(HDC dc, HGDIOBJ object)
    : m_dc(dc), m_previous(dc && object ? SelectObject(dc, object) : nullptr)
{
}

CScopedSelect::~CScopedSelect()
{
    // SelectObject answers null or HGDI_ERROR on failure; in either case nothing was replaced, so
    // nothing is put back.
    if (m_previous && m_previous != HGDI_ERROR)
        SelectObject(m_dc, m_previous);
}

CScopedPalette::CScopedPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
    : m_dc(dc), m_previous(dc && palette ? SelectPalette(dc, palette, forceBackground) : nullptr),
      m_bForceBackground(forceBackground)
{
}

CScopedPalette::~CScopedPalette()
{
    if (m_previous)
        SelectPalette(m_dc, m_previous, m_bForceBackground);
}
