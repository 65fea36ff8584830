// The status window: construction, start, dialog procedure and end.
#include "Detail.h"
#include "PrinterContext.h"
#include "ControlLibrary.h"
#include "DefaultModules.h"
#include "DetailLinks.h"
#include "DetailQbStatus.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "JobBlock.h"
#include "JobWaitDlg.h"
#include "MapFile.h"
#include "MonitorGlobals.h"
#include "QbCmdChnl.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "SoundModule.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "Utilities.h"
#include "VersionDlg.h"
#include <cwchar>
#include <memory>
#include <new>

namespace {

// Channels the command channels try when they are not open: the local one
// for the buttons and the ink requests, the network one first for resets.
const DWORD kCommandChannels[] = {kQbLocalCommandChannel, 0};
// Both channel lists end with 0 and are passed with their byte size. Resets try the network
// channel before the local one; the other two channels try only the local one.
const DWORD kResetChannels[] = {kQbNetworkChannel, kQbLocalCommandChannel, 0};
// Prefix of the install script key; SetPollingPeriods appends the driver name to it.
const wchar_t kDriverValueKey[] = L"Software\\Torva\\IKW3\\Driver\\";
// Network polling period in seconds, used when the install script gives none.
const wchar_t kDefaultNetworkPeriod[] = L"30";
// Flag 8 marks a pop-up request in a job block; entries 10 and 11 carry the job id and the option
// as decimal text.
const BYTE kJobPopupFlag = 8;
const DWORD kJobIdEntry = 10;
const DWORD kJobOptionEntry = 11;
const COLORREF kHighlight = RGB(255, 204, 0);
// Controls drawn on the window's white.
const int kWhiteStatics[] = {IDC_MAIN_MESSAGE,
                             IDC_STATUS_DOCUMENT,
                             IDC_DETAIL_MESSAGE,
                             IDC_INK_NOTE,
                             IDC_INK_DETAIL_NOTE,
                             359,
                             360,
                             361,
                             362,
                             363,
                             364,
                             IDC_INK_REMAIN,
                             IDC_JOB_DOCUMENT,
                             IDC_JOB_PAGES,
                             IDC_JOB_TIME,
                             IDC_JOB_PAPER,
                             IDC_TIP_TEXT,
                             IDC_TROUBLE_ICON,
                             IDC_TIP_ICON};

// Copies byte by byte so the job block need not be DWORD-aligned; callers first check that at
// least four bytes exist.
DWORD ReadDword(const void* at)
{
    DWORD value;
    CopyMemory(&value, at, sizeof(value));
    return value;
}

// A job block's decimal number: false when none was parsed (no digits, or
// a value that does not fit).
bool ParseJobNumber(const CWideString& text, DWORD* value)
{
    // wcstol gives 0 with no digits and the long limits on overflow, so those values mean no
    // number. "42" gives 42, while "x", "99999999999" and a written 0 all give false.
    const long number = wcstol(text, nullptr, 10);
    if (number == 0 || number == 0x7FFFFFFF || number == static_cast<long>(0x80000000))
        return false;
    *value = static_cast<DWORD>(number);
    return true;
}

// Ends a command channel (DeleteWorkerChannel); its owner holds it until
// it is gone, as a message served while its worker ends may still ask.
void EndCommandChannel(std::unique_ptr<CQbCmdChnl>& owner)
{
    CQbCmdChnl* channel = owner.get();
    // The release after the call only stops the unique_ptr from deleting the channel a second
    // time; the member is null afterwards.
    DeleteWorkerChannel(channel, &CQbCmdChnl::EndBlockingThread);
    static_cast<void>(owner.release()); // deleted above
}

HICON LoadWindowIcon(int size)
{
    // Without the picture module no icon is made. Size 0 asks for the small system icon size, and
    // any other value asks for the large one.
    HMODULE module = PictureModule(nullptr);
    return module ? static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_STATUS_WINDOW), IMAGE_ICON,
                                                  GetSystemMetrics(size == 0 ? SM_CXSMICON : SM_CXICON),
                                                  GetSystemMetrics(size == 0 ? SM_CYSMICON : SM_CYICON), 0))
                  : nullptr;
}

} // namespace

