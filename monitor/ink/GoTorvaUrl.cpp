#include "GoTorvaUrl.h"
#include "DriverFiles.h"
#include "GoTorvaFunctions.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <climits>
#include <cstring>
#include <utility>

namespace {

const wchar_t kModelNameKey[] = L"ModelNameI";
const wchar_t kDeviceNameKey[] = L"DeviceName";
// Both builds prefer the 32-bit name when the data file gives both.
const wchar_t kModuleKey32[] = L"GoTorvaModuleI32";
const wchar_t kModuleKey[] = L"GoTorvaModuleI";

bool ReadDataFileText(LPCWSTR section, LPCWSTR key, LPCWSTR dataFile, WCHAR (&value)[kPathChars])
{
    return GetPrivateProfileStringW(section, key, L"", value, kPathChars, dataFile) > 0;
}

} // namespace

CGoTorvaUrl::CGoTorvaUrl(LPCWSTR printer)
{
    CTraceScope trace(L"CGoTorvaUrl::CGoTorvaUrl");
    if (printer)
        m_strPrinter = printer;
    ReadModelAndDataFile();
}

bool CGoTorvaUrl::ReadModelAndDataFile()
{
    m_strModelName.Empty();
    m_strDataFile.Empty();
    if (m_strPrinter.IsEmpty())
        return false;
    WCHAR driver[kPathChars], dataFile[kPathChars];
    if (!GetPrinterDriverData(m_strPrinter, driver, dataFile))
        return false;
    m_strDataFile = dataFile;
    WCHAR model[kPathChars];
    if (!ReadDataFileText(kDriverInfoSection, kModelNameKey, dataFile, model) &&
        !ReadDataFileText(driver, kDeviceNameKey, dataFile, model))
        return false;
    m_strModelName = model;
    return true;
}

bool CGoTorvaUrl::GetModulePath(CWideString& path) const
{
    WCHAR name[kPathChars];
    if (!ReadDataFileText(kDriverInfoSection, kModuleKey32, m_strDataFile, name) &&
        !ReadDataFileText(kDriverInfoSection, kModuleKey, m_strDataFile, name))
        return false;
    // Only a module in the driver's own folder is loaded.
    const int folderEnd = m_strDataFile.ReverseFind();
    if (!CDriverFiles::IsPlainFileName(name) || folderEnd < 0 || !IsAbsolutePath(m_strDataFile))
        return false;
    path = m_strDataFile.Left(folderEnd + 1) + name;
    return true;
}

int CGoTorvaUrl::GetGoTorvaUrl(LPWSTR out, LPCWSTR additional, int category, int* byteSize)
{
    CTraceScope trace(L"CGoTorvaUrl::GetGoTorvaUrl");
    if (!byteSize || m_strPrinter.IsEmpty() || !ReadModelAndDataFile())
        return 1;
    CWideString path;
    if (!GetModulePath(path))
        return 1;
    trace.Write(L"csGoTorvaDll = %s\n", static_cast<LPCWSTR>(path));
    const CModuleHandle module(LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module)
        return 1;

    int result = 1;
    const auto getUrl = GetExportAs<PFN_GT_GetURLW>(module.Get(), "GT_GetURLW");
    LPWSTR text = nullptr;
    const int count = getUrl ? getUrl(category, m_strModelName, additional, &text) : 0;
    if (getUrl) {
        trace.Write(L"lpURLPtr = %s\n", text && count > 0 ? text : L"");
        trace.Write(L"nUrlSize = %d\n", count);
    }
    if (count > 0 && text) {
        const SIZE_T bytes = count <= (INT_MAX - 2) / 2 ? 2 * static_cast<SIZE_T>(count) + 2 : 0;
        CGlobalMemory block(bytes ? GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes) : nullptr);
        if (!block) {
            trace.Write(L"GoTORVA Error = %d\n", static_cast<int>(GetLastError()));
        } else {
            // The characters only: the block's own zeros terminate the copy.
            memcpy(block.Get(), text, bytes - sizeof(WCHAR));
            m_url = std::move(block);
            if (out && *byteSize >= 0 && static_cast<SIZE_T>(*byteSize) >= bytes) {
                memcpy(out, m_url.Get(), bytes);
                result = 0;
            } else {
                result = 2;
            }
            *byteSize = static_cast<int>(bytes);
            trace.Write(L"nSize = %d\n", *byteSize);
        }
    }
    // A text handed back is released on every path, also with no address,
    // and before the module that made it is freed: by the module's own
    // function, else as the global memory it then is (the module's to
    // choose, so a plain call rather than an owner).
    if (text) {
        if (const auto freeText = GetExportAs<PFN_GT_freeW>(module.Get(), "GT_freeW"))
            freeText(text);
        else
            GlobalFree(text);
    }
    return result;
}
