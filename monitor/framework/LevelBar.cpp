/*
 * Subclasses a static control and paints it as a bar filled in proportion to a value. WM_SIZE
 * reads the client rectangle again and calls Layout. Layout turns the value into a pixel position
 * along the direction and splits the client rectangle into a filled part and an empty part.
 * WM_PAINT lets the previous procedure paint first, and then OnPaint fills both parts. OnPaint
 * lays the bar out again first if the client rectangle has changed since it was cached.
 */
#include "LevelBar.h"
#include "ControlSubclass.h"
#include "GdiScope.h"

namespace {

void FillWithColor(HDC dc, const RECT& rect, COLORREF color)
{
    CGdiObject<> brush(CreateSolidBrush(color));
    if (brush.Get())
        FillRect(dc, &rect, static_cast<HBRUSH>(brush.Get()));
}

} // namespace

CLevelBar::CLevelBar()
    : m_nValue(0), m_nMaximum(100), m_nMinimum(0), m_nDirection(kLeftToRight), m_crBar(GetSysColor(COLOR_WINDOWTEXT)),
      m_crBack(GetSysColor(COLOR_WINDOW)), m_hWnd(nullptr), m_pfnPrevious(nullptr), m_bEmpty(1), m_rcFilled(),
      m_rcEmpty(), m_rcClient()
{
}

CLevelBar::~CLevelBar()
{
    UnsubclassControl(m_hWnd, LevelBarProc, m_pfnPrevious);
}

void CLevelBar::Attach(HWND control)
{
    if (control)
        AttachWrapper(m_hWnd, m_pfnPrevious, control, this, LevelBarProc);
}

void CLevelBar::Layout(BOOL redraw)
{
    // start and end are the first and last pixel along the fill direction. For right-to-left and
    // bottom-to-top, start is greater than end, so (end - start) is negative and the position
    // moves backwards.
    int start = 0;
    int end = 0;
    switch (m_nDirection) {
    case kTopToBottom:
        start = m_rcClient.top;
        end = m_rcClient.bottom - 1;
        break;
    case kRightToLeft:
        start = m_rcClient.right - 1;
        end = m_rcClient.left;
        break;
    case kBottomToTop:
        start = m_rcClient.bottom - 1;
        end = m_rcClient.top;
        break;
    default:
        start = m_rcClient.left;
        end = m_rcClient.right - 1;
        break;
    }

    // The value is clamped to the maximum. At or below the minimum the bar is marked empty and the
    // minimum is used, so the position equals start.
    int value = m_nValue < m_nMaximum ? m_nValue : m_nMaximum;
    if (value <= m_nMinimum) {
        m_bEmpty = 1;
        value = m_nMinimum;
    } else {
        m_bEmpty = 0;
    }

    m_rcFilled = m_rcClient;
    m_rcEmpty = m_rcClient;
    // In 64 bits: a job's total of pages or bytes times a width of a few
    // hundred pixels leaves 32 bits far behind.
    const int position = static_cast<int>((static_cast<long long>(value) - m_nMinimum) * (end - start) /
                                          (static_cast<long long>(m_nMaximum) - m_nMinimum)) +
                         start;
    switch (m_nDirection) {
    case kTopToBottom:
        // The +1 is needed because right and bottom are exclusive in forward directions; in
        // reverse directions the position itself is the first filled pixel.
        m_rcFilled.bottom = m_rcEmpty.top = position + 1;
        break;
    case kRightToLeft:
        m_rcFilled.left = m_rcEmpty.right = position;
        break;
    case kBottomToTop:
        m_rcFilled.top = m_rcEmpty.bottom = position;
        break;
    default:
        m_rcFilled.right = m_rcEmpty.left = position + 1;
        break;
    }

    if (redraw && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CLevelBar::OnSize(UINT, int, int)
{
    GetClientRect(m_hWnd, &m_rcClient);
    Layout(TRUE);
}

void CLevelBar::OnPaint()
{
    RECT client = {};
    GetClientRect(m_hWnd, &client);
    // Covers a paint that arrives before any WM_SIZE, or after a size change: the bar is laid out
    // again without invalidating, because a paint is already in progress.
    if (!EqualRect(&client, &m_rcClient)) {
        m_rcClient = client;
        Layout(FALSE);
    }
    CScopedDC dc(m_hWnd);
    if (!dc.Get())
        return;
    // At the minimum, the filled rectangle would still cover one pixel row or column (start to
    // start + 1), so an empty bar paints everything in the back colour.
    if (m_bEmpty) {
        FillWithColor(dc.Get(), m_rcClient, m_crBack);
    } else {
        FillWithColor(dc.Get(), m_rcEmpty, m_crBack);
        FillWithColor(dc.Get(), m_rcFilled, m_crBar);
    }
}

LRESULT CALLBACK CLevelBar::LevelBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window with no bound object gets the default procedure.
    CLevelBar* bar = ControlObject<CLevelBar>(window);
    if (!bar)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        bar->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        // The previous procedure paints inside this paint scope, and the bar is then drawn over
        // its output with a DC of its own.
        CScopedPaint paint(window);
        CallWindowProcW(bar->m_pfnPrevious, window, message, wParam, lParam);
        bar->OnPaint();
        return 0;
    }
    default:
        return CallWindowProcW(bar->m_pfnPrevious, window, message, wParam, lParam);
    }
}
