#include "SystemCalls.h"
#include <shlobj.h>

namespace {

CSystemCalls RealCalls()
{
    CSystemCalls calls;
    calls.pfnGetTickCount = ::GetTickCount;
    calls.pfnGetSpecialFolderPathW = ::SHGetSpecialFolderPathW;
    calls.pfnOutputDebugStringW = ::OutputDebugStringW;
    calls.pfnMessageBoxW = ::MessageBoxW;
    calls.pfnInitializeCriticalSectionAndSpinCount = ::InitializeCriticalSectionAndSpinCount;
    calls.waitDivisor = 1;
    return calls;
}

CSystemCalls g_calls = RealCalls();

} // namespace

CSystemCalls& SystemCalls()
{
    return g_calls;
}

void RestoreSystemCalls()
{
    g_calls = RealCalls();
}

DWORD ScaledWait(DWORD milliseconds)
{
    const DWORD divisor = g_calls.waitDivisor ? g_calls.waitDivisor : 1;
    if (milliseconds == 0 || milliseconds == INFINITE)
        return milliseconds;
    const DWORD scaled = milliseconds / divisor;
    return scaled ? scaled : 1;
}
