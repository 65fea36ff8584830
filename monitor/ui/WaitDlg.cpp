/*
 * Runs a small modal wait dialog, built from a separately loaded resource library, while the
 * status agent is switched on or off. OnInitDialog arms a short start timer, and its first tick
 * calls SetSKeeperEx. SetSKeeperEx goes through the agent control object when that is ready, and
 * otherwise launches the set-up program whose folder is read from the registry. When a switch has
 * started, a longer wait timer is armed; either a report-back message or that timer's tick then
 * posts WM_CLOSE, which ends the dialog with IDCANCEL. m_uTimer holds the one live timer id, and
 * StopTimer clears it before a new timer is set or the dialog closes.
 */
#include "WaitDlg.h"
#include "DriverFiles.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "Utilities.h"

const wchar_t CWaitDlg::kQbApiInfoKey[] = L"Software\\Torva\\QBAPIInfo";
const wchar_t CWaitDlg::kSetupProgram[] = L"qbapiset.exe";

CWaitDlg::CWaitDlg(LPCWSTR driver, LPCWSTR printer, LPCWSTR resourcePath, HWND owner)
    : CDialogBase(IDD_WAIT_AGENT), m_uTimer(0), m_bPending(FALSE), m_nMode(0), m_nResult(0),
      m_strDriverName(driver ? driver : L""), m_strPrinterName(printer ? printer : L"")
{
    m_hOwner = owner;
    m_bSubstituteFont = false;
    m_bCentre = false; // the template centres it
    // Without a resource path the library stays unloaded, and DoModal then refuses to show the
    // dialog.
    if (resourcePath && resourcePath[0])
        m_library.Load(resourcePath);
    m_agent.Initialize(m_strDriverName, m_strPrinterName);
}

CWaitDlg::~CWaitDlg() = default;

bool CWaitDlg::HasTemplate(HMODULE module)
{
    // Type 5 is the standard dialog resource type (RT_DIALOG). A null module answers false without
    // searching.
    return module && FindResourceW(module, MAKEINTRESOURCEW(IDD_WAIT_AGENT), MAKEINTRESOURCEW(5)) != nullptr;
}

INT_PTR CWaitDlg::DoModal(int mode)
{
    m_nMode = mode;
    m_nResult = 0;
    // Without a loaded library there is no template, so the dialog is not shown and -1 is
    // returned.
    if (!m_library.IsLoaded())
        return -1;
    SetTemplateModule(m_library.Get());
    return CDialogBase::DoModal();
}

