/*
 * Each function finds the printer's entry key with FindEntry, opens it under HKEY_CURRENT_USER and
 * reads or writes named values. GetNotifyFlags also reads the entry's "Notify" subkey, checked
 * against NotifyItemTable. SetRegDefaultValue copies values from the model data file's section
 * through the profile API. Failures come back as result codes, or are left silent in
 * WriteComStatus, and never as exceptions.
 */
#include "StatusStore.h"
#include "DriverFiles.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "StatusTables.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include <cstdio>
#include <cwchar>
#include <initializer_list>

namespace {

// The entry of the printer, else of the port as a network entry.
bool FindEntry(LPCWSTR printer, LPCWSTR port, wchar_t (&keyPath)[kPathChars])
{
    // The path is emptied first, so a caller that ignores a failed lookup sees an empty path and
    // not stack garbage.
    keyPath[0] = L'\0';
    // The port is used only when the printer name is null or empty and the port name is not empty.
    // In every other case the printer name is looked up, even when it is null.
    const bool byPort = (printer == nullptr || printer[0] == L'\0') && port != nullptr && port[0] != L'\0';
    return FindTargetEntry(byPort ? port : printer, byPort, keyPath, kPathChars) == 0;
}

bool IsHiddenClass(int notifyClass)
{
    for (int row = 0; row < NotifyItemTableRows && NotifyItemTable[row].nStringId != 0; ++row) {
        // Rows with string id -1 mark hidden classes. No row of the NotifyItemTable shown has -1,
        // so with it this returns false for every class.
        if (NotifyItemTable[row].nStringId == -1 && NotifyItemTable[row].nNotifyClass == notifyClass)
            return true;
    }
    return false;
}

// The model data file exists and its section holds a key: what the profile
// reads of the section are the model's values, not their defaults. (An empty
// name would read the Windows folder's win.ini.)
bool HasModelSection(LPCWSTR modelFile, LPCWSTR section)
{
    if (!modelFile || !modelFile[0] || !section || !section[0])
        return false;
    wchar_t keys[16];
    // With a null key name the profile call copies the section's key names. Only a count above 0
    // matters, so a truncated list in this small buffer is enough.
    return GetPrivateProfileStringW(section, nullptr, L"", keys, ARRAYSIZE(keys), modelFile) > 0;
}

} // namespace

int GetNotifyFlags(LPCWSTR printer, LPCWSTR port, int notifyClass, int* sound, int* popUp)
{
    *sound = 0;
    *popUp = 0;
    wchar_t keyPath[kPathChars];
    if (!FindEntry(printer, port, keyPath))
        return 1;
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, false, KEY_READ);
    if (!entry.IsOpen())
        return 1;
    int soundEnabled = static_cast<int>(entry.GetDword(L"SoundNotifyEnable", 0));
    int popUpEnabled = 0;
    // A hidden class always pops up, whatever the user chose under "Notify".
    if (IsHiddenClass(notifyClass)) {
        popUpEnabled = 1;
    } else {
        wchar_t notifyPath[kPathChars + 8];
        // The extra 8 characters hold "\Notify" and the terminator.
        swprintf(notifyPath, kPathChars + 8, L"%ls\\%ls", keyPath, L"Notify");
        CRegistryKey notify(HKEY_CURRENT_USER, notifyPath, false, KEY_READ);
        // Without the user's pop-up choices nothing is announced: a sound
        // alone would ring for every status, normal ones included.
        if (!notify.IsOpen())
            return 1;
        wchar_t name[16];
        // The value name is the class number padded to three digits: class 9 reads "009" and class
        // 501 reads "501".
        swprintf(name, 16, L"%03d", notifyClass);
        popUpEnabled = static_cast<int>(notify.GetDword(name, 0));
    }
    *popUp = popUpEnabled;
    *sound = (soundEnabled != 0 && popUpEnabled != 0) ? 1 : 0;
    return 0;
}

