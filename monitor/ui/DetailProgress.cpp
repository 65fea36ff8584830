// The status window: job progress, the dialogs of a waiting job, the
// replies of the command channels and the reset commands.
#include "Detail.h"
#include "PrinterContext.h"
#include "DetailLinks.h"
#include "DoubleSidesDlg.h"
#include "InkInfoDlg.h"
#include "MonitorGlobals.h"
#include "PGapDlg.h"
#include "QbCmdChnl.h"
#include "ResourceIds.h"
#include "SafeFormat.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <cstring>

namespace {

// The reason that CancelPrintingData passes to the meter's CancelJob when the window itself
// cancels a job.
const DWORD kCancelReasonWindow = 0x10000;
// Wait reasons of the meter that the window answers with a dialog.
const DWORD kWaitChip = 0x1;
const DWORD kWaitDoubleSidesFirst = 0x2;
const DWORD kWaitDoubleSides = 0x4;
const DWORD kWaitPlatenGap = 0x80;
const DWORD kWaitPlatenGapReturn = 0x800;
// Reasons whose dialog's "ended" answer leaves the reason set and the job unseen.
const DWORD kKeptReasons[] = {2, 4, 8, 16, 64, 128, 256, 512, 2048, 0x4000, 0x8000};
// Results of RunCartridgeWaitCheck. 1 sends the replacement reset and clears the reason. 2 clicks
// the stop button and ends the wait loop.
const int kChipWaitGoOn = 1;
const int kChipWaitCancel = 2;
// SetRemainText counts an ink value at or below this as a low slot.
const int kRemainLowLevel = 50;

// A two-sided printing dialog runs in this process.
volatile LONG g_lDoubleSidesRunning = 0;

// Compares the bytes of text, without its terminator, with the start of the reply. A null reply
// never matches, and neither does one shorter than the text. For example, "rj:OK;" needs at least
// 6 reply bytes.
bool StartsWith(const CmdSendRevData& record, const char* text)
{
    const int length = static_cast<int>(strlen(text));
    return record.pReply && record.nReplyLength >= length && memcmp(record.pReply, text, length) == 0;
}

bool IsKeptReason(DWORD reason)
{
    for (DWORD kept : kKeptReasons)
        if (kept == reason)
            return true;
    return false;
}

} // namespace

// Picks one of six texts. The smaller count chooses the group: full at 100 or more, some from 1 to
// 99, none below 1. Which argument is smaller chooses the variant, and a tie counts as first. For
// example, first 40 and second 120 give smaller 40 with the first smaller, so
// IDS_REMAIN_SOME_FIRST.
UINT CDetail::RemainTextId(int first, int second)
{
    const int smaller = first < second ? first : second;
    const bool firstSmaller = first <= second;
    if (smaller >= 100)
        return firstSmaller ? IDS_REMAIN_FULL_FIRST : IDS_REMAIN_FULL_SECOND;
    if (smaller >= 1)
        return firstSmaller ? IDS_REMAIN_SOME_FIRST : IDS_REMAIN_SOME_SECOND;
    return firstSmaller ? IDS_REMAIN_NONE_FIRST : IDS_REMAIN_NONE_SECOND;
}

void CDetail::SetRemainText(int first, int second)
{
    CTraceScope trace(L"CDetail::SetRemainText");
    HWND remain = GetDlgItem(m_hWnd, IDC_INK_REMAIN);
    if (!remain)
        return;
    const InkMeterParam& param = m_view.InkTank().Param();
    // anValue[0] holds the number of ink values, clamped to kInkKindCount, and the values follow
    // from index 1.
    int count = param.anValue[0];
    if (count > kInkKindCount)
        count = kInkKindCount;
    // Holds the first 1-based slot at or below kRemainLowLevel, or 0 when there is none. Finding a
    // slot stops the loop.
    int lowSlot = 0;
    for (int k = 1; k <= count && !lowSlot; ++k)
        if (param.anValue[k] <= kRemainLowLevel)
            lowSlot = k;
    CWideString text;
    // Text is formatted only when a slot is low and both counts were parsed. Otherwise the empty
    // text clears the view's line. For example, values {3, 90, 30, 70} with first 5 and second 7
    // give slot 2, formatted with {5, 2}.
    if (lowSlot && first != -1 && second != -1) {
        const int smaller = first < second ? first : second;
        SafeFormat(text, LoadText(RemainTextId(first, second)), {smaller, lowSlot});
    }
    trace.Write(L"first %d, second %d, slot %d\n", first, second, lowSlot);
    m_view.SetRemainText(text);
}

