// The recording program: stands in for a program that the package starts.
// It appends one record of its start (its path, its command line, and the
// argument file named with /FU, byte for byte) to its log, then behaves as
// its settings say. Settings and log are chosen per copy by the copy's file
// name, so one build serves as every program (see RecorderLog.h, README.md).
#include "RecorderLog.h"
#include <windows.h>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// Bound of the wait for another copy's append.
constexpr DWORD kLogLockWait = 10000;

std::wstring OwnPath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

struct Settings
{
    std::wstring log;
    DWORD exitCode = 0;
    DWORD stayMs = 0;
    DWORD deleteArgFile = 0;
};

DWORD ReadDword(HKEY key, const wchar_t* name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

Settings ReadSettings(const std::wstring& programPath)
{
    Settings settings;
    settings.log = RecorderDefaultLogPath(programPath);
    const std::wstring fileName = programPath.substr(programPath.find_last_of(L'\\') + 1);
    HKEY key = nullptr;
    const std::wstring keyPath = std::wstring(kRecorderSettingsRoot) + L"\\" + fileName;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    wchar_t log[MAX_PATH] = L"";
    DWORD size = sizeof(log) - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key, kRecorderLogValue, nullptr, &type, reinterpret_cast<BYTE*>(log), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && log[0])
        settings.log = log;
    settings.exitCode = ReadDword(key, kRecorderExitCodeValue, 0);
    settings.stayMs = ReadDword(key, kRecorderStayValue, 0);
    settings.deleteArgFile = ReadDword(key, kRecorderDeleteValue, 0);
    RegCloseKey(key);
    return settings;
}

// The value of the first /FU token (key case ignored) standing outside
// double quotes: the text between the quotes that follow it. The program
// links nothing of the package, so that it starts and ends like a plain
// program (no window station, no desktop).
std::wstring ArgFileOption(LPCWSTR command)
{
    bool inQuotes = false;
    for (LPCWSTR at = command; *at; ++at) {
        if (*at == L'"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes || at[0] != L'/' || CompareStringOrdinal(at + 1, 2, L"FU", 2, TRUE) != CSTR_EQUAL ||
            iswalpha(at[3]))
            continue;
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
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 16 * 1024 * 1024;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD done = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

void AppendRecord(const std::wstring& logPath, const std::string& record)
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, kRecorderLogMutex);
    const DWORD waited = lock ? WaitForSingleObject(lock, kLogLockWait) : WAIT_FAILED;
    HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &done, nullptr);
        CloseHandle(file);
    }
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(lock);
    if (lock)
        CloseHandle(lock);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const std::wstring program = OwnPath();
    const Settings settings = ReadSettings(program);
    const LPCWSTR command = GetCommandLineW();
    const std::wstring argFile = ArgFileOption(command);

    std::wstring argPath;
    std::vector<BYTE> bytes;
    bool read = false;
    if (!argFile.empty()) {
        argPath = argFile;
        read = ReadFileBytes(argPath, bytes);
        // A bare name lies in the temporary folder, as the package's
        // readers take it.
        if (!read && argFile.find(L'\\') == std::wstring::npos) {
            WCHAR folder[MAX_PATH + 1];
            const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
            argPath = std::wstring(length && length <= MAX_PATH ? folder : L".\\") + argFile;
            read = ReadFileBytes(argPath, bytes);
        }
        if (!read)
            argPath.clear();
    }

    std::string record = "record pid=" + std::to_string(GetCurrentProcessId()) + "\n";
    record += "program=" + EscapeRecorderText(program.c_str(), program.size()) + "\n";
    record += "command=" + EscapeRecorderText(command, wcslen(command)) + "\n";
    record += "argfile=" + EscapeRecorderText(argFile.c_str(), argFile.size()) + "\n";
    record += "argpath=" + EscapeRecorderText(argPath.c_str(), argPath.size()) + "\n";
    record += "argbytes=" + std::to_string(read ? static_cast<long long>(bytes.size()) : -1LL) + "\n";
    if (read) {
        std::wstring text(bytes.size() / 2, L'\0');
        if (!text.empty())
            CopyMemory(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
        record += "argtext=" + EscapeRecorderText(text.c_str(), text.size()) + "\n";
    }
    record += "end\n";

    if (read && settings.deleteArgFile == 1)
        DeleteFileW(argPath.c_str());
    AppendRecord(settings.log, record);
    if (settings.stayMs)
        Sleep(settings.stayMs);
    return static_cast<int>(settings.exitCode);
}
