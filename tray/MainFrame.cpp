/*
 * Runs the tray program's hidden frame window: start-up, the periodic printer checks, the
 * tear-down and the window procedure that routes messages to the frame. The caller sets the names
 * and flags, then calls Create, which passes the frame as the creation parameter; TrayIconWndProc
 * stores it at WM_NCCREATE, so m_hWnd is known before StartUp puts the window into the shared map.
 * StartUp claims the printer's slot, checks the monitoring switch and the model data file, reads
 * the icon settings, loads the libraries, adds the icon and builds the menu, then frees the
 * libraries and starts the timers. Each timer re-arms itself while the printer stays; otherwise
 * ChkDelPrn tidies up once and WM_CLOSE is posted. WM_DESTROY reaches OnDestroy, which tears the
 * frame down and ends the message loop.
 */
#include "MainFrame.h"
#include "MapFile.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "TrayIconApp.h"
#include "TrayLog.h"
#include "Utilities.h"
#include <new>

const wchar_t kTrayWindowClass[] = L"TrayIconWClass";
const wchar_t kTrayWindowTitle[] = L"IKW3 TrayIcon";
const wchar_t kTrayCaption[] = L"Torva Inkwatch 3";

namespace {

// The program's own texts (English; everything else comes from the driver's
// resource libraries).
const wchar_t kTextNoMemory[] = L"Insufficient memory.";
const wchar_t kTextNoResource[] = L"Could not find specified file.";

// The ordering library's export told of a printer that has gone.
typedef int(WINAPI* PFN_FY07SorvinCloseExW)(LPCWSTR printer);
const char kSorvinCloseExport[] = "FY07SorvinCloseExW";

// Characters of the icon's tip, terminator included.
constexpr int kTipChars = sizeof(NOTIFYICONDATAW::szTip) / sizeof(WCHAR);
// Side of the icons in the notification area.
constexpr int kIconSize = 16;

// Null counts as empty; a text of kPathChars characters or more is refused and out is left as it
// was, because the terminator needs one slot more.
bool CopyName(LPWSTR out, LPCWSTR text)
{
    if (!text)
        text = L"";
    if (lstrlenW(text) >= kPathChars)
        return false;
    lstrcpyW(out, text);
    return true;
}

// Bit 0x8000 of GetAsyncKeyState is set while the key is held at the moment of the call.
bool IsKeyDown(int key)
{
    return (SystemCalls().pfnGetAsyncKeyState(key) & 0x8000) != 0;
}

} // namespace

