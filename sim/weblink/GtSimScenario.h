#pragma once
// The stand-in web-link module's scenario: the address it gives per category
// (see README.md). Parsed anew on every call; no state between calls.
#include "QbSimStore.h"
#include <map>
#include <string>
#include <vector>

// Where the stand-in finds its scenario.
constexpr SimScenarioFile kGtSimFile = {L"IKW_GTSIM_SCENARIO", L"C:\\ikwsim\\weblink.txt"};

class CGtSimScenario
{
public:
    // Replaces the contents with the parsed text; false on the first bad line,
    // with the reason in Error().
    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

    // The address (UTF-8) of a category; false when the scenario gives none.
    bool Address(int category, std::string& address) const;
    // A length that GT_GetURLW reports instead of the address's own (for
    // "url <category> length <n>"); false when none is given.
    bool ReportedLength(int category, int& length) const;

private:
    bool ParseLine(const std::vector<std::string>& tokens, std::string& error);

    std::map<int, std::string> m_addresses;
    std::map<int, int> m_lengths;
    std::string m_error;
};
