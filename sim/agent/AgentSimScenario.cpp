/*
 * Parses the agent scenario text line by line through CQbSimScenario::ForEachLine, filling the
 * first state, each function's result and delay, and how the switch program answers. Result and
 * Delay read those values back. Parse resets every field first, so nothing from an earlier parse
 * survives.
 */
#include "AgentSimScenario.h"
#include "QbSimScenario.h"

namespace {

bool IsFunction(const std::string& name)
{
    return name == "install" || name == "start" || name == "check" || name == "uninstall";
}

} // namespace

bool CAgentSimScenario::Parse(const std::string& text)
{
    *this = CAgentSimScenario();
    return CQbSimScenario::ForEachLine(
        text,
        [this](const std::vector<std::string>& tokens, int, std::string& reason) { return ParseLine(tokens, reason); },
        m_error);
}

bool CAgentSimScenario::ParseLine(const std::vector<std::string>& tokens, std::string& error)
{
    const size_t n = tokens.size();
    // tokens must hold at least one token, because the first is read without a check.
    const std::string& directive = tokens[0];
    int number = 0;
    if (directive == "state") {
        if (n != 2 || !CQbSimScenario::ParseInteger(tokens[1], m_state)) {
            error = "state <n>";
            return false;
        }
        return true;
    }
    if (directive == "result" || directive == "delay") {
        if (n != 3 || !IsFunction(tokens[1]) || !CQbSimScenario::ParseInteger(tokens[2], number)) {
            error = directive + " install|start|check|uninstall <n>";
            return false;
        }
        (directive == "result" ? m_results : m_delays)[tokens[1]] = number;
        return true;
    }
    if (directive == "setup") {
        // "setup answer" sets true and "setup never" sets false; any other word or token count
        // falls through to the error.
        if (n == 2 && (tokens[1] == "answer" || tokens[1] == "never")) {
            m_setupAnswers = tokens[1] == "answer";
            return true;
        }
        if (n == 3 && tokens[1] == "delay" && CQbSimScenario::ParseInteger(tokens[2], m_setupDelay))
            return true;
        error = "setup answer|never|delay <ms>";
        return false;
    }
    error = "unknown directive: " + directive;
    return false;
}

int CAgentSimScenario::Result(const std::string& function) const
{
    const auto it = m_results.find(function);
    // A function with no result line gives 0, the same as an explicit "result start 0".
    return it == m_results.end() ? 0 : it->second;
}

int CAgentSimScenario::Delay(const std::string& function) const
{
    const auto it = m_delays.find(function);
    return it == m_delays.end() ? 0 : it->second;
}
