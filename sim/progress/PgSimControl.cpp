#include "PgSimControl.h"
#include "QbSimStore.h"

std::vector<QbSimCall> CPgSimControl::Sets(DWORD info) const
{
    std::vector<QbSimCall> found;
    // The library logs the information id in decimal, so std::to_string matches it.
    for (const QbSimCall& call : Calls("TVMA_SetJobInfo"))
        if (call.Arg("info") == std::to_string(info))
            found.push_back(call);
    return found;
}

DWORD CPgSimControl::StateOf(DWORD info, DWORD job) const
{
    CQbSimStore store(ScenarioPath());
    CQbSimLock lock(store);
    const auto state = store.ReadState(IKW_PGSIM_STATE_KEY);
    const auto it = state.find(PgSimStateKey(info, job));
    return it == state.end() ? 0 : static_cast<DWORD>(it->second);
}