int EnumNotifyItem(HMODULE module, int* index, LPWSTR text, int* notifyClass)
{
    wchar_t countText[8] = L"";
    LoadStringW(module, IDS_NOTIFY_ITEM_COUNT, countText, 8);
    // When the resource string is missing, LoadStringW leaves "" in the buffer, wcstol gives 0,
    // and the enumeration reports its end at once.
    const int count = static_cast<int>(wcstol(countText, nullptr, 10));
    if (count <= 0 || *index < 0 || *index >= count) {
        *index = 0;
        return 1;
    }
    int stringId = *index + IDS_NOTIFY_ITEM_ERROR;
    int itemClass = 0;
    int shown = 0;
    for (int row = 0; row < NotifyItemTableRows && NotifyItemTable[row].nStringId != 0; ++row) {
        if (NotifyItemTable[row].nStringId == -1)
            continue;
        // The index counts only rows that are not hidden. Index 2 is the third such row,
        // IDS_NOTIFY_ITEM_INK with class kSimpleInkLow.
        if (shown++ == *index) {
            stringId = NotifyItemTable[row].nStringId;
            itemClass = NotifyItemTable[row].nNotifyClass;
            break;
        }
    }
    text[0] = L'\0';
    LoadStringW(module, static_cast<UINT>(stringId), text, 260);
    *notifyClass = itemClass;
    // Advancing the index lets the caller loop until the result is 1, which also resets the index
    // to 0.
    ++*index;
    return 0;
}

int SetRegDefaultValue(LPCWSTR modelFile, LPCWSTR section, LPCWSTR keyPath, DefaultsMode mode)
{
    // Over the values of an entry in use, defaults that cannot be read are
    // no defaults. Filling in is different: a value left missing stops the
    // icon installation, which needs the entry's tray-icon setting.
    const bool modelRead = HasModelSection(modelFile, section);
    if (!modelRead && mode == DefaultsMode::Overwrite)
        return kDefaultsNotWritten;
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS);
    if (!entry.IsOpen())
        return kDefaultsNotWritten;
    for (LPCWSTR name : {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"}) {
        // A query with no data buffers only tests whether the value exists; any existing value is
        // kept in FillMissing mode.
        if (mode == DefaultsMode::FillMissing &&
            RegQueryValueExW(entry.Handle(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            continue;
        // A key the section lacks reads as 0.
        entry.SetDword(name, modelRead ? GetPrivateProfileIntW(section, name, 0, modelFile) : 0);
    }
    // The entry is closed before the notification defaults are copied into keyPath.
    entry.Close();
    if (!modelRead)
        return kDefaultsWithoutNotify;
    return CopyNotifyDefaults(keyPath, section, modelFile) ? kDefaultsWritten : kDefaultsWithoutNotify;
}

int WriteStatusValue(LPCWSTR printer, LPCWSTR port, const BYTE* reply, DWORD size, DWORD channel)
{
    wchar_t keyPath[kPathChars];
    if (!FindEntry(printer, port, keyPath))
        return 1;
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, true);
    if (!entry.IsOpen())
        return 2;
    const auto setValue = SystemCalls().pfnRegSetValueExW;
    // Because of the short circuit, "Channel" is not tried when "Status" fails. When "Channel"
    // fails, "Status" has already been replaced.
    if (setValue(entry.Handle(), L"Status", 0, REG_BINARY, reply, size) != ERROR_SUCCESS ||
        setValue(entry.Handle(), L"Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&channel), sizeof(channel)) !=
            ERROR_SUCCESS)
        return 3;
    return 0;
}

void WriteComStatus(LPCWSTR printer, LPCWSTR port, DWORD state)
{
    wchar_t keyPath[kPathChars];
    if (!FindEntry(printer, port, keyPath))
        return;
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, true);
    if (entry.IsOpen())
        entry.SetDword(L"ComStatus", state);
}

DWORD GetComStatus(LPCWSTR printer, LPCWSTR port)
{
    wchar_t keyPath[kPathChars];
    if (!FindEntry(printer, port, keyPath))
        return 1;
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, true);
    if (!entry.IsOpen())
        return 1;
    // The failure result 1 has the same value as kComStatusFresh.
    return entry.GetDword(L"ComStatus", kComStatusTaken);
}
