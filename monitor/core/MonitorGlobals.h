#pragma once
// The monitor library's globals: its global objects, the module handles, the
// monitoring run's buffer and a few shared values. All of them are defined in
// MonitorGlobals.cpp, in the order in which they must be constructed at load.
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

class CDetail;

extern MonitorBuffer* pMonitorBuffer; // owned, null outside a monitoring run
extern HMODULE g_hOwnModule;
// Module of the dialogs' and messages' resources: the own module, or the
// resource library while an export that loaded one runs.
extern HMODULE g_hResourceModule;
extern HMODULE g_hBitmapModule; // the bitmap library while an export runs, else null
extern CWideString g_strDriverKey;
extern CDetail* g_pDetail; // the status window while PrStartView runs it, not owned


// Called by DllMain at DLL_PROCESS_DETACH: when the process is ending, the
// globals' clean-up neither calls nor frees other libraries.
void SetProcessEnding(bool ending);
