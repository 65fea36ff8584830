// An example of a driver-side program that uses ikwmon as docs/exports.md
// describes: it polls a printer in one monitoring run, reads one raw status
// reply, checks the cartridges when asked, and opens the printer's status
// window.
//
//   ExampleCaller.exe <printer> <model ID> [<polls> [<seconds>]] [genuine]
//
// <polls>: status polls of the monitoring run (default 3), one per polling
// period. <seconds>: each window the exports show on this thread (the status
// window, a cartridge warning) is closed so many seconds after it showed, as
// with its close box (a status window whose close box is disabled is ended 5 s
// later with WM_ENDSESSION); 0 (the default): it stays until the user closes
// it.
// Where nobody can see a window (the environment variable IKW_NO_SCREEN is
// set: tools/simprinter.sh sets it when it runs programs under xvfb-run) the
// default is 10 s instead. genuine: the one-shot read also asks for the
// genuine-cartridge verdict, and the genuine-cartridge check runs with its
// warning.
//
// It needs nothing of the package but the declarations of the exports
// (MonitorExports.h) and ikwmon64.dll (ikwmon32.dll) beside it; its small
// helpers (exports bound by name, the printer's driver and port) are in
// CallerSupport.h beside it.
#include "CallerSupport.h"
#include "MonitorExports.h"
#include <windows.h>
#include <winspool.h>
#include <atomic>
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

// The status code, error code, warnings, ink levels and the chips' logo
// result of an "@BDC ST2" reply.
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
        } else if (type == 0x24 && size >= 1) {
            text += ", logo result ";
            for (int i = 0; i < size; ++i) {
                snprintf(item, sizeof item, "%02X", data[i]);
                text += item;
            }
        }
        at += 2 + size;
    }
    return text;
}

// Watches the windows that the exports show on the main thread (they run
// there until they end): names each one as it shows, and closes it as a user
// would with its close box, some seconds after it showed. The status window
// keeps its close box disabled while a status needs one of its buttons (a
// paper jam, say) and then ignores WM_CLOSE: it is asked again every second,
// and when it has refused for kCloseRefusedSeconds it is ended the way that
// works in every state, WM_ENDSESSION (docs/exports.md, "The status
// window"). A window is reported closed once it is gone.
class CWindowWatch
{
public:
    CWindowWatch(DWORD thread, DWORD seconds) : m_thread(thread), m_seconds(seconds)
    {
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_worker = m_stop ? CreateThread(nullptr, 0, Run, this, 0, nullptr) : nullptr;
    }
    ~CWindowWatch()
    {
        if (m_worker) {
            SetEvent(m_stop);
            WaitForSingleObject(m_worker, INFINITE);
            CloseHandle(m_worker);
        }
        if (m_stop)
            CloseHandle(m_stop);
    }
    CWindowWatch(const CWindowWatch&) = delete;
    CWindowWatch& operator=(const CWindowWatch&) = delete;

    // Called when an export that showed a window has returned (its window is
    // gone): waits, briefly, until the watch has said so.
    void Settle() const
    {
        for (int tenth = 0; tenth < 50 && m_busy; ++tenth)
            Sleep(100);
    }

private:
    // How long WM_CLOSE may be refused before the window is ended otherwise,
    // and how long a window may take to go once it was ended.
    static constexpr DWORD kCloseRefusedSeconds = 5;
    static constexpr DWORD kEndSeconds = 30;

    static DWORD WINAPI Run(void* parameter)
    {
        static_cast<CWindowWatch*>(parameter)->Watch();
        return 0;
    }
    // False once the watch is to stop.
    bool Pause(DWORD milliseconds) const { return WaitForSingleObject(m_stop, milliseconds) == WAIT_TIMEOUT; }
    void Watch() const
    {
        while (Pause(100)) {
            const HWND window = VisibleWindowOf(m_thread);
            if (!window)
                continue;
            // Busy from here, so that Settle waits for this window's report.
            m_busy = true;
            // The title is complete once the window has settled.
            if (!Pause(500))
                return;
            WCHAR title[256] = L"";
            WCHAR name[64] = L"";
            GetWindowTextW(window, title, ARRAYSIZE(title));
            GetClassNameW(window, name, ARRAYSIZE(name));
            printf("  shown: \"%s\" (class \"%s\")\n", Narrow(title).c_str(), Narrow(name).c_str());
            if (!m_seconds) {
                // The user closes it.
                while (IsWindow(window) && IsWindowVisible(window))
                    if (!Pause(100))
                        return;
                m_busy = false;
                continue;
            }
            for (DWORD waited = 0; waited < m_seconds * 10 && IsWindow(window); ++waited)
                if (!Pause(100))
                    return;
            if (!Close(window))
                return;
            m_busy = false;
        }
    }
    // WM_CLOSE once a second, then WM_ENDSESSION, until the window is gone;
    // false once the watch is to stop.
    bool Close(HWND window) const
    {
        const char* by = "WM_CLOSE";
        DWORD sent = m_seconds;
        for (DWORD second = 0; IsWindow(window); ++second) {
            if (second < kCloseRefusedSeconds) {
                PostMessageW(window, WM_CLOSE, 0, 0);
            } else if (second == kCloseRefusedSeconds) {
                printf("  WM_CLOSE refused for %lu s: a status needs one of the window's buttons\n",
                       static_cast<unsigned long>(kCloseRefusedSeconds));
                by = "WM_ENDSESSION";
                sent = m_seconds + second;
                PostMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
            } else if (second > kCloseRefusedSeconds + kEndSeconds) {
                printf("  still open %lu s after WM_ENDSESSION\n", static_cast<unsigned long>(kEndSeconds));
                return true;
            }
            // Asked to stop while the window is still there: no report. (Its
            // export returned first: the window is gone, and is reported.)
            for (int tenth = 0; tenth < 10 && IsWindow(window); ++tenth)
                if (!Pause(100) && IsWindow(window))
                    return false;
        }
        printf("  closed by %s after %lu s\n", by, static_cast<unsigned long>(sent));
        return true;
    }

