// An example of a driver-side program that uses ikwmon as docs/exports.md
// describes: it polls a printer in one monitoring run, reads one raw status
// reply, and opens the printer's status window.
//
//   ExampleCaller.exe <printer> <model ID> [<polls> [<seconds>]]
//
// <polls>: status polls of the monitoring run (default 3), one per polling
// period. <seconds>: the status window is closed so many seconds after it
// opened, as with its close box (default 0: it stays until the user closes it).
//
// It needs nothing of the package but the declarations of the exports
// (MonitorExports.h) and ikwmon64.dll (ikwmon32.dll) beside it.
#include "CallerSupport.h"
#include "MonitorExports.h"
#include <windows.h>
#include <winspool.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Narrow(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// Whether the user has a settings entry for the printer yet (its "Name"
// under TVLTarget, letter case ignored).
bool HasUserEntry(const std::wstring& printer)
{
    HKEY targets = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3\\IKWData\\TVLTarget", 0, KEY_READ, &targets) !=
        ERROR_SUCCESS)
        return false;
    bool found = false;
    WCHAR subkey[256];
    for (DWORD i = 0; !found; ++i) {
        DWORD length = ARRAYSIZE(subkey);
        if (RegEnumKeyExW(targets, i, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        WCHAR name[MAX_PATH] = L"";
        DWORD size = sizeof(name) - sizeof(WCHAR);
        found = RegGetValueW(targets, subkey, L"Name", RRF_RT_REG_SZ, nullptr, name, &size) == ERROR_SUCCESS &&
                lstrcmpiW(name, printer.c_str()) == 0;
    }
    RegCloseKey(targets);
    return found;
}

// The status code, error code and ink levels of an "@BDC ST2" reply.
std::string DescribeReply(const BYTE* reply, int length)
{
    const char header[] = "@BDC ST2\r\n";
    if (length < 12 || memcmp(reply, header, 10) != 0)
        return "not an @BDC ST2 reply";
    const int end = 12 + (reply[10] | reply[11] << 8);
    std::string text;
    char item[64];
    for (int at = 12; at + 2 <= end && at + 2 <= length;) {
        const BYTE type = reply[at];
        const BYTE size = reply[at + 1];
        const BYTE* data = reply + at + 2;
        if (at + 2 + size > length)
            break;
        if (type == 0x01 && size == 1) {
            snprintf(item, sizeof item, "status code %02X", data[0]);
            text += item;
        } else if (type == 0x02 && size == 1) {
            snprintf(item, sizeof item, ", error %02X", data[0]);
            text += item;
        } else if (type == 0x04) {
            for (int i = 0; i < size; ++i) {
                snprintf(item, sizeof item, ", warning %02X", data[i]);
                text += item;
            }
        } else if (type == 0x0F && size >= 1 && data[0] >= 3) {
            text += ", levels";
            for (int i = 1; i + data[0] <= size; i += data[0]) {
                snprintf(item, sizeof item, " %u", data[i + 2]);
                text += item;
            }
        }
        at += 2 + size;
    }
    return text;
}

struct WindowCloser
{
    DWORD thread;  // the thread that runs the status window
    DWORD seconds; // how long the window stays once it is shown
};

// Closes the status window as a user would with its close box, some time
// after it was shown. A window whose condition wants one of its buttons
// first keeps its close box disabled: it is asked again every second.
DWORD WINAPI CloseLater(void* parameter)
{
    const WindowCloser closer = *static_cast<WindowCloser*>(parameter);
    for (int waited = 0; !VisibleWindowOf(closer.thread) && waited < 600; ++waited)
        Sleep(100);
    Sleep(closer.seconds * 1000);
    while (HWND window = VisibleWindowOf(closer.thread)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        Sleep(1000);
    }
    return 0;
}

const char* YesNo(int flag)
{
    return flag ? "yes" : "no";
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        printf("usage: ExampleCaller.exe <printer> <model ID> [<polls> [<seconds>]]\n");
        return 2;
    }
    const std::wstring printer = argv[1];
    const std::wstring model = argv[2];
    const int polls = argc > 3 ? _wtoi(argv[3]) : 3;
    const int seconds = argc > 4 ? _wtoi(argv[4]) : 0;
    setvbuf(stdout, nullptr, _IONBF, 0);

    std::wstring driver, port;
    if (!DriverAndPort(printer, driver, port)) {
        printf("the printer \"%s\" is not installed\n", Narrow(printer.c_str()).c_str());
        return 1;
    }
    printf("printer \"%s\": driver \"%s\", port %s, model %s\n", Narrow(printer.c_str()).c_str(),
           Narrow(driver.c_str()).c_str(), Narrow(port.c_str()).c_str(), Narrow(model.c_str()).c_str());

    // The library by its full path, from this program's folder.
    const std::wstring library = MonitorLibraryBesideProgram();
    const HMODULE monitor = LoadLibraryW(library.c_str());
    if (!monitor) {
        printf("cannot load %s\n", Narrow(library.c_str()).c_str());
        return 1;
    }
    const auto releaseRegistry = Bind<decltype(PrReleaseRegistry)>(monitor, "PrReleaseRegistry");
    const auto setDefaults = Bind<decltype(PrSetRegDefaultValue)>(monitor, "PrSetRegDefaultValue");
    const auto start = Bind<decltype(PrMonitoringStart)>(monitor, "PrMonitoringStart");
    const auto getChannel = Bind<decltype(PrGetChannel)>(monitor, "PrGetChannel");
    const auto checkModel = Bind<decltype(PrCheckModelID)>(monitor, "PrCheckModelID");
    const auto getTimer = Bind<decltype(PrGetTimerValue)>(monitor, "PrGetTimerValue");
    const auto getStatus = Bind<decltype(PrGetStatus)>(monitor, "PrGetStatus");
    const auto end = Bind<decltype(PrMonitoringEnd)>(monitor, "PrMonitoringEnd");
    const auto readStatus = Bind<decltype(PrGetPrinterStatus2)>(monitor, "PrGetPrinterStatus2");
    const auto releaseStatus = Bind<decltype(PrReleasePrinterStatus)>(monitor, "PrReleasePrinterStatus");
    const auto startView = Bind<decltype(PrStartView)>(monitor, "PrStartView");
    if (!releaseRegistry || !setDefaults || !start || !getChannel || !checkModel || !getTimer || !getStatus || !end ||
        !readStatus || !releaseStatus || !startView) {
        printf("an export is missing from %s\n", Narrow(library.c_str()).c_str());
        return 1;
    }
    int failures = 0;

    // The printer information; it makes the user's settings entry for the
    // printer when there is none. The model's defaults go into a new entry
    // only: an existing one holds the user's own choices.
    const bool hadEntry = HasUserEntry(printer);
    const int released = releaseRegistry(printer.c_str(), driver.c_str(), port.c_str(), model.c_str());
    printf("PrReleaseRegistry -> %d\n", released);
    if (!hadEntry) {
        const int defaults = setDefaults(printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), L"");
        printf("PrSetRegDefaultValue -> %d (a new settings entry gets the model's defaults)\n", defaults);
    }
    failures += released != 0;

    // One monitoring run: start, channel, model check, period, polls, end.
    // An empty model data file and resource library are found from the driver.
    const int started = start(nullptr, printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), L"", L"", nullptr);
    printf("PrMonitoringStart -> %d\n", started);
    if (started != 0) {
        FreeLibrary(monitor);
        return 1;
    }
    DWORD channel = 0;
    const int opened = getChannel(&channel);
    printf("PrGetChannel -> %d, channel 0x%08lX\n", opened, static_cast<unsigned long>(channel));
    const int sameModel = checkModel();
    printf("PrCheckModelID -> %d (1 the printer is model %s, 2 another model, 0 not known)\n", sameModel,
           Narrow(model.c_str()).c_str());
    BOOL network = FALSE;
    int period = getTimer(channel, &network);
    printf("PrGetTimerValue -> %d s (%s channel)\n", period, network ? "network" : "local");
    failures += opened != 0 || sameModel != 1 || period <= 0;
    if (period <= 0)
        period = 5;

    printf("poll  result  real  simple  printing  pop-up  sound\n");
    for (int poll = 1; poll <= polls; ++poll) {
        if (poll > 1)
            Sleep(static_cast<DWORD>(period) * 1000);
        int popUp = 0, sound = 0, printing = 0, real = 0, simple = 0;
        // 1: a failed read of an open channel is reported as status 22.
        const int result = getStatus(1, &popUp, &sound, &printing, &real, &simple);
        printf("%4d  %6d  %4d  %6d  %8d  %6s  %5s\n", poll, result, real, simple, printing, YesNo(popUp), YesNo(sound));
        failures += result != 1;
    }
    printf("PrMonitoringEnd -> %d\n", end());

    // One raw status reply with nothing set up (no genuine-cartridge check).
    void* reply = nullptr;
    const int length = readStatus(printer.c_str(), &reply, nullptr);
    if (length > 0 && reply) {
        printf("PrGetPrinterStatus2 -> %d bytes: %s\n", length,
               DescribeReply(static_cast<const BYTE*>(reply), length).c_str());
        releaseStatus(reply);
    } else {
        printf("PrGetPrinterStatus2 -> %d\n", length);
        ++failures;
    }

    // The status window, on this thread until it ends.
    if (seconds > 0) {
        static WindowCloser closer;
        closer = {GetCurrentThreadId(), static_cast<DWORD>(seconds)};
        const HANDLE thread = CreateThread(nullptr, 0, CloseLater, &closer, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        printf("PrStartView: the status window opens, and closes %d s later\n", seconds);
    } else {
        printf("PrStartView: the status window opens; close it to end\n");
    }
    const int shown = startView(2, printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), L"", L"", nullptr, 0);
    printf("PrStartView -> %d\n", shown);
    failures += shown != 0;
    FreeLibrary(monitor);
    return failures ? 1 : 0;
}
