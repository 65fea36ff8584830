// The stand-in status-agent control library: answers from the scenario,
// keeps the agent's state between calls (a successful start makes it 2, a
// successful uninstall 0), waits first when the scenario says so, and appends
// one line per call to the log.
#include "AgentSimScenario.h"
#include "QbSimStore.h"
#include "SKeeperFunctions.h"
#include "SimText.h"
#include <type_traits>

namespace {

std::string g_fileName; // this build's file name, without its folder
// Calls of this library running in this process: a caller that lets two
// overlap shows in the log as busy=1 or more.
volatile LONG g_running = 0;

class CRunningCall
{
public:
    CRunningCall() : m_others(InterlockedIncrement(&g_running) - 1) {}
    ~CRunningCall() { InterlockedDecrement(&g_running); }
    CRunningCall(const CRunningCall&) = delete;
    CRunningCall& operator=(const CRunningCall&) = delete;
    LONG Others() const { return m_others; }

private:
    LONG m_others;
};

using simtext::Quote;

// Runs one call: the scenario's delay (outside the lock, so that calls of
// other threads and processes can be seen overlapping in the log), then the
// answer and the log line under the lock. change gets the state and the
// result and may change the state.
template <class Change>
int Call(const char* function, const char* scenarioName, LPCSTR driver, const std::string& extra, Change change)
{
    const CRunningCall running;
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kAgentSimFile));
    CAgentSimScenario scenario;
    const std::string text = store.ReadScenario();
    const bool parsed = scenario.Parse(text);
    if (parsed && scenario.Delay(scenarioName) > 0)
        Sleep(static_cast<DWORD>(scenario.Delay(scenarioName)));
    CQbSimLock lock(store);
    const std::string prefix = std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                               " " + function + " lib=" + Quote(g_fileName) +
                               " driver=" + (driver ? Quote(driver) : std::string("null")) + extra + " -> ";
    if (!parsed) {
        store.AppendLog(prefix + "-90 scenario=" + Quote(scenario.Error()));
        return -90;
    }
    std::map<std::string, int> state = store.ReadState(text);
    if (state.find("state") == state.end())
        state["state"] = scenario.FirstState();
    const int result = scenario.Result(scenarioName);
    const std::string details = change(state["state"], result);
    store.WriteState(text, state);
    store.AppendLog(prefix + std::to_string(result) + " busy=" + std::to_string(running.Others()) + details);
    return result;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_fileName = simtext::ModuleFileName(instance);
    return TRUE;
}

int WINAPI InstallSKeeper(LPCSTR driver)
{
    return Call("InstallSKeeper", "install", driver, "", [](int&, int) { return std::string(); });
}

int WINAPI StartSKeeper(LPCSTR driver, int start)
{
    return Call("StartSKeeper", "start", driver, " start=" + std::to_string(start), [](int& state, int result) {
        if (result == 0)
            state = 2;
        return std::string();
    });
}

int WINAPI CheckSKeeper(LPCSTR driver, DWORD* state)
{
    return Call("CheckSKeeper", "check", driver, state ? "" : " state=null", [state](int& current, int result) {
        if (!state || result != 0)
            return std::string();
        *state = static_cast<DWORD>(current);
        return " state=" + std::to_string(current);
    });
}

int WINAPI UninstallSKeeper(LPCSTR driver)
{
    return Call("UninstallSKeeper", "uninstall", driver, "", [](int& state, int result) {
        if (result == 0)
            state = 0;
        return std::string();
    });
}

} // extern "C"

// The product's types of the bound functions must fit these definitions.
static_assert(std::is_same<decltype(&InstallSKeeper), PFN_InstallSKeeper>::value, "InstallSKeeper");
static_assert(std::is_same<decltype(&StartSKeeper), PFN_StartSKeeper>::value, "StartSKeeper");
static_assert(std::is_same<decltype(&CheckSKeeper), PFN_CheckSKeeper>::value, "CheckSKeeper");
static_assert(std::is_same<decltype(&UninstallSKeeper), PFN_UninstallSKeeper>::value, "UninstallSKeeper");
