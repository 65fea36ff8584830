/*
 * Loads the driver maker's settings library by full path from the install folder and binds its
 * twelve exports, and separately finds the printer's help file. The constructor runs
 * GetInstallPath, then LoadLibraryExW, then Bind, and sets m_bUsable only when every export is
 * found. Release, run by the destructor, first deletes the held device context and closes the
 * settings handle through the library's own functions, then clears the function table and frees
 * the module. GetHelpFile does not use the library: it tries the model's language value and the
 * driver data file, and otherwise the spooler's driver information.
 */
#include "DriverSettingsLib.h"
#include "DriverFiles.h"
#include "GoTorvaUrl.h"
#include "LanguageSection.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include <winspool.h>

#ifdef _WIN64
const wchar_t CDriverSettingsLib::kLibraryName[] = L"tvset64.dll";
#else
const wchar_t CDriverSettingsLib::kLibraryName[] = L"tvset32.dll";
#endif

namespace {

// text into out (kPathChars) when it is not empty and fits.
int CopyPath(LPWSTR out, LPCWSTR text)
{
    out[0] = L'\0';
    // out is emptied first. Null, empty and over-long text fail; the text needs length below
    // kPathChars to leave room for the terminator.
    if (!text || !text[0] || lstrlenW(text) >= kPathChars)
        return 0;
    lstrcpyW(out, text);
    return 1;
}

} // namespace

CWideString MakeHelpTopic(LPCWSTR helpFile, DWORD contextId, LPCWSTR windowType)
{
    CWideString topic;
    // Example: "a.chm", 26 and "main" give "a.chm::HTML\0X001A.htm>main". Null arguments become
    // empty strings.
    topic.Format(L"%s::HTML\\0X%04X.htm>%s", helpFile ? helpFile : L"", contextId, windowType ? windowType : L"");
    return topic;
}

CDriverSettingsLib::CDriverSettingsLib(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer, LPCWSTR port)
    : m_bUsable(0), m_functions(), m_hSettings(nullptr), m_hDC(nullptr), m_strDriver(driver ? driver : L""),
      m_strModelId(modelId ? modelId : L""), m_strPrinter(printer ? printer : L""), m_strPort(port ? port : L"")
{
    CTraceScope trace(L"CDriverSettingsLib::CDriverSettingsLib");
    WCHAR folder[kPathChars];
    // Never by name alone: the search order could find another file of
    // that name.
    if (!GetInstallPath(folder, kPathChars, m_strDriver, m_strModelId, m_strPrinter)) {
        trace.Write(L"no install folder\n");
        return;
    }
    const CWideString path = CWideString(folder) + kLibraryName;
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies resolve from its folder
    // first.
    m_hModule.Reset(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    trace.Write(L"%s : %p\n", static_cast<LPCWSTR>(path), m_hModule.Get());
    if (m_hModule && Bind())
        m_bUsable = 1;
}

CDriverSettingsLib::~CDriverSettingsLib()
{
    Release();
}

int CDriverSettingsLib::Bind()
{
    struct Binding
    {
        const char* name;
        FARPROC* target;
    };
    const Binding bindings[] = {
        {"TVDM_OpenW", reinterpret_cast<FARPROC*>(&m_functions.pfnOpenW)},
        {"TVDM_GetDriverInfo", reinterpret_cast<FARPROC*>(&m_functions.pfnGetDriverInfo)},
        {"TVDM_GetCommandLevel", reinterpret_cast<FARPROC*>(&m_functions.pfnGetCommandLevel)},
        {"TVDM_GetRange", reinterpret_cast<FARPROC*>(&m_functions.pfnGetRange)},
        {"TVDM_GetData", reinterpret_cast<FARPROC*>(&m_functions.pfnGetData)},
        {"TVDM_SetData", reinterpret_cast<FARPROC*>(&m_functions.pfnSetData)},
        {"TVDM_CreateDC", reinterpret_cast<FARPROC*>(&m_functions.pfnCreateDC)},
        {"TVDM_ResetDC", reinterpret_cast<FARPROC*>(&m_functions.pfnResetDC)},
        {"TVDM_DeleteDC", reinterpret_cast<FARPROC*>(&m_functions.pfnDeleteDC)},
        {"TVDM_GetDevMode", reinterpret_cast<FARPROC*>(&m_functions.pfnGetDevMode)},
        {"TVDM_UpdateDevMode", reinterpret_cast<FARPROC*>(&m_functions.pfnUpdateDevMode)},
        {"TVDM_Close", reinterpret_cast<FARPROC*>(&m_functions.pfnClose)},
    };
    // Binding stops at the first missing export. Pointers bound before it stay set, but m_bUsable
    // stays 0.
    for (const Binding& binding : bindings) {
        *binding.target = GetProcAddress(m_hModule.Get(), binding.name);
        if (!*binding.target)
            return 0;
    }
    return 1;
}

int CDriverSettingsLib::Close()
{
    if (!m_functions.pfnClose)
        return 0;
    if (!m_hSettings)
        return 1;
    // The handle is forgotten even when TVDM_Close fails.
    const int result = m_functions.pfnClose(m_hSettings) ? 1 : 0;
    m_hSettings = nullptr;
    return result;
}

void CDriverSettingsLib::Release()
{
    // The device context is deleted before the settings handle is closed, and both are released
    // before the module is freed, because the functions live in that module.
    if (m_hDC && m_hSettings && m_functions.pfnDeleteDC)
        m_functions.pfnDeleteDC(m_hSettings, m_hDC);
    m_hDC = nullptr;
    if (m_hSettings)
        Close();
    m_hSettings = nullptr;
    m_functions = DriverSettingsFunctions();
    m_bUsable = 0;
    m_hModule.Reset();
}

int CDriverSettingsLib::GetHelpFile(LPWSTR out, LPCWSTR modelFile)
{
    CTraceScope trace(L"CDriverSettingsLib::GetHelpFile");
    if (!out)
        return 0;
    out[0] = L'\0';
    WCHAR key[kPathChars];
    // A return of 0 from GetLanguageValue is taken as the key name being found. Any failure on
    // this path falls through to the spooler.
    if (modelFile && modelFile[0] && GetLanguageValue(L"VifHelpFile", key, sizeof(key), modelFile) == 0) {
        const CGoTorvaUrl driverFiles(m_strPrinter);
        WCHAR name[kPathChars] = L"";
        WCHAR folder[kPathChars];
        if (!driverFiles.GetDataFile().IsEmpty())
            GetPrivateProfileStringW(kDriverInfoSection, key, L"", name, kPathChars, driverFiles.GetDataFile());
        if (name[0] && GetInstallPath(folder, kPathChars, m_strDriver, m_strModelId, m_strPrinter) &&
            CopyPath(out, CWideString(folder) + name)) {
            trace.Write(L"help file = %s\n", out);
            return 1;
        }
    }

    HANDLE printer = nullptr;
    if (!OpenPrinterForUse(m_strPrinter, &printer))
        return 0;
    const CSpoolerHandle printerOwner(printer);
    CSpoolerBuffer block;
    const bool fetched = block.Fetch([printer](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, 3, data, size, needed) != FALSE;
    });
    // Level 3 driver information carries pHelpFile; its copy obeys the same length rule as
    // CopyPath.
    const int result = fetched ? CopyPath(out, reinterpret_cast<const DRIVER_INFO_3W*>(block.Data())->pHelpFile) : 0;
    trace.Write(L"help file = %s\n", out);
    return result;
}
