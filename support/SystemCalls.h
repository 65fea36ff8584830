#pragma once
// The one table of operating-system calls that tests replace: calls Wine cannot
// do, calls that would block a test (message boxes, browsers, sounds, started
// programs, spooler job calls, printing) and the clock. Every entry defaults to
// the real call. Tests also shorten the product's long waits through
// waitDivisor, never by changing the waits themselves.
#include <windows.h>
#include <winspool.h>

struct CSystemCalls
{
    DWORD(WINAPI* pfnGetTickCount)();
    BOOL(WINAPI* pfnGetSpecialFolderPathW)(HWND owner, LPWSTR path, int folder, BOOL create);
    void(WINAPI* pfnOutputDebugStringW)(LPCWSTR text);
    int(WINAPI* pfnMessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
    BOOL(WINAPI* pfnCreateProcessW)(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                    LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                                    LPPROCESS_INFORMATION information);
    // Wine cannot be made to run out of memory for a critical section.
    BOOL(WINAPI* pfnInitializeCriticalSectionAndSpinCount)(LPCRITICAL_SECTION section, DWORD spinCount);
    // Opens a printer's queue window; Wine 8 ends the process in it.
    BOOL(WINAPI* pfnSHInvokePrinterCommandW)(HWND owner, UINT action, LPCWSTR printer, LPCWSTR parameter,
                                             BOOL modal);
    // Wine fixes the user's language when a process starts; tests choose it.
    LANGID(WINAPI* pfnGetUserDefaultLangID)();
    // Wine's spooler cannot be stopped or made unreachable; tests choose the
    // failure of opening a printer.
    BOOL(WINAPI* pfnOpenPrinterW)(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults);
    // Wine's spooler keeps no jobs; tests decide which jobs exist and their
    // data types.
    BOOL(WINAPI* pfnGetJobW)(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed);
    // Shows the driver's own dialog (blocks a test) and fails on a driver Wine
    // cannot load; tests stand in for the driver.
    LONG(WINAPI* pfnDocumentPropertiesW)(HWND owner, HANDLE printer, LPWSTR device, PDEVMODEW output,
                                         PDEVMODEW input, DWORD mode);
    // Wine accepts every level on any handle; tests choose which levels fail.
    BOOL(WINAPI* pfnSetPrinterW)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

    // Waits of the product are divided by this (1 in the product).
    DWORD waitDivisor;
};

// The process's table. Tests may overwrite entries; RestoreSystemCalls puts
// the real calls back.
CSystemCalls& SystemCalls();
void RestoreSystemCalls();

// A product wait in milliseconds, shortened by the table's divisor (at least 1 ms
// when the wait was not 0).
DWORD ScaledWait(DWORD milliseconds);