namespace tray {

// With nothrow new, a failed allocation leaves a null array and a count of 0, so the menu code
// sees no extension items instead of an exception.
CMainFrame::CMainFrame() : m_pExMenuItems(new (std::nothrow) CExMenuItem[kExMenuItemCount])
{
    m_nExMenuItems = m_pExMenuItems ? kExMenuItemCount : 0;
}

CMainFrame::~CMainFrame() = default;

// A class that already exists, as on a second Create in the same process, is accepted.
BOOL CMainFrame::Create(LPCWSTR className, LPCWSTR title, DWORD style, HINSTANCE instance)
{
    WNDCLASSW windowClass = {};
    windowClass.style = CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = TrayIconWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return FALSE;
    const HWND window = CreateWindowExW(0, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, nullptr, nullptr, instance, this);
    return window != nullptr;
}

// The copies stop at the first name that does not fit; names copied before it stay copied.
bool CMainFrame::SetNames(LPCWSTR modelId, LPCWSTR printer, LPCWSTR port, LPCWSTR driver)
{
    return CopyName(m_szModelID, modelId) && CopyName(m_szPrinterName, printer) && CopyName(m_szPortName, port) &&
           CopyName(m_szDriverName, driver);
}

void CMainFrame::SetFlags(bool remove, bool iconInstall)
{
    m_bRemove = remove;
    m_bIconInstall = iconInstall;
}

HICON CMainFrame::GetIcon(int index) const
{
    return index >= 0 && index < kTrayIconCount ? m_hIcons[index].Get() : nullptr;
}

// The order matters: the slot is claimed before anything else, the resource library must be loaded
// before SetTrayIcon and BuildMenu use it, and it is freed only after both.
int CMainFrame::StartUp()
{
    AppendLog(L"CMainFrame::StartUp");
    if (!DuplicationChk())
        return kTrayStartEnd;
    // Remove mode with no running instance: the slot just taken is given back and nothing else
    // starts.
    if (m_bRemove) {
        ReleaseMapPrinter(m_hMap.Get(), m_szPrinterName, m_szPortName, MapKindTray);
        m_hMap.Reset();
        return kTrayStartEnd;
    }
    if (!IsPortOnly()) {
        const PrinterMonitorState state = GetPrinterMonitorState(m_szPrinterName);
        if (state == kMonitorSwitchedOff || state == kMonitorPrinterGone) {
            AppendLog(L"Ikw is invalid.");
            return kTrayStartRemove;
        }
        // Nothing is known (the spooler may be starting): nothing of the
        // user's is removed, and the next start tries again.
        if (state == kMonitorUnknown) {
            AppendLog(L"Printer cannot be opened now.");
            return kTrayStartEnd;
        }
    }
    // A failed look-up leaves an empty path, which the next check treats like a missing file.
    if (!GetProfilePath(m_szDatPath, kPathChars, m_szDriverName, m_szModelID, m_szPrinterName))
        m_szDatPath[0] = L'\0';
    AppendLogPair(L"m_szDatPath", m_szDatPath);
    // A driver's files that cannot be found now (an update in progress) end
    // this start only: the next log-on tries again.
    if (!m_szDatPath[0] || !FileExists(m_szDatPath)) {
        AppendLog(L"Model data file not found.");
        return kTrayStartEnd;
    }
    // The user switched the icon off: its start-up set-up goes.
    if (!LoadRegSet())
        return kTrayStartRemove;
    if (!LoadResDll(m_szResDllPath))
        return kTrayStartEnd;
    if (!SetTrayIcon(m_dwIconIndex, TRUE))
        return kTrayStartEnd;
    if (!BuildMenu())
        return kTrayStartEnd;
    // Texts, pictures and icons have their own copies from here on.
    FreeLibraries();
    // For example "TrayIconEndTime=60000" starts the printer timer; 0, a negative value or a
    // missing key leaves m_nPrinterPeriod 0 and no printer timer.
    const int period = static_cast<int>(GetPrivateProfileIntW(m_szModelID, L"TrayIconEndTime", 0, m_szDatPath));
    m_nPrinterPeriod = period > 0 ? period : 0;
    if (m_nPrinterPeriod)
        m_uPrinterTimer = SetTimer(m_hWnd, kPrinterTimerId, ScaledWait(m_nPrinterPeriod), nullptr);
    m_uSwitchTimer = SetTimer(m_hWnd, kSwitchTimerId, ScaledWait(kSwitchPeriod), nullptr);
    return kTrayStartRun;
}

// Returns 1 only when the window was stored in the printer's slot. A live instance is told to
// close in remove mode, else to reread its icon choice; any other outcome is reported as lack of
// memory. In both failing cases the map handle is released.
int CMainFrame::DuplicationChk()
{
    AppendLog(L"CMainFrame::DuplicationChk : start");
    AppendLog(L"enter : MultiExecuteCheck");
    HWND live = nullptr;
    // The window goes into the printer's slot at once: a placeholder there
    // would let a second instance take the slot before it is replaced.
    HANDLE map = nullptr;
    const int outcome = MultiExecuteCheck(m_szPrinterName, m_szPortName, MapKindTray, m_hWnd, &live, &map);
    m_hMap.Reset(map);
    AppendLog(L"exit : MultiExecuteCheck");
    AppendLogNumber(L"result", outcome);
    if (outcome == MapCheckStored) {
        AppendLog(L"CMainFrame::DuplicationChk : end");
        return 1;
    }
    if (outcome == MapCheckLive) {
        if (live && m_bRemove) {
            AppendLog(L"Post WM_CLOSE");
            PostMessageW(live, WM_CLOSE, 0, 0);
        } else if (live) {
            PostMessageW(live, WM_ICONSELCHANGED, 0, 0);
        }
    } else {
        MessageBoxRtl(nullptr, kTextNoMemory, kTrayCaption, MB_OK);
    }
    m_hMap.Reset();
    AppendLog(L"CMainFrame::DuplicationChk : end2");
    return 0;
}

// The registry entry overrides the model data file; when neither can be read, icon 0 is used and
// the icon counts as enabled.
int CMainFrame::LoadRegSet()
{
    AppendLog(L"CMainFrame::LoadRegSet");
    WCHAR entryPath[kPathChars] = L"";
    // The result is only logged; the path is copied whatever it holds.
    const int found = FindOrCreateTargetEntry(m_szPrinterName, m_szPortName, m_szModelID, nullptr, entryPath, nullptr);
    AppendLogNumber(L"FindOrCreateTargetEntry", found);
    lstrcpyW(m_szTargetKey, entryPath);
    // An empty path would open HKEY_CURRENT_USER itself.
    CRegistryKey entry;
    if (m_szTargetKey[0])
        entry.Open(HKEY_CURRENT_USER, m_szTargetKey, KEY_READ);
    if (entry.IsOpen()) {
        m_dwIconIndex = entry.GetDword(L"TrayIconSelected", 0);
        if (entry.GetDword(L"TrayIconEnable", 0) == 0)
            return 0;
    } else if (m_szDatPath[0]) {
        m_dwIconIndex = GetPrivateProfileIntW(m_szModelID, L"TrayIconSelected", 0, m_szDatPath);
        if (GetPrivateProfileIntW(m_szModelID, L"TrayIconEnable", 0, m_szDatPath) == 0)
            return 0;
    }
    // On failure the empty path goes to LoadResDll.
    if (!GetResDllPath(m_szResDllPath, m_szDriverName, m_szModelID, m_szPrinterName))
        m_szResDllPath[0] = L'\0';
    return 1;
}

int CMainFrame::LoadResDll(LPCWSTR path)
{
    AppendLog(L"CMainFrame::LoadResDll");
    if (!m_resLib.Load(path)) {
        MessageBoxRtl(m_hWnd, kTextNoResource, kTrayCaption, MB_OK);
        return 0;
    }
    m_resLib.UseForStrings();
    // Once this returns 1, icons and pictures always have a module: the image library when it
    // loads, else the resource library.
    m_hImageModule =
        m_imageLib.LoadBitmapLibrary(m_szDriverName, m_szModelID, m_szPrinterName) ? m_imageLib.Get() : m_resLib.Get();
    return 1;
}

void CMainFrame::FreeLibraries()
{
    // The borrowed handle is cleared first so it never names a freed module.
    m_hImageModule = nullptr;
    m_imageLib.Free();
    m_resLib.Free();
}

int CMainFrame::SetTrayIcon(DWORD index, BOOL add)
{
    LPCWSTR tip = KeyName();
    // kTipChars counts the terminator, so a tip of kTipChars characters is refused.
    if (lstrlenW(tip) >= kTipChars)
        return 0;
    // Only three icons are loaded; a value from the registry may be anything.
    if (index >= static_cast<DWORD>(kTrayIconCount))
        index = 0;
    // Modify only swaps hIcon in the kept m_nid; its tip and callback stay as added.
    if (!add) {
        m_nid.hIcon = m_hIcons[index].Get();
        SystemCalls().pfnShell_NotifyIconW(NIM_MODIFY, &m_nid);
        return 1;
    }
    // m_nid is kept after the add: OnTaskbarCreated and the NIM_DELETE in DestroyWindow reuse it.
    m_nid = NOTIFYICONDATAW{};
    m_nid.cbSize = sizeof(m_nid);
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_TRAYNOTIFY;
    lstrcpyW(m_nid.szTip, tip);
    // Not shared: the image library is freed after start-up, the icons stay.
    for (int i = 0; i < kTrayIconCount; ++i)
        if (!m_hIcons[i] && m_hImageModule)
            m_hIcons[i].Reset(static_cast<HICON>(LoadImageW(m_hImageModule, MAKEINTRESOURCEW(IDI_TRAY_ICON_FIRST + i),
                                                            IMAGE_ICON, kIconSize, kIconSize, LR_DEFAULTCOLOR)));
    m_nid.hIcon = m_hIcons[index].Get();
    m_bIconAdded = SystemCalls().pfnShell_NotifyIconW(NIM_ADD, &m_nid) != FALSE;
    return m_bIconAdded ? 1 : 0;
}

// The checks run in order: a clean-up already done returns 0 at once, so it never repeats; a
// running utility call or a port-only instance counts as present without asking the spooler.
int CMainFrame::ChkDelPrn()
{
    AppendLog(L"CMainFrame::ChkDelPrn : start");
    AppendLogPair(L"PrinterName", m_szPrinterName);
    if (m_bPrinterGoneHandled)
        return 0;
    if (m_utyCall.CheckUtyCall())
        return 1;
    if (IsPortOnly())
        return 1;
    AppendLog(L"enter : TV_OpenPrinter");
    const bool gone = IsPrinterGone(m_szPrinterName);
    AppendLog(L"exit : TV_OpenPrinter");
    // Logs 0 for a gone printer and 1 for a present one.
    AppendLogNumber(L"result", gone ? 0 : 1);
    if (!gone)
        return 1;

    // Each step runs whatever became of the one before.
    m_bPrinterGoneHandled = true;
    if (m_uPrinterTimer)
        KillTimer(m_hWnd, m_uPrinterTimer);
    m_uPrinterTimer = 0;
    AppendLog(L"Delete Reg HKCU\\run");
    CTrayIconApp::DelOldIconRegFile(kRunKeyPath, KeyName());
    {
        CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_ALL_ACCESS);
        if (run.IsOpen())
            RegDeleteValueW(run.Handle(), KeyName());
    }
    WCHAR entryPath[kPathChars];
    // A result of 0 means the entry was found.
    if (FindTargetEntry(KeyName(), IsPortOnly(), entryPath, kPathChars) == 0)
        DeleteTargetKeyTree(entryPath);
    NotifyOrderingLibrary();
    return 0;
}

