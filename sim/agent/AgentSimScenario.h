#pragma once
// The scenario of the status-agent stand-ins (see README.md): the agent's
// first state, the control library's results and delays, and how the switch
// program answers. Parsed anew on every call; no state between calls.
#include "QbSimStore.h"
#include <map>
#include <string>
#include <vector>

// Where the stand-ins find their scenario (the status-agent stand-ins share one).
constexpr SimScenarioFile kAgentSimFile = {L"IKW_AGENTSIM_SCENARIO", L"C:\\ikwsim\\agent.txt"};

class CAgentSimScenario
{
public:
    // Replaces the contents with the parsed text; false on the first bad line,
    // with the reason in Error().
    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

    // The agent's state before any call changed it (0 when not given).
    int FirstState() const { return m_state; }
    // The result of a control-library function ("install", "start", "check",
    // "uninstall"); 0 when not given.
    int Result(const std::string& function) const;
    // Milliseconds the function waits first; 0 when not given.
    int Delay(const std::string& function) const;

    // The switch program posts its answer (else it never does), after
    // SetupDelay() milliseconds.
    bool SetupAnswers() const { return m_setupAnswers; }
    int SetupDelay() const { return m_setupDelay; }

private:
    bool ParseLine(const std::vector<std::string>& tokens, std::string& error);

    int m_state = 0;
    std::map<std::string, int> m_results;
    std::map<std::string, int> m_delays;
    bool m_setupAnswers = true;
    int m_setupDelay = 0;
    std::string m_error;
};
