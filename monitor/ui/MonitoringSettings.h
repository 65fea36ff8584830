#pragma once
// The entry of the monitoring settings dialog as the settings entry point
// (behind PrStartPreference) runs it: chooses the plain dialog or the
// ink-order variant, hands it the names, initialises it and shows it.
#include <windows.h>

struct SettingsDialogOutcome
{
    bool ready = false;        // false: the language resource library did not load (a message was shown)
    INT_PTR result = -1;       // the dialog's result: IDOK, IDCANCEL, or -1 when it could not be shown
    DWORD trayIconEnable = 0;  // the tray-icon switch after the dialog
};

// True when the printer gets the ink-order variant: the driver value
// "SMRT_SORVIN" names a file that exists, or, when that value is empty, the
// model data file's [model ID] "SorvinJpSiteNum" is not empty.
bool UsesInkOrderSettings(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR modelFile);

// Runs the chosen settings dialog for the printer (or its port when the
// printer name is empty).
SettingsDialogOutcome RunMonitoringSettingsDialog(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                                  LPCWSTR modelFile, LPCWSTR resourceLibrary);
