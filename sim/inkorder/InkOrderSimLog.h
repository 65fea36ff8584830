#pragma once
// What tests need of the stand-in ink-order program (inkordersim.exe): where
// a copy writes, how its behaviour is set, and the reader of its log. See
// README.md.
#include <windows.h>
#include <string>
#include <vector>

// Per-copy settings: HKEY_CURRENT_USER\<root>\<the copy's file name>.
extern const wchar_t kInkOrderSimSettingsRoot[]; // "Software\IkwSim\InkOrder"
// Values there (all optional):
extern const wchar_t kInkOrderSimLogValue[];      // REG_SZ "Log": log file (default: program path + ".log")
extern const wchar_t kInkOrderSimHoldValue[];     // DWORD "HoldMs": holds the printer's ordering mutex this long
extern const wchar_t kInkOrderSimCallBackValue[]; // DWORD "CallBack": 1 asks the monitor library for the dialog
extern const wchar_t kInkOrderSimAnswerValue[];   // DWORD "MessageBoxAnswer": what a message box answers (IDOK)
extern const wchar_t kInkOrderSimExitCodeValue[]; // DWORD "ExitCode" (0)
// Named mutex that serialises the appends of all copies.
extern const wchar_t kInkOrderSimLogMutex[];

// One start of a copy, with what happened during it.
struct InkOrderSimRecord
{
    DWORD pid = 0;
    std::wstring program;      // the copy's own path
    std::wstring command;      // GetCommandLineW, as the copy received it
    std::wstring argFile;      // the value of /FU; empty when none
    std::wstring argPath;      // the path that was read; empty when none could be
    long long argBytes = -1;   // bytes of the argument file; -1 when not read
    std::wstring argText;      // its content as UTF-16 units (terminator included)
    std::vector<std::wstring> events; // "mutex=...", "shell=...", "message=...", "done"
};

// Escaping of the log: printable ASCII stays (a backslash is doubled), every
// other UTF-16 unit is "\u" and four hexadecimal digits.
std::string EscapeInkOrderSimText(const wchar_t* text, size_t length);
std::wstring UnescapeInkOrderSimText(const std::string& text);

// The log of a copy at programPath when no "Log" setting names another.
std::wstring InkOrderSimDefaultLogPath(const std::wstring& programPath);

// Appends lines to the log under the log mutex (the program's side).
bool AppendInkOrderSimLog(const std::wstring& logPath, const std::string& lines);

// The records of a log, in order, each with the events its process logged
// so far; empty when there is none.
std::vector<InkOrderSimRecord> ReadInkOrderSimLog(const std::wstring& logPath);
// Reads the log until it holds at least count records of which the last has
// the event given (none: any) or timeoutMs passed.
std::vector<InkOrderSimRecord> WaitForInkOrderSimLog(const std::wstring& logPath, size_t count,
                                                     const std::wstring& lastEvent, DWORD timeoutMs);
// True when the record holds an event that starts with prefix.
bool HasInkOrderSimEvent(const InkOrderSimRecord& record, const std::wstring& prefix);

// Settings of the copy named fileName (such as "IKWTORDER.EXE").
bool SetInkOrderSimDword(const std::wstring& fileName, const wchar_t* name, DWORD value);
bool SetInkOrderSimString(const std::wstring& fileName, const wchar_t* name, const std::wstring& value);
DWORD GetInkOrderSimDword(const std::wstring& fileName, const wchar_t* name, DWORD defaultValue);
std::wstring GetInkOrderSimString(const std::wstring& fileName, const wchar_t* name);
void ClearInkOrderSimSettings(const std::wstring& fileName);
