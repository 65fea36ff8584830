/*
 * Serves both the recording program and the tests that inspect it. A started copy finds its own
 * path, its command line and its /FU argument file. It writes them as one block of escaped
 * key=value lines between "record pid=" and "end", appended to its log under a named mutex shared
 * by all copies. Later "event pid=" lines add events to that copy's record. Per-copy settings live
 * under the current user's registry, in a key named by the copy's file name, optionally below a
 * group taken from an environment variable. The reading side rebuilds records from the log,
 * attaches events to the last record of the same process, and polls until enough records have
 * arrived.
 */
#include "RecorderLog.h"
#include <tlhelp32.h>
#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <fstream>

// Settings keys sit below this path under HKEY_CURRENT_USER, followed by the settings name.
const wchar_t kRecorderSettingsRoot[] = L"Software\\IkwSim\\Recorder";
const wchar_t kRecorderGroupVariable[] = L"IKW_RECORDER_GROUP";
const wchar_t kRecorderLogValue[] = L"Log";
const wchar_t kRecorderExitCodeValue[] = L"ExitCode";
const wchar_t kRecorderStayValue[] = L"StayMs";
const wchar_t kRecorderDeleteValue[] = L"DeleteArgFile";
const wchar_t kRecorderLogMutex[] = L"IkwSimRecorderLog";

namespace {

const char kHex[] = "0123456789abcdef";
// Bound of the wait for another copy's append.
constexpr DWORD kLogLockWait = 10000;

std::wstring SettingsKey(const std::wstring& fileName)
{
    return std::wstring(kRecorderSettingsRoot) + L"\\" + fileName;
}

// The value of the first /FU token (key case ignored) standing outside
// double quotes: the text between the quotes that follow it. Written here
// rather than taken from the package, so that the recording program links
// nothing of it and starts and ends like a plain program (no window station,
// no desktop).
std::wstring ArgFileOption(LPCWSTR command)
{
    bool inQuotes = false;
    // Quoted stretches are skipped, so a /FU inside a quoted path does not count.
    for (LPCWSTR at = command; *at; ++at) {
        if (*at == L'"') {
            inQuotes = !inQuotes;
            continue;
        }
        // The letter test after FU keeps options such as /FUX from matching, while /fu and /Fu
        // both match.
        if (inQuotes || at[0] != L'/' || CompareStringOrdinal(at + 1, 2, L"FU", 2, TRUE) != CSTR_EQUAL ||
            iswalpha(at[3]))
            continue;
        // The value is the text between the next two quotes after the option, even when other text
        // comes before them. prog /fu "C:\a b.txt" /x gives C:\a b.txt, and a missing closing
        // quote gives an empty value.
        LPCWSTR open = wcschr(at + 3, L'"');
        LPCWSTR close = open ? wcschr(open + 1, L'"') : nullptr;
        return close ? std::wstring(open + 1, close) : std::wstring();
    }
    return std::wstring();
}

bool ReadFileBytes(const std::wstring& path, std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // Files of 16 MiB or more count as unreadable; the size is read first so that one ReadFile
    // call gets everything.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 16 * 1024 * 1024;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD done = 0;
        // An empty file succeeds without a read.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

} // namespace

std::string EscapeRecorderText(const wchar_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned unit = static_cast<unsigned short>(text[i]);
        if (unit == '\\') {
            out += "\\\\";
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(unit >> shift) & 0xF];
        }
    }
    return out;
}

std::wstring UnescapeRecorderText(const std::string& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            // Plain bytes widen one to one; the escaper leaves only printable ASCII unescaped.
            out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += L'\\';
            ++i;
            continue;
        }
        // "\u" and exactly four hexadecimal digits.
        const std::string digits = i + 5 < text.size() && text[i + 1] == 'u' ? text.substr(i + 2, 4) : "";
        bool ok = digits.size() == 4;
        for (char digit : digits)
            ok = ok && isxdigit(static_cast<unsigned char>(digit));
        // A backslash that starts no valid escape is kept as itself, and the next character is
        // read normally.
        if (!ok) {
            out += L'\\';
            continue;
        }
        const unsigned unit = static_cast<unsigned>(strtoul(digits.c_str(), nullptr, 16));
        out += static_cast<wchar_t>(unit);
        i += 5;
    }
    return out;
}

std::wstring RecorderDefaultLogPath(const std::wstring& programPath)
{
    return programPath + L".log";
}

std::wstring RecorderOwnPath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // GetModuleFileNameW returns the buffer size when it cuts the path short, so the buffer
        // doubles until the length fits below its size.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

