/*
 * Looks up driver settings through an install script object and turns them into file paths,
 * refusing anything that does not fit or is not a full path. DriverScriptOf picks the script, and
 * DriverValue reads a value under the driver's key. InstallPath, InstallFolderPath and
 * DriverFilePath build on DriverValue, and ProfilePath finds the model data file whose model
 * section names the libraries. Each public reader makes one script and passes it down the chain,
 * so all of that reader's look-ups share it. Every helper clears its output first, so a failure at
 * any step leaves an empty text.
 */
#include "SettingsReaders.h"
#include "DriverFiles.h"
#include "LanguageSection.h"

const wchar_t kDriverKeyPrefix[] = L"Software\\Torva\\IKW3\\Driver\\";
const wchar_t kProfileKey[] = L"Software\\Torva\\IKW3\\Profile";

namespace {

const wchar_t kServiceProgramDefault[] = L"IKWSHARE.EXE";

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

// Does nothing for a null buffer or a size of zero or less, so helpers may clear before checking
// their arguments.
void ClearOut(LPWSTR out, int size)
{
    if (out && size > 0)
        out[0] = L'\0';
}

// text into out when it is not empty and fits size characters.
int CopyIfFits(LPWSTR out, int size, LPCWSTR text)
{
    ClearOut(out, size);
    // The length must leave room for the terminator: with size 260, a text of 259 characters fits,
    // and one of 260 gives 0 rather than a cut copy.
    if (!out || IsEmptyText(text) || lstrlenW(text) >= size)
        return 0;
    lstrcpyW(out, text);
    return 1;
}

// first + second into out (size characters) when it fits.
int ConcatIfFits(LPWSTR out, int size, LPCWSTR first, LPCWSTR second)
{
    ClearOut(out, size);
    if (!out || lstrlenW(first) + lstrlenW(second) >= size)
        return 0;
    lstrcpyW(out, first);
    lstrcatW(out, second);
    return 1;
}

int DriverValue(CInstallScriptValues& script, LPWSTR out, int size, LPCWSTR valueName, LPCWSTR driver, LPCWSTR modelId)
{
    ClearOut(out, size);
    // The model ID only has to be present; the key path is built from the driver name alone.
    if (!out || size <= 0 || IsEmptyText(valueName) || IsEmptyText(driver) || IsEmptyText(modelId))
        return 0;
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver;
    return CopyIfFits(out, size, script.GetString(keyPath, valueName));
}

int InstallPath(CInstallScriptValues& script, LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId)
{
    WCHAR folder[kPathChars];
    ClearOut(out, size);
    if (!DriverValue(script, folder, kPathChars, L"InstallPath", driver, modelId))
        return 0;
    // Only a full path: libraries are loaded from this folder.
    if (!IsAbsolutePath(folder) || !FolderExists(folder))
        return 0;
    const int length = lstrlenW(folder);
    // CopyIfFits accepts only non-empty text, so length is at least 1; "C:\Drv" and "C:\Drv\" both
    // come out as "C:\Drv\".
    if (folder[length - 1] == L'\\')
        folder[length - 1] = L'\0';
    return ConcatIfFits(out, size, folder, L"\\");
}

// Install folder + a library or program file name. Without an install folder
// there is no path: a bare name would let the current folder or the search
// path choose the code that gets loaded.
int InstallFolderPath(CInstallScriptValues& script, LPWSTR out, LPCWSTR fileName, LPCWSTR driver, LPCWSTR modelId)
{
    WCHAR folder[kPathChars];
    ClearOut(out, kPathChars);
    if (IsEmptyText(fileName) || !InstallPath(script, folder, kPathChars, driver, modelId))
        return 0;
    return ConcatIfFits(out, kPathChars, folder, fileName);
}

int DriverFilePath(CInstallScriptValues& script, LPWSTR out, int size, LPCWSTR valueName, LPCWSTR defaultName,
                   LPCWSTR driver, LPCWSTR modelId)
{
    WCHAR path[kPathChars];
    // Only a full path: a relative one would name a file of the current folder.
    if (DriverValue(script, path, kPathChars, valueName, driver, modelId) && IsAbsolutePath(path) && FileExists(path))
        return CopyIfFits(out, size, path);
    if (InstallFolderPath(script, path, defaultName, driver, modelId) && FileExists(path))
        return CopyIfFits(out, size, path);
    ClearOut(out, size);
    return 0;
}

int ProfilePath(CInstallScriptValues& script, LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId)
{
    if (IsEmptyText(driver) || IsEmptyText(modelId)) {
        ClearOut(out, size);
        return 0;
    }
    // With no default name, only the "Profile" value counts; the fallback from the Profile key is
    // passed on without checking that the file exists.
    if (DriverFilePath(script, out, size, L"Profile", nullptr, driver, modelId))
        return 1;
    return CopyIfFits(out, size, script.GetString(kProfileKey, modelId));
}

// A library name of the model's section of the model data file.
int ModelLibraryPath(LPWSTR out, LPCWSTR key, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    WCHAR profile[kPathChars], name[kPathChars];
    ClearOut(out, kPathChars);
    if (!ProfilePath(script, profile, kPathChars, driver, modelId))
        return 0;
    const DWORD length = GetPrivateProfileStringW(modelId, key, L"", name, kPathChars, profile);
    // When the name does not fit, the call returns the buffer size minus one, so a value of that
    // length may have been cut; it is refused, and so is an empty one.
    if (length == 0 || length >= static_cast<DWORD>(kPathChars - 1))
        return 0;
    return InstallFolderPath(script, out, name, driver, modelId);
}

} // namespace

