/*
 * Turns the simple log on from a per-user registry value, and logs numbers and pointers by
 * formatting them as text for AppendLogPair.
 */
#include "TrayLog.h"
#include "RegistryKey.h"
#include "TraceScope.h"

void InitTrayLog()
{
    // Reset first, so a missing or zero value leaves logging off.
    g_bAppLog = false;
    SetAppLogPath(L"");
    CRegistryKey key(HKEY_CURRENT_USER, L"SOFTWARE\\Torva\\IKW3", false, KEY_READ);
    if (key.GetDword(L"T_SIC", 0) == 0)
        return;
    // Switched on: its folder is made when missing.
    g_bAppLog = SetAppLogPath(PrepareLogFilePath(L"IKWICON.LOG"));
}

int AppendLogNumber(LPCWSTR label, int value)
{
    CWideString text;
    text.Format(L"%d", value);
    return AppendLogPair(label, text);
}

int AppendLogHandle(LPCWSTR label, const void* handle)
{
    CWideString text;
    text.Format(L"%p", handle);
    return AppendLogPair(label, text);
}
