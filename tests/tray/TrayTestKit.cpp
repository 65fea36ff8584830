/*
 * Helpers the tray tests share. CTrayProcess starts a process on a named desktop, usually
 * TrayHost.exe with a record file of its own, and reads that record file and the lines of the
 * common log written under its process id since it started. Every wait polls through WaitFor. The
 * tray window is found by printer name in the shared map file, and ClickIcon and the tests post
 * messages to it. CTrayDriver installs a driver fixture with the copied libraries and writes its
 * model data and install script; BeginTraySuite has to run before a suite's tests and EndTraySuite
 * after them. CProgramStandIns copies the recorder program into a folder per process and reads
 * each copy's log. The remaining functions read and write the registry values the tests check.
 */
#include "TrayTestKit.h"
#include "MainFrame.h"
#include "MapFile.h"
#include "RecordFile.h"
#include "SorvinStandIn.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "TrayHostRecord.h"
#include <shellapi.h>
#include <winspool.h>
#include <fstream>
#include <sstream>

namespace {

const wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kLogSwitchKey[] = L"SOFTWARE\\Torva\\IKW3";

#ifdef _WIN64
const wchar_t kMonitorLibrary[] = L"ikwmon64.dll";
const wchar_t kTrayProgram[] = L"ikwtray64.exe";
#else
const wchar_t kMonitorLibrary[] = L"ikwmon32.dll";
const wchar_t kTrayProgram[] = L"ikwtray32.exe";
#endif

// Checks the condition before each timeout test, so it is tried at least once even with a timeout
// of 0. Polls every 20 ms. The unsigned subtraction stays correct when the tick count wraps.
template <typename Condition>
bool WaitFor(Condition condition, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(20);
    }
}

std::wstring UniqueRecordPath()
{
    // The counter together with the process id keeps record paths apart across fixtures and across
    // test processes running at once.
    static LONG counter = 0;
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"ikwtrayhost_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&counter)) + L".txt";
}

std::wstring ProgramFolder()
{
    return CDriverFixture::ProgramDir();
}

} // namespace

void RegisterVirtualDesktop(const std::wstring& desktop)
{
    const wchar_t size[] = L"1024x768";
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", desktop.c_str(), REG_SZ, size,
                    sizeof(size));
}

CTrayProcess::CTrayProcess(const std::wstring& desktop, const std::wstring& hostOptions,
                           const std::wstring& commandLine)
{
    m_record = UniqueRecordPath();
    // A stale file from an earlier run would satisfy the waits at once, so it is removed before
    // the host starts.
    DeleteFileW(m_record.c_str());
    // The host's options and record path come before "--", and the tray's own command line comes
    // after it.
    Start(desktop, ProgramFolder() + L"\\TrayHost.exe", hostOptions + L" /record=" + m_record + L" -- " + commandLine);
}

CTrayProcess CTrayProcess::Program(const std::wstring& desktop, const std::wstring& program,
                                   const std::wstring& commandLine)
{
    // No record path is set, so Records on this process always returns nothing.
    CTrayProcess process;
    process.Start(desktop, program, commandLine);
    return process;
}

CTrayProcess::CTrayProcess(CTrayProcess&& other) noexcept
    : m_process(other.m_process), m_pid(other.m_pid), m_record(std::move(other.m_record)), m_logStart(other.m_logStart)
{
    // The source gives up its handle and record path, so its destructor neither ends the process
    // nor deletes the file. m_pid is left as it was.
    other.m_process = nullptr;
    other.m_record.clear();
}

CTrayProcess CTrayProcess::CommandLine(const std::wstring& desktop, const std::wstring& commandLine)
{
    CTrayProcess process;
    // With no application name, CreateProcessW takes the program from the first token of the line.
    process.StartLine(desktop, nullptr, commandLine);
    return process;
}

void CTrayProcess::Start(const std::wstring& desktop, const std::wstring& program, const std::wstring& commandLine)
{
    StartLine(desktop, program.c_str(), L"\"" + program + L"\" " + commandLine);
}

