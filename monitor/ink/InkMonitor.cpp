/*
 * Decides whether a low or empty ink notice may be shown and starts the ink-monitor program with
 * an argument file. InkMonitorExec runs its checks in a fixed order: the ink-package pop-up's
 * mutex, then the per-user bookkeeping through PopupCheckKey, then the driver's program path and
 * the required names. Only after a successful start does it write "Popup", so a refused or failed
 * start leaves the notice to be offered again. PopupCheck applies the same key and rules without
 * starting anything.
 */
#include "InkMonitor.h"
#include "DriverFiles.h"
#include "NamedObject.h"
#include "RegistryKey.h"
#include "SettingsReaders.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"

const wchar_t kInkMonitorLow[] = L"L";
const wchar_t kInkMonitorEmpty[] = L"E";

namespace {

// "Popup" values of the bookkeeping.
constexpr DWORD kPopupLowShown = 1;
// PopupCheckKey allows "L" below 1 and "E" below 2, so a recorded empty notice also blocks a later
// low notice.
constexpr DWORD kPopupEmptyShown = 2;

bool IsEmptyText(LPCWSTR text)
{
    // A null pointer counts as empty, so callers can pass names that were never set.
    return !text || !text[0];
}

bool IsKind(LPCWSTR kind, LPCWSTR wanted)
{
    return kind && wcscmp(kind, wanted) == 0;
}

CWideString NumberText(DWORD popupNumber)
{
    CWideString text;
    // Precision on an unsigned value sets a minimum digit count: 3 becomes "03", while 123 stays
    // "123".
    text.Format(L"%.2u", popupNumber);
    return text;
}

// One line " /<key>"<value>"\n"; a value holding a quote or a line end is
// written with its length, so it cannot end early and pass its tail off as
// further options.
CWideString ArgLine(LPCWSTR key, LPCWSTR value, LPCWSTR blank)
{
    CWideString line;
    // Example: key "p" with the value a"b gives  /p3"a"b" with the length 3 between the key and
    // the quote; a value without a quote or line end gets no length.
    if (wcspbrk(value, L"\"\n"))
        line.Format(L" /%s%d%s\"%s\"\n", key, lstrlenW(value), blank, value);
    else
        line.Format(L" /%s%s\"%s\"\n", key, blank, value);
    return line;
}

bool PackagePopUpIsOpen(LPCWSTR printer, DWORD popupNumber)
{
    const CWideString name = InkPackageMutexName(printer, popupNumber);
    // The mutex is only opened, never created; a null handle with any error other than access
    // denied counts as no pop-up.
    const CKernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name));
    if (mutex)
        return true;
    // It exists, only not for us.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

// A null key becomes empty, which makes BookkeepingKey empty and every check refuse.
CInkMonitor::CInkMonitor(LPCWSTR printerKey) : m_strPrinterKey(printerKey ? printerKey : L"") {}

CWideString CInkMonitor::BookkeepingKey(DWORD popupNumber) const
{
    if (m_strPrinterKey.IsEmpty())
        return CWideString();
    CWideString key;
    // Example: entry "<entry>" and number 7 give "<entry>\IC_JP\PopupInk07".
    key.Format(L"%s\\IC_JP\\PopupInk%.2u", static_cast<LPCWSTR>(m_strPrinterKey), popupNumber);
    return key;
}

CWideString InkPackageMutexName(LPCWSTR printer, DWORD popupNumber)
{
    if (IsEmptyText(printer))
        return CWideString();
    // The suffix uses the same two-digit number as the bookkeeping key, so the pop-up and the
    // notice refer to one ink.
    return MakeObjectName(L"", printer) + NumberText(popupNumber);
}

