#pragma once
// The printer's default document settings: the driver's own dialog on the
// printer's current defaults, and the settings the user took stored as the
// printer's defaults. Only the driver's own program (IsMyTargetPrinter) may
// do this. The driver is reached through SystemCalls().pfnDocumentPropertiesW
// and the settings are stored through SystemCalls().pfnSetPrinterW.
#include <windows.h>
#include <winspool.h>

// Prefix of the named mutex that keeps one dialog per printer across
// processes (the printer name follows, through MakeObjectName).
extern const wchar_t kDocumentPropertiesMutexPrefix[]; // "IKW3 CallDocumentProperties /DP_"

// ShowDocumentProperties under the per-printer guard. 1 after the dialog was
// run (whatever the user chose); 0 when another one for the printer is open
// or the guard could not be made.
int CallDocumentProperties(LPCWSTR printer);

// Runs the driver's dialog on the printer's defaults (the driver's own
// settings when the printer keeps none) and stores what the user took. TRUE
// when new defaults were stored; FALSE for an empty name, a caller that is not
// the driver's program, a printer that does not open, a dialog left with
// Cancel, or settings that could not be stored. Systems older than NT 5 are
// not served (FALSE).
BOOL ShowDocumentProperties(LPCWSTR printer);

// The dialog on info->pDevMode, then the result stored: as the printer's
// settings (level 2, only with administrator access), else as its global
// defaults (level 8), else as the user's (level 9). The driver fills a block
// of the size it reports, never the printer's own block, which may be smaller
// than the driver's settings are now. TRUE when stored.
BOOL SaveDevModeToPrinter(HANDLE printer, LPCWSTR name, const PRINTER_INFO_2W* info, BOOL notAdministrator);
