#include "SystemCalls.h"
#include <shellapi.h>
#include <shlobj.h>
#include <mmsystem.h>

namespace {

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
    calls.pfnRegSetValueExW = ::RegSetValueExW;
    calls.pfnShell_NotifyIconW = ::Shell_NotifyIconW;
    calls.pfnGetAsyncKeyState = ::GetAsyncKeyState;
    calls.pfnTrackPopupMenu = ::TrackPopupMenu;
    calls.pfnPlaySoundW = ::PlaySoundW;
    calls.pfnShellExecuteW = ::ShellExecuteW;
    calls.pfnCreateDCW = ::CreateDCW;
    calls.pfnStartDocW = ::StartDocW;
    // By name: the function exists from Windows Vista on.
    const HMODULE shell = GetModuleHandleW(L"shell32.dll");
    calls.pfnSHGetStockIconInfo = shell ? reinterpret_cast<decltype(calls.pfnSHGetStockIconInfo)>(
                                              reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetStockIconInfo")))
                                        : nullptr;
    calls.waitDivisor = 1;
    return calls;
}

// Constant-initialised, filled on first use: static initialisers of other
// files (the monitor library's global objects) already make these calls. Not
// a function-local static: its thread-safe guard would go through the
// statically linked thread run-time, which keeps a thread-local slot, an
// event and a thread handle for good each time a library holding it is
// loaded and freed.
CSystemCalls g_calls = {};
INIT_ONCE g_callsOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK FillSystemCalls(PINIT_ONCE, PVOID, PVOID*)
{
    g_calls = RealCalls();
    return TRUE;
}

} // namespace

CSystemCalls& SystemCalls()
{
    InitOnceExecuteOnce(&g_callsOnce, FillSystemCalls, nullptr, nullptr);
    return g_calls;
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