void CMainFrame::NotifyOrderingLibrary()
{
    AppendLog(L"get smart sorvin dll name");
    // By the driver: the printer is gone, and with it the way from its name
    // to the driver's values.
    WCHAR path[kPathChars];
    // Read by driver and model with an empty printer name.
    if (!GetDriverValue(path, kPathChars, L"SMRT_SORVIN", m_szDriverName, m_szModelID, L""))
        return;
    AppendLogPair(L"load smart sorvin dll", path);
    // Only by full path: a bare name would let the search order choose.
    if (!IsAbsolutePath(path))
        return;
    const CModuleHandle library(LoadLibraryW(path));
    AppendLogNumber(L"load smart sorvin dll", static_cast<int>(GetLastError()));
    if (!library)
        return;
    // The FARPROC is converted to the export's signature, which the library's export has to match;
    // its result is only logged.
    const auto closeEx = reinterpret_cast<PFN_FY07SorvinCloseExW>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.Get(), kSorvinCloseExport)));
    if (closeEx) {
        AppendLogPair(L"call smart sorvin api", m_szPrinterName);
        AppendLogNumber(L"result", closeEx(m_szPrinterName));
    }
}

// Writes only into an existing entry; FALSE when it is not found, cannot be opened, or the write
// fails.
BOOL CMainFrame::DisableIconReg()
{
    AppendLog(L"CMainFrame::DisableIconReg");
    WCHAR entryPath[kPathChars];
    if (FindTargetEntry(KeyName(), IsPortOnly(), entryPath, kPathChars) != 0)
        return FALSE;
    CRegistryKey entry(HKEY_CURRENT_USER, entryPath, false, KEY_ALL_ACCESS);
    return entry.IsOpen() && entry.SetDword(L"TrayIconEnable", 0) ? TRUE : FALSE;
}

