// The status window's calls into the features built beside it. Until a
// feature is part of the library its call here does what the window needs
// without it; each such place is marked "Not wired yet".
#include "DetailLinks.h"
#include "IoUrlKey.h"
#include "TraceScope.h"

void InkOrderWindowOpened(LPCWSTR printerKey)
{
    // Not wired yet: the ink-order launcher (InitOrderLevel with the tank
    // type, then SetDisableState).
    CTraceScope trace(L"InkOrderWindowOpened");
    trace.Write(L"Ink order not available : %s\n", printerKey ? printerKey : L"");
}

void InkOrderClearDisable(LPCWSTR printerKey)
{
    // Not wired yet: the ink-order launcher's SetDisableState.
    (void)printerKey;
}

CWideString InkOrderBuyButtonText(LPCWSTR driver)
{
    // Not wired yet: the ink-order launcher's GetCustomBtnWhereToBuy, which
    // reads this value of the ordering key.
    CIoUrlKey key(driver);
    return key.QueryString(L"Custom_BtnWhereToBuy", L"");
}

void InkOrderPopupRule(LPCWSTR printerKey, const CPrinterStatus* status)
{
    // Not wired yet: the ink-order pop-up rule.
    (void)printerKey;
    (void)status;
}

void OpenInkOrderAddress(const CPrinterStatus* status)
{
    // Not wired yet: the launcher's tank type and OpenBuyNowURL with the
    // status's ink-status address.
    CTraceScope trace(L"OpenInkOrderAddress");
    trace.Write(L"Ink order not available : status %p\n", static_cast<const void*>(status));
}

int RunCartridgeWaitCheck(HWND window, LPCWSTR printer, LPCWSTR dataFile, CProgressMeter* meter)
{
    // Not wired yet: the job-wait cartridge check (CZunaWaitDialog). Until
    // then the job is neither cancelled nor reset.
    (void)window;
    (void)printer;
    (void)dataFile;
    (void)meter;
    return 16;
}

void StartInkMonitor(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR kind, int slot)
{
    // Not wired yet: the ink-monitor launcher (InkMonitorExec).
    CTraceScope trace(L"StartInkMonitor");
    trace.Write(L"Ink monitor not available : %s %s %s %s %s %d\n", printer ? printer : L"", driver ? driver : L"",
                port ? port : L"", modelId ? modelId : L"", kind ? kind : L"", slot);
}