// FindConditionRow reads the rows top-down and the first passing row wins. A current type of -1
// matches any type, and the all-zero row ends the table.
const DetailConditionRow ConditionTable[] = {
    {IKW_DLGTYPE_DETAIL, kConditionOpenedAutomatically | kConditionWaiting | kConditionNormal,
     IKW_DLGTYPE_HIDEPROGRESS},
    {IKW_DLGTYPE_PROGRESS, kConditionOpenedAutomatically | kConditionWaiting | kConditionNormal,
     IKW_DLGTYPE_HIDEPROGRESS},
    {IKW_DLGTYPE_HIDEPROGRESS, kConditionWaiting | kConditionNormal, IKW_DLGTYPE_HIDEPROGRESS},
    {IKW_DLGTYPE_HIDEPROGRESS, kConditionSameStatus | kConditionWaiting | kConditionError, IKW_DLGTYPE_HIDEPROGRESS},
    {IKW_DLGTYPE_HIDEPROGRESS, kConditionWaiting | kConditionError, IKW_DLGTYPE_POPUP},
    {IKW_DLGTYPE_POPUP, kConditionWaiting | kConditionError, IKW_DLGTYPE_POPUP},
    {-1, kConditionHelpWindow | kConditionOpenedAutomatically | kConditionReady | kConditionNormal,
     IKW_DLGTYPE_HIDEPROGRESS},
    {-1, kConditionOpenedAutomatically | kConditionReady | kConditionNormal, 0},
    {-1, kConditionReady | kConditionNormal, IKW_DLGTYPE_DETAIL},
    {-1, kConditionReady | kConditionError, IKW_DLGTYPE_DETAIL},
    {-1, kConditionPrinting | kConditionNormal, IKW_DLGTYPE_PROGRESS},
    {-1, kConditionPrinting | kConditionError, IKW_DLGTYPE_POPUP},
    {-1, kConditionWaiting | kConditionNormal, IKW_DLGTYPE_DETAIL},
    {-1, kConditionWaiting | kConditionError, IKW_DLGTYPE_DETAIL},
    {0, 0, 0},
};
const int ConditionTableRows = CountOf(ConditionTable);

// Returns the first matching row index, or -1. The row's low 16 bits must equal conditionWord
// exactly. A row carrying the opened-automatically, help-window or same-status flag also needs the
// matching argument true; a row without that flag accepts either value.
int FindConditionRow(int currentType, DWORD conditionWord, bool openedAutomatically, bool helpWindow, bool sameStatus)
{
    // Stops at the zero-type terminator as well as at the end of the array.
    for (int row = 0; row < ConditionTableRows && ConditionTable[row].nCurrentType != 0; ++row) {
        const DetailConditionRow& r = ConditionTable[row];
        if (r.nCurrentType != -1 && r.nCurrentType != currentType)
            continue;
        if ((r.dwFlags & 0xFFFF) != conditionWord)
            continue;
        if ((r.dwFlags & kConditionOpenedAutomatically) && !openedAutomatically)
            continue;
        if ((r.dwFlags & kConditionHelpWindow) && !helpWindow)
            continue;
        if ((r.dwFlags & kConditionSameStatus) && !sameStatus)
            continue;
        return row;
    }
    return -1;
}

const wchar_t CDetail::kFixmateFirstSubkey[] = L"T";

// m_bGraceOver and m_bJobSeen start true, and the requested type is detail until DoModal sets it.
CDetail::CDetail()
    : CModelessDlgBase(IDD_STATUS_WINDOW), m_hHelpWnd(nullptr), m_bEnding(false), m_dwPopupMode(0),
      m_bOpenedAuto(false), m_bInSizeMove(false), m_uWaitTimer(0), m_dwPendingWaitJob(0), m_hWaitDlg(nullptr),
      m_bJobCompleted(false), m_bJobSeen(true), m_nSupportKind(0), m_hResourceModule(nullptr),
      m_nRequestedType(IKW_DLGTYPE_DETAIL), m_pJobBlock(nullptr), m_dwJobBlockSize(0), m_bProgressTimerRunning(false),
      m_uProgressTimer(0), m_bInProgressTimer(false), m_bUsePort(false), m_nLastSoundStatus(-1),
      m_nStatusErrorSetting(-1), m_bCommonErrorsShown(false), m_uGraceTimer(0), m_bGraceOver(true),
      m_bWaitDlgRunning(false), m_dwLastJob(0), m_bTroubleShooting(false), m_nResetResends(0), m_bOtherInstance(false),
      m_bRegistered(false), m_nNestedLoops(0), m_dwDeferredWaitJob(0), m_bEndProcDone(false), m_pHoldChannel(nullptr),
      m_uHoldTimer(0)
{
    // The watchdog starts with its own period (180 s) until the window sets its own.
}

CDetail::~CDetail()
{
    // Ends the threads and shared state if no earlier path did; EndProc itself does its work only
    // once.
    if (!m_bEndProcDone)
        EndProc();
}

