#pragma once
// Small helpers shared by the monitor library and the tray program: the
// Windows-family test, starting a program, the help-file kind, right-to-left
// text and message boxes, and a narrow-text comparison. Programs and message
// boxes go through the SystemCalls() table.
#include "WideString.h"
#include <windows.h>

// True when the system is of the NT family.
bool IsWindowsNT();

// Starts commandLine (no application name, no inheritance, no flags, default
// start-up information) and closes both handles at once; 1 when started, 0
// otherwise (also for a null or empty line). The process gets a private,
// writable copy of the line. When the line starts with an unquoted program
// path that holds blanks and ends in ".exe", that path is quoted so no shorter
// path made of its first words can be started in its place.
int RunProgram(LPCWSTR commandLine);

// The one way the package starts a program whose file it knows: the command
// line is the program path in quotes, then a blank and the arguments (none
// when null or empty); the path is also given as the application name, so no
// search order and no blank in the path can start another program. When the
// start fails and argumentFile is one of this system's argument files
// (CTempFile::IsOwnTempFile), it is deleted: nobody will read it. 1 when
// started, 0 otherwise (also for a null or empty program). When process is
// given it receives the process handle (the caller closes it), else the
// handle is closed.
int StartProgram(LPCWSTR program, LPCWSTR arguments, LPCWSTR argumentFile = nullptr, HANDLE* process = nullptr);

// The command line as RunProgram hands it to the process (the quoting
// above); empty for a null line.
CWideString QuoteProgramPath(LPCWSTR commandLine);

// True when the text from the file name's last '.' begins with ".chm" (case
// ignored): an HTML help file; otherwise a WinHelp file. Null or no dot: false.
bool IsChmFile(LPCWSTR fileName);

// Both texts widened in the system code page, then compared without regard to
// case over at most their first count characters: 0 when equal, negative or
// positive as the first differs. A null text counts as empty; count 0 or less
// compares nothing (0).
int CompareAnsiNoCase(LPCSTR first, LPCSTR second, int count);

// True when some character of text has the right-to-left property in the
// system default locale. Null: false.
bool IsRtlText(LPCWSTR text);

// MessageBoxW, with MB_RTLREADING and MB_RIGHT added when the text or the
// caption is right-to-left.
int MessageBoxRtl(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);

// A library's export as the function type the caller binds it by; null when
// the library lacks it. GetProcAddress answers a generic pointer: the cast
// goes through the one function type the compiler accepts as generic.
template <typename Proc>
Proc GetExportAs(HMODULE module, LPCSTR name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
// One more reference of the library whose code is at address, for a worker
// thread that must outlive its host's FreeLibrary: the thread ends with
// FreeLibraryAndExitThread on it. Null when that code is part of the
// program itself (which is never unloaded) or the library cannot be found.
HMODULE PinCodeLibrary(const void* address);

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other
// character.
int HexDigitValue(WCHAR ch);