CInstallScriptValues DriverScriptOf(LPCWSTR printer, LPCWSTR driver)
{
    return IsEmptyText(printer) ? CInstallScriptValues(driver, true) : CInstallScriptValues(printer, false);
}

int GetDriverValue(LPWSTR out, int size, LPCWSTR valueName, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    return DriverValue(script, out, size, valueName, driver, modelId);
}

int GetDriverValue(CInstallScriptValues& script, LPWSTR out, int size, LPCWSTR valueName, LPCWSTR driver,
                   LPCWSTR modelId)
{
    return DriverValue(script, out, size, valueName, driver, modelId);
}

int GetDriverFilePath(LPWSTR out, int size, LPCWSTR valueName, LPCWSTR defaultName, LPCWSTR driver, LPCWSTR modelId,
                      LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    return DriverFilePath(script, out, size, valueName, defaultName, driver, modelId);
}

int GetInstallPath(LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    return InstallPath(script, out, size, driver, modelId);
}

int GetProfilePath(LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    return ProfilePath(script, out, size, driver, modelId);
}

int GetServiceProgramPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    WCHAR name[kPathChars];
    if (!DriverValue(script, name, kPathChars, L"IKWSRV_NAME", driver, modelId))
        lstrcpyW(name, kServiceProgramDefault);
    return InstallFolderPath(script, out, name, driver, modelId);
}

int GetPrnDllPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    return ModelLibraryPath(out, L"PrnDll", driver, modelId, printer);
}

int GetBmpDllPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    return ModelLibraryPath(out, L"BmpDll", driver, modelId, printer);
}

int GetResDllPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    CInstallScriptValues script = DriverScriptOf(printer, driver);
    WCHAR profile[kPathChars], name[kPathChars];
    ClearOut(out, kPathChars);
    if (!ProfilePath(script, profile, kPathChars, driver, modelId) ||
        GetLanguageResDll(name, sizeof(name), profile) != 0)
        return 0;
    return InstallFolderPath(script, out, name, driver, modelId);
}

DWORD GetQbApiVersion(LPCWSTR driver, LPCWSTR printer)
{
    WCHAR printerDriver[kPathChars];
    // With no driver name, the printer's driver name is looked up and used both for the key path
    // and for the choice of script.
    if (IsEmptyText(driver)) {
        if (!GetPrinterDriverName(printer, printerDriver))
            return 0;
        driver = printerDriver;
    }
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver;
    const LONG version = DriverScriptOf(printer, driver).GetDword(keyPath, L"QBAPI_VERSION");
    // A result of -1 is reported as 0.
    return version == -1 ? 0 : static_cast<DWORD>(version);
}

int GetDriverModelId(LPCWSTR printer, LPCWSTR driver, LPWSTR out)
{
    WCHAR printerDriver[kPathChars];
    ClearOut(out, kPathChars);
    if (!out)
        return 0;
    if (IsEmptyText(driver)) {
        if (!GetPrinterDriverName(printer, printerDriver))
            return 0;
        driver = printerDriver;
    }
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver;
    // The output is cleared before the null check, and the model ID must fit in kPathChars
    // characters, like any path.
    return CopyIfFits(out, kPathChars, DriverScriptOf(printer, driver).GetString(keyPath, L"ModelID"));
}