void CTrayProcess::StartLine(const std::wstring& desktop, LPCWSTR program, std::wstring line)
{
    WIN32_FILE_ATTRIBUTE_DATA log = {};
    // The log's size before the start marks where AppLog begins reading. Only the low 32 bits of
    // the size are kept.
    if (GetFileAttributesExW(GetLogFilePath(L"IKWICON.LOG"), GetFileExInfoStandard, &log))
        m_logStart = log.nFileSizeLow;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // No name: the desktop of this process.
    startup.lpDesktop = desktop.empty() ? nullptr : const_cast<LPWSTR>(desktop.c_str());
    PROCESS_INFORMATION info = {};
    // The line is taken by value because CreateProcessW may write into its buffer. On failure
    // m_process stays null, so the waits return false and ExitCode reports STILL_ACTIVE.
    if (!CreateProcessW(program, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return;
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_pid = info.dwProcessId;
}

CTrayProcess::~CTrayProcess()
{
    if (m_process) {
        // A process still running is ended with exit code 99, and the destructor waits up to 5
        // seconds for it to finish before closing the handle.
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process, 99);
            WaitForSingleObject(m_process, 5000);
        }
        CloseHandle(m_process);
    }
    if (!m_record.empty())
        DeleteFileW(m_record.c_str());
}

bool CTrayProcess::WaitForExit(DWORD milliseconds) const
{
    return m_process && WaitForSingleObject(m_process, milliseconds) == WAIT_OBJECT_0;
}