INT_PTR CDetail::DoModal(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR dataFile, DWORD, int viewType,
                         const void* jobBlock, DWORD jobBlockSize, HMODULE resourceModule)
{
    CTraceScope trace(L"CDetail::DoModal");
    m_nRequestedType = static_cast<DWORD>(viewType);
    m_hResourceModule = resourceModule;
    // The dialog template comes from the caller's module when one is given, and so do strings,
    // through LoadText.
    SetTemplateModule(resourceModule);
    // A block whose own size claims more than was handed in is not taken:
    // nothing past the caller's bytes is ever read or passed on.
    m_pJobBlock = nullptr;
    m_dwJobBlockSize = 0;
    // Only the progress type takes a block, and only when it holds a size DWORD. The claimed size
    // may be smaller than the handed-in size: a 40-byte block claiming 32 is kept with size 40,
    // while one claiming 64 is refused.
    if (viewType == IKW_DLGTYPE_PROGRESS && jobBlock && jobBlockSize >= sizeof(DWORD)) {
        if (ReadDword(jobBlock) <= jobBlockSize) {
            m_pJobBlock = jobBlock;
            m_dwJobBlockSize = jobBlockSize;
        } else {
            trace.Write(L"job block refused : size %u, given %u\n", ReadDword(jobBlock), jobBlockSize);
        }
    }
    m_strPrinter = printer ? printer : L"";
    m_strPort = port ? port : L"";
    m_strModelId = modelId ? modelId : L"";
    m_strDataFile = dataFile ? dataFile : L"";
    // Without a printer name, the port is used to find the target entry below.
    m_bUsePort = m_strPrinter.IsEmpty();

    // The current user's key wins; otherwise the path is looked up, starting empty. An empty
    // printer key disables the registry writes in OnMove and SetPollingPeriods.
    if (!CurrentBaseInfo().CurrentUserKey.IsEmpty()) {
        m_strPrinterKey = CurrentBaseInfo().CurrentUserKey;
    } else {
        wchar_t path[kPathChars] = L"";
        if (m_bUsePort)
            FindTargetEntry(m_strPort, true, path, kPathChars);
        else
            FindTargetEntry(m_strPrinter, false, path, kPathChars);
        m_strPrinterKey = path;
    }

    // These early returns come before the window is made and answer kDetailEnded.
    if (CurrentBaseInfo().IkwDriverKey.IsEmpty()) {
        trace.Write(L"no driver key\n");
        MessageBox(IDS_STATUS_NO_DRIVER_KEY, IDS_MESSAGE_CAPTION, MB_ICONWARNING);
        return kDetailEnded;
    }
    if (m_meter.Initialize(m_strPrinter, m_strPort) == -1) {
        trace.Write(L"progress meter not initialised\n");
        return kDetailEnded;
    }

    // The template places the control library's ink meters: their classes
    // are registered for the resource library before the window is made,
    // and given back once the window and its meters are gone, before the
    // caller frees that library.
    if (resourceModule && !RegisterControlClasses(resourceModule)) {
        trace.Write(L"control classes not registered\n");
        return kDetailEnded;
    }
    // Runs the window until EndModeless is called; OnInitDialog may already end it.
    INT_PTR result = CModelessDlgBase::DoModal();
    if (!m_bEndProcDone)
        EndProc();
    if (resourceModule)
        UnregisterControlClasses(resourceModule);
    // Only the window's own main button answers 1; an end from outside
    // (the thread's quit) is any other end.
    if (result != kDetailClosedByMainButton || EndedFromOutside())
        result = kDetailEnded;
    trace.Write(L"result %d\n", static_cast<int>(result));
    return result;
}

LPCWSTR CDetail::DisplayName() const
{
    // The port stands in for the name when no printer name was given.
    return m_strPrinter.IsEmpty() ? static_cast<LPCWSTR>(m_strPort) : static_cast<LPCWSTR>(m_strPrinter);
}

CWideString CDetail::LoadText(UINT id) const
{
    CWideString text;
    // Falls back to ResourceModule() when no module was given.
    text.LoadString(id, m_hResourceModule ? m_hResourceModule : ResourceModule());
    return text;
}

int CDetail::MessageBox(UINT textId, UINT captionId, UINT style, LPCWSTR suffix)
{
    CWideString text = LoadText(textId);
    if (suffix)
        text += suffix;
    // Counted as a nested loop so that LeaveNestedLoop can post a wait notice kept while the box
    // was open.
    EnterNestedLoop();
    const int answer = MessageBoxRtl(m_hWnd, text, LoadText(captionId), style);
    LeaveNestedLoop();
    return answer;
}

void CDetail::LeaveNestedLoop()
{
    // The count never goes below zero, so an extra leave changes nothing.
    if (m_nNestedLoops > 0)
        --m_nNestedLoops;
    // A wait notice kept meanwhile is handled now, in the window's own loop.
    if (m_nNestedLoops == 0 && m_dwDeferredWaitJob && !m_bEnding && m_hWnd) {
        // The notice is posted rather than handled here, and cleared so it is posted once. While
        // the window is ending, the notice stays kept and is not posted.
        PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(m_dwDeferredWaitJob));
        m_dwDeferredWaitJob = 0;
    }
}

