#pragma once
// Functions of the printer's maintenance utility library (the file that the
// model data file names under "UTILITY", CBaseInfo::UtilityDllName), as this
// package calls them: bound by name, WINAPI. Shared by the status object's
// trouble-shooting choice, the status window, the tray program and the
// stand-in library.
#include <windows.h>

// "UtIsSupportTypeW": whether the utility offers a kind of service for the
// printer; a 16-bit answer, 0 no.
typedef WORD(WINAPI* PFN_UtIsSupportTypeW)(LPCWSTR printer, LPCWSTR driver, int type);
// Kinds asked of UtIsSupportTypeW.
constexpr int kUtSupportInkUtility = 0; // non-zero: ink replacement by the utility program, not its window
constexpr int kUtSupportPaperJam = 4;   // non-zero: the paper-jam window serves the printer

// "UtInkReplacementW", "UtSetupfromIkwW", "WndMethodPaperJamW".
typedef int(WINAPI* PFN_UtPrinterW)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);
// "WndInkReplacementW": the same and the status row's utility parameter.
typedef int(WINAPI* PFN_WndInkReplacementW)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                            WORD parameter);
// The tray's maintenance calls "UtPrintNozzleTestPatternW", "UtCleanHeadW",
// "UtAlignGapW", "UtAutoCleanHeadW": the printer name and three texts (the
// package always passes empty ones). They return when the work is done.
typedef int(WINAPI* PFN_UtMaintenanceW)(LPCWSTR printer, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3);
