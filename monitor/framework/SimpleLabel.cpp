/*
 * Makes the font on the first call with a control, then resends that same font on each call.
 */
#include "SimpleLabel.h"
#include "LabelFont.h"

int CSimpleLabel::SetFont()
{
    if (!m_hWnd)
        return 0;
    if (!m_font)
        m_font.Reset(CreateLabelFont(GetParent(m_hWnd), 10, m_bBold ? FW_HEAVY : 0, 0, L"MS Sans Serif"));
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return 1;
}
