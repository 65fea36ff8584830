// The status window: status results, status reading, the condition table,
// sounds, pop-up placement and the ink-monitor notices.
#include "Detail.h"
#include "PrinterContext.h"
#include "DetailLinks.h"
#include "DetailQbStatus.h"
#include "DriverFiles.h"
#include "JobWaitDlg.h"
#include "MonitorGlobals.h"
#include "NamedObject.h"
#include "QbCmdChnl.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SoundModule.h"
#include "StatusStore.h"
#include "TraceScope.h"
#include <cwchar>
#include <memory>

namespace {

// Statuses that never end a wait dialog nor keep it from opening.
bool IsQuietStatus(int statusNo)
{
    return statusNo == kStatusInkLow || statusNo == kStatusCommunicationError || statusNo == kStatusMaintenanceSoon;
}

// The last status number that a condition check saw, for the whole process.
int g_nLastStatusSeen = -1;

// The notices of the ink-monitor program: the colour text of an ink code.
struct InkColorText
{
    WORD wInkCode;
    LPCWSTR pszColor;
};
// An ink code without an entry makes ColorTextOf return null, which ends PopupInkMonitor's pass.
const InkColorText kInkColorTexts[] = {{3, L"C"}, {4, L"M"}, {5, L"Y"}, {1, L"BK"}};
// With this error code, every slot at level 0 starts the ink monitor with kind "E".
const BYTE kInkErrorCode = 5;
// Warning codes from this value up name slots: code 0x10 + i is a low warning for slot i. For
// example, 0x12 starts kind "L" for slot 2.
const BYTE kLowInkWarningFirst = 0x10;
const int kLevelSpecial = 253; // 253 to 255 are no level

// The area pop-ups are placed in: the full-screen width, and its height with
// the caption, but never past the work area (Wine reports a full-screen
// height beyond the screen's).
SIZE FullScreenArea()
{
    // Each size is capped at the work area's right and bottom edges when the work area can be
    // read; otherwise the metrics stand as they are.
    SIZE area = {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION)};
    RECT work;
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        if (area.cx > work.right)
            area.cx = work.right;
        if (area.cy > work.bottom)
            area.cy = work.bottom;
    }
    return area;
}

LPCWSTR ColorTextOf(WORD inkCode)
{
    for (const InkColorText& entry : kInkColorTexts)
        if (entry.wInkCode == inkCode)
            return entry.pszColor;
    return nullptr;
}

} // namespace

int CDetail::LastStatusSeen()
{
    // The value is process-wide, so every CDetail reads the same one.
    return g_nLastStatusSeen;
}

void CDetail::ReplaceStatus(CPrinterStatus* status)
{
    // A non-null status replaces the held one through reset. A null one leaves the current status
    // in place.
    if (status)
        m_pStatus.reset(status);
}

bool CDetail::SetForcedStatus(int statusNo, DWORD channel, BOOL forceButtons)
{
    // Builds a status from the number alone, with no reply data. On failure it returns false and
    // the old status stays.
    CPrinterStatus* status = m_statusInfo.CreateStatusObject(channel, nullptr, 0, statusNo, forceButtons, 0);
    if (!status) {
        CTraceScope trace(L"CDetail::SetForcedStatus");
        trace.Write(L"error : m_pPrinterStatus == NULL (%d)\n", statusNo);
        return false;
    }
    ReplaceStatus(status);
    return true;
}

DWORD CDetail::OpenStatusChannelId(BOOL* forceButtons) const
{
    // Reports FALSE and channel 0 when there is no status thread or it is closed. Otherwise
    // forceButtons tells whether the selected entry is in network mode.
    if (forceButtons)
        *forceButtons = FALSE;
    if (!m_pStatusThread || !m_pStatusThread->IsOpen())
        return 0;
    const QbChannelEntry& entry = m_pStatusThread->SelectedEntry();
    if (forceButtons)
        *forceButtons = (entry.wMode & kQbModeNetwork) ? TRUE : FALSE;
    return entry.dwChannel;
}

void CDetail::EndGrace()
{
    // Runs only while the timer is set or the grace period is not yet over. After the first call,
    // later calls change nothing.
    if (m_uGraceTimer || !m_bGraceOver) {
        if (m_hWnd)
            KillTimer(m_hWnd, kGraceTimer);
        m_uGraceTimer = 0;
        m_bGraceOver = true;
    }
}

