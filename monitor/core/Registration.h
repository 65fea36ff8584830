#pragma once
// Registration of printers for monitoring: the tray program's start and its
// per-user start-up entry (a Run value named by the printer, or by the port
// when no printer is named), the tray-icon installation for every printer of
// a driver, the printer's target entry written on installation, and whether
// the calling program is the driver's own. Everything runs on the caller's
// thread and keeps no state: what lasts is in the registry, in argument
// files left for the tray program and in the started program.
//
// The tray program is the file that the driver value "T_SICN" names by full
// path, else "IKWICON.EXE" in the driver's install folder; a program is only
// ever started by that full path (StartProgram).
#include <windows.h>

// Driver value naming the tray program, and its file in the install folder
// when the value gives no existing full path.
extern const wchar_t kTrayProgramValue[];   // "T_SICN"
extern const wchar_t kTrayProgramDefault[]; // "IKWICON.EXE"

// Starts the tray program for the printer with an argument file (/P, /D, /O,
// /M, and /R when the icon is not enabled), or, when that file cannot be
// written, with the names on the command line. The driver is always handed
// on: a printer known only by its port has no name to find it from. 1 started; 0 no program, the command
// would exceed 520 characters or the start failed (the argument file is then
// deleted).
int StartTrayIconExe(DWORD trayIconEnable, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);

// The tray program's start-up entry as the settings dialog leaves it.
// Enabled: a new argument file (/P, /D, /O, /M, kept by the tray program)
// and the value "<program>" /FU "<file>" /EF "HKCU"; the argument file of the
// value it replaces is deleted. Not enabled: the value and its argument file are
// removed. 1 done; 0 when nothing could be written (no program, no argument
// file, a command over 520 characters, the value not set): the old value
// then stays as it was.
int RegStartupEntry(DWORD trayIconEnable, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);

// The start-up entry of the icon installation: argument file
// "/P<n> "<printer>"\n/D<n> "<driver>"\n/O<n> "<port>"\n/M "<model ID>""
// (UTF-16 with its terminator) and the value "<program>" /FU "<file>" /EF
// "HKCU" (at most 259 characters), replacing the old value and deleting its argument file. FALSE,
// with the old value left as it was, when no program, file or value could be
// had.
BOOL IconRegStartupEntry(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);

// The tray-icon installation: for every local or connected printer of the
// driver (case ignored) for which the calling program is the driver's own
// (IsMyTargetPrinter), and only the one the printer option names when it
// names one ("name,further,fields" or a network name), in spooler order:
// CreateDefaultRegistry, GetTrayIconInfo, IconRegStartupEntry,
// CheckInkOrderReg, ExecuteIcon. An empty model ID is the driver's "ModelID".
// 1 done; 0 when the model ID cannot be had or a printer's tray-icon setting
// cannot be read (the printers after it are left).
int StartCallingIcon(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId);

// The mutex that lets one tray-icon installation run at a time across
// processes, and how long an installation waits for the one running.
extern const wchar_t kIconInstallMutexName[]; // "IKW3 StartCallingIcon /I"
constexpr DWORD kIconInstallWaitMs = 120000;

// StartCallingIcon while this caller owns that mutex (a holder that ended
// without releasing it counts as gone). Its result; -1 when it did not run:
// the mutex could not be made, or another installation held it longer than
// kIconInstallWaitMs.
int StartCallingIconExclusive(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId);

// Starts the tray program for the installation with an argument file
// "/P<n> "<printer>"\n/D<n> "<driver>"\n/M<n> "<model ID>"\n" [+ "/R\n" when
// the icon is not enabled] + "/I\n", left for the program. 1 started; 0 no program, no file or
// the start failed (the file is then deleted).
int ExecuteIcon(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, DWORD trayIconEnable);

// TRUE when the program of this process is the one the printer's driver names
// as "DepExe" (full paths compared without regard to case).
BOOL IsMyTargetPrinter(LPCWSTR printer);

// "TrayIconEnable" of the first TVLTarget entry named like the printer (case
// ignored) that has it. FALSE when none has it.
BOOL GetTrayIconInfo(LPCWSTR printer, DWORD* value);

// Purges stale entries, makes the printer's entry (CreateMonitoringReg) and
// fills in the model's defaults from the model data file where the entry
// holds no value yet: the user's choices stay (the port takes no part: the
// entry is the printer's). 1 done; 0 no entry or no model data file.
int CreateDefaultRegistry(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR port);

// The printer's TVLTarget entry, "Name" (the printer), "Setting" 0 and
// "Timer" 10 written into it: the existing entry named like the printer (case
// ignored) wherever it stands, else a new one at the lowest free number.
// 0 with the key path in keyPath (kPathChars); -1 on failure (keyPath empty).
int CreateMonitoringReg(LPCWSTR printer, LPWSTR keyPath);

// The subkey name (not the path) of the first TVLTarget entry whose "Name"
// equals the printer exactly, case included, into a kPathChars buffer.
BOOL GetTargetPrinterKey(LPCWSTR printer, LPWSTR subkey);

// The tray program's full path (see above) into a kPathChars buffer.
BOOL GetIconPath(LPCWSTR driver, LPCWSTR modelId, LPWSTR path, LPCWSTR printer);
// The driver value "ModelID" into a kPathChars buffer.
BOOL GetModelID(LPCWSTR driver, LPWSTR modelId, LPCWSTR printer);

// Gives the ordering side time to make its key: looks for HKLM
// "software\Torva\<driver> IO_URL" (also through the driver's registry-access
// library) and, while it is missing, again after 1000 ms, at most 3 times.
void CheckInkOrderReg(LPCWSTR driver);