// The switch timer stops first so no check starts during the tear-down; the slot is given back so
// a new instance can claim the printer. On a second run the timers are 0, the map empty and the
// icon flag false, and ChkDelPrn returns early once the clean-up has run.
void CMainFrame::DestroyWindow()
{
    AppendLog(L"CMainFrame::DestroyWindow");
    if (m_uSwitchTimer)
        KillTimer(m_hWnd, m_uSwitchTimer);
    m_uSwitchTimer = 0;
    if (m_hMap) {
        ReleaseMapPrinter(m_hMap.Get(), m_szPrinterName, m_szPortName, MapKindTray);
        m_hMap.Reset();
    }
    if (m_bIconAdded)
        SystemCalls().pfnShell_NotifyIconW(NIM_DELETE, &m_nid);
    m_bIconAdded = false;
    m_hMenu.Reset();
    // Still held when start-up ended early.
    FreeLibraries();
    if (m_uPrinterTimer)
        KillTimer(m_hWnd, m_uPrinterTimer);
    m_uPrinterTimer = 0;
    ChkDelPrn();
}

LRESULT CMainFrame::OnTrayNotify(LPARAM mouseMessage)
{
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        // In icon-installation mode the printer counts as present; a gone printer closes the
        // window instead of opening the status window.
        if (m_bIconInstall || ChkDelPrn()) {
            OnPrinterStatus();
            return 0;
        }
        AppendLog(L"Post WM_CLOSE(1)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return 1;
    }
    if (mouseMessage == WM_RBUTTONDOWN) {
        if (!m_bIconInstall && !ChkDelPrn()) {
            AppendLog(L"Post WM_CLOSE(2)");
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
            return 1;
        }
        // The window must be in the foreground for the pop-up menu to close when the user clicks
        // elsewhere.
        SetForegroundWindow(m_hWnd);
        SetFocus(m_hWnd);
        // The way out for a user who wants the icon gone at once.
        if (IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SHIFT) && IsKeyDown(VK_SPACE)) {
            AppendLog(L"Post WM_CLOSE(3)");
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
            return 0;
        }
        POINT cursor = {};
        GetCursorPos(&cursor);
        // Climbs to the top ancestor; for this parentless window owner stays m_hWnd.
        HWND owner = m_hWnd;
        for (HWND parent = GetParent(owner); parent; parent = GetParent(owner))
            owner = parent;
        DrawMenuBar(owner);
        const HMENU popup = GetPopupMenu();
        if (popup)
            SystemCalls().pfnTrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
        return 0;
    }
    return 0;
}

