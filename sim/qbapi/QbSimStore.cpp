/*
 * Keeps a simulated printer's files on disk beside its scenario path: whole-file read and write
 * helpers, a state file of named counters, an append-only call log and a lock shared across
 * processes. Callers take a CQbSimLock on the store before a read-modify-write of the state, so
 * that processes sharing one scenario path see each other's counts in order. The state's first
 * line names a hash of the scenario text it was written for. The counters are used only when that
 * hash matches the current text, so editing the scenario resets them.
 */
#include "QbSimStore.h"
#include <cstdlib>
#include <cwctype>

namespace {

// Xors each byte into the hash and multiplies by a fixed constant, wrapping at 64 bits; the
// default seed starts a fresh hash.
unsigned long long Fnv1a(const void* data, size_t size, unsigned long long hash = 1469598103934665603ull)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex16(unsigned long long value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit, four bits at a time, so 0x1F gives "000000000000001f".
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[i] = digits[value & 0xF];
    return text;
}

std::string HashText(const std::string& text)
{
    return Hex16(Fnv1a(text.data(), text.size()));
}

} // namespace

std::string QbSimLineKey(int line)
{
    return "line:" + std::to_string(line);
}

CQbSimStore::CQbSimStore(const std::wstring& scenarioPath) : m_scenario(scenarioPath) {}

std::wstring CQbSimStore::PathFromEnvironment(const SimScenarioFile& file)
{
    WCHAR buf[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(file.variable, buf, MAX_PATH);
    // Zero means the variable is unset or empty. A value that does not fit makes the call return
    // the size it needs, at least MAX_PATH, and also falls back to the default.
    if (n > 0 && n < MAX_PATH)
        return buf;
    return file.defaultPath;
}

bool CQbSimStore::ReadFileBytes(const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buf[4096];
    DWORD got = 0;
    bool ok = true;
    // Reads 4096-byte chunks until ReadFile reports zero bytes at end of file; after a failed
    // read, the bytes read so far stay in bytes.
    for (;;) {
        if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buf, got);
    }
    CloseHandle(h);
    return ok;
}

bool CQbSimStore::WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS creates or truncates the file, and leaving out FILE_SHARE_WRITE keeps other
    // writers out while it is open.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
}

std::string CQbSimStore::ReadScenario() const
{
    std::string text;
    // A missing file leaves the text empty, which callers take as no scenario.
    ReadFileBytes(m_scenario, text);
    return text;
}

// State file: "scenario <hash>" then "<key> <count>" lines.
std::map<std::string, int> CQbSimStore::ReadState(const std::string& scenarioText) const
{
    std::map<std::string, int> state;
    std::string text;
    if (!ReadFileBytes(StatePath(), text))
        return state;
    // A state file written for other scenario text carries a different hash, so its counters are
    // dropped.
    const std::string header = "scenario " + HashText(scenarioText) + "\n";
    if (text.compare(0, header.size(), header) != 0)
        return state;
    size_t pos = header.size();
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // Splits at the last space, so a key may itself hold spaces: "line:3 2" sets
        // state["line:3"] to 2. A line without a space is skipped.
        const size_t blank = line.rfind(' ');
        if (blank != std::string::npos)
            state[line.substr(0, blank)] = std::atoi(line.c_str() + blank + 1);
        // Moving past the newline ends the loop on a trailing newline without adding an empty
        // entry.
        pos = end + 1;
    }
    return state;
}

void CQbSimStore::WriteState(const std::string& scenarioText, const std::map<std::string, int>& state) const
{
    std::string text = "scenario " + HashText(scenarioText) + "\n";
    // The map's ordering writes the lines sorted by key.
    for (const auto& kv : state)
        text += kv.first + " " + std::to_string(kv.second) + "\n";
    WriteFileBytes(StatePath(), text);
}

void CQbSimStore::AppendLog(const std::string& line) const
{
    // FILE_APPEND_DATA puts each write at the end, and OPEN_ALWAYS creates the log when it is
    // missing; failures are not reported.
    HANDLE h = CreateFileW(LogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

std::string CQbSimStore::ReadLog() const
{
    std::string text;
    ReadFileBytes(LogPath(), text);
    return text;
}

CQbSimLock::CQbSimLock(const CQbSimStore& store)
{
    // One mutex per scenario file, so test programs with their own files
    // never wait for each other.
    std::wstring upper = store.ScenarioPath();
    // Upper-cased so that two spellings of one path that differ only in case share a mutex.
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    const std::string hash = Hex16(Fnv1a(upper.data(), upper.size() * sizeof(wchar_t)));
    // The Local prefix scopes the mutex name to the current session.
    const std::wstring name = L"Local\\IkwQbSim-" + std::wstring(hash.begin(), hash.end());
    m_hMutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (m_hMutex)
        WaitForSingleObject(m_hMutex, INFINITE); // an abandoned mutex is ours too
}

CQbSimLock::~CQbSimLock()
{
    if (m_hMutex) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
    }
}
