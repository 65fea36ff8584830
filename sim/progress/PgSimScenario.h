#pragma once
// The stand-in progress library's scenario: the interface's jobs and what it
// answers about them (see README.md). Parsed anew on every call; this class
// keeps no state between calls.
#include "QbSimStore.h"
#include <windows.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Where the stand-in finds its scenario.
constexpr SimScenarioFile kPgSimFile = {L"IKW_PGSIM_SCENARIO", L"C:\\ikwsim\\progress.txt"};
// The state file belongs to the scenario path, not to one scenario text, so a
// test may change the scenario while the meter runs without losing it.
#define IKW_PGSIM_STATE_KEY "progress"

// Key of the state file for what sets of an information id (203 wait flags
// settled, 201 last command, 202 last delete reason) left for a job.
std::string PgSimStateKey(DWORD info, DWORD job);

// One job of the interface.
struct PgSimJob
{
    DWORD id = 0;      // the interface's job id
    DWORD winJob = 0;  // its Windows job id (information 3)
    bool gone = false; // TVMA_TestJob answers 0
    // Job information by id: the bytes a read delivers; absent: the read fails.
    std::map<DWORD, std::string> info;
};

class CPgSimScenario
{
public:
    // Replaces the contents with the parsed text; false on the first bad line,
    // with the reason in Error().
    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

    // Empty when any printer name is accepted.
    const std::string& Printer() const { return m_printer; }
    bool Valid() const { return m_valid; }
    DWORD CurrentJob() const { return m_current; }
    const PgSimJob* FindJob(DWORD id) const;
    // True when TVMA_Open fails for this Windows job id.
    bool OpenFails(DWORD winJob) const;
    bool SetFails(DWORD info) const;
    // True when the build of this file name (case ignored) refuses to load.
    bool Refuses(const std::string& fileName) const;

private:
    bool ParseLine(const std::vector<std::string>& tokens);
    bool ParseInfo(const std::vector<std::string>& tokens);
    PgSimJob& JobEntry(DWORD id);

    std::string m_printer;
    bool m_valid = true;
    DWORD m_current = 0;
    std::vector<PgSimJob> m_jobs;
    bool m_openFailsAll = false;
    std::vector<DWORD> m_openFails;
    std::vector<DWORD> m_setFails;
    std::vector<std::string> m_refused;
    std::string m_error;
};
