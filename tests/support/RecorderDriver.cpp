/*
 * Builds a simulated printer driver whose tray program and ink-monitor program are both copies of
 * the recorder executable. It also lets tests read what those copies logged, rewrite the install
 * script, and remove or restore the copies. The constructor only prepares a CDriverFixture with
 * extra install lines, so Install must run next: it installs the fixture, patches the template's
 * tray line into m_script, writes the script, installs the printers and copies the programs in.
 * WriteInstallExtra always rebuilds from m_script, so it only finds its marker after Install has
 * filled it. The rest are free helpers for tests: Run-value access, file checks, a per-process
 * TMP/TEMP folder and a CreateProcessW replacement that refuses.
 */
#include "RecorderDriver.h"
#include "RegistryKey.h"
#include "StartupEntry.h"
#include <fstream>
#include <iterator>

namespace {

// How long a test waits for a started copy's record.
constexpr DWORD kRecordWait = 10000;

// A count of zero reads the log once as it stands. Any other count waits up to kRecordWait for at
// least that many records.
std::vector<RecorderRecord> Records(const std::wstring& program, size_t count)
{
    const std::wstring log = RecorderDefaultLogPath(program);
    return count ? WaitForRecorderLog(log, count, kRecordWait) : ReadRecorderLog(log);
}

} // namespace

CRecorderDriver::CRecorderDriver(const std::wstring& variant, const RecorderDriverOptions& options)
    : m_options(options), m_variant(variant)
{
    // The copies' file names start with IKWT<variant>. For example, variant L"A" makes the
    // ink-monitor line name DRIVERDIR\IKWTAI.EXE.
    const std::string prefix = "IKWT" + Narrow(variant);
    DriverFixtureOptions fixture;
    // DepExe is this test program's own path, or a fixed other path when depExeIsThisProgram is
    // false.
    const std::string depExe = options.depExeIsThisProgram ? Narrow(ThisProgram()) : "C:\\other\\order.exe";
    // Each script line ends in CRLF. The options' own lines follow the DepExe and INKMONITOR_NAME
    // values.
    fixture.installExtra = "REGENTER=DRV,\"DepExe\",\"" + depExe + "\"\r\n" +
                           "REGENTER=DRV,\"INKMONITOR_NAME\",DRIVERDIR+\"\\" + prefix + "I.EXE\"\r\n" +
                           options.installExtra;
    // Nothing is installed here; Install does that.
    m_fixture.reset(new CDriverFixture(variant, fixture));
}

CRecorderDriver::~CRecorderDriver()
{
    // Logs go first, while m_trayProgram and m_inkMonitorProgram still name the copies whose log
    // paths they derive.
    ClearLogs();
    m_fixture->Remove();
}

std::wstring CRecorderDriver::ThisProgram()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The string is built from the returned length, so a failed call (length 0) gives an empty
    // path.
    return std::wstring(path, length);
}

bool CRecorderDriver::Install()
{
    // The fixture must be installed before its template and driver folder are used below.
    if (!m_fixture->Install()) {
        m_error = m_fixture->Error();
        return false;
    }
    // The tray program by full path in place of the template's bare name.
    const std::string script = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
    // The exact line the template must hold. Without it Install fails, rather than leave the tray
    // program named by bare file name.
    const std::string bare = "REGENTER=DRV,\"T_SICN\",\"IKWICON.EXE\"";
    const size_t at = script.find(bare);
    if (at == std::string::npos) {
        m_error = "the install script template has no tray program line";
        return false;
    }
    // m_script keeps the patched template without further lines. Each WriteInstallExtra therefore
    // starts again from it, and lines from earlier calls do not pile up.
    m_script = script;
    m_script.replace(at, bare.size(), "REGENTER=DRV,\"T_SICN\",DRIVERDIR+\"\\IKWT" + Narrow(m_variant) + "T.EXE\"");
    // The patched script is written with no further lines before any printer is installed.
    if (!WriteInstallExtra(""))
        return false;
    for (const std::wstring& suffix : m_options.printers) {
        if (m_fixture->InstallPrinter(suffix).empty()) {
            m_error = m_fixture->Error();
            return false;
        }
    }
    // ClearLogs runs after the copies are in place, so a test starts with empty logs.
    if (!RestorePrograms())
        return false;
    ClearLogs();
    return true;
}

bool CRecorderDriver::RestorePrograms()
{
    // An empty read is taken as a missing file.
    const std::string recorder = ReadWholeFile(CDriverFixture::ProgramDir() + L"\\ikwrecorder.exe");
    if (recorder.empty()) {
        m_error = "ikwrecorder.exe is missing beside the test program";
        return false;
    }
    // Both copies hold identical bytes and differ only in path. Each logs beside itself, so the
    // two logs stay apart.
    m_trayProgram = m_fixture->AddDriverFile(L"T.EXE", recorder);
    m_inkMonitorProgram = m_fixture->AddDriverFile(L"I.EXE", recorder);
    if (m_trayProgram.empty() || m_inkMonitorProgram.empty()) {
        m_error = m_fixture->Error();
        return false;
    }
    return true;
}

