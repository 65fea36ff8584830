#pragma once
// Small checks and per-user settings that the exports and dialogs share: the
// device-ID model check, the user's nation number, the ink-status address
// format, the ink-package pop-up flags and the removal of an old tray
// argument file. Free functions, no state.
#include "WideString.h"
#include <windows.h>

// Model name of a device ID: the text after "MDL:" up to the next ';'; empty
// without either.
CWideString DeviceIdModel(LPCWSTR deviceId);
// The same for any field key of a device ID (for example "CMD:").
CWideString DeviceIdField(LPCWSTR deviceId, LPCWSTR key);
// Equal texts when the case of ASCII letters is ignored.
bool EqualIgnoringAsciiCase(LPCWSTR left, LPCWSTR right);

// 1 the printer's device-ID model is modelId; -1 another model, the library
// disabled or no printer name; a negative device-ID result as it came.
int CheckModelID(LPCWSTR printer, LPCWSTR modelId);

// The nation number: the debug value "Debug_Nation", else the Windows
// geographical location; -1 when none is known.
int GetNationID();

// The ink-status address format (header form when header) from the default
// string module, when the model enables it: 1 with out set; 0, out untouched.
int GetInkStatusUrlFormat(BOOL header, CWideString& out);

// The user's ink-package pop-up flags below the printer's entry, copied once
// from the driver's machine defaults. 1 the user key existed; 0 created now;
// -1 a key did not open. envCheck (may be null) gets the user's switch.
int CheckIniFlagIC_JP(LPCWSTR driver, DWORD* envCheck);

// Deletes the argument file that the per-user Run value of that name passes
// with "/F" (GetRunCommandArgFile), when it is one this system wrote; the
// value itself stays.
void DelOldIconRegFile(LPCWSTR valueName);
