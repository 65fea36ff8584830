#pragma once
// The functions of the driver's status-agent control library (the file that
// the driver value "SKeeperControlDll" names), bound by name. The driver name
// is passed as a narrow text in the system code page.
#include <windows.h>

// Installs the status agent for the driver; the result is not evaluated.
typedef int(WINAPI* PFN_InstallSKeeper)(LPCSTR driver);
// Starts it (start is always 1); the result is passed on.
typedef int(WINAPI* PFN_StartSKeeper)(LPCSTR driver, int start);
// 0 on success, with *state: 0 not running, 1 or 2 monitoring allowed.
typedef int(WINAPI* PFN_CheckSKeeper)(LPCSTR driver, DWORD* state);
// Uninstalls it; the result is passed on.
typedef int(WINAPI* PFN_UninstallSKeeper)(LPCSTR driver);

// Export names.
extern const char kInstallSKeeperExport[];
extern const char kStartSKeeperExport[];
extern const char kCheckSKeeperExport[];
extern const char kUninstallSKeeperExport[];
