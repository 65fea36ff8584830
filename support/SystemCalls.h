#pragma once
// The one table of operating-system calls that tests replace: calls Wine cannot
// do, calls that would block a test (message boxes, browsers, sounds, started
// programs, spooler job calls, printing) and the clock. Every entry defaults to
// the real call. Tests also shorten the product's long waits through
// waitDivisor, never by changing the waits themselves.
#include <windows.h>
#include <winspool.h>
#include <shellapi.h>

struct CSystemCalls
{
    DWORD(WINAPI* pfnGetTickCount)();
    BOOL(WINAPI* pfnGetSpecialFolderPathW)(HWND owner, LPWSTR path, int folder, BOOL create);
    void(WINAPI* pfnOutputDebugStringW)(LPCWSTR text);
    int(WINAPI* pfnMessageBoxW)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
    BOOL(WINAPI* pfnCreateProcessW)
    (LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
     LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment, LPCWSTR directory,
     LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information);
    // Wine cannot be made to run out of memory for a critical section.
    BOOL(WINAPI* pfnInitializeCriticalSectionAndSpinCount)(LPCRITICAL_SECTION section, DWORD spinCount);
    // Opens a printer's queue window; Wine 8 ends the process in it.
    BOOL(WINAPI* pfnSHInvokePrinterCommandW)(HWND owner, UINT action, LPCWSTR printer, LPCWSTR parameter, BOOL modal);
    // Wine fixes the user's language when a process starts; tests choose it.
    LANGID(WINAPI* pfnGetUserDefaultLangID)();
    // Wine's spooler cannot be stopped or made unreachable; tests choose the
    // failure of opening a printer.
    BOOL(WINAPI* pfnOpenPrinterW)(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults);
    // Wine's spooler keeps no jobs; tests decide which jobs exist and their
    // data types.
    BOOL(WINAPI* pfnGetJobW)(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed);
    // Wine cannot be made to refuse a registry write; tests refuse the
    // status store's.
    LONG(WINAPI* pfnRegSetValueExW)(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
    // The notification area belongs to the shell; tests record what it is
    // told (their replacement still makes the real call).
    BOOL(WINAPI* pfnShell_NotifyIconW)(DWORD message, PNOTIFYICONDATAW data);
    // Keys held down are the user's; tests choose them.
    SHORT(WINAPI* pfnGetAsyncKeyState)(int key);
    // A pop-up menu runs a modal loop until the user picks or dismisses it.
    BOOL(WINAPI* pfnTrackPopupMenu)(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
    // Wine may report a sound as played without an audio device; tests record
    // which sound was asked for.
    BOOL(WINAPI* pfnPlaySoundW)(LPCWSTR sound, HMODULE module, DWORD flags);
    // Opens an address in the user's browser; tests never start one.
    HINSTANCE(WINAPI* pfnShellExecuteW)
    (HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
    // Printing: Wine's printer driver writes PostScript that no test can
    // look at; tests print into a bitmap they read back.
    HDC(WINAPI* pfnCreateDCW)(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
    // StartDocW without an output file on a "FILE:" port never comes back
    // under Wine; tests give one.
    int(WINAPI* pfnStartDocW)(HDC dc, const DOCINFOW* info);
    // Wine always reports a current Windows; tests choose the older systems
    // that the settings dialogs still treat apart.
    BOOL(WINAPI* pfnGetVersionExW)(LPOSVERSIONINFOW info);
    // Help opens windows of its own; tests record what it is asked. The HTML
    // Help control is loaded from the system folder on the first real call.
    HWND(WINAPI* pfnHtmlHelpW)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
    BOOL(WINAPI* pfnWinHelpW)(HWND caller, LPCWSTR file, UINT command, ULONG_PTR data);
    // Wine's spooler keeps no jobs: tests list the jobs the status window's
    // cancel finds and record which it cancels.
    BOOL(WINAPI* pfnEnumJobsW)
    (HANDLE printer, DWORD first, DWORD count, DWORD level, LPBYTE jobs, DWORD size, LPDWORD needed, LPDWORD returned);
    BOOL(WINAPI* pfnSetJobW)(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD command);
    // Wine's spooler cannot be made to add a printer between a reader's size
    // query and its data call; tests grow the list there.
    BOOL(WINAPI* pfnEnumPrintersW)
    (DWORD flags, LPWSTR name, DWORD level, LPBYTE printers, DWORD size, LPDWORD needed, LPDWORD returned);
    // The clock as a UTC date: tests set the day of the cartridge reminder.
    void(WINAPI* pfnGetSystemTime)(LPSYSTEMTIME time);
    // Shows the driver's own dialog (blocks a test) and fails on a driver Wine
    // cannot load; tests stand in for the driver.
    LONG(WINAPI* pfnDocumentPropertiesW)
    (HWND owner, HANDLE printer, LPWSTR device, PDEVMODEW output, PDEVMODEW input, DWORD mode);
    // Wine accepts every level on any handle; tests choose which levels fail.
    BOOL(WINAPI* pfnSetPrinterW)(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
    // Stock icons (the tray menu's shield): Wine answers without an icon; tests give one. Null before Vista.
    HRESULT(WINAPI* pfnSHGetStockIconInfo)(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO* info);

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
