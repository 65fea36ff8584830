// Stand-in for the programs that the package starts with an argument file
// (the runner program, extension programs, a driver-update program): it
// notes how it was started and what its /FU argument file held, then ends.
// One build serves under many names; see README.md.
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "NamedObject.h"
#include "ProgramRecord.h"
#include "TempFile.h"
#include <string>
#include <vector>

namespace {

std::wstring Environment(LPCWSTR name)
{
    WCHAR value[MAX_PATH] = L"";
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value) : std::wstring();
}

std::wstring OwnPath()
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// The value of the first /FU token of the command line, empty when none.
std::wstring ArgumentFileOf(LPCWSTR commandLine)
{
    CCmdLineParams params;
    params.m_str = commandLine;
    WCHAR key[kCmdValueChars], value[kCmdValueChars];
    for (int index = 0; params.GetToken(index, key, value) >= 0; ++index)
        if (lstrcmpiW(key, L"FU") == 0)
            return value;
    return std::wstring();
}

bool ReadWhole(const std::wstring& path, std::wstring& content)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::vector<BYTE> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    const bool ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                                      read == bytes.size());
    CloseHandle(file);
    if (ok)
        content.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return ok;
}

void Append(const std::wstring& path, const std::string& text)
{
    // Copies started at once append whole records, one after the other.
    const HANDLE lock = CreateMutexW(nullptr, FALSE, MakeObjectName(L"IKW_PROGSIM_", path.c_str()));
    if (lock)
        WaitForSingleObject(lock, 10000);
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    CProgramRecord record;
    record.pid = GetCurrentProcessId();
    record.program = OwnPath();
    record.commandLine = GetCommandLineW();
    record.argFile = ArgumentFileOf(record.commandLine.c_str());
    record.hasArgFile = !record.argFile.empty();
    if (record.hasArgFile) {
        // As the package's programs do: the name as given, else in the
        // temporary folder.
        std::wstring path = record.argFile;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            WCHAR folder[kPathChars];
            GetTempFolder(folder);
            path = std::wstring(folder) + record.argFile;
        }
        record.read = ReadWhole(path, record.content);
        if (record.read && Environment(IKW_PROGSIM_KEEP_ENV) != L"1" && CTempFile::IsOwnTempFile(path.c_str()))
            record.deleted = DeleteFileW(path.c_str()) != FALSE;
    }
    std::wstring folder = Environment(IKW_PROGSIM_DIR_ENV);
    if (folder.empty())
        folder = IKW_PROGSIM_DEFAULT_DIR;
    CreateDirectoryW(folder.substr(0, folder.find_last_of(L'\\')).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    Append(ProgramRecordPath(folder, record.program), FormatProgramRecord(record));
    return 0;
}
