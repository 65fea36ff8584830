#pragma once
// The exported functions of ikwmon, as callers bind them by name (WINAPI,
// undecorated names from ikwmon.def).
#include <windows.h>

extern "C" {

// Fills the printer information for the names (finding the model data file
// and resource library, creating the printer's per-user entry when missing).
// 0 done; 1 a name is missing or the driver's registry-access library is not
// available.
int WINAPI PrReleaseRegistry(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);
typedef int(WINAPI* PFN_PrReleaseRegistry)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);

// Opens the printer's queue window. 0 shown; -1 no printer name; 1 the shell
// could not open it.
int WINAPI PrDisplaySpoolJob(LPCWSTR printer, HWND owner);
typedef int(WINAPI* PFN_PrDisplaySpoolJob)(LPCWSTR printer, HWND owner);

// Frees a status buffer handed out by PrGetPrinterStatus or PrGetPrinterStatus2.
void WINAPI PrReleasePrinterStatus(void* buffer);
typedef void(WINAPI* PFN_PrReleasePrinterStatus)(void* buffer);

} // extern "C"
