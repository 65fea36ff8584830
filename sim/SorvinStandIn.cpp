// Stand-in for the ordering library's FY07SorvinCloseExW: records the call
// (see SorvinStandIn.h) with what was still there when it came.
#include "SorvinStandIn.h"
#include "StandInRecord.h"
#include "TargetEntry.h"

namespace {

const wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunValueExists(LPCWSTR name)
{
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run) != ERROR_SUCCESS)
        return false;
    // Null buffers only test whether the value exists.
    const bool exists = RegQueryValueExW(run, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(run);
    return exists;
}

} // namespace

extern "C" int WINAPI FY07SorvinCloseExW(LPCWSTR printer)
{
    const HKEY record = CreateStandInRecord(SORVIN_RECORD_ROOT, printer);
    // Without a record key the call answers 1.
    if (!record)
        return 1;
    SetRecordText(record, L"Printer", printer ? printer : L"");
    SetRecordNumber(record, L"Calls", GetRecordNumber(record, L"Calls", 0) + 1);
    // A null printer records 0 without any look-up.
    SetRecordNumber(record, L"RunValueLeft", printer && RunValueExists(printer) ? 1 : 0);
    WCHAR entry[MAX_PATH] = {};
    // Checked at the time of the call, so the record shows whether the target entry was already
    // removed when the notice came.
    SetRecordNumber(record, L"EntryLeft", printer && FindTargetEntry(printer, false, entry, MAX_PATH) == 0 ? 1 : 0);
    // Answers 0 unless a test stored a DWORD "Result".
    const DWORD result = GetRecordNumber(record, L"Result", 0);
    RegCloseKey(record);
    return static_cast<int>(result);
}
