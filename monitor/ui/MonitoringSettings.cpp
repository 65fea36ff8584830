#include "MonitoringSettings.h"
#include "DriverFiles.h"
#include "IkwEnvDlg2.h"
#include "InstallScript.h"
#include "SettingsReaders.h"
#include "TraceScope.h"

bool UsesInkOrderSettings(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR modelFile)
{
    CTraceScope trace(L"UsesInkOrderSettings");
    const CWideString library =
        InstallScriptGetString(printer, CWideString(kDriverKeyPrefix) + (driver ? driver : L""), L"SMRT_SORVIN");
    trace.Write(L"Smart SORVIN dll = %s\n", static_cast<LPCWSTR>(library));
    if (!library.IsEmpty())
        return FileExists(library);
    WCHAR site[kPathChars] = L"";
    if (modelId && modelId[0] && modelFile && modelFile[0])
        GetPrivateProfileStringW(modelId, L"SorvinJpSiteNum", L"", site, kPathChars, modelFile);
    return site[0] != L'\0';
}

SettingsDialogOutcome RunMonitoringSettingsDialog(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                                  LPCWSTR modelFile, LPCWSTR resourceLibrary)
{
    CIkwEnvDlg plain;
    CIkwEnvDlg2 inkOrder;
    CIkwEnvDlg& dialog = UsesInkOrderSettings(printer, driver, modelId, modelFile) ? inkOrder : plain;
    dialog.SetNames(printer, driver, port, modelId, modelFile, resourceLibrary);
    dialog.Initialize();
    SettingsDialogOutcome outcome;
    if (!dialog.IsInitialized())
        return outcome;
    outcome.ready = true;
    outcome.result = dialog.DoModal();
    outcome.trayIconEnable = dialog.GetTrayIconEnable();
    return outcome;
}