BOOL CDetail::OnInitDialog()
{
    CTraceScope trace(L"CDetail::OnInitDialog");
    // A false answer has already ended the window: either another instance took the request or the
    // map check failed.
    if (!CheckOtherInstance())
        return TRUE;
    if (!InitQbapiObject()) {
        trace.Write(L"channel objects not made\n");
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // Set before Wakeup so the watchdog runs with the window's period; EmergencyProc receives the
    // window handle as its context.
    m_watchDog.SetPeriodSecond(kWatchDogPeriod);
    m_watchDog.Wakeup(DisplayName(), EmergencyProc, m_hWnd);

    // A sound module that is not made, or not loaded, leaves m_pSound empty, which EndProc checks.
    m_pSound.reset(new (std::nothrow) CSoundModule(m_strModelId, CurrentBaseInfo()));
    if (m_pSound && !m_pSound->IsLoaded())
        m_pSound.reset();

    InitSystemMenu();
    SetTitle();

    m_statusInfo.Initialize(m_strDataFile);
    m_meter.SetInfo(1, reinterpret_cast<ULONG_PTR>(m_hWnd));
    m_meter.SetInfo(2, kAutoClearMask);

    const ViewInitData data = {m_strDataFile, m_strModelId};
    if (!m_view.Initialize(m_hWnd, m_hResourceModule, &data)) {
        trace.Write(L"view not initialised\n");
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // SetFirstStatus may rewrite m_nRequestedType (pop-up to detail, progress to hidden progress)
    // before the type is applied below and the grace timer is chosen.
    SetFirstStatus();

    GetSupportUrl();
    {
        // The first support flag says whether the .HTM class key exists, and the second whether a
        // support target was found.
        const CRegistryKey htm(HKEY_CLASSES_ROOT, L".HTM", false, KEY_READ);
        m_view.SetSupportFlags(htm.IsOpen() ? 1 : 0, m_strSupportTarget.IsEmpty() ? 0 : 1);
    }
    SetIoUrlFlags();
    SetBuyButtonText();

    // Showing stays disallowed and the window stays hidden while status, type and position change,
    // so no half-made layout appears. ShowWindowByType then keeps a hidden-progress window hidden.
    m_view.SetShowAllowed(0);
    ShowWindow(m_hWnd, SW_HIDE);
    m_view.SetViewStatus(m_pStatus.get(), &m_progress);
    SetSoundStatus(m_pStatus.get());
    m_view.ChangeDialogType(static_cast<int>(m_nRequestedType));
    // The panes of the type show the status, the buttons its conditions.
    m_view.SetViewStatus(m_pStatus.get(), &m_progress);
    SetWindowPosition();
    m_view.SetShowAllowed(1);
    ShowWindowByType();
    m_view.ShowByType();

    SetPollingPeriods();

    const int graceTime = CurrentModelSettings().CommErrDisableTime;
    // Only a detail window with a non-zero grace time starts the grace timer, with its time scaled
    // by ScaledWait; every other window has the grace over at once.
    if (m_nRequestedType == IKW_DLGTYPE_DETAIL && graceTime != 0) {
        m_bGraceOver = false;
        m_uGraceTimer = SetTimer(m_hWnd, kGraceTimer, ScaledWait(static_cast<DWORD>(graceTime)), nullptr);
    } else {
        m_bGraceOver = true;
    }

    InkOrderWindowOpened(m_strPrinterKey);

    // Threads start last. A failure ends the window, and EndProc ends whatever had started.
    if (!StartThreads()) {
        trace.Write(L"threads not started\n");
        EndWindow(IDCANCEL);
        return TRUE;
    }
    // Until the brush exists, OnCtlColorStatic leaves the buy-now control in default colours.
    m_hHighlightBrush.Reset(CreateSolidBrush(kHighlight));
    return TRUE;
}

bool CDetail::CheckOtherInstance()
{
    CTraceScope trace(L"CDetail::CheckOtherInstance");
    HWND live = nullptr;
    HANDLE mapping = nullptr;
    // The mapping handle is kept whatever the answer, so EndProc always resets it.
    const int check = MultiExecuteCheck(m_strPrinter, m_strPort, MapKindStatus, m_hWnd, &live, &mapping);
    m_hMapping.Reset(mapping);
    if (check == MapCheckFailed) {
        MessageBox(IDS_STATUS_MAP_ERROR, IDS_MESSAGE_CAPTION, MB_OK);
        EndWindow(IDCANCEL);
        return false;
    }
    if (check == MapCheckStored) {
        // Only a registered window releases the printer's map entry in EndProc.
        m_bRegistered = true;
        return true;
    }
    // Another status window of the printer lives: it takes the request, this
    // one ends. A hung window of another process cannot hold this one.
    m_bOtherInstance = true;
    trace.Write(L"other window %p, type %u\n", static_cast<void*>(live), m_nRequestedType);
    if (live && IsWindow(live)) {
        const DWORD timeout = ScaledWait(kHandOverTimeout);
        DWORD_PTR answer = 0;
        // Each hand-over waits at most the scaled timeout and gives up on a hung window. A pop-up
        // request is sent and then brought forward, a detail request is brought forward and then
        // posted, and a progress request forwards the job block; other types send nothing.
        switch (m_nRequestedType) {
        case IKW_DLGTYPE_POPUP:
            SendMessageTimeoutW(live, WM_USERPOPUP, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout, &answer);
            SetForegroundWindow(live);
            break;
        case IKW_DLGTYPE_DETAIL:
            SetForegroundWindow(live);
            PostMessageW(live, WM_USERDETAIL, 0, 0);
            break;
        case IKW_DLGTYPE_PROGRESS:
            if (m_pJobBlock) {
                // cbData is the block's own claimed size, which DoModal checked is within the
                // handed-in bytes.
                COPYDATASTRUCT copy = {0, ReadDword(m_pJobBlock), const_cast<void*>(m_pJobBlock)};
                SendMessageTimeoutW(live, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                                    reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout, &answer);
            }
            break;
        default:
            break;
        }
    }
    // This window ends even when the other one has gone or did not answer.
    EndWindow(IDCANCEL);
    return false;
}

bool CDetail::InitQbapiObject()
{
    CTraceScope trace(L"CDetail::InitQbapiObject");
    // A port name is used when no printer name was given.
    const int kind = m_strPrinter.IsEmpty() ? kQbNameKindPort : kQbNameKindPrinter;
    LPCWSTR name = DisplayName();
    m_pStatusThread.reset(new (std::nothrow) CDetailQbStatus(kind, name));
    if (!m_pStatusThread || !m_pStatusThread->Initialize(m_strPrinter, m_strPort, m_strModelId, name))
        return false;
    m_pCmdChannel.reset(new (std::nothrow) CQbCmdChnl(kind, name, 0));
    m_pRemainChannel.reset(new (std::nothrow) CQbCmdChnl(kind, name, 0));
    m_pResetChannel.reset(new (std::nothrow) CQbCmdChnl(kind, name, 0));
    // Any channel that was not made fails the start, and OnInitDialog then ends the window.
    return m_pCmdChannel && m_pRemainChannel && m_pResetChannel;
}

void CDetail::InitSystemMenu()
{
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    const CWideString version = LoadText(IDS_STATUS_VERSION_MENU);
    if (menu) {
        if (!version.IsEmpty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, kVersionMenuItem, version);
        }
        // Size and maximise are removed; OnMoving keeps the window at the view's size.
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    }
    m_hSmallIcon.Reset(LoadWindowIcon(0));
    m_hBigIcon.Reset(LoadWindowIcon(1));
    // The icons are held by members so they live as long as the window uses them.
    if (m_hSmallIcon)
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.Get()));
    if (m_hBigIcon)
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBigIcon.Get()));
}

