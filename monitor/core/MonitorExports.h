#pragma once
// The exported functions of ikwmon, as callers bind them by name (WINAPI,
// undecorated names from ikwmon.def).
#include <windows.h>

extern "C" {

// Opens the printer's queue window. 0 shown; -1 no printer name; 1 the shell
// could not open it.
int WINAPI PrDisplaySpoolJob(LPCWSTR printer, HWND owner);
typedef int(WINAPI* PFN_PrDisplaySpoolJob)(LPCWSTR printer, HWND owner);

// Frees a status buffer handed out by PrGetPrinterStatus or PrGetPrinterStatus2.
void WINAPI PrReleasePrinterStatus(void* buffer);
typedef void(WINAPI* PFN_PrReleasePrinterStatus)(void* buffer);

} // extern "C"
