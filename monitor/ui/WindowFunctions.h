#pragma once
// Small window functions of the monitoring settings dialogs.
#include "SettingsEntry.h" // CenterWindowOnScreen, ShowResourceMessage
#include "WideString.h"
#include <windows.h>

// The object of a dialog that runs its own dialog procedure: at
// WM_INITDIALOG the creation parameter, which is kept in the dialog's
// DWLP_USER slot; for any other message the object kept there (null before
// WM_INITDIALOG). At WM_DESTROY the slot is cleared after the object was
// taken, so no later message reaches it.
void* DialogObjectOf(HWND window, UINT message, LPARAM lParam);

// The help file that the driver names: the key that the language section's
// "VifHelpFile" names, read from the printer's driver data file (section
// "User Mode Printer Driver Information") and joined to the install folder;
// else the help file of the printer's installed driver. Empty when neither
// is known.
CWideString LocateDriverHelpFile(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer, LPCWSTR modelFile);
