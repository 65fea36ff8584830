#pragma once
// A static text in a font of its own: 10 points, "MS Sans Serif", heavy when
// bold.
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include <windows.h>

class CSimpleLabel : public CObjectBase
{
public:
    CSimpleLabel() = default;
    // The font goes with the object.
    ~CSimpleLabel() override = default;
    CSimpleLabel(const CSimpleLabel&) = delete;
    CSimpleLabel& operator=(const CSimpleLabel&) = delete;

    void Attach(HWND control) { m_hWnd = control; }
    HWND GetHwnd() const { return m_hWnd; }
    // Takes effect when the font is first made.
    void SetBold(bool bold) { m_bBold = bold ? 1 : 0; }

    // Makes the font on first use (height from the parent window's
    // resolution) and sends it to the control without redrawing. 0 without a
    // control, else 1.
    int SetFont();
    // Null until SetFont made it.
    HFONT GetFont() const { return m_font.Get(); }

private:
    HWND m_hWnd = nullptr;   // the static, not owned
    CGdiObject<HFONT> m_font;
    int m_bBold = 0;
};
