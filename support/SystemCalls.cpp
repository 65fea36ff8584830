#include "SystemCalls.h"
#include <shellapi.h>
#include <shlobj.h>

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
    calls.pfnDocumentPropertiesW = ::DocumentPropertiesW;
    calls.pfnSetPrinterW = ::SetPrinterW;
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
