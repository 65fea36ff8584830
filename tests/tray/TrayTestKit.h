#pragma once
// Running tray programs in tests: processes of the test host (TrayHost.exe,
// the product's code with shortened waits) or of the real ikwtray64.exe,
// started in a Wine virtual desktop, where a taskbar with a notification
// area exists; and what they leave behind: the shared map's tray slot, the
// simple log, the Run values, the target entries.
#include "DriverFixture.h"
#include "RecorderLog.h"
#include <windows.h>
#include <string>
#include <vector>

// Generous bound of every wait on a tray process (Wine starts processes
// slowly on a busy machine); a test that passes never waits it out.
constexpr DWORD kTrayWait = 30000;

// Gives the desktop a size, which makes Wine show it as a virtual desktop
// with a taskbar when a process starts on it.
void RegisterVirtualDesktop(const std::wstring& desktop);

// One tray process, ended (if still running) and its record removed by the
// destructor.
class CTrayProcess
{
public:
    // TrayHost.exe (beside the test program) with host options (see
    // TrayHost.cpp; /record is added) and the tray program's command line.
    CTrayProcess(const std::wstring& desktop, const std::wstring& hostOptions, const std::wstring& commandLine);
    // Any program with a command line (no record). An empty desktop name
    // starts it on the desktop of this process.
    static CTrayProcess Program(const std::wstring& desktop, const std::wstring& program,
                                const std::wstring& commandLine);
    // A whole command line as the shell runs a Run value at log-on: the
    // program is the line's first (quoted) part (no record).
    static CTrayProcess CommandLine(const std::wstring& desktop, const std::wstring& commandLine);
    CTrayProcess(CTrayProcess&& other) noexcept;
    ~CTrayProcess();
    CTrayProcess(const CTrayProcess&) = delete;
    CTrayProcess& operator=(const CTrayProcess&) = delete;

    bool IsStarted() const { return m_process != nullptr; }
    DWORD Pid() const { return m_pid; }
    bool WaitForExit(DWORD milliseconds = kTrayWait) const;
    bool IsRunning() const;
    DWORD ExitCode() const;

    // The simple log's lines of this process (without the time stamp), from
    // its first line to its last ("***** LOG END ******").
    std::vector<std::string> AppLog() const;
    int CountAppLog(const std::string& text) const;
    bool WaitForAppLog(const std::string& text, int count = 1, DWORD milliseconds = kTrayWait) const;

    // Lines of the host's record (see TrayHost.cpp).
    std::vector<std::string> Records() const;
    // Lines that start with prefix.
    int CountRecords(const std::string& prefix) const;
    // All lines, one per line, for failure messages.
    std::string RecordText() const;
    bool WaitForRecord(const std::string& prefix, DWORD milliseconds = kTrayWait) const;
    // Waits until at least count lines start with prefix.
    bool WaitForRecords(const std::string& prefix, int count, DWORD milliseconds = kTrayWait) const;

private:
    CTrayProcess() = default;
    void Start(const std::wstring& desktop, const std::wstring& program, const std::wstring& commandLine);
    // program null: the line names it.
    void StartLine(const std::wstring& desktop, LPCWSTR program, std::wstring line);

    HANDLE m_process = nullptr; // owned
    DWORD m_pid = 0;
    std::wstring m_record;
    // Bytes of the simple log before the process started: Wine reuses
    // process ids, so earlier lines of the same id belong to others.
    size_t m_logStart = 0;
};

// The tray window stored in the shared map for the name (printer or port),
// null when none. The handle as stored: a window that died with its process
// still shows here while its slot was not given back.
HWND TrayWindowOf(const std::wstring& name);
// Keeps the shared map in being for its life (made when missing), so that
// what a tray program left in it can be read after the program has ended.
class CMapHold
{
public:
    CMapHold();
    ~CMapHold();
    CMapHold(const CMapHold&) = delete;
    CMapHold& operator=(const CMapHold&) = delete;
    bool IsHeld() const { return m_map != nullptr; }

private:
    HANDLE m_map = nullptr; // owned
};
// Waits until the map holds a live tray window for the name.
bool WaitForTrayWindow(const std::wstring& name, HWND* window = nullptr, DWORD milliseconds = kTrayWait);
// Posts the icon's mouse message to the tray window of the name.
bool ClickIcon(const std::wstring& name, UINT mouseMessage);

// The simple log, switched on (or off) for every tray process started from
// now on.
void SwitchAppLog(bool on);