void CDetail::SetTitle()
{
    const int length = GetWindowTextLengthW(m_hWnd);
    CWideString title;
    if (length > 0) {
        GetWindowTextW(m_hWnd, title.GetBuffer(length + 1), length + 1);
        title.ReleaseBuffer();
    }
    // The template's caption gets the display name appended: "Status" with printer "P1" becomes
    // "Status : P1", and an empty caption gives " : P1".
    title += L" : ";
    title += DisplayName();
    SetWindowTextW(m_hWnd, title);
}

void CDetail::SetFirstStatus()
{
    CTraceScope trace(L"CDetail::SetFirstStatus");
    // Pop-up opens as a detail window in pop-up mode with the default status. Progress and hidden
    // progress open hidden with a searching status and apply the job block. Any other type opens
    // with a searching status outside pop-up mode.
    switch (m_nRequestedType) {
    case IKW_DLGTYPE_POPUP:
        m_dwPopupMode = 1;
        m_bOpenedAuto = true;
        SetDefStatus();
        m_nRequestedType = IKW_DLGTYPE_DETAIL;
        break;
    case IKW_DLGTYPE_PROGRESS:
    case IKW_DLGTYPE_HIDEPROGRESS:
        m_dwPopupMode = 1;
        m_bOpenedAuto = true;
        SetForcedStatus(kStatusSearching, 0);
        if (m_pJobBlock)
            OnCopyData(m_pJobBlock, m_dwJobBlockSize);
        m_nRequestedType = IKW_DLGTYPE_HIDEPROGRESS;
        break;
    default:
        m_dwPopupMode = 0;
        m_bOpenedAuto = false;
        SetForcedStatus(kStatusSearching, 0);
        break;
    }
}

void CDetail::SetPollingPeriods()
{
    CTraceScope trace(L"CDetail::SetPollingPeriods");
    const CWideString driverKey = CWideString(kDriverValueKey) + CurrentBaseInfo().DriverName;
    CInstallScriptValues script(m_strPrinter, false);
    // Script values win; the local period falls back to a string resource and the network one to
    // 30 seconds.
    CWideString local = script.GetString(driverKey, L"LocalMonitoringTimer");
    if (local.IsEmpty())
        local = LoadText(IDS_LOCAL_MONITORING_TIMER);
    CWideString network = script.GetString(driverKey, L"NetworkMonitoringTimer");
    if (network.IsEmpty())
        network = kDefaultNetworkPeriod;
    // wcstoul gives 0 for text without digits. A 0 is still written to the Timer value but leaves
    // the thread's interval unchanged.
    const DWORD localSeconds = static_cast<DWORD>(wcstoul(local, nullptr, 10));
    const DWORD networkSeconds = static_cast<DWORD>(wcstoul(network, nullptr, 10));
    trace.Write(L"Local %u s, network %u s\n", localSeconds, networkSeconds);
    if (!m_strPrinterKey.IsEmpty()) {
        CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, false, KEY_WRITE);
        if (key.IsOpen())
            key.SetDword(L"Timer", localSeconds);
    }
    if (localSeconds != 0)
        m_pStatusThread->SetLocalInterval(localSeconds);
    if (networkSeconds != 0)
        m_pStatusThread->SetNetworkInterval(networkSeconds);
}

bool CDetail::StartThreads()
{
    // The status thread starts first; the channels then start in order, and the first failure
    // stops the rest.
    if (!m_pStatusThread->StartStatusThread(m_hWnd, nullptr, 0))
        return false;
    return m_pCmdChannel->StartBlockingThread(m_hWnd, kCommandChannels, sizeof(kCommandChannels)) &&
           m_pRemainChannel->StartBlockingThread(m_hWnd, kCommandChannels, sizeof(kCommandChannels)) &&
           m_pResetChannel->StartBlockingThread(m_hWnd, kResetChannels, sizeof(kResetChannels));
}

