// The stand-in communication set-up program (qbapiset.exe): logs its command
// line, finds the window and message of its "/Ret=WM:<window>;<message>"
// argument (hexadecimal) and posts the message there, unless the scenario
// says it never answers.
#include "AgentSimScenario.h"
#include "QbSimStore.h"
#include "SimText.h"
#include <cwchar>

namespace {

// The window and message of "/Ret=WM:<hex>;<hex>"; false without one.
bool ParseReturnWindow(const wchar_t* line, DWORD& window, UINT& message)
{
    const wchar_t* ret = wcsstr(line, L"/Ret=WM:");
    if (!ret)
        return false;
    wchar_t* end = nullptr;
    window = static_cast<DWORD>(wcstoul(ret + 8, &end, 16));
    if (!end || *end != L';')
        return false;
    const wchar_t* next = end + 1;
    message = static_cast<UINT>(wcstoul(next, &end, 16));
    return end != next;
}

} // namespace

int wmain()
{
    const wchar_t* line = GetCommandLineW();
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kAgentSimFile));
    CAgentSimScenario scenario;
    const bool parsed = scenario.Parse(store.ReadScenario());
    DWORD window = 0;
    UINT message = 0;
    const bool hasReturn = ParseReturnWindow(line, window, message);
    const bool answers = parsed && hasReturn && scenario.SetupAnswers();
    {
        CQbSimLock lock(store);
        store.AppendLog(std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                        " qbapiset line=" + simtext::Quote(simtext::Utf8(line)) + " window=" + simtext::Hex32(window) +
                        " message=" + simtext::Hex32(message) + " -> " + (answers ? "1" : "0"));
    }
    if (!answers)
        return 0;
    if (scenario.SetupDelay() > 0)
        Sleep(static_cast<DWORD>(scenario.SetupDelay()));
    // A window handle holds 32 significant bits.
    PostMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window)), message, 0, 0);
    return 0;
}
