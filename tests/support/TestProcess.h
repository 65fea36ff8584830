#pragma once
// Starts a helper program of a test (a peer holding a lock, a host running
// product code) in a process of its own.
#include <windows.h>
#include <string>

// CreateProcessW with the command line (and the program, when not null);
// the process handle, which the caller closes, or null when it did not
// start. pid, when given, receives the process id.
HANDLE StartTestProcess(const wchar_t* program, std::wstring commandLine, DWORD* pid = nullptr);

// The exit code of a test process that had to be ended.
constexpr DWORD kTestProcessEnded = 0xDEAD;

// Waits at most milliseconds for the process to end; one that has not ended
// by then is ended, so that a test fails instead of hanging. Its exit code
// (kTestProcessEnded when it had to be ended).
DWORD EndTestProcess(HANDLE process, DWORD milliseconds);
