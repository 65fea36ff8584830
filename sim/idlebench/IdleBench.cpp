// What an idle status window costs its host: the status window of a printer
// opened as a driver's program opens it (PrStartView of ikwmon64.dll), left
// alone, and the processor time the process spends over a measured stretch.
// For comparison the same program polls the printer through the exports at
// the same period with no window at all: what the simulated printer's reads
// cost the process.
//
//   IdleBench.exe window <printer> <model ID> <settle s> <measure s>
//   IdleBench.exe poller <printer> <model ID> <settle s> <measure s>
//
// The stretch starts <settle s> after the window is shown (or the first
// poll) and lasts <measure s>; then the window is closed as with its close
// box. One line goes to standard output:
//
//   idle-bench window seconds=60.00 cpu=0.2810 user=0.2010 system=0.0800 per-minute: cpu=0.2810
//       meter-paints=116 texts=30 picture-ticks=120 polls=29
//
// (one line; cpu in seconds, user + system, of the whole process). The
// counts per minute (window only) come from hooks on the window's thread:
// WM_PAINT of the ink meters ("TVInkMeterLIB"), WM_SETTEXT sent to the
// window and its controls, WM_TIMER of the pictures' timer (id 20, statics)
// and the status results the window got (WM_USER + 42).
//
// It needs nothing of the package but the declarations of the exports
// (MonitorExports.h, with sim/example/CallerSupport.h) and ikwmon64.dll
// beside it.
#include "CallerSupport.h"
#include "MonitorExports.h"
#include <windows.h>
#include <winspool.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const UINT kStatusResult = WM_USER + 42;
const UINT_PTR kPictureTimer = 20;

// User plus system time of this process, in seconds.
double ProcessSeconds(double* user = nullptr, double* system = nullptr)
{
    FILETIME created, exited, kernel, userTime;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &userTime))
        return -1;
    auto seconds = [](const FILETIME& time) {
        return static_cast<double>(static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 1e7;
    };
    if (user)
        *user = seconds(userTime);
    if (system)
        *system = seconds(kernel);
    return seconds(userTime) + seconds(kernel);
}

// The measured stretch: times at its start and end.
struct Stretch
{
    double cpu[2] = {};
    double user[2] = {};
    double system[2] = {};
    ULONGLONG ticks[2] = {};

    void Mark(int end)
    {
        cpu[end] = ProcessSeconds(&user[end], &system[end]);
        ticks[end] = GetTickCount64();
    }
    double Seconds() const { return (ticks[1] - ticks[0]) / 1000.0; }
};

// What the hooks count while the stretch runs.
volatile LONG g_counting = 0;
LONG g_meterPaints = 0;
LONG g_texts = 0;
LONG g_pictureTicks = 0;
LONG g_polls = 0;
HHOOK g_getHook = nullptr;
HHOOK g_sendHook = nullptr;

bool IsClass(HWND window, const char* name)
{
    char found[64] = "";
    return window && GetClassNameA(window, found, sizeof(found)) && lstrcmpiA(found, name) == 0;
}

void Count(HWND window, UINT message, WPARAM wParam)
{
    if (!g_counting)
        return;
    if (message == WM_PAINT && IsClass(window, "TVInkMeterLIB"))
        ++g_meterPaints;
    else if (message == WM_SETTEXT)
        ++g_texts;
    else if (message == WM_TIMER && wParam == kPictureTimer && IsClass(window, "Static"))
        ++g_pictureTicks;
    else if (message == kStatusResult)
        ++g_polls;
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        Count(msg->hwnd, msg->message, msg->wParam);
    }
    return CallNextHookEx(g_getHook, code, wParam, lParam);
}

LRESULT CALLBACK SendMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        Count(msg->hwnd, msg->message, msg->wParam);
    }
    return CallNextHookEx(g_sendHook, code, wParam, lParam);
}

struct WindowRun
{
    DWORD thread;
    DWORD settleMs;
    DWORD measureMs;
    Stretch stretch;
    bool shown = false;
};

// Waits for the window, lets it settle, measures, and closes it.
DWORD WINAPI MeasureWindow(void* parameter)
{
    WindowRun& run = *static_cast<WindowRun*>(parameter);
    for (int waited = 0; !VisibleWindowOf(run.thread) && waited < 600; ++waited)
        Sleep(100);
    run.shown = VisibleWindowOf(run.thread) != nullptr;
    Sleep(run.settleMs);
    InterlockedExchange(&g_counting, 1);
    run.stretch.Mark(0);
    Sleep(run.measureMs);
    run.stretch.Mark(1);
    InterlockedExchange(&g_counting, 0);
    while (HWND window = VisibleWindowOf(run.thread)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        Sleep(1000);
    }
    return 0;
}

