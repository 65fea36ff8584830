/*
 * Subclasses a BS_OWNERDRAW push button and paints it from the owner's WM_DRAWITEM with its own
 * face brush, font, text and optional icon. ButtonProc toggles the blink phase on the timer whose
 * id is in m_uBlinkTimer. It kills that timer on WM_DESTROY and invalidates the button on focus
 * changes. Every message then goes on to the previous procedure. SetFont makes the font once from
 * point size, weight and face name, so those fields must be set before its first call.
 */
#include "OwnerDrawButton.h"
#include "ControlSubclass.h"
#include "GdiScope.h"
#include "LabelFont.h"

namespace {

void Frame(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    const RECT rect = {left, top, right, bottom};
    // FrameRect leaves right and bottom exclusive, so callers pass r.right - 1 or r.bottom - 1 to
    // frame one pixel further in.
    FrameRect(dc, &rect, brush);
}

void FocusRectangle(HDC dc, const RECT& item)
{
    RECT focus = item;
    // Both calls to DrawFocusRect use the same 4-pixel inset. The rectangle is drawn by XOR, so a
    // second call at the same place removes it.
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
}

} // namespace

COwnerDrawButton::COwnerDrawButton()
    : m_nIconMargin(0), m_nIconHeight(0), m_nIconWidth(0), m_hIcon(nullptr), m_hAltIcon(nullptr), m_bBlinkPhase(0),
      m_uBlinkTimer(0), m_nWeight(0), m_nPointSize(9), m_strFaceName(L"MS Sans Serif"), m_hWnd(nullptr),
      m_pfnPrevious(nullptr)
{
}

COwnerDrawButton::~COwnerDrawButton()
{
    UnsubclassControl(m_hWnd, ButtonProc, m_pfnPrevious);
}

void COwnerDrawButton::Attach(HWND control)
{
    AttachWrapper(m_hWnd, m_pfnPrevious, control, this, ButtonProc);
}

void COwnerDrawButton::SetFaceBrush(HBRUSH brush)
{
    m_faceBrush.Reset(brush);
}

int COwnerDrawButton::SetFont()
{
    if (!m_hWnd)
        return 0;
    // Once a font exists, later changes to size, weight or face have no effect.
    if (!m_font)
        m_font.Reset(CreateLabelFont(m_hWnd, m_nPointSize, m_nWeight, FALSE, m_strFaceName));
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return 1;
}

