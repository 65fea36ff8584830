/*
 * Decides which of the button pane's four buttons are shown and enabled. The main (IDOK) and sub
 * buttons keep caption, hold and type state, and each setter that touches them ends in
 * ApplyConditionButtons, which recomputes both from that state and the pane flags. Buy-now and
 * runner follow the flags directly, and buy-now is owner-drawn from its stored text.
 */
#include "ButtonView.h"
#include "ResourceIds.h"

namespace {

// Index 0 is the main button and 1 the sub button, the same indices used by m_nConditions,
// m_bCaption and m_bHeld.
const int kButtonIds[2] = {IDOK, IDC_SUB_BTN};
const int kControls[] = {IDC_SUB_BTN, IDOK, IDC_BUYNOW_BTN, IDC_RUNNER_BTN};

} // namespace

CButtonView::CButtonView()
    : m_nType(0), m_nConditions{0, 0}, m_bCaption{false, false}, m_bHeld{false, false}, m_bBuyNow(0)
{
}

int CButtonView::Initialize(HWND dialog, HMODULE module, const ViewInitData* data)
{
    CViewPart::Initialize(dialog, module, data);
    AttachBuyNowButton(m_buyNow, IDC_BUYNOW_BTN);
    return MeasureBand(IDC_MARK_BUTTONS, IDC_MARK_TIPS) ? 1 : 0;
}

void CButtonView::ApplyConditionButtons() const
{
    for (int i = 0; i < 2; ++i) {
        // A caption is needed, and only types 1 and 2 qualify, so in type 3 both buttons stay
        // hidden.
        const bool allowed = m_bCaption[i] && InButtonTypes();
        ShowItem(kButtonIds[i], allowed && m_bVisible);
        // A held button stays disabled while it is still shown.
        EnableItem(kButtonIds[i], allowed && m_bEnabled && !m_bHeld[i]);
    }
}

int CButtonView::SetEnabled(int flag)
{
    const int old = CViewPart::SetEnabled(flag);
    ApplyConditionButtons();
    EnableItem(IDC_BUYNOW_BTN, flag != 0);
    EnableItem(IDC_RUNNER_BTN, flag != 0);
    return old;
}

int CButtonView::SetVisible(int flag)
{
    const int old = CViewPart::SetVisible(flag);
    ApplyConditionButtons();
    const bool shown = flag && InButtonTypes();
    ShowItem(IDC_BUYNOW_BTN, shown && m_bBuyNow);
    ShowItem(IDC_RUNNER_BTN, shown);
    return old;
}

int CButtonView::SetFocus()
{
    if (!m_bEnabled || !m_bVisible)
        return 0;
    int id = 0;
    // Type 1 focuses the sub button and type 2 the main one; other types focus neither.
    if (m_nType == 1)
        id = IDC_SUB_BTN;
    else if (m_nType == 2)
        id = IDOK;
    HWND button = id ? Item(id) : nullptr;
    // A button without a caption is hidden, so focus is not moved to it.
    if (!button || !IsWindowVisible(button))
        return 0;
    SendMessageW(m_hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    return 1;
}

void CButtonView::Move(int x, int y)
{
    MoveControls(kControls, CountOf(kControls), x, y);
}

void CButtonView::OnDrawItem(int id, const DRAWITEMSTRUCT* item)
{
    if (id == IDC_BUYNOW_BTN && m_buyNow.GetHwnd())
        m_buyNow.DrawItem(item);
}

void CButtonView::SetCondition(int mainId, int subId)
{
    const int ids[2] = {mainId, subId};
    for (int i = 0; i < 2; ++i) {
        // The hold is dropped only when the id changes. SetCondition(5, 7) after SetCondition(5,
        // 0) keeps the main hold but drops the sub hold.
        if (ids[i] != m_nConditions[i])
            m_bHeld[i] = false;
        m_nConditions[i] = ids[i];
        const CWideString caption = ids[i] ? LoadText(static_cast<UINT>(ids[i])) : CWideString();
        m_bCaption[i] = !caption.IsEmpty();
        // An empty caption leaves the old text in place; the button is hidden anyway.
        if (m_bCaption[i])
            if (HWND button = Item(kButtonIds[i]))
                SetWindowTextW(button, caption);
    }
    ApplyConditionButtons();
}

int CButtonView::EnableButton(int id, int enable)
{
    for (int i = 0; i < 2; ++i)
        if (id == kButtonIds[i]) {
            // Any non-zero enable releases the hold.
            m_bHeld[i] = enable == 0;
            ApplyConditionButtons();
            return 1;
        }
    return 0;
}

bool CButtonView::IsHeld(int id) const
{
    for (int i = 0; i < 2; ++i)
        if (id == kButtonIds[i])
            return m_bHeld[i];
    return false;
}

void CButtonView::SetBuyNowFlag(int flag)
{
    m_bBuyNow = flag ? 1 : 0;
    ShowItem(IDC_BUYNOW_BTN, m_bBuyNow && m_bVisible && InButtonTypes());
}

void CButtonView::SetBuyNowText(LPCWSTR text)
{
    // The owner-drawn button reads this text when it is painted, so it is repainted at once.
    m_buyNow.m_strText = text ? text : L"";
    if (HWND button = m_buyNow.GetHwnd())
        InvalidateRect(button, nullptr, TRUE);
}