int CMainFrame::OnIconSelChanged()
{
    CRegistryKey entry;
    if (!m_szTargetKey[0] || !entry.Open(HKEY_CURRENT_USER, m_szTargetKey, KEY_READ))
        return 0;
    // The sentinel marks a missing value, which keeps the current icon.
    const DWORD missing = 0xFFFFFFFF;
    const DWORD index = entry.GetDword(L"TrayIconSelected", missing);
    if (index != missing) {
        m_dwIconIndex = index;
        // A stored 7 is kept in m_dwIconIndex while SetTrayIcon shows icon 0.
        SetTrayIcon(index, FALSE);
    }
    UpdateWindow(m_hWnd);
    return 1;
}

void CMainFrame::OnTaskbarCreated()
{
    AppendLog(L"CMainFrame::OnTaskbarCreated");
    if (!m_bIconAdded)
        return;
    // The same icon, tip and callback as before the shell went away.
    const BOOL added = SystemCalls().pfnShell_NotifyIconW(NIM_ADD, &m_nid);
    AppendLogNumber(L"Shell_NotifyIcon(NIM_ADD)", added ? 1 : 0);
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    AppendLogNumber(L"CMainFrame::OnTimer ID", static_cast<int>(id));
    // Returning without KillTimer leaves the timer running, so the same check comes again after
    // its period.
    if (m_utyCall.CheckUtyCall()) {
        AppendLog(L"return utility executing");
        return;
    }
    if (id == kSwitchTimerId) {
        AppendLog(L"CMainFrame::OnTimer : Mask check");
        // Each timer is stopped and set again, so a check never overlaps the next.
        KillTimer(m_hWnd, kSwitchTimerId);
        m_uSwitchTimer = 0;
        const PrinterMonitorState state = IsPortOnly() ? kMonitorOn : GetPrinterMonitorState(m_szPrinterName);
        // A printer that cannot be reached now is asked again next time.
        if (state == kMonitorOn || state == kMonitorUnknown) {
            m_uSwitchTimer = SetTimer(m_hWnd, kSwitchTimerId, ScaledWait(kSwitchPeriod), nullptr);
            return;
        }
        // The switch is off or the printer is gone: tidy up, then close.
        ChkDelPrn();
        AppendLog(L"Post WM_CLOSE(1)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    } else if (id == kPrinterTimerId) {
        AppendLog(L"CMainFrame::OnTimer : Printer check");
        KillTimer(m_hWnd, kPrinterTimerId);
        m_uPrinterTimer = 0;
        if (m_bIconInstall || ChkDelPrn()) {
            m_uPrinterTimer = SetTimer(m_hWnd, kPrinterTimerId, ScaledWait(m_nPrinterPeriod), nullptr);
            return;
        }
        AppendLog(L"Post WM_CLOSE(2)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
}

// The utility call is waited for before the tear-down, whose last ChkDelPrn returns 1 without
// checking while CheckUtyCall reports a call.
void CMainFrame::OnDestroy()
{
    AppendLog(L"WM_DESTROY");
    AppendLog(L"CMainFrame::CheckUtyCall");
    m_utyCall.WaitUtyCall();
    DestroyWindow();
    PostQuitMessage(0);
}

} // namespace tray

UINT TaskbarCreatedMessage()
{
    // Registered on the first call only; the same name gives every process the same id.
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

LRESULT CALLBACK TrayIconWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message with the creation parameter; messages before it find no
    // frame and go straight to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* frame = static_cast<tray::CMainFrame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
        if (frame)
            frame->m_hWnd = window;
    }
    tray::CMainFrame* frame = reinterpret_cast<tray::CMainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (frame) {
        switch (message) {
        case WM_TRAYNOTIFY:
            frame->OnTrayNotify(lParam);
            break;
        case WM_ICONSELCHANGED:
            frame->OnIconSelChanged();
            break;
        case WM_COMMAND:
            frame->OnCommand(LOWORD(wParam));
            break;
        case WM_MEASUREITEM:
            frame->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            break;
        case WM_DRAWITEM:
            frame->OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            break;
        case WM_TIMER:
            frame->OnTimer(wParam);
            break;
        // Only logged: DefWindowProcW then destroys the window, which brings WM_DESTROY and
        // OnDestroy.
        case WM_CLOSE:
            AppendLog(L"WM_CLOSE");
            break;
        case WM_DESTROY:
            frame->OnDestroy();
            break;
        default:
            // The zero check keeps a failed registration from matching message 0.
            if (TaskbarCreatedMessage() != 0 && message == TaskbarCreatedMessage())
                frame->OnTaskbarCreated();
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
