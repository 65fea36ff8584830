/*
 * Picks the settings dialog for a printer, runs it through the caller's dialog function and, after
 * OK, writes or removes the tray program's start-up entry and starts or closes the tray program as
 * the dialog's tray-icon switch says. The switch is read only when the dialog ends with OK.
 * ChooseSettingsDialog reads the driver value first and falls back on the model data file. Two
 * small helpers serve the dialogs' messages and placement.
 */
#include "SettingsEntry.h"
#include "DriverFiles.h"
#include "Registration.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "Utilities.h"

namespace {

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

// The model's "SorvinJpSiteNum" is set.
bool HasSorvinSite(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR modelFile)
{
    WCHAR file[kPathChars] = L"";
    // A model file name that does not fit the buffer is dropped, so the profile path is looked up
    // instead.
    if (!IsEmptyText(modelFile) && lstrlenW(modelFile) < kPathChars)
        lstrcpyW(file, modelFile);
    // An empty name would read the Windows folder's win.ini.
    if (!file[0] && !GetProfilePath(file, kPathChars, driver, modelId, printer))
        return false;
    if (IsEmptyText(modelId))
        return false;
    WCHAR site[kPathChars + 1] = L"";
    // With an empty default, the result stays empty when the section or the key is missing.
    GetPrivateProfileStringW(modelId, L"SorvinJpSiteNum", L"", site, kPathChars + 1, file);
    return site[0] != L'\0';
}

} // namespace

SettingsDialogKind ChooseSettingsDialog(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR modelFile)
{
    CTraceScope trace(L"ChooseSettingsDialog");
    WCHAR library[kPathChars] = L"";
    GetDriverValue(library, kPathChars, L"SMRT_SORVIN", driver, modelId, printer);
    trace.Write(L"Smart SORVIN dll = %s\n", library);
    // A set value decides alone: when its file is missing, the plain dialog is used and the model
    // file is not consulted.
    if (library[0])
        return FileExists(library) ? SettingsDialogKind::InkOrder : SettingsDialogKind::Monitoring;
    return HasSorvinSite(printer, driver, modelId, modelFile) ? SettingsDialogKind::InkOrder
                                                              : SettingsDialogKind::Monitoring;
}

int InkwatchSetting(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                    LPCWSTR resourceLibrary, PFN_RunSettingsDialog run)
{
    CTraceScope trace(L"InkwatchSetting");
    const SettingsDialogRequest request = {ChooseSettingsDialog(printer, driver, modelId, modelFile),
                                           printer,
                                           driver,
                                           port,
                                           modelId,
                                           modelFile,
                                           resourceLibrary};
    DWORD trayIconEnable = 0;
    // Without a dialog function the call reports the same -1 as a dialog that could not be made
    // ready.
    const int result = run ? run(request, &trayIconEnable) : kSettingsDialogNotReady;
    trace.Write(L"dialog result = %d\n", result);
    switch (result) {
    case kSettingsDialogNotReady:
        return -1;
    case IDOK: {
        // The tray program runs now either way; the caller learns that it
        // will not at the next log-on.
        const int entry = RegStartupEntry(trayIconEnable, printer, driver, port, modelId);
        StartTrayIconExe(trayIconEnable, printer, driver, port, modelId);
        if (entry != 1) {
            trace.Write(L"RegStartupEntry failed\n");
            return kSettingsStartupEntryFailed;
        }
        return 0;
    }
    case IDCANCEL:
        return 1;
    default:
        return -3;
    }
}

int ShowResourceMessage(HWND owner, HMODULE module)
{
    if (!module)
        return 0;
    CWideString text, caption;
    text.LoadString(IDS_SHARED_NWLINK, module);
    caption.LoadString(IDS_MESSAGE_CAPTION, module);
    MessageBoxRtl(owner, text, caption, MB_OK);
    return 1;
}

void CenterWindowOnScreen(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    // (left + screen width - right) / 2 equals (screen width - window width) / 2: a 400-pixel
    // window (left 100, right 500) on a 1920-pixel screen gets x = (100 + 1920 - 500) / 2 = 760.
    const int x = (rect.left + GetSystemMetrics(SM_CXSCREEN) - rect.right) / 2;
    const int y = (rect.top + GetSystemMetrics(SM_CYSCREEN) - rect.bottom) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
