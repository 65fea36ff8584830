#pragma once
// The per-user start-up entries of the tray program: values of the Run key,
// each named by a printer (or port) and holding a command line that names the
// program's argument file with /FU. Both the monitor library, which writes
// and replaces them, and the tray program, which removes them when its
// printer is gone, read the argument file back out of a value the same way.
#include "WideString.h"
#include <windows.h>

// The Run key below HKEY_CURRENT_USER.
extern const wchar_t kRunKeyPath[]; // "software\Microsoft\Windows\CurrentVersion\Run"
// Longest command line the package writes into a Run value, in characters.
constexpr int kRunCommandMaxChars = 520;

// The argument file a start-up command names: the text between the two
// double quotes that follow the first "/F" (also "/FU", either case) standing
// outside double quotes. A quoted program path in front is never taken for
// it. Empty when there is no such option or its value is not closed by a
// quote.
CWideString GetRunCommandArgFile(LPCWSTR command);

// Deletes the argument file the command names when it is one this system
// wrote (CTempFile::IsOwnTempFile); any other file named there stays. True
// when a file was deleted.
bool DeleteRunCommandArgFile(LPCWSTR command);
