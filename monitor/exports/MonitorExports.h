#pragma once
// The exported functions of ikwmon, as callers bind them by name (WINAPI,
// undecorated names; ordinals are not fixed), with a PFN_ type for each and
// the records they take. This header needs nothing but <windows.h>.
// docs/exports.md explains every export, every result code and which
// threads may call what.
#include <windows.h>

// ---------------------------------------------------------------- records of the ink exports
// The ink side declares them word for word under the same guard, for its
// own use.
#ifndef IKW_EXPORT_RECORDS
#define IKW_EXPORT_RECORDS
// PrCheckGenuineCartridgeA/W: the result record, filled on success only.
struct GenuineResult
{
    DWORD dwLogoError;     // 1: at least one cartridge is flagged (its chip failed the logo check)
    DWORD dwWarningResult; // 1: no warning, or the user went on; 2: the user cancelled the warning
};

#pragma pack(push, 1)
// One cartridge slot of the detail record.
struct GenuineDetailEntry
{
    BYTE bInkCode;     // low byte of the status reply's ink code of the slot
    BYTE bColorCode;   // low byte of its colour code
    WORD wZero;        // 0
    DWORD dwLogoError; // 1: this slot is flagged
};
// The detail record in the caller's buffer: 44 bytes (40 in a 32-bit
// process), packed; pEntries points at entries of this same buffer.
struct GenuineDetail
{
    DWORD dwCount; // always 4
    GenuineDetailEntry* pEntries;
    GenuineDetailEntry entries[4];
};
#pragma pack(pop)

// PrSorvinPopUp: the ink-order dialog's parameters.
struct SorvinPopUpParam
{
    LPCWSTR mode;       // "MENU", "AUTO20", "AUTO10", "AUTO05" or "AUTO00"
    LPCWSTR inkRemain;  // remaining levels, two characters per ink
    LPCWSTR notifyCode; // colour notification codes, two decimal digits per ink
    LPCWSTR inkCode;    // ink codes, two decimal digits per ink
};
#endif // IKW_EXPORT_RECORDS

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
// were not built.
int WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile);
typedef int(WINAPI* PFN_PrSetRegDefaultValue)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                              LPCWSTR modelFile);

// Starts a monitoring run: the printer information, and the communication
// library held loaded until PrMonitoringEnd. 0 started; 1 failure.
int WINAPI PrMonitoringStart(HWND window, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                             LPCWSTR modelFile, LPCWSTR resourceLibrary, void* jobBlock);
typedef int(WINAPI* PFN_PrMonitoringStart)(HWND window, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                           LPCWSTR modelFile, LPCWSTR resourceLibrary, void* jobBlock);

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
// (docs/exports.md, "Result codes": -53 also for a printer the spooler does
// not know) or the communication library's. *status is null on any result
// but a reply.
int WINAPI PrGetPrinterStatus(LPCSTR printer, void** status);
typedef int(WINAPI* PFN_PrGetPrinterStatus)(LPCSTR printer, void** status);

// The same for a wide name, read on a worker thread; with genuine (may be
// null) also the genuine-cartridge check without dialogs: 2 no cartridge
// flagged, 1 a cartridge flagged, 0 the check did not succeed. -58 when the
// worker could not be started or did not end within its bound.
int WINAPI PrGetPrinterStatus2(LPCWSTR printer, void** status, BYTE* genuine);
typedef int(WINAPI* PFN_PrGetPrinterStatus2)(LPCWSTR printer, void** status, BYTE* genuine);

// ---------------------------------------------------------------- window and registration exports

// Runs the printer's status window on the caller's thread until it ends.
// viewType: 1 pop-up, 2 detail, 3 progress (viewData, of viewDataSize bytes,
// is the job block; taken only when it holds at least 4 bytes), 4 hidden
// progress; any other value: detail. The window is a dialog (class "#32770")
// of the calling thread, titled by the language library's status caption,
// " : " and the printer name; another thread closes it by posting WM_CLOSE
// to it (while a status needs one of its buttons the close box is disabled
// and WM_CLOSE does nothing: post it again later). An empty model data file or resource library is found from the
// driver. Before the window, when the printer's tray icon is switched on but
// has no start-up entry, the runner program is started to offer the
// registration prompt. 0 after the window (also when a live status window of
// the printer took the request); 1 when monitoring is switched off for the
// printer, a name is missing, the resource library does not load, or no
// window could be made (also on a thread whose quit is pending: it is
// ending).
int WINAPI PrStartView(int viewType, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                       LPCWSTR resourceLibrary, void* viewData, DWORD viewDataSize);
typedef int(WINAPI* PFN_PrStartView)(int viewType, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                     LPCWSTR modelFile, LPCWSTR resourceLibrary, void* viewData, DWORD viewDataSize);

