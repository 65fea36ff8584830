/*
 * Parses "url <category> <address>" and "url <category> length <n>" lines into two separate
 * per-category maps that Address and ReportedLength look up. A category may have both an address
 * and a reported length, and a later line for a category replaces an earlier one.
 */
#include "GtSimScenario.h"
#include "QbSimScenario.h"

bool CGtSimScenario::Parse(const std::string& text)
{
    *this = CGtSimScenario();
    return CQbSimScenario::ForEachLine(
        text,
        [this](const std::vector<std::string>& tokens, int, std::string& reason) { return ParseLine(tokens, reason); },
        m_error);
}

bool CGtSimScenario::ParseLine(const std::vector<std::string>& tokens, std::string& error)
{
    const size_t n = tokens.size();
    int category = 0;
    // A url line needs a category and at least one more token; a line of any other directive gets
    // a message naming that directive.
    if (tokens[0] != "url" || n < 3 || !CQbSimScenario::ParseInteger(tokens[1], category)) {
        error = tokens[0] == "url" ? "url <category> <address>|length <n>" : "unknown directive: " + tokens[0];
        return false;
    }
    // The word length in third place makes a reported length: "url 3 length 40" stores 40 for
    // category 3 and needs exactly four tokens.
    if (tokens[2] == "length") {
        int length = 0;
        if (n != 4 || !CQbSimScenario::ParseInteger(tokens[3], length)) {
            error = "url <category> length <n>";
            return false;
        }
        m_lengths[category] = length;
        return true;
    }
    std::string address;
    if (!CQbSimScenario::ParseBytes(tokens, 2, n, address, error))
        return false;
    m_addresses[category] = address;
    return true;
}

bool CGtSimScenario::Address(int category, std::string& address) const
{
    const auto it = m_addresses.find(category);
    if (it == m_addresses.end())
        return false;
    address = it->second;
    return true;
}

bool CGtSimScenario::ReportedLength(int category, int& length) const
{
    const auto it = m_lengths.find(category);
    if (it == m_lengths.end())
        return false;
    length = it->second;
    return true;
}
