#pragma once
// The records of the recording program (ikwrecorder.exe), which stands in
// for the programs the package starts (tray program, ink monitor, runner,
// ordering, extension and driver-update programs), and of the stand-ins
// built on it (sim/inkorder): where a copy writes, how its behaviour is set,
// the writing of a record (the programs' side) and the reader of the log
// (the tests' side). See README.md.
#include <windows.h>
#include <string>
#include <vector>

// Per-copy settings: HKEY_CURRENT_USER\<root>\<the copy's file name>, or
// HKEY_CURRENT_USER\<root>\<group>\<the copy's file name> for a copy started
// with the environment variable kRecorderGroupVariable set to <group>.
extern const wchar_t kRecorderSettingsRoot[]; // "Software\IkwSim\Recorder"
// "IKW_RECORDER_GROUP": a test program sets it to a name of its own, so that
// its copies never share settings with another test program's copies of the
// same file name run in parallel.
extern const wchar_t kRecorderGroupVariable[];
// Values there (all optional):
extern const wchar_t kRecorderLogValue[];      // REG_SZ "Log": log file (default: program path + ".log")
extern const wchar_t kRecorderExitCodeValue[]; // DWORD "ExitCode": the exit code (default 0)
extern const wchar_t kRecorderStayValue[];     // DWORD "StayMs": keeps running this long after logging
extern const wchar_t kRecorderDeleteValue[];   // DWORD "DeleteArgFile": 1 deletes the /FU file after reading
// Named mutex that serialises the appends of all copies.
extern const wchar_t kRecorderLogMutex[];

// One start of a copy, with what happened during it.
struct RecorderRecord
{
    DWORD pid = 0;
    std::wstring program;    // the copy's own path
    std::wstring command;    // GetCommandLineW, as the copy received it
    std::wstring argFile;    // the value of /FU; empty when none
    std::wstring argPath;    // the path that was read; empty when none could be
    long long argBytes = -1; // bytes of the argument file; -1 when not read
    std::wstring argText;    // its content as UTF-16 units (terminators included)
    bool argDeleted = false; // the copy deleted the file after reading it ("DeleteArgFile")
    // What the process logged after its record, in order (the ink-order
    // stand-in's "mutex=...", "callback", "message=...", "shell=...", "done").
    std::vector<std::wstring> events;
};

// Escaping of the log: printable ASCII stays (a backslash is doubled), every
// other UTF-16 unit is "\u" and four hexadecimal digits.
std::string EscapeRecorderText(const wchar_t* text, size_t length);
std::wstring UnescapeRecorderText(const std::string& text);

// The log of a copy at programPath when no "Log" setting names another.
std::wstring RecorderDefaultLogPath(const std::wstring& programPath);

// ---- The programs' side ---------------------------------------------------

// The running copy's own path.
std::wstring RecorderOwnPath();
// The name its settings are kept under (see SetRecorderDword): its file
// name, after the group that the environment names.
std::wstring RecorderSettingsName(const std::wstring& programPath);
// Its log: the "Log" setting, else the default.
std::wstring RecorderLogPath(const std::wstring& settingsName, const std::wstring& programPath);
// The record of the running copy's start: its path, its command line and
// the argument file of the first /FU token standing outside double quotes
// (key case ignored), read as named, else, for a name without a folder, from
// the user's temporary folder, as the package's programs take it.
RecorderRecord RecordOwnStart();
// A record's block of lines ("record pid=", ..., "end").
std::string FormatRecorderRecord(const RecorderRecord& record);
// Appends lines to the log under kRecorderLogMutex (waiting 10 s at most).
bool AppendRecorderLog(const std::wstring& logPath, const std::string& lines);
// Appends "event pid=<own process id> <event>": the reader gives it to this
// process's last record.
bool AppendRecorderEvent(const std::wstring& logPath, const std::wstring& event);

// ---- The tests' side ------------------------------------------------------

// The complete records of a log, in order, each with the events its process
// logged so far; empty when there is none.
std::vector<RecorderRecord> ReadRecorderLog(const std::wstring& logPath);
// Reads the log until it holds at least count records or timeoutMs passed.
std::vector<RecorderRecord> WaitForRecorderLog(const std::wstring& logPath, size_t count, DWORD timeoutMs);
// The same, and the last record must hold an event that starts with
// lastEvent (none: any).
std::vector<RecorderRecord> WaitForRecorderLog(const std::wstring& logPath, size_t count, const std::wstring& lastEvent,
                                               DWORD timeoutMs);
// True when the record holds an event that starts with prefix.
bool HasRecorderEvent(const RecorderRecord& record, const std::wstring& prefix);
// How many processes of the copy at programPath (its file name) run. A copy
// logs its start before it ends, so with its log a test sees every start made
// so far, also one too new to have logged on a slow machine.
int RecorderCopiesRunning(const std::wstring& programPath);

// Settings of the copy named fileName (such as "IKWICON.EXE"), or of the
// copy of a group: "<group>\<file name>". Clearing a group's name clears the
// settings of all its copies.
bool SetRecorderDword(const std::wstring& fileName, const wchar_t* name, DWORD value);
bool SetRecorderString(const std::wstring& fileName, const wchar_t* name, const std::wstring& value);
DWORD GetRecorderDword(const std::wstring& fileName, const wchar_t* name, DWORD fallback);
std::wstring GetRecorderString(const std::wstring& fileName, const wchar_t* name);
void ClearRecorderSettings(const std::wstring& fileName);
