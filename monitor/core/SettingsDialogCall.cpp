// The one place where InkwatchSetting shows the monitoring settings dialog
// (CIkwEnvDlg, or CIkwEnvDlg2 with the ink-order options). The dialogs come
// with the settings-dialog module, which fills this function; until then the
// dialog is never ready, so InkwatchSetting writes nothing and reports -1.
#include "SettingsEntry.h"

int RunMonitoringSettingsDialog(const SettingsDialogRequest& /*request*/, DWORD* /*trayIconEnable*/)
{
    return kSettingsDialogNotReady;
}
