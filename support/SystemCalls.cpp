#include "SystemCalls.h"
#include <shellapi.h>
#include <shlobj.h>

namespace {

// HTML help lives in the system's hhctrl.ocx, loaded by full path from the
// system folder on first use and kept (its windows outlive the call).
HWND WINAPI RealHtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    typedef HWND(WINAPI * PFN_HtmlHelpW)(HWND, LPCWSTR, UINT, DWORD_PTR);
    static PFN_HtmlHelpW htmlHelp = [] {
        WCHAR path[MAX_PATH];
        const UINT length = GetSystemDirectoryW(path, MAX_PATH);
        if (length == 0 || length + 13 >= MAX_PATH)
            return static_cast<PFN_HtmlHelpW>(nullptr);
        lstrcatW(path, L"\\hhctrl.ocx");
        const HMODULE module = LoadLibraryW(path);
        return module ? reinterpret_cast<PFN_HtmlHelpW>(
                            reinterpret_cast<void (*)()>(GetProcAddress(module, "HtmlHelpW")))
                      : nullptr;
    }();
    return htmlHelp ? htmlHelp(caller, file, command, data) : nullptr;
}

CSystemCalls RealCalls()
{
    CSystemCalls calls;
    calls.pfnGetTickCount = ::GetTickCount;
    calls.pfnGetSpecialFolderPathW = ::SHGetSpecialFolderPathW;
    calls.pfnOutputDebugStringW = ::OutputDebugStringW;
    calls.pfnMessageBoxW = ::MessageBoxW;
    calls.pfnCreateProcessW = ::CreateProcessW;
    calls.pfnInitializeCriticalSectionAndSpinCount = ::InitializeCriticalSectionAndSpinCount;
    calls.pfnSHInvokePrinterCommandW = ::SHInvokePrinterCommandW;
    calls.pfnGetUserDefaultLangID = ::GetUserDefaultLangID;
    calls.pfnOpenPrinterW = ::OpenPrinterW;
    calls.pfnGetJobW = ::GetJobW;
    calls.pfnGetSystemTime = ::GetSystemTime;
    calls.pfnShellExecuteW = ::ShellExecuteW;
    calls.pfnHtmlHelpW = RealHtmlHelpW;
    calls.pfnWinHelpW = ::WinHelpW;
    calls.waitDivisor = 1;
    return calls;
}

} // namespace

// Filled on first use: static initialisers of other files (the monitor
// library's global objects) already make these calls.
CSystemCalls& SystemCalls()
{
    static CSystemCalls calls = RealCalls();
    return calls;
}

void RestoreSystemCalls()
{
    SystemCalls() = RealCalls();
}

DWORD ScaledWait(DWORD milliseconds)
{
    const DWORD divisor = SystemCalls().waitDivisor ? SystemCalls().waitDivisor : 1;
    if (milliseconds == 0 || milliseconds == INFINITE)
        return milliseconds;
    const DWORD scaled = milliseconds / divisor;
    return scaled ? scaled : 1;
}