int CDetail::ErrorStatusNo() const
{
    // Chooses the status shown when no reply is read. The offline check comes first, then an
    // EnableGetStatusErr setting above 0. Otherwise communication error applies after the grace
    // period, and during it 0 keeps the search.
    if (CStatusInfo::CheckPrinterOffline(m_strPrinter))
        return kStatusOffline;
    if (m_nStatusErrorSetting > 0)
        return kStatusCommunicationError2;
    // While the grace time runs a communication error shows the search.
    return m_bGraceOver ? kStatusCommunicationError : 0;
}

INT_PTR CDetail::OnTimer(UINT_PTR id)
{
    // kHoldTimer returns at once. The grace timer falls through to the checks below, which match
    // none of its id.
    if (id == kHoldTimer) {
        // The printer did not answer in time: the user may try again.
        ReleaseConditionButtons();
        return 0;
    }
    if (id == kGraceTimer) {
        KillTimer(m_hWnd, kGraceTimer);
        m_uGraceTimer = 0;
        m_bGraceOver = true;
    }
    if (id == kWaitTimer) {
        // The job is read before the fields are cleared, then reposted, so OnProgressIFWait runs
        // again outside the move.
        const DWORD job = m_dwPendingWaitJob;
        KillTimer(m_hWnd, kWaitTimer);
        m_uWaitTimer = 0;
        m_dwPendingWaitJob = 0;
        PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(job));
    } else if (id == kProgressTimer) {
        // Guards against re-entry while the synchronous WM_PROGRESSIF_STATUS pass runs. wParam 1
        // marks a timer pass.
        if (m_bInProgressTimer)
            return 0;
        m_bInProgressTimer = true;
        KillTimer(m_hWnd, kProgressTimer);
        m_uProgressTimer = 0;
        m_bProgressTimerRunning = false;
        SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 1, 0);
        m_bInProgressTimer = false;
    }
    return 0;
}

// reason is 1 for the watchdog, 2 for device id, 3 for status channel and 4 for a status reply.
// m_bEnding is checked after each step, because each step may start the window's end.
void CDetail::UpdateStatus(int reason, int result)
{
    CTraceScope trace(L"CDetail::UpdateStatus");
    if (m_bEnding)
        return;
    StatusProc(reason, result);
    if (m_bEnding)
        return;
    if (CheckDialogCondition(m_pStatus.get())) {
        if (m_bEnding)
            return;
        m_view.SetViewStatus(m_pStatus.get(), &m_progress);
        SetSoundStatus(m_pStatus.get());
        return;
    }
    trace.Write(L"CDetail::UpdateStatus : close dialog\n");
    // The watchdog's update never closes the window: it shows its status.
    if (reason != 1) {
        EndWindow(IDCANCEL);
        return;
    }
    // The watchdog's status is shown without a sound.
    m_view.SetViewStatus(m_pStatus.get(), &m_progress);
}

void CDetail::StatusProc(int reason, int result)
{
    CTraceScope trace(L"CDetail::StatusProc");
    // Reason 4 reads the stored reply. Reason 1 first checks the status thread's mapping and then
    // its com state. Any other reason maps result straight to a status.
    if (reason == 4) {
        GetStatus(result);
        return;
    }
    if (reason == 1) {
        // GetLastError is read right after OpenFileMappingW, before any other call could change
        // it.
        const CKernelHandle mapping(
            m_pStatusThread ? OpenFileMappingW(FILE_MAP_READ, FALSE, m_pStatusThread->MappingName()) : nullptr);
        // A mapping this user may not open exists all the same.
        const bool printing = mapping || GetLastError() == ERROR_ACCESS_DENIED;
        if (!printing || !m_pStatusThread) {
            trace.Write(L"CDetail::StatusProc : status is searching\n");
            SetForcedStatus(kStatusSearching, 0);
            return;
        }
        // result is replaced by the thread's com check, which the switch below then maps.
        result = m_pStatusThread->CheckComStatus();
        if (result == kComCheckTaken) {
            SetForcedStatus(kStatusSearching, 0);
            return;
        }
        if (result == kComCheckReadFailed)
            ShowCommonErrorsOnce();
        if (m_bEnding)
            return;
    }
    int statusNo;
    switch (result) {
    case kComCheckNoChannel:
        statusNo = kStatusInUse;
        break;
    case kComCheckReadFailed2:
        statusNo = kStatusCommunicationError2;
        break;
    case kComCheckOffline:
        statusNo = kStatusOffline;
        break;
    default:
        statusNo = ErrorStatusNo();
        break;
    }
    // ErrorStatusNo gives 0 during the grace period, which shows the search.
    if (statusNo == 0) {
        SetForcedStatus(kStatusSearching, 0);
        return;
    }
    BOOL forceButtons = FALSE;
    DWORD channel = OpenStatusChannelId(&forceButtons);
    // Without an open channel, the first enumerated status channel is used.
    if (channel == 0)
        channel = CQbApiChannel::EnumStatusChannel(0);
    SetForcedStatus(statusNo, channel, forceButtons);
}

