/*
 * Runs the tray program. TrayMain opens the log, creates a CTrayIconApp and, if InitInstance
 * succeeds, pumps messages until the loop ends. InitInstance parses the command line, switches on
 * the driver registry mode, fills in a missing model ID, driver and port, waits for the shell to
 * settle, and then creates the main frame and acts on the result of StartUp. ExitInstance undoes
 * the registry mode; it runs again from the destructor, where the flags it reset make the second
 * run do nothing. The helpers remove the program's Run values and argument files.
 */
#include "TrayIconApp.h"
#include "CmdLineParams.h"
#include "DriverRegMode.h"
#include "MainFrame.h"
#include "RegistryKey.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include <commctrl.h>
#include <cwchar>
#include <new>

// This is set in InitInstance right after allocation, before the window is created.
tray::CMainFrame* g_pMainFrame = nullptr;

namespace {

// Start-up waits (ms): after a start from the machine-wide Run entry, and
// otherwise, with more when another tray program is still starting.
constexpr DWORD kWaitFromMachineRun = 2000;
constexpr DWORD kWaitPlain = 100;
// Every wait passes through ScaledWait before Sleep.
constexpr DWORD kWaitOtherTray = 1500;
// Origin (/EF) of a start from the machine-wide Run entry.
constexpr int kOriginMachine = 2;
// Longest Run value read, in characters (what the writers put there).

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

// The driver registry mode is switched on once per process.
bool g_bRegistryBound = false;

} // namespace

CTrayIconApp::~CTrayIconApp()
{
    ExitInstance();
}

bool CTrayIconApp::BindDriverRegistry(LPCWSTR driver)
{
    // Returns true without binding when the mode is already bound or on systems before NT 5.
    if (g_bRegistryBound || !IsNT5OrLater())
        return true;
    m_pRegModules.reset(new (std::nothrow) CRegModuleSet);
    // An empty driver name fails only after the set is allocated; ExitInstance frees it.
    if (!m_pRegModules || IsEmptyText(driver))
        return false;
    UseHeapRegModuleSet(m_pRegModules.get());
    // Only a result of 1 counts as success. The flags are set only then, so ExitInstance disables
    // the mode only after it was enabled.
    if (EnableDriverRegModule(kDriverRegByDriver, driver) != 1)
        return false;
    m_bDriverRegMode = true;
    g_bRegistryBound = true;
    return true;
}

void CTrayIconApp::ExitInstance()
{
    if (m_bDriverRegMode)
        DisableDriverRegModule();
    m_bDriverRegMode = false;
    if (m_pRegModules) {
        // The set is unhooked before it is freed.
        UseHeapRegModuleSet(nullptr);
        m_pRegModules.reset();
    }
}

