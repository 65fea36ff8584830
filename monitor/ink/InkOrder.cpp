/*
 * Handles ink ordering: reads the driver's settings for the ink-order program ("DepExe"), the ink
 * tank type and the order borders, keeps per-user values in the printer's entry, and starts the
 * program with an argument file that describes the current inks. The constructor reads DepExe,
 * InkTankType and BorderLine once, and InitOrderLevel reads BorderLine again before seeding the
 * per-ink levels. CallInkOrder and SetDisableState do nothing without an ink tank type.
 * CheckPopupState only looks at the program's mutex to tell whether an order dialog is already
 * open. The free functions build value names, mutex names and the argument text.
 */
#include "InkOrder.h"
#include "PrinterContext.h"
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "IoUrlKey.h"
#include "MonitorGlobals.h"
#include "NamedObject.h"
#include "RegistryKey.h"
#include "SettingsReaders.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"
#include <cwchar>

// These hold until a BorderLine value replaces them; border 1 also seeds missing InkOrderLevel
// values in InitOrderLevel.
const int kDefaultInkOrderBorders[kInkOrderBorderCount] = {20, 10, 5, 0};
const wchar_t kIoEnablePopupValue[] = L"IoEnablePopup";
const wchar_t kInkOrderDisableValue[] = L"InkOrderDisable";
const wchar_t kInkOrderOfferValue[] = L"InkOrderOffer";

namespace {

const wchar_t kDepExeValue[] = L"DepExe";
const wchar_t kInkTankTypeValue[] = L"InkTankType";
// Kinds of the offers at borders 1 to 4.
const wchar_t* const kKinds[kInkOrderBorderCount] = {L"AUTO20", L"AUTO10", L"AUTO05", L"AUTO00"};
// "BorderLine" is read up to this many characters.
constexpr DWORD kBorderLineChars = kPathChars;

CWideString NumberedValue(LPCWSTR format, int ink)
{
    CWideString name;
    name.Format(format, ink);
    return name;
}

int MinimumOf(int first, int second)
{
    return first < second ? first : second;
}

} // namespace

CWideString InkOrderLevelValue(int ink)
{
    // Inks are numbered from 1 in InitOrderLevel, so ink 2 gives "InkOrderLevel_2".
    return NumberedValue(L"InkOrderLevel_%d", ink);
}

CWideString InkOrderLastValue(int ink)
{
    return NumberedValue(L"InkOrderLast_%d", ink);
}

void ParseBorderLine(LPCWSTR text, int borders[kInkOrderBorderCount])
{
    // Null or empty text leaves the borders as they were.
    if (!text || !text[0])
        return;
    CWideString rest(text);
    // Fields are split at commas; with fewer than four fields the last one repeats, so "30,15"
    // gives 30, 15, 15, 15, and a fifth field is ignored.
    for (int i = 0; i < kInkOrderBorderCount; ++i) {
        LPCWSTR chars = rest;
        LPCWSTR comma = wcschr(chars, L',');
        const CWideString field = comma ? rest.Left(static_cast<int>(comma - chars)) : rest;
        if (comma)
            rest = CWideString(comma + 1);
        // A field without leading digits, such as "x", reads as 0, and "12abc" reads as 12.
        borders[i] = static_cast<int>(wcstol(field, nullptr, 10));
    }
}

CWideString InkOrderKind(int border, const int borders[kInkOrderBorderCount])
{
    LPCWSTR kind = L"";
    // Every border is compared, so the last match wins: with borders 30, 15, 15, 15 a border of 15
    // gives "AUTO00". With the defaults, 5 gives "AUTO05", and no match gives an empty kind.
    for (int i = 0; i < kInkOrderBorderCount; ++i) {
        if (border == borders[i])
            kind = kKinds[i];
    }
    return kind;
}

