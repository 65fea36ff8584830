// Today for the reminder of the non-genuine cartridge warnings.
#include "ZunaRegion.h"
#include "RegistryKey.h"
#include "SystemCalls.h"

ZunaDate GetZunaCheckDate()
{
    CRegistryKey debug(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3\\Debug", false, KEY_READ);
    if (debug.IsOpen()) {
        const CWideString text = debug.QueryString(L"DebugSysTimeStr", L"");
        if (!text.IsEmpty())
            return ParseZunaDate(text);
    }
    // Comes from the SystemCalls table so the clock can be replaced; GetSystemTime gives UTC, so
    // near midnight this date can differ from the local one.
    SYSTEMTIME now = {};
    SystemCalls().pfnGetSystemTime(&now);
    return ZunaDate{now.wYear, now.wMonth, now.wDay};
}
