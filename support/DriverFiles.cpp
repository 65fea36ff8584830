#include "DriverFiles.h"
#include <winspool.h>

const wchar_t kDriverInfoSection[] = L"User Mode Printer Driver Information";
#ifdef _WIN64
const wchar_t kRegModuleKey[] = L"TVAUDF0164";
const wchar_t kRegModuleDefaultName[] = L"TVREGMOD.DLL";
#else
const wchar_t kRegModuleKey[] = L"TVAUDF01";
const wchar_t kRegModuleDefaultName[] = L"TVREGM32.DLL";
#endif

namespace {

// A spooler answer fetched in two calls (size, then data). The spooler's lists
// change while others add and delete drivers, so a second call that fails is
// tried again, a few times, from the size query on. Owns its heap block.
class CSpoolerBuffer
{
public:
    ~CSpoolerBuffer() { Free(); }

    template <typename Call>
    bool Fetch(Call call)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD needed = 0;
            call(nullptr, 0, &needed);
            if (!needed)
                return false;
            Free();
            m_data = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
            if (!m_data)
                return false;
            if (call(m_data, needed, &needed))
                return true;
        }
        Free();
        return false;
    }

    BYTE* Data() const { return m_data; }

private:
    void Free()
    {
        if (m_data)
            HeapFree(GetProcessHeap(), 0, m_data);
        m_data = nullptr;
    }

    BYTE* m_data = nullptr; // owned, process heap
};

bool IsAbsolutePath(LPCWSTR path)
{
    const bool drive = path[0] && path[1] == L':' && path[2] == L'\\';
    const bool unc = path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

bool FileExists(LPCWSTR path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// folder + '\' + name into out (MAX_PATH characters); false when it does not fit.
bool JoinPath(LPWSTR out, LPCWSTR folder, LPCWSTR name)
{
    const int length = lstrlenW(folder) + 1 + lstrlenW(name);
    if (length >= MAX_PATH)
        return false;
    lstrcpyW(out, folder);
    lstrcatW(out, L"\\");
    lstrcatW(out, name);
    return true;
}

} // namespace

bool CDriverFiles::IsPlainFileName(LPCWSTR name)
{
    if (!name || !name[0] || lstrlenW(name) > kRegModuleNameMax)
        return false;
    if (!lstrcmpW(name, L".") || !lstrcmpW(name, L".."))
        return false;
    for (LPCWSTR c = name; *c; ++c)
        if (*c < L' ' || wcschr(L"\\/:*?\"<>|", *c))
            return false;
    return true;
}

void CDriverFiles::Clear()
{
    m_driverDir.Free();
    m_dataFile.Free();
    m_regModulePath.Free();
}

bool CDriverFiles::SetFiles(LPCWSTR driverPath, LPCWSTR dataFile)
{
    if (!driverPath || !dataFile || !dataFile[0])
        return false;
    WCHAR folder[MAX_PATH];
    LPCWSTR slash = wcsrchr(driverPath, L'\\');
    if (!slash || slash - driverPath >= MAX_PATH)
        return false;
    lstrcpynW(folder, driverPath, static_cast<int>(slash - driverPath) + 1);
    if (!m_driverDir.Assign(folder))
        return false;
    if (wcschr(dataFile, L'\\'))
        return m_dataFile.Assign(dataFile);
    WCHAR joined[MAX_PATH];
    return JoinPath(joined, folder, dataFile) && m_dataFile.Assign(joined);
}

bool CDriverFiles::QueryPrinter(LPCWSTR printer)
{
    Clear();
    HANDLE handle = nullptr;
    if (!printer || !printer[0] || !OpenPrinterW(const_cast<LPWSTR>(printer), &handle, nullptr))
        return false;
    CSpoolerBuffer info;
    const bool fetched = info.Fetch([handle](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(handle, nullptr, 3, data, size, needed) != FALSE;
    });
    ClosePrinter(handle);
    if (!fetched)
        return false;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.Data());
    return SetFiles(driver->pDriverPath, driver->pDataFile);
}

bool CDriverFiles::QueryDriver(LPCWSTR name)
{
    Clear();
    if (!name || !name[0])
        return false;
    // A list taken while another process adds or deletes a driver can miss
    // entries, so a name not found is looked for again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        CSpoolerBuffer info;
        DWORD count = 0;
        const bool fetched = info.Fetch([&count](BYTE* data, DWORD size, DWORD* needed) {
            return EnumPrinterDriversW(nullptr, nullptr, 2, data, size, needed, &count) != FALSE;
        });
        if (!fetched)
            continue;
        const auto* drivers = reinterpret_cast<const DRIVER_INFO_2W*>(info.Data());
        for (DWORD i = 0; i < count; ++i)
            if (drivers[i].pName && !lstrcmpiW(drivers[i].pName, name))
                return SetFiles(drivers[i].pDriverPath, drivers[i].pDataFile);
    }
    return false;
}

LPCWSTR CDriverFiles::BuildRegModulePath()
{
    const LPCWSTR folder = m_driverDir.Get();
    const LPCWSTR dataFile = m_dataFile.Get();
    // Only a library in the driver's own, absolute folder may be loaded.
    if (!folder || !dataFile || !IsAbsolutePath(folder) || !FileExists(dataFile))
        return nullptr;
    WCHAR name[kRegModuleNameMax + 2] = {};
    const DWORD length = GetPrivateProfileStringW(kDriverInfoSection, kRegModuleKey, L"", name,
                                                  ARRAYSIZE(name), dataFile);
    if (length == 0)
        lstrcpyW(name, kRegModuleDefaultName);
    else if (!IsPlainFileName(name))
        return nullptr;
    WCHAR path[MAX_PATH];
    if (!JoinPath(path, folder, name) || !m_regModulePath.Assign(path))
        return nullptr;
    return m_regModulePath.Get();
}

LPCWSTR CDriverFiles::GetDriverDir(LPCWSTR printer)
{
    return QueryPrinter(printer) ? m_driverDir.Get() : nullptr;
}

LPCWSTR CDriverFiles::GetDataFile(LPCWSTR printer)
{
    return QueryPrinter(printer) ? m_dataFile.Get() : nullptr;
}

LPCWSTR CDriverFiles::GetRegModulePath(LPCWSTR printer)
{
    return QueryPrinter(printer) ? BuildRegModulePath() : nullptr;
}

LPCWSTR CDriverFiles::GetRegModulePathByDriver(LPCWSTR driver)
{
    return QueryDriver(driver) ? BuildRegModulePath() : nullptr;
}
