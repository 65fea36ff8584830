#pragma once
// What tests need to know of the stand-in print-manager service
// (pmservice.exe): how to start it, what it answers and what it records.
//
// Command line: pmservice.exe <service name> <log file> <ready event>
// <stop event> <parent process id> [silent]. It listens for local procedure
// calls (registered with the endpoint mapper) and on the named pipe
// "\pipe\<service name>", sets the ready event once listening, and ends when
// the stop event is set or the parent process ends. "silent": it takes every
// call (and records it) but never answers: each call waits until the service
// ends.
//
// Each call is one line of the log (UTF-8, LF): the procedure number, then
// its arguments, the bytes sent in hex (upper case, no blanks), for example
//   1 printer=\\HOST\P library=tvipgi10.dll
//   6 printer=P port=FILE: level=2 count=4 data=2A000000
//   13 job=42 info=201 size=4 data=03000000
//   15 job=42 info=23 size=130 returned=0 data=...
// Other procedures: "<n>" alone, "12 job=<job>", "16 job=<job>"...
#include <windows.h>

// Answers of the stand-in.
constexpr ULONG_PTR kPmInstance = 0x1001;   // load, for any non-empty library name
constexpr ULONG_PTR kPmOpenHandle = 0x2002; // open
constexpr DWORD kPmJobStatus = 0x10;        // information 101
// Information 3 (the Windows job id of an interface job): the job that the
// client's open named.
const wchar_t kPmDocument[] = L"Stand-in document"; // information 23, with its terminator
// Information ids the stand-in treats specially in the get procedure.
constexpr DWORD kPmInfoOversized = 9999; // answers a returned size 64 bytes over the buffer
constexpr DWORD kPmInfoRaise = 9998;     // raises in the service: the call fails with a fault
constexpr DWORD kPmInfoSilent = 9997;    // never answered: the call waits until the service ends
