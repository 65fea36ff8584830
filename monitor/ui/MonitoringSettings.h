#pragma once
// The entry of the monitoring settings dialog as the settings entry point
// (behind PrStartPreference) runs it: chooses the plain dialog or the
// ink-order variant, hands it the names, initialises it and shows it.
#include "SettingsEntry.h"
#include <windows.h>

// The dialog was shown but ended by the thread's end (or a dialog around
// it): the user chose nothing.
constexpr INT_PTR kSettingsEndedFromOutside = 0;

struct SettingsDialogOutcome
{
    bool ready = false; // false: the language resource library did not load (a message was shown)
    // The dialog's result: IDOK, IDCANCEL, -1 when it could not be made (it
    // could not be created, or the thread is ending), or kSettingsEndedFromOutside.
    INT_PTR result = -1;
    DWORD trayIconEnable = 0; // the tray-icon switch after the dialog
};

// Runs the settings dialog of the request's kind for the printer (or its
// port when the printer name is empty).
SettingsDialogOutcome RunMonitoringSettingsDialog(const SettingsDialogRequest& request);

// The settings dialog as InkwatchSetting runs it (a PFN_RunSettingsDialog):
// kSettingsDialogNotReady when it was not ready or could not be made, else
// the code it ended with (kSettingsEndedFromOutside: ended by the thread's
// end), with *trayIconEnable set to the switch the user left.
int RunSettingsDialogForRequest(const SettingsDialogRequest& request, DWORD* trayIconEnable);