void CDetail::OnResultQBDeviceID(int result)
{
    if (m_bEnding)
        return;
    // -1 shows the shared error messages, at most once per window.
    if (result == -1)
        ShowCommonErrorsOnce();
    UpdateStatus(2, result);
}

void CDetail::OnResultQBStChannel(int result)
{
    if (m_bEnding)
        return;
    if (result == -1)
        ShowCommonErrorsOnce();
    UpdateStatus(3, result);
}

void CDetail::OnResultQBStatus(int result)
{
    if (m_bEnding) {
        CTraceScope trace(L"CDetail::OnResultQBStatus");
        trace.Write(L"process thread end:return 0\n");
        return;
    }
    // While a trouble-shooting aid runs the status is read again after it.
    if (m_bTroubleShooting)
        return;
    UpdateStatus(4, result);
}

int CDetail::GetStatus(int result)
{
    CTraceScope trace(L"CDetail::GetStatus");
    // -1 means the setting is not read yet. It is read once, from the model's section of the data
    // file.
    if (m_nStatusErrorSetting == -1)
        m_nStatusErrorSetting =
            static_cast<int>(GetPrivateProfileIntW(m_strModelId, L"EnableGetStatusErr", 0, m_strDataFile));
    // result 1 reads the stored status block and channel from the printer key in HKCU. A stored
    // channel of 0 falls back to the open channel.
    if (result == 1) {
        std::unique_ptr<BYTE[]> reply;
        DWORD size = 0;
        DWORD channel = 0;
        if (!m_strPrinterKey.IsEmpty()) {
            CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, false, KEY_READ);
            if (key.IsOpen()) {
                reply.reset(key.GetStatusBlock(&size));
                channel = key.GetDword(L"Channel", 0);
            }
        }
        if (reply && size > 0) {
            BOOL forceButtons = FALSE;
            const DWORD openChannel = OpenStatusChannelId(&forceButtons);
            if (channel == 0)
                channel = openChannel;
            // The watchdog counter grows on every read, both here and on the failure path below.
            m_watchDog.IncrementCounter();
            // The reset channel runs through the tunnel of a network printer.
            // As the reset channel's worker last chose it.
            const CQbCmdChnl::State reset = m_pResetChannel ? m_pResetChannel->ChosenState() : CQbCmdChnl::State();
            // option is 1 only when the reset channel is open on kQbNetworkChannel with
            // print-server type 1.
            const DWORD option =
                reset.bOpen && reset.selected.dwChannel == kQbNetworkChannel && reset.nPrintServerType == 1 ? 1 : 0;
            CPrinterStatus* status =
                m_statusInfo.CreateStatusObject(channel, reply.get(), static_cast<int>(size), 0, forceButtons, option);
            // A reply that cannot be turned into a status becomes a searching status.
            if (!status)
                status = m_statusInfo.CreateStatusObject(channel, nullptr, 0, kStatusSearching, FALSE, 0);
            ReplaceStatus(status);
            EndGrace();
            // A status that requests a cancel cancels through the window's current dialog type.
            if (m_pStatus && m_pStatus->GetCancelRequest() == 1) {
                trace.Write(L"Request DataCancel\n");
                CancelPrintingData(m_view.GetDialogType());
            }
            PopupInkOrder();
            CInkInfoDlg& inkInfo = m_view.InkInfoDialog();
            // A running ink-info dialog gets the cartridge ink codes. For in-use or
            // communication-error statuses, or an unreadable buffer, it gets null.
            if (inkInfo.IsRunning() && m_pStatus) {
                StatusBuffer buffer;
                const int number = m_pStatus->GetRealStatusNo();
                if (number != kStatusInUse && number != kStatusCommunicationError &&
                    number != kStatusCommunicationError2 && m_pStatus->GetStatusBuffer(&buffer))
                    inkInfo.SetInkIcon(buffer.wCartridgeInkCode);
                else
                    inkInfo.SetInkIcon(nullptr);
            }
            return 1;
        }
        trace.Write(L"stored status not read\n");
        // An unread stored status takes the error path below as -1.
        result = -1;
    }
    m_watchDog.IncrementCounter();
    // 0 and -2 return with the status unchanged.
    if (result == 0 || result == -2)
        return result;
    const int statusNo = ErrorStatusNo();
    if (statusNo == 0) {
        SetForcedStatus(kStatusSearching, 0);
    } else {
        // Without an open channel the status row of the first status channel
        // tells the status (as for the other error statuses): a status made
        // for no channel would lose its number.
        DWORD channel = OpenStatusChannelId(nullptr);
        if (channel == 0)
            channel = CQbApiChannel::EnumStatusChannel(0);
        SetForcedStatus(statusNo, channel);
    }
    return result;
}

