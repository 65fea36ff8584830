/*
 * Free helpers over device IDs, the registry, the model data file and the string table, keeping no
 * state between calls. CheckModelID gets the printer's device ID through the qbapi library and
 * compares its MDL: field with the model ID, using DeviceIdModel and EqualIgnoringAsciiCase.
 * GetInkStatusUrlFormat and CheckIniFlagIC_JP take the current printer's model ID, data file and
 * per-user entry from CurrentBaseInfo(). CheckIniFlagIC_JP copies the driver's machine defaults
 * into a user key once. DelOldIconRegFile deletes a file named in a Run value.
 */
#include "MonitorChecks.h"
#include "PrinterContext.h"
#include "MonitorGlobals.h"
#include "QbApi.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "StartupEntry.h"
#include "TraceScope.h"
#include <cwchar>

CWideString DeviceIdModel(LPCWSTR deviceId)
{
    return DeviceIdField(deviceId, L"MDL:");
}

CWideString DeviceIdField(LPCWSTR deviceId, LPCWSTR key)
{
    // The first occurrence of key anywhere in the text is used; a null deviceId or key gives an
    // empty result.
    LPCWSTR start = deviceId && key ? wcsstr(deviceId, key) : nullptr;
    if (!start)
        return CWideString();
    start += lstrlenW(key);
    // The field must end in ';', so a last field without one gives empty. Example: "MFG:X;MDL:AB
    // 12;" with "MDL:" gives "AB 12".
    LPCWSTR end = wcschr(start, L';');
    if (!end)
        return CWideString();
    return CWideString(start).Left(static_cast<int>(end - start));
}

bool EqualIgnoringAsciiCase(LPCWSTR left, LPCWSTR right)
{
    // Only a to z are folded, so other letters must match exactly.
    auto upper = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
    for (;; ++left, ++right) {
        if (upper(*left) != upper(*right))
            return false;
        // Both characters are equal here, so one terminator means both texts end at the same
        // length.
        if (*left == L'\0')
            return true;
    }
}

int CheckModelID(LPCWSTR printer, LPCWSTR modelId)
{
    CTraceScope trace(L"CheckModelID");
    CQbApi user;
    if (!user.IsEnabled()) {
        trace.Write(L"Error : qbapi is disable\n");
        return -1;
    }
    trace.Write(L"Name = %s\n", printer ? printer : L"");
    if (!printer || !printer[0])
        return -1;
    int result = 0;
    // result gets the library's last error; a negative one is returned as it is, before any model
    // comparison.
    const CWideString deviceId = user.GetDeviceID(kQbNameKindPrinter, printer, &result);
    trace.Write(L"QBAPI last error = %d\n", result);
    if (result < 0)
        return result;
    trace.Write(L"DeviceID : %s\n", static_cast<LPCWSTR>(deviceId));
    // A null modelId compares as empty, so it matches only a device ID whose MDL: field is absent
    // or empty.
    return EqualIgnoringAsciiCase(DeviceIdModel(deviceId), modelId ? modelId : L"") ? 1 : -1;
}

