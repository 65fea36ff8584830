#pragma once
// The tray program's simple log (IKWICON.LOG): its switch, and lines that
// carry a number or a handle. Lines of text go through AppendLog and
// AppendLogPair (TraceScope.h).
#include <windows.h>

// The simple log's switch and path: on when the per-user DWORD "T_SIC"
// under "SOFTWARE\Torva\IKW3" exists and is not 0, and the path fits; then
// "IKWICON.LOG" in the common application data folder's "Torva\IKW3" (made
// when missing), else "C:\IKWICON.LOG".
void InitTrayLog();

// "label : number" and "label : handle"; 1 when written.
int AppendLogNumber(LPCWSTR label, int value);
int AppendLogHandle(LPCWSTR label, const void* handle);
