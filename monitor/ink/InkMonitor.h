#pragma once
// Launcher of the ink-monitor program, an outside program of the driver
// (driver value "INKMONITOR_NAME") that tells the user about a low or empty
// ink. The status window asks for it per ink; the per-user bookkeeping under
// the printer's entry ("<entry>\IC_JP\PopupInk" + two-digit ink number) lets
// a low-ink notice be given once and an empty-ink notice once more, until
// the status window resets it for a new cartridge. The printer's entry is
// the one its owner (the status window) keeps for its printer.
#include "WideString.h"
#include <windows.h>

// Kinds of notice; any other text is passed on without bookkeeping rules.
extern const wchar_t kInkMonitorLow[];   // "L"
extern const wchar_t kInkMonitorEmpty[]; // "E"

class CInkMonitor
{
public:
    // printerKey: the printer's per-user entry below HKEY_CURRENT_USER.
    explicit CInkMonitor(LPCWSTR printerKey);

    // Starts the ink-monitor program for the printer and ink with an argument
    // file, unless the ink-package pop-up of that printer and ink is open (its
    // mutex exists) or PopupCheck refuses; then records the notice ("Popup" 1
    // for "L", else 2) when the bookkeeping key exists. TRUE started; FALSE
    // otherwise (no names, no kind, no program, no file, the start failed:
    // the bookkeeping is then unchanged and no argument file is left).
    BOOL InkMonitorExec(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR kind,
                        DWORD popupNumber);
    // TRUE when the bookkeeping allows the notice: the key exists, "IsPopup"
    // is 0, and "Popup" is 0 for "L", at most 1 for "E" (any for another kind).
    BOOL PopupCheck(LPCWSTR driver, LPCWSTR printer, LPCWSTR kind, DWORD popupNumber);

    // The popup number of the last InkMonitorExec.
    DWORD PopupNumber() const { return m_dwPopupNumber; }

private:
    // "<entry>\IC_JP\PopupInk<nn>"; empty without an entry.
    CWideString BookkeepingKey(DWORD popupNumber) const;
    BOOL PopupCheckKey(const CWideString& keyPath, LPCWSTR printer, LPCWSTR kind) const;

    CWideString m_strPrinterKey;
    DWORD m_dwPopupNumber = 0;
};

// "<printer, backslashes as slashes><two-digit number>": the mutex the
// ink-package pop-up holds while it is open for that printer and ink.
// Empty for an empty printer name.
CWideString InkPackageMutexName(LPCWSTR printer, DWORD popupNumber);
