#pragma once
// Per-printer target entries: the per-user settings key of every monitored
// printer, "P" + 16 decimal digits under TVLTarget (named by the printer) or
// TVNTarget (a network printer known only by its port). Finding, creating
// (with the model's defaults from the printer library), purging the entries of
// printers that are gone, deleting entry trees, the notification defaults of
// the model data file, and the printer's monitoring switch. Entries are shared
// by every process of the user; no lock guards them. Key paths are below
// HKEY_CURRENT_USER and held in kPathChars buffers.
#include <windows.h>

// Roots of the entries below HKEY_CURRENT_USER.
extern const wchar_t kLocalTargetRoot[];   // "Software\Torva\IKW3\IKWData\TVLTarget"
extern const wchar_t kNetworkTargetRoot[]; // "Software\Torva\IKW3\IKWData\TVNTarget"

// The printer library's export that fills a new entry with the model's
// defaults (printer, driver, port, model ID, model data file): 0 ok.
typedef int(WINAPI* PFN_PrSetRegDefaultValue)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                                              LPCWSTR modelFile);
extern const char kSetRegDefaultValueExport[]; // "PrSetRegDefaultValue"

// The entry whose "Name" equals name without regard to case (ordinal), under
// TVNTarget when network, else TVLTarget. 0 found, keyPath (size characters)
// holding root + "\" + subkey; 1 not found, the name empty or the path does
// not fit; 4 the root cannot be opened. keyPath is empty unless 0.
int FindTargetEntry(LPCWSTR name, bool network, LPWSTR keyPath, int size);

// A new entry with the smallest free number: "Name", "Setting" 0, "Timer" 10.
// 0 created, its path in keyPath (kPathChars); 1 no free number, or "Setting"
// does not read back as 0; 2 "Name" not written (also for an empty name, which
// creates nothing); 3 a subkey cannot be created; 4 the root cannot be opened
// or created; 5 the path does not fit; 6 it cannot be formatted. A failure
// leaves no half-made entry behind and keyPath empty.
int CreateTargetEntry(LPCWSTR name, bool network, LPWSTR keyPath);

// Purges stale entries, creates the entry of the printer (the port when
// network) and has the printer library (the model data file's "PrnDll" in the
// install folder) fill in the model's defaults. 0 done; 1 no entry created
// (keyPath empty); 4 the library cannot be loaded; 5 it lacks the export;
// else the export's result. From 4 on the entry exists and keyPath holds it.
int CreateTargetEntryWithDefaults(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, bool network, LPWSTR keyPath);

// The entry of the printer, or of the port when no printer but a port is given
// (network then true); created with defaults when missing. 0 when it existed
// (created is not written), else the result of CreateTargetEntryWithDefaults
// with created = (result == 0). network and created may be null.
int FindOrCreateTargetEntry(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, bool* network, LPWSTR keyPath,
                            bool* created);

// True only when the spooler says there is no printer of that name
// (ERROR_INVALID_PRINTER_NAME); a stopped spooler, an unreachable server or a
// refused access is not a printer gone.
bool IsPrinterGone(LPCWSTR printer);

// Deletes the entries of printers that are gone (IsPrinterGone, or the printer
// reports no driver or print processor) and entries without a "Name"; a
// TVLTarget entry gets "Setting" 255 first. 0 done; -1 when TVLTarget or
// TVNTarget cannot be opened (the other is purged all the same).
int PurgeTargetEntries();

// Deletes one entry with all its subkeys and values. Only a path of the form
// root + "\P" + 16 digits is accepted, for either root. 0 deleted; -1 refused
// or failed.
int DeleteTargetKeyTree(LPCWSTR keyPath);

// Copies the model data file's "ITEM" + 3 digits lines of section into DWORD
// values of the entry's subkey "Notify", named by the digits, for the first
// "ITEMNUM" such lines. When "Notify" existed, values present are kept. The
// entry must exist. True when the section was read.
bool CopyNotifyDefaults(LPCWSTR keyPath, LPCWSTR section, LPCWSTR modelFile);

// Monitoring switched off for the printer: 1 when it cannot be opened for use
// or its printer data "IKWSetting" is 1; 0 otherwise and for an empty name.
int IsMonitorDisabled(LPCWSTR printer);

// What is known of a printer's monitoring, for callers that must tell a
// printer that is gone or switched off from one that cannot be reached now:
// only a printer gone or switched off may cost the user settings or start-up
// entries.
enum PrinterMonitorState
{
    kMonitorOn = 0,          // the printer opens and "IKWSetting" is not 1 (also for an empty name)
    kMonitorSwitchedOff = 1, // "IKWSetting" is 1
    kMonitorPrinterGone = 2, // the spooler says there is no such printer (as IsPrinterGone)
    kMonitorUnknown = 3,     // the printer cannot be opened for another reason (spooler starting, server unreachable)
};
PrinterMonitorState GetPrinterMonitorState(LPCWSTR printer);
