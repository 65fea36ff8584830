// A driver-side program of the export tests, in a process of its own:
//
//   ExportHost.exe /call <library> PrSorvSameDrvs <driver> <model ID> <mode>
//   ExportHost.exe /call <library> PrSorvinPopUp <printer> <driver> <port> <model ID> <mode> <levels> <notify>
//                  <ink codes>
//     loads the library by its full path, calls the export and ends with its
//     result as exit code (-100: the library or export is missing);
//   ExportHost.exe /poll <library> <printer> <driver> <port> <model ID> <threads> <rounds>
//     loads the library by its full path and runs the driver side's polling
//     road (PrMonitoringStart, PrGetChannel, PrCheckModelID, PrGetTimerValue,
//     PrGetStatus, PrMonitoringEnd) on that many threads at once, each that
//     many rounds (at most 60 s in all), then once more alone; exit code 0
//     when every result was one of the export's documented codes and the run
//     alone read the printer's status, kPollHostOddResult or
//     kPollHostLastRunFailed (the counts on standard output), -100 when the
//     library or an export is missing;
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
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// The driver side's polling road, bound from the library.
struct PollingRoad
{
    PFN_PrMonitoringStart start;
    PFN_PrGetChannel getChannel;
    PFN_PrCheckModelID checkModel;
    PFN_PrGetTimerValue timer;
    PFN_PrGetStatus getStatus;
    PFN_PrMonitoringEnd end;
    LPCWSTR printer, driver, port, model;
    int rounds;
    DWORD deadline; // tick count after which no round begins

    bool Bound() const { return start && getChannel && checkModel && timer && getStatus && end; }
};

// What one thread of the road saw.
struct PollingTally
{
    const PollingRoad* road;
    int rounds = 0;
    int odd = 0;   // results outside the export's documented codes
    int polls = 0; // PrGetStatus calls that gave a status read from the printer
    char first[160] = "";
};

void Odd(PollingTally& tally, const char* what, int result)
{
    if (tally.odd++ == 0)
        snprintf(tally.first, sizeof(tally.first), "%s -> %d", what, result);
}

// One round of the road; every result is checked against the export's codes.
void PollOnce(PollingTally& tally)
{
    const PollingRoad& r = *tally.road;
    const int started = r.start(nullptr, r.printer, r.driver, r.port, r.model, L"", L"", nullptr);
    if (started != 0 && started != 1)
        Odd(tally, "PrMonitoringStart", started);
    DWORD channel = 0;
    const int opened = r.getChannel(&channel);
    if (opened != 0 && opened != 1)
        Odd(tally, "PrGetChannel", opened);
    const int model = r.checkModel();
    if (model < 0 || model > 2)
        Odd(tally, "PrCheckModelID", model);
    BOOL network = FALSE;
    const int period = r.timer(channel, &network);
    if (period == 0 || period < -1)
        Odd(tally, "PrGetTimerValue", period);
    int popUp = 0, sound = 0, printing = 0, real = 0, simple = 0;
    const int status = r.getStatus(1, &popUp, &sound, &printing, &real, &simple);
    if (status < -1 || status > 1)
        Odd(tally, "PrGetStatus", status);
    else if (status == 1 && real != 0)
        ++tally.polls;
    const int ended = r.end();
    if (ended != 0 && ended != 1)
        Odd(tally, "PrMonitoringEnd", ended);
    ++tally.rounds;
}

DWORD WINAPI PollRounds(void* parameter)
{
    PollingTally& tally = *static_cast<PollingTally*>(parameter);
    for (int i = 0; i < tally.road->rounds && GetTickCount() - tally.road->deadline > 0x80000000u; ++i)
        PollOnce(tally);
    return 0;
}

int Poll(wchar_t** argv)
{
    const HMODULE library = LoadLibraryW(argv[2]);
    if (!library)
        return kExportHostMissing;
    PollingRoad road = {Bind<PFN_PrMonitoringStart>(library, "PrMonitoringStart"),
                        Bind<PFN_PrGetChannel>(library, "PrGetChannel"),
                        Bind<PFN_PrCheckModelID>(library, "PrCheckModelID"),
                        Bind<PFN_PrGetTimerValue>(library, "PrGetTimerValue"),
                        Bind<PFN_PrGetStatus>(library, "PrGetStatus"),
                        Bind<PFN_PrMonitoringEnd>(library, "PrMonitoringEnd"),
                        argv[3],
                        argv[4],
                        argv[5],
                        argv[6],
                        _wtoi(argv[8]),
                        GetTickCount() + 60000};
    if (!road.Bound())
        return kExportHostMissing;
    const int count = _wtoi(argv[7]);
    std::vector<std::unique_ptr<PollingTally>> tallies;
    std::vector<HANDLE> threads;
    for (int i = 0; i < count; ++i) {
        tallies.push_back(std::make_unique<PollingTally>());
        tallies.back()->road = &road;
        if (const HANDLE thread = CreateThread(nullptr, 0, PollRounds, tallies.back().get(), 0, nullptr))
            threads.push_back(thread);
    }
    // The rounds end by the deadline; a thread held beyond it by the library
    // is a fault the exit code tells.
    // 90 s for all of them, within the test's wait for the host.
    const DWORD waitStart = GetTickCount();
    bool ended = true;
    for (HANDLE thread : threads) {
        const DWORD waited = GetTickCount() - waitStart;
        ended = WaitForSingleObject(thread, waited < 90000 ? 90000 - waited : 0) == WAIT_OBJECT_0 && ended;
        CloseHandle(thread);
    }
    if (!ended) {
        // A thread still in the library uses its tally and the library's
        // code: neither may go, so the process ends here.
        printf("a polling thread did not end\n");
        fflush(stdout);
        ExitProcess(kPollHostOddResult);
    }
    int rounds = 0, odd = 0, polls = 0;
    for (const auto& tally : tallies) {
        rounds += tally->rounds;
        odd += tally->odd;
        polls += tally->polls;
        if (tally->odd)
            printf("odd result: %s\n", tally->first);
    }
    // Alone again: the run reads the printer as if nothing had happened.
    PollingTally alone;
    road.rounds = 1;
    road.deadline = GetTickCount() + 60000;
    alone.road = &road;
    PollOnce(alone);
    printf("%d threads, %d rounds, %d polls read a status, %d odd results; alone: %d\n",
           static_cast<int>(threads.size()), rounds, polls, odd, alone.polls);
    fflush(stdout);
    FreeLibrary(library);
    if (odd || alone.odd || static_cast<int>(threads.size()) != count)
        return kPollHostOddResult;
    return alone.polls == 1 ? 0 : kPollHostLastRunFailed;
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
    if (argc == 9 && std::wstring(argv[1]) == L"/poll")
        return Poll(argv);
    if ((argc == 5 || argc == 6) && std::wstring(argv[1]) == L"/hold")
        return Hold(argc, argv);
    const RecorderRecord record = RecordOwnStart();
    AppendRecorderLog(RecorderDefaultLogPath(record.program), FormatRecorderRecord(record));
    return 0;
}
