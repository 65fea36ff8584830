/*
 * Finds a driver's help file: first through the model file's language value and the printer's
 * driver data file, then from the spooler's level-3 driver information.
 */
#include "WindowFunctions.h"
#include "DriverFiles.h"
#include "LanguageSection.h"
#include "SettingsReaders.h"
#include "UniqueHandle.h"
#include "Utilities.h"
#include <winspool.h>

CWideString LocateDriverHelpFile(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer, LPCWSTR modelFile)
{
    if (modelFile && modelFile[0]) {
        WCHAR key[kPathChars] = L"";
        WCHAR dataFile[kPathChars] = L"";
        WCHAR install[kPathChars] = L"";
        // All three look-ups must succeed; otherwise the spooler path below is taken.
        if (GetLanguageValue(L"VifHelpFile", key, sizeof(key), modelFile) == 0 &&
            GetPrinterDriverData(printer, nullptr, dataFile) &&
            GetInstallPath(install, kPathChars, driver, modelId, printer)) {
            WCHAR name[kPathChars] = L"";
            GetPrivateProfileStringW(kDriverInfoSection, key, L"", name, kPathChars, dataFile);
            // An empty name, or a joined path that would not fit in kPathChars, falls through to
            // the spooler.
            if (name[0] && lstrlenW(install) + lstrlenW(name) < kPathChars)
                return CWideString(install) + name;
        }
    }
    HANDLE handle = nullptr;
    if (!OpenPrinterForUse(printer, &handle))
        return CWideString();
    // Holds the handle opened above for the rest of the function, including the early return paths
    // after it.
    const CSpoolerHandle printerOwner(handle);
    CWideString help;
    CSpoolerBuffer block;
    // The lambda makes one GetPrinterDriverW call with whatever buffer and size the fetcher
    // offers.
    const bool fetched = block.Fetch([handle](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(handle, nullptr, 3, data, size, needed) != FALSE;
    });
    if (fetched) {
        const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.Data());
        // A driver with no help file leaves the result empty.
        if (info->pHelpFile)
            help = info->pHelpFile;
    }
    return help;
}