CWideString LastPathPart(LPCWSTR path)
{
    if (!path)
        return CWideString();
    // Only backslashes split the path: "C:\p\order.exe" gives "order.exe", and a path without one
    // is returned whole.
    LPCWSTR slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

CWideString InkOrderMutexName(LPCWSTR entryName, LPCWSTR programPath)
{
    CWideString file = LastPathPart(programPath);
    // An empty entry name, or a path ending in a backslash, gives an empty name, which
    // CheckPopupState reports as no dialog.
    if (!entryName || !entryName[0] || file.IsEmpty())
        return CWideString();
    const int length = file.GetLength();
    LPWSTR chars = file.GetBuffer(length);
    if (!chars)
        return CWideString();
    // The file name is upper-cased in place, so "Order.exe" and "ORDER.EXE" in DepExe lead to the
    // same mutex name.
    CharUpperBuffW(chars, static_cast<DWORD>(length));
    file.ReleaseBuffer(length);
    // Example: entry "Printer1" and "C:\p\order.exe" pass "Printer1/M ORDER.EXE" to MakeObjectName
    // with the prefix "/P ".
    return MakeObjectName(L"/P ", CWideString(entryName) + L"/M " + file);
}

int InkOrderPopupSwitch(LPCWSTR entryPath, LPCWSTR driver)
{
    // -1 means there is no entry to read; 0 and 1 are the switch itself.
    if (!entryPath || !entryPath[0])
        return -1;
    const CRegistryKey entry(HKEY_CURRENT_USER, entryPath, false, KEY_READ);
    if (!entry.IsOpen())
        return -1;
    // When the entry has no value, the driver's "EnablePopup" is used, defaulting to 0; a stored
    // 0xFFFFFFFF counts as no value too.
    DWORD value = entry.GetDword(kIoEnablePopupValue, 0xFFFFFFFF);
    if (value == 0xFFFFFFFF) {
        value = CIoUrlKey(driver).GetDword(L"EnablePopup", 0);
        if (value == 0xFFFFFFFF)
            value = 0;
    }
    // Only exactly 1 turns pop-ups on: a value of 2 gives 0.
    return value == 1 ? 1 : 0;
}

CWideString BuildInkOrderArguments(const StatusBuffer& status, int border, const int borders[kInkOrderBorderCount],
                                   LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR port)
{
    CWideString text(L" /A\n");
    text += L" " + FormatCmdOption(L"T", InkOrderKind(border, borders)) + L"\n";
    text += L" " + FormatCmdOption(L"P", printer) + L"\n";
    text += L" " + FormatCmdOption(L"D", driver) + L"\n";
    text += L" " + FormatCmdOption(L"M", modelId) + L"\n";
    text += L" " + FormatCmdOption(L"O", port) + L"\n";
    CWideString levels, numbers, codes;
    // At most four inks, and no more than StatusBuffer holds; with an ink count of 0 the L, N and
    // IC options are empty.
    const int inks = MinimumOf(MinimumOf(status.bInkCount, kInkOrderBorderCount), StatusBuffer::MaxInks);
    for (int i = 0; i < inks; ++i) {
        CWideString part;
        // Levels are written as two hex digits each: levels 20 and 5 give "1405".
        part.Format(L"%02X", status.bInkLevel[i]);
        levels += part;
        // Numbers and codes are decimal with at least two digits, so a code of 123 takes three.
        part.Format(L"%02d", static_cast<int>(ConvertInkColorCode(status.wCartridgeInkCode[i])));
        numbers += part;
        part.Format(L"%02d", static_cast<int>(status.wCartridgeInkCode[i]));
        codes += part;
    }
    text += FormatCmdOption(L"L", levels) + L"\n";
    text += FormatCmdOption(L"N", numbers) + L"\n";
    text += FormatCmdOption(L"IC", codes) + L"\n";
    return text;
}

CInkOrder::CInkOrder()
{
    CTraceScope trace(L"CInkOrder::CInkOrder");
    const CWideString driverKey = CWideString(kDriverKeyPrefix) + CurrentBaseInfo().DriverName;
    // The install script is asked by printer when a printer name is known, and by driver
    // otherwise.
    const CWideString depExe =
        CurrentBaseInfo().PrinterName.IsEmpty()
            ? InstallScriptGetStringByDriver(CurrentBaseInfo().DriverName, driverKey, kDepExeValue)
            : InstallScriptGetString(CurrentBaseInfo().PrinterName, driverKey, kDepExeValue);
    // A path of kPathChars characters or more is dropped, leaving DepExe empty: CheckPopupState
    // then returns 0, and CallInkOrder returns 1 without starting anything.
    if (depExe.GetLength() < kPathChars)
        m_strDepExe = depExe;
    m_bHasInkTankType = ReadInkTankType(kInkTankTypeValue, CurrentBaseInfo().DriverName, m_strInkTankType) ? 1 : 0;
    // The defaults are set first, so a missing or empty BorderLine keeps them.
    for (int i = 0; i < kInkOrderBorderCount; ++i)
        m_nBorders[i] = kDefaultInkOrderBorders[i];
    ReadBorderLine(CurrentBaseInfo().DriverName);
    trace.Write(L"DepExe = %s, InkTankType = %s\n", static_cast<LPCWSTR>(m_strDepExe),
                static_cast<LPCWSTR>(m_strInkTankType));
}

bool CInkOrder::ReadInkTankType(LPCWSTR valueName, LPCWSTR driver, CWideString& out)
{
    // Emptied first, so every false return leaves it empty.
    out.Empty();
    if (!driver || !driver[0])
        return false;
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver + L"\\InkOrder";
    // The key path must fit the system's path buffers; a longer one has no value.
    if (keyPath.GetLength() >= kPathChars)
        return false;
    // The result is true only for a non-empty value.
    out = InstallScriptGetStringByDriver(driver, keyPath, valueName);
    return !out.IsEmpty();
}

void CInkOrder::ReadBorderLine(LPCWSTR driver)
{
    const CIoUrlKey key(driver);
    // The size is in bytes and leaves room for the terminator after kBorderLineChars characters. A
    // missing value gives "", which leaves the borders unchanged, so values read earlier stay.
    const CWideString text = key.QueryString(L"BorderLine", L"", (kBorderLineChars + 1) * sizeof(WCHAR));
    ParseBorderLine(text, m_nBorders);
}

int CInkOrder::InitOrderLevel(LPCWSTR entryPath)
{
    CTraceScope trace(L"CInkOrder::InitOrderLevel");
    // Re-read before the entry check, so the borders are refreshed even when the call returns 0.
    ReadBorderLine(CurrentBaseInfo().DriverName);
    if (!entryPath || !entryPath[0])
        return 0;
    CRegistryKey entry(HKEY_CURRENT_USER, entryPath, false, KEY_ALL_ACCESS);
    if (!entry.IsOpen())
        return 0;
    // Only missing values are written, each with border 1 (20 by default); values already present
    // are kept, and a failed write still returns 1.
    for (int ink = 1; ink <= kInkOrderBorderCount; ++ink) {
        const CWideString name = InkOrderLevelValue(ink);
        // Null buffers make this only test whether the value exists.
        if (RegQueryValueExW(entry.Handle(), name, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            entry.SetDword(name, static_cast<DWORD>(m_nBorders[0]));
    }
    return 1;
}

void CInkOrder::SetDisableState(LPCWSTR entryPath)
{
    CTraceScope trace(L"CInkOrder::SetDisableState");
    // Without an ink tank type, nothing is reset.
    if (!m_bHasInkTankType || !entryPath || !entryPath[0])
        return;
    CRegistryKey entry(HKEY_CURRENT_USER, entryPath, false, KEY_ALL_ACCESS);
    if (!entry.IsOpen())
        return;
    if (entry.SetDword(kInkOrderDisableValue, 0))
        trace.Write(L"dwValue : %d\n", 0);
    // A dismissed offer is made again from now on, also at levels that stay.
    RegDeleteValueW(entry.Handle(), kInkOrderOfferValue);
}

int CInkOrder::CheckPopupState(LPCWSTR entryPath) const
{
    CTraceScope trace(L"CInkOrder::CheckPopupState");
    // Without DepExe, or with an entry path of kPathChars characters or more, no dialog is
    // reported.
    if (m_strDepExe.IsEmpty() || !entryPath || lstrlenW(entryPath) >= kPathChars)
        return 0;
    // The mutex is named by the entry's last part, such as "Printer1" of "<root>\Printer1".
    const CWideString entryName = LastPathPart(entryPath);
    trace.Write(L"Registry Key Name : %s\n", static_cast<LPCWSTR>(entryName));
    const CWideString name = InkOrderMutexName(entryName, m_strDepExe);
    trace.Write(L"Mutex Name : %s\n", static_cast<LPCWSTR>(name));
    if (name.IsEmpty())
        return 0;
    // Only looked at: creating it here would make an ink-order program that
    // starts its dialog now believe another one is open.
    const CKernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name));
    if (mutex)
        return 1;
    // Access denied means the mutex exists, so the dialog counts as open.
    return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
}

int CInkOrder::CallInkOrder(const StatusBuffer& status, int border)
{
    CTraceScope trace(L"CInkOrder::CallInkOrder");
    // 0 when ink ordering does not apply; with no program the result is 1, so the caller sees no
    // failure.
    if (!m_bHasInkTankType)
        return 0;
    if (m_strDepExe.IsEmpty())
        return 1;
    // Only a program named by its full path is started: a bare name would
    // be looked for in the current folder.
    if (!IsAbsolutePath(m_strDepExe)) {
        trace.Write(L"DepExe is not a full path\n");
        return 0;
    }
    const CBaseInfo& info = CurrentBaseInfo();
    // The border chooses the "T" kind; the printer, driver, model and port come from the current
    // base info.
    const CWideString text = BuildInkOrderArguments(status, border, m_nBorders, info.PrinterName, info.DriverName,
                                                    info.ModelID, info.PortName);
    CTempFile file;
    if (!file.Write(static_cast<LPCWSTR>(text), static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR)), nullptr)) {
        trace.Write(L"argument file not written\n");
        return 0;
    }
    // Example: /FU "<temp file name>", the same form InkMonitorExec passes.
    const CWideString arguments = CWideString(L"/FU \"") + file.GetName() + L"\"";
    trace.Write(L"CmdLine = \"%s\" %s\n", static_cast<LPCWSTR>(m_strDepExe), static_cast<LPCWSTR>(arguments));
    // A failed start deletes the file: nobody would read it.
    return StartProgram(m_strDepExe, arguments, file.GetName());
}

// The driver's "Custom_BtnWhereToBuy" text, or an empty one when the value is missing.
CWideString CInkOrder::GetCustomBtnWhereToBuy(LPCWSTR driver)
{
    return CIoUrlKey(driver).QueryString(L"Custom_BtnWhereToBuy", L"");
}