bool CTrayProcess::IsRunning() const
{
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

DWORD CTrayProcess::ExitCode() const
{
    DWORD code = STILL_ACTIVE;
    if (m_process)
        GetExitCodeProcess(m_process, &code);
    return code;
}

std::vector<std::string> CTrayProcess::Records() const
{
    // The whole record file is read again on each call, so every count and wait sees the host's
    // latest lines.
    return m_record.empty() ? std::vector<std::string>() : SplitLines(ReadWholeFile(m_record));
}

int CTrayProcess::CountRecords(const std::string& prefix) const
{
    int count = 0;
    for (const std::string& line : Records())
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

std::string CTrayProcess::RecordText() const
{
    std::string text;
    for (const std::string& line : Records())
        text += line + "\n";
    return text;
}

bool CTrayProcess::WaitForRecord(const std::string& prefix, DWORD milliseconds) const
{
    return WaitForRecords(prefix, 1, milliseconds);
}

bool CTrayProcess::WaitForRecords(const std::string& prefix, int count, DWORD milliseconds) const
{
    return WaitFor([&] { return CountRecords(prefix) >= count; }, milliseconds);
}

HWND TrayWindowOf(const std::wstring& name)
{
    // Without the mapping, no tray has registered yet, so the result is null.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kDefaultMapFileName);
    if (!mapping)
        return nullptr;
    BYTE* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    HWND window = nullptr;
    if (view) {
        CMapRecords records(view, kMapLayout.mappingBytes, kMapLayout);
        // Slots are scanned in order up to the end marker. The name is matched without regard to
        // case, and slot 2 holds the window handle.
        for (int i = 0; i < records.Count(); ++i) {
            const CWideString stored = records.Name(i);
            if (!stored.IsEmpty() && stored[0] == kMapEndMarker)
                break;
            if (!stored.IsEmpty() && lstrcmpiW(stored, name.c_str()) == 0) {
                window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(records.Slot(i, 2)));
                break;
            }
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return window;
}

// Holds a handle to the map file for as long as the object lives, so the mapping stays available
// between the processes of a test.
CMapHold::CMapHold() : m_map(CreateMapFile(kDefaultMapFileName)) {}

CMapHold::~CMapHold()
{
    if (m_map)
        CloseHandle(m_map);
}

bool WaitForTrayWindow(const std::wstring& name, HWND* window, DWORD milliseconds)
{
    HWND found = nullptr;
    const bool ok = WaitFor(
        [&] {
            found = TrayWindowOf(name);
            // The window is also checked with IsWindow, because a handle left in the map file may
            // belong to a window that is already gone.
            return found && IsWindow(found);
        },
        milliseconds);
    if (window)
        *window = ok ? found : nullptr;
    return ok;
}

bool ClickIcon(const std::wstring& name, UINT mouseMessage)
{
    const HWND window = TrayWindowOf(name);
    // The mouse message goes in lParam of WM_TRAYNOTIFY, in the shape of a notification-area
    // callback.
    return window && PostMessageW(window, WM_TRAYNOTIFY, 0, mouseMessage);
}

void SwitchAppLog(bool on)
{
    const std::wstring folder = std::wstring(GetLogFilePath(L""));
    // "...\Torva\IKW3\": both levels, for a prefix that never logged.
    const std::wstring torva = folder.substr(0, folder.find_last_of(L'\\', folder.size() - 2));
    CreateDirectoryW(torva.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD value = on ? 1 : 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, kLogSwitchKey, L"T_SIC", REG_DWORD, &value, sizeof(value));
}

std::vector<std::string> CTrayProcess::AppLog() const
{
    char prefix[16];
    // The process id is written in at least four upper-case hex digits followed by ';', for
    // example pid 300 gives "012C;".
    snprintf(prefix, sizeof(prefix), "%04lX;", static_cast<unsigned long>(m_pid));
    const std::string log = ReadWholeFile(std::wstring(GetLogFilePath(L"IKWICON.LOG")));
    std::vector<std::string> lines;
    // There is nothing to read when no process was started, or when the log is now shorter than it
    // was at the start.
    if (!m_pid || log.size() < m_logStart)
        return lines;
    for (const std::string& line : SplitLines(log.substr(m_logStart))) {
        if (line.compare(0, strlen(prefix), prefix) != 0)
            continue;
        // "pid;mmmmm:ss.mmm; text"
        const size_t stamp = line.find("; ", strlen(prefix));
        lines.push_back(stamp == std::string::npos ? std::string() : line.substr(stamp + 2));
        // Reading stops at the end marker, so a later run that reuses the same pid is not counted.
        if (lines.back() == "***** LOG END ******")
            break;
    }
    return lines;
}

int CTrayProcess::CountAppLog(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : AppLog())
        if (line == text)
            ++count;
    return count;
}

bool CTrayProcess::WaitForAppLog(const std::string& text, int count, DWORD milliseconds) const
{
    return WaitFor([&] { return CountAppLog(text) >= count; }, milliseconds);
}

void SetRunValue(const std::wstring& name, const std::wstring& data)
{
    // The size includes the terminating null.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, data.c_str(),
                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

std::wstring RunValue(const std::wstring& name)
{
    // A missing value, or one that does not fit in 1024 characters, comes back empty.
    WCHAR data[1024] = L"";
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return std::wstring();
    return data;
}

bool RunValueExists(const std::wstring& name)
{
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void DeleteRunValue(const std::wstring& name)
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
}

std::wstring MakeArgFile(const std::wstring& text)
{
    WCHAR folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempFileNameW with 0 creates the file. When it fails, the empty result stands for no
    // file.
    if (!GetTempFileNameW(folder, L"T_S", 0, path))
        return std::wstring();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The text is written as raw UTF-16 without a byte order mark, along with any terminator the
    // caller put in it.
    out.write(reinterpret_cast<const char*>(text.c_str()), static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
    return path;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring TargetEntryPath(const std::wstring& name, bool network)
{
    WCHAR path[MAX_PATH] = L"";
    // FindTargetEntry returns 0 when it found the entry; otherwise the path is empty.
    return FindTargetEntry(name.c_str(), network, path, MAX_PATH) == 0 ? std::wstring(path) : std::wstring();
}

DWORD EntryValue(const std::wstring& name, LPCWSTR value, bool network)
{
    const std::wstring path = TargetEntryPath(name, network);
    DWORD data = 0, size = sizeof(data);
    // kMissing stands both for a missing entry and for a missing or non-DWORD value.
    if (path.empty() ||
        RegGetValueW(HKEY_CURRENT_USER, path.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return kMissing;
    return data;
}

bool SetEntryValue(const std::wstring& name, LPCWSTR value, DWORD data, bool network)
{
    const std::wstring path = TargetEntryPath(name, network);
    return !path.empty() &&
           RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), value, REG_DWORD, &data, sizeof(data)) == ERROR_SUCCESS;
}

bool DeletePrinter(const std::wstring& printer)
{
    // Deleting a printer requires the handle to be opened with full access.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &all))
        return false;
    const bool deleted = ::DeletePrinter(handle) != FALSE;
    ClosePrinter(handle);
    return deleted;
}

namespace {

DriverFixtureOptions TrayDriverOptions(const std::wstring& variant)
{
    DriverFixtureOptions options;
    options.installExtra = "REGENTER=DRV,\"SMRT_SORVIN\",DRIVERDIR+\"\\IKWT" + Narrow(variant) + "S.DLL\"";
    return options;
}

// The install script of SetInstallLines, before its own lines.
const char kTrayInstallScript[] =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Install]\r\n"
    "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\r\n"
    "REGPATH=PRF,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Profile\"\r\n"
    "REGPATH=MNU,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\\Menu\"\r\n"
    "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\n"
    "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\@MODEL_FILE@\"\r\n"
    "REGENTER=DRV,\"ModelID\",\"@MODEL_ID@\"\r\n"
    "@TRAY_PROGRAM@"
    "REGENTER=DRV,\"QBAPI_VERSION\",0x200,WINNT\r\n"
    "REGENTER=PRF,\"@MODEL_ID@\",DRIVERDIR+\"\\@MODEL_FILE@\"\r\n";

} // namespace

CTrayDriver::CTrayDriver(const std::wstring& variant, const std::string& modelLines)
    : m_fixture(variant, TrayDriverOptions(variant)), m_variant(variant), m_modelLines(modelLines)
{
}

bool CTrayDriver::Fail(const std::string& what)
{
    m_error = what + (m_fixture.Error().empty() ? "" : ": " + m_fixture.Error());
    return false;
}

bool CTrayDriver::Install()
{
    if (!m_fixture.Install())
        return Fail("driver");
    // Each library is copied as IKWT<variant><suffix>, the names that the model data and install
    // script refer to.
    const struct
    {
        const wchar_t* source;
        const wchar_t* suffix;
    } files[] = {
        {L"IKWRES_ENU.DLL", L"R.DLL"}, {L"IKWBMP.DLL", L"B.DLL"},  {kMonitorLibrary, L"M.DLL"},
        {L"SORVSIM.DLL", L"S.DLL"},    {L"UTILSIM.DLL", L"U.DLL"}, {L"IKWRES_RTL.DLL", L"H.DLL"},
    };
    for (const auto& file : files) {
        if (m_fixture.AddProgramFile(file.suffix, file.source).empty())
            return Fail("cannot copy " + Narrow(file.source));
    }
    // Install finishes by writing the model data with the lines given at construction.
    return SetModelLines(m_modelLines);
}

bool CTrayDriver::SetModelLines(const std::string& modelLines, const std::string& resDll)
{
    const std::string name = "IKWT" + Narrow(m_variant);
    // Both language sections name the same resource library, so switching resDll changes the menu
    // texts whatever the language.
    const std::string text = "[Language]\r\nENU=09,01\r\nJPN=11,01\r\n\r\n"
                             "[ENU]\r\nResDll=" +
                             name + resDll + "\r\n\r\n[JPN]\r\nResDll=" + name + resDll +
                             "\r\n\r\n[@MODEL_ID@]\r\nPrnDll=" + name + "M.DLL\r\nBmpDll=" + name + "B.DLL\r\n" +
                             modelLines;
    // Fail returns false, so the result is false and the error is recorded.
    return m_fixture.WriteModelData(text) || Fail("model data");
}

bool CTrayDriver::SetInstallLines(const std::string& runner, const std::string& extraLines)
{
    std::string text = kTrayInstallScript;
    const std::string field = "@TRAY_PROGRAM@";
    // Uses the line InstallTrayProgram remembered, otherwise a default line that names the program
    // without a folder.
    text.replace(text.find(field), field.size(),
                 m_trayProgramLine.empty() ? "REGENTER=DRV,\"T_SICN\",\"IKWICON.EXE\"\r\n" : m_trayProgramLine);
    text += "REGENTER=DRV,\"SMRT_SORVIN\",DRIVERDIR+\"\\" + FileName("S.DLL") + "\"\r\n";
    if (!runner.empty())
        text += "REGENTER=DRV,\"T_SRUN\",\"" + runner + "\"\r\n";
    text += extraLines;
    return m_fixture.WriteInstallScript(text) || Fail("install script");
}

std::string CTrayDriver::FileName(const std::string& suffix) const
{
    return "IKWT" + Narrow(m_variant) + suffix;
}

std::wstring CTrayDriver::InstallTrayProgram()
{
    // Fail records the error and the empty path is returned.
    const std::wstring path = m_fixture.AddProgramFile(L"T.EXE", kTrayProgram);
    if (path.empty()) {
        Fail("cannot copy the tray program");
        return path;
    }
    // The line is remembered, so every later SetInstallLines keeps the installed program.
    m_trayProgramLine = "REGENTER=DRV,\"T_SICN\",DRIVERDIR+\"\\" + FileName("T.EXE") + "\"\r\n";
    // The script is rewritten with only the runner, so any menu lines written before are dropped.
    return SetInstallLines("IKWVIEW.EXE", "") ? path : std::wstring();
}

CTrayDriver* BeginTraySuite(const std::wstring& desktop, const std::wstring& variant, const std::string& modelLines,
                            std::string* error)
{
    // The desktop is registered and the log switched on before the install. On failure error must
    // be writable: it receives the message, the driver is deleted and null is returned.
    RegisterVirtualDesktop(desktop);
    SwitchAppLog(true);
    CTrayDriver* driver = new CTrayDriver(variant, modelLines);
    if (!driver->Install()) {
        *error = driver->Error();
        delete driver;
        return nullptr;
    }
    return driver;
}

void EndTraySuite(CTrayDriver*& driver)
{
    // Takes the pointer by reference and clears it, so the suite's static no longer points at a
    // deleted driver.
    delete driver;
    driver = nullptr;
    SwitchAppLog(false);
    // The record roots go once no test left anything in them.
    RegDeleteKeyW(HKEY_CURRENT_USER, SORVIN_RECORD_ROOT);
    RegDeleteKeyW(HKEY_CURRENT_USER, kTrayHostKey);
}

DWORD SorvinRecord(const std::wstring& printer, LPCWSTR value)
{
    // Each printer's values sit in a key named after it under the record root.
    const std::wstring path = std::wstring(SORVIN_RECORD_ROOT) + L"\\" + printer;
    DWORD data = 0, size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return kMissing;
    return data;
}

void ClearSorvinRecord(const std::wstring& printer)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(SORVIN_RECORD_ROOT) + L"\\" + printer).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(SORVIN_RECORD_ROOT) + L"\\" + printer).c_str());
}