// Rewrites the stored progress record as finished: both progress values become 100, and
// m_bJobCompleted is set. Nothing happens when progress is disabled or no record is stored.
void CDetail::MarkJobComplete()
{
    PMJobInfo job;
    if (!m_progress.IsEnabled() || !m_progress.GetProgressData(&job, 1))
        return;
    m_bJobCompleted = true;
    job.dwProgress[0] = 100;
    job.dwProgress[1] = 100;
    job.nInfo104Result = 1;
    job.dwInfo104 = 0;
    m_progress.SetProgressData(job);
}

void CDetail::OnProgressIFStatus(WPARAM, LPARAM)
{
    CTraceScope trace(L"CDetail::OnProgressIFStatus");
    // Returns at once while ending, while a wait dialog runs, or while the progress timer is
    // pending. This way a completed job stays on view until the timer's pass.
    if (m_bEnding) {
        trace.Write(L"process thread end:return 0\n");
        return;
    }
    if (m_bWaitDlgRunning) {
        trace.Write(L"m_bDispWaitDlg == TRUE\n");
        return;
    }
    if (m_bProgressTimerRunning) {
        trace.Write(L"m_bUseProgressTimer == TRUE\n");
        return;
    }
    // Progress is read before the condition check, so CheckDialogCondition sees the current
    // printing or waiting state.
    ProgressTimer();
    if (!CheckDialogCondition(m_pStatus.get())) {
        EndWindow(IDCANCEL);
        return;
    }
    // CheckDialogCondition or the progress step may have started the window's end.
    if (m_bEnding)
        return;
    m_view.SetViewStatus(m_pStatus.get(), &m_progress);
    // After a completed job, a timer brings the next pass. OnTimer kills it and sends
    // WM_PROGRESSIF_STATUS, so the finished view shows for one period.
    if (m_bJobCompleted) {
        m_uProgressTimer = SetTimer(m_hWnd, kProgressTimer, ScaledWait(kProgressPeriod), nullptr);
        m_bProgressTimerRunning = m_uProgressTimer != 0;
    }
}

void CDetail::ProgressTimer()
{
    CTraceScope trace(L"CDetail::ProgressTimer");
    PMJobInfo old;
    // oldJob is 0 when no progress record is stored.
    const DWORD oldJob = m_progress.GetProgressData(&old, 1) ? old.dwJobId : 0;
    PMJobInfo record;
    const bool present = m_meter.GetJobStatus(&record) != FALSE;
    // A job with a nonzero dwParam updates the record. When no such job exists, the display ends
    // in two passes: MarkJobComplete shows 100 first, and the next pass disables progress.
    if (present && record.dwParam != 0) {
        if (m_progress.IsEnabled() && !m_bJobCompleted && m_bJobSeen && record.dwJobId != oldJob) {
            // A new job while the previous one was never shown complete: that
            // one first shows its end.
            MarkJobComplete();
            trace.Write(L"InkMonitor Disable Clear 1\n");
            InkOrderClearDisable(m_strPrinterKey);
            m_dwLastJob = record.dwJobId;
        } else {
            m_progress.SetProgressData(record);
            m_bJobCompleted = false;
            if (record.dwJobId != oldJob)
                m_bJobSeen = true;
            // Clears the ink-order disable state when a different job follows one already tracked.
            // The first job after start (m_dwLastJob 0) does not clear it.
            if (m_dwLastJob && m_dwLastJob != record.dwJobId) {
                trace.Write(L"InkMonitor Disable Clear 2\n");
                InkOrderClearDisable(m_strPrinterKey);
            }
            if (record.dwJobId != m_dwLastJob) {
                // A new job gets the buttons that the user's answer to the
                // last one took away.
                ReleaseConditionButtons();
                m_view.EnableButton(IDC_PRNSTOP_BTN, 1);
                m_view.EnableButton(IDC_PRNPAUSE_BTN, 1);
                m_view.EnableButton(IDC_PRNCANCEL_BTN, 1);
            }
            m_dwLastJob = record.dwJobId;
        }
    } else if (!m_progress.IsEnabled() || m_bJobCompleted || !m_bJobSeen) {
        m_progress.Disable();
        m_bJobCompleted = false;
        m_bJobSeen = true;
    } else {
        MarkJobComplete();
    }
    // Runs on every pass, whether or not a job is present.
    PopupInkMonitor();
}