// Sets the first status from the key's ComStatus. A missing key gives communication error without
// the offline check. A missing value reads as kComStatusTaken and so takes the offline check.
// Returns 0 only when no status object can be made.
int CDetail::SetDefStatus()
{
    CTraceScope trace(L"CDetail::SetDefStatus");
    int statusNo = kStatusCommunicationError;
    CRegistryKey key;
    if (m_strPrinterKey.IsEmpty() || !key.Open(HKEY_CURRENT_USER, m_strPrinterKey, KEY_READ)) {
        trace.Write(L"RegStatus.IsOpen() == 0\n");
    } else {
        // The next read of the thread takes the stored status.
        if (m_pStatusThread)
            m_pStatusThread->SetPrinting(TRUE);
        switch (key.GetDword(L"ComStatus", kComStatusTaken)) {
        case kComStatusFresh:
            key.Close();
            // A fresh stored status is read through GetStatus(1) and returns 1 whatever that read
            // gives.
            GetStatus(1);
            return 1;
        case kComStatusNoChannel:
            statusNo = kStatusInUse;
            break;
        case kComStatusReadFailed2:
            statusNo = kStatusCommunicationError2;
            break;
        case kComStatusOffline:
            statusNo = kStatusOffline;
            break;
        default:
            statusNo = CStatusInfo::CheckPrinterOffline(m_strPrinter) ? kStatusOffline : kStatusCommunicationError;
            break;
        }
    }
    if (!SetForcedStatus(statusNo, CQbApiChannel::EnumStatusChannel(0))) {
        trace.Write(L"error : m_pPrinterStatus == NULL\n");
        return 0;
    }
    return 1;
}

int CDetail::IsNotifyPopup(const CPrinterStatus* status, int* sound, int* simpleStatusNo) const
{
    // A null status gives 0 for pop-up and sound, and -1 for the simple number.
    int soundFlag = 0;
    int popUp = 0;
    if (status)
        GetNotifyFlags(m_strPrinter, m_strPort, status->GetNotifyClass(), &soundFlag, &popUp);
    if (sound)
        *sound = soundFlag;
    if (simpleStatusNo)
        *simpleStatusNo = status ? status->GetSimpleStatusNo() : -1;
    return popUp;
}

