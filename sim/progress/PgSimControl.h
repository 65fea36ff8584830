#pragma once
// What a test uses to drive the stand-in progress library: a scenario file of
// its own for this process and the processes it starts, the scenario written
// (restarting or keeping what calls changed), the state and the call log.
#include "QbSimControl.h"
#include <string>
#include <vector>

// Environment variable naming the scenario file (a Windows path).
#define IKW_PGSIM_ENV L"IKW_PGSIM_SCENARIO"
// The scenario file when the variable is not set.
#define IKW_PGSIM_DEFAULT_PATH L"C:\\ikwsim\\progress.txt"
// The state file belongs to the scenario path, not to one scenario text, so a
// test may change the scenario while the meter runs without losing it.
#define IKW_PGSIM_STATE_KEY "progress"

// Key of the state file for what sets of an information id (203 wait flags
// settled, 201 last command, 202 last delete reason) left for a job.
std::string PgSimStateKey(DWORD info, DWORD job);

class CPgSimControl
{
public:
    explicit CPgSimControl(const std::wstring& scenarioPath);

    // A fresh folder "C:\ikwsim\<name>-<process id>" holding the scenario,
    // named in IKW_PGSIM_SCENARIO; the log starts empty.
    static CPgSimControl ForThisProcess(const std::wstring& name);

    const std::wstring& ScenarioPath() const { return m_files.ScenarioPath(); }
    // Writes the scenario and forgets what calls changed (settled wait flags,
    // commands); false when the file cannot be written.
    bool SetScenario(const std::string& text) const;
    // Writes the scenario and keeps what calls changed.
    bool UpdateScenario(const std::string& text) const;
    void ClearLog() const { m_files.ClearLog(); }
    std::vector<QbSimCall> ReadLog() const { return m_files.ReadLog(); }
    // The log lines of one function, in call order.
    std::vector<QbSimCall> Calls(const std::string& function) const { return m_files.Calls(function); }
    // Calls of TVMA_SetJobInfo for one information id, in call order.
    std::vector<QbSimCall> Sets(DWORD info) const;
    // What sets left for an interface job: the wait flags settled (203), the
    // last command (201) or delete reason (202); 0 when none.
    DWORD StateOf(DWORD info, DWORD job) const;

private:
    CQbSimControl m_files;
};