CProgramStandIns::CProgramStandIns(const std::wstring& name)
{
    // The process id in the group name keeps the copies and settings of test processes running at
    // once apart.
    m_group = name + L"-" + std::to_wstring(GetCurrentProcessId());
    m_folder = L"C:\\ikwsim\\" + m_group;
    CreateDirectoryW(L"C:\\ikwsim", nullptr);
    CreateDirectoryW(m_folder.c_str(), nullptr);
    ClearRecorderSettings(m_group);
    // Processes started from here inherit this variable, which tells the recorder copies which
    // group's settings to use.
    SetEnvironmentVariableW(kRecorderGroupVariable, m_group.c_str());
}

CProgramStandIns::~CProgramStandIns()
{
    SetEnvironmentVariableW(kRecorderGroupVariable, nullptr);
    ClearRecorderSettings(m_group);
    // The folder holds only what this object made: the copies and their logs.
    std::wstring from = m_folder;
    // SHFileOperationW reads pFrom as a list ended by two nulls, so two are added after the
    // string's own.
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&operation);
}

std::wstring CProgramStandIns::Add(const std::wstring& relativePath)
{
    const std::wstring path = m_folder + L"\\" + relativePath;
    // Creates each folder between m_folder and the file, for example m_folder\Tray Programs for
    // "Tray Programs\IKWVIEW.EXE".
    for (size_t at = path.find(L'\\', m_folder.size() + 1); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    const std::wstring source = ProgramFolder() + L"\\ikwrecorder.exe";
    const std::wstring fileName = path.substr(path.find_last_of(L'\\') + 1);
    // Settings are keyed by file name, so two copies with the same file name share them. An empty
    // result means the copy or the setting failed.
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE) ||
        !SetRecorderDword(m_group + L"\\" + fileName, kRecorderDeleteValue, 1))
        return std::wstring();
    m_copies.push_back(path);
    return path;
}

std::vector<RecorderRecord> CProgramStandIns::Records(const std::wstring& program) const
{
    for (const std::wstring& copy : m_copies) {
        const std::wstring fileName = copy.substr(copy.find_last_of(L'\\') + 1);
        // The first copy whose file name matches, ignoring case, supplies the log; a name with no
        // copy gives an empty list.
        if (lstrcmpiW(fileName.c_str(), program.c_str()) == 0)
            return ReadRecorderLog(RecorderDefaultLogPath(copy));
    }
    return std::vector<RecorderRecord>();
}

bool CProgramStandIns::WaitForRecords(const std::wstring& program, size_t count, DWORD milliseconds) const
{
    return WaitFor([&] { return Records(program).size() >= count; }, milliseconds);
}
