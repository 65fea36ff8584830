/*
 * Builds the display names of a printer's ink cartridges from two sources: a string resource
 * chosen by a slot table, and the InkInfo value for the cartridge's colour in the driver's data
 * file. CPrnInkInfo finds that file through GetPrinterDriverData, reads the value and, for the
 * type name, joins it to the resource text. CInkNameInfo keeps the printer name and picks a table
 * row by slot, and also by ink code for the vertical form. Each step gives up with null or 0 when
 * a part is missing or too long.
 */
#include "InkNameInfo.h"
#include "DriverFiles.h"
#include "MonitorGlobals.h"
#include "TraceScope.h"
#include <string>

namespace {

const wchar_t kInkInfoSection[] = L"InkInfo";

// Indexed by colour index. InkInfoKey checks the range, so an index outside 0 to
// kCartridgeColorCount-1 reads no key.
const wchar_t* const kInkInfoKeys[kCartridgeColorCount] = {
    L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY", L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR",
};

// Capacity of a joined name (name and type text), terminator included.
const int kJoinedChars = 259;

// Only for trace lines, so that they are never handed a null string.
LPCWSTR Shown(LPCWSTR text)
{
    return text ? text : L"(null)";
}

} // namespace

// Each table has rows for slots 0 to 3, and a row with slot -1 ends it. FindCartridgeName stops at
// that row.
const CartridgeNameEntry CartridgeTypeNameTable[] = {
    {30665, kCartridgeCY, 3, 0, 0}, {30666, kCartridgeMA, 4, 0, 1},      {30667, kCartridgeYE, 5, 0, 2},
    {30668, kCartridgeBK, 1, 0, 3}, {0, kCartridgeColorCount, 0, 0, -1},
};

const CartridgeNameEntry CartridgeVerticalNameTable[] = {
    {31400, kCartridgeCY, 3, 0, 0}, {31401, kCartridgeMA, 4, 0, 1},      {31402, kCartridgeYE, 5, 0, 2},
    {31403, kCartridgeBK, 1, 0, 3}, {0, kCartridgeColorCount, 0, 0, -1},
};

const CartridgeNameEntry CartridgeDetailNameTable[] = {
    {4150, kCartridgeCY, 3, 0, 0}, {4151, kCartridgeMA, 4, 0, 1},       {4152, kCartridgeYE, 5, 0, 2},
    {4153, kCartridgeBK, 1, 0, 3}, {0, kCartridgeColorCount, 0, 0, -1},
};

LPCWSTR InkInfoKey(int colorIndex)
{
    if (colorIndex < 0 || colorIndex >= kCartridgeColorCount)
        return nullptr;
    return kInkInfoKeys[colorIndex];
}

// Returns the first row with the slot. An inkCode below 0 matches any ink code. A negative slot
// finds nothing, so the terminator row is never returned.
const CartridgeNameEntry* FindCartridgeName(const CartridgeNameEntry* table, int slot, int inkCode)
{
    if (slot < 0)
        return nullptr;
    for (const CartridgeNameEntry* row = table; row->nSlot != -1; ++row)
        if (row->nSlot == slot && (inkCode < 0 || row->wInkCode == inkCode))
            return row;
    return nullptr;
}

CPrnInkInfo::CPrnInkInfo(HMODULE module) : m_hModule(module) {}

CPrnInkInfo::~CPrnInkInfo() = default;

LPCWSTR CPrnInkInfo::GetCardridgeTypeNum(LPCWSTR printer, UINT nameId, int colorIndex)
{
    CTraceScope trace(L"CPrnInkInfo::GetCardridgeTypeNum");
    trace.Write(L"lpPrnName = %s, uiCartNameID = %#x, enCardridgeNum = %d\n", Shown(printer), nameId, colorIndex);
    if (!printer)
        return nullptr;
    WCHAR dataFile[kPathChars];
    if (!GetPrinterDriverData(printer, nullptr, dataFile))
        return nullptr;
    trace.Write(L"Vif Name = %s\n", dataFile);

    WCHAR name[kInkInfoChars];
    if (!GetCardridgeTypeName(nameId, name))
        return nullptr;
    trace.Write(L"acCardridgeName = %s\n", name);
    WCHAR type[kInkInfoChars];
    if (!GetInkInfoValue(dataFile, colorIndex, type))
        return nullptr;
    trace.Write(L"acCardridgeType = %s\n", type);

    // The resource string carries whatever separator the display needs.
    if (lstrlenW(name) + lstrlenW(type) >= kJoinedChars)
        return nullptr;
    // The length check above keeps the copy and the append inside joined. For example, a name of
    // 250 and a type of 9 characters (259) is refused, while 258 fits with its terminator.
    WCHAR joined[kJoinedChars];
    lstrcpyW(joined, name);
    lstrcatW(joined, type);
    // The text returned lives in m_result, not in this stack frame.
    return m_result.Assign(joined) ? m_result.Get() : nullptr;
}