    DWORD m_thread;  // the thread on which the exports show their windows
    DWORD m_seconds; // how long a window stays; 0: until the user closes it
    mutable std::atomic<bool> m_busy{false}; // a window shown is not reported gone yet
    HANDLE m_stop = nullptr;
    HANDLE m_worker = nullptr;
};

// The genuine-cartridge check with its warning: first the size of the detail
// record, then the check.
int CheckCartridges(decltype(PrCheckGenuineCartridgeW)* check, const std::wstring& printer, const CWindowWatch& watch)
{
    GenuineResult result = {};
    DWORD size = 0;
    int code = check(printer.c_str(), &result, nullptr, &size);
    printf("PrCheckGenuineCartridgeW, detail size 0 -> %d, detail size %lu\n", code, static_cast<unsigned long>(size));
    if (code != -62 || size < sizeof(GenuineDetail))
        return 1;
    std::vector<BYTE> detail(size);
    code = check(printer.c_str(), &result, detail.data(), &size);
    watch.Settle();
    if (code != 0) {
        printf("PrCheckGenuineCartridgeW -> %d\n", code);
        return 1;
    }
    printf("PrCheckGenuineCartridgeW -> 0: logo error %lu, warning result %lu\n",
           static_cast<unsigned long>(result.dwLogoError), static_cast<unsigned long>(result.dwWarningResult));
    GenuineDetail record;
    memcpy(&record, detail.data(), sizeof(record));
    printf("  slot  ink  colour  flagged\n");
    for (DWORD slot = 0; slot < record.dwCount && slot < ARRAYSIZE(record.entries); ++slot) {
        const GenuineDetailEntry& entry = record.entries[slot];
        printf("  %4lu   %02X      %02X  %7s\n", static_cast<unsigned long>(slot), entry.bInkCode, entry.bColorCode,
               entry.dwLogoError ? "yes" : "no");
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
        printf("usage: ExampleCaller.exe <printer> <model ID> [<polls> [<seconds>]] [genuine]\n");
        return 2;
    }
    const std::wstring printer = argv[1];
    const std::wstring model = argv[2];
    bool genuine = false;
    std::vector<int> numbers;
    for (int i = 3; i < argc; ++i) {
        if (lstrcmpiW(argv[i], L"genuine") == 0)
            genuine = true;
        else
            numbers.push_back(_wtoi(argv[i]));
    }
    const int polls = numbers.size() > 0 ? numbers[0] : 3;
    // Nobody can close a window that nobody sees.
    const bool noScreen = GetEnvironmentVariableW(L"IKW_NO_SCREEN", nullptr, 0) > 0;
    const int seconds = numbers.size() > 1 ? numbers[1] : noScreen ? 10 : 0;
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
    const auto checkCartridges = Bind<decltype(PrCheckGenuineCartridgeW)>(monitor, "PrCheckGenuineCartridgeW");
    const auto startView = Bind<decltype(PrStartView)>(monitor, "PrStartView");
    if (!releaseRegistry || !setDefaults || !start || !getChannel || !checkModel || !getTimer || !getStatus || !end ||
        !readStatus || !releaseStatus || !checkCartridges || !startView) {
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
        // Outputs that the call does not write keep these values.
        int popUp = 0, sound = 0, printing = 0, real = 0, simple = 0;
        // 1: a failed read of an open channel is reported as status 22.
        const int result = getStatus(1, &popUp, &sound, &printing, &real, &simple);
        printf("%4d  %6d  %4d  %6d  %8d  %6s  %5s\n", poll, result, real, simple, printing, YesNo(popUp), YesNo(sound));
        failures += result != 1;
    }
    printf("PrMonitoringEnd -> %d\n", end());

    // The windows of the exports below run on this thread until they end.
    const CWindowWatch watch(GetCurrentThreadId(), static_cast<DWORD>(seconds > 0 ? seconds : 0));

    // One raw status reply with nothing set up; with "genuine" also the
    // cartridges' verdict, without any window.
    void* reply = nullptr;
    BYTE verdict = 0;
    const int length = readStatus(printer.c_str(), &reply, genuine ? &verdict : nullptr);
    if (length > 0 && reply) {
        printf("PrGetPrinterStatus2 -> %d bytes: %s\n", length,
               DescribeReply(static_cast<const BYTE*>(reply), length).c_str());
    } else {
        printf("PrGetPrinterStatus2 -> %d\n", length);
        ++failures;
    }
    // Any block handed out is freed, whatever the result.
    if (reply)
        releaseStatus(reply);
    if (genuine) {
        printf("  genuine %u (2 no cartridge flagged, 1 a cartridge flagged, 0 the check did not succeed)\n", verdict);
        failures += verdict == 0;
        // The check with its warning, which shows on this thread when a
        // cartridge is flagged.
        failures += CheckCartridges(checkCartridges, printer, watch);
    }

    // The status window, on this thread until it ends.
    if (seconds > 0)
        printf("PrStartView: the status window opens, and closes %d s later\n", seconds);
    else
        printf("PrStartView: the status window opens; close it to end\n");
    const int shown = startView(2, printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), L"", L"", nullptr, 0);
    watch.Settle();
    printf("PrStartView -> %d\n", shown);
    failures += shown != 0;
    FreeLibrary(monitor);
    return failures ? 1 : 0;
}
