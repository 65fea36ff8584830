#pragma once
// What a test or demo uses to drive the simulated printer: writes the
// scenario (restarting its queues and counters), points this process and the
// processes it starts at it, and reads back the call log.
#include "QbSimStore.h"
#include <string>
#include <utility>
#include <vector>

// One line of the call log: "<pid> <tid> <function> <key=value>... -> <result> <key=value>...".
struct QbSimCall
{
    DWORD pid = 0;
    DWORD tid = 0;
    std::string function;
    std::vector<std::pair<std::string, std::string>> args;    // before "->"
    std::string result;                                       // a number, or "raise"
    std::vector<std::pair<std::string, std::string>> details; // after the result

    // The value of an argument or detail (quoted names unescaped); empty when absent.
    std::string Arg(const std::string& key) const;
    std::string Detail(const std::string& key) const;
    // The result as a number (0 for "raise").
    int Result() const;
};

class CQbSimControl
{
public:
    explicit CQbSimControl(const std::wstring& scenarioPath);

    // A fresh folder "C:\ikwsim\<name>-<process id>" for this process's
    // scenario, named in IKW_QBSIM_SCENARIO so that the stand-in loaded here
    // and every process started from here use it.
    static CQbSimControl ForThisProcess(const std::wstring& name);
    // The scenario path "C:\ikwsim\<name>-<process id>\<fileName>" of a
    // stand-in, its folder made and the path named in the variable.
    static std::wstring ProcessScenarioPath(const std::wstring& name, LPCWSTR fileName, LPCWSTR variable);

    const std::wstring& ScenarioPath() const { return m_store.ScenarioPath(); }
    // Writes the scenario and forgets what earlier calls consumed; false when
    // the file cannot be written.
    bool SetScenario(const std::string& text) const;
    void ClearLog() const;
    std::vector<QbSimCall> ReadLog() const;
    // The log lines of one function, in call order.
    std::vector<QbSimCall> Calls(const std::string& function) const;

    // Parses one log line; false when it has not the log's shape.
    static bool ParseLogLine(const std::string& line, QbSimCall& call);

private:
    CQbSimStore m_store;
};
