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

// Fills the printer's per-user entry with the model's defaults (sound and tray
// switches, notification items). 0 done; 1 failure; 4 the notification values
// were not built. Same type as PFN_PrSetRegDefaultValue (TargetEntry.h).
int WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile);

// Starts a monitoring run: the printer information, and the communication
// library held loaded until PrMonitoringEnd. 0 started; 1 failure.
int WINAPI PrMonitoringStart(HWND window, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                             LPCWSTR modelFile, LPCWSTR resourceLibrary, void* jobBlock);
typedef int(WINAPI* PFN_PrMonitoringStart)(HWND window, LPCWSTR printer, LPCWSTR driver, LPCWSTR port,
                                           LPCWSTR modelId, LPCWSTR modelFile, LPCWSTR resourceLibrary,
                                           void* jobBlock);

// Selects and opens the printer's status channel (a channel of an earlier
// call is closed first); its id in *channel (0 when none). 0 ok; 1 failure.
int WINAPI PrGetChannel(DWORD* channel);
typedef int(WINAPI* PFN_PrGetChannel)(DWORD* channel);

// The printer's device-ID model against the model ID: 1 same; 2 other; 0 error.
int WINAPI PrCheckModelID();
typedef int(WINAPI* PFN_PrCheckModelID)();

// One status poll. 1 a status is given (also, with untouched outputs, outside
// a monitoring run); 0 no data yet; -1 error.
int WINAPI PrGetStatus(int enableGetStatusErr, int* popUp, int* soundPlay, int* printing, int* realStatusNo,
                       int* simpleStatusNo);
typedef int(WINAPI* PFN_PrGetStatus)(int enableGetStatusErr, int* popUp, int* soundPlay, int* printing,
                                     int* realStatusNo, int* simpleStatusNo);

// Polling period in seconds for the channel; *isNetwork tells whether it is a
// network channel. -1 error.
int WINAPI PrGetTimerValue(DWORD channel, BOOL* isNetwork);
typedef int(WINAPI* PFN_PrGetTimerValue)(DWORD channel, BOOL* isNetwork);

// Ends the monitoring run: closes the channel, releases what PrMonitoringStart
// held. 0; 1 when the communication library is not usable.
int WINAPI PrMonitoringEnd();
typedef int(WINAPI* PFN_PrMonitoringEnd)();

// One raw status reply of the printer (name in the system code page), with
// nothing else set up: the reply length with *status a block to free with
// PrReleasePrinterStatus; 0 no status yet; else a negative code
// (GetPrinterStatus.h) or the communication library's. *status is null on
// any result but a reply.
int WINAPI PrGetPrinterStatus(LPCSTR printer, void** status);
typedef int(WINAPI* PFN_PrGetPrinterStatus)(LPCSTR printer, void** status);

// The same for a wide name, read on a worker thread; with genuine (may be
// null) also the genuine-cartridge check without dialogs: 2 no cartridge
// flagged, 1 a cartridge flagged, 0 the check did not succeed. -58 when the
// worker could not be started or did not end within its bound.
int WINAPI PrGetPrinterStatus2(LPCWSTR printer, void** status, BYTE* genuine);
typedef int(WINAPI* PFN_PrGetPrinterStatus2)(LPCWSTR printer, void** status, BYTE* genuine);

} // extern "C"
