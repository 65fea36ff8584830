#pragma once
// The files of one simulated printer, shared by every process that loads the
// stand-in and by the tests that drive it: the scenario, its state (consumed
// status replies, counted actions) and the call log, all beside each other,
// read and written under one named mutex per scenario path.
#include <windows.h>
#include <map>
#include <string>

// Where a stand-in reads its scenario: the file that an environment variable
// names (a Windows path), else a default path. The other stand-ins keep their
// state and call log beside it as the simulated printer does.
struct SimScenarioFile
{
    LPCWSTR variable;
    LPCWSTR defaultPath;
};

// The simulated printer's (the communication library's) scenario.
constexpr SimScenarioFile kQbSimFile = {L"IKW_QBSIM_SCENARIO", L"C:\\ikwsim\\qbapi.txt"};

// Sim-specific results besides the contract's codes.
enum
{
    QBSIM_BAD_ARGUMENT = -1, // unknown kind, handle, no name or another name
    QBSIM_NO_CHANNEL = -2,   // channel id not in the scenario's list
    QBSIM_NOT_INITIALIZED = -3,
    QBSIM_BAD_SCENARIO = -90, // the scenario cannot be parsed (reason in the log)
};

// The state's key of the use count of an action line (1-based).
std::string QbSimLineKey(int line);

class CQbSimStore
{
public:
    explicit CQbSimStore(const std::wstring& scenarioPath);
    // The path that the stand-in's variable names, else its default path.
    static std::wstring PathFromEnvironment(const SimScenarioFile& file = kQbSimFile);

    const std::wstring& ScenarioPath() const { return m_scenario; }
    std::wstring StatePath() const { return m_scenario + L".state"; }
    std::wstring LogPath() const { return m_scenario + L".log"; }

    // The scenario text; empty when there is no file.
    std::string ReadScenario() const;
    // Counters of the scenario with this text; empty after the text changed.
    std::map<std::string, int> ReadState(const std::string& scenarioText) const;
    void WriteState(const std::string& scenarioText, const std::map<std::string, int>& state) const;
    void AppendLog(const std::string& line) const;
    std::string ReadLog() const;

    // Plain whole-file helpers (false when the file cannot be read or written).
    static bool ReadFileBytes(const std::wstring& path, std::string& bytes);
    static bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

private:
    std::wstring m_scenario;
};

// Holds the scenario's named mutex for its lifetime (shared across processes).
class CQbSimLock
{
public:
    explicit CQbSimLock(const CQbSimStore& store);
    ~CQbSimLock();
    CQbSimLock(const CQbSimLock&) = delete;
    CQbSimLock& operator=(const CQbSimLock&) = delete;

private:
    HANDLE m_hMutex;
};
