// The stand-in maintenance utility library: the functions that the package
// binds by name, answering from the scenario that the environment names and
// appending one line per call to the call log. Which of them a build exports
// is decided by its .def file.
#include "QbSimStore.h"
#include "SimText.h"
#include "UtilSimScenario.h"
#include "UtilityFunctions.h"
#include <type_traits>
#include <vector>

namespace {

std::string g_fileName; // this build's file name, without its folder

using simtext::Quote;

std::string QuoteWide(LPCWSTR text)
{
    return text ? Quote(simtext::Utf8(text)) : "null";
}

std::string PrinterArgs(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    return "printer=" + QuoteWide(printer) + " driver=" + QuoteWide(driver) + " port=" + QuoteWide(port) +
           " model=" + QuoteWide(modelId);
}

std::string MaintenanceArgs(LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3)
{
    return "printer=" + QuoteWide(printer) + " text1=" + QuoteWide(text1) + " text2=" + QuoteWide(text2) +
           " text3=" + QuoteWide(text3);
}

BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// What a utility that broadcasts a change does: a message sent (no time-out)
// to each top-level window of the process, from the calling thread. Returns
// the windows reached.
int SendToOwnWindows()
{
    // Wine puts a new thread on the default desktop, not on the one the
    // process was started on (its start-up information names it), where the
    // process's windows are: the call joins that one first.
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const wchar_t* name = startup.lpDesktop ? wcsrchr(startup.lpDesktop, L'\\') : nullptr;
    name = name ? name + 1 : startup.lpDesktop;
    const HDESK desktop = name && *name ? OpenDesktopW(name, 0, FALSE, GENERIC_ALL) : nullptr;
    if (desktop)
        SetThreadDesktop(desktop);
    std::vector<HWND> windows;
    EnumWindows(CollectOwnWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows)
        SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
    return static_cast<int>(windows.size());
}

// The frame of every call. A call that the scenario holds logs a "Hold" line
// and waits, without the scenario's lock, until the scenario no longer holds
// it (kUtilSimHoldLimit at most). A call that a "send" line names
// (see SendToOwnWindows) sends, without the lock, and logs a "Sent" line;
// then the body answers and the call is logged. A broken scenario answers
// -90.
template <class Body>
int Run(const char* function, const std::string& args, Body body)
{
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kUtilSimFile));
    const std::string ids = std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) + " ";
    const std::string fullArgs = "lib=" + Quote(g_fileName) + " " + args;
    CUtilSimScenario scenario;
    bool held = false;
    {
        CQbSimLock lock(store);
        if (scenario.Parse(store.ReadScenario()) && scenario.Holds(function)) {
            held = true;
            store.AppendLog(ids + "Hold function=" + function + " " + fullArgs + " -> 0");
        }
    }
    for (const DWORD start = GetTickCount(); held && GetTickCount() - start < kUtilSimHoldLimit;) {
        Sleep(10);
        CQbSimLock lock(store);
        held = scenario.Parse(store.ReadScenario()) && scenario.Holds(function);
    }
    bool sends = false;
    {
        CQbSimLock lock(store);
        sends = scenario.Parse(store.ReadScenario()) && scenario.Sends(function);
    }
    if (sends) {
        const int reached = SendToOwnWindows();
        CQbSimLock lock(store);
        store.AppendLog(ids + "Sent function=" + function + " " + fullArgs + " -> " + std::to_string(reached));
    }
    CQbSimLock lock(store);
    const std::string prefix = ids + function + " " + fullArgs + " -> ";
    if (!scenario.Parse(store.ReadScenario())) {
        store.AppendLog(prefix + std::to_string(-90) + " scenario=" + Quote(scenario.Error()));
        return -90;
    }
    const int result = body(scenario);
    store.AppendLog(prefix + std::to_string(result));
    return result;
}

int RunPrinterCall(const char* function, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    return Run(function, PrinterArgs(printer, driver, port, modelId),
               [function](const CUtilSimScenario& s) { return s.Result(function); });
}

int RunMaintenanceCall(const char* function, LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3)
{
    return Run(function, MaintenanceArgs(printer, text1, text2, text3),
               [function](const CUtilSimScenario& s) { return s.Result(function); });
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_fileName = simtext::ModuleFileName(instance);
    return TRUE;
}

WORD WINAPI UtIsSupportTypeW(LPCWSTR printer, LPCWSTR driver, int type)
{
    const std::string args =
        "printer=" + QuoteWide(printer) + " driver=" + QuoteWide(driver) + " type=" + std::to_string(type);
    return static_cast<WORD>(Run("UtIsSupportTypeW", args, [type](const CUtilSimScenario& s) {
        return static_cast<int>(static_cast<WORD>(s.SupportAnswer(type)));
    }));
}

int WINAPI UtInkReplacementW(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    return RunPrinterCall("UtInkReplacementW", printer, driver, port, modelId);
}

int WINAPI UtSetupfromIkwW(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    return RunPrinterCall("UtSetupfromIkwW", printer, driver, port, modelId);
}

int WINAPI WndMethodPaperJamW(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    return RunPrinterCall("WndMethodPaperJamW", printer, driver, port, modelId);
}

int WINAPI WndInkReplacementW(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, WORD parameter)
{
    return Run("WndInkReplacementW",
               PrinterArgs(printer, driver, port, modelId) + " param=" + std::to_string(parameter),
               [](const CUtilSimScenario& s) { return s.Result("WndInkReplacementW"); });
}

int WINAPI UtPrintNozzleTestPatternW(LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3)
{
    return RunMaintenanceCall("UtPrintNozzleTestPatternW", printer, text1, text2, text3);
}

int WINAPI UtCleanHeadW(LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3)
{
    return RunMaintenanceCall("UtCleanHeadW", printer, text1, text2, text3);
}

int WINAPI UtAlignGapW(LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3)
{
    return RunMaintenanceCall("UtAlignGapW", printer, text1, text2, text3);
}

int WINAPI UtAutoCleanHeadW(LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3)
{
    return RunMaintenanceCall("UtAutoCleanHeadW", printer, text1, text2, text3);
}

// The one export of the build without utility functions.
int WINAPI UtilSimVersion()
{
    return 1;
}

} // extern "C"

// The product's types of the bound functions must fit these definitions.
static_assert(std::is_same<decltype(&UtIsSupportTypeW), PFN_UtIsSupportTypeW>::value, "UtIsSupportTypeW");
static_assert(std::is_same<decltype(&UtInkReplacementW), PFN_UtPrinterW>::value, "UtInkReplacementW");
static_assert(std::is_same<decltype(&WndInkReplacementW), PFN_WndInkReplacementW>::value, "WndInkReplacementW");
static_assert(std::is_same<decltype(&UtCleanHeadW), PFN_UtMaintenanceW>::value, "UtCleanHeadW");
