/*
 * Drives the status window's six panes. Initialize readies them and reads the tips setting.
 * ChangeDialogType sets which panes are visible and enabled for each type, then ChangeDialogSize
 * stacks them and ShowByType shows the window. SetViewStatus passes each status and progress copy
 * to every pane, unless ShowsAlready finds the panes already show them; the setters that change a
 * pane outside a status call ForgetShown so the next status goes through in full. The kept main
 * and sub conditions decide the button captions and whether the system menu's close item is
 * enabled.
 */
#include "DialogView.h"
#include "CtrlWnd.h"
#include "PrinterContext.h"
#include "BaseInfo.h"
#include "PrinterStatus.h"
#include "ProgressInfo.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "TraceScope.h"
#include <cstring>

namespace {

// Passed to GetDword as the "DisplayTips" default, so the tips are shown unless a stored value of
// 0 says otherwise.
const DWORD kShowTipsDefault = 1;

// The status row's main button ids that the detail window does not act on.
int DetailMainCondition(int mainId, DWORD option)
{
    if (mainId == STATUS_BUTTON_STOP || mainId == STATUS_BUTTON_INK_STOPRESET)
        return STATUS_BUTTON_NONE;
    // The reset channel runs through the tunnel: the pop-up's cancel is no
    // action here.
    if (mainId == STATUS_BUTTON_INK_CANCEL && option != 0)
        return STATUS_BUTTON_NONE;
    // Any other id passes through unchanged, including the ink cancel when the option value is 0.
    return mainId;
}

// The window's height less its client area's.
int NonClientHeight(HWND window)
{
    RECT outer;
    RECT client;
    // A minimised window's rectangles do not give its restored frame, so it falls back to the
    // style. The client top is 0, so client.bottom is the client height: an outer height of 300
    // with a client of 270 gives 30.
    if (!IsIconic(window) && GetWindowRect(window, &outer) && GetClientRect(window, &client))
        return (outer.bottom - outer.top) - client.bottom;
    // An empty client rectangle grown by the frame of the window's styles, with no menu counted,
    // so its height is the non-client height.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return frame.bottom - frame.top;
}

} // namespace

// The order of m_panes is the stacking order and the order in which every pane is initialised,
// terminated, updated and drawn.
CDialogView::CDialogView()
    : m_panes{&m_message, &m_job, &m_support, &m_ink, &m_buttons, &m_tips}, m_hWnd(nullptr), m_hModule(nullptr),
      m_bShowAllowed(1), m_nType(0), m_nWidth(0), m_nHeight(0), m_nMainCondition(kConditionNone), m_nSubCondition(0),
      m_bShownValid(false), m_bShownJob(0), m_shownJob(), m_nShownType(0), m_bShownIconic(false)
{
}

CDialogView::~CDialogView() = default;

int CDialogView::Initialize(HWND window, HMODULE module, const ViewInitData* data)
{
    CTraceScope trace(L"CDialogView::Initialize");
    // Cleared so that the first status after a new initialisation reaches the panes.
    ForgetShown();
    m_hWnd = window;
    m_hModule = module;
    // Stops at the first pane that fails; the panes before it stay initialised.
    for (int i = 0; i < kPaneCount; ++i)
        if (!m_panes[i]->Initialize(window, module, data)) {
            trace.Write(L"pane %d : not initialised\n", i);
            return 0;
        }
    DWORD showTips = kShowTipsDefault;
    // The registry is read only when there is a current user key; otherwise the default holds.
    if (!CurrentBaseInfo().CurrentUserKey.IsEmpty()) {
        CRegistryKey key(HKEY_CURRENT_USER, CurrentBaseInfo().CurrentUserKey, false, KEY_READ);
        showTips = key.GetDword(L"DisplayTips", kShowTipsDefault);
    }
    m_tips.SetTipsShown(showTips != 0);
    RECT rect = {};
    GetWindowRect(window, &rect);
    m_nWidth = rect.right - rect.left;
    // Frame plus caption only, with no panes yet; ChangeDialogSize replaces it.
    m_nHeight = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    m_nMainCondition = kConditionNone;
    m_nSubCondition = 0;
    return 1;
}

