#pragma once
// Small window functions of the monitoring settings dialogs.
#include "SettingsEntry.h" // CenterWindowOnScreen, ShowResourceMessage
#include "WideString.h"
#include <windows.h>

// The help file that the driver names: the key that the language section's
// "VifHelpFile" names, read from the printer's driver data file (section
// "User Mode Printer Driver Information") and joined to the install folder;
// else the help file of the printer's installed driver. Empty when neither
// is known.
CWideString LocateDriverHelpFile(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer, LPCWSTR modelFile);
