#pragma once
// The tray program's start-up: the program entry (TrayMain, which the thin
// wWinMain and the test host call), the application object's start-up from
// the command line or argument file, and the clean-up of the per-user Run
// value that starts the program at log-on.
#include "RegModuleSet.h"
#include "WideString.h"
#include <windows.h>
#include <memory>

// The tray program's start-up value is named by the printer (by the port for
// a port-only instance) and passes its argument file with "/FU"
// (StartupEntry.h).
#include "StartupEntry.h"

class CTrayIconApp
{
public:
    CTrayIconApp() = default;
    // ExitInstance().
    ~CTrayIconApp();
    CTrayIconApp(const CTrayIconApp&) = delete;
    CTrayIconApp& operator=(const CTrayIconApp&) = delete;

    // Reads the options (command line and argument file), binds the driver's
    // registry-access library, checks the printer, creates the frame and its
    // hidden window and runs its start-up. TRUE when the window runs (the
    // caller runs the message loop), FALSE when the program is to end.
    BOOL InitInstance(LPCWSTR commandLine, HINSTANCE instance);
    // Ends the driver registry mode and frees the binding made at start.
    void ExitInstance();

    // Removes the tray program's Run value: the one named by the printer; for
    // no printer name, the first value whose data holds the argument file's
    // name (nothing when that name is empty too).
    static void DeleteStartupReg(LPCWSTR printer, LPCWSTR argFile);
    // Deletes the argument file that the Run value valueName (under keyPath
    // below HKEY_CURRENT_USER) passes with "/F": the first quoted text after
    // the first "/F" outside quotes, and only when it is one of this system's
    // argument files. The value itself stays.
    static void DelOldIconRegFile(LPCWSTR keyPath, LPCWSTR valueName);

private:
    // The driver registry mode for the rest of the run (machine-wide reads
    // through the driver's registry-access library); false when the driver
    // is not named or its library cannot be loaded.
    bool BindDriverRegistry(LPCWSTR driver);

    std::unique_ptr<CRegModuleSet> m_pRegModules; // the binding the mode uses
    bool m_bDriverRegMode = false;
};

// The program: simple log switch, start-up, message loop, clean-up. Returns
// the wParam of the WM_QUIT that ended the loop, 0 when start-up failed.
int TrayMain(HINSTANCE instance, LPCWSTR commandLine);