void CDialogView::Terminate()
{
    ForgetShown();
    for (CViewPart* pane : m_panes)
        pane->Terminate();
}

void CDialogView::EnableCloseItem(bool enable) const
{
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE))
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

bool CDialogView::ShowsAlready(const CPrinterStatus* status, CProgressInfo* progress)
{
    PMJobInfo job;
    // Zeroed so that with no progress, or no job data, the bytes compared by memcmp are all zero
    // at both calls.
    ZeroMemory(&job, sizeof(job));
    const int hasJob = progress ? progress->GetProgressData(&job, 0) : 0;
    const bool iconic = m_hWnd && IsIconic(m_hWnd);
    // Equal only when all of these hold: a valid remembered state, the same type, the same
    // minimised state, the same job flag and bytes, and both statuses null or IsSameAs.
    if (m_bShownValid && m_nShownType == m_nType && m_bShownIconic == iconic && m_bShownJob == hasJob &&
        memcmp(&m_shownJob, &job, sizeof(job)) == 0 &&
        (status ? m_pShownStatus && m_pShownStatus->IsSameAs(*status) : !m_pShownStatus))
        return true;
    m_pShownStatus.reset(status ? status->Clone() : nullptr);
    // Without a copy nothing is known to be shown: the next status is shown.
    m_bShownValid = !status || m_pShownStatus;
    m_bShownJob = hasJob;
    m_shownJob = job;
    m_nShownType = m_nType;
    m_bShownIconic = iconic;
    return false;
}

int CDialogView::SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress)
{
    CTraceScope trace(L"CDialogView::SetViewStatus");
    // An idle printer reports the same at every poll: the panes show it.
    if (ShowsAlready(status, progress))
        return 1;
    for (CViewPart* pane : m_panes)
        pane->SetViewStatus(status, progress);
    const bool minimised = m_hWnd && IsIconic(m_hWnd);
    // Conditions are taken only from a non-null status in the pop-up and detail types; a null
    // status leaves them as they were.
    if ((m_nType == IKW_DLGTYPE_POPUP || m_nType == IKW_DLGTYPE_DETAIL) && status) {
        int mainId = status->GetMainButtonId();
        if (m_nType == IKW_DLGTYPE_DETAIL)
            mainId = DetailMainCondition(mainId, status->GetOptionValue());
        const int subId = status->GetSubButtonId();
        // Captions and the close item are redone only on a change, not at every equal status.
        if (mainId != m_nMainCondition || subId != m_nSubCondition) {
            trace.Write(L"Button Condition Change\n");
            m_buttons.SetCondition(mainId, subId);
            m_nMainCondition = mainId;
            m_nSubCondition = subId;
            EnableCloseItem(CloseAllowed());
        }
    } else if (m_nType == IKW_DLGTYPE_PROGRESS && minimised && progress) {
        PMJobInfo job;
        if (progress->GetProgressData(&job, 0)) {
            CWideString title;
            // A zero total gives no prefix. Otherwise 3 of 8 gives 300 / 8 = 37 and the title
            // "(37%) " plus the title text. The 64-bit product keeps large byte counts from
            // overflowing.
            if (job.dwProgress[1] != 0)
                title.Format(L"(%d%%) ",
                             static_cast<int>(static_cast<ULONGLONG>(job.dwProgress[0]) * 100 / job.dwProgress[1]));
            title += GetTitle();
            CCtrlWnd(m_hWnd).SetText(title);
        }
    }
    return 1;
}

