// The status window's calls into the features built beside it.
#include "DetailLinks.h"
#include "InkMonitor.h"
#include "InkOrder.h"
#include "InkOrderLaunch.h"
#include "InkOrderRule.h"
#include "TraceScope.h"
#include "ZunaWaitDialog.h"

void InkOrderWindowOpened(LPCWSTR printerKey)
{
    // A fresh CInkOrder serves each call. The levels are set up only when the driver orders ink by
    // tank type, and SetDisableState runs for the key either way.
    CInkOrder order;
    if (order.HasInkTankType())
        order.InitOrderLevel(printerKey);
    order.SetDisableState(printerKey);
}

void InkOrderClearDisable(LPCWSTR printerKey)
{
    CInkOrder order;
    order.SetDisableState(printerKey);
}

CWideString InkOrderBuyButtonText(LPCWSTR driver)
{
    return CInkOrder::GetCustomBtnWhereToBuy(driver);
}

void InkOrderPopupRule(const CPrinterStatus* status)
{
    PopupInkOrder(status);
}

void OpenInkOrderAddress(const CPrinterStatus* status)
{
    CTraceScope trace(L"OpenInkOrderAddress");
    CInkOrder order;
    // Without a tank type nothing is opened, and the trace records why.
    if (!order.HasInkTankType()) {
        trace.Write(L"no ink tank type\n");
        return;
    }
    StatusBuffer buffer;
    // A null status, or a status whose buffer cannot be read, passes null to GetInkStatusURL
    // instead of the buffer.
    const bool hasBuffer = status && status->GetStatusBuffer(&buffer);
    OpenBuyNowURL(nullptr, CPrinterStatus::GetInkStatusURL(hasBuffer ? &buffer : nullptr, TRUE));
}

int RunCartridgeWaitCheck(HWND window, LPCWSTR printer, LPCWSTR dataFile, CProgressMeter* meter)
{
    CZunaWaitDialog dialog(window);
    return dialog.DoModal(printer, dataFile, meter);
}

void StartInkMonitor(LPCWSTR printerKey, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR kind,
                     int slot)
{
    // One monitor object serves each call, bound to the printer key. The int slot is converted to
    // the DWORD that InkMonitorExec takes.
    CInkMonitor monitor(printerKey);
    monitor.InkMonitorExec(printer, driver, port, modelId, kind, static_cast<DWORD>(slot));
}
