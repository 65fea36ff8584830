#pragma once
// The monitor library's globals: its global objects, the module handles, the
// monitoring run's buffer and a few shared values. All of them are defined in
// MonitorGlobals.cpp, in the order in which they must be constructed at load.
// ProcessWideState.h lists these and every other process-wide variable of
// the package, each with why it is one per process.
#include "BaseInfo.h"
#include "ModelSettings.h"
#include "QbApiBase.h"

// Buffer of one monitoring run (PrMonitoringStart to PrMonitoringEnd).
class MonitorBuffer : public CObjectBase
{
public:
    DWORD dwStatusChannelNo = 0;
    WORD wChannelMode = 0; // mode bits of the selected channel (kQbMode* bits)
    int dwStatusChannelHandle = 0;
    HWND hMonWnd = nullptr; // kept for the caller, not used here
};

// Owned, null outside a monitoring run; only the polling exports use it,
// under their run lock (PollingExports.cpp).
extern MonitorBuffer* pMonitorBuffer;
extern HMODULE g_hOwnModule;
// The process's module of the dialogs' and messages' resources: the own
// module. An export, window or check that loads a resource library makes it
// its own thread's (CDefaultModulesScope), so code on other threads never
// reads it, nor a library that thread frees.
extern HMODULE g_hResourceModule;
extern HMODULE g_hBitmapModule; // the process's bitmap library: null

// Modules a thread reads in place of the process's two above.
struct ThreadModules
{
    HMODULE hResources; // not owned
    HMODULE hBitmaps;   // not owned
};
// The calling thread's resource and bitmap modules: its own when it has
// some, else the process's.
HMODULE ResourceModule();
HMODULE BitmapModule();
// Gives the calling thread modules of its own (the caller keeps *modules
// valid until it replaces them), or none (null). Returns the ones it
// replaces, for scopes that put them back.
const ThreadModules* SetThreadModules(const ThreadModules* modules);

// Called by DllMain at DLL_PROCESS_DETACH: when the process is ending, the
// globals' clean-up neither calls nor frees other libraries.
void SetProcessEnding(bool ending);
