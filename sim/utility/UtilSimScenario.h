#pragma once
// The stand-in maintenance utility library's scenario: what UtIsSupportTypeW
// answers, what the other functions return and which calls stay busy (see
// README.md). Parsed anew on every call; no state between calls.
#include "QbSimStore.h"
#include <map>
#include <set>
#include <string>

// Where the stand-in finds its scenario.
constexpr SimScenarioFile kUtilSimFile = {L"IKW_UTILSIM_SCENARIO", L"C:\\ikwsim\\utility.txt"};
// Longest time a held call waits for its "hold" line to go, in milliseconds.
constexpr DWORD kUtilSimHoldLimit = 60000;

class CUtilSimScenario
{
public:
    // Replaces the contents with the parsed text; false on the first bad line,
    // with the reason in Error().
    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

    // True for the names the library may export.
    static bool IsFunction(const std::string& name);

    // UtIsSupportTypeW's answer for a kind (0 unless a "support" line gives one).
    int SupportAnswer(int type) const;
    // Result of a function (1 unless a "return" line gives one).
    int Result(const std::string& function) const;
    // True while a "hold" line names the function: its calls wait.
    bool Holds(const std::string& function) const;
    // True when a "send" line names the function: before answering, its
    // calls send a message to every top-level window of their process.
    bool Sends(const std::string& function) const;

private:
    bool ParseLine(const std::string& word, const std::string* args, size_t count, std::string& error);

    std::map<int, int> m_support;
    std::map<std::string, int> m_results;
    std::set<std::string> m_holds;
    std::set<std::string> m_sends;
    std::string m_error;
};
