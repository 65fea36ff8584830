#include "UtilSimScenario.h"
#include "QbSimScenario.h"

namespace {

// The nine names that the directives accept; return rejects UtIsSupportTypeW, which answers
// through support lines instead.
const char* const kFunctions[] = {
    "UtIsSupportTypeW",          "UtInkReplacementW", "UtSetupfromIkwW", "WndInkReplacementW", "WndMethodPaperJamW",
    "UtPrintNozzleTestPatternW", "UtCleanHeadW",      "UtAlignGapW",     "UtAutoCleanHeadW",
};

} // namespace

bool CUtilSimScenario::IsFunction(const std::string& name)
{
    for (const char* function : kFunctions)
        if (name == function)
            return true;
    return false;
}

bool CUtilSimScenario::Parse(const std::string& text)
{
    *this = CUtilSimScenario();
    return CQbSimScenario::ForEachLine(
        text,
        [this](const std::vector<std::string>& tokens, int, std::string& reason) {
            // The first token is the directive word and the rest go on as a pointer and count, so
            // "hold UtCleanHeadW" gives count 1.
            return ParseLine(tokens[0], tokens.data() + 1, tokens.size() - 1, reason);
        },
        m_error);
}

bool CUtilSimScenario::ParseLine(const std::string& word, const std::string* args, size_t count, std::string& error)
{
    if (word == "support") {
        int type = 0, answer = 0;
        if (count != 2 || !CQbSimScenario::ParseInteger(args[0], type) ||
            !CQbSimScenario::ParseInteger(args[1], answer)) {
            error = "support <type> <answer>";
            return false;
        }
        // A later support line for the same type overwrites the earlier one: "support 3 1" then
        // "support 3 0" leaves 0.
        m_support[type] = answer;
        return true;
    }
    if (word == "return") {
        int result = 0;
        if (count != 2 || !IsFunction(args[0]) || args[0] == "UtIsSupportTypeW" ||
            !CQbSimScenario::ParseInteger(args[1], result)) {
            error = "return <function other than UtIsSupportTypeW> <result>";
            return false;
        }
        m_results[args[0]] = result;
        return true;
    }
    if (word == "hold") {
        if (count != 1 || !IsFunction(args[0])) {
            error = "hold <function>";
            return false;
        }
        m_holds.insert(args[0]);
        return true;
    }
    if (word == "send") {
        if (count != 1 || !IsFunction(args[0])) {
            error = "send <function>";
            return false;
        }
        m_sends.insert(args[0]);
        return true;
    }
    error = "unknown directive: " + word;
    return false;
}

int CUtilSimScenario::SupportAnswer(int type) const
{
    const auto it = m_support.find(type);
    return it == m_support.end() ? 0 : it->second;
}

int CUtilSimScenario::Result(const std::string& function) const
{
    const auto it = m_results.find(function);
    // A function with no return line answers 1, so UtCleanHeadW without one returns 1.
    return it == m_results.end() ? 1 : it->second;
}

bool CUtilSimScenario::Holds(const std::string& function) const
{
    return m_holds.count(function) != 0;
}

bool CUtilSimScenario::Sends(const std::string& function) const
{
    return m_sends.count(function) != 0;
}
