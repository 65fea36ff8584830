#pragma once
// A static text with a font and colours of its own. The owning dialog
// answers WM_CTLCOLORSTATIC for the label's control with OnCtlColor.
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include "WideString.h"
#include <windows.h>

class CStaticLabel : public CObjectBase
{
public:
    // 9 points, normal weight, "MS Sans Serif", not underlined; button text
    // on button face.
    CStaticLabel();
    // The font and the back brush go with the object.
    ~CStaticLabel() override = default;
    CStaticLabel(const CStaticLabel&) = delete;
    CStaticLabel& operator=(const CStaticLabel&) = delete;

    void Attach(HWND control) { m_hWnd = control; }
    HWND GetHwnd() const { return m_hWnd; }

    // These take effect when the font is first made; later changes leave an
    // existing font as it is.
    void SetPointSize(int points) { m_nPointSize = points; }
    void SetWeight(int weight) { m_nWeight = weight; }
    void SetUnderline(bool underline) { m_bUnderline = underline ? 1 : 0; }
    void SetFaceName(LPCWSTR face) { m_strFaceName = face; }
    void SetTextColor(COLORREF color) { m_crText = color; }

    // Makes the font once (height from the parent window's resolution) and
    // sends it to the control without redrawing. 0 without a control, else 1.
    int ApplyFont();
    // Back colour RGB(red, green, blue), with a new solid brush of it (the
    // previous one is deleted).
    void SetBackColor(BYTE red, BYTE green, BYTE blue);
    // The answer to WM_CTLCOLORSTATIC for the control: text and back colour
    // set on dc, and the back brush (the system's button-face brush while no
    // back brush exists). Not owned by the caller.
    HBRUSH OnCtlColor(HDC dc) const;

    HFONT GetFont() const { return m_font.Get(); }
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBackColor() const { return m_crBack; }
    HBRUSH GetBackBrush() const { return m_backBrush.Get(); }

private:
    HWND m_hWnd;   // the static, not owned
    CGdiObject<HFONT> m_font;
    int m_nWeight;
    int m_nPointSize;
    COLORREF m_crText;
    COLORREF m_crBack;
    int m_nBackColorIndex; // system colour of the back while no back colour was set
    CGdiObject<HBRUSH> m_backBrush;
    CWideString m_strFaceName;
    int m_bUnderline;
};
