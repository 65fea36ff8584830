#pragma once
// The texts of the tray menu's commands: how a "Menu" value of the driver is
// split into a program and what follows it, the argument files handed to the
// started programs, and the "Separators" list. Plain functions of texts, so
// each rule can be tested alone; the frame's commands (TrayCommands.cpp) use
// them.
#include "WideString.h"
#include <windows.h>

// Extension items: ids 920 to 998 (kExMenuFirstId...), those from 950 on are
// opened through the shell.
constexpr int kExMenuShellFirstId = 950;

// How a program entry (ids below 950) runs.
enum ProgramEntryKind
{
    kEntryInvalid = 0, // nothing can be started (empty program, quote not closed)
    kEntryAlone = 1,   // the program alone, without an argument file
    kEntryWithFile = 2 // the program with an argument file whose first line is the rest
};

// A program entry's value: a program path, optionally in double quotes,
// then, after one blank, the rest for the argument file.
//   C:\T\ext.exe /X a         program C:\T\ext.exe, rest "/X a"
//   C:\T\ext.exe              program alone
//   "C:\A B\ext.exe" /X       program C:\A B\ext.exe, rest "/X"
//   "C:\A B\ext.exe"          program alone
//   "C:\A B\ext.exe"/X        invalid: a blank must follow the quoted path
//   "C:\A B\ext.exe           invalid: the quote is not closed
// An unquoted path ends at its first blank.
ProgramEntryKind SplitProgramEntry(LPCWSTR value, CWideString& program, CWideString& rest);

// A shell entry's value (ids from 950 on): program (file or address) and
// parameters, split at the first "|", else at the first "/" (the parameters
// keep it), else all program; both trimmed, and a program in double quotes
// loses them. A web address needs the bar, since its slashes would split it.
void SplitShellEntry(LPCWSTR value, CWideString& program, CWideString& parameters);

// The driver-update command: the value with its first "%s" replaced by the
// update program's folder (literally: the value is never a format, and any
// other "%" stays as it is) into command, then split at its first "/" into
// the program (trimmed, quotes removed) and the parameters (from the "/"
// on); without "/", all program.
void SplitDriverUpdateEntry(LPCWSTR value, LPCWSTR folder, CWideString& command, CWideString& program,
                            CWideString& parameters);

// The argument file of the status window (preferences false) and of the
// monitoring preferences (true): printer, port and model ID with their
// lengths, then "/E" for the preferences.
CWideString StatusArgText(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, bool preferences);
// The argument file of other programs: the rest of the "Menu" value as the
// first line, then printer, model ID, driver and port (a name that holds a
// quote or a line end in the length form, so it cannot end early).
CWideString OtherProgramArgText(LPCWSTR rest, LPCWSTR printer, LPCWSTR modelId, LPCWSTR driver, LPCWSTR port);

// The "Separators" value: comma-separated 1-based positions of extension
// items that get a separator before them, at most `count` of them; a field
// that is not a number from 1 to count leaves 0 in its place. Unused places
// are 0. Returns the number of fields read.
int ParseSeparators(LPCWSTR text, int* positions, int count);
