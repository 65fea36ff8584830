#include "SystemCalls.h"
#include <shellapi.h>
#include <shlobj.h>

namespace {

typedef HWND(WINAPI* PFN_HtmlHelpW)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

// The HTML Help control's HtmlHelpW, from the system folder, loaded once and
// kept for the process (help windows and HH_INITIALIZE's state live in it).
PFN_HtmlHelpW g_pfnHtmlHelpW = nullptr;
INIT_ONCE g_htmlHelpOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK LoadHtmlHelp(PINIT_ONCE, PVOID, PVOID*)
{
    WCHAR path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    static const WCHAR kControl[] = L"\\hhctrl.ocx";
    if (length == 0 || length + ARRAYSIZE(kControl) > MAX_PATH)
        return TRUE;
    lstrcpyW(path + length, kControl);
    if (HMODULE control = LoadLibraryW(path))
        g_pfnHtmlHelpW = reinterpret_cast<PFN_HtmlHelpW>(
            reinterpret_cast<void (*)()>(GetProcAddress(control, "HtmlHelpW")));
    return TRUE;
}

HWND WINAPI HtmlHelpFromControl(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    InitOnceExecuteOnce(&g_htmlHelpOnce, LoadHtmlHelp, nullptr, nullptr);
    return g_pfnHtmlHelpW ? g_pfnHtmlHelpW(caller, file, command, data) : nullptr;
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
    calls.pfnGetVersionExW = ::GetVersionExW;
    calls.pfnHtmlHelpW = HtmlHelpFromControl;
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
