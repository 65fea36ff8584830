#include "MonitoringSettings.h"
#include "DriverFiles.h"
#include "IkwEnvDlg2.h"
#include "InstallScript.h"
#include "SettingsReaders.h"
#include "TraceScope.h"

SettingsDialogOutcome RunMonitoringSettingsDialog(const SettingsDialogRequest& request)
{
    CIkwEnvDlg plain;
    CIkwEnvDlg2 inkOrder;
    CIkwEnvDlg& dialog = request.kind == SettingsDialogKind::InkOrder ? inkOrder : plain;
    dialog.SetNames(request.printer, request.driver, request.port, request.modelId, request.modelFile,
                    request.resourceLibrary);
    dialog.Initialize();
    SettingsDialogOutcome outcome;
    if (!dialog.IsInitialized())
        return outcome;
    outcome.ready = true;
    outcome.result = dialog.DoModal();
    // The code of an end from outside is not the user's choice.
    if (!dialog.WasMade())
        outcome.result = -1;
    else if (dialog.EndedFromOutside())
        outcome.result = kSettingsEndedFromOutside;
    outcome.trayIconEnable = dialog.GetTrayIconEnable();
    return outcome;
}

int RunSettingsDialogForRequest(const SettingsDialogRequest& request, DWORD* trayIconEnable)
{
    const SettingsDialogOutcome outcome = RunMonitoringSettingsDialog(request);
    if (trayIconEnable)
        *trayIconEnable = outcome.trayIconEnable;
    // A dialog that could not be made showed nothing, as one that was not ready.
    return outcome.ready && outcome.result != -1 ? static_cast<int>(outcome.result) : kSettingsDialogNotReady;
}
