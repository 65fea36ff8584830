#pragma once
// A static control drawn as a bar filled in proportion to a value. Owners
// write value, minimum, maximum, direction and colours directly, then call
// Layout (with redraw when the bar should be repainted at once). The
// arithmetic needs maximum > minimum.
#include "ObjectBase.h"
#include <windows.h>

class CLevelBar : public CObjectBase
{
public:
    enum Direction
    {
        kLeftToRight = 0,
        kTopToBottom = 1,
        kRightToLeft = 2,
        kBottomToTop = 3,
    };

    // Value 0 of 0..100, left to right, window text on window background.
    CLevelBar();
    // Gives the control its own procedure back when it still exists.
    ~CLevelBar() override;
    CLevelBar(const CLevelBar&) = delete;
    CLevelBar& operator=(const CLevelBar&) = delete;

    // Stores the control when given and subclasses it.
    void Attach(HWND control);
    // Computes the filled and the empty rectangle from the client rectangle
    // last seen; with redraw and a control, the whole control is invalidated
    // without erasing.
    void Layout(BOOL redraw);

    // WM_SIZE: the client rectangle is read again and the bar laid out and
    // redrawn.
    virtual void OnSize(UINT type, int width, int height);
    // Fills the empty part with the back colour and the filled part with the
    // bar colour (everything in the back colour when the bar is empty).
    virtual void OnPaint();

    HWND GetHwnd() const { return m_hWnd; }
    // 1 when the value is at or below the minimum (from the last Layout).
    int IsEmpty() const { return m_bEmpty; }
    const RECT& GetFilledRect() const { return m_rcFilled; }
    const RECT& GetEmptyRect() const { return m_rcEmpty; }
    const RECT& GetClientRectangle() const { return m_rcClient; }

    int m_nValue;
    int m_nMaximum;
    int m_nMinimum;
    int m_nDirection; // a Direction
    COLORREF m_crBar;
    COLORREF m_crBack;

protected:
    static LRESULT CALLBACK LevelBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd; // the static, not owned
    WNDPROC m_pfnPrevious;

private:
    int m_bEmpty;
    RECT m_rcFilled;
    RECT m_rcEmpty;
    RECT m_rcClient;
};