bool CRecorderDriver::WriteInstallExtra(const std::string& lines, const std::vector<std::string>& dropped)
{
    const std::string mark = "@INSTALL_EXTRA@";
    std::string script;
    size_t start = 0;
    // Splits m_script into lines that keep their LF (and any CR before it), so kept lines join
    // back unchanged. A last line without LF runs to the end.
    while (start < m_script.size()) {
        size_t end = m_script.find('\n', start);
        end = end == std::string::npos ? m_script.size() : end + 1;
        const std::string line = m_script.substr(start, end - start);
        bool keep = true;
        // A line is dropped when it holds any dropped text. A dropped text that matches the marker
        // line removes the marker too, and the call then fails below.
        for (const std::string& text : dropped)
            keep = keep && line.find(text) == std::string::npos;
        if (keep)
            script += line;
        start = end;
    }
    const size_t at = script.find(mark);
    if (at == std::string::npos) {
        m_error = "the install script template has no place for further lines";
        return false;
    }
    // The marker stays, and the new lines follow it behind a CRLF. For example,
    // "@INSTALL_EXTRA@\r\n" with lines "A\r\n" becomes "@INSTALL_EXTRA@\r\nA\r\n\r\n".
    script.insert(at + mark.size(), "\r\n" + lines);
    if (!m_fixture->WriteInstallScript(script)) {
        m_error = m_fixture->Error();
        return false;
    }
    return true;
}

std::vector<RecorderRecord> CRecorderDriver::TrayRecords(size_t count) const
{
    return Records(m_trayProgram, count);
}

std::vector<RecorderRecord> CRecorderDriver::InkMonitorRecords(size_t count) const
{
    return Records(m_inkMonitorProgram, count);
}

bool CRecorderDriver::NothingStarted(DWORD pauseMs) const
{
    // The pause comes first, so a start made just before the code under test returned has time to
    // show in a log or as a process.
    Sleep(pauseMs);
    // A copy with an empty path (RestorePrograms never succeeded) is skipped. A nonempty log or
    // any running copy counts as a start.
    for (const std::wstring& program : {m_trayProgram, m_inkMonitorProgram})
        if (!program.empty() && (!Records(program, 0).empty() || RecorderCopiesRunning(program) != 0))
            return false;
    return true;
}

void CRecorderDriver::ClearLogs() const
{
    for (const std::wstring& program : {m_trayProgram, m_inkMonitorProgram}) {
        if (!program.empty())
            DeleteFileW(RecorderDefaultLogPath(program).c_str());
    }
}

bool CRecorderDriver::RemoveTrayProgram() const
{
    // False when the file could not be deleted, including when it is already gone.
    return DeleteFileW(m_trayProgram.c_str()) != FALSE;
}

bool CRecorderDriver::RemoveInkMonitorProgram() const
{
    return DeleteFileW(m_inkMonitorProgram.c_str()) != FALSE;
}

std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Each LF ends a line and is left out; a CR before it stays. "a\nb" gives {"a","b"}, "a\n"
    // gives {"a"}, and empty text gives no element.
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == L'\n') {
            lines.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::wstring ReadRun(const std::wstring& name)
{
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_READ);
    return std::wstring(run.QueryString(name.c_str(), L"<none>", 2048));
}

void SetRun(const std::wstring& name, const std::wstring& command)
{
    // true creates the Run key when it is missing, so the write can succeed.
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, true);
    ASSERT_TRUE(run.SetString(name.c_str(), command.c_str()));
}

void DeleteRun(const std::wstring& name)
{
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_ALL_ACCESS);
    // The result is ignored: a missing value or key leaves nothing to delete.
    RegDeleteValueW(run.Handle(), name.c_str());
}

bool DeleteIfExists(const std::wstring& path)
{
    // DeleteFileW fails on a missing file, so false means the file was not there or could not be
    // deleted.
    return DeleteFileW(path.c_str()) != FALSE;
}

bool FileThere(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

bool GetVariable(LPCWSTR name, std::wstring& value)
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    // 0 means unset or empty. A result of MAX_PATH or more is the size the value would need, so it
    // did not fit and is treated as unset.
    if (length == 0 || length >= MAX_PATH)
        return false;
    value = buffer;
    return true;
}

} // namespace

CPrivateTempFolder::CPrivateTempFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The folder name is the system temp path, then name, then the process id, then a backslash.
    // Two processes using the same name therefore get different folders.
    m_path = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(m_path.c_str(), nullptr);
    // The old values are saved before MakeUnwritable(false) overwrites them, so the destructor can
    // put them back.
    m_hadTmp = GetVariable(L"TMP", m_oldTmp);
    m_hadTemp = GetVariable(L"TEMP", m_oldTemp);
    MakeUnwritable(false);
}

CPrivateTempFolder::~CPrivateTempFolder()
{
    // Passing nullptr removes a variable that was unset before.
    SetEnvironmentVariableW(L"TMP", m_hadTmp ? m_oldTmp.c_str() : nullptr);
    SetEnvironmentVariableW(L"TEMP", m_hadTemp ? m_oldTemp.c_str() : nullptr);
    // Only files directly inside are deleted. RemoveDirectoryW fails if a subfolder or an
    // undeletable file is left.
    for (const std::wstring& file : Files())
        DeleteFileW((m_path + file).c_str());
    RemoveDirectoryW(m_path.c_str());
}

std::vector<std::wstring> CPrivateTempFolder::Files() const
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((m_path + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        // Directories are skipped, "." and ".." among them.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

void CPrivateTempFolder::MakeUnwritable(bool unwritable) const
{
    // The "missing" subfolder is never created, so nothing can be written to it.
    const std::wstring folder = unwritable ? m_path + L"missing\\" : m_path;
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    // The stream state after close tells whether both writing and closing succeeded.
    return static_cast<bool>(out);
}

BOOL WINAPI RefuseCreateProcess(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    // Fails the way a refused CreateProcessW does, with ERROR_ACCESS_DENIED as the last error and
    // no process information filled in.
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

std::wstring Counted(const wchar_t* key, const std::wstring& text)
{
    // The length counts characters, not bytes: key L"P" with text L"abc" gives /P3 "abc".
    return L"/" + std::wstring(key) + std::to_wstring(text.size()) + L" \"" + text + L"\"";
}
