#include "PgSimControl.h"
#include "QbSimStore.h"

CPgSimControl::CPgSimControl(const std::wstring& scenarioPath) : m_files(scenarioPath) {}

CPgSimControl CPgSimControl::ForThisProcess(const std::wstring& name)
{
    CPgSimControl control(CQbSimControl::ProcessScenarioPath(name, L"progress.txt", IKW_PGSIM_ENV));
    control.ClearLog();
    return control;
}

bool CPgSimControl::SetScenario(const std::string& text) const
{
    return m_files.SetScenario(text);
}

bool CPgSimControl::UpdateScenario(const std::string& text) const
{
    CQbSimStore store(ScenarioPath());
    CQbSimLock lock(store);
    return CQbSimStore::WriteFileBytes(store.ScenarioPath(), text);
}

std::vector<QbSimCall> CPgSimControl::Sets(DWORD info) const
{
    std::vector<QbSimCall> found;
    for (const QbSimCall& call : Calls("TVMA_SetJobInfo"))
        if (call.Arg("info") == std::to_string(info))
            found.push_back(call);
    return found;
}

std::string PgSimStateKey(DWORD info, DWORD job)
{
    return std::to_string(info) + ":" + std::to_string(job);
}

DWORD CPgSimControl::StateOf(DWORD info, DWORD job) const
{
    CQbSimStore store(ScenarioPath());
    CQbSimLock lock(store);
    const auto state = store.ReadState(IKW_PGSIM_STATE_KEY);
    const auto it = state.find(PgSimStateKey(info, job));
    return it == state.end() ? 0 : static_cast<DWORD>(it->second);
}
