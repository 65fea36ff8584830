#pragma once
// What a test uses to drive the status-agent stand-ins (the control library,
// the switch program and the shared-printer service program): a scenario
// file of its own for this process and the processes it starts, and the call
// log they share (see README.md).
#include "QbSimControl.h"
#include <string>
#include <vector>

// Environment variable naming the scenario file (a Windows path).
#define IKW_AGENTSIM_ENV L"IKW_AGENTSIM_SCENARIO"
// The scenario file when the variable is not set.
#define IKW_AGENTSIM_DEFAULT_PATH L"C:\\ikwsim\\agent.txt"

class CAgentSimControl
{
public:
    explicit CAgentSimControl(const std::wstring& scenarioPath);

    // A fresh folder "C:\ikwsim\<name>-<process id>" holding the scenario,
    // named in IKW_AGENTSIM_SCENARIO; the log starts empty.
    static CAgentSimControl ForThisProcess(const std::wstring& name);

    const std::wstring& ScenarioPath() const { return m_files.ScenarioPath(); }
    // Writes the scenario (the agent's state starts again from it); false
    // when the file cannot be written.
    bool SetScenario(const std::string& text) const { return m_files.SetScenario(text); }
    void ClearLog() const { m_files.ClearLog(); }
    std::vector<QbSimCall> ReadLog() const { return m_files.ReadLog(); }
    // The log lines of one function (or program), in call order.
    std::vector<QbSimCall> Calls(const std::string& function) const { return m_files.Calls(function); }

private:
    CQbSimControl m_files;
};
