#include "SimpleLabel.h"
#include "LabelFont.h"

CSimpleLabel::~CSimpleLabel()
{
    if (m_hFont)
        DeleteObject(m_hFont);
}

int CSimpleLabel::SetFont()
{
    if (!m_hWnd)
        return 0;
    if (!m_hFont)
        m_hFont = CreateLabelFont(GetParent(m_hWnd), 10, m_bBold ? FW_HEAVY : 0, 0, L"MS Sans Serif");
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    return 1;
}