BOOL CTrayIconApp::InitInstance(LPCWSTR commandLine, HINSTANCE instance)
{
    AppendLog(L"CTrayIconApp::InitInstance");
    AppendLogPair(L"CmdLine", commandLine ? commandLine : L"");
    InitCommonControls();

    CCmdLineParams cmdInfo;
    cmdInfo.Reset();
    cmdInfo.m_str = commandLine ? commandLine : L"";
    // A missing argument file leaves the names empty; the checks below end.
    cmdInfo.Parse();

    if (!BindDriverRegistry(cmdInfo.m_szDriverName))
        return FALSE;
    // A model ID is required. If the command line lacks one, it is looked up from the printer and
    // driver, and if it is still empty, start-up ends.
    if (!cmdInfo.m_szModelID[0]) {
        WCHAR modelId[kPathChars];
        if (GetDriverModelId(cmdInfo.m_szPrinterName, cmdInfo.m_szDriverName, modelId))
            lstrcpyW(cmdInfo.m_szModelID, modelId);
    }
    if (!cmdInfo.m_szModelID[0])
        return FALSE;

    AppendLogPair(L"cmdInfo.m_szPrinterName", cmdInfo.m_szPrinterName);
    AppendLogPair(L"cmdInfo.m_szDriverName", cmdInfo.m_szDriverName);
    AppendLogPair(L"cmdInfo.m_szPortName", cmdInfo.m_szPortName);
    AppendLogPair(L"cmdInfo.m_szModelID", cmdInfo.m_szModelID);
    AppendLogNumber(L"cmdInfo.m_fRemove", cmdInfo.m_fRemove);
    AppendLogNumber(L"cmdInfo.m_fIconInstall", cmdInfo.m_fIconInstall);
    AppendLogNumber(L"cmdInfo.m_IconFrom", cmdInfo.m_IconFrom);

    // Gives the shell (at log-on) and a tray program that is still starting
    // time to settle.
    if (cmdInfo.m_IconFrom == kOriginMachine) {
        Sleep(ScaledWait(kWaitFromMachineRun));
    } else {
        Sleep(ScaledWait(kWaitPlain));
        // The extra wait applies only to an add, not a removal, and only when a window of this
        // class and title already exists.
        if (!cmdInfo.m_fRemove && FindWindowW(kTrayWindowClass, kTrayWindowTitle))
            Sleep(ScaledWait(kWaitOtherTray));
    }

    if (cmdInfo.m_szPrinterName[0]) {
        // With a printer name, a missing driver or port is taken from the printer, and both must
        // end up non-empty. Without a printer name, a port alone is enough.
        if (!cmdInfo.m_szDriverName[0] || !cmdInfo.m_szPortName[0]) {
            WCHAR driver[kPathChars] = L"", port[kPathChars] = L"";
            GetPrinterDriverAndPort(cmdInfo.m_szPrinterName, driver, port);
            if (!cmdInfo.m_szDriverName[0])
                lstrcpyW(cmdInfo.m_szDriverName, driver);
            if (!cmdInfo.m_szPortName[0])
                lstrcpyW(cmdInfo.m_szPortName, port);
        }
        if (!cmdInfo.m_szDriverName[0] || !cmdInfo.m_szPortName[0])
            return FALSE;
    } else if (!cmdInfo.m_szPortName[0]) {
        return FALSE;
    }

    tray::CMainFrame* frame = new (std::nothrow) tray::CMainFrame;
    if (!frame)
        return FALSE;
    g_pMainFrame = frame;
    if (!frame->Create(kTrayWindowClass, kTrayWindowTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW, instance))
        return FALSE;
    if (!frame->SetNames(cmdInfo.m_szModelID, cmdInfo.m_szPrinterName, cmdInfo.m_szPortName, cmdInfo.m_szDriverName))
        return FALSE;
    frame->SetFlags(cmdInfo.m_fRemove != 0, cmdInfo.m_fIconInstall != 0);

    const int result = frame->StartUp();
    AppendLogNumber(L"MainFrame.StartUp() : Result", result);
    // Only kTrayStartRun keeps the program running with its window hidden. Every other result
    // destroys the window and returns FALSE.
    if (result == kTrayStartRun) {
        ShowWindow(frame->GetHwnd(), SW_HIDE);
        UpdateWindow(frame->GetHwnd());
        return TRUE;
    }
    if (result == kTrayStartRemove) {
        // A removal also drops the Run value and the argument file, and then the icon
        // registration.
        DeleteStartupReg(cmdInfo.m_szPrinterName, cmdInfo.m_szArgFile);
        if (cmdInfo.m_szArgFile[0])
            cmdInfo.DeleteArgFile(cmdInfo.m_szArgFile);
        frame->DisableIconReg();
    }
    frame->DestroyWindow();
    return FALSE;
}

void CTrayIconApp::DeleteStartupReg(LPCWSTR printer, LPCWSTR argFile)
{
    AppendLog(L"CTrayIconApp::DeleteStartupReg");
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_ALL_ACCESS);
    if (!run.IsOpen())
        return;
    if (!IsEmptyText(printer)) {
        // A printer name selects the value of that name. Otherwise, a value is chosen because its
        // data contains the argument file name.
        RegDeleteValueW(run.Handle(), printer);
        return;
    }
    // Every value's data holds an empty name: without one nothing is chosen.
    if (IsEmptyText(argFile))
        return;
    // The loop stops at the first empty name or the first match, so at most one value is deleted.
    for (DWORD index = 0;; ++index) {
        CWideString name;
        const CWideString data = run.EnumValueData(index, name);
        if (name.IsEmpty())
            return;
        if (!data.IsEmpty() && wcsstr(data, argFile)) {
            RegDeleteValueW(run.Handle(), name);
            return;
        }
    }
}

void CTrayIconApp::DelOldIconRegFile(LPCWSTR keyPath, LPCWSTR valueName)
{
    AppendLog(L"CTrayIconApp::DelOldIconRegFile");
    AppendLogPair(L"SubKey", keyPath ? keyPath : L"");
    AppendLogPair(L"Entry", valueName ? valueName : L"");
    if (IsEmptyText(keyPath) || IsEmptyText(valueName))
        return;
    CRegistryKey key(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS);
    if (!key.IsOpen())
        return;
    // At most kRunCommandMaxChars characters plus a terminator are read.
    const CWideString param = key.QueryString(valueName, L"", (kRunCommandMaxChars + 1) * sizeof(WCHAR));
    AppendLogPair(L"csParam", param);
    AppendLogPair(L"Path", GetRunCommandArgFile(param));
    // Only one of this system's argument files: the value is the user's
    // registry, which anyone can write.
    DeleteRunCommandArgFile(param);
}

int TrayMain(HINSTANCE instance, LPCWSTR commandLine)
{
    InitTrayLog();
    AppendLog(L"***** LOG START ******");
    int exitCode = 0;
    {
        CTrayIconApp app;
        if (app.InitInstance(commandLine, instance)) {
            MSG msg;
            BOOL got;
            // A return of -1 (an error) also ends the loop. The exit code is taken only when
            // GetMessageW returned 0, which means WM_QUIT.
            while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (got == 0)
                exitCode = static_cast<int>(msg.wParam);
        }
        // This is called here and again by the destructor; the second call finds nothing left to
        // undo.
        app.ExitInstance();
    }
    AppendLog(L"***** LOG END ******");
    return exitCode;
}