void CDialogView::SetSystemMenu(bool buttonTypes) const
{
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // Button types: close follows CloseAllowed, and minimise is greyed with its box removed.
    // Progress types: close is greyed and minimise is enabled.
    if (buttonTypes) {
        EnableCloseItem(CloseAllowed());
        if (menu)
            EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
        style &= ~static_cast<LONG_PTR>(WS_MINIMIZEBOX);
    } else {
        EnableCloseItem(false);
        if (menu)
            EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
        style |= WS_MINIMIZEBOX;
    }
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
    // SWP_FRAMECHANGED makes the frame take the new minimise box style.
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CDialogView::ChangeDialogType(int type)
{
    CTraceScope trace(L"CDialogView::ChangeDialogType");
    const int previous = m_nType;
    // Asking for the current type leaves the layout untouched.
    if (type == m_nType)
        return previous;
    trace.Write(L"type %d -> %d\n", previous, type);
    // The panes' types change below, so the next status must reach them in full.
    ForgetShown();
    m_nType = type;
    // GetTitle reads m_nType, so the title is set after the type.
    if (m_hWnd)
        SetWindowTextW(m_hWnd, GetTitle());

    // State of one pane: visible, enabled.
    auto set = [](CViewPart& pane, bool visible, bool enabled) {
        pane.SetVisible(visible);
        pane.SetEnabled(enabled);
    };
    switch (type) {
    case IKW_DLGTYPE_POPUP:
        m_message.SetType(1);
        set(m_message, true, true);
        set(m_job, false, false);
        set(m_support, true, true);
        m_ink.SetType(1);
        set(m_ink, true, true);
        m_buttons.SetType(1);
        set(m_buttons, true, true);
        // The kept conditions are set again so the button pane shows them in its new type.
        m_buttons.SetCondition(m_nMainCondition, m_nSubCondition);
        set(m_tips, false, false);
        break;
    case IKW_DLGTYPE_PROGRESS:
        m_message.SetType(1);
        set(m_message, false, false);
        set(m_job, true, true);
        set(m_support, true, true);
        m_ink.SetType(1);
        set(m_ink, true, true);
        m_buttons.SetType(3);
        set(m_buttons, false, false);
        set(m_tips, true, true);
        break;
    // All panes kept visible but disabled; ShowByType hides the window.
    case IKW_DLGTYPE_HIDEPROGRESS:
        m_message.SetType(1);
        set(m_message, false, false);
        set(m_job, true, false);
        set(m_support, true, false);
        m_ink.SetType(4);
        set(m_ink, true, false);
        m_buttons.SetType(4);
        set(m_buttons, false, false);
        set(m_tips, true, false);
        break;
    default:
        // Detail and any unknown type come here; the detail window does not act on stop, so a stop
        // condition drops to none.
        if (m_nMainCondition == STATUS_BUTTON_STOP)
            m_nMainCondition = kConditionNone;
        m_message.SetType(2);
        set(m_message, true, true);
        set(m_job, false, false);
        set(m_support, true, true);
        m_ink.SetType(2);
        set(m_ink, true, true);
        m_buttons.SetType(2);
        set(m_buttons, true, true);
        m_buttons.SetCondition(m_nMainCondition, m_nSubCondition);
        set(m_tips, false, false);
        break;
    }

    const bool progressTypes = type == IKW_DLGTYPE_PROGRESS || type == IKW_DLGTYPE_HIDEPROGRESS;
    if (m_hWnd) {
        // Every type but 3 and 4 gets the button-type menu.
        SetSystemMenu(!progressTypes);
        if (IsIconic(m_hWnd))
            ShowWindow(m_hWnd, SW_RESTORE);
    }
    // Leaving for any type but detail closes a running ink information dialog.
    if (type != IKW_DLGTYPE_DETAIL && m_inkInfo.IsRunning() && m_inkInfo.GetHwnd())
        SendMessageW(m_inkInfo.GetHwnd(), WM_CLOSE, 0, 0);

    // Laid out before showing, so the window appears at its final height.
    ChangeDialogSize();
    ShowByType(type);
    // The progress window, shown without activation, does not take the focus.
    if (type != IKW_DLGTYPE_PROGRESS)
        m_buttons.SetFocus();
    return previous;
}

void CDialogView::ChangeDialogSize()
{
    if (!m_hWnd)
        return;
    int y = 0;
    // Hidden panes take no space. With message 80, support 40, ink 100 and buttons 50 visible,
    // they move to y 0, 80, 120 and 220, and y ends at 270.
    for (CViewPart* pane : m_panes)
        if (pane->IsVisible()) {
            pane->Move(0, y);
            int width = 0;
            int height = 0;
            pane->GetSize(&width, &height);
            y += height;
        }
    RECT rect = {};
    GetWindowRect(m_hWnd, &rect);
    // The panes' total plus the non-client height, for example 270 + 30 = 300; the width stays.
    const int height = y + NonClientHeight(m_hWnd);
    SetWindowPos(m_hWnd, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_nWidth = rect.right - rect.left;
    m_nHeight = height;
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDialogView::ShowByType(int type)
{
    // Nothing is shown while the window is being rebuilt.
    if (!m_bShowAllowed || !m_hWnd)
        return;
    if (type == 0)
        type = m_nType;
    switch (type) {
    case IKW_DLGTYPE_PROGRESS:
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
        // Topmost and then not topmost raises the window above others without keeping it topmost
        // or activating it.
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        break;
    case IKW_DLGTYPE_HIDEPROGRESS:
        ShowWindow(m_hWnd, SW_HIDE);
        break;
    default:
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        // Shown in place, then brought to the front.
        SetForegroundWindow(m_hWnd);
        break;
    }
}

CWideString CDialogView::GetTitle() const
{
    const CWideString& printer = CurrentBaseInfo().PrinterName;
    const CWideString& port = CurrentBaseInfo().PortName;
    CWideString title;
    // "printer - port", or only the port when there is no printer name.
    if (m_nType == IKW_DLGTYPE_PROGRESS) {
        if (!printer.IsEmpty()) {
            title = printer;
            title += L" - ";
        }
        title += port;
        return title;
    }
    title.LoadString(IDS_STATUS_TITLE, m_hModule);
    title += L" : ";
    // The loaded string, " : " and the printer name, or the port when the printer name is empty.
    title += printer.IsEmpty() ? port : printer;
    return title;
}

void CDialogView::DisableStopButton()
{
    ForgetShown();
    m_job.EnableButton(IDC_PRNSTOP_BTN, 0);
}

void CDialogView::DisablePauseButton()
{
    ForgetShown();
    m_job.EnableButton(IDC_PRNPAUSE_BTN, 0);
}

bool CDialogView::CloseAllowed() const
{
    // In the button types, closing is allowed with no main action or while IDOK is held.
    return m_nMainCondition == kConditionNone || m_buttons.IsHeld(IDOK);
}

int CDialogView::EnableButton(int id, int enable)
{
    ForgetShown();
    // The button pane is tried first; the job pane only when the button pane does not have the id.
    const int found = m_buttons.EnableButton(id, enable) || m_job.EnableButton(id, enable) ? 1 : 0;
    // Only the main button of the button types affects the close item.
    if (id == IDOK && (m_nType == IKW_DLGTYPE_POPUP || m_nType == IKW_DLGTYPE_DETAIL))
        EnableCloseItem(CloseAllowed());
    return found;
}

void CDialogView::OnDrawItem(int id, const DRAWITEMSTRUCT* item)
{
    for (CViewPart* pane : m_panes)
        pane->OnDrawItem(id, item);
}

void CDialogView::SetSupportFlags(int htmExists, int targetFound)
{
    ForgetShown();
    m_support.SetSupportFlags(htmExists, targetFound);
}

void CDialogView::SetBuyNowFlag(int flag)
{
    ForgetShown();
    m_buttons.SetBuyNowFlag(flag);
    m_job.SetBuyNowFlag(flag);
}

void CDialogView::SetBuyButtonText(LPCWSTR text)
{
    ForgetShown();
    m_buttons.SetBuyNowText(text);
    m_job.SetBuyNowText(text);
}

void CDialogView::SetRemainText(LPCWSTR text)
{
    ForgetShown();
    // Set directly on the ink remain control; forgetting makes the next status reach the ink pane,
    // which may replace this text.
    SetWindowTextW(GetDlgItem(m_hWnd, IDC_INK_REMAIN), text);
}
