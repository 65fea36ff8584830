/*
 * Fills the job-progress pane from job records. Initialize attaches the logo, the progress bar at
 * 0 of 100 and the printing animation. SetViewStatus pulls a record from the progress copy, and
 * UpdateJob writes its texts, bar and pause state into the dialog's controls. The id tables below
 * decide which controls follow the pane's enable, show and move calls, and which ids
 * SetControlState and EnableButton accept. UpdateJob keeps the last property codes, paper text and
 * pause caption so that repeated records rewrite only what changed; SetBar keeps the bar's last
 * position for the same reason.
 */
#include "JobProgressView.h"
#include "CtrlWnd.h"
#include "ProgressInfo.h"
#include "ResourceIds.h"
#include "SafeFormat.h"
#include <cwchar>

namespace {

// Every control of the pane, the logo, buy-now and runner buttons included; SetEnabled, SetVisible
// and Move walk this list.
const int kControls[] = {IDC_JOB_LOGO,      IDC_JOB_DOCUMENT,  IDC_JOB_PAGES,      IDC_JOB_TIME,
                         IDC_JOB_ANIMATION, IDC_JOB_PROGRESS,  IDC_JOB_PAPER,      IDC_PRNSTOP_BTN,
                         IDC_PRNPAUSE_BTN,  IDC_PRNCANCEL_BTN, IDC_JOB_BUYNOW_BTN, IDC_JOB_RUNNER_BTN};
// The ids SetControlState accepts: the logo, buy-now and runner buttons are not in it, so the
// window cannot switch them through that call.
const int kStateControls[] = {IDC_JOB_DOCUMENT, IDC_JOB_PAGES,   IDC_JOB_TIME,     IDC_JOB_ANIMATION, IDC_JOB_PROGRESS,
                              IDC_JOB_PAPER,    IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN, IDC_PRNCANCEL_BTN};
// The only ids EnableButton accepts.
const int kJobButtons[] = {IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN, IDC_PRNCANCEL_BTN};
// Frames of the printing animation in playing order; when they cannot all be set, Initialize falls
// back to the last one alone.
const int kFrames[] = {IDB_PRINTING_1, IDB_PRINTING_2, IDB_PRINTING_3};
const int kLogoWidth = 120;
const int kLogoHeight = 42;
const int kAnimationWidth = 111;
const int kAnimationHeight = 88;
// The bit of the record's job status that UpdateJob reads as paused.
const DWORD kJobPaused = 0x10;
// The paused mark blinking over the printing animation.
const IconPlacement kPausedOverlay = {IDI_PAUSED, 32, 0, 32, 32, 1};

// Linear search; false for a count of 0.
bool Contains(const int* ids, int count, int id)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

} // namespace

CJobProgressView::CJobProgressView() : m_bBuyNow(0), m_bProperties(false), m_wProperty{0, 0, 0}, m_nPauseCaption(0) {}

int CJobProgressView::Initialize(HWND dialog, HMODULE module, const ViewInitData* data)
{
    CViewPart::Initialize(dialog, module, data);
    AttachPicture(m_logo, IDC_JOB_LOGO, kLogoWidth, kLogoHeight, IDB_STATUS_LOGO);
    for (int id : {IDC_JOB_DOCUMENT, IDC_JOB_PAGES, IDC_JOB_TIME, IDC_JOB_PAPER})
        SetItemText(id, L"");
    // Without the bar control m_bar stays unattached, but SetBar still keeps its value and
    // maximum.
    if (HWND bar = Item(IDC_JOB_PROGRESS)) {
        m_bar.Attach(bar);
        m_bar.m_crBar = GetSysColor(COLOR_ACTIVECAPTION);
        m_bar.m_crBack = RGB(255, 255, 255);
        m_bar.m_nMinimum = 0;
        m_bar.m_nMaximum = 100;
        m_bar.m_nValue = 0;
        m_bar.Layout(TRUE);
    }
    AttachPicture(m_animation, IDC_JOB_ANIMATION, kAnimationWidth, kAnimationHeight, 0);
    // An animation control that is missing gets no frames at all; three frames that fail become
    // the single last frame.
    if (m_animation.GetHwnd() && !m_animation.SetFrames(CountOf(kFrames), kFrames)) {
        const int last = IDB_PRINTING_3;
        m_animation.SetFrames(1, &last);
    }
    AttachBuyNowButton(m_buyNow, IDC_JOB_BUYNOW_BTN);
    // 0 tells the caller the pane has no marker to lay out from.
    return MeasureBand(IDC_MARK_JOB, -1) ? 1 : 0;
}

