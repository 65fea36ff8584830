// Stand-in for the printer library's PrSetRegDefaultValue: records the call
// (see PrnDllStandIn.h) so tests can check who called it with what.
#include "PrnDllStandIn.h"
#include "StandInRecord.h"
#include "TargetEntry.h"

extern "C" int WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                           LPCWSTR modelFile)
{
    // Example: with printer null or "" and port "LPT1:", the record is kept under the port. When
    // both are empty, the empty printer name is used.
    const bool byPort = (!printer || !printer[0]) && port && port[0];
    const HKEY record = CreateStandInRecord(PRNDLL_RECORD_ROOT, byPort ? port : printer);
    // Without a record key the call answers 1, the same as for a missing entry.
    if (!record)
        return 1;
    SetRecordText(record, L"Printer", printer);
    SetRecordText(record, L"Driver", driver);
    SetRecordText(record, L"Port", port);
    SetRecordText(record, L"ModelId", modelId);
    SetRecordText(record, L"ModelFile", modelFile);
    WCHAR entry[MAX_PATH] = {};
    // FindTargetEntry answers 0 on success. The entry path is recorded even when it is empty.
    const bool found = FindTargetEntry(byPort ? port : printer, byPort, entry, MAX_PATH) == 0;
    SetRecordText(record, L"EntryPath", entry);
    SetRecordNumber(record, L"Calls", GetRecordNumber(record, L"Calls", 0) + 1);
    // A DWORD "Result" stored by a test overrides the found/not-found default.
    const DWORD result = GetRecordNumber(record, L"Result", found ? 0 : 1);
    RegCloseKey(record);
    return static_cast<int>(result);
}