void CDetail::OnProgressIFWait(DWORD jobId)
{
    CTraceScope trace(L"CDetail::OnProgressIFWait");
    // Job id 0 carries no job to wait for.
    if (jobId == 0 || m_bEnding)
        return;
    // Wait handling is never re-entered from a loop inside it or inside
    // another dialog of the window: the notice comes back afterwards.
    if (m_nNestedLoops > 0 || m_bWaitDlgRunning) {
        trace.Write(L"deferred : job 0x%08x\n", jobId);
        m_dwDeferredWaitJob = jobId;
        return;
    }
    // During a move or resize the job is parked, and the wait timer reposts WM_PROGRESSIF_WAIT
    // later. A running timer is kept, so only the latest parked job is retried.
    if (m_bInSizeMove) {
        m_dwPendingWaitJob = jobId;
        if (!m_uWaitTimer)
            m_uWaitTimer = SetTimer(m_hWnd, kWaitTimer, ScaledWait(kWaitPeriod), nullptr);
        return;
    }
    // Set before the loop, so OnProgressIFStatus and later wait notices stay out while dialogs are
    // up.
    m_bWaitDlgRunning = true;
    if (IsIconic(m_hWnd))
        ShowWindow(m_hWnd, SW_RESTORE);
    DWORD reason = 0;
    // Handles each wait reason the meter reports until none is left. Clearing a handled reason
    // lets GetWaitReason move on, while a break leaves the current reason set.
    while (!m_bEnding && m_meter.GetWaitReason(&reason)) {
        bool stop = false;
        const int result = RunWaitDialog(reason, jobId, &stop);
        // stop means the dialog did not run (another two-sided dialog is open, or an error status
        // shows). The status refresh and the repost of deferred work are skipped.
        if (stop) {
            m_bWaitDlgRunning = false;
            return;
        }
        if (m_bEnding)
            break;
        if (reason == kWaitChip && result == kChipWaitCancel) {
            trace.Write(L"*** Cancel job ***\n");
            SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PRNSTOP_BTN, BN_CLICKED), 0);
            break;
        }
        if (reason == kWaitChip && result == kChipWaitGoOn) {
            if (m_pResetChannel)
                m_pResetChannel->ZunaReplacementReset();
            m_meter.ClearWaitReason(reason);
            continue;
        }
        // A kept reason whose dialog ended stays set, and the job is marked unseen.
        // ProgressTimer's next pass then takes the record as updated and does not mark a new id as
        // the end of this job.
        if (IsKeptReason(reason) && result == kWaitEnded) {
            m_bJobSeen = false;
            break;
        }
        m_meter.ClearWaitReason(reason);
    }
    m_bWaitDlgRunning = false;
    if (m_bEnding)
        return;
    // wParam 2 refreshes the view synchronously once the dialogs are gone. A job deferred during
    // the loop is reposted only when no nested loop remains.
    SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 2, 0);
    if (m_dwDeferredWaitJob && m_nNestedLoops == 0) {
        PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(m_dwDeferredWaitJob));
        m_dwDeferredWaitJob = 0;
    }
}