void CJobProgressView::Terminate()
{
    // Both animations are stopped and the overlay pointer dropped before the pane goes away.
    m_animation.StopAnimation();
    m_animation.SetOverlay(nullptr);
    m_logo.StopAnimation();
}

int CJobProgressView::SetEnabled(int flag)
{
    const int old = CViewPart::SetEnabled(flag);
    for (int id : kControls)
        EnableItem(id, flag != 0);
    return old;
}

int CJobProgressView::SetVisible(int flag)
{
    const int old = CViewPart::SetVisible(flag);
    // Hiding the pane hides every control; showing it shows buy-now only while m_bBuyNow is set.
    for (int id : kControls)
        ShowItem(id, flag && (id != IDC_JOB_BUYNOW_BTN || m_bBuyNow));
    return old;
}

void CJobProgressView::Move(int x, int y)
{
    MoveControls(kControls, CountOf(kControls), x, y);
}

int CJobProgressView::SetViewStatus(const CPrinterStatus*, CProgressInfo* progress)
{
    PMJobInfo job;
    // Record 0 of the progress copy; when there is none the controls keep the last record's texts,
    // and 1 is answered either way.
    if (progress && progress->GetProgressData(&job, 0))
        UpdateJob(job);
    return 1;
}

void CJobProgressView::OnDrawItem(int id, const DRAWITEMSTRUCT* item)
{
    if (id == IDC_JOB_BUYNOW_BTN && m_buyNow.GetHwnd())
        m_buyNow.DrawItem(item);
}

