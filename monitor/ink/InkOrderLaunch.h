#pragma once
// The ink-order launch: the ink-order program (driver value "DepExe",
// started by the pop-up rule or from the tray menu) loads the monitor library
// and asks for the ink-order dialog of a printer (export PrSorvinPopUp). The
// launch makes sure the calling program is the printer's own ink-order
// program, holds the printer's ordering mutex while the dialog is open (one
// dialog per printer and program, in any process), turns the mode into the
// order type, collects the ordering address, the ink-tank type and the
// resource library, and runs the dialog on the caller's thread.
//
// Also here: opening the purchase address (buy buttons of the dialog and of
// the status window; only ever at the user's request), the readers of the
// ordering service's addresses, and the start of the ink-order program for
// every printer of a driver (export PrSorvSameDrvs).
#include "InkOrderInfo.h"
#include "ExportRecords.h"
#include "WideString.h"
#include <windows.h>

// What the caller of PrSorvinPopUp passes (SorvinPopUpParam, declared with
// the exports): four null-terminated texts.
static_assert(sizeof(SorvinPopUpParam) == 4 * sizeof(void*), "four pointers");

// The order type of a mode (case ignored): 3 to 7; 0 for any other mode.
int InkOrderTypeOfMode(LPCWSTR mode);

// Where CallInkOrder2 ended.
enum EInkOrderLaunch
{
    kLaunchShown = 0,       // the dialog ran
    kLaunchMissingName,     // a name or the parameters are missing
    kLaunchNotOrderProgram, // the calling program is not the printer's "DepExe"
    kLaunchNoProgramPath,   // the calling program's path cannot be read
    kLaunchNoEntry,         // the printer's per-user entry cannot be had
    kLaunchEntryOtherCase,  // the printer's entry is named in another letter case
    kLaunchAlreadyOpen,     // the printer's dialog is open already
    kLaunchNoMutex,         // the mutex cannot be made
    kLaunchUnknownMode,
    kLaunchNoAddress, // no "INK_OrderURL"
    kLaunchNoInkTankType,
    kLaunchNoResources, // no resource library
    kLaunchNotMade,     // the dialog could not be made (nothing was shown)
};

// Shows the ink-order dialog for the printer when every check passes (see
// above); a printer without a per-user entry gets one first. The caller is
// told nothing (the result is for traces and tests).
EInkOrderLaunch CallInkOrder2(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                              const SorvinPopUpParam* param);

// The back ends of the exports: PrSorvinPopUp runs CallInkOrder2 with the
// driver's registry-access library in force and the parameters copied;
// PrSorvSameDrvs runs ExecuteInkOrderWithSameDrivers the same way. Both 1.
int SorvinPopUpBackEnd(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, const SorvinPopUpParam* param);
int SorvSameDrvsBackEnd(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode);

class CInkOrderDlgCall
{
public:
    // Loads the resource library (full path), runs ExpInkOrderDoModal with
    // it and frees it. 2 for a null path or a library that does not load;
    // else the dialog's result (-1: it could not be made).
    static int DoModal(LPCWSTR resourcePath, const InkOrderDlgInfo* info);
};

// Opens the purchase address of the driver of the thread's printer information (CurrentBaseInfo): string 31085 (when
// set) + "INK_OrderURL" + suffix, after the user confirmed it (string 31080,
// caption 31090; not asked when the model data's "BuyInkMsgDlg" is not 1).
// Without an ordering address, or when the address is not a web address,
// nothing is opened and the user is told so. owner (may be null) is
// repainted after the confirmation.
void OpenBuyNowURL(HWND owner, LPCWSTR suffix);

// True for a text that starts with "http://" or "https://" (case ignored).
bool IsWebAddress(LPCWSTR address);

// A value of the driver's ordering key: 1 with out when it is not empty,
// else 0 (kind is not used).
int GetNewInkOrderURL(LPCWSTR valueName, LPCWSTR driver, int kind, CWideString& out);
int GetSmrtSorvinIntroURL(LPCWSTR valueName, LPCWSTR driver, int kind, CWideString& out);
// The driver value "InkTankType" of the printer's driver: 1 when it is not
// empty (valueName and kind are not used).
int GetInkTankType(LPCWSTR valueName, LPCWSTR printer, int kind, CWideString& out);

// For mode "MENU" (exact): starts the running program once for every local
// or connected printer of the driver (exact name), with
// " /A" (" /ASMRT" when the driver's "SMRT_SORVIN" file exists), the mode,
// printer, port, driver and model ID. 1 when printers were listed; 0 for any
// other mode, without a program path or without printers.
int ExecuteInkOrderWithSameDrivers(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode);

// The ordering mutex of a printer for a program: InkOrderMutexName of the
// printer's entry (its "Name" equal to the printer, letter case included)
// and the program's path; empty when the printer has no such entry.
CWideString InkOrderMutexNameOfPrinter(LPCWSTR printer, LPCWSTR programPath);
