#include "SimControl.h"
#include <cstdlib>

namespace {

std::vector<std::string> SplitOutsideQuotes(const std::string& line)
{
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        // Quote characters stay in the token, and runs of spaces give no empty tokens: a x="b c" d
        // gives a, x="b c" and d.
        if (c == ' ' && !quoted) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

int HexValue(char c)
{
    // Any character that is not a hexadecimal digit counts as 0.
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : 0;
}

// A quoted log value back to its bytes.
std::string Unquote(const std::string& value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string text;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // Each \xHH pair becomes one byte, reversing simtext::Quote: "a\x22b" in quotes gives a"b.
        if (value[i] == '\\' && value[i + 1] == 'x' && i + 3 < value.size()) {
            text += static_cast<char>(HexValue(value[i + 2]) * 16 + HexValue(value[i + 3]));
            i += 3;
        } else {
            text += value[i];
        }
    }
    return text;
}

std::string Find(const std::vector<std::pair<std::string, std::string>>& list, const std::string& key)
{
    // The first match wins; an absent key and an empty value both give an empty string.
    for (const auto& kv : list)
        if (kv.first == key)
            return Unquote(kv.second);
    return std::string();
}

} // namespace

std::string QbSimCall::Arg(const std::string& key) const
{
    return Find(args, key);
}

std::string QbSimCall::Detail(const std::string& key) const
{
    return Find(details, key);
}

int QbSimCall::Result() const
{
    // atoi gives 0 for text that is not a number.
    return std::atoi(result.c_str());
}

CSimControl::CSimControl(const std::wstring& scenarioPath) : m_store(scenarioPath) {}

CSimControl CSimControl::ForThisProcess(const SimScenarioFile& file, const std::wstring& name)
{
    const std::wstring root = L"C:\\ikwsim";
    // The process id keeps parallel test processes apart. The default C:\ikwsim\qbapi.txt with
    // name test and id 1234 gives C:\ikwsim\test-1234\qbapi.txt.
    const std::wstring folder = root + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    // Failures, such as folders that already exist, are ignored.
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring defaultPath = file.defaultPath;
    // substr from the last backslash keeps the backslash in front of the file name.
    const std::wstring path = folder + defaultPath.substr(defaultPath.find_last_of(L'\\'));
    // Processes started later inherit this environment, so they find the same file.
    SetEnvironmentVariableW(file.variable, path.c_str());
    CSimControl control(path);
    // Removes a log left by an earlier process that had the same id.
    control.ClearLog();
    return control;
}

bool CSimControl::SetScenario(const std::string& text) const
{
    CQbSimLock lock(m_store);
    // Deleting the state restarts the counters even when the new text equals the old one, which
    // the hash in the state file alone would not do.
    DeleteFileW(m_store.StatePath().c_str());
    return CQbSimStore::WriteFileBytes(m_store.ScenarioPath(), text);
}

bool CSimControl::UpdateScenario(const std::string& text) const
{
    CQbSimLock lock(m_store);
    return CQbSimStore::WriteFileBytes(m_store.ScenarioPath(), text);
}

int CSimControl::UsesOfLine(int line) const
{
    CQbSimLock lock(m_store);
    // Scenario and state are read under one lock, so the counts belong to the text that was read.
    const std::map<std::string, int> state = m_store.ReadState(m_store.ReadScenario());
    const auto it = state.find(QbSimLineKey(line));
    return it == state.end() ? 0 : it->second;
}

void CSimControl::ClearLog() const
{
    CQbSimLock lock(m_store);
    DeleteFileW(m_store.LogPath().c_str());
}

bool CSimControl::ParseLogLine(const std::string& line, QbSimCall& call)
{
    const std::vector<std::string> tokens = SplitOutsideQuotes(line);
    // A pid, a tid, a function, "->" and a result are the least a line can have.
    if (tokens.size() < 5)
        return false;
    call = QbSimCall();
    call.pid = std::strtoul(tokens[0].c_str(), nullptr, 10);
    call.tid = std::strtoul(tokens[1].c_str(), nullptr, 10);
    call.function = tokens[2];
    size_t i = 3;
    // Every token before "->" must be key=value; the values keep their quotes.
    for (; i < tokens.size() && tokens[i] != "->"; ++i) {
        const size_t eq = tokens[i].find('=');
        if (eq == std::string::npos)
            return false;
        call.args.emplace_back(tokens[i].substr(0, eq), tokens[i].substr(eq + 1));
    }
    // Fails when there is no "->" or nothing after it.
    if (i + 1 >= tokens.size())
        return false;
    call.result = tokens[++i];
    // For 12 34 QbOpen name="p" -> 0 handle=0x1, the result is "0" and handle=0x1 becomes a
    // detail.
    for (++i; i < tokens.size(); ++i) {
        const size_t eq = tokens[i].find('=');
        if (eq == std::string::npos)
            call.details.emplace_back(tokens[i], std::string()); // "raise access", "raise exception 0x..."
        else
            call.details.emplace_back(tokens[i].substr(0, eq), tokens[i].substr(eq + 1));
    }
    return true;
}

bool CSimControl::StartScenario(const std::string& text) const
{
    const bool written = SetScenario(text);
    // The log is cleared after the state is reset, and each step takes its own lock.
    ClearLog();
    return written;
}

std::vector<QbSimCall> CSimControl::ReadLog() const
{
    std::string text;
    {
        CQbSimLock lock(m_store);
        text = m_store.ReadLog();
    }
    std::vector<QbSimCall> calls;
    size_t pos = 0;
    // Lines that do not have the log's shape are skipped.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        QbSimCall call;
        if (ParseLogLine(text.substr(pos, end - pos), call))
            calls.push_back(call);
        pos = end + 1;
    }
    return calls;
}

std::vector<QbSimCall> CSimControl::Calls(const std::string& function) const
{
    std::vector<QbSimCall> found;
    // The function name must match exactly, case included, and the log's order is kept.
    for (const QbSimCall& c : ReadLog())
        if (c.function == function)
            found.push_back(c);
    return found;
}
