// Stand-in for the ordering library's FY07SorvinCloseExW: records the call
// (see SorvinStandIn.h) with what was still there when it came.
#include "SorvinStandIn.h"
#include "TargetEntry.h"
#include <string>

namespace {

const wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

DWORD GetNumber(HKEY key, LPCWSTR name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

void SetNumber(HKEY key, LPCWSTR name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

bool RunValueExists(LPCWSTR name)
{
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run) != ERROR_SUCCESS)
        return false;
    const bool exists = RegQueryValueExW(run, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(run);
    return exists;
}

} // namespace

extern "C" int WINAPI FY07SorvinCloseExW(LPCWSTR printer)
{
    std::wstring name = printer ? printer : L"";
    for (wchar_t& c : name)
        if (c == L'\\')
            c = L'_';
    const std::wstring recordPath = std::wstring(SORVIN_RECORD_ROOT) + L"\\" + name;
    HKEY record = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, recordPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &record,
                        nullptr) != ERROR_SUCCESS)
        return 1;
    const std::wstring given = printer ? printer : L"";
    RegSetValueExW(record, L"Printer", 0, REG_SZ, reinterpret_cast<const BYTE*>(given.c_str()),
                   static_cast<DWORD>((given.size() + 1) * sizeof(wchar_t)));
    SetNumber(record, L"Calls", GetNumber(record, L"Calls", 0) + 1);
    SetNumber(record, L"RunValueLeft", printer && RunValueExists(printer) ? 1 : 0);
    WCHAR entry[MAX_PATH] = {};
    SetNumber(record, L"EntryLeft", printer && FindTargetEntry(printer, false, entry, MAX_PATH) == 0 ? 1 : 0);
    const DWORD result = GetNumber(record, L"Result", 0);
    RegCloseKey(record);
    return static_cast<int>(result);
}
