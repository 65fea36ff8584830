// A driver-side program of the export tests, in a process of its own:
//
//   ExportHost.exe /call <library> PrSorvSameDrvs <driver> <model ID> <mode>
//   ExportHost.exe /call <library> PrSorvinPopUp <printer> <driver> <port> <model ID> <mode> <levels> <notify>
//                  <ink codes>
//     loads the library by its full path, calls the export and ends with its
//     result as exit code (-100: the library or export is missing);
//   ExportHost.exe /nodialogs /call ...
//     the same on a thread that can make no dialog (CDialogRefusal); exit
//     code -101 when the export asked for none;
//   ExportHost.exe /hold <mutex> <ready event> <release event> [abandon]
//     owns the named mutex (made when missing, waited for 10 s at most), sets
//     the ready event, then releases it when the release event is set (60 s
//     at most), or, with "abandon", ends at once without releasing it; exit
//     code 0, or 1 (and no ready event) when it could not own the mutex.
//
// Any other command line (the monitor library starting "the running
// program" again) is appended as one record to the recorder log beside the
// program (RecorderLog.h), as a recording copy would, and the program ends.
#include "ExportHostClient.h"
#include "InkOrderLaunch.h"
#include "MonitorExports.h"
#include "RecorderLog.h"
#include "WindowTest.h"
#include <windows.h>
#include <string>

namespace {

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

int Call(int argc, wchar_t** argv)
{
    const HMODULE library = LoadLibraryW(argv[2]);
    if (!library)
        return kExportHostMissing;
    const std::wstring name = argv[3];
    int result = kExportHostMissing;
    if (name == L"PrSorvSameDrvs" && argc == 7) {
        if (auto call = Bind<PFN_PrSorvSameDrvs>(library, "PrSorvSameDrvs"))
            result = call(argv[4], argv[5], argv[6]);
    } else if (name == L"PrSorvinPopUp" && argc == 12) {
        const SorvinPopUpParam block = {argv[8], argv[9], argv[10], argv[11]};
        if (auto call = Bind<PFN_PrSorvinPopUp>(library, "PrSorvinPopUp"))
            result = call(argv[4], argv[5], argv[6], argv[7], &block);
    }
    FreeLibrary(library);
    return result;
}

int Hold(int argc, wchar_t** argv)
{
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, argv[2]);
    const DWORD waited = mutex ? WaitForSingleObject(mutex, 10000) : WAIT_FAILED;
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return 1;
    if (const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    if (argc == 6 && std::wstring(argv[5]) == L"abandon")
        ExitProcess(0);
    if (const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[4])) {
        WaitForSingleObject(release, 60000);
        CloseHandle(release);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 5 && std::wstring(argv[1]) == L"/nodialogs" && std::wstring(argv[2]) == L"/call") {
        const CDialogRefusal refusal;
        const int result = Call(argc - 1, argv + 1);
        return refusal.Refused() > 0 ? result : kExportHostNoDialog;
    }
    if (argc >= 4 && std::wstring(argv[1]) == L"/call")
        return Call(argc, argv);
    if ((argc == 5 || argc == 6) && std::wstring(argv[1]) == L"/hold")
        return Hold(argc, argv);
    const RecorderRecord record = RecordOwnStart();
    AppendRecorderLog(RecorderDefaultLogPath(record.program), FormatRecorderRecord(record));
    return 0;
}
