// The status window's calls into the features built beside it. Until a
// feature is part of the library its call here does what the window needs
// without it; each such place is marked "Not wired yet".
#include "DetailLinks.h"
#include "InkMonitor.h"
#include "IoUrlKey.h"
#include "TraceScope.h"
#include "ZunaWaitDialog.h"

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
    CZunaWaitDialog dialog(window);
    return dialog.DoModal(printer, dataFile, meter);
}

void StartInkMonitor(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR kind, int slot)
{
    CInkMonitor monitor;
    monitor.InkMonitorExec(printer, driver, port, modelId, kind, static_cast<DWORD>(slot));
}
