#include "TargetEntry.h"
#include "DriverFiles.h"
#include "RegistryKey.h"
#include "SettingsReaders.h"
#include "UniqueHandle.h"
#include <winspool.h>
#include <cwchar>
#include <initializer_list>
#include <memory>
#include <new>

const wchar_t kLocalTargetRoot[] = L"Software\\Torva\\IKW3\\IKWData\\TVLTarget";
const wchar_t kNetworkTargetRoot[] = L"Software\\Torva\\IKW3\\IKWData\\TVNTarget";
const char kSetRegDefaultValueExport[] = "PrSetRegDefaultValue";

namespace {

// Digits of an entry number ("P%016d").
constexpr int kEntryDigits = 16;
constexpr DWORD kLastEntryNumber = 0x7FFFFFFE;
// "Name" is read into at most this many bytes (260 characters).
constexpr DWORD kNameBytes = kPathChars * sizeof(WCHAR);
// "Setting" of an entry about to be purged.
constexpr DWORD kSettingPurging = 255;
// Longest section of the model data file that is read (in characters).
constexpr DWORD kSectionChars = 32767;

LPCWSTR TargetRoot(bool network)
{
    return network ? kNetworkTargetRoot : kLocalTargetRoot;
}

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

// Names of printers and ports compare without regard to case, code unit by
// code unit, as the spooler and the registry compare them.
bool SameName(LPCWSTR left, LPCWSTR right)
{
    return CompareStringOrdinal(left, -1, right, -1, TRUE) == CSTR_EQUAL;
}

void ClearOut(LPWSTR out, int size)
{
    if (out && size > 0)
        out[0] = L'\0';
}

// root + "\" + subkey into out (size characters) when it fits.
bool JoinKeyPath(LPWSTR out, int size, LPCWSTR root, LPCWSTR subkey)
{
    ClearOut(out, size);
    if (!out || lstrlenW(root) + 1 + lstrlenW(subkey) >= size)
        return false;
    lstrcpyW(out, root);
    lstrcatW(out, L"\\");
    lstrcatW(out, subkey);
    return true;
}

// An entry's "Name"; empty when missing, empty or unreadable.
CWideString EntryName(HKEY root, LPCWSTR subkey)
{
    CRegistryKey entry(root, subkey, false, KEY_READ);
    return entry.QueryString(L"Name", L"", kNameBytes);
}

// "P" followed by exactly kEntryDigits decimal digits.
bool IsEntryName(LPCWSTR name)
{
    if (name[0] != L'P')
        return false;
    for (int i = 1; i <= kEntryDigits; ++i)
        if (name[i] < L'0' || name[i] > L'9')
            return false;
    return name[kEntryDigits + 1] == L'\0';
}

// The stale test of a local printer's entry. A failed size query or
// allocation keeps the entry: only a clear answer deletes user settings.
bool IsLocalEntryStale(LPCWSTR name)
{
    if (IsEmptyText(name))
        return true;
    CPrinterHandle printer(name);
    if (!printer.Get())
        return IsPrinterGone(name);
    CSpoolerBuffer data;
    if (!data.FetchPrinterInfo2(printer.Get()))
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(data.Data());
    return IsEmptyText(info->pDriverName) || IsEmptyText(info->pPrintProcessor);
}

// Deletes root\subkey; true when it went.
bool DeleteEntry(LPCWSTR root, LPCWSTR subkey)
{
    WCHAR path[kPathChars];
    return JoinKeyPath(path, kPathChars, root, subkey) && DeleteTargetKeyTree(path) == 0;
}

// Walks the entries of one root and deletes the stale ones. After a deletion
// the next entry has taken the deleted one's index; an entry that cannot be
// deleted is passed over, so the walk always ends. False when the root cannot
// be opened.
template <typename StaleTest>
bool PurgeRoot(LPCWSTR rootPath, bool markPurging, StaleTest isStale)
{
    CRegistryKey root(HKEY_CURRENT_USER, rootPath, false, KEY_ALL_ACCESS);
    if (!root.IsOpen())
        return false;
    for (DWORD index = 0;;) {
        const CWideString subkey = root.EnumKey(index);
        if (subkey.IsEmpty())
            break;
        if (!isStale(EntryName(root.Handle(), subkey))) {
            ++index;
            continue;
        }
        if (markPurging) {
            CRegistryKey entry(root.Handle(), subkey, false, KEY_ALL_ACCESS);
            entry.SetDword(L"Setting", kSettingPurging);
        }
        if (!DeleteEntry(rootPath, subkey))
            ++index;
    }
    return true;
}

// "ITEM" + three digits (case of the letters ignored, as in ini keys) and
// blanks up to the '=' at equals.
bool IsNotifyItemKey(LPCWSTR line, LPCWSTR equals, WCHAR digits[4])
{
    if (CompareStringOrdinal(line, 4, L"ITEM", 4, TRUE) != CSTR_EQUAL)
        return false;
    LPCWSTR c = line + 4;
    for (int i = 0; i < 3; ++i, ++c) {
        if (*c < L'0' || *c > L'9')
            return false;
        digits[i] = *c;
    }
    digits[3] = L'\0';
    while (c < equals && (*c == L' ' || *c == L'\t'))
        ++c;
    return c == equals;
}

// The decimal number of text (blanks around it allowed); false for anything
// else.
bool ParseNumber(LPCWSTR text, DWORD* value)
{
    while (*text == L' ' || *text == L'\t')
        ++text;
    WCHAR* end = nullptr;
    const long number = wcstol(text, &end, 10);
    if (end == text)
        return false;
    while (*end == L' ' || *end == L'\t')
        ++end;
    if (*end)
        return false;
    *value = static_cast<DWORD>(number);
    return true;
}

bool HasValue(HKEY key, LPCWSTR name)
{
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The one answer of OpenPrinterW that means the printer is gone; every other
// failure may pass (spooler starting, print server unreachable).
bool IsPrinterGoneError(DWORD error)
{
    return error == ERROR_INVALID_PRINTER_NAME;
}

// Has the printer library fill the new entry with the model's defaults.
int CallPrinterLibrary(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId)
{
    WCHAR driver[kPathChars], library[kPathChars];
    if (!GetPrinterDriverName(printer, driver))
        driver[0] = L'\0';
    // Only a full path in the install folder: never a name the search path
    // resolves.
    if (!GetPrnDllPath(library, driver, modelId, printer) || !IsAbsolutePath(library))
        return 4;
    const CModuleHandle module(LoadLibraryW(library));
    if (!module)
        return 4;
    // Through the one function type the compiler accepts as generic.
    const auto setDefaults = reinterpret_cast<PFN_PrSetRegDefaultValue>(
        reinterpret_cast<void (*)()>(GetProcAddress(module.Get(), kSetRegDefaultValueExport)));
    if (!setDefaults)
        return 5;
    return setDefaults(printer ? printer : L"", driver, port ? port : L"", modelId ? modelId : L"", L"");
}

} // namespace

int FindTargetEntry(LPCWSTR name, bool network, LPWSTR keyPath, int size)
{
    ClearOut(keyPath, size);
    const LPCWSTR rootPath = TargetRoot(network);
    CRegistryKey root(HKEY_CURRENT_USER, rootPath, false, KEY_READ);
    if (!root.IsOpen())
        return 4;
    // An empty name would find an entry that lost its "Name".
    if (IsEmptyText(name))
        return 1;
    for (DWORD index = 0;; ++index) {
        const CWideString subkey = root.EnumKey(index);
        if (subkey.IsEmpty())
            return 1;
        if (SameName(EntryName(root.Handle(), subkey), name))
            return JoinKeyPath(keyPath, size, rootPath, subkey) ? 0 : 1;
    }
}

int CreateTargetEntry(LPCWSTR name, bool network, LPWSTR keyPath)
{
    ClearOut(keyPath, kPathChars);
    if (IsEmptyText(name))
        return 2;
    const LPCWSTR rootPath = TargetRoot(network);
    CRegistryKey root;
    root.Create(HKEY_CURRENT_USER, rootPath, KEY_ALL_ACCESS);
    if (!root.IsOpen())
        return 4;
    for (DWORD number = 0; number <= kLastEntryNumber; ++number) {
        WCHAR subkey[kEntryDigits + 2];
        if (swprintf(subkey, ARRAYSIZE(subkey), L"P%016lu", static_cast<unsigned long>(number)) != kEntryDigits + 1)
            return 6;
        CRegistryKey entry;
        if (!entry.Create(root.Handle(), subkey, KEY_ALL_ACCESS)) {
            if (!entry.IsOpen())
                return 3;
            continue;
        }
        int result = 0;
        if (!entry.SetString(L"Name", name))
            result = 2;
        else if (!JoinKeyPath(keyPath, kPathChars, rootPath, subkey))
            result = 5;
        else if (!entry.SetDword(L"Setting", 0) || !entry.SetDword(L"Timer", 10) || entry.GetDword(L"Setting", 1) != 0)
            result = 1;
        if (result != 0) {
            // An entry without its values would only wait to be purged.
            entry.Close();
            root.DeleteKeyTree(subkey);
            ClearOut(keyPath, kPathChars);
        }
        return result;
    }
    return 1;
}

int CreateTargetEntryWithDefaults(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, bool network, LPWSTR keyPath)
{
    PurgeTargetEntries();
    if (CreateTargetEntry(network ? port : printer, network, keyPath) != 0)
        return 1;
    return CallPrinterLibrary(printer, port, modelId);
}

int FindOrCreateTargetEntry(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, bool* network, LPWSTR keyPath,
                            bool* created)
{
    const bool byPort = IsEmptyText(printer) && !IsEmptyText(port);
    if (network)
        *network = byPort;
    if (FindTargetEntry(byPort ? port : printer, byPort, keyPath, kPathChars) == 0)
        return 0;
    const int result = CreateTargetEntryWithDefaults(printer, port, modelId, byPort, keyPath);
    if (created)
        *created = result == 0;
    return result;
}

bool IsPrinterGone(LPCWSTR printer)
{
    if (IsEmptyText(printer))
        return true;
    SetLastError(ERROR_SUCCESS);
    const CPrinterHandle handle(printer);
    return !handle && IsPrinterGoneError(GetLastError());
}

int PurgeTargetEntries()
{
    const bool local = PurgeRoot(kLocalTargetRoot, true, [](LPCWSTR name) { return IsLocalEntryStale(name); });
    const bool ports = PurgeRoot(kNetworkTargetRoot, false, [](LPCWSTR name) { return IsEmptyText(name); });
    return local && ports ? 0 : -1;
}

int DeleteTargetKeyTree(LPCWSTR keyPath)
{
    // A path from outside must never choose a larger tree than one entry.
    if (IsEmptyText(keyPath))
        return -1;
    for (const LPCWSTR rootPath : {kLocalTargetRoot, kNetworkTargetRoot}) {
        const int length = lstrlenW(rootPath);
        if (CompareStringOrdinal(keyPath, length, rootPath, length, TRUE) != CSTR_EQUAL || keyPath[length] != L'\\' ||
            !IsEntryName(keyPath + length + 1))
            continue;
        CRegistryKey root(HKEY_CURRENT_USER, rootPath, false, KEY_ALL_ACCESS);
        return root.IsOpen() && root.DeleteKeyTree(keyPath + length + 1) ? 0 : -1;
    }
    return -1;
}

bool CopyNotifyDefaults(LPCWSTR keyPath, LPCWSTR section, LPCWSTR modelFile)
{
    if (IsEmptyText(keyPath) || IsEmptyText(section) || IsEmptyText(modelFile))
        return false;
    // Only under an existing entry: a purged one must not come back as a
    // nameless key.
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS);
    if (!entry.IsOpen())
        return false;
    CRegistryKey notify;
    const bool isNew = notify.Create(entry.Handle(), L"Notify", KEY_ALL_ACCESS);
    if (!notify.IsOpen())
        return false;
    const int count = static_cast<int>(GetPrivateProfileIntW(section, L"ITEMNUM", 0, modelFile));
    if (count <= 0)
        return false;
    std::unique_ptr<WCHAR[]> lines(new (std::nothrow) WCHAR[kSectionChars]());
    if (!lines)
        return false;
    const DWORD length = GetPrivateProfileSectionW(section, lines.get(), kSectionChars, modelFile);
    // A section that fills the buffer may be cut anywhere.
    if (length == 0 || length >= kSectionChars - 2)
        return false;
    int handled = 0;
    for (LPCWSTR line = lines.get(); *line && handled < count; line += lstrlenW(line) + 1) {
        LPCWSTR equals = wcschr(line, L'=');
        WCHAR name[4];
        DWORD value = 0;
        if (!equals || !IsNotifyItemKey(line, equals, name) || !ParseNumber(equals + 1, &value))
            continue;
        ++handled;
        if (isNew || !HasValue(notify.Handle(), name))
            notify.SetDword(name, value);
    }
    return true;
}

int IsMonitorDisabled(LPCWSTR printer)
{
    return GetPrinterMonitorState(printer) == kMonitorOn ? 0 : 1;
}

PrinterMonitorState GetPrinterMonitorState(LPCWSTR printer)
{
    if (IsEmptyText(printer))
        return kMonitorOn;
    SetLastError(ERROR_SUCCESS);
    const CPrinterHandle handle(printer);
    if (!handle)
        return IsPrinterGoneError(GetLastError()) ? kMonitorPrinterGone : kMonitorUnknown;
    DWORD type = 0, value = 0, size = 0;
    const DWORD result = GetPrinterDataW(handle.Get(), const_cast<LPWSTR>(L"IKWSetting"), &type,
                                         reinterpret_cast<LPBYTE>(&value), sizeof(value), &size);
    return result == ERROR_SUCCESS && size == sizeof(value) && value == 1 ? kMonitorSwitchedOff : kMonitorOn;
}
