#pragma once
// What a driver-side program of ikwmon needs besides the exports'
// declarations: exports bound by name, the printer's driver and port from the
// spooler, and the window a thread shows. Used by the example caller and the
// idle status window benchmark (sim/idlebench/).
#include <windows.h>
#include <winspool.h>
#include <string>
#include <vector>

// An export bound by name; its type is the declaration's.
template <class Function>
Function* Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The printer's driver and port, as the spooler knows them.
inline bool DriverAndPort(const std::wstring& printer, std::wstring& driver, std::wstring& port)
{
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &use))
        return false;
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    const bool got = GetPrinterW(handle, 2, block.data(), needed, &needed) != FALSE;
    ClosePrinter(handle);
    if (!got)
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    driver = info->pDriverName ? info->pDriverName : L"";
    port = info->pPortName ? info->pPortName : L"";
    return !driver.empty() && !port.empty();
}

// The visible window of a thread; null when it has none.
inline HWND VisibleWindowOf(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM parameter) -> BOOL {
            if (!IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND*>(parameter) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// ikwmon64.dll (ikwmon32.dll) by its full path, from this program's folder.
inline std::wstring MonitorLibraryBesideProgram()
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program = path;
    return program.substr(0, program.find_last_of(L'\\') + 1) +
           (sizeof(void*) == 8 ? L"ikwmon64.dll" : L"ikwmon32.dll");
}
