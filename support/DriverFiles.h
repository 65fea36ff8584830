#pragma once
// Finds the files of a printer's (or a driver's) installed driver: its folder,
// its driver data file and the registry-access library that the data file
// names. Texts are cached in the object until the next query.
#include "HeapString.h"
#include <windows.h>

// Section and key of the driver data file that name the registry-access
// library, and the library's file name when the key is missing or empty.
extern const wchar_t kDriverInfoSection[];
extern const wchar_t kRegModuleKey[];
extern const wchar_t kRegModuleDefaultName[];
// Longest library file name the data file may give.
constexpr int kRegModuleNameMax = 63;

class CDriverFiles
{
public:
    CDriverFiles() = default;
    virtual ~CDriverFiles() = default;
    CDriverFiles(const CDriverFiles&) = delete;
    CDriverFiles& operator=(const CDriverFiles&) = delete;

    // Each returns a text owned by this object (valid until the next query), or
    // null when the printer or driver or the file cannot be found.

    // Folder of the printer's driver file, without a trailing backslash.
    LPCWSTR GetDriverDir(LPCWSTR printer);
    // The printer's driver data file, joined to the driver folder when the
    // driver gives only a file name.
    LPCWSTR GetDataFile(LPCWSTR printer);
    // Full path of the registry-access library in the driver folder. Null when
    // the driver data file is missing or names anything but a plain file name
    // (no folders, drive, wildcards, at most kRegModuleNameMax characters).
    LPCWSTR GetRegModulePath(LPCWSTR printer);
    // The same for an installed driver named driver (case ignored).
    LPCWSTR GetRegModulePathByDriver(LPCWSTR driver);

    // True when name can stand as a file name inside the driver folder.
    static bool IsPlainFileName(LPCWSTR name);

private:
    bool QueryPrinter(LPCWSTR printer);
    bool QueryDriver(LPCWSTR driver);
    bool SetFiles(LPCWSTR driverPath, LPCWSTR dataFile);
    LPCWSTR BuildRegModulePath();
    void Clear();

    CHeapString m_driverDir;
    CHeapString m_regModulePath;
    CHeapString m_dataFile;
};