// Returns the dialog's result. An unknown reason returns kWaitGoOn, which the caller answers by
// clearing it.
int CDetail::RunWaitDialog(DWORD reason, DWORD jobId, bool* stop)
{
    CTraceScope trace(L"CDetail::RunWaitDialog");
    // The dialogs show the port name when m_bUsePort is set, otherwise the printer name. nameKind
    // tells them which: 0 for port, 1 for printer.
    const int nameKind = m_bUsePort ? 0 : 1;
    LPCWSTR name = m_bUsePort ? static_cast<LPCWSTR>(m_strPort) : static_cast<LPCWSTR>(m_strPrinter);
    switch (reason) {
    case kWaitChip: {
        m_dwPendingWaitJob = 0;
        // Each modal dialog is bracketed by EnterNestedLoop and LeaveNestedLoop, so
        // OnProgressIFWait defers notices that arrive during it.
        EnterNestedLoop();
        const CBaseInfo& info = CurrentBaseInfo();
        const int result = RunCartridgeWaitCheck(m_hWnd, info.PrinterName, info.DatFileName, &m_meter);
        LeaveNestedLoop();
        return result;
    }
    case kWaitDoubleSidesFirst:
    case kWaitDoubleSides: {
        // The process-wide flag lets only one two-sided dialog run. A second call returns stop and
        // leaves the flag as it is.
        if (InterlockedCompareExchange(&g_lDoubleSidesRunning, 1, 0) != 0) {
            trace.Write(L"WaitDialog is running. return 0\n");
            *stop = true;
            return 0;
        }
        const int statusNo = m_pStatus ? m_pStatus->GetRealStatusNo() : -1;
        // A status that pops up as an error takes precedence, unless it is ink-low,
        // communication-error or maintenance-soon. The flag is released and the reason stays for a
        // later notice.
        if (IsNotifyPopup(m_pStatus.get(), nullptr, nullptr) == 1 && statusNo != kStatusInkLow &&
            statusNo != kStatusCommunicationError && statusNo != kStatusMaintenanceSoon) {
            trace.Write(L"Reserve processing (error status)\n");
            InterlockedExchange(&g_lDoubleSidesRunning, 0);
            *stop = true;
            return 0;
        }
        m_dwPendingWaitJob = 0;
        // The main window hides, unless it shows ink-low or maintenance-soon in a type other than
        // progress. After the dialog it is shown again by type, unless the window is ending.
        if (!((statusNo == kStatusInkLow || statusNo == kStatusMaintenanceSoon) &&
              m_view.GetDialogType() != IKW_DLGTYPE_PROGRESS)) {
            m_view.SetShowAllowed(0);
            ShowWindow(m_hWnd, SW_HIDE);
            trace.Write(L"Main Dialog hides\n");
        }
        int result;
        {
            CDoubleSidesDlg dialog;
            dialog.SetTemplateModule(m_hResourceModule);
            dialog.SetOwner(m_hWnd);
            EnterNestedLoop();
            result = static_cast<int>(dialog.DoModal(reason, &m_meter, nameKind, name, jobId));
            LeaveNestedLoop();
        }
        // Cleared once the dialog returns, so CheckDialogCondition no longer treats a wait dialog
        // as open.
        m_hWaitDlg = nullptr;
        m_view.SetShowAllowed(1);
        if (!m_bEnding)
            ShowWindowByType();
        InterlockedExchange(&g_lDoubleSidesRunning, 0);
        return result;
    }
    case kWaitPlatenGap:
    case kWaitPlatenGapReturn: {
        CPGapDlg dialog;
        dialog.SetTemplateModule(m_hResourceModule);
        dialog.SetOwner(m_hWnd);
        EnterNestedLoop();
        const int result = static_cast<int>(dialog.DoModal(reason, &m_meter, nameKind, name, jobId));
        LeaveNestedLoop();
        return result;
    }
    default:
        return kWaitGoOn;
    }
}

void CDetail::OnQbSendRev(WPARAM handle, LPARAM lParam)
{
    CTraceScope trace(L"CDetail::OnQbSendRev");
    if (m_bEnding) {
        trace.Write(L"process thread end:return 0\n");
        return;
    }
    const int result = static_cast<int>(lParam);
    CQbCmdChnl* channel = nullptr;
    // The WPARAM handle is matched against the three channels. A reply for no known channel is
    // left in its queue.
    for (CQbCmdChnl* candidate : {m_pCmdChannel.get(), m_pRemainChannel.get(), m_pResetChannel.get()})
        if (candidate && candidate->HandleParam() == handle) {
            channel = candidate;
            break;
        }
    if (!channel)
        return;
    CCmdRecordHolder received;
    const CmdSendRevData& record = received.record;
    if (!channel->GetReceiveData(&received.record)) {
        trace.Write(L"no reply in the queue\n");
        return;
    }
    // Once the reply is taken, it is removed from the queue on every path, including when nothing
    // acts on it.
    bool resend = false;
    // Any reply of the channel that the held buttons wait for - an answer,
    // another answer, a failed send - gives them back.
    if (channel == m_pHoldChannel ||
        (channel == m_pCmdChannel.get() && (StartsWith(record, "pe:01:") || StartsWith(record, "pj:01:"))))
        ReleaseConditionButtons();
    if (channel == m_pRemainChannel.get()) {
        // Only a send result above 0 has its remain reply parsed. first and second stay -1 when
        // parsing finds nothing, which makes SetRemainText clear the text.
        if (result > 0) {
            int first = -1;
            int second = -1;
            CInkInfoDlg::AnalyzeIRData(record.pReply, record.nReplyLength, &first, &second);
            SetRemainText(first, second);
        }
    } else if (channel != m_pResetChannel.get()) {
        // The command channel's replies only give the buttons back.
    } else if (channel->ChosenState().nPrintServerType == 1 && result > 0) {
        if (StartsWith(record, "rj:OK;"))
            m_nResetResends = 0;
        else if ((StartsWith(record, "rj:NA;") || StartsWith(record, "rj:BUSY;")) && m_nResetResends < kResetSendsMax)
            resend = true;
    } else {
        m_nResetResends = 0;
    }
    // Removed before the resend, so the reply to the resend is the next one read.
    channel->RemoveReceiveData();
    if (resend && !m_bEnding) {
        // The printer is busy: the same reset once more after a pause.
        Sleep(ScaledWait(kResetResendPause));
        if (!m_bEnding)
            SendResetCommand(1);
    }
}

