#include "PgSimScenario.h"
#include "QbSimScenario.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Base 0 accepts decimal, 0x hex and leading-zero octal: "0x10" gives 16 and "010" gives 8. A
// leading minus is rejected because strtoull would wrap it. The whole token must be consumed, and
// "4294967296" fails as over 32 bits.
bool ParseDword(const std::string& token, DWORD& value)
{
    if (token.empty() || token[0] == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(token.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(v);
    return true;
}

// Little-endian values of a width (2 or 4 bytes) from tokens.
bool ParseValues(const std::vector<std::string>& tokens, size_t first, int width, std::string& bytes)
{
    for (size_t i = first; i < tokens.size(); ++i) {
        DWORD v = 0;
        if (!ParseDword(tokens[i], v) || (width == 2 && v > 0xFFFF))
            return false;
        for (int b = 0; b < width; ++b)
            bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
    }
    // With no value tokens the loop does nothing, yet the call still fails. "dword 1 0x200" gives
    // bytes 01 00 00 00 00 02 00 00.
    return first < tokens.size();
}

// Only A-Z are lowered, so case is ignored only for ASCII letters.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

bool CPgSimScenario::Parse(const std::string& text)
{
    *this = CPgSimScenario();
    std::string error;
    const bool parsed = CQbSimScenario::ForEachLine(
        text,
        [this](const std::vector<std::string>& tokens, int, std::string& reason) {
            // The line's reason goes back to ForEachLine, which reports it through error.
            const bool ok = ParseLine(tokens);
            reason = m_error;
            return ok;
        },
        error);
    m_error = error;
    return parsed;
}

// The returned reference is valid only until a later call adds a new job, because emplace_back may
// move the vector.
PgSimJob& CPgSimScenario::JobEntry(DWORD id)
{
    for (PgSimJob& job : m_jobs)
        if (job.id == id)
            return job;
    m_jobs.emplace_back();
    m_jobs.back().id = id;
    return m_jobs.back();
}

bool CPgSimScenario::ParseLine(const std::vector<std::string>& tokens)
{
    const std::string& word = tokens[0];
    const size_t n = tokens.size();
    DWORD value = 0;
    if (word == "printer") {
        if (!CQbSimScenario::ParseBytes(tokens, 1, n, m_printer, m_error))
            return false;
        if (m_printer.empty()) {
            m_error = "printer needs a name";
            return false;
        }
        return true;
    }
    if (word == "valid") {
        if (n != 2 || (tokens[1] != "0" && tokens[1] != "1")) {
            m_error = "valid 0|1";
            return false;
        }
        // Without a valid line, TVMA_Test answers 1.
        m_valid = tokens[1] == "1";
        return true;
    }
    if (word == "current") {
        if (n != 2 || !ParseDword(tokens[1], m_current)) {
            m_error = "current <job>";
            return false;
        }
        return true;
    }
    if (word == "job") {
        DWORD winJob = 0;
        if (n < 3 || n > 4 || !ParseDword(tokens[1], value) || !ParseDword(tokens[2], winJob) ||
            (n == 4 && tokens[3] != "gone")) {
            m_error = "job <job> <Windows job> [gone]";
            return false;
        }
        PgSimJob& job = JobEntry(value);
        // A repeated job line for the same id updates the same entry, overwriting its Windows job
        // id and gone flag.
        job.winJob = winJob;
        job.gone = n == 4;
        // Information 3 unless an info line gives another.
        job.info.emplace(3, std::string(reinterpret_cast<const char*>(&winJob), sizeof(winJob)));
        return true;
    }
    if (word == "info")
        return ParseInfo(tokens);
    if (word == "open") {
        if (n < 2 || n > 3 || tokens[1] != "fail" ||
            (n == 3 && (tokens[2].compare(0, 7, "winjob=") != 0 || !ParseDword(tokens[2].substr(7), value)))) {
            m_error = "open fail [winjob=<Windows job>]";
            return false;
        }
        // A bare "open fail" fails every open; winjob= limits failure to that Windows job id.
        if (n == 2)
            m_openFailsAll = true;
        else
            m_openFails.push_back(value);
        return true;
    }
    if (word == "set") {
        if (n != 3 || tokens[1] != "fail" || !ParseDword(tokens[2], value)) {
            m_error = "set fail <information id>";
            return false;
        }
        m_setFails.push_back(value);
        return true;
    }
    if (word == "refuse") {
        // A bare file name, or a quoted one.
        std::string name = n == 2 ? tokens[1] : std::string();
        // A bare name is taken as it stands; a quoted one goes through ParseBytes.
        if (!name.empty() && name[0] == '"' && !CQbSimScenario::ParseBytes(tokens, 1, 2, name, m_error))
            return false;
        if (n != 2 || name.empty()) {
            m_error = "refuse <file name>";
            return false;
        }
        // Lowered here, as Refuses lowers the name it checks.
        m_refused.push_back(Lower(name));
        return true;
    }
    m_error = "unknown directive: " + word;
    return false;
}

// info <job> <id> text "..." [noterm] | dword <n>... | word <n>... | bytes <bytes>... | fail
bool CPgSimScenario::ParseInfo(const std::vector<std::string>& tokens)
{
    const size_t n = tokens.size();
    DWORD jobId = 0;
    DWORD id = 0;
    if (n < 4 || !ParseDword(tokens[1], jobId) || !ParseDword(tokens[2], id)) {
        m_error = "info <job> <id> text|dword|word|bytes|fail ...";
        return false;
    }
    const std::string& kind = tokens[3];
    std::string bytes;
    PgSimJob& job = JobEntry(jobId);
    // "fail" removes the value so reads of it fail; it still creates the job entry if none exists.
    if (kind == "fail" && n == 4) {
        job.info.erase(id);
        return true;
    }
    if (kind == "text") {
        std::string text;
        // The noterm form has six tokens, the plain form five.
        const bool noTerminator = n == 6 && tokens[5] == "noterm";
        if ((n != 5 && !noTerminator) || !CQbSimScenario::ParseBytes(tokens, 4, 5, text, m_error)) {
            m_error = "info <job> <id> text \"...\" [noterm]";
            return false;
        }
        if (!noTerminator)
            text += '\0';
        // Each byte one UTF-16 unit.
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
    } else if (kind == "dword" || kind == "word") {
        if (!ParseValues(tokens, 4, kind == "dword" ? 4 : 2, bytes)) {
            m_error = "bad " + kind + " values";
            return false;
        }
    } else if (kind == "bytes") {
        if (!CQbSimScenario::ParseBytes(tokens, 4, n, bytes, m_error))
            return false;
    } else {
        m_error = "unknown information kind: " + kind;
        return false;
    }
    // A later info line for the same job and id replaces the earlier bytes.
    job.info[id] = bytes;
    return true;
}

const PgSimJob* CPgSimScenario::FindJob(DWORD id) const
{
    for (const PgSimJob& job : m_jobs)
        if (job.id == id)
            return &job;
    return nullptr;
}

bool CPgSimScenario::OpenFails(DWORD winJob) const
{
    // A bare open fail line overrides any per-job list.
    if (m_openFailsAll)
        return true;
    for (DWORD w : m_openFails)
        if (w == winJob)
            return true;
    return false;
}

bool CPgSimScenario::SetFails(DWORD info) const
{
    for (DWORD i : m_setFails)
        if (i == info)
            return true;
    return false;
}

bool CPgSimScenario::Refuses(const std::string& fileName) const
{
    const std::string lower = Lower(fileName);
    for (const std::string& r : m_refused)
        if (r == lower)
            return true;
    return false;
}

// Information 201 for job 7 gives "201:7".
std::string PgSimStateKey(DWORD info, DWORD job)
{
    return std::to_string(info) + ":" + std::to_string(job);
}