void CDetail::ShowWindowByType()
{
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(m_hWnd, m_view.GetDialogType() == IKW_DLGTYPE_HIDEPROGRESS ? SW_HIDE : SW_SHOWNA);
}

INT_PTR CDetail::OnDrawItem(UINT id, DRAWITEMSTRUCT* item)
{
    m_view.OnDrawItem(static_cast<int>(id), item);
    return 1;
}

INT_PTR CDetail::OnWindowPosChanging(WINDOWPOS* position)
{
    // Any attempt to show a hidden-progress window, from whatever call, is turned into a hide.
    if (m_view.GetDialogType() == IKW_DLGTYPE_HIDEPROGRESS)
        position->flags = (position->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
    return 0;
}

INT_PTR CDetail::OnCtlColorDlg(HDC, HWND dialog)
{
    if (dialog == m_hWnd)
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    return 0;
}

INT_PTR CDetail::OnEnterSizeMove()
{
    m_bInSizeMove = true;
    return 1;
}

INT_PTR CDetail::OnExitSizeMove()
{
    m_bInSizeMove = false;
    return 1;
}

INT_PTR CDetail::OnQueryNewPalette()
{
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return 1;
}

INT_PTR CDetail::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled messages answer 1 and all others 0. WM_USERADDJOB carries the job id in lParam and
    // the option in wParam, as OnCopyData sends them.
    switch (message) {
    case WM_USERADDJOB:
        m_meter.AddPMJob(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
        return 1;
    case WM_USERDETAIL:
        OnUserDetail();
        return 1;
    case WM_RESULT_QBSENDREV:
        OnQbSendRev(wParam, lParam);
        return 1;
    case WM_PROGRESSIF_STATUS:
        OnProgressIFStatus(wParam, lParam);
        return 1;
    case WM_PROGRESSIF_WAIT:
        OnProgressIFWait(static_cast<DWORD>(lParam));
        return 1;
    case WM_RESULT_QBDEVICEID:
        // The result passes through INT_PTR so that a negative value in wParam stays negative.
        OnResultQBDeviceID(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return 1;
    case WM_RESULT_QBSTCHANNEL:
        OnResultQBStChannel(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return 1;
    case WM_RESULT_QBSTATUS:
        OnResultQBStatus(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return 1;
    case WM_USERWAITDLG:
        // Holds the wait dialog's handle, which OnActivate and OnUserDetail use to bring it
        // forward.
        m_hWaitDlg = reinterpret_cast<HWND>(lParam);
        return 1;
    case WM_USEREMERGENCY:
        OnEmergency();
        return 1;
    default:
        return 0;
    }
}

INT_PTR CDetail::OnMove(int, int)
{
    // Only a pop-up-mode window with a printer key stores its position, as the screen left and top
    // of its frame. Negative values are kept as their DWORD bit pattern.
    if (!m_dwPopupMode || m_strPrinterKey.IsEmpty())
        return 0;
    RECT rect;
    if (!GetWindowRect(m_hWnd, &rect))
        return 0;
    CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, false, KEY_ALL_ACCESS);
    if (!key.IsOpen())
        return 0;
    key.SetDword(L"PopupPOSX", static_cast<DWORD>(rect.left));
    key.SetDword(L"PopupPOSY", static_cast<DWORD>(rect.top));
    return 0;
}

INT_PTR CDetail::OnSize(WPARAM type, int, int)
{
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    // When restored, restore is greyed and minimise is allowed only in the progress type; when
    // minimised, restore is allowed and minimise greyed.
    if (type == SIZE_RESTORED) {
        EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, SC_MINIMIZE,
                       MF_BYCOMMAND | (m_view.GetDialogType() == IKW_DLGTYPE_PROGRESS ? MF_ENABLED : MF_GRAYED));
        SetWindowTextW(m_hWnd, m_view.GetTitle());
    } else if (type == SIZE_MINIMIZED) {
        EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
    return 1;
}

INT_PTR CDetail::OnActivate(WPARAM state, HWND)
{
    // A hidden status window that is activated passes the foreground to its live wait dialog.
    if (LOWORD(state) == WA_ACTIVE && m_hWaitDlg && IsWindow(m_hWaitDlg) && !IsWindowVisible(m_hWnd))
        SetForegroundWindow(m_hWaitDlg);
    return 1;
}

INT_PTR CDetail::OnClose()
{
    // GetMenuState gives -1 when there is no close item; a greyed or disabled close makes WM_CLOSE
    // do nothing.
    const UINT state = GetMenuState(GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)))
        return 0;
    EndWindow(IDCANCEL);
    return 0;
}

INT_PTR CDetail::OnEndSession(BOOL ending, LPARAM)
{
    CTraceScope trace(L"CDetail::OnEndSession");
    // A session that goes on (another program refused the end) keeps the window.
    if (!ending || m_bEnding)
        return 0;
    m_meter.Destroy();
    EndWindow(IDCANCEL);
    return 0;
}

INT_PTR CDetail::OnPowerBroadcast(WPARAM event, LPARAM)
{
    // Only a suspend ends the window; other power events answer 1.
    if (event != PBT_APMSUSPEND)
        return 1;
    CTraceScope trace(L"CDetail::OnPowerBroadcast");
    if (m_bEnding)
        return 0;
    m_meter.Destroy();
    EndWindow(IDCANCEL);
    return 0;
}

INT_PTR CDetail::OnSysCommand(WPARAM command, LPARAM)
{
    // The system uses the four low bits of a system command, so any of the 16 ids from
    // kVersionMenuItem opens the version dialog; other commands return 0.
    const UINT item = static_cast<UINT>(command & 0xFFFF);
    if (item < kVersionMenuItem || item > kVersionMenuItem + 15)
        return 0;
    CVersionDlg dialog(CurrentBaseInfo());
    dialog.SetTemplateModule(m_hResourceModule);
    dialog.SetOwner(m_hWnd);
    // Counted as a nested loop so that LeaveNestedLoop can post a wait notice kept meanwhile.
    EnterNestedLoop();
    dialog.DoModal();
    LeaveNestedLoop();
    return 0;
}

INT_PTR CDetail::OnCtlColorStatic(HDC dc, HWND control)
{
    const int id = GetDlgCtrlID(control);
    // Buy-now gets the highlight brush, the listed controls get white, and any other static keeps
    // the default colours.
    if (id == IDC_BUYNOW_BTN && m_hHighlightBrush) {
        SetBkColor(dc, kHighlight);
        return reinterpret_cast<INT_PTR>(m_hHighlightBrush.Get());
    }
    for (int white : kWhiteStatics)
        if (white == id) {
            SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        }
    return 0;
}

INT_PTR CDetail::OnMoving(RECT* rect)
{
    // Keeps the dragged frame at the view's size; a view without a size leaves the drag as it is.
    if (!rect || m_view.GetWidth() <= 0 || m_view.GetHeight() <= 0)
        return 1;
    rect->right = rect->left + m_view.GetWidth();
    rect->bottom = rect->top + m_view.GetHeight();
    return 1;
}

void CDetail::OnUserDetail()
{
    CTraceScope trace(L"CDetail::OnUserDetail");
    // A detail request always clears the opened-automatically flag. A hidden-progress window turns
    // into a detail window outside pop-up mode, the pop-up and detail types only bring a wait
    // dialog forward, and other types change nothing else.
    if (m_bEnding)
        return;
    m_bOpenedAuto = false;
    switch (m_view.GetDialogType()) {
    case IKW_DLGTYPE_POPUP:
    case IKW_DLGTYPE_DETAIL:
        if (m_hWaitDlg && IsWindow(m_hWaitDlg))
            SetForegroundWindow(m_hWaitDlg);
        break;
    case IKW_DLGTYPE_HIDEPROGRESS:
        m_dwPopupMode = 0;
        SetForcedStatus(kStatusSearching, 0);
        m_view.SetViewStatus(m_pStatus.get(), &m_progress);
        m_view.ChangeDialogType(IKW_DLGTYPE_DETAIL);
        SetWindowPosition();
        break;
    default:
        break;
    }
}

int CDetail::ReadJobRequest(const void* block, DWORD size, DWORD* jobId, DWORD* option)
{
    *jobId = 0;
    *option = 0;
    // Results are 0 for no request (null, shorter than a DWORD, zero size or a failed copy), 1 for
    // the pop-up flag, 2 for a detail request and 3 for a job. A block with entry 10 "42" and
    // entry 11 "3" gives job 42, option 3 and result 3; one with entry 11 alone gives option 0 and
    // result 2.
    if (!block || size < sizeof(DWORD) || ReadDword(block) == 0)
        return 0;
    CCopyDataBlock copy;
    // The entries are read from the copy; a failed copy means no request.
    if (!copy.Copy(block, size))
        return 0;
    if (JobBlockHasFlag(copy, kJobPopupFlag))
        return 1;
    CWideString text;
    DWORD value = 0;
    if (JobBlockEntryText(copy, kJobOptionEntry, text) && ParseJobNumber(text, &value))
        *option = value;
    // The option counts only together with a job id: it is reset below when no id is parsed.
    if (JobBlockEntryText(copy, kJobIdEntry, text) && ParseJobNumber(text, &value)) {
        *jobId = value;
        return 3;
    }
    *option = 0;
    return 2;
}

INT_PTR CDetail::OnCopyData(HWND, COPYDATASTRUCT* copy)
{
    // A missing COPYDATASTRUCT reads as an empty block and gives no request; the message is always
    // answered 1.
    OnCopyData(copy ? copy->lpData : nullptr, copy ? copy->cbData : 0);
    return 1;
}

int CDetail::OnCopyData(const void* block, DWORD size)
{
    CTraceScope trace(L"CDetail::OnCopyData");
    DWORD jobId = 0;
    DWORD option = 0;
    const int request = ReadJobRequest(block, size, &jobId, &option);
    trace.Write(L"request %d, job 0x%08x, option %u\n", request, jobId, option);
    // Requests go to this window's own handlers synchronously. A pop-up-flag request sends nothing
    // but still answers 1.
    if (request == 2)
        SendMessageW(m_hWnd, WM_USERDETAIL, 0, 0);
    else if (request == 3)
        SendMessageW(m_hWnd, WM_USERADDJOB, option, static_cast<LPARAM>(jobId));
    return request != 0 ? 1 : 0;
}

void CDetail::EmergencyProc(void* context)
{
    // Posted rather than acted on, so the update runs in the window's own message loop.
    CTraceScope trace(L"EmergencyProc");
    // A window that has gone takes no message: the post fails.
    if (HWND window = static_cast<HWND>(context))
        PostMessageW(window, WM_USEREMERGENCY, 0, 0);
}

void CDetail::OnEmergency()
{
    CTraceScope trace(L"CDetail::Emergency");
    if (m_bEnding)
        return;
    UpdateStatus(1, 0);
}

void CDetail::EndWindow(int code)
{
    // Threads and shared state end before the loop is told to stop. Only IDOK gives the
    // main-button result; every other code gives kDetailEnded.
    EndProc();
    EndModeless(code == IDOK ? kDetailClosedByMainButton : kDetailEnded);
}

// The order of the steps matters where one still serves another: the
// ending flag first, as the waits below may serve messages sent to the
// window, whose handlers must return at once by then; the watchdog next, so
// no emergency update comes while the rest goes; hidden before the bounded
// waits, so the window is gone for the user at once; the shared map next, so
// a new status window of the printer may start while this one ends; the
// sound stopped before its library is freed; the status object after the
// status thread whose results replace it; each command channel's receive
// cancelled before its worker is ended, so the end does not wait out the
// worker's bound.
void CDetail::EndProc()
{
    CTraceScope trace(L"CDetail::EndProc");
    // Runs once, although the destructor, DoModal and EndWindow may each call it.
    if (m_bEndProcDone)
        return;
    m_bEndProcDone = true;
    m_bEnding = true;

    trace.Write(L"watchdog\n");
    m_watchDog.Shutdown();
    trace.Write(L"panes\n");
    m_view.Terminate();
    HWND inkInfo = m_view.InkInfoDialog().GetHwnd();
    // The ink information dialog is closed only while it runs and its window exists.
    if (m_view.InkInfoDialog().IsRunning() && inkInfo && IsWindow(inkInfo))
        SendMessageW(inkInfo, WM_CLOSE, 0, 0);
    if (m_hWnd)
        ShowWindow(m_hWnd, SW_HIDE);
    trace.Write(L"shared map\n");
    // A window that handed over to another instance never registered, so it leaves the live
    // window's map entry alone.
    if (m_bRegistered && !m_bOtherInstance)
        ReleaseMapPrinter(m_hMapping.Get(), m_strPrinter, m_strPort, MapKindStatus);
    m_bRegistered = false;
    m_hMapping.Reset();
    trace.Write(L"sound\n");
    if (m_pSound) {
        m_pSound->Stop();
        m_pSound.reset();
    }
    trace.Write(L"status thread\n");
    if (m_pStatusThread) {
        // A channel still open after the thread ends has its receive cancelled and is then closed.
        m_pStatusThread->EndStatusThread(1);
        if (m_pStatusThread->IsOpen()) {
            m_pStatusThread->QBReceiveCancel();
            m_pStatusThread->CloseChannel();
        }
        m_pStatusThread.reset();
    }
    trace.Write(L"timers\n");
    if (m_hWnd) {
        KillTimer(m_hWnd, kProgressTimer);
        KillTimer(m_hWnd, kWaitTimer);
        KillTimer(m_hWnd, kGraceTimer);
        KillTimer(m_hWnd, kHoldTimer);
    }
    // Timer ids are zeroed to match the killed timers.
    m_uProgressTimer = m_uWaitTimer = m_uGraceTimer = m_uHoldTimer = 0;
    m_pHoldChannel = nullptr;
    m_bProgressTimerRunning = false;
    trace.Write(L"status object\n");
    m_pStatus.reset();
    trace.Write(L"command channels\n");
    // The three command channels end in turn, each through EndCommandChannel.
    for (std::unique_ptr<CQbCmdChnl>* channel : {&m_pCmdChannel, &m_pRemainChannel, &m_pResetChannel})
        EndCommandChannel(*channel);
}

INT_PTR RunStatusWindow(int viewType, LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR dataFile,
                        const void* viewData, DWORD viewDataSize, HMODULE resourceModule)
{
    CTraceScope trace(L"RunStatusWindow");
    // An allocation failure means no window, so the result is kDetailNotMade.
    std::unique_ptr<CDetail> window(new (std::nothrow) CDetail);
    if (!window)
        return kDetailNotMade;
    // Only a progress request with at least a size DWORD passes its data on; DoModal checks the
    // claimed size again.
    const bool keepData = viewType == IKW_DLGTYPE_PROGRESS && viewData && viewDataSize >= sizeof(DWORD);
    INT_PTR result = window->DoModal(printer, port, modelId, dataFile, 0, viewType, keepData ? viewData : nullptr,
                                     keepData ? viewDataSize : 0, resourceModule);
    // When no window was made, kDetailNotMade replaces whatever DoModal answered.
    if (!window->WasMade()) {
        trace.Write(L"no window was made\n");
        result = kDetailNotMade;
    }
    return result;
}