// Returns 1 after sending the reset for the current job and counting it in m_nResetResends.
// Returns 0 when the channel is closed, the host info is invalid, or, without force, the status's
// job does not match.
int CDetail::SendResetCommand(int force)
{
    CTraceScope trace(L"CDetail::SendResetCommand");
    if (!m_pResetChannel || !m_pResetChannel->ChosenState().bOpen)
        return 0;
    PMJobInfo job;
    DWORD jobId = 0;
    BYTE host[kPMHostInfoSize] = {};
    int hostResult = 0;
    // The progress record comes first. Without one, the job id is read from the meter under its
    // lock, and the host info from the meter too.
    if (m_progress.GetProgressData(&job, 1)) {
        jobId = job.dwJobId;
        memcpy(host, job.HostInfo, sizeof(host));
        hostResult = job.nHostInfoResult;
    } else {
        trace.Write(L"JobInfo from ProgressIFTask\n");
        m_meter.Lock();
        jobId = m_meter.CurrentJobId();
        m_meter.Unlock();
        m_meter.GetJobHostInfo(host, &hostResult);
    }
    if (!hostResult) {
        trace.Write(L"HostInfo is invalid\n");
        return 0;
    }
    // host[0] is the name length, capped at kResetJobNameMax. host[1] is the name type, and the
    // name bytes start at host[2].
    const int length = host[0] > kResetJobNameMax ? kResetJobNameMax : host[0];
    const BYTE nameType = host[1];
    const BYTE* name = host + 2;
    // Without force, the status buffer must name the same job. Names are compared only for a
    // network entry: always on kQbNetworkChannel, otherwise when the job is not EMF-spooled. Ids
    // are compared in every case.
    if (!force) {
        StatusBuffer buffer;
        if (!m_pStatus || !m_pStatus->GetStatusBuffer(&buffer))
            return 0;
        const QbChannelEntry entry = m_pResetChannel->ChosenState().selected;
        bool checkName = false;
        if (entry.wMode & kQbModeNetwork) {
            if (entry.dwChannel == kQbNetworkChannel)
                checkName = true;
            else
                checkName = !CPrinterStatus::IsEMFSpool(
                    jobId, m_bUsePort ? nullptr : static_cast<LPCWSTR>(m_strPrinter), m_strPort);
        }
        if (checkName) {
            // Type 1 compares length raw bytes. Any other type compares as C strings, up to
            // kResetJobNameMax.
            const bool same = nameType == 1
                                  ? memcmp(name, buffer.szJobName, static_cast<size_t>(length)) == 0
                                  : strncmp(reinterpret_cast<const char*>(name),
                                            reinterpret_cast<const char*>(buffer.szJobName), kResetJobNameMax) == 0;
            if (!same) {
                trace.Write(L"job name differs\n");
                return 0;
            }
        }
        if (buffer.dwJobID != jobId) {
            trace.Write(L"job 0x%08x, status job 0x%08x\n", jobId, buffer.dwJobID);
            return 0;
        }
    }
    m_pResetChannel->ResetPrinterRJ(jobId, nameType, name, length);
    // Every send counts, so repeated NA or BUSY replies stop resending once the count reaches
    // kResetSendsMax. An OK reply zeroes it again.
    ++m_nResetResends;
    return 1;
}

void CDetail::CancelPrintingData(int type)
{
    CTraceScope trace(L"CDetail::CancelPrintingData");
    // Nothing happens unless the meter has a job and the reset was sent under the job checks.
    if (m_meter.GetJobCount() == 0 || !SendResetCommand(0))
        return;
    if (type == IKW_DLGTYPE_PROGRESS) {
        m_view.DisableStopButton();
        m_view.DisablePauseButton();
        m_bJobSeen = false;
    } else if (type == IKW_DLGTYPE_POPUP) {
        // The pop-up type holds its condition buttons for the reset channel. OnQbSendRev gives
        // them back on any reply of the held channel, and the kHoldTimer handler gives them back
        // too.
        HoldConditionButtons(m_pResetChannel.get());
    }
    trace.Write(L"Job Cancel\n");
    m_bJobSeen = false;
    PMJobInfo job;
    m_progress.GetProgressData(&job, 1);
    m_meter.CancelJob(job.dwJobId, kCancelReasonWindow);
}