// The printer's monitoring settings dialog; after OK the tray program's
// start-up entry and the tray program follow the dialog's tray-icon switch.
// 0 after OK; -2 after OK when the start-up entry could not be written (or
// removed), so the tray program will not follow at the next log-on; 1 after
// Cancel, when monitoring is switched off for the printer or a name is
// missing; -3 another end of the dialog (also the thread's end); -1 the
// dialog could not be made ready or could not be made.
int WINAPI PrStartPreference(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                             LPCWSTR resourceLibrary);
typedef int(WINAPI* PFN_PrStartPreference)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                           LPCWSTR modelFile, LPCWSTR resourceLibrary);

// The prompt that offers the printer's tray icon. OK: the tray program's
// start-up entry is written and the program started; Cancel: the printer's
// tray icon is switched off. 0 after the prompt; -2 after OK when the
// start-up entry could not be written (the program was started, but will not
// be at the next log-on); -1 when a name is missing,
// the resource or bitmap library does not load, the printer has no per-user
// entry, the printer's prompt is already up in some process, or the prompt
// could not be shown or was ended before the user answered (the thread's
// end).
int WINAPI PrEntryIconDlg(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);
typedef int(WINAPI* PFN_PrEntryIconDlg)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);

// The tray-icon installation for the driver's printers (the one printer the
// option names, when it names one), one installation at a time across
// processes. Always 1.
int WINAPI PrIconInstall(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId);
typedef int(WINAPI* PFN_PrIconInstall)(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId);

// The driver's document defaults dialog for the printer, one per printer
// across processes. 1 after the dialog (or when the caller may not show it);
// 0 when the printer's dialog is already up or its guard could not be made.
int WINAPI PrDocumentProperties(LPCWSTR printer);
typedef int(WINAPI* PFN_PrDocumentProperties)(LPCWSTR printer);

// ---------------------------------------------------------------- ink and web-link exports

// The web address of a category for the printer's model (low byte of
// category). 0 copied into out; 2 *byteCount too small (nothing copied): in
// both cases *byteCount is set to the size needed, terminator included.
// -1 a name is missing; 1 no address, or byteCount is null. Categories the
// web-link module answers give its code.
int WINAPI PrGetGoTorvaUrl(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, int category,
                           LPCWSTR additional, int* byteCount, LPWSTR out);
typedef int(WINAPI* PFN_PrGetGoTorvaUrl)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, int category,
                                         LPCWSTR additional, int* byteCount, LPWSTR out);

// The genuine-cartridge check with its warning, on the caller's thread: 0
// with *result and the detail record (GenuineDetail, in detail) filled, else
// a negative code (docs/exports.md, "Result codes"): -62 when *detailSize is
// below sizeof(GenuineDetail) or result or detail is null (*detailSize is set
// to the size needed: call with 0 to learn it). The printer name is in the
// system code page (A) or wide (W).
int WINAPI PrCheckGenuineCartridgeA(LPCSTR printer, GenuineResult* result, BYTE* detail, DWORD* detailSize);
typedef int(WINAPI* PFN_PrCheckGenuineCartridgeA)(LPCSTR printer, GenuineResult* result, BYTE* detail,
                                                  DWORD* detailSize);
int WINAPI PrCheckGenuineCartridgeW(LPCWSTR printer, GenuineResult* result, BYTE* detail, DWORD* detailSize);
typedef int(WINAPI* PFN_PrCheckGenuineCartridgeW)(LPCWSTR printer, GenuineResult* result, BYTE* detail,
                                                  DWORD* detailSize);

// The ink-order dialog for the ink-order program of the printer's driver
// (param required). Always 1, also when the dialog could not be made.
int WINAPI PrSorvinPopUp(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, const SorvinPopUpParam* param);
typedef int(WINAPI* PFN_PrSorvinPopUp)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                       const SorvinPopUpParam* param);

// Starts the calling ink-order program once for every printer of the driver
// (mode "MENU"). Always 1.
int WINAPI PrSorvSameDrvs(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode);
typedef int(WINAPI* PFN_PrSorvSameDrvs)(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode);

// The ink-package pop-up for the printer's ink (its "PopupInk" number) in the
// ink monitor's state ("L", "LH", else out). Always 1, also when the pop-up
// could not be made.
int WINAPI PrPackagePopUp(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR inkNumber,
                          LPCWSTR inkState);
typedef int(WINAPI* PFN_PrPackagePopUp)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                        LPCWSTR inkNumber, LPCWSTR inkState);

} // extern "C"
