/*
 * Runs the base wait dialog. DoModal records the job, meter and name, runs the modeless loop of
 * CModelessDlgBase, then settles the result and reposts the owner's wait notices it held back.
 * OnInitDialog takes the meter's notice window (info 1) over, and both End and DoModal's exit
 * paths call RestoreNotices so the meter gets its previous window back. OnMessage routes the
 * meter's and the status channel's messages to virtual handlers that end the dialog with 1 or 2;
 * derived dialogs add their buttons through OnCommand(int).
 */
#include "JobWaitDlg.h"
#include "ProgressMeter.h"
#include "QbStatChannel.h"
#include "TraceScope.h"

CJobWaitDlg::CJobWaitDlg(int templateId)
    : CModelessDlgBase(templateId), m_hPrevNotice(nullptr), m_bNoticeTaken(false), m_dwWaitReason(0), m_pMeter(nullptr),
      m_dwJobId(0), m_bWatchPrinter(0), m_nNameKind(0), m_bEnded(false), m_nResult(0)
{
}

CJobWaitDlg::~CJobWaitDlg() = default;

void CJobWaitDlg::ReleaseStatusChannel() {}

INT_PTR CJobWaitDlg::DoModal(DWORD reason, CProgressMeter* meter, int nameKind, LPCWSTR name, DWORD jobId)
{
    CTraceScope trace(L"CJobWaitDlg::DoModal");
    // An empty name or a job id of 0 answers 1 without showing anything.
    if (!meter || !name || !*name || !jobId) {
        trace.Write(L"no meter, name or job\n");
        return kWaitGoOn;
    }
    m_dwWaitReason = reason;
    m_pMeter = meter;
    m_nNameKind = nameKind;
    m_strName = name;
    m_dwJobId = jobId;
    // One object can run several times; a leftover end flag from the last run would make End drop
    // the new result.
    m_bNoticeTaken = false;
    m_bEnded = false;
    m_nResult = 0;
    m_deferred.clear();

    INT_PTR result = CModelessDlgBase::DoModal();
    if (EndedFromOutside()) {
        // The status window or the thread ended first: the wait ended
        // otherwise, whatever the dialog did after.
        RestoreNotices();
        result = kWaitEnded;
    } else if (m_bEnded) {
        result = m_nResult;
    } else {
        // Never made (1), or the queue could not be read (2).
        RestoreNotices();
        result = result == -1 ? kWaitGoOn : kWaitEnded;
    }
    ReleaseStatusChannel();
    // Reposted in arrival order after the loop, so the owner handles them in its own loop.
    for (const MSG& notice : m_deferred)
        PostMessageW(notice.hwnd, notice.message, notice.wParam, notice.lParam);
    m_deferred.clear();
    // The meter is borrowed for this run only; with it cleared, a later RestoreNotices does
    // nothing.
    m_pMeter = nullptr;
    trace.Write(L"reason 0x%08x, job 0x%08x : result %d\n", reason, jobId, static_cast<int>(result));
    return result;
}

BOOL CJobWaitDlg::PreTranslateMessage(MSG* message)
{
    // Only wait notices addressed to the owner's window are held; every other message answers
    // FALSE.
    if (message->message != WM_PROGRESSIF_WAIT || !m_hOwner || message->hwnd != m_hOwner)
        return FALSE;
    // Each notice once: a repeat of one kept already adds nothing.
    for (const MSG& kept : m_deferred)
        if (kept.wParam == message->wParam && kept.lParam == message->lParam)
            return TRUE;
    // Kept notices are matched on wParam and lParam alone.
    m_deferred.push_back(*message);
    return TRUE;
}

void CJobWaitDlg::End(int result)
{
    CTraceScope trace(L"CJobWaitDlg::End");
    // A second end only logs; the first result stands.
    if (m_bEnded) {
        trace.Write(L"ended already with %d : %d dropped\n", m_nResult, result);
        return;
    }
    m_bEnded = true;
    m_nResult = result;
    // Notices go back before the loop ends, so the meter's next notice reaches the previous
    // window.
    RestoreNotices();
    ReleaseStatusChannel();
    EndModeless(result);
}

void CJobWaitDlg::TakeOverNotices()
{
    ULONG_PTR previous = 0;
    // Info slot 1 holds the notice window as a ULONG_PTR; the previous one is saved before it is
    // replaced.
    m_pMeter->GetInfo(1, &previous);
    m_hPrevNotice = reinterpret_cast<HWND>(previous);
    m_pMeter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_hWnd));
    m_bNoticeTaken = true;
}

void CJobWaitDlg::RestoreNotices()
{
    // Clearing the flag makes a second call a no-op, so End and DoModal may both call it.
    if (m_bNoticeTaken && m_pMeter) {
        m_pMeter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_hPrevNotice));
        m_bNoticeTaken = false;
    }
}

BOOL CJobWaitDlg::OnInitDialog()
{
    // The take-over comes before the reason check; with no wait reason left, End(1) hands the
    // notices back at once.
    TakeOverNotices();
    DWORD reason = 0;
    if (m_pMeter->GetWaitReason(&reason))
        return TRUE;
    End(kWaitGoOn);
    return FALSE;
}

void CJobWaitDlg::OnProgressIFStatus(WPARAM, LPARAM)
{
    End(kWaitEnded);
}

void CJobWaitDlg::PassWaitToOwner(WPARAM wParam, LPARAM lParam) const
{
    // Without an owner the notice is dropped.
    if (m_hOwner)
        PostMessageW(m_hOwner, WM_PROGRESSIF_WAIT, wParam, lParam);
}

void CJobWaitDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam)
{
    PassWaitToOwner(wParam, lParam);
    End(kWaitGoOn);
}

void CJobWaitDlg::OnStatusChannelFailure(WPARAM, LPARAM)
{
    End(kWaitGoOn);
}

void CJobWaitDlg::OnStatusResult(WPARAM, LPARAM) {}

BOOL CJobWaitDlg::OnCommand(int)
{
    return FALSE;
}

INT_PTR CJobWaitDlg::OnCommand(WORD id, WORD, HWND)
{
    // Commands reaching an ended dialog answer TRUE without reaching the handlers.
    return HasEnded() ? TRUE : OnCommand(static_cast<int>(id));
}

INT_PTR CJobWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROGRESSIF_STATUS:
        OnProgressIFStatus(wParam, lParam);
        return TRUE;
    case WM_PROGRESSIF_WAIT:
        OnProgressIFWait(wParam, lParam);
        return TRUE;
    case WM_RESULT_QBSTCHANNEL:
        OnStatusChannelFailure(wParam, lParam);
        return TRUE;
    case WM_RESULT_QBSTATUS:
        OnStatusResult(wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

void CJobWaitDlg::DisableAnswers(int first, int second) const
{
    EnableWindow(GetDlgItem(m_hWnd, first), FALSE);
    EnableWindow(GetDlgItem(m_hWnd, second), FALSE);
}

void CJobWaitDlg::BringUp() const
{
    ShowWindow(m_hWnd, SW_SHOW);
    if (!SetForegroundWindow(m_hWnd)) {
        // Switching topmost on and off raises the window above the others without activating it.
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(m_hWnd, SW_SHOWNA);
    }
}

CWideString CJobWaitDlg::LoadText(UINT id) const
{
    CWideString text;
    // Texts come from the same module as the dialog template.
    text.LoadString(id, m_hTemplateModule);
    return text;
}
