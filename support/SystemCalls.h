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
    // The clock as a UTC date: tests set the day of the cartridge reminder.
    void(WINAPI* pfnGetSystemTime)(LPSYSTEMTIME time);
    // Opens an address in the user's browser: tests must not start one.
    HINSTANCE(WINAPI* pfnShellExecuteW)(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                        LPCWSTR directory, INT show);
    // Help windows (HTML help from the system's hhctrl.ocx, WinHelp): tests
    // must not open them.
    HWND(WINAPI* pfnHtmlHelpW)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
    BOOL(WINAPI* pfnWinHelpW)(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data);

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
