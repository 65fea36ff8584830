#pragma once
// The monitoring settings entry point behind PrStartPreference: it chooses
// and runs the printer's settings dialog and, when the user leaves it with
// OK, writes or removes the tray program's start-up entry and starts (or, with
// the icon switched off, closes) the tray program. Also two small window
// functions of the settings dialogs.
#include <windows.h>

// The two settings dialogs: without and with the ink-order options.
enum class SettingsDialogKind
{
    Monitoring, // CIkwEnvDlg
    InkOrder,   // CIkwEnvDlg2
};

// What the settings dialog is run for.
struct SettingsDialogRequest
{
    SettingsDialogKind kind;
    LPCWSTR printer;
    LPCWSTR driver;
    LPCWSTR port;
    LPCWSTR modelId;
    LPCWSTR modelFile;
    LPCWSTR resourceLibrary;
};

// The dialog could not be made ready (nothing was shown).
constexpr int kSettingsDialogNotReady = -1;
// After OK: the tray program's start-up entry could not be written or
// removed as the dialog's tray-icon switch asks (the tray program was still
// started or told to end).
constexpr int kSettingsStartupEntryFailed = -2;

// Runs the settings dialog modally: kSettingsDialogNotReady, or the code it
// ended with (IDOK, IDCANCEL...), with *trayIconEnable set to the tray-icon
// switch the user left.
typedef int (*PFN_RunSettingsDialog)(const SettingsDialogRequest& request, DWORD* trayIconEnable);

// CIkwEnvDlg2 when the driver value "SMRT_SORVIN" names an existing file, or,
// without that value, when the model's section of the model data file has a
// "SorvinJpSiteNum"; else CIkwEnvDlg.
SettingsDialogKind ChooseSettingsDialog(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR modelFile);

// 0 after OK (start-up entry and tray program as the dialog's tray-icon
// switch says); kSettingsStartupEntryFailed after OK when the start-up entry
// could not be made so; 1 after Cancel (nothing written); -3 any other end of
// the dialog (nothing written); -1 the dialog was not ready (also without
// run).
// run is the dialog: the package's RunSettingsDialogForRequest (monitor/ui), which the
// monitoring core does not link itself; tests give their own.
int InkwatchSetting(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                    LPCWSTR resourceLibrary, PFN_RunSettingsDialog run);

// A message box (MB_OK) with the resource library's strings
// IDS_SHARED_NWLINK (text) and IDS_MESSAGE_CAPTION (caption).
// 0 without a module; else 1.
int ShowResourceMessage(HWND owner, HMODULE module);

// Moves the window, its size and Z order kept, to the middle of the primary
// screen.
void CenterWindowOnScreen(HWND window);