int GetNationID()
{
    // A non-empty Debug_Nation overrides the system location; an absent or empty one falls
    // through.
    CRegistryKey debug(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3\\Debug", false, KEY_READ);
    if (debug.IsOpen()) {
        const CWideString nation = debug.QueryString(L"Debug_Nation", L"", 260);
        if (!nation.IsEmpty())
            return static_cast<int>(wcstol(nation, nullptr, 10));
    }
    CRegistryKey geo(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", false, KEY_READ);
    const CWideString nation = geo.QueryString(L"Nation", L"");
    // wcstol gives 0 for text without leading digits, so a non-numeric value reads as 0, not -1.
    return nation.IsEmpty() ? -1 : static_cast<int>(wcstol(nation, nullptr, 10));
}

int GetInkStatusUrlFormat(BOOL header, CWideString& out)
{
    // Only the value 1 enables it; header picks which key is read.
    if (GetPrivateProfileIntW(CurrentBaseInfo().ModelID, header ? L"EnableStUrlHdr" : L"EnableStatUrl", 0,
                              CurrentBaseInfo().DatFileName) != 1)
        return 0;
    CWideString format;
    // out is set only after the string loads, so a failed load leaves the caller's text as it was.
    if (!format.LoadString(header ? IDS_INK_STATUS_URL_HEADER : IDS_INK_STATUS_URL))
        return 0;
    out = format;
    return 1;
}

int CheckIniFlagIC_JP(LPCWSTR driver, DWORD* envCheck)
{
    CTraceScope trace(L"CheckIniFlagIC_JP");
    const CWideString& entry = CurrentBaseInfo().CurrentUserKey;
    // Without the printer's entry the path would start at the root of the
    // user's registry.
    if (entry.IsEmpty()) {
        trace.Write(L"no per-user entry\n");
        return -1;
    }
    CWideString userPath;
    // The user key is a child of the printer's entry: entry X gives X\IC_JP.
    userPath.Format(L"%s\\IC_JP", static_cast<LPCWSTR>(entry));
    {
        // Scoped so this read-only handle is closed before the same path is opened for writing
        // below. An existing key wins: its EnvCheck, 1 when absent, is returned and nothing is
        // copied.
        CRegistryKey existing(HKEY_CURRENT_USER, userPath, false, KEY_READ);
        if (existing.IsOpen()) {
            trace.Write(L"HKCU IC_JP already exist\n");
            if (envCheck)
                *envCheck = existing.GetDword(L"EnvCheck", 1);
            return 1;
        }
    }
    CWideString machinePath;
    // A null driver gives the path with an empty driver name.
    machinePath.Format(L"software\\Torva\\%s IC_JP", driver ? driver : L"");
    CRegistryKey machine(HKEY_LOCAL_MACHINE, machinePath, false, KEY_READ);
    if (!machine.IsOpen()) {
        trace.Write(L"Open error : HKLM IC_JP\n");
        return -1;
    }
    // Machine values that are missing are copied as 0.
    const DWORD initialize = machine.GetDword(L"Initialize", 0);
    const DWORD disable = machine.GetDword(L"Disable", 0);
    CRegistryKey user(HKEY_CURRENT_USER, userPath, true, KEY_ALL_ACCESS);
    if (!user.IsOpen()) {
        trace.Write(L"Open error : HKCU IC_JP\n");
        return -1;
    }
    user.SetDword(L"Initialize", initialize);
    user.SetDword(L"Disable", disable);
    // A new user key always starts with EnvCheck 1, whatever the machine key holds.
    user.SetDword(L"EnvCheck", 1);
    if (envCheck)
        *envCheck = 1;
    // Read back from the user key: a nonzero copied Initialize wipes every subkey, then is cleared
    // so the wipe happens once.
    if (user.GetDword(L"Initialize", 0) != 0) {
        for (;;) {
            // Always index 0, because each deletion shifts the rest down; a failed delete ends the
            // loop, so it cannot spin on one key.
            const CWideString first = user.EnumKey(0);
            if (first.IsEmpty())
                break;
            if (!user.DeleteKeyTree(first))
                break;
        }
        user.SetDword(L"Initialize", 0);
    }
    return 0;
}

void DelOldIconRegFile(LPCWSTR valueName)
{
    CTraceScope trace(L"DelOldIconRegFile");
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, true);
    trace.Write(L"SubKey = %s\n", kRunKeyPath);
    trace.Write(L"Entry = %s\n", valueName ? valueName : L"");
    // A null name returns only after the trace lines.
    if (!run.IsOpen() || !valueName)
        return;
    // The longest command the registration writes, with its terminator.
    const CWideString param = run.QueryString(valueName, L"", (kRunCommandMaxChars + 1) * sizeof(WCHAR));
    trace.Write(L"csParam = %s\n", static_cast<LPCWSTR>(param));
    const CWideString path = GetRunCommandArgFile(param);
    // An empty path means the value names no argument file, and nothing is deleted.
    if (path.IsEmpty())
        return;
    trace.Write(L"Path = %s\n", static_cast<LPCWSTR>(path));
    // The whole command is passed; path served only for the decision and the trace.
    DeleteRunCommandArgFile(param);
}
