#include "InkOrderSimLog.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

const wchar_t kInkOrderSimSettingsRoot[] = L"Software\\IkwSim\\InkOrder";
const wchar_t kInkOrderSimLogValue[] = L"Log";
const wchar_t kInkOrderSimHoldValue[] = L"HoldMs";
const wchar_t kInkOrderSimCallBackValue[] = L"CallBack";
const wchar_t kInkOrderSimAnswerValue[] = L"MessageBoxAnswer";
const wchar_t kInkOrderSimExitCodeValue[] = L"ExitCode";
const wchar_t kInkOrderSimLogMutex[] = L"IkwSimInkOrderLog";

namespace {

// Lowercase digits indexed by one nibble; UnescapeInkOrderSimText accepts either case because it
// tests with isxdigit.
const char kHex[] = "0123456789abcdef";
// Appends wait this long at most for the other copies.
constexpr DWORD kLogLockMs = 5000;

// For "IKWTORDER.EXE" this gives Software\IkwSim\InkOrder\IKWTORDER.EXE, always opened under
// HKEY_CURRENT_USER.
std::wstring SettingsKey(const std::wstring& fileName)
{
    return std::wstring(kInkOrderSimSettingsRoot) + L"\\" + fileName;
}

// Gives the unescaped text after "key=", or an empty string when the line does not start with it.
std::wstring FieldText(const std::string& line, const char* key)
{
    const std::string prefix = std::string(key) + "=";
    return line.compare(0, prefix.size(), prefix) == 0 ? UnescapeInkOrderSimText(line.substr(prefix.size()))
                                                      : std::wstring();
}

bool StartsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, strlen(prefix), prefix) == 0;
}

} // namespace

std::string EscapeInkOrderSimText(const wchar_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // Going through unsigned short keeps a wchar_t unit from sign-extending; shifts 12, 8, 4
        // and 0 then always give exactly four digits.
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

std::wstring UnescapeInkOrderSimText(const std::string& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
            continue;
        }
        // A doubled backslash is checked first, so an escaped backslash followed by u0041 stays a
        // backslash plus that text instead of becoming A.
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += L'\\';
            ++i;
            continue;
        }
        // An escape needs 'u' and four more characters, hence i + 5 < size; otherwise digits stays
        // empty and the check below fails.
        const std::string digits = i + 5 < text.size() && text[i + 1] == 'u' ? text.substr(i + 2, 4) : "";
        bool ok = digits.size() == 4;
        for (char digit : digits)
            ok = ok && isxdigit(static_cast<unsigned char>(digit));
        // A malformed escape keeps the lone backslash, and the characters after it are read as
        // plain text on the next turns.
        if (!ok) {
            out += L'\\';
            continue;
        }
        out += static_cast<wchar_t>(strtoul(digits.c_str(), nullptr, 16));
        // Skips 'u' and the four digits; the loop's own ++i passes the last digit.
        i += 5;
    }
    return out;
}

// For C:\t\IKWTORDER.EXE the log is C:\t\IKWTORDER.EXE.log.
std::wstring InkOrderSimDefaultLogPath(const std::wstring& programPath)
{
    return programPath + L".log";
}

bool AppendInkOrderSimLog(const std::wstring& logPath, const std::string& lines)
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, kInkOrderSimLogMutex);
    // Waits at most 5 seconds. If the mutex could not be made or the wait fails or times out, the
    // append below still happens, only without the lock.
    const DWORD waited = lock ? WaitForSingleObject(lock, kLogLockMs) : WAIT_FAILED;
    bool written = false;
    {
        // Binary append keeps each "\n" as written. The stream closes at the end of this block,
        // before the mutex is released, so the text is in the file before another copy can append.
        std::ofstream out(logPath.c_str(), std::ios::binary | std::ios::app);
        out << lines;
        written = static_cast<bool>(out);
    }
    // WAIT_ABANDONED also gives ownership when an earlier holder died, so it must be released like
    // a normal wait.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(lock);
    if (lock)
        CloseHandle(lock);
    return written;
}