void CJobProgressView::UpdateJob(const PMJobInfo& job)
{
    // The record's texts are the interface's: terminated here whatever it sent.
    WCHAR document[kPMTextChars + 1];
    wmemcpy(document, job.szDocument, kPMTextChars);
    document[kPMTextChars] = L'\0';
    if (HWND control = Item(IDC_JOB_DOCUMENT))
        CCtrlWnd(control).SetFittedText(document);

    // The string resource takes the two sheet counts as its two arguments, in record order.
    SetItemText(IDC_JOB_PAGES, SafeFormatText(LoadText(IDS_JOB_SHEETS), {job.dwSheets[0], job.dwSheets[1]}));

    // The paper text is rebuilt only for the first record or when any of the three property codes
    // changes; memcmp compares all three words.
    if (!m_bProperties || memcmp(m_wProperty, job.wProperty, sizeof(m_wProperty)) != 0) {
        m_bProperties = true;
        memcpy(m_wProperty, job.wProperty, sizeof(m_wProperty));
        WCHAR media[kPMTextChars + 1];
        WCHAR size[kPMTextChars + 1];
        wmemcpy(media, job.szMediaType, kPMTextChars);
        wmemcpy(size, job.szPaperSize, kPMTextChars);
        media[kPMTextChars] = size[kPMTextChars] = L'\0';
        CWideString paper = LoadText(IDS_JOB_MEDIA_TYPE);
        paper += L" : ";
        paper += media;
        paper += L"\r\n";
        paper += LoadText(IDS_JOB_PAPER_SIZE);
        paper += L" : ";
        paper += size;
        paper += L"\r\n";
        // New codes can still yield the same names, and then the control is not rewritten.
        if (wcscmp(paper, m_strPaper) != 0) {
            m_strPaper = paper;
            if (HWND control = Item(IDC_JOB_PAPER)) {
                SetItemText(IDC_JOB_PAPER, paper);
                // The paper field's caret is hidden again after its text is replaced.
                HideCaret(control);
            }
        }
    }

    CWideString time;
    // A zero result leaves the time text empty, clearing the field. For 150 seconds, minutes is 2
    // and the minutes string is used; for 45, minutes is 0 and the seconds string gets 45.
    if (job.nInfo104Result != 0) {
        const DWORD minutes = job.dwInfo104 / 60;
        time = minutes != 0 ? SafeFormatText(LoadText(IDS_JOB_MINUTES), {minutes})
                            : SafeFormatText(LoadText(IDS_JOB_SECONDS), {job.dwInfo104});
    }
    SetItemText(IDC_JOB_TIME, time);

    // The counts are cast to int, so a total of 0, or one that turns negative, shows 0 of 100, and
    // a negative done leaves the bar where it is; 30 of 120 gives SetBar(30, 120).
    const int done = static_cast<int>(job.dwProgress[0]);
    const int total = static_cast<int>(job.dwProgress[1]);
    if (total < 1)
        SetBar(0, 100);
    else if (done >= 0)
        SetBar(done, total);

    const bool paused = (job.dwJobStatus & kJobPaused) != 0;
    const int caption = paused ? IDS_JOB_RESUME : IDS_JOB_PAUSE;
    // The caption is 0 before the first record, so the first record always sets the button text
    // and overlay; after that only a change of the paused bit does.
    if (caption != m_nPauseCaption) {
        m_nPauseCaption = caption;
        SetItemText(IDC_PRNPAUSE_BTN, LoadText(caption));
        m_animation.SetOverlay(paused ? &kPausedOverlay : nullptr);
        HWND pause = Item(IDC_PRNPAUSE_BTN);
        HWND stop = Item(IDC_PRNSTOP_BTN);
        // When pause is disabled but stop is enabled in an enabled pane, pause is enabled again
        // and receives the focus (WM_NEXTDLGCTL with lParam TRUE takes wParam as the control).
        if (pause && stop && !IsWindowEnabled(pause) && IsWindowEnabled(stop) && m_bEnabled) {
            EnableWindow(pause, TRUE);
            SendMessageW(m_hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pause), TRUE);
        }
    }
}

void CJobProgressView::SetBar(int value, int maximum)
{
    // The bar repaints only for a new position.
    if (value == m_bar.m_nValue && maximum == m_bar.m_nMaximum)
        return;
    m_bar.m_nMaximum = maximum;
    m_bar.m_nValue = value;
    m_bar.Layout(TRUE);
}

int CJobProgressView::SetControlState(int id, int flags)
{
    if (!Contains(kStateControls, CountOf(kStateControls), id))
        return 0;
    // Flags 3 enable and show the control while the pane is enabled and visible; flags 0 disable
    // and hide it.
    EnableItem(id, (flags & 1) && m_bEnabled);
    ShowItem(id, (flags & 2) && m_bVisible);
    return 1;
}

int CJobProgressView::EnableButton(int id, int enable)
{
    if (!Contains(kJobButtons, CountOf(kJobButtons), id))
        return 0;
    EnableItem(id, enable && m_bEnabled);
    return 1;
}

void CJobProgressView::SetBuyNowFlag(int flag)
{
    // Any nonzero flag is stored as 1.
    m_bBuyNow = flag ? 1 : 0;
    ShowItem(IDC_JOB_BUYNOW_BTN, m_bBuyNow && m_bVisible);
}

void CJobProgressView::SetBuyNowText(LPCWSTR text)
{
    // A null text becomes empty; the button is owner-drawn, so it is invalidated to repaint
    // through OnDrawItem with the new text.
    m_buyNow.m_strText = text ? text : L"";
    if (HWND button = m_buyNow.GetHwnd())
        InvalidateRect(button, nullptr, TRUE);
}
