// The status window's commands: its buttons, the support and help aids,
// ordering and the runner program.
#include "Detail.h"
#include "PrinterContext.h"
#include "DetailLinks.h"
#include "DriverFiles.h"
#include "DriverSettingsLib.h"
#include "IoUrlKey.h"
#include "MonitorGlobals.h"
#include "QbCmdChnl.h"
#include "QbStatChannel.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "TroubleShootDlg.h"
#include "Utilities.h"
#include "UtilityFunctions.h"
#include <cwchar>
#include <memory>

namespace {

// The cancel reason that the window passes to the meter for the jobs it cancels itself: by the
// stop and cancel buttons and by the main button of a pop-up.
const DWORD kCancelReasonWindow = 0x10000;
const int kServiceCallCommand = 91;
// The bit of the progress copy's job status that OnPrnPauseBtn tests: when it is set the button
// sends kResumeCommand, otherwise kPauseCommand.
const DWORD kJobPaused = 0x10;
const DWORD kPauseCommand = 1;
const DWORD kResumeCommand = 2;
// The trouble type whose info.strText OnTroubleShootBtn opens through the shell rather than
// through a dialog or the utility library.
const int kTroubleShootAddress = 1;
// The runner program's command line, terminator included, at most.
const int kRunnerCommandChars = 520;
// The runner's file name that OnRunnerBtn passes to GetDriverFilePath as its default, together
// with the T_SRUN name.
const wchar_t kRunnerDefault[] = L"IKWVIEW.EXE";

// One subkey value of the trouble-shooting tool's or support address's key:
// the fixed subkey first, then every subkey in enumeration order; empty when
// none has it.
CWideString FindSubkeyValue(HKEY root, LPCWSTR path, REGSAM view, LPCWSTR firstSubkey, LPCWSTR valueName)
{
    // The key is opened for reading in the given registry view: 0 for the process's own view,
    // KEY_WOW64_32KEY for the 32-bit view. A key that does not open gives an empty result without
    // any subkey being read.
    const CRegistryKey key(root, path, false, KEY_READ | view);
    if (!key.IsOpen())
        return CWideString();
    auto valueOf = [&](LPCWSTR subkey) {
        wchar_t text[kPathChars] = L"";
        // The size leaves out the buffer's last character, so even a value that fills the rest
        // still ends within the buffer. A longer value fails with ERROR_MORE_DATA and counts as
        // not found.
        DWORD size = sizeof(text) - sizeof(wchar_t);
        if (RegGetValueW(key.Handle(), subkey, valueName, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS)
            return CWideString(text);
        return CWideString();
    };
    CWideString found = valueOf(firstSubkey);
    // The loop runs only while nothing has been found, and an empty enumerated name ends it.
    // Example: the fixed subkey lacks the value and the subkeys are A then B; A lacks it and B has
    // it, so B's value is returned. The fixed subkey can be read a second time when the
    // enumeration reaches it.
    for (DWORD index = 0; found.IsEmpty(); ++index) {
        const CWideString name = key.EnumKey(index);
        if (name.IsEmpty())
            break;
        found = valueOf(name);
    }
    return found;
}

CWideString FindKeyValue(LPCWSTR path, LPCWSTR firstSubkey, LPCWSTR valueName)
{
    // The native view is searched first and the 32-bit view only when the native one gave nothing,
    // so a value found in the native view wins.
    CWideString found = FindSubkeyValue(HKEY_LOCAL_MACHINE, path, 0, firstSubkey, valueName);
    if (found.IsEmpty())
        found = FindSubkeyValue(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY, firstSubkey, valueName);
    return found;
}

} // namespace

INT_PTR CDetail::OnCommand(WORD id, WORD, HWND)
{
    // Once the window is ending, every command is dropped. Known and unknown ids alike return 1.
    if (m_bEnding)
        return 1;
    switch (id) {
    case IDOK:
        OnOK();
        break;
    case kServiceCallCommand:
        OnServiceCallBtn();
        break;
    case IDC_TROUBLE_SHOOT_BTN:
        OnTroubleShootBtn();
        break;
    case IDC_PRNSTOP_BTN:
        OnPrnStopBtn();
        break;
    case IDC_PRNPAUSE_BTN:
        OnPrnPauseBtn();
        break;
    case IDC_PRNCANCEL_BTN:
        OnPrnCancelBtn();
        break;
    case IDC_TIP_BTN:
        OnTipBtn();
        break;
    case IDC_HELP_BTN:
        OnHelpBtn();
        break;
    case IDC_SUB_BTN:
        OnSubBtn();
        break;
    case IDC_SUPPORT_BTN:
        OnSupportBtn();
        break;
    case IDC_BUYNOW_BTN:
    case IDC_JOB_BUYNOW_BTN:
        OnBuyNowBtn();
        break;
    case IDC_RUNNER_BTN:
    case IDC_JOB_RUNNER_BTN:
        OnRunnerBtn();
        break;
    case IDC_ZUNAINFO_BTN:
        OnZunaInfoBtn();
        break;
    default:
        break;
    }
    return 1;
}

void CDetail::EnableConditionButtons(int enable)
{
    m_view.EnableButton(IDOK, enable);
    m_view.EnableButton(IDC_SUB_BTN, enable);
}

void CDetail::HoldConditionButtons(CQbCmdChnl* channel, bool queued)
{
    CTraceScope trace(L"CDetail::HoldConditionButtons");
    // A command that was not queued will get no reply, so the buttons are given back at once
    // instead of waiting out the bound.
    if (!queued) {
        trace.Write(L"nothing queued\n");
        ReleaseConditionButtons();
        return;
    }
    EnableConditionButtons(0);
    m_pHoldChannel = channel;
    // ScaledWait adjusts the bound of kHoldBound ms. Setting timer 12 again while a hold is
    // running restarts it with the new period.
    m_uHoldTimer = SetTimer(m_hWnd, kHoldTimer, ScaledWait(kHoldBound), nullptr);
}

void CDetail::ReleaseConditionButtons()
{
    // The timer is killed only when it runs, so a release with nothing held just enables both
    // buttons and clears the channel.
    if (m_uHoldTimer) {
        KillTimer(m_hWnd, kHoldTimer);
        m_uHoldTimer = 0;
    }
    m_pHoldChannel = nullptr;
    EnableConditionButtons(1);
}

void CDetail::OnOK()
{
    CTraceScope trace(L"IDOK");
    const int type = m_view.GetDialogType();
    PMJobInfo job;
    switch (m_view.GetMainCondition()) {
    // Stop sends no command, so the hold has no channel and only the bound or a release ends it.
    // In a pop-up the job seen flag is cleared and the progress copy's job is cancelled.
    case STATUS_BUTTON_STOP:
        HoldConditionButtons(nullptr);
        if (type == IKW_DLGTYPE_POPUP) {
            m_bJobSeen = false;
            m_progress.GetProgressData(&job, 1);
            m_meter.CancelJob(job.dwJobId, kCancelReasonWindow);
        }
        break;
    case STATUS_BUTTON_DISCHARGE_PAPER:
        // AddSendData's result decides whether the buttons stay held until the command channel
        // replies or come back at once.
        HoldConditionButtons(m_pCmdChannel.get(),
                             m_pCmdChannel->AddSendData(kCommandDischargePaper, sizeof(kCommandDischargePaper)));
        break;
    case STATUS_BUTTON_INK_CANCEL:
    case STATUS_BUTTON_INK_STOPRESET:
        // A pop-up whose status has an option value resets through the reset channel, and a
        // nonzero SendResetCommand result counts as queued. Any other case sends the reset bytes
        // on the command channel. In both cases a pop-up then cancels its job as in the stop case.
        if (type == IKW_DLGTYPE_POPUP && m_pStatus && m_pStatus->GetOptionValue())
            HoldConditionButtons(m_pResetChannel.get(), SendResetCommand(1) != 0);
        else
            HoldConditionButtons(m_pCmdChannel.get(), m_pCmdChannel->AddSendData(kCommandReset, sizeof(kCommandReset)));
        if (type == IKW_DLGTYPE_POPUP) {
            m_bJobSeen = false;
            m_progress.GetProgressData(&job, 1);
            m_meter.CancelJob(job.dwJobId, kCancelReasonWindow);
        }
        break;
    default:
        // An open HTML Help window also keeps the window alive as hidden progress. Marking it as
        // opened automatically makes it behave like a window that was not opened by the user. With
        // no job and no help window it ends with IDOK, which gives DoModal's result 1.
        if (m_meter.GetJobCount() > 0 || (m_hHelpWnd && IsWindow(m_hHelpWnd))) {
            // Jobs remain: the window stays, hidden, to follow them.
            m_bOpenedAuto = true;
            m_view.ChangeDialogType(IKW_DLGTYPE_HIDEPROGRESS);
        } else {
            EndWindow(IDOK);
        }
        break;
    }
}

void CDetail::OnServiceCallBtn()
{
    CTraceScope trace(L"CDetail::OnServiceCallBtn");
    // The message is the per-user string stored under the printer's display name. A missing or
    // empty string shows nothing and enters no nested loop.
    CRegistryKey key(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3\\IKWData", false, KEY_READ);
    const CWideString text = key.QueryString(DisplayName(), L"", kPathChars * sizeof(wchar_t));
    if (text.IsEmpty())
        return;
    EnterNestedLoop();
    MessageBoxRtl(m_hWnd, text, L"Service Call Error!", MB_ICONINFORMATION);
    LeaveNestedLoop();
}

void CDetail::OnTroubleShootBtn()
{
    CTraceScope trace(L"IDC_TROUBLE_SHOOT_BTN");
    TroubleDialogInfo info;
    // Without a status the type is 0.
    const DWORD type = m_pStatus ? m_pStatus->GetTroubleDialogInfo(&info) : 0;
    if (type == TROUBLESHOOT_TYPE_NONE)
        return;
    // The automatic-open flag is cleared while the tool runs and restored afterwards, even when
    // the window began ending meanwhile.
    m_bTroubleShooting = true;
    const bool openedAutomatically = m_bOpenedAuto;
    m_bOpenedAuto = false;
    EnterNestedLoop();
    if (type == kTroubleShootAddress) {
        SystemCalls().pfnShellExecuteW(m_hWnd, nullptr, info.strText, nullptr, nullptr, SW_SHOWNORMAL);
    } else if (type == TROUBLESHOOT_TYPE_PAGE) {
        // The button stays disabled while the guide runs, so a second click cannot open another
        // guide from within its loop.
        HWND button = GetDlgItem(m_hWnd, IDC_TROUBLE_SHOOT_BTN);
        EnableWindow(button, FALSE);
        CTroubleShootDlg guide;
        guide.SetTemplateModule(m_hResourceModule);
        guide.SetOwner(m_hWnd);
        guide.DoModal(info.hResource);
        EnableWindow(button, TRUE);
    } else if (!CurrentBaseInfo().UtilityDllName.IsEmpty()) {
        // The utility library only for the moment of the call.
        const CModuleHandle library(LoadLibraryW(CurrentBaseInfo().UtilityDllName));
        if (HMODULE utility = library.Get()) {
            LPCWSTR printer = CurrentBaseInfo().PrinterName;
            LPCWSTR driver = CurrentBaseInfo().DriverName;
            LPCWSTR port = CurrentBaseInfo().PortName;
            LPCWSTR model = CurrentBaseInfo().ModelID;
            // Each type calls its own export with the printer's base data. A missing export or an
            // unlisted type does nothing, and the library is unloaded when the block ends.
            switch (type) {
            case TROUBLESHOOT_TYPE_UTILITY:
                if (auto call = GetExportAs<PFN_UtPrinterW>(utility, "UtInkReplacementW"))
                    call(printer, driver, port, model);
                break;
            case TROUBLESHOOT_TYPE_WINDOW:
                if (auto call = GetExportAs<PFN_WndInkReplacementW>(utility, "WndInkReplacementW"))
                    call(printer, driver, port, model, info.wParameter);
                break;
            case TROUBLESHOOT_TYPE_SETUP:
                if (auto call = GetExportAs<PFN_UtPrinterW>(utility, "UtSetupfromIkwW"))
                    call(printer, driver, port, model);
                break;
            case TROUBLESHOOT_TYPE_PAPERJAM:
                if (auto call = GetExportAs<PFN_UtPrinterW>(utility, "WndMethodPaperJamW"))
                    call(printer, driver, port, model);
                break;
            default:
                break;
            }
        } else {
            trace.Write(L"utility not loaded : %u\n", GetLastError());
        }
    }
    LeaveNestedLoop();
    m_bOpenedAuto = openedAutomatically;
    m_bTroubleShooting = false;
    // After the tool, a status update (wParam 1) is posted so the window shows the printer's state
    // as the tool left it. An ending window posts nothing.
    if (!m_bEnding)
        PostMessageW(m_hWnd, WM_RESULT_QBSTATUS, 1, 0);
}

void CDetail::OnPrnStopBtn()
{
    CTraceScope trace(L"IDC_PRNSTOP_BTN");
    // Stop disables stop, pause and cancel, sends a forced reset to the printer and then cancels
    // the job held in the progress copy.
    m_view.DisableStopButton();
    m_view.DisablePauseButton();
    m_view.EnableButton(IDC_PRNCANCEL_BTN, 0);
    m_bJobSeen = false;
    SendResetCommand(1);
    PMJobInfo job;
    m_progress.GetProgressData(&job, 1);
    m_meter.CancelJob(job.dwJobId, kCancelReasonWindow);
}

void CDetail::OnPrnPauseBtn()
{
    CTraceScope trace(L"IDC_PRNPAUSE_BTN");
    m_view.DisablePauseButton();
    PMJobInfo job;
    m_progress.GetProgressData(&job, 1);
    // Pause toggles by the copy's paused bit: a paused job is resumed and any other job is paused.
    // The pause button is disabled after the click.
    m_meter.SetJobCommand(job.dwJobId, (job.dwJobStatus & kJobPaused) ? kResumeCommand : kPauseCommand);
}

void CDetail::OnPrnCancelBtn()
{
    CTraceScope trace(L"IDC_PRNCANCEL_BTN");
    // Unlike stop, cancel sends no reset and leaves the cancel button enabled.
    m_view.DisableStopButton();
    m_view.DisablePauseButton();
    m_bJobSeen = false;
    PMJobInfo job;
    m_progress.GetProgressData(&job, 1);
    m_meter.CancelJob(job.dwJobId, kCancelReasonWindow);
}

void CDetail::OnTipBtn()
{
    CTraceScope trace(L"CDetail::OnTipBtn");
    CTipView& tips = m_view.Tips();
    // The tips state is flipped and stored per user as DisplayTips (0 or 1), but only when the
    // user key is known. KeepOnScreen runs after the resize because a taller window may reach
    // below the screen.
    const int shown = tips.GetTipsShown() ? 0 : 1;
    tips.SetTipsShown(shown);
    m_view.ChangeDialogSize();
    if (!CurrentBaseInfo().CurrentUserKey.IsEmpty()) {
        CRegistryKey key(HKEY_CURRENT_USER, CurrentBaseInfo().CurrentUserKey, false, KEY_WRITE);
        if (key.IsOpen())
            key.SetDword(L"DisplayTips", static_cast<DWORD>(shown));
    }
    KeepOnScreen();
}

long CDetail::ParseHelpContext(LPCWSTR text)
{
    if (!text)
        return 0;
    // Examples: "0x1F" gives 31, "0x1G" gives 0 and "0x" gives 0. "123" gives 123, "abc" gives 0
    // and "-5" gives -5. A hex value above 0x7FFFFFFF turns negative as a long, and OnHelpBtn then
    // drops it.
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        unsigned long value = 0;
        for (LPCWSTR p = text + 2; *p; ++p) {
            const int digit = HexDigitValue(*p);
            if (digit < 0)
                return 0;
            value = value * 16 + static_cast<unsigned long>(digit);
        }
        return static_cast<long>(value);
    }
    return wcstol(text, nullptr, 10);
}

void CDetail::OnHelpBtn()
{
    CTraceScope trace(L"CDetail::OnHelpBtn");
    const UINT helpId = m_view.Tips().GetHelpId();
    if (helpId == 0)
        return;
    const long context = ParseHelpContext(LoadText(helpId));
    trace.Write(L"help string %u : context %ld\n", helpId, context);
    // A negative context opens nothing, while 0 is passed on.
    if (context < 0)
        return;
    wchar_t helpFile[kPathChars] = L"";
    {
        CDriverSettingsLib settings(CurrentBaseInfo().DriverName, m_strModelId, m_strPrinter, m_strPort);
        settings.GetHelpFile(helpFile, m_strDataFile);
    }
    if (!helpFile[0])
        return;
    // A CHM file opens through HTML Help and its window is kept, and OnOK checks that window so
    // the status window stays hidden rather than ending. Any other file opens through WinHelp with
    // HELP_CONTEXT.
    if (IsChmFile(helpFile))
        m_hHelpWnd = SystemCalls().pfnHtmlHelpW(GetDesktopWindow(), helpFile, 15, static_cast<DWORD_PTR>(context));
    else
        SystemCalls().pfnWinHelpW(GetDesktopWindow(), helpFile, HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

void CDetail::OnSubBtn()
{
    CTraceScope trace(L"IDC_SUB_BTN");
    switch (m_view.GetSubCondition()) {
    case STATUS_BUTTON_DISCHARGE_PAPER:
        HoldConditionButtons(m_pCmdChannel.get(),
                             m_pCmdChannel->AddSendData(kCommandDischargePaper, sizeof(kCommandDischargePaper)));
        break;
    case STATUS_BUTTON_INK_RETURN:
        HoldConditionButtons(m_pCmdChannel.get(),
                             m_pCmdChannel->AddSendData(kCommandInkReturn, sizeof(kCommandInkReturn)));
        break;
    case STATUS_BUTTON_INK_OFFLINE_CANCEL:
        // The offline cancel runs to its end within this call, so the buttons are held without a
        // channel only for its duration and are released right after.
        HoldConditionButtons(nullptr);
        CancelOfflineJobs();
        ReleaseConditionButtons();
        break;
    default:
        break;
    }
}

void CDetail::CancelOfflineJobs()
{
    CTraceScope trace(L"CDetail::CancelOfflineJobs");
    // Each pass reopens the printer, lists its jobs and cancels the first listed job that the
    // meter also holds. The loop ends when the meter is empty, when the printer does not open, or
    // when a pass removes nothing. Example: the meter holds 7 and 9 and the spooler lists 9 then
    // 7; pass one removes 9, pass two removes 7, and the loop ends.
    while (m_meter.GetJobCount() > 0) {
        // Use access only: an owner may cancel their own job, and a standard
        // user cannot open the printer for administration.
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        HANDLE printer = nullptr;
        const CWideString name = DisplayName();
        if (!SystemCalls().pfnOpenPrinterW(const_cast<LPWSTR>(static_cast<LPCWSTR>(name)), &printer, &defaults)) {
            trace.Write(L"OpenPrinter : %u\n", GetLastError());
            return;
        }
        // The printer handle is closed at the end of each pass, on every return path too.
        const CSpoolerHandle printerOwner(printer);
        bool removed = false;
        CSpoolerBuffer jobs;
        const bool listed = jobs.FetchList([printer](BYTE* data, DWORD size, DWORD* needed, DWORD* returned) {
            return SystemCalls().pfnEnumJobsW(printer, 0, 0xFFFFFFFF, 2, data, size, needed, returned) != FALSE;
        });
        if (listed) {
            const JOB_INFO_2W* info = reinterpret_cast<const JOB_INFO_2W*>(jobs.Data());
            // The index is bounded both by the returned count and by how many whole entries the
            // buffer holds.
            for (DWORD i = 0; i < jobs.Count() && !removed && i < jobs.Size() / sizeof(JOB_INFO_2W); ++i) {
                bool registered = false;
                for (int j = 0; j < m_meter.GetJobCount() && !registered; ++j)
                    registered = m_meter.GetJobID(j) == info[i].JobId;
                if (!registered)
                    continue;
                // The error is cleared first so that the value read after SetJob comes from that
                // call alone.
                SetLastError(ERROR_SUCCESS);
                const BOOL cancelled = SystemCalls().pfnSetJobW(printer, info[i].JobId, 0, nullptr, JOB_CONTROL_CANCEL);
                const DWORD error = GetLastError();
                trace.Write(L"SetJob 0x%08x : %d (%u)\n", info[i].JobId, cancelled, error);
                // The job leaves the meter only when it was cancelled or is gone.
                if (cancelled || error == ERROR_INVALID_PARAMETER)
                    removed = m_meter.RemoveJob(info[i].JobId);
                // Only one job is tried per pass. A failed cancel leaves removed false, which ends
                // the outer loop.
                break;
            }
        }
        if (!removed)
            return;
    }
}

void CDetail::GetSupportUrl()
{
    CTraceScope trace(L"CDetail::GetSupportUrl");
    m_strSupportTarget.Empty();
    m_nSupportKind = 0;
    // Kind 1 is the trouble-shooting tool's key file and kind 2 the support address. When both are
    // missing, kind 0 and the empty target make OnSupportBtn do nothing.
    const CWideString base = CWideString(L"software\\Torva\\") + CurrentBaseInfo().DriverName;
    CWideString found = FindKeyValue(base + L" Fixmate", kFixmateFirstSubkey, L"KeyFile");
    if (!found.IsEmpty()) {
        m_strSupportTarget = found;
        m_nSupportKind = 1;
        return;
    }
    found = FindKeyValue(base + L" TS_URL", kFixmateFirstSubkey, L"TSupportURL");
    if (!found.IsEmpty()) {
        m_strSupportTarget = found;
        m_nSupportKind = 2;
    }
}

void CDetail::OnSupportBtn()
{
    CTraceScope trace(L"CDetail::OnSupportBtn");
    if (m_strSupportTarget.IsEmpty())
        return;
    // The question is asked only for kind 2 and only when the model's SupportDialog setting is 1;
    // any answer but Yes stops. The ending check follows because the question's loop may have
    // ended the window.
    if (GetPrivateProfileIntW(m_strModelId, L"SupportDialog", 0, m_strDataFile) == 1 && m_nSupportKind == 2 &&
        MessageBox(IDS_SUPPORT_QUESTION, IDS_SUPPORT_QUESTION_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_bEnding)
        return;
    const HINSTANCE result =
        SystemCalls().pfnShellExecuteW(m_hWnd, nullptr, m_strSupportTarget, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports failure with a value of 32 or less. The message then gets the suffix "
    // 3" for kind 1 and " 4" otherwise.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        MessageBox(IDS_STATUS_SUPPORT_FAILED, IDS_SUPPORT_ERROR_CAPTION, MB_OK, m_nSupportKind == 1 ? L" 3" : L" 4");
}

void CDetail::SetIoUrlFlags()
{
    CIoUrlKey key(CurrentBaseInfo().DriverName);
    // The buy-now flag is 1 exactly when the driver's I/O address key opens.
    m_view.SetBuyNowFlag(key.IsOpen() ? 1 : 0);
}

void CDetail::SetBuyButtonText()
{
    const CWideString text = InkOrderBuyButtonText(CurrentBaseInfo().DriverName);
    if (!text.IsEmpty())
        m_view.SetBuyButtonText(text);
}

void CDetail::OnBuyNowBtn()
{
    CTraceScope trace(L"CDetail::OnBuyNowBtn");
    // The ordering confirmation is a message box: a loop of its own.
    EnterNestedLoop();
    OpenInkOrderAddress(m_pStatus.get());
    LeaveNestedLoop();
}

CWideString CDetail::MakeRunnerArguments(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, HWND window)
{
    CWideString text;
    CWideString line;
    const struct
    {
        LPCWSTR key;
        LPCWSTR value;
    } values[] = {{L"P", printer}, {L"D", driver}, {L"M", modelId}};
    for (const auto& value : values) {
        LPCWSTR v = value.value ? value.value : L"";
        line.Format(L"/%s%d \"%s\"\n", value.key, static_cast<int>(wcslen(v)), v);
        text += line;
    }
    // Window handles carry 32 significant bits in both builds.
    line.Format(L"/HWND \"%u\"\n/SPL", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(window)));
    text += line;
    return text;
}

void CDetail::OnRunnerBtn()
{
    CTraceScope trace(L"CDetail::OnRunnerBtn");
    wchar_t runner[kPathChars] = L"";
    // Without a runner path nothing is written or started.
    if (!GetDriverFilePath(runner, kPathChars, L"T_SRUN", kRunnerDefault, CurrentBaseInfo().DriverName, m_strModelId,
                           m_strPrinter)) {
        trace.Write(L"runner not found\n");
        return;
    }
    const CWideString arguments = MakeRunnerArguments(m_strPrinter, CurrentBaseInfo().DriverName, m_strModelId, m_hWnd);
    CTempFile file;
    // The file holds the text without a terminator; the reader ends it.
    if (!file.Write(static_cast<LPCWSTR>(arguments), static_cast<DWORD>(arguments.GetLength() * sizeof(wchar_t)),
                    nullptr)) {
        trace.Write(L"argument file not written\n");
        return;
    }
    // The runner gets only /FU and the quoted name of the argument file.
    const CWideString fileArgument = CWideString(L"/FU \"") + file.GetName() + L"\"";
    // The whole command line: the quoted program, a blank and the arguments.
    if (static_cast<int>(wcslen(runner)) + 3 + fileArgument.GetLength() + 1 > kRunnerCommandChars) {
        trace.Write(L"command line too long\n");
        file.Delete();
        return;
    }
    // A failed start only writes a trace.
    if (!StartProgram(runner, fileArgument, file.GetName()))
        trace.Write(L"runner not started : %s\n", runner);
}

void CDetail::OnZunaInfoBtn()
{
    CTraceScope trace(L"IDC_ZUNAINFO_BTN");
    CInkInfoDlg& dialog = m_view.InkInfoDialog();
    // The ink dialog belongs to the view and is reused: while it runs, a second click is ignored.
    if (dialog.IsRunning())
        return;
    dialog.SetTemplateModule(m_hResourceModule);
    dialog.SetOwner(m_hWnd);
    EnterNestedLoop();
    dialog.DoModal(m_strDataFile, m_strPrinter, nullptr);
    LeaveNestedLoop();
}
