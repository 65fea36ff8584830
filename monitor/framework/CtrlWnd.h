#pragma once
// A handle on one dialog control. Owners keep arrays or members of them and
// fill the handle with GetDlgItem in OnAttach. It owns nothing.
#include "ObjectBase.h"
#include "WideString.h"
#include <windows.h>

class CCtrlWnd : public CObjectBase
{
public:
    CCtrlWnd() = default;
    explicit CCtrlWnd(HWND control) : m_hWnd(control) {}

    void Attach(HWND control) { m_hWnd = control; }
    HWND GetHwnd() const { return m_hWnd; }

    // The control's window text; empty when it has none, when there is no
    // control or when memory runs out.
    void GetText(CWideString& text) const;
    // Sets the control's text unless it shows that text already (a control
    // repaints at every new text, also an equal one). True when it was set.
    bool SetText(LPCWSTR text) const;
    // Sets the control's text (as SetText), shortened at its end with "..." until it is
    // narrower than the client area in the control's font (or only "..."
    // remains). The full text is set when the client area or the text's
    // width cannot be read, or memory runs out.
    void SetFittedText(LPCWSTR text) const;

private:
    HWND m_hWnd = nullptr; // not owned
};
