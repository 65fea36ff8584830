/*
 * Decides after a status update whether to start the ink-order program. RunRule compares the ink
 * levels with the levels and borders kept in the printer's per-user entry, picks the offer's
 * border value and starts the program through CInkOrder. The entry is opened only for a driver
 * with an ink-tank type. InkOrderOfferText builds the text that marks an offer as already made.
 */
#include "InkOrderRule.h"
#include "PrinterContext.h"
#include "InkOrder.h"
#include "MonitorGlobals.h"
#include "RegistryKey.h"
#include "TraceScope.h"

namespace {

int InkCountOf(const StatusBuffer& status)
{
    // Clamps the reported count so the level loops stay inside bInkLevel.
    return status.bInkCount < StatusBuffer::MaxInks ? status.bInkCount : StatusBuffer::MaxInks;
}

// The border value of an offer at lowest level m (m above 0).
int OfferBorder(const int borders[kInkOrderBorderCount], int m)
{
    int border = 0;
    // Keeps the last border above m, in array order, among all but the last border. With four
    // borders 50, 30, 10, 5 and m 20 it ends at 30. With m 5 the loop gives 10, and the check
    // below turns it into 5.
    for (int i = 0; i < kInkOrderBorderCount - 1; ++i) {
        if (borders[i] > m)
            border = borders[i];
    }
    if (borders[kInkOrderBorderCount - 1] == m)
        border = borders[kInkOrderBorderCount - 1];
    return border;
}

// The stored border after a new cartridge: the largest border not above m,
// the last one when all are above it.
int BorderAfterReplacement(const int borders[kInkOrderBorderCount], int m)
{
    int border = borders[0];
    // Each border above m moves the result to the one after it. With borders 50, 30, 10, 5 and m
    // 20 it ends at 10, with m 60 it stays 50, and with m 2 it reaches 5.
    for (int i = 0; i < kInkOrderBorderCount - 1; ++i) {
        if (borders[i] > m)
            border = borders[i + 1];
    }
    return border;
}

void RunRule(const StatusBuffer* status)
{
    CTraceScope trace(L"CDetail::PopupInkOrder");
    CInkOrder order;
    const CWideString entryPath = CurrentBaseInfo().CurrentUserKey;
    if (InkOrderPopupSwitch(entryPath, CurrentBaseInfo().DriverName) != 1) {
        trace.Write(L"EnablePopup is 0\n");
        return;
    }
    if (!status)
        return;
    const int inks = InkCountOf(*status);
    if (inks == 0) {
        trace.Write(L"no ink levels\n");
        return;
    }
    const int kept = inks < kInkOrderBorderCount ? inks : kInkOrderBorderCount;
    const bool tank = order.HasInkTankType();
    // Every value of the entry is kept only for a driver with an ink-tank type.
    CRegistryKey entry;
    // A closed entry makes every read below return its default and skips every write.
    if (tank && !entryPath.IsEmpty())
        entry.Open(HKEY_CURRENT_USER, entryPath, KEY_READ | KEY_SET_VALUE);
    const bool open = entry.IsOpen();

    bool replaced = false;
    for (int i = 0; i < kept && !replaced; ++i) {
        // A missing value counts as 100. Without an open entry last is 0, so any level above 0
        // counts as a new cartridge.
        const DWORD last = open ? entry.GetDword(InkOrderLastValue(i + 1), 100) : 0;
        replaced = status->bInkLevel[i] > last;
    }
    int lowest = status->bInkLevel[0];
    for (int i = 1; i < inks; ++i) {
        if (status->bInkLevel[i] < lowest)
            lowest = status->bInkLevel[i];
    }
    trace.Write(L"replaced = %d, lowest level = %d\n", replaced ? 1 : 0, lowest);

    if (replaced && tank) {
        order.ReadBorderLine(CurrentBaseInfo().DriverName);
        if (open) {
            const DWORD border = static_cast<DWORD>(BorderAfterReplacement(order.Borders(), lowest));
            for (int ink = 1; ink <= kInkOrderBorderCount; ++ink)
                entry.SetDword(InkOrderLevelValue(ink), border);
        }
    }
    // Stays 0xFFFFFFFF when the entry is closed or holds no level, so any lowest level then leads
    // to an offer.
    DWORD stored = 0xFFFFFFFF;
    for (int ink = 1; open && ink <= kInkOrderBorderCount; ++ink) {
        const DWORD value = entry.GetDword(InkOrderLevelValue(ink), 0xFFFFFFFF);
        if (value < stored)
            stored = value;
    }

    bool popUp = false;
    int border = 0;
    if (lowest == 0) {
        popUp = true;
    } else if (stored > static_cast<DWORD>(lowest)) {
        popUp = true;
        border = OfferBorder(order.Borders(), lowest);
    }
    if (popUp && open && entry.GetDword(kInkOrderDisableValue, 0) == 1) {
        trace.Write(L"InkOrderDisable is 1\n");
        popUp = false;
    }
    if (order.CheckPopupState(entryPath) == 1) {
        trace.Write(L"the ink-order dialog is open\n");
        popUp = false;
    }
    // Built even when no offer follows; a null kind gives an empty first field.
    const CWideString offer = InkOrderOfferText(InkOrderKind(border, order.Borders()), border, *status);
    if (popUp && open && lstrcmpW(entry.QueryString(kInkOrderOfferValue, L""), offer) == 0) {
        trace.Write(L"offered before: %s\n", static_cast<LPCWSTR>(offer));
        popUp = false;
    }
    if (popUp) {
        trace.Write(L"pop up: border %d\n", border);
        // The offer is remembered only when CallInkOrder returns 1 and DepExe is set, so otherwise
        // it may come again at the next status.
        if (order.CallInkOrder(*status, border) == 1 && !order.DepExe().IsEmpty() && open)
            entry.SetString(kInkOrderOfferValue, offer);
    }
    for (int i = 0; open && i < kept; ++i)
        entry.SetDword(InkOrderLastValue(i + 1), status->bInkLevel[i]);
}

} // namespace

CWideString InkOrderOfferText(LPCWSTR kind, int border, const StatusBuffer& status)
{
    CWideString text;
    // Example: null kind, border 30 and levels 80 and 5 give ",30,5005".
    text.Format(L"%s,%d,", kind ? kind : L"", border);
    const int inks = InkCountOf(status);
    for (int i = 0; i < inks; ++i) {
        CWideString level;
        level.Format(L"%02X", status.bInkLevel[i]);
        text += level;
    }
    return text;
}

void PopupInkOrder(const CPrinterStatus* status)
{
    StatusBuffer buffer;
    RunRule(status && status->GetStatusBuffer(&buffer) ? &buffer : nullptr);
}

void PopupInkOrder(const StatusBuffer& status)
{
    RunRule(&status);
}
