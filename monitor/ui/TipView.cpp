/*
 * Runs the tips pane. Initialize reads tip pairs from the string table and subclasses the tip text
 * control, whose timer ticks reach OnTipTimer through TipWndProc. Every kTipTicks ticks the next
 * tip is shown, unless the job is in its last seconds, and a new job id also moves on at once. An
 * error tip is appended or removed as ink warnings come and go. Hiding the tips shrinks the pane
 * to the top of the tip text.
 */
#include "TipView.h"
#include "ControlSubclass.h"
#include "PrinterStatus.h"
#include "ProgressInfo.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include <cwchar>

namespace {

const int kControls[] = {IDC_TIP_LINE, IDC_TIP_BTN, IDC_TIP_ICON, IDC_TIP_TEXT, IDC_HELP_BTN};
const int kTipControls[] = {IDC_TIP_TEXT, IDC_HELP_BTN, IDC_TIP_ICON};
// Warning bits of the four-bit groups of the ink slots: a low ink.
const DWORD kInkWarningBits = 0x11111111;

// A decimal count; 0 for anything else.
int ParseCount(LPCWSTR text)
{
    if (!text || !*text)
        return 0;
    wchar_t* end = nullptr;
    // Values from 1 to 0x7FFFFFFE are kept, and "12x" reads as 12. An empty or null text, "abc",
    // "0" and "-3" all give 0.
    const long value = wcstol(text, &end, 10);
    return value > 0 && value < 0x7FFFFFFF ? static_cast<int>(value) : 0;
}

bool StringExists(HMODULE module, UINT id)
{
    CWideString text;
    return text.LoadString(id, module) != FALSE;
}

} // namespace

CTipView::CTipView()
    : m_nIndex(-1), m_nCountdown(kTipTicks), m_bErrorPair(false), m_bErrorTipPresent(0), m_dwLastJob(0),
      m_bJobSeen(false), m_nInfo104Result(0), m_dwRemaining(0), m_bTipsShown(1), m_nShortBottom(0), m_hTipText(nullptr),
      m_uTimer(0), m_pfnPrevious(nullptr)
{
}

CTipView::~CTipView()
{
    KillTimer();
    UnsubclassControl(m_hTipText, TipWndProc, m_pfnPrevious);
}

int CTipView::Initialize(HWND dialog, HMODULE module, const ViewInitData* data)
{
    CViewPart::Initialize(dialog, module, data);
    m_hTipText = Item(IDC_TIP_TEXT);
    int shortBottom = 0;
    if (!m_hTipText || !MeasureBand(IDC_MARK_TIPS, IDC_MARK_JOB) || !ControlTop(IDC_TIP_TEXT, &shortBottom))
        return 0;
    // With the tips hidden, the pane's height ends at the tip text's top, but never above the
    // band's top.
    m_nShortBottom = shortBottom > m_nTop ? shortBottom : m_nTop;
    m_pfnPrevious = SubclassControl(m_hTipText, this, TipWndProc, m_pfnPrevious);
    SetSmallIcon(IDC_TIP_ICON, IDI_TROUBLE);

    m_tips.clear();
    m_nIndex = -1;
    m_bErrorTipPresent = 0;
    // The count includes the error tip. For example, a count of 5 with both error strings present
    // leaves 4 ordinary tips, ids IDS_TIP_TEXT + 0 to + 3. A pair missing either string is
    // skipped.
    int count = ParseCount(LoadText(IDS_TIP_COUNT));
    if (count > kMaxTips)
        count = kMaxTips;
    m_bErrorPair = false;
    if (count != 0 && StringExists(module, IDS_ERROR_TIP_TEXT) && StringExists(module, IDS_ERROR_TIP_HELP)) {
        m_bErrorPair = true;
        --count;
    }
    for (int k = 0; k < count; ++k)
        if (StringExists(module, IDS_TIP_TEXT + k) && StringExists(module, IDS_TIP_HELP + k))
            AddTip(IDS_TIP_TEXT + k, IDS_TIP_HELP + k);
    ChangeNextTip();
    ShowTipText();
    m_nCountdown = kTipTicks;
    return 1;
}

void CTipView::Terminate()
{
    KillTimer();
}

void CTipView::StartTimer()
{
    // The timer is started only once. It belongs to the tip text control, so its ticks arrive in
    // TipWndProc.
    if (!m_uTimer && m_hTipText)
        m_uTimer = SetTimer(m_hTipText, kTipTimer, ScaledWait(kTipPeriod), nullptr);
}

void CTipView::KillTimer()
{
    if (m_uTimer) {
        if (IsWindow(m_hTipText))
            ::KillTimer(m_hTipText, kTipTimer);
        m_uTimer = 0;
    }
}

void CTipView::ApplyTipControls() const
{
    for (int id : kTipControls) {
        ShowItem(id, m_bTipsShown && m_bVisible);
        EnableItem(id, m_bTipsShown && m_bEnabled);
    }
}