void COwnerDrawButton::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item)
        return;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool focused = (item->itemState & ODS_FOCUS) != 0;

    // Without a brush of the owner's, a system button-face brush is made for this paint only and
    // deleted on return.
    CGdiObject<> ownFace(m_faceBrush ? nullptr : CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    const HBRUSH face = m_faceBrush ? m_faceBrush.Get() : static_cast<HBRUSH>(ownFace.Get());
    CGdiObject<> shadow(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    CGdiObject<> highlight(CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
    CGdiObject<> darkShadow(CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW)));
    CGdiObject<> darkPen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)));
    const HBRUSH shadowBrush = static_cast<HBRUSH>(shadow.Get());
    const HBRUSH highlightBrush = static_cast<HBRUSH>(highlight.Get());
    const HBRUSH darkBrush = static_cast<HBRUSH>(darkShadow.Get());

    SetBkMode(dc, TRANSPARENT);
    RECT inner = r;
    // The face is filled one pixel in, which leaves the outermost ring for the frames drawn next.
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, face);

    // The layers overlap: the highlight frame covers the shadow frame's top and left sides, and
    // the dark pen then redraws the outer right and bottom lines. The result is highlight at top
    // and left, dark shadow on the outer right and bottom, and shadow one pixel inside them.
    Frame(dc, r.left, r.top, r.right - 1, r.bottom - 1, shadowBrush);
    Frame(dc, r.left, r.top, r.right, r.bottom, highlightBrush);
    {
        CScopedSelect selectPen(dc, darkPen.Get());
        MoveToEx(dc, r.right - 1, r.top, nullptr);
        // LineTo stops before its end point, so the line ends on row r.bottom - 1.
        LineTo(dc, r.right - 1, r.bottom);
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 1);
    }

    // Pressed: a dark outer frame with a shadow frame inside it, drawn over the raised edges to
    // give a flat, sunken look.
    if (pressed) {
        Frame(dc, r.left, r.top, r.right, r.bottom, darkBrush);
        Frame(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, shadowBrush);
    } else if (focused) {
        Frame(dc, r.left, r.top, r.right - 2, r.bottom - 2, shadowBrush);
        Frame(dc, r.left + 1, r.top + 1, r.right, r.bottom, highlightBrush);
        Frame(dc, r.left, r.top, r.right, r.bottom, darkBrush);
        Frame(dc, r.left, r.top, r.right - 1, r.bottom - 1, darkBrush);
    }

    // Content is drawn only for a full draw or a selection change; a focus-only action goes to the
    // last check.
    if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) {
        const int shift = pressed ? 1 : 0;
        if (m_nIconWidth && m_nIconHeight) {
            const int left = r.left + m_nIconMargin;
            // The icon is centred in the item's height: height 24 with icon 16 gives top 4.
            const int top = (r.bottom - r.top - m_nIconHeight) / 2;
            const RECT iconRect = {left, top, left + m_nIconWidth + 1, top + m_nIconHeight + 1};
            // The icon area is cleared to the face first, so a transparent icon does not show
            // pixels of the other blink phase or of the unpressed position.
            FillRect(dc, &iconRect, face);
            // The alternate icon is used only while a timer runs and the phase is 1.
            const HICON icon = m_uBlinkTimer && m_bBlinkPhase == 1 ? m_hAltIcon : m_hIcon;
            if (icon)
                DrawIconEx(dc, left + shift + 2, top + shift, icon, m_nIconWidth, m_nIconHeight, 0, nullptr, DI_NORMAL);
        }
        if (!m_strText.IsEmpty()) {
            RECT text = r;
            // Text lies between the icon and the right margin, and is shifted 2 pixels down and
            // right while pressed.
            text.left = r.left + m_nIconMargin + m_nIconWidth;
            text.right = r.right - m_nIconMargin;
            if (pressed) {
                text.left += 2;
                text.top += 2;
            }
            CScopedSelect selectFont(dc, m_font.Get());
            const COLORREF previousColor =
                (item->itemState & ODS_DISABLED) ? SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT)) : CLR_INVALID;
            DrawTextW(dc, m_strText, m_strText.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            if (previousColor != CLR_INVALID)
                SetTextColor(dc, previousColor);
        }
        if (focused)
            FocusRectangle(dc, r);
    }
    // On gaining focus, only the focus rectangle is drawn. On losing it nothing is drawn here; the
    // WM_KILLFOCUS invalidation in ButtonProc causes the repaint.
    if (item->itemAction == ODA_FOCUS && focused)
        FocusRectangle(dc, r);
}

LRESULT CALLBACK COwnerDrawButton::ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    COwnerDrawButton* button = ControlObject<COwnerDrawButton>(window);
    if (!button)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        // The timer is killed while the window still exists, before the previous procedure handles
        // the destroy, and its id is cleared so no stale id is kept.
        if (button->m_uBlinkTimer) {
            KillTimer(window, button->m_uBlinkTimer);
            button->m_uBlinkTimer = 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        RECT whole = {};
        // InvalidateRect clips the parent-sized rectangle to the button, without erasing.
        GetClientRect(GetParent(window), &whole);
        InvalidateRect(window, &whole, FALSE);
        break;
    }
    case WM_TIMER:
        if (button->m_uBlinkTimer && wParam == button->m_uBlinkTimer) {
            // The phase alternates between 0 and 1 on each tick of the blink timer only, and other
            // timers are ignored.
            button->m_bBlinkPhase = !button->m_bBlinkPhase;
            InvalidateRect(window, nullptr, FALSE);
        }
        break;
    default:
        break;
    }
    return CallWindowProcW(button->m_pfnPrevious, window, message, wParam, lParam);
}
