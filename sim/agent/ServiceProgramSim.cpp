// The stand-in shared-printer service program (IKWSHARE.EXE): records where
// it ran from and its command line, and does nothing else.
#include "AgentSimScenario.h"
#include "QbSimStore.h"
#include "SimText.h"

int wmain()
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kAgentSimFile));
    CQbSimLock lock(store);
    store.AppendLog(std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                    " ikwshare path=" + simtext::Quote(simtext::Utf8(path)) +
                    " line=" + simtext::Quote(simtext::Utf8(GetCommandLineW())) + " -> 0");
    return 0;
}
