#pragma once
// Small window functions of the monitoring settings dialogs.
#include "WideString.h"
#include <windows.h>

// Moves the window, unsized and with its Z order kept, to the middle of the
// primary screen.
void CenterWindowOnScreen(HWND window);

// Message box with string 1226 (text) and string 1100 (caption) of module,
// MB_OK. 0 without a module, else 1.
int ShowResourceMessage(HWND owner, HMODULE module);

// The help file that the driver names: the key that the language section's
// "VifHelpFile" names, read from the printer's driver data file (section
// "User Mode Printer Driver Information") and joined to the install folder;
// else the help file of the printer's installed driver. Empty when neither
// is known.
CWideString LocateDriverHelpFile(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer, LPCWSTR modelFile);
