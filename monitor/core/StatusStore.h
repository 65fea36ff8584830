#pragma once
// The status store of a printer's per-user entry: the last raw status reply
// ("Status", "Channel"), the communication state ("ComStatus"), whether a
// status class is announced by a pop-up and a sound, the notification items of
// the settings dialog, and the model defaults of a new entry. The entry is
// that of the printer name, or of the port name (a network entry) when the
// printer name is empty and a port name is given. Free functions, no state;
// the values are shared with the status window's process without a lock, each
// written and read whole.
#include <windows.h>

// Communication states of "ComStatus"; a missing value reads as kComStatusTaken.
enum ComStatus : DWORD
{
    kComStatusReadFailed = 0,  // reported as status number 21
    kComStatusFresh = 1,       // a fresh reply stands in "Status"
    kComStatusTaken = 2,       // the status window's thread took the reply
    kComStatusNoChannel = 3,   // reported as status number 16
    kComStatusReadFailed2 = 4, // reported as status number 22
    kComStatusOffline = 5,     // reported as status number 59
};

// Sound and pop-up advice for a notify class. Both outputs are written (0 on
// failure). 0 decided; 1 the entry, its key or its "Notify" subkey did not
// open. Sound is never 1 without pop-up.
int GetNotifyFlags(LPCWSTR printer, LPCWSTR port, int notifyClass, int* sound, int* popUp);

// The index-th notification item that the settings dialog lists: the count
// comes from resource string IDS_NOTIFY_ITEM_COUNT of module, the items from
// NotifyItemTable (hidden rows skipped; past its end class 0 and string id
// index + IDS_NOTIFY_ITEM_ERROR).
// 0 given, text (260 characters) and class filled, index advanced; 1 past
// the end, index reset to 0.
int EnumNotifyItem(HMODULE module, int* index, LPWSTR text, int* notifyClass);

// Whether the model's defaults replace what an entry holds.
enum class DefaultsMode
{
    Overwrite,   // a new entry: the model's values
    FillMissing, // an entry in use: only the values it does not hold yet
};

// Results of SetRegDefaultValue.
constexpr int kDefaultsWritten = 0;
constexpr int kDefaultsNotWritten = 1;    // nothing was written
constexpr int kDefaultsWithoutNotify = 4; // the notification values were not built

// Copies the model's defaults "SoundNotifyEnable", "TrayIconEnable" and
// "TrayIconSelected" of section in modelFile (0 for one the section lacks)
// into the existing key keyPath under HKEY_CURRENT_USER (by mode), then its
// notification defaults (only those missing). kDefaultsNotWritten when the key
// does not open. When modelFile does not exist or has no section of that name
// with a key in it: Overwrite writes nothing (kDefaultsNotWritten: defaults
// that cannot be read are not defaults, and the entry keeps what it holds);
// FillMissing gives each missing value 0 (everything off) and builds no
// notification values (kDefaultsWithoutNotify).
int SetRegDefaultValue(LPCWSTR modelFile, LPCWSTR section, LPCWSTR keyPath,
                       DefaultsMode mode = DefaultsMode::Overwrite);

// "Status" = the reply (REG_BINARY, size bytes), "Channel" = channel.
// 0 written; 1 no entry; 2 its key did not open; 3 the registry refused a
// value (what it holds then is not known).
int WriteStatusValue(LPCWSTR printer, LPCWSTR port, const BYTE* reply, DWORD size, DWORD channel);

// "ComStatus" = state; nothing is written on any failure.
void WriteComStatus(LPCWSTR printer, LPCWSTR port, DWORD state);

// "ComStatus", kComStatusTaken when missing; 1 when the entry is not found or
// its key does not open.
DWORD GetComStatus(LPCWSTR printer, LPCWSTR port);
