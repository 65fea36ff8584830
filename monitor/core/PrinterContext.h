#pragma once
// The printer that the code on a thread works for: its printer information
// (CBaseInfo) and its model's settings (CModelSettings).
//
// A host may serve several printers from threads of one process at once: a
// driver's polling run on one, a one-shot read with the genuine check on
// another, a status window on a third. The polling run keeps the process's
// g_BaseInfo and g_ModelSettings: its exports are called one after the other,
// from any thread, and find what PrMonitoringStart stored (each call on a copy
// of its own, taken under the run's lock, as its context). Every other export
// that works for a printer for the length of one call (the status window,
// the settings, the registration prompt, the ink exports, the genuine check)
// fills a CPrinterContext of its own, which the code on its thread reads in
// place of the process's while the call runs. So no thread reads or replaces
// the printer of another.
#include "BaseInfo.h"
#include "ModelSettings.h"

// The calling thread's printer information and model settings: those of its
// innermost CPrinterContext, else the process's.
CBaseInfo& CurrentBaseInfo();
CModelSettings& CurrentModelSettings();

// Lives on the stack of one call, on the thread it serves.
class CPrinterContext
{
public:
    // Empty printer information and the settings' initial values, the
    // calling thread's current ones from now on.
    CPrinterContext();
    // Puts the thread's previous ones back; the information then ends the
    // registry mode it switched on.
    ~CPrinterContext();
    CPrinterContext(const CPrinterContext&) = delete;
    CPrinterContext& operator=(const CPrinterContext&) = delete;

    CBaseInfo Info;
    CModelSettings Settings;

private:
    CPrinterContext* m_pPrevious; // the thread's before, not owned
};