int CDetail::CheckDialogCondition(const CPrinterStatus* status)
{
    CTraceScope trace(L"CDetail::CheckDialogCondition");
    const int popUp = IsNotifyPopup(status, nullptr, nullptr);
    // The condition word adds error or normal to printing, waiting or ready. For example, an error
    // while the meter holds jobs but no progress record gives kConditionError + kConditionWaiting.
    DWORD word = popUp ? kConditionError : kConditionNormal;
    trace.Write(popUp ? L"Status is error\n" : L"Status is normal\n");
    PMJobInfo job;
    if (m_progress.GetProgressData(&job, 0)) {
        trace.Write(L"Job is printing\n");
        word += kConditionPrinting;
    } else if (m_meter.GetJobCount() > 0) {
        trace.Write(L"Job is waiting\n");
        word += kConditionWaiting;
    } else {
        trace.Write(L"Job is ready\n");
        word += kConditionReady;
    }
    const int statusNo = status ? status->GetRealStatusNo() : -1;
    const int current = m_view.GetDialogType();
    // The row is chosen by the current type, the word, automatic opening, an open help window, and
    // whether the status number is the same as at the last check. Without a row the type stays.
    const int row = FindConditionRow(current, word, m_bOpenedAuto, m_hHelpWnd && IsWindow(m_hHelpWnd),
                                     statusNo == g_nLastStatusSeen);
    int next = current;
    if (row >= 0) {
        next = ConditionTable[row].nNextType;
        trace.Write(L"ConditionTable[%d][1] : 0x%08x\n", row, ConditionTable[row].dwFlags);
    }

    const bool popUpError = popUp == 1 && !IsQuietStatus(statusNo);
    const bool waitDialog = m_hWaitDlg && IsWindow(m_hWaitDlg);
    // When no wait dialog is open, a reason-4 wait without an error pop-up is posted as
    // WM_PROGRESSIF_WAIT for the meter's current job. When a wait dialog is open, an error pop-up
    // is sent to it.
    if (!waitDialog) {
        DWORD reason = 0;
        if (m_meter.GetWaitReason(&reason) && reason == 4 && !popUpError) {
            m_meter.Lock();
            const DWORD jobId = m_meter.CurrentJobId();
            m_meter.Unlock();
            if (jobId) {
                trace.Write(L"Post WM_PROGRESSIF_WAIT message. JobID :0x%08x\n", jobId);
                PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(jobId));
            }
            m_dwPendingWaitJob = 0;
        }
    } else if (popUpError) {
        trace.Write(L"Send error message to WaitDialog.\n");
        SendMessageW(m_hWaitDlg, WM_USERWAITERR, 0, 0);
    }
    // Stored after the row lookup, so the next check compares against this status.
    g_nLastStatusSeen = statusNo;

    // Type 0 returns 0. UpdateStatus and OnProgressIFStatus answer that by ending the window.
    if (next == 0) {
        trace.Write(L"InkMonitor Disable Clear 3\n");
        InkOrderClearDisable(m_strPrinterKey);
        return 0;
    }
    if (next != current) {
        // A main window hidden behind a wait dialog shows again when an ink-low or
        // maintenance-soon pop-up is due.
        if (m_hWaitDlg && IsWindow(m_hWaitDlg) && !IsWindowVisible(m_hWnd) && next == IKW_DLGTYPE_POPUP &&
            (statusNo == kStatusInkLow || statusNo == kStatusMaintenanceSoon)) {
            m_view.SetShowAllowed(1);
            ShowWindowByType();
        }
        m_view.ChangeDialogType(next);
        // A pop-up placed at the screen's edge for a smaller type stays whole.
        KeepOnScreen();
        // Every type except detail ends the grace period.
        if (next != IKW_DLGTYPE_DETAIL)
            EndGrace();
    }
    return m_view.GetDialogType();
}

int CDetail::SetSoundStatus(const CPrinterStatus* status)
{
    CTraceScope trace(L"CDetail::SetSoundStatus");
    // -1 after a pass without printing makes the next printing status count as changed.
    if (!m_pStatusThread || !m_pStatusThread->IsPrinting() || !m_pSound || !status) {
        m_nLastSoundStatus = -1;
        return 0;
    }
    int sound = 0;
    int simpleStatusNo = -1;
    IsNotifyPopup(status, &sound, &simpleStatusNo);
    int played = 0;
    // A sound plays only when the simple status number changes and the flags ask for one. The
    // number is recorded even when no sound plays.
    if (simpleStatusNo != m_nLastSoundStatus) {
        if (sound) {
            trace.Write(L"PlaySound : No.%d\n", status->GetSoundId());
            if (m_pSound->IsLoaded())
                played = m_pSound->Play(status->GetSoundId());
        }
        m_nLastSoundStatus = simpleStatusNo;
    }
    return played;
}

