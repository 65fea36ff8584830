// The exported functions of ikwmon (names in ikwmon.def) that belong to no
// family of their own; the others are in the *Exports.cpp files beside it.
// Each export opens a trace scope named after itself and returns an integer
// code; nothing is thrown across the boundary.
#include "MonitorExports.h"
#include "DriverRegMode.h"
#include "MonitorGlobals.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <shellapi.h>

extern "C" {

int WINAPI PrDisplaySpoolJob(LPCWSTR printer, HWND owner)
{
    CTraceScope trace(L"PrDisplaySpoolJob");
    if (!printer || !printer[0] || !CBaseInfo::FitsPathBuffer(printer))
        return -1;
    const int mode = EnableDriverRegModule(kDriverRegByPrinter, printer);
    SetLastError(ERROR_SUCCESS);
    const BOOL shown = SystemCalls().pfnSHInvokePrinterCommandW(owner, PRINTACTION_OPEN, printer, nullptr, TRUE);
    const DWORD error = GetLastError();
    // Only an enable that succeeded is ended here; the count is shared.
    if (mode > 0)
        DisableDriverRegModule();
    if (!shown) {
        trace.Write(L"SHInvokePrinterCommandW failed : %d\n", error);
        return 1;
    }
    return 0;
}

void WINAPI PrReleasePrinterStatus(void* buffer)
{
    CTraceScope trace(L"PrReleasePrinterStatus");
    // The caller's block from the status reads: this export is its owner's release.
    if (GlobalFree(buffer) != nullptr)
        trace.Write(L"Error : Buffer Free\n");
}

} // extern "C"
