#pragma once
// What the status window calls in the features that are built beside it:
// the ink-order launcher and its pop-up rule, the ordering address, the
// job-wait cartridge check and the ink-monitor launcher. The window calls
// them only through these functions, so each feature is wired in one place
// (DetailLinks.cpp).
#include "PrinterStatus.h"
#include "WideString.h"
#include <windows.h>

class CProgressMeter;

// The window opens for a printer key: the ink-order levels are set up when
// the driver orders ink by tank type, and the "no pop-up" state is cleared.
void InkOrderWindowOpened(LPCWSTR printerKey);
// The job in the progress data changed, or the window closes by its
// condition table: the "no pop-up" state is cleared.
void InkOrderClearDisable(LPCWSTR printerKey);
// The caption of the buy-now buttons that the ordering service sets for the
// driver; empty when it sets none.
CWideString InkOrderBuyButtonText(LPCWSTR driver);
// The ink-order pop-up rule after a stored status was read (the printer's
// entry is the thread's printer information's, the window's printer key).
void InkOrderPopupRule(const CPrinterStatus* status);
// The buy-now buttons: the ordering address with the status's ink levels,
// opened when the driver orders ink by tank type.
void OpenInkOrderAddress(const CPrinterStatus* status);

// A job waits for the cartridge-chip check: 2 cancel the job, 1 go on (the
// chip replacement reset is sent), 16 do nothing.
int RunCartridgeWaitCheck(HWND window, LPCWSTR printer, LPCWSTR dataFile, CProgressMeter* meter);

// Starts the ink-monitor program for a cartridge slot: kind "E" (empty) or
// "L" (low), with the bookkeeping under the window's printer key.
void StartInkMonitor(LPCWSTR printerKey, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR kind,
                     int slot);