BOOL CWaitDlg::OnInitDialog()
{
    if (HMENU system = GetSystemMenu(m_hWnd, FALSE)) {
        EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
        EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
    // Together with the disabled system-menu items, this leaves the user no caption control to
    // close or minimize the wait.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    CWideString text;
    text.LoadString(IDS_SETTINGS_CAPTION, m_library.Get());
    SetWindowTextW(m_hWnd, text);
    text.LoadString(IDS_WAIT_AGENT, m_library.Get());
    SetDlgItemTextW(m_hWnd, IDC_WAIT_MESSAGE, text);
    m_bPending = TRUE;
    // The switch is not started inside OnInitDialog but on the first tick, which comes once the
    // dialog's message loop is running.
    m_uTimer = SetTimer(m_hWnd, kStartTimer, ScaledWait(kStartDelayMs), nullptr);
    return TRUE;
}

void CWaitDlg::StopTimer()
{
    if (m_uTimer && m_hWnd)
        KillTimer(m_hWnd, m_uTimer);
    m_uTimer = 0;
}

INT_PTR CWaitDlg::OnTimer(UINT_PTR id)
{
    // Ticks of any other timer id are left unhandled.
    if (id != m_uTimer)
        return FALSE;
    // Each tick is one-shot: the timer is killed before anything else is done.
    StopTimer();
    // m_bPending is true only for the start tick. On the wait timer's tick it is false and the
    // dialog closes, which is the time-out.
    if (m_bPending) {
        m_bPending = FALSE;
        m_nResult = SetSKeeperEx(m_nMode);
        // A result of 0 means nothing was started, so nothing will report back and the dialog
        // closes at once.
        if (m_nResult != 0) {
            m_uTimer = SetTimer(m_hWnd, kWaitTimer, ScaledWait(kWaitMs), nullptr);
            return TRUE;
        }
    }
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

INT_PTR CWaitDlg::OnClose()
{
    EndDialog(m_hWnd, IDCANCEL);
    return TRUE;
}

INT_PTR CWaitDlg::OnDestroy()
{
    StopTimer();
    return TRUE;
}

INT_PTR CWaitDlg::OnMessage(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case kQbApiSetupMessage: {
        CTraceScope trace(L"CWaitDlg::OnQBAPISetupMessage");
        // A report from the set-up program ends the wait before the time-out.
        StopTimer();
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    case kAgentControlMessage: {
        CTraceScope trace(L"CWaitDlg::OnAgentControlMessage");
        // A report from the control library's worker ends the wait the same way.
        StopTimer();
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int CWaitDlg::SetSKeeperEx(int mode)
{
    CTraceScope trace(L"CWaitDlg::SetSKeeperEx");
    trace.Write(L"Mode : %d\n", mode);
    if (m_agent.IsReady()) {
        trace.Write(L"Call Agent Control DLL\n");
        // Mode 0 gives uninstall and mode 1 gives install-and-start; any other value, such as 2,
        // gives install.
        const int type = mode == 0 ? kSKeeperUninstall : mode == 1 ? kSKeeperInstallAndStart : kSKeeperInstall;
        // Without a window there is nowhere to post the answer, so message 0 is passed.
        const int result = m_agent.RunAsync(type, m_hWnd, m_hWnd ? kAgentControlMessage : 0);
        trace.Write(L"Result : %d\n", result);
        // 0: a worker answers later; 1: it ran here and is done.
        return result == 0 || result == 1 ? 1 : 0;
    }
    trace.Write(L"Call Sdk\n");
    if (mode == 1)
        return RunSetupProgram(L"/Agt=On");
    if (mode == 0)
        return RunSetupProgram(L"/Agt=Off");
    // Other modes start nothing, so the caller closes the dialog at once.
    return 0;
}

int CWaitDlg::RunSetupProgram(LPCWSTR option)
{
    CTraceScope trace(L"CWaitDlg::RunSetupProgram");
    CRegistryKey info(HKEY_LOCAL_MACHINE, kQbApiInfoKey, false, KEY_READ);
    // A missing key or value leaves the path empty, and 0 is returned below.
    CWideString path = info.IsOpen() ? info.QueryString(L"InstallDir", L"") : CWideString();
    // Only a full path: a relative folder would depend on the current one.
    if (path.IsEmpty() || !IsAbsolutePath(path))
        return 0;
    // Example: "C:\Dir" gets a backslash and then the program name; a folder that already ends in
    // a backslash is used as it is.
    if (path[path.GetLength() - 1] != L'\\')
        path += L"\\";
    path += kSetupProgram;
    // A full path of kPathChars characters or more is refused with 0.
    if (path.GetLength() >= kPathChars)
        return 0;
    // The program takes the window handle as 32 bits, which is all a window
    // handle holds.
    CWideString arguments;
    // The window and the reply message are written in hexadecimal; for example, WM_USER+10 appears
    // as 40a.
    arguments.Format(L"/Act=Ch /QBP=A:NC /Ret=WM:%x;%x %s",
                     static_cast<unsigned>(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(m_hWnd))),
                     static_cast<unsigned>(kQbApiSetupMessage), option);
    trace.Write(L"%s %s\n", static_cast<LPCWSTR>(path), static_cast<LPCWSTR>(arguments));
    // StartProgram's result becomes SetSKeeperEx's result, so a value of 0 closes the dialog
    // without waiting.
    return StartProgram(path, arguments);
}