void CDetail::SetWindowPosition()
{
    CTraceScope trace(L"CDetail::SetWindowPosition");
    RECT rect;
    if (!GetWindowRect(m_hWnd, &rect))
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Outside pop-up mode the window is centred on the screen.
    if (!m_dwPopupMode) {
        SetWindowPos(m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (m_strPrinterKey.IsEmpty())
        return;
    CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, false, KEY_ALL_ACCESS);
    if (!key.IsOpen())
        return;
    // The default 0x70000000 lies past any area width, so a missing value always takes the
    // fallback.
    int x = static_cast<int>(key.GetDword(L"PopupPOSX", 0x70000000));
    int y = static_cast<int>(key.GetDword(L"PopupPOSY", 0x70000000));
    const SIZE area = FullScreenArea();
    const int fullWidth = area.cx;
    const int fullHeight = area.cy;
    // The fallback is the area's bottom-right corner for the progress types and its centre
    // otherwise. For example, an area of 1920x1050 and a 400x200 window give 1520,850 or 760,425.
    int fallbackX = fullWidth - width;
    int fallbackY = fullHeight - height;
    const int type = m_view.GetDialogType();
    if (type != IKW_DLGTYPE_PROGRESS && type != IKW_DLGTYPE_HIDEPROGRESS) {
        fallbackX /= 2;
        fallbackY /= 2;
    }
    bool fallback = false;
    // A position is off-screen only when its left edge is past the area or its right edge is
    // before 0, so a partly visible window keeps its place.
    if (x > fullWidth || x + width < 0) {
        x = fallbackX;
        fallback = true;
    }
    if (y > fullHeight || y + height < 0) {
        y = fallbackY;
        fallback = true;
    }
    trace.Write(L"x %d, y %d%s\n", x, y, fallback ? L" (fallback)" : L"");
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Only a fallback position is stored back.
    if (fallback) {
        key.SetDword(L"PopupPOSX", static_cast<DWORD>(x));
        key.SetDword(L"PopupPOSY", static_cast<DWORD>(y));
    }
}

void CDetail::KeepOnScreen()
{
    RECT rect;
    if (!m_hWnd || !GetWindowRect(m_hWnd, &rect))
        return;
    const int limit = FullScreenArea().cy;
    // The window moves only when its bottom is past the area height. Its left stays, and its top
    // is capped at 0. For example, a limit of 1050 with a 300-high window whose bottom is 1200
    // gives top 750.
    if (rect.bottom <= limit)
        return;
    int top = limit - (rect.bottom - rect.top);
    if (top < 0)
        top = 0;
    SetWindowPos(m_hWnd, nullptr, rect.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDetail::ShowCommonErrors()
{
    CTraceScope trace(L"CDetail::ShowCommonErrors");
    DWORD values[3] = {};
    {
        CHklmRegistryKey key(L"Software\\Torva\\IKW3\\IKWCommon");
        values[0] = key.GetDword(L"RST_FREPLACE", 0);
        values[1] = key.GetDword(L"ERR_QBAPIINUSE", 0);
        values[2] = key.GetDword(L"ERR_OTHERS", 0);
    }
    const UINT texts[3] = {IDS_COMMON_RST_FREPLACE, IDS_COMMON_QBAPI_IN_USE, IDS_COMMON_OTHERS};
    // Each flag set to 1 shows its message, in a fixed order, and the loop stops once the window
    // is ending.
    for (int i = 0; i < 3 && !m_bEnding; ++i)
        if (values[i] == 1)
            MessageBox(texts[i], IDS_MESSAGE_CAPTION, MB_OK);
}

void CDetail::ShowCommonErrorsOnce()
{
    // Shown at most once per CDetail, whoever calls it.
    if (m_bCommonErrorsShown)
        return;
    m_bCommonErrorsShown = true;
    ShowCommonErrors();
}

void CDetail::PopupInkOrder()
{
    InkOrderPopupRule(m_pStatus.get());
}

void CDetail::PopupInkMonitor()
{
    CTraceScope trace(L"CDetail::PopupInkMonitor");
    const CWideString driver = CurrentBaseInfo().DriverName;
    if (driver.IsEmpty() || m_strPrinterKey.IsEmpty())
        return;
    // Every value is kept under this window's printer key.
    const CWideString icJp = m_strPrinterKey + L"\\IC_JP";
    // A missing per-user IC_JP is seeded with Initialize and Disable from the driver's machine
    // key. A nonzero Initialize then deletes the per-user subkeys and is set back to 0.
    CRegistryKey icJpKey;
    if (!icJpKey.Open(HKEY_CURRENT_USER, icJp, KEY_READ)) {
        CWideString machinePath;
        machinePath.Format(L"software\\Torva\\%s IC_JP", static_cast<LPCWSTR>(driver));
        CHklmRegistryKey machine(machinePath);
        if (!machine.IsOpen()) {
            trace.Write(L"Open error : HKLM IC_JP\n");
            return;
        }
        const DWORD initialize = machine.GetDword(L"Initialize", 0);
        const DWORD disable = machine.GetDword(L"Disable", 0);
        machine.Close();
        CRegistryKey created;
        created.Create(HKEY_CURRENT_USER, icJp, KEY_ALL_ACCESS);
        if (!created.IsOpen()) {
            trace.Write(L"Open error : HKCU IC_JP\n");
            return;
        }
        created.SetDword(L"Initialize", initialize);
        created.SetDword(L"Disable", disable);
        if (created.GetDword(L"Initialize", 0) != 0) {
            created.DeleteSubkeys();
            created.SetDword(L"Initialize", 0);
        }
        created.Close();
        icJpKey.Open(HKEY_CURRENT_USER, icJp, KEY_READ);
    }
    const DWORD disabled = icJpKey.GetDword(L"Disable", 0);
    icJpKey.Close();
    // Only Disable 1 stops the pass. Any other value goes on.
    if (disabled == 1) {
        trace.Write(L"InkMonitorPopup Disable    = %d\n", disabled);
        return;
    }
    StatusBuffer buffer;
    if (!m_pStatus || !m_pStatus->GetStatusBuffer(&buffer)) {
        trace.Write(L"Don't Get Status\n");
        return;
    }
    // The model's inks, at most the slots a status reply holds.
    int slots = CurrentModelSettings().INKCOLORNUM;
    if (slots > StatusBuffer::MaxInks)
        slots = StatusBuffer::MaxInks;
    for (int i = 0; i < slots; ++i) {
        LPCWSTR color = ColorTextOf(buffer.wCartridgeInkCode[i]);
        // An unknown ink code ends the pass for this slot and all later ones, and skips the
        // monitor starts below.
        if (!color)
            return;
        CWideString slotPath;
        // Slot keys are named PopupInk00, PopupInk01 and so on under IC_JP.
        slotPath.Format(L"%s\\IC_JP\\PopupInk%.2d", static_cast<LPCWSTR>(m_strPrinterKey), i);
        CRegistryKey slot;
        slot.Create(HKEY_CURRENT_USER, slotPath, KEY_ALL_ACCESS);
        if (!slot.IsOpen())
            continue;
        // A colour change resets the slot's record: Popup and IsPopup become 0, and InkRemain
        // becomes 100.
        if (slot.QueryString(L"Color", L"", kPathChars * sizeof(wchar_t)) != CWideString(color)) {
            slot.SetDword(L"Popup", 0);
            slot.SetDword(L"InkRemain", 100);
            slot.SetDword(L"IsPopup", 0);
            slot.SetString(L"Color", color);
        }
        const int level = buffer.bInkLevel[i];
        // A rise in level, such as 10 stored and 80 read after a refill, clears Popup. Each real
        // level is stored, while 253 to 255 keep the old value.
        if (level < kLevelSpecial) {
            if (static_cast<DWORD>(level) > slot.GetDword(L"InkRemain", 0))
                slot.SetDword(L"Popup", 0);
            slot.SetDword(L"InkRemain", static_cast<DWORD>(level));
        }
    }
    trace.Write(L"InkStatus Write Registry Complete\n");
    // On the ink error, each slot at level 0 starts the monitor with kind "E".
    if (buffer.bErrorCode == kInkErrorCode) {
        for (int i = 0; i < slots; ++i)
            if (buffer.bInkLevel[i] == 0)
                StartInkMonitor(m_strPrinterKey, m_strPrinter, driver, m_strPort, m_strModelId, L"E", i);
    }
    // The warning count is capped at MaxWarnings. Every matching warning starts kind "L" for its
    // slot, so a repeated code starts it again.
    const int warnings =
        buffer.bWarningCount < StatusBuffer::MaxWarnings ? buffer.bWarningCount : StatusBuffer::MaxWarnings;
    for (int w = 0; w < warnings; ++w)
        for (int i = 0; i < slots; ++i)
            if (buffer.bWarningCode[w] == kLowInkWarningFirst + i)
                StartInkMonitor(m_strPrinterKey, m_strPrinter, driver, m_strPort, m_strModelId, L"L", i);
}
