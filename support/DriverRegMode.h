#pragma once
// The driver registry mode: while it is on, machine-wide keys (CHklmRegistryKey)
// are read through the printer driver's registry-access library instead of the
// registry. Switching is counted and thread-safe: every successful enable needs
// one disable, and the library stays loaded while any enable is in force or any
// key opened through it is still open.
#include <windows.h>

enum DriverRegModuleType
{
    kDriverRegByPrinter = 1, // the name is a printer name
    kDriverRegByDriver = 2,  // the name is a driver name
};

// 1: the mode is on (also when it already was; the library loaded first stays).
// 0: not Windows NT 5.0 or later. -1: the library could not be loaded (also for
// a missing name or an unknown type). A library lacking an ordinal still loads;
// operations of an incomplete table then answer 12.
int EnableDriverRegModule(int type, LPCWSTR name);
// Ends one successful enable; nothing when the mode is off.
void DisableDriverRegModule();
// True while an enable is in force: keys opened now go through the library.
bool IsDriverRegModeOn();

// For keys opened through the library: takes a hold on the library when the
// mode is on (false, and no hold, when it is off). The hold keeps the library
// loaded after the mode ends; ReleaseDriverRegModule gives it back.
bool AcquireDriverRegModule();
void ReleaseDriverRegModule();

// The tray program creates its binding on the heap at start instead of using the
// library's process-wide one: after this call the operations reach the library
// through `set` (null: opening answers 12, closing does nothing, enabling fails)
// and its machine-wide keys always open read-only. The caller owns `set` and
// keeps it until the end of the process; it may pass it later (null first).
class CRegModuleSet;
void UseHeapRegModuleSet(CRegModuleSet* set);
bool IsHeapRegModuleSetInUse();

// The library's operations; 12 when the function is not bound or no library
// is loaded. Callers hold the mode or a hold on the library.
LONG RegModuleOpenKey(LPCWSTR subkey, REGSAM access, PHKEY result);
LONG RegModuleQueryValue(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size);
// False when close is not bound (the handle is then left as it is).
bool RegModuleCloseKey(HKEY key);
