/*
 * Runs the platen-gap wait for a job. DoModal skips the dialog when there is no progress meter or
 * job id. OnInitDialog sets up the picture, and for the return reason it also sets the text.
 * Resume ends the wait with kWaitGoOn. Stop cancels the job through the meter and ends with
 * kWaitEnded, the same result a status message from the meter gives.
 */
#include "PGapDlg.h"
#include "ProgressMeter.h"
#include "ResourceIds.h"
#include "TraceScope.h"

namespace {

// The wait reason that swaps in the return text and the return picture.
const DWORD kReturnReason = 2048;

} // namespace

CPGapDlg::CPGapDlg() : CJobWaitDlg(IDD_PLATEN_GAP) {}

INT_PTR CPGapDlg::DoModal(DWORD reason, CProgressMeter* meter, int nameKind, LPCWSTR name, DWORD jobId)
{
    CTraceScope trace(L"CPGapDlg::DoModal");
    trace.Write(L"pProgressIF = %#x\n", static_cast<unsigned int>(reinterpret_cast<ULONG_PTR>(meter)));
    trace.Write(L"dwJobId = 0x%08X\n", jobId);
    // Without a meter or a job there is nothing to wait on or cancel, so the wait goes on at once
    // and no dialog is shown.
    if (!meter || !jobId)
        return kWaitGoOn;
    return CJobWaitDlg::DoModal(reason, meter, nameKind, name, jobId);
}

BOOL CPGapDlg::OnInitDialog()
{
    CTraceScope trace(L"CPGapDlg::OnInitDialog");
    if (!CJobWaitDlg::OnInitDialog())
        return FALSE;
    m_picture.m_nWidth = kPictureWidth;
    m_picture.m_nHeight = kPictureHeight;
    HWND picture = GetDlgItem(m_hWnd, IDC_PG_PICTURE);
    if (picture)
        m_picture.Attach(picture, TRUE);
    m_picture.SetBitmap(IDB_PLATEN_GAP);
    // The ordinary picture is always set first; reason 2048 then replaces both it and the text.
    if (m_dwWaitReason == kReturnReason) {
        if (HWND text = GetDlgItem(m_hWnd, IDC_PG_TEXT))
            SetWindowTextW(text, LoadText(IDS_PLATEN_GAP_RETURN));
        m_picture.SetBitmap(IDB_PLATEN_GAP_RETURN);
    }
    if (picture) {
        EnableWindow(picture, TRUE);
        ShowWindow(picture, SW_SHOW);
    }
    BringUp();
    return TRUE;
}

void CPGapDlg::OnProgressIFStatus(WPARAM, LPARAM)
{
    End(kWaitEnded);
}

void CPGapDlg::OnResumeBtn()
{
    DisableAnswers(IDC_PG_RESUME, IDC_PG_STOP);
    End(kWaitGoOn);
}

void CPGapDlg::OnStopBtn()
{
    CTraceScope trace(L"CPGapDlg::OnStopBtn");
    DisableAnswers(IDC_PG_RESUME, IDC_PG_STOP);
    m_pMeter->CancelJob(m_dwJobId, kCancelReasonPlatenGap);
    trace.Write(L"After m_pProgressIFTask->CancelJob()\n");
    End(kWaitEnded);
}

BOOL CPGapDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_PG_RESUME:
        OnResumeBtn();
        return TRUE;
    case IDC_PG_STOP:
        OnStopBtn();
        return TRUE;
    default:
        return FALSE;
    }
}