std::wstring RecorderSettingsName(const std::wstring& programPath)
{
    const std::wstring fileName = programPath.substr(programPath.find_last_of(L'\\') + 1);
    wchar_t group[MAX_PATH] = L"";
    const DWORD length = GetEnvironmentVariableW(kRecorderGroupVariable, group, MAX_PATH);
    // With group g set, C:\x\tool.exe gives g\tool.exe, so groups keep separate settings for
    // copies with the same file name. An unset or too long variable gives the plain file name.
    return length > 0 && length < MAX_PATH ? std::wstring(group) + L"\\" + fileName : fileName;
}

std::wstring RecorderLogPath(const std::wstring& settingsName, const std::wstring& programPath)
{
    const std::wstring log = GetRecorderString(settingsName, kRecorderLogValue);
    // An empty or missing Log setting falls back to the program's path with .log appended.
    return log.empty() ? RecorderDefaultLogPath(programPath) : log;
}

RecorderRecord RecordOwnStart()
{
    RecorderRecord record;
    record.pid = GetCurrentProcessId();
    record.program = RecorderOwnPath();
    record.command = GetCommandLineW();
    record.argFile = ArgFileOption(record.command.c_str());
    if (record.argFile.empty())
        return record;
    std::wstring path = record.argFile;
    std::vector<BYTE> bytes;
    // The path is tried as given first.
    bool read = ReadFileBytes(path, bytes);
    // A bare name lies in the temporary folder, as the package's readers
    // take it.
    if (!read && record.argFile.find(L'\\') == std::wstring::npos) {
        WCHAR folder[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        // GetTempPathW returns the length without the terminator, or the size it needs when the
        // buffer is too small; in that case, or on failure, the current folder is used.
        path = std::wstring(length && length <= MAX_PATH ? folder : L".\\") + record.argFile;
        read = ReadFileBytes(path, bytes);
    }
    if (!read)
        return record;
    // argPath and argBytes are set only when a file was read.
    record.argPath = path;
    record.argBytes = static_cast<long long>(bytes.size());
    // The bytes are taken as UTF-16 units, so an odd last byte is dropped from argText: 7 bytes
    // give 3 units while argBytes stays 7.
    record.argText.assign(bytes.size() / sizeof(wchar_t), L'\0');
    if (!record.argText.empty())
        CopyMemory(&record.argText[0], bytes.data(), record.argText.size() * sizeof(wchar_t));
    return record;
}

std::string FormatRecorderRecord(const RecorderRecord& record)
{
    std::string lines = "record pid=" + std::to_string(record.pid) + "\n";
    lines += "program=" + EscapeRecorderText(record.program.c_str(), record.program.size()) + "\n";
    lines += "command=" + EscapeRecorderText(record.command.c_str(), record.command.size()) + "\n";
    lines += "argfile=" + EscapeRecorderText(record.argFile.c_str(), record.argFile.size()) + "\n";
    lines += "argpath=" + EscapeRecorderText(record.argPath.c_str(), record.argPath.size()) + "\n";
    lines += "argbytes=" + std::to_string(record.argBytes) + "\n";
    // argtext and argdeleted are written only for a file that was read.
    if (record.argBytes >= 0) {
        lines += "argtext=" + EscapeRecorderText(record.argText.c_str(), record.argText.size()) + "\n";
        lines += std::string("argdeleted=") + (record.argDeleted ? "1" : "0") + "\n";
    }
    // The end line marks a complete block; ReadRecorderLog keeps no block without one.
    return lines + "end\n";
}

bool AppendRecorderLog(const std::wstring& logPath, const std::string& lines)
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, kRecorderLogMutex);
    // When the mutex cannot be created or the wait times out, the append still happens, without
    // owning the mutex.
    const DWORD waited = lock ? WaitForSingleObject(lock, kLogLockWait) : WAIT_FAILED;
    bool written = false;
    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        written =
            WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &done, nullptr) && done == lines.size();
        CloseHandle(file);
    }
    // The mutex is released only when the wait gave ownership; an abandoned mutex is owned as
    // well.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(lock);
    if (lock)
        CloseHandle(lock);
    // True only when every byte was written.
    return written;
}

bool AppendRecorderEvent(const std::wstring& logPath, const std::wstring& event)
{
    // One line per event, outside any block, tied to its process by the process id.
    return AppendRecorderLog(logPath, "event pid=" + std::to_string(GetCurrentProcessId()) + " " +
                                          EscapeRecorderText(event.c_str(), event.size()) + "\n");
}