// The per-user Run value of a tray program (empty when missing).
void SetRunValue(const std::wstring& name, const std::wstring& data);
std::wstring RunValue(const std::wstring& name);
bool RunValueExists(const std::wstring& name);
void DeleteRunValue(const std::wstring& name);
// A new argument file of this system ("T_S*.tmp" in the temporary folder)
// holding the text as the writer writes it; its full path.
std::wstring MakeArgFile(const std::wstring& text);
bool FileExists(const std::wstring& path);

// A DWORD of the printer's (or port's) target entry; missing when absent.
constexpr DWORD kMissing = 0xFFFFFFFF;
std::wstring TargetEntryPath(const std::wstring& name, bool network = false);
DWORD EntryValue(const std::wstring& name, LPCWSTR value, bool network = false);
bool SetEntryValue(const std::wstring& name, LPCWSTR value, DWORD data, bool network = false);

// Deletes the printer from the spooler.
bool DeletePrinter(const std::wstring& printer);

// The driver of the tray tests: the simulated driver with the resource
// library (R.DLL, and the right-to-left one as H.DLL), the bitmap library
// with the icons and menu pictures (B.DLL), ikwmon as the model's printer
// library (M.DLL, which fills new entries with the model's defaults), the
// stand-in ordering library (S.DLL, driver value "SMRT_SORVIN") and the
// stand-in maintenance utility library (U.DLL).
class CTrayDriver
{
public:
    // modelLines: lines (CR LF ended) for the model's section.
    CTrayDriver(const std::wstring& variant, const std::string& modelLines);
    bool Install();
    // Rewrites the model's section lines (read at every start); resDll is
    // the suffix of the language resource library both language sections
    // name ("R.DLL" English, "H.DLL" right to left).
    bool SetModelLines(const std::string& modelLines, const std::string& resDll = "R.DLL");
    // Rewrites the install script: the driver values every tray test needs,
    // "T_SRUN" as given (no line when empty) and further lines (ASCII, CR LF
    // ended) for its [Install] section, where the REGPATH name MNU is the
    // driver's "Menu" key; fields between at-signs as in the fixture's
    // templates.
    bool SetInstallLines(const std::string& runner, const std::string& extraLines);
    // The file name the driver's folder holds for a suffix ("U.DLL").
    std::string FileName(const std::string& suffix) const;
    // A copy of the real tray program in the driver's folder
    // (IKWT<variant>T.EXE), named by full path in "T_SICN" from now on (the
    // install script is rewritten with "T_SRUN" "IKWVIEW.EXE" and no further
    // lines); its path, empty on failure.
    std::wstring InstallTrayProgram();
    CDriverFixture& Fixture() { return m_fixture; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& what);

    CDriverFixture m_fixture;
    std::wstring m_variant;
    std::string m_modelLines;
    std::string m_trayProgramLine; // the install script's "T_SICN" line; empty: "IKWICON.EXE"
    std::string m_error;
};

// A tray test program's suite: its virtual desktop, the simple log switched
// on, and its driver installed (null, with the reason in error, when it
// cannot be); EndTraySuite removes the driver and switches the log off.
CTrayDriver* BeginTraySuite(const std::wstring& desktop, const std::wstring& variant, const std::string& modelLines,
                            std::string* error);
void EndTraySuite(CTrayDriver*& driver);

// What the stand-in ordering library recorded for the printer; kMissing when
// absent.
DWORD SorvinRecord(const std::wstring& printer, LPCWSTR value);
void ClearSorvinRecord(const std::wstring& printer);

// Copies of the recording program (ikwrecorder.exe, see
// sim/recorder/README.md) under the names a test needs, in a fresh folder of
// the test process. Each copy logs beside itself and deletes the argument
// file it read, as the runner does. Their settings form a group of this
// process (IKW_RECORDER_GROUP is set for it and the processes it starts), so
// that copies of the same names in other test programs never share them.
class CProgramStandIns
{
public:
    // "C:\ikwsim\<name>-<process id>"; the group "<name>-<process id>".
    explicit CProgramStandIns(const std::wstring& name);
    ~CProgramStandIns();
    CProgramStandIns(const CProgramStandIns&) = delete;
    CProgramStandIns& operator=(const CProgramStandIns&) = delete;

    // A copy at folder\relativePath (subfolders are made; file names differ
    // from copy to copy); its full path, empty when it cannot be made.
    std::wstring Add(const std::wstring& relativePath);
    const std::wstring& Folder() const { return m_folder; }
    // What the copy of that file name recorded, in start order.
    std::vector<RecorderRecord> Records(const std::wstring& program) const;
    // Waits until the copy has recorded count starts; false when it has not.
    bool WaitForRecords(const std::wstring& program, size_t count, DWORD milliseconds = kTrayWait) const;

private:
    std::wstring m_folder;
    std::wstring m_group;
    std::vector<std::wstring> m_copies;
};