void PrintLine(const char* mode, const Stretch& stretch, bool counts)
{
    const double seconds = stretch.Seconds();
    const double cpu = stretch.cpu[1] - stretch.cpu[0];
    const double perMinute = seconds > 0 ? 60.0 / seconds : 0;
    printf("idle-bench %s seconds=%.2f cpu=%.4f user=%.4f system=%.4f per-minute: cpu=%.4f", mode, seconds, cpu,
           stretch.user[1] - stretch.user[0], stretch.system[1] - stretch.system[0], cpu * perMinute);
    if (counts)
        printf(" meter-paints=%.0f texts=%.0f picture-ticks=%.0f polls=%.0f", g_meterPaints * perMinute,
               g_texts * perMinute, g_pictureTicks * perMinute, g_polls * perMinute);
    printf("\n");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 6 || (wcscmp(argv[1], L"window") != 0 && wcscmp(argv[1], L"poller") != 0)) {
        printf("usage: IdleBench.exe window|poller <printer> <model ID> <settle s> <measure s>\n");
        return 2;
    }
    const bool window = wcscmp(argv[1], L"window") == 0;
    const std::wstring printer = argv[2];
    const std::wstring model = argv[3];
    const DWORD settleMs = static_cast<DWORD>(_wtoi(argv[4])) * 1000;
    const DWORD measureMs = static_cast<DWORD>(_wtoi(argv[5])) * 1000;

    std::wstring driver, port;
    if (!DriverAndPort(printer, driver, port)) {
        printf("the printer is not installed\n");
        return 1;
    }
    const HMODULE monitor = LoadLibraryW(MonitorLibraryBesideProgram().c_str());
    if (!monitor) {
        printf("cannot load ikwmon64.dll\n");
        return 1;
    }

    int failed = 0;
    if (window) {
        const auto startView = Bind<decltype(PrStartView)>(monitor, "PrStartView");
        if (!startView) {
            printf("PrStartView is missing\n");
            return 1;
        }
        g_getHook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
        g_sendHook = SetWindowsHookExW(WH_CALLWNDPROC, SendMessageHook, nullptr, GetCurrentThreadId());
        static WindowRun run;
        run.thread = GetCurrentThreadId();
        run.settleMs = settleMs;
        run.measureMs = measureMs;
        const HANDLE thread = CreateThread(nullptr, 0, MeasureWindow, &run, 0, nullptr);
        const int shown =
            startView(2, printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), L"", L"", nullptr, 0);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        if (g_getHook)
            UnhookWindowsHookEx(g_getHook);
        if (g_sendHook)
            UnhookWindowsHookEx(g_sendHook);
        if (shown != 0 || !run.shown || run.stretch.ticks[1] == 0) {
            printf("the status window did not run (PrStartView -> %d)\n", shown);
            failed = 1;
        } else {
            PrintLine("window", run.stretch, true);
        }
    } else {
        const auto start = Bind<decltype(PrMonitoringStart)>(monitor, "PrMonitoringStart");
        const auto getChannel = Bind<decltype(PrGetChannel)>(monitor, "PrGetChannel");
        const auto getTimer = Bind<decltype(PrGetTimerValue)>(monitor, "PrGetTimerValue");
        const auto getStatus = Bind<decltype(PrGetStatus)>(monitor, "PrGetStatus");
        const auto end = Bind<decltype(PrMonitoringEnd)>(monitor, "PrMonitoringEnd");
        if (!start || !getChannel || !getTimer || !getStatus || !end) {
            printf("an export is missing\n");
            return 1;
        }
        DWORD channel = 0;
        if (start(nullptr, printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), L"", L"", nullptr) != 0 ||
            getChannel(&channel) != 0) {
            printf("no monitoring run\n");
            return 1;
        }
        BOOL network = FALSE;
        int period = getTimer(channel, &network);
        if (period <= 0)
            period = 5;
        Stretch stretch;
        const ULONGLONG first = GetTickCount64();
        const ULONGLONG begin = first + settleMs;
        const ULONGLONG finish = begin + measureMs;
        ULONGLONG next = first;
        bool measuring = false;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (!measuring && now >= begin) {
                stretch.Mark(0);
                measuring = true;
            }
            if (now >= finish)
                break;
            if (now >= next) {
                int popUp = 0, sound = 0, printing = 0, real = 0, simple = 0;
                if (getStatus(1, &popUp, &sound, &printing, &real, &simple) != 1)
                    failed = 1;
                next += static_cast<ULONGLONG>(period) * 1000;
            }
            const ULONGLONG wake = measuring ? (next < finish ? next : finish) : (next < begin ? next : begin);
            const ULONGLONG after = GetTickCount64();
            if (wake > after)
                Sleep(static_cast<DWORD>(wake - after));
        }
        stretch.Mark(1);
        end();
        if (failed)
            printf("a poll failed\n");
        else
            PrintLine("poller", stretch, false);
    }
    FreeLibrary(monitor);
    return failed;
}
