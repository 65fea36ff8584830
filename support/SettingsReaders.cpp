#include "SettingsReaders.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "LanguageSection.h"

const wchar_t kDriverKeyPrefix[] = L"Software\\Torva\\IKW3\\Driver\\";
const wchar_t kProfileKey[] = L"Software\\Torva\\IKW3\\Profile";

namespace {

const wchar_t kServiceProgramDefault[] = L"IKWSHARE.EXE";

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

void ClearOut(LPWSTR out, int size)
{
    if (out && size > 0)
        out[0] = L'\0';
}

// text into out when it is not empty and fits size characters.
int CopyIfFits(LPWSTR out, int size, LPCWSTR text)
{
    ClearOut(out, size);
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

// A text value under a key path, by printer when one is named.
CWideString ScriptString(LPCWSTR printer, LPCWSTR driver, LPCWSTR keyPath, LPCWSTR valueName)
{
    return IsEmptyText(printer) ? InstallScriptGetStringByDriver(driver, keyPath, valueName)
                                : InstallScriptGetString(printer, keyPath, valueName);
}

// Install folder + a library or program file name. Without an install folder
// there is no path: a bare name would let the current folder or the search
// path choose the code that gets loaded.
int InstallFolderPath(LPWSTR out, LPCWSTR fileName, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    WCHAR folder[kPathChars];
    ClearOut(out, kPathChars);
    if (IsEmptyText(fileName) || !GetInstallPath(folder, kPathChars, driver, modelId, printer))
        return 0;
    return ConcatIfFits(out, kPathChars, folder, fileName);
}

// A library name of the model's section of the model data file.
int ModelLibraryPath(LPWSTR out, LPCWSTR key, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    WCHAR profile[kPathChars], name[kPathChars];
    ClearOut(out, kPathChars);
    if (!GetProfilePath(profile, kPathChars, driver, modelId, printer))
        return 0;
    const DWORD length = GetPrivateProfileStringW(modelId, key, L"", name, kPathChars, profile);
    if (length == 0 || length >= static_cast<DWORD>(kPathChars - 1))
        return 0;
    return InstallFolderPath(out, name, driver, modelId, printer);
}

} // namespace

int GetDriverValue(LPWSTR out, int size, LPCWSTR valueName, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    ClearOut(out, size);
    if (!out || size <= 0 || IsEmptyText(valueName) || IsEmptyText(driver) || IsEmptyText(modelId))
        return 0;
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver;
    return CopyIfFits(out, size, ScriptString(printer, driver, keyPath, valueName));
}

int GetDriverFilePath(LPWSTR out, int size, LPCWSTR valueName, LPCWSTR defaultName, LPCWSTR driver, LPCWSTR modelId,
                      LPCWSTR printer)
{
    WCHAR path[kPathChars];
    // Only a full path: a relative one would name a file of the current folder.
    if (GetDriverValue(path, kPathChars, valueName, driver, modelId, printer) && IsAbsolutePath(path) &&
        FileExists(path))
        return CopyIfFits(out, size, path);
    if (InstallFolderPath(path, defaultName, driver, modelId, printer) && FileExists(path))
        return CopyIfFits(out, size, path);
    ClearOut(out, size);
    return 0;
}

int GetInstallPath(LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    WCHAR folder[kPathChars];
    ClearOut(out, size);
    if (!GetDriverValue(folder, kPathChars, L"InstallPath", driver, modelId, printer))
        return 0;
    // Only a full path: libraries are loaded from this folder.
    if (!IsAbsolutePath(folder) || !FolderExists(folder))
        return 0;
    const int length = lstrlenW(folder);
    if (folder[length - 1] == L'\\')
        folder[length - 1] = L'\0';
    return ConcatIfFits(out, size, folder, L"\\");
}

int GetProfilePath(LPWSTR out, int size, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    if (IsEmptyText(driver) || IsEmptyText(modelId)) {
        ClearOut(out, size);
        return 0;
    }
    if (GetDriverFilePath(out, size, L"Profile", nullptr, driver, modelId, printer))
        return 1;
    return CopyIfFits(out, size, ScriptString(printer, driver, kProfileKey, modelId));
}

int GetServiceProgramPath(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    WCHAR name[kPathChars];
    if (!GetDriverValue(name, kPathChars, L"IKWSRV_NAME", driver, modelId, printer))
        lstrcpyW(name, kServiceProgramDefault);
    return InstallFolderPath(out, name, driver, modelId, printer);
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
    WCHAR profile[kPathChars], name[kPathChars];
    ClearOut(out, kPathChars);
    if (!GetProfilePath(profile, kPathChars, driver, modelId, printer) ||
        GetLanguageResDll(name, sizeof(name), profile) != 0)
        return 0;
    return InstallFolderPath(out, name, driver, modelId, printer);
}

DWORD GetQbApiVersion(LPCWSTR driver, LPCWSTR printer)
{
    WCHAR printerDriver[kPathChars];
    if (IsEmptyText(driver)) {
        if (!GetPrinterDriverName(printer, printerDriver))
            return 0;
        driver = printerDriver;
    }
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver;
    const LONG version = IsEmptyText(printer) ? InstallScriptGetDwordByDriver(driver, keyPath, L"QBAPI_VERSION")
                                              : InstallScriptGetDword(printer, keyPath, L"QBAPI_VERSION");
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
    return CopyIfFits(out, kPathChars, ScriptString(printer, driver, keyPath, L"ModelID"));
}