BOOL CInkMonitor::InkMonitorExec(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR kind,
                                 DWORD popupNumber)
{
    CTraceScope trace(L"CInkMonitor::InkMonitorExec");
    // Stored before any check, so PopupNumber reports this call's number even when the call
    // returns FALSE.
    m_dwPopupNumber = popupNumber;
    const CWideString number = NumberText(popupNumber);
    // An empty printer skips this test, but PopupCheckKey refuses it just below.
    if (!IsEmptyText(printer) && PackagePopUpIsOpen(printer, popupNumber)) {
        trace.Write(L"Mutex Find\n");
        return FALSE;
    }
    // One path for the check and the record: both are of the same key.
    const CWideString bookkeepingKey = BookkeepingKey(popupNumber);
    if (!PopupCheckKey(bookkeepingKey, printer, kind)) {
        trace.Write(L"PopupCheck FALSE\n");
        return FALSE;
    }
    WCHAR program[kPathChars] = L"";
    // Only a full path of an existing file is started.
    GetDriverFilePath(program, kPathChars, L"INKMONITOR_NAME", nullptr, driver, modelId, printer);
    trace.Write(L"cDatReader.GetPrivateRegString : csInstallPath : %s\n", program);
    // Each required name is paired with its trace text; the first empty one is traced and ends the
    // call.
    const struct
    {
        LPCWSTR value;
        LPCWSTR missing;
    } names[] = {{printer, L"Printer Name don't find\n"},
                 {driver, L"Driver Name don't find\n"},
                 {port, L"Port Name don't find\n"},
                 {modelId, L"ModelID Name don't find\n"}};
    for (const auto& name : names) {
        if (IsEmptyText(name.value)) {
            trace.Write(name.missing);
            return FALSE;
        }
    }
    // An empty kind passes PopupCheckKey but is refused here, without a trace.
    if (IsEmptyText(kind) || !program[0])
        return FALSE;
    // The file starts with "/PPOP"; "PS" and "X" get a blank before the quoted value, so kind "L"
    // and number 3 give  /PS "L" and  /X "03".
    CWideString text(L"/PPOP\n");
    text += ArgLine(L"p", printer, L"");
    text += ArgLine(L"d", driver, L"");
    text += ArgLine(L"o", port, L"");
    text += ArgLine(L"m", modelId, L"");
    text += ArgLine(L"PS", kind, L" ");
    text += ArgLine(L"X", number, L" ");
    CTempFile file;
    // The byte count includes the terminating null: 40 characters are written as 82 bytes.
    if (!file.Write(static_cast<LPCWSTR>(text), static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR)), nullptr))
        return FALSE;
    CWideString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetName());
    // A failed start deletes the file: nobody would read it.
    if (!StartProgram(program, arguments, file.GetName()))
        return FALSE;
    // Written only after a successful start; a key that cannot be opened leaves nothing recorded,
    // but the call still returns TRUE.
    CRegistryKey bookkeeping(HKEY_CURRENT_USER, bookkeepingKey, false, KEY_ALL_ACCESS);
    if (bookkeeping.IsOpen())
        bookkeeping.SetDword(L"Popup", IsKind(kind, kInkMonitorLow) ? kPopupLowShown : kPopupEmptyShown);
    return TRUE;
}

// The driver name plays no part in the check.
BOOL CInkMonitor::PopupCheck(LPCWSTR /*driver*/, LPCWSTR printer, LPCWSTR kind, DWORD popupNumber)
{
    return PopupCheckKey(BookkeepingKey(popupNumber), printer, kind);
}

BOOL CInkMonitor::PopupCheckKey(const CWideString& keyPath, LPCWSTR printer, LPCWSTR kind) const
{
    // Without an entry the path would name a key below the root of the
    // user's registry.
    if (IsEmptyText(printer) || keyPath.IsEmpty())
        return FALSE;
    CRegistryKey bookkeeping(HKEY_CURRENT_USER, keyPath, false, KEY_READ);
    if (!bookkeeping.IsOpen())
        return FALSE;
    // A nonzero "IsPopup" refuses every kind, an empty kind included; a missing value reads as 0.
    if (bookkeeping.GetDword(L"IsPopup", 0) != 0)
        return FALSE;
    if (IsEmptyText(kind))
        return TRUE;
    // Example: "Popup" 0 allows "L" and "E", 1 allows only "E", and 2 or more refuses both.
    const DWORD shown = bookkeeping.GetDword(L"Popup", 0);
    if (IsKind(kind, kInkMonitorLow))
        return shown < kPopupLowShown;
    if (IsKind(kind, kInkMonitorEmpty))
        return shown < kPopupEmptyShown;
    // Any other kind passes whatever "Popup" holds.
    return TRUE;
}