int CTipView::SetEnabled(int flag)
{
    const int old = CViewPart::SetEnabled(flag);
    EnableItem(IDC_TIP_BTN, flag != 0);
    ApplyTipControls();
    // Enabling a visible pane moves the dialog's focus to the tips button; lParam TRUE makes
    // wParam a window handle.
    if (flag && m_bVisible)
        if (HWND button = Item(IDC_TIP_BTN))
            SendMessageW(m_hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    return old;
}

int CTipView::SetVisible(int flag)
{
    const int old = CViewPart::SetVisible(flag);
    ShowItem(IDC_TIP_LINE, flag != 0);
    ShowItem(IDC_TIP_BTN, flag != 0);
    ApplyTipControls();
    if (flag) {
        StartTimer();
    } else {
        KillTimer();
        // Hiding resets the index to -1, so GetTipText and GetHelpId fall back to the first tip,
        // and the next change starts again at the first.
        m_nIndex = -1;
    }
    return old;
}

void CTipView::GetSize(int* width, int* height)
{
    if (width)
        *width = m_nRight - m_nLeft;
    if (height)
        *height = (m_bTipsShown ? m_nBottom : m_nShortBottom) - m_nTop;
}

void CTipView::Move(int x, int y)
{
    MoveControls(kControls, CountOf(kControls), x, y);
}

int CTipView::SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress)
{
    PMJobInfo job;
    StatusBuffer buffer;
    // Missing status or progress data leaves everything as it was, and the result is 1 either way.
    if (!progress || !status || !status->GetStatusBuffer(&buffer) || !progress->GetProgressData(&job, 0))
        return 1;
    // When both masks are clear the error tip is removed. A warning without ink bits, or an ink
    // condition alone, leaves it as it is.
    if (buffer.dwInkConditionMask == 0 && buffer.dwWarningMask == 0)
        SetErrorTip(0);
    else if (buffer.dwWarningMask & kInkWarningBits)
        SetErrorTip(1);
    // The first job seen keeps the current tip; only a later change of job id moves on to the next
    // tip and restarts the countdown.
    if (m_bJobSeen && job.dwJobId != m_dwLastJob) {
        ChangeNextTip();
        ShowTipText();
        m_nCountdown = kTipTicks;
    }
    m_bJobSeen = true;
    m_dwLastJob = job.dwJobId;
    m_nInfo104Result = job.nInfo104Result;
    m_dwRemaining = job.dwInfo104;
    return 1;
}

void CTipView::SetTipsShown(int flag)
{
    m_bTipsShown = flag ? 1 : 0;
    ApplyTipControls();
}

void CTipView::SetErrorTip(int flag)
{
    if (flag) {
        if (!m_bErrorTipPresent && m_bErrorPair) {
            AddTip(IDS_ERROR_TIP_TEXT, IDS_ERROR_TIP_HELP);
            m_bErrorTipPresent = 1;
        }
        return;
    }
    if (!m_bErrorTipPresent)
        return;
    for (auto tip = m_tips.begin(); tip != m_tips.end(); ++tip)
        if (tip->uTextId == IDS_ERROR_TIP_TEXT) {
            m_tips.erase(tip);
            break;
        }
    m_bErrorTipPresent = 0;
    // Erasing may leave the index one past the end, so it steps back; it becomes -1 when no tip is
    // left.
    if (m_nIndex >= static_cast<int>(m_tips.size()))
        --m_nIndex;
}

CWideString CTipView::GetTipText() const
{
    if (m_tips.empty())
        return CWideString();
    const Tip& tip = m_tips[m_nIndex >= 0 ? m_nIndex : 0];
    return LoadText(tip.uTextId);
}

UINT CTipView::GetHelpId() const
{
    if (m_tips.empty())
        return 0;
    return m_tips[m_nIndex >= 0 ? m_nIndex : 0].uHelpId;
}

void CTipView::AddTip(UINT textId, UINT helpId)
{
    m_tips.push_back({textId, helpId});
}

void CTipView::ChangeNextTip()
{
    if (m_tips.empty()) {
        m_nIndex = -1;
        return;
    }
    ++m_nIndex;
    if (m_nIndex < 0 || m_nIndex >= static_cast<int>(m_tips.size()))
        m_nIndex = 0;
}

void CTipView::ShowTipText() const
{
    if (m_hTipText)
        SetWindowTextW(m_hTipText, GetTipText());
}

void CTipView::OnTipTimer()
{
    if (--m_nCountdown > 0)
        return;
    // The tip stays when the job's time left is known (a nonzero result) and is at most 14
    // seconds. The countdown restarts either way, so the check repeats every kTipTicks ticks.
    const bool nearEnd = m_nInfo104Result != 0 && m_dwRemaining <= kLastSeconds;
    if (!nearEnd) {
        ChangeNextTip();
        ShowTipText();
    }
    m_nCountdown = kTipTicks;
}

LRESULT CALLBACK CTipView::TipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CTipView* view = ControlObject<CTipView>(window);
    if (!view)
        return DefWindowProcW(window, message, wParam, lParam);
    // Other messages, and the tip tick itself, still go on to the control's previous procedure.
    if (message == WM_TIMER && wParam == kTipTimer)
        view->OnTipTimer();
    return CallWindowProcW(view->m_pfnPrevious, window, message, wParam, lParam);
}
