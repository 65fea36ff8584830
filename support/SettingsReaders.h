#pragma once
// Readers of the driver's settings: driver values (answered by the driver's
// install script, not the registry), the install folder, the model data file
// ("Profile") and the paths of the libraries and programs the driver names.
// Arguments are the driver name, the model ID and the printer name; a
// non-empty printer name selects the printer's driver's script. Path outputs
// are caller buffers of kPathChars characters (sizes in characters): on any
// failure they hold an empty text, never a cut one. Libraries are only ever
// named by full paths in the install folder. Each reader reads the install
// script once for all the values it needs; a caller that reads several
// values in a row holds the script itself (DriverScriptOf).
#include "InstallScript.h"
#include <windows.h>

// Key path of the driver values, followed by the driver name.
extern const wchar_t kDriverKeyPrefix[];
// Key path of the model data files, one value per model ID.
extern const wchar_t kProfileKey[];

// The install script the readers use: the printer's when one is named, else
// the driver's. Read at its first look-up.
CInstallScriptValues DriverScriptOf(LPCWSTR printer, LPCWSTR driver);

// 1 with the value's text when it exists, is a text, is not empty and fits;
// else 0. Driver name and model ID must not be empty (the model ID takes no
// part in the look-up).
int GetDriverValue(LPWSTR out, int size, LPCWSTR valueName, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);
// The same from a script the caller holds (DriverScriptOf the same printer
// and driver).
int GetDriverValue(CInstallScriptValues& script, LPWSTR out, int size, LPCWSTR valueName, LPCWSTR driver,
                   LPCWSTR modelId);
// 1 with the value when it is a full path of an existing file; else with the
// default name in the install folder when that file exists; else 0.
// defaultName may be null (no default).
int GetDriverFilePath(LPWSTR out, int size, LPCWSTR valueName, LPCWSTR defaultName, LPCWSTR driver, LPCWSTR modelId,
                      LPCWSTR printer);
// 1 with the value "InstallPath", ending in one backslash, when it is the full
// path of an existing folder; else 0.
int GetInstallPath(LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);
// 1 with the model data file: the value "Profile" when it names an existing
// file, else the Profile key's value named by the model ID (whether or not
// that file exists); else 0.
int GetProfilePath(LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);

// 1 with install folder + the value "IKWSRV_NAME" (IKWSHARE.EXE when that is
// missing or empty); else 0.
int GetServiceProgramPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);
// 1 with install folder + the model data file's [model ID] "PrnDll", "BmpDll",
// or the language section's "ResDll"; 0 when any part is missing, the value
// fills 259 characters or more, or the path does not fit.
int GetPrnDllPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);
int GetBmpDllPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);
int GetResDllPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);

// The number "QBAPI_VERSION" of the driver (taken from the printer when no
// driver name is given): by printer when one is named, else by driver. 0 when
// missing or not a number.
DWORD GetQbApiVersion(LPCWSTR driver, LPCWSTR printer);

// 1 with the driver value "ModelID" into out (kPathChars): by printer when one
// is named, else by driver (taken from the printer when not given); else 0 and
// an empty out.
int GetDriverModelId(LPCWSTR printer, LPCWSTR driver, LPWSTR out);
