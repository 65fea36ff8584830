// Stand-in for the printer library's PrSetRegDefaultValue: records the call
// (see PrnDllStandIn.h) so tests can check who called it with what.
#include "PrnDllStandIn.h"
#include "TargetEntry.h"
#include <string>

namespace {

void SetText(HKEY key, LPCWSTR name, LPCWSTR text)
{
    if (text)
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
}

DWORD GetNumber(HKEY key, LPCWSTR name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

} // namespace

extern "C" int WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                           LPCWSTR modelFile)
{
    const bool byPort = (!printer || !printer[0]) && port && port[0];
    std::wstring name = byPort ? port : (printer ? printer : L"");
    for (wchar_t& c : name)
        if (c == L'\\')
            c = L'_';
    const std::wstring recordPath = std::wstring(PRNDLL_RECORD_ROOT) + L"\\" + name;
    HKEY record = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, recordPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &record,
                        nullptr) != ERROR_SUCCESS)
        return 1;
    SetText(record, L"Printer", printer);
    SetText(record, L"Driver", driver);
    SetText(record, L"Port", port);
    SetText(record, L"ModelId", modelId);
    SetText(record, L"ModelFile", modelFile);
    WCHAR entry[MAX_PATH] = {};
    const bool found = FindTargetEntry(byPort ? port : printer, byPort, entry, MAX_PATH) == 0;
    SetText(record, L"EntryPath", entry);
    const DWORD calls = GetNumber(record, L"Calls", 0) + 1;
    RegSetValueExW(record, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof(calls));
    const DWORD result = GetNumber(record, L"Result", found ? 0 : 1);
    RegCloseKey(record);
    return static_cast<int>(result);
}
