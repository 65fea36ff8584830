#pragma once
// What a test or demo uses to drive a stand-in (the simulated printer, the
// progress, utility, web-link and status-agent stand-ins): writes its
// scenario (restarting its queues and counters), points this process and the
// processes it starts at it, and reads back the call log. Every stand-in
// keeps its files in the simulated printer's way (CQbSimStore); only the
// variable that names the scenario and its default path differ.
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

class CSimControl
{
public:
    explicit CSimControl(const std::wstring& scenarioPath);

    // A fresh folder "C:\ikwsim\<name>-<process id>" for this process's
    // scenario of the stand-in, named in the stand-in's variable so that the
    // stand-in loaded here and every process started from here use it; the
    // file keeps the default path's name; the log starts empty.
    static CSimControl ForThisProcess(const SimScenarioFile& file, const std::wstring& name);

    const std::wstring& ScenarioPath() const { return m_store.ScenarioPath(); }
    // Writes the scenario and forgets what earlier calls consumed or changed;
    // false when the file cannot be written.
    bool SetScenario(const std::string& text) const;
    // Writes the scenario and keeps the state file: what calls changed stays
    // where a stand-in's state does not belong to one scenario text (the
    // progress library's).
    bool UpdateScenario(const std::string& text) const;
    void ClearLog() const;
    // SetScenario and then ClearLog: the start of a case, whose log holds
    // only the calls made after it.
    bool StartScenario(const std::string& text) const;
    std::vector<QbSimCall> ReadLog() const;
    // Uses so far of the counted action ("times=N") on that line (1-based)
    // of the scenario as it is now: a delayed call has begun its delay once
    // its use is counted.
    int UsesOfLine(int line) const;
    // The log lines of one function (or program), in call order.
    std::vector<QbSimCall> Calls(const std::string& function) const;

    // Parses one log line; false when it has not the log's shape.
    static bool ParseLogLine(const std::string& line, QbSimCall& call);

private:
    CQbSimStore m_store;
};
