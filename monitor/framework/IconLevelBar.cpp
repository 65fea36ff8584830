/*
 * Paints the level bar, then draws the current icon record over it when the show flag and a
 * control are both set. The icon is centred on the client rectangle that the bar last laid out.
 */
#include "IconLevelBar.h"
#include "DefaultModules.h"
#include "GdiScope.h"

CIconLevelBar::CIconLevelBar() : m_preset(), m_current(), m_bShowIcon(0), m_hIconModule(nullptr) {}

void CIconLevelBar::OnPaint()
{
    CLevelBar::OnPaint();
    if (!m_bShowIcon || !m_hWnd)
        return;
    CScopedDC dc(m_hWnd);
    if (!dc.Get())
        return;
    // For example, a client right of 200 and cx 32 gives x = 100 - 16 = 84.
    const int x = GetClientRectangle().right / 2 - static_cast<int>(static_cast<unsigned>(m_current.cx) / 2);
    DrawIconResource(dc.Get(), PictureModule(m_hIconModule), m_current.nIconId, x, m_current.y, m_current.cx,
                     m_current.cy);
}