// A record is returned only once its "end" line is read, so an unfinished last record is left out;
// a missing file gives an empty vector.
std::vector<InkOrderSimRecord> ReadInkOrderSimLog(const std::wstring& logPath)
{
    std::vector<InkOrderSimRecord> records;
    std::ifstream in(logPath.c_str(), std::ios::binary);
    std::string line;
    InkOrderSimRecord current;
    bool open = false;
    while (std::getline(in, line)) {
        if (StartsWith(line, "record pid=")) {
            current = InkOrderSimRecord();
            // 11 is the length of "record pid=".
            current.pid = static_cast<DWORD>(strtoul(line.c_str() + 11, nullptr, 10));
            open = true;
        } else if (open && line == "end") {
            records.push_back(current);
            open = false;
        } else if (open) {
            if (StartsWith(line, "program="))
                current.program = FieldText(line, "program");
            else if (StartsWith(line, "command="))
                current.command = FieldText(line, "command");
            else if (StartsWith(line, "argfile="))
                current.argFile = FieldText(line, "argfile");
            else if (StartsWith(line, "argpath="))
                current.argPath = FieldText(line, "argpath");
            else if (StartsWith(line, "argbytes="))
                current.argBytes = strtoll(line.c_str() + 9, nullptr, 10);
            else if (StartsWith(line, "argtext="))
                current.argText = FieldText(line, "argtext");
        } else if (StartsWith(line, "event pid=")) {
            char* rest = nullptr;
            const DWORD pid = static_cast<DWORD>(strtoul(line.c_str() + 10, &rest, 10));
            // "event pid=42 done" gives pid 42 and the text "done"; without a space after the
            // digits the text is empty.
            const std::string text = rest && *rest == ' ' ? std::string(rest + 1) : std::string();
            // The search runs from the back, so when a pid repeats the event goes to that pid's
            // newest record; an event with no matching record is dropped.
            for (auto record = records.rbegin(); record != records.rend(); ++record) {
                if (record->pid == pid) {
                    record->events.push_back(UnescapeInkOrderSimText(text));
                    break;
                }
            }
        }
    }
    return records;
}

// An empty prefix matches any event, but a record with no events still gives false.
bool HasInkOrderSimEvent(const InkOrderSimRecord& record, const std::wstring& prefix)
{
    for (const std::wstring& event : record.events) {
        if (event.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// Polls every 20 ms and returns the last read even after the timeout, so callers must check the
// count themselves. The unsigned subtraction keeps the timeout correct across a GetTickCount wrap.
std::vector<InkOrderSimRecord> WaitForInkOrderSimLog(const std::wstring& logPath, size_t count,
                                                     const std::wstring& lastEvent, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<InkOrderSimRecord> records = ReadInkOrderSimLog(logPath);
        // Only the last record is checked for lastEvent; earlier records need not have it.
        const bool enough = records.size() >= count &&
                            (lastEvent.empty() || (!records.empty() && HasInkOrderSimEvent(records.back(), lastEvent)));
        if (enough || GetTickCount() - start >= timeoutMs)
            return records;
        Sleep(20);
    }
}

bool SetInkOrderSimDword(const std::wstring& fileName, const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    // Creates the key, and any missing parents, when absent.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                     ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

bool SetInkOrderSimString(const std::wstring& fileName, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminator, as REG_SZ data requires.
    const bool set = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

DWORD GetInkOrderSimDword(const std::wstring& fileName, const wchar_t* name, DWORD defaultValue)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // A missing key, a missing value or a value that is not a DWORD all give defaultValue.
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return defaultValue;
    return value;
}

std::wstring GetInkOrderSimString(const std::wstring& fileName, const wchar_t* name)
{
    // The buffer holds 2 × MAX_PATH units. A longer value makes RegGetValueW fail, and the result
    // is then empty.
    wchar_t value[MAX_PATH * 2] = L"";
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    return value;
}

void ClearInkOrderSimSettings(const std::wstring& fileName)
{
    // RegDeleteTreeW removes the values and subkeys but leaves the key itself, which RegDeleteKeyW
    // then deletes. Errors are ignored, so clearing a copy that was never set does nothing.
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str());
}