int CPrnInkInfo::GetCardridgeTypeName(UINT id, LPWSTR buffer) const
{
    CTraceScope trace(L"CPrnInkInfo::GetCardridgeTypeName");
    // Without a module of its own, the strings come from ResourceModule().
    const HMODULE module = m_hModule ? m_hModule : ResourceModule();
    trace.Write(L"hInst = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(module)));
    buffer[0] = L'\0';
    // LoadStringW gives 0 for an id the module lacks. The buffer, emptied first, then stays empty.
    return LoadStringW(module, id, buffer, kInkInfoChars) > 0 ? 1 : 0;
}

int CPrnInkInfo::GetInkInfoValue(LPCWSTR dataFile, int colorIndex, LPWSTR buffer)
{
    buffer[0] = L'\0';
    const LPCWSTR key = InkInfoKey(colorIndex);
    if (!key || !dataFile)
        return 0;
    // The empty default makes a missing key and an empty value alike: both give 0.
    return GetPrivateProfileStringW(kInkInfoSection, key, L"", buffer, kInkInfoChars, dataFile) > 0 ? 1 : 0;
}

int CPrnInkInfo::GetVifInkInfo(LPCWSTR printer, int colorIndex, LPWSTR buffer)
{
    if (!printer)
        return 0;
    WCHAR dataFile[kPathChars];
    if (!GetPrinterDriverData(printer, nullptr, dataFile))
        return 0;
    WCHAR value[kInkInfoChars];
    if (!GetInkInfoValue(dataFile, colorIndex, value))
        return 0;
    // The copy is cut to kInkInfoChars, terminator included, so the caller's buffer must hold that
    // many.
    lstrcpynW(buffer, value, kInkInfoChars);
    return 1;
}

int CPrnInkInfo::GetVifInkInfoVertical(LPCWSTR printer, int colorIndex, LPWSTR buffer)
{
    CTraceScope trace(L"CPrnInkInfo::GetVifInkInfoVertical");
    trace.Write(L"lpPrnName = %s, enCardridgeNum = %d\n", Shown(printer), colorIndex);
    if (!GetVifInkInfo(printer, colorIndex, buffer))
        return 0;
    std::wstring text = buffer;
    // Each slash becomes a line break one character longer, so "A/B" becomes "A\r\nB". The search
    // restarts at the beginning each time and still ends, because the break holds no slash.
    for (size_t at = text.find(L'/'); at != std::wstring::npos; at = text.find(L'/')) {
        text = text.substr(0, at) + L"\r\n" + text.substr(at + 1);
        lstrcpynW(buffer, text.c_str(), kInkInfoChars);
        // A text that reached the buffer's size was cut by the copy, so it is refused rather than
        // shown truncated.
        if (text.size() >= static_cast<size_t>(kInkInfoChars))
            return 0;
    }
    trace.Write(L"lpCardridgeType = %s\n", buffer);
    return 1;
}

CInkNameInfo::CInkNameInfo(LPCWSTR printer, HMODULE module) : CPrnInkInfo(module)
{
    if (printer)
        m_strPrinter = printer;
}

CInkNameInfo::~CInkNameInfo() = default;

int CInkNameInfo::GetCartridgeTypeNum(int slot, CWideString& out)
{
    const CartridgeNameEntry* row = FindCartridgeName(CartridgeTypeNameTable, slot);
    if (!row)
        return 0;
    // An empty stored name reaches the base as null, which makes it return no name.
    const LPCWSTR printer = m_strPrinter.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_strPrinter);
    const LPCWSTR name = CPrnInkInfo::GetCardridgeTypeNum(printer, row->uStringId, static_cast<int>(row->uColorIndex));
    if (name)
        out = name;
    else
        out.Empty();
    // Returns 1 whenever the slot has a row, even when no name came back. In that case out is
    // empty.
    return 1;
}

int CInkNameInfo::GetInkNameVertical(int inkCode, int slot, CWideString& out)
{
    // Unlike in FindCartridgeName, a negative ink code is refused here instead of matching any
    // row.
    if (inkCode < 0)
        return 0;
    const CartridgeNameEntry* row = FindCartridgeName(CartridgeVerticalNameTable, slot, inkCode);
    if (!row)
        return 0;
    const LPCWSTR printer = m_strPrinter.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_strPrinter);
    WCHAR buffer[kPathChars] = L"";
    // A text cut to the buffer would name another cartridge: none is better.
    if (GetVifInkInfoVertical(printer, static_cast<int>(row->uColorIndex), buffer))
        out = buffer;
    else
        out.Empty();
    return 1;
}
