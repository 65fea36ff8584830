#pragma once
// What tests need of the recording program (ikwrecorder.exe), which stands in
// for the programs the package starts (tray program, ink monitor, runner,
// ordering and extension programs): where a copy writes, how its behaviour is
// set, and the reader of its log. See README.md.
#include <windows.h>
#include <string>
#include <vector>

// Per-copy settings: HKEY_CURRENT_USER\<root>\<the copy's file name>.
extern const wchar_t kRecorderSettingsRoot[]; // "Software\IkwSim\Recorder"
// Values there (all optional):
extern const wchar_t kRecorderLogValue[];      // REG_SZ "Log": log file (default: program path + ".log")
extern const wchar_t kRecorderExitCodeValue[]; // DWORD "ExitCode": the exit code (default 0)
extern const wchar_t kRecorderStayValue[];     // DWORD "StayMs": keeps running this long after logging
extern const wchar_t kRecorderDeleteValue[];   // DWORD "DeleteArgFile": 1 deletes the /FU file after reading
// Named mutex that serialises the appends of all copies.
extern const wchar_t kRecorderLogMutex[];

// One start of a copy.
struct RecorderRecord
{
    DWORD pid = 0;
    std::wstring program;  // the copy's own path
    std::wstring command;  // GetCommandLineW, as the copy received it
    std::wstring argFile;  // the value of /FU; empty when none
    std::wstring argPath;  // the path that was read; empty when none could be
    long long argBytes = -1; // bytes of the argument file; -1 when not read
    std::wstring argText;  // its content as UTF-16 units (terminators included)
};

// Escaping of the log: printable ASCII stays (a backslash is doubled), every
// other UTF-16 unit is "\u" and four hexadecimal digits.
std::string EscapeRecorderText(const wchar_t* text, size_t length);
std::wstring UnescapeRecorderText(const std::string& text);

// The log of a copy at programPath when no "Log" setting names another.
std::wstring RecorderDefaultLogPath(const std::wstring& programPath);

// The complete records of a log, in order; empty when there is none.
std::vector<RecorderRecord> ReadRecorderLog(const std::wstring& logPath);
// Reads the log until it holds at least count records or timeoutMs passed.
std::vector<RecorderRecord> WaitForRecorderLog(const std::wstring& logPath, size_t count, DWORD timeoutMs);

// Settings of the copy named fileName (such as "IKWICON.EXE").
bool SetRecorderDword(const std::wstring& fileName, const wchar_t* name, DWORD value);
bool SetRecorderString(const std::wstring& fileName, const wchar_t* name, const std::wstring& value);
void ClearRecorderSettings(const std::wstring& fileName);
