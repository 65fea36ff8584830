#pragma once
// An owner-drawn push button (BS_OWNERDRAW) in colours, font and text of its
// own, with an optional icon left of the text. The owner fills the fields,
// attaches the control in OnAttach and calls DrawItem from its WM_DRAWITEM
// handler.
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include "WideString.h"
#include <windows.h>

class COwnerDrawButton : public CObjectBase
{
public:
    COwnerDrawButton();
    // Gives the control its own procedure back when it still exists; the
    // face brush and the font go with the object.
    ~COwnerDrawButton() override;
    COwnerDrawButton(const COwnerDrawButton&) = delete;
    COwnerDrawButton& operator=(const COwnerDrawButton&) = delete;

    // Stores the control and subclasses it.
    void Attach(HWND control);
    // Makes the font once (height from the button's own resolution) and sends
    // it without redrawing. 0 without a control, else 1.
    int SetFont();
    // Draws the button: face, 3-D frame (pressed, focused or plain), icon,
    // text (grey when the button is disabled) and focus rectangle.
    virtual void DrawItem(const DRAWITEMSTRUCT* item);

    // Takes ownership of brush (the previous one is deleted); null: the
    // system's button face.
    void SetFaceBrush(HBRUSH brush);
    HWND GetHwnd() const { return m_hWnd; }
    HFONT GetFont() const { return m_font.Get(); }

    int m_nIconMargin; // left of the icon and right of the text
    int m_nIconHeight;
    int m_nIconWidth; // no icon while width or height is 0
    HICON m_hIcon;    // not owned
    HICON m_hAltIcon; // shown in the blink phase; not owned
    CWideString m_strText;
    int m_bBlinkPhase;
    UINT_PTR m_uBlinkTimer; // id of a running blink timer of the control, else 0
    int m_nWeight;          // these three take effect when the font is first made
    int m_nPointSize;
    CWideString m_strFaceName;

private:
    static LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;         // not owned
    CGdiObject<HBRUSH> m_faceBrush;
    CGdiObject<HFONT> m_font;
    WNDPROC m_pfnPrevious;
};
