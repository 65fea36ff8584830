#pragma once
// What a test uses to drive the stand-in maintenance utility library: a
// scenario file of its own for this process and the processes it starts, and
// the call log (see README.md).
#include "QbSimControl.h"
#include <string>
#include <vector>

// Environment variable naming the scenario file (a Windows path).
#define IKW_UTILSIM_ENV L"IKW_UTILSIM_SCENARIO"
// The scenario file when the variable is not set.
#define IKW_UTILSIM_DEFAULT_PATH L"C:\\ikwsim\\utility.txt"
// Longest time a held call waits for its "hold" line to go, in milliseconds.
#define IKW_UTILSIM_HOLD_LIMIT 60000

class CUtilSimControl
{
public:
    explicit CUtilSimControl(const std::wstring& scenarioPath);

    // A fresh folder "C:\ikwsim\<name>-<process id>" holding the scenario,
    // named in IKW_UTILSIM_SCENARIO; the log starts empty.
    static CUtilSimControl ForThisProcess(const std::wstring& name);

    const std::wstring& ScenarioPath() const { return m_files.ScenarioPath(); }
    // Writes the scenario (also to release held calls); false when the file
    // cannot be written.
    bool SetScenario(const std::string& text) const;
    void ClearLog() const { m_files.ClearLog(); }
    std::vector<QbSimCall> ReadLog() const { return m_files.ReadLog(); }
    // The log lines of one function, in call order (held calls appear when
    // they return; their start is a "Hold" line with function=<name>).
    std::vector<QbSimCall> Calls(const std::string& function) const { return m_files.Calls(function); }
    // Waits up to milliseconds for a held call of the function to start;
    // true when one has.
    bool WaitForHold(const std::string& function, DWORD milliseconds) const;

private:
    CQbSimControl m_files;
};
