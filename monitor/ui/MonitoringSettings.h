#pragma once
// The entry of the monitoring settings dialog as the settings entry point
// (behind PrStartPreference) runs it: chooses the plain dialog or the
// ink-order variant, hands it the names, initialises it and shows it.
#include "SettingsEntry.h"
#include <windows.h>

struct SettingsDialogOutcome
{
    bool ready = false;       // false: the language resource library did not load (a message was shown)
    INT_PTR result = -1;      // the dialog's result: IDOK, IDCANCEL, or -1 when it could not be shown
    DWORD trayIconEnable = 0; // the tray-icon switch after the dialog
};

// Runs the settings dialog of the request's kind for the printer (or its
// port when the printer name is empty).
SettingsDialogOutcome RunMonitoringSettingsDialog(const SettingsDialogRequest& request);

// The settings dialog as InkwatchSetting runs it (a PFN_RunSettingsDialog):
// kSettingsDialogNotReady when it was not ready, else the code it ended with,
// with *trayIconEnable set to the switch the user left.
int RunSettingsDialogForRequest(const SettingsDialogRequest& request, DWORD* trayIconEnable);
