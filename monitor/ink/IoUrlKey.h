#pragma once
// The ordering service's machine-wide key of a driver,
// HKEY_LOCAL_MACHINE "Software\Torva\<driver name> IO_URL". Its presence
// enables the ordering features (the tray menu entry, the status window's buy
// buttons, the settings dialog's boxes); its values configure them
// ("EnablePopup", "BorderLine", "Custom_..." texts, cartridge names).
//
// Every reader of the key opens it the same way: directly for reading, and
// when that fails through CHklmRegistryKey, which reads through the driver's
// registry-access library while the driver registry mode is on.
#include "RegistryKey.h"
#include "WideString.h"
#include <memory>

// "Software\Torva\<driver> IO_URL"; empty for an empty driver name.
CWideString IoUrlKeyPath(LPCWSTR driver);

class CIoUrlKey
{
public:
    // Opens the key of the driver (see above); IsOpen tells the outcome.
    explicit CIoUrlKey(LPCWSTR driver);
    ~CIoUrlKey();
    CIoUrlKey(const CIoUrlKey&) = delete;
    CIoUrlKey& operator=(const CIoUrlKey&) = delete;

    bool IsOpen() const;
    // True when the key was opened through the registry-access library.
    bool IsThroughLibrary() const;
    // The value's text, or defaultText when the key is closed or the value
    // missing.
    CWideString QueryString(LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint = 0) const;
    // A DWORD value, or defaultValue when the key is closed or the value
    // missing.
    DWORD GetDword(LPCWSTR name, DWORD defaultValue) const;

private:
    const CRegistryKey* Opened() const;

    CRegistryKey m_direct;
    std::unique_ptr<CHklmRegistryKey> m_library; // only when the direct open failed
};
