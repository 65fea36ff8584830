/*
 * Keeps a static's look: ApplyFont turns the font settings into one font the first time it finds a
 * control, and OnCtlColor applies the colours, with the brush SetBackColor made or a system brush.
 */
#include "StaticLabel.h"
#include "LabelFont.h"

CStaticLabel::CStaticLabel()
    : m_hWnd(nullptr), m_nWeight(0), m_nPointSize(9), m_crText(GetSysColor(COLOR_BTNTEXT)),
      m_crBack(GetSysColor(COLOR_BTNFACE)), m_nBackColorIndex(COLOR_BTNFACE),
      m_strFaceName(L"MS Sans Serif"), m_bUnderline(0)
{
}

int CStaticLabel::ApplyFont()
{
    if (!m_hWnd)
        return 0;
    if (!m_font)
        m_font.Reset(CreateLabelFont(GetParent(m_hWnd), m_nPointSize, m_nWeight, m_bUnderline, m_strFaceName));
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return 1;
}

void CStaticLabel::SetBackColor(BYTE red, BYTE green, BYTE blue)
{
    m_crBack = RGB(red, green, blue);
    // Each call makes a new brush, even for an unchanged colour.
    m_backBrush.Reset(CreateSolidBrush(m_crBack));
}

HBRUSH CStaticLabel::OnCtlColor(HDC dc) const
{
    ::SetTextColor(dc, m_crText);
    SetBkColor(dc, m_crBack);
    // Before any SetBackColor, m_crBack is the button-face colour, which matches this system
    // brush.
    return m_backBrush ? m_backBrush.Get() : GetSysColorBrush(m_nBackColorIndex);
}
