/*
 * Wraps a scenario file and its call log; ForThisProcess gives each process its own scenario and
 * starts an empty log.
 */
#include "AgentSimControl.h"

CAgentSimControl::CAgentSimControl(const std::wstring& scenarioPath) : m_files(scenarioPath) {}

CAgentSimControl CAgentSimControl::ForThisProcess(const std::wstring& name)
{
    CAgentSimControl control(CQbSimControl::ProcessScenarioPath(name, L"agent.txt", IKW_AGENTSIM_ENV));
    control.ClearLog();
    return control;
}