std::vector<RecorderRecord> ReadRecorderLog(const std::wstring& logPath)
{
    std::vector<RecorderRecord> records;
    std::ifstream in(logPath.c_str(), std::ios::binary);
    if (!in)
        return records;
    std::string line;
    RecorderRecord record;
    bool open = false;
    while (std::getline(in, line)) {
        // A new record line starts over and drops any open block that never reached its end line.
        if (line.compare(0, 11, "record pid=") == 0) {
            record = RecorderRecord();
            record.pid = static_cast<DWORD>(strtoul(line.c_str() + 11, nullptr, 10));
            open = true;
            continue;
        }
        if (!open) {
            // An event belongs to the last record of its process.
            if (line.compare(0, 10, "event pid=") != 0)
                continue;
            char* rest = nullptr;
            const DWORD pid = static_cast<DWORD>(strtoul(line.c_str() + 10, &rest, 10));
            // The event text is what follows the space after the pid; without that space the event
            // is empty.
            const std::string text = rest && *rest == ' ' ? std::string(rest + 1) : std::string();
            // Searches from the newest record; an event whose process has no finished record yet
            // is dropped.
            for (auto earlier = records.rbegin(); earlier != records.rend(); ++earlier) {
                if (earlier->pid == pid) {
                    earlier->events.push_back(UnescapeRecorderText(text));
                    break;
                }
            }
            continue;
        }
        if (line == "end") {
            records.push_back(record);
            open = false;
            continue;
        }
        const size_t equals = line.find('=');
        // Lines without = and unknown names are ignored.
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "program")
            record.program = UnescapeRecorderText(value);
        else if (name == "command")
            record.command = UnescapeRecorderText(value);
        else if (name == "argfile")
            record.argFile = UnescapeRecorderText(value);
        else if (name == "argpath")
            record.argPath = UnescapeRecorderText(value);
        else if (name == "argbytes")
            record.argBytes = strtoll(value.c_str(), nullptr, 10);
        else if (name == "argtext")
            record.argText = UnescapeRecorderText(value);
        else if (name == "argdeleted")
            record.argDeleted = value == "1";
    }
    return records;
}

std::vector<RecorderRecord> WaitForRecorderLog(const std::wstring& logPath, size_t count, DWORD timeoutMs)
{
    return WaitForRecorderLog(logPath, count, std::wstring(), timeoutMs);
}

std::vector<RecorderRecord> WaitForRecorderLog(const std::wstring& logPath, size_t count, const std::wstring& lastEvent,
                                               DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<RecorderRecord> records = ReadRecorderLog(logPath);
        // When lastEvent is given, the newest record must also have an event that starts with it.
        const bool enough = records.size() >= count &&
                            (lastEvent.empty() || (!records.empty() && HasRecorderEvent(records.back(), lastEvent)));
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. On timeout
        // the records read so far are returned, possibly fewer than count.
        if (enough || GetTickCount() - start >= timeoutMs)
            return records;
        // Polls every 20 ms.
        Sleep(20);
    }
}

bool HasRecorderEvent(const RecorderRecord& record, const std::wstring& prefix)
{
    for (const std::wstring& event : record.events) {
        // Prefix match: an empty prefix matches any event, but a record with no events never
        // matches.
        if (event.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

bool SetRecorderDword(const std::wstring& fileName, const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    // RegCreateKeyExW creates the key, and any missing keys above it, below HKEY_CURRENT_USER.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok =
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool SetRecorderString(const std::wstring& fileName, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The stored size includes the terminating null.
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

DWORD GetRecorderDword(const std::wstring& fileName, const wchar_t* name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value);
    // RRF_RT_REG_DWORD also makes a value of another type fail, so a missing or wrongly typed
    // value gives fallback.
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return fallback;
    return value;
}

std::wstring GetRecorderString(const std::wstring& fileName, const wchar_t* name)
{
    const std::wstring key = SettingsKey(fileName);
    DWORD size = 0;
    // The first call asks only for the size in bytes, terminator included; a size below one
    // character means there is no text.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return std::wstring();
    // One extra unit of room for the terminator.
    std::vector<wchar_t> value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    return value.data();
}

void ClearRecorderSettings(const std::wstring& fileName)
{
    // Removes the settings key with its values and subkeys; errors such as a missing key are
    // ignored.
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str());
}

int RecorderCopiesRunning(const std::wstring& programPath)
{
    // Only the file name counts. It is compared without case to each process's executable name, so
    // the caller is counted too when it has that name.
    const std::wstring name = programPath.substr(programPath.find_last_of(L'\\') + 1);
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Returns 0 when no snapshot can be taken.
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    int running = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        running += lstrcmpiW(entry.szExeFile, name.c_str()) == 0 ? 1 : 0;
    CloseHandle(snapshot);
    return running;
}
