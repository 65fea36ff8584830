/*
 * Finds a printer's or an installed driver's files through the spooler: CPrinterHandle opens the
 * printer, CSpoolerBuffer fetches the variable-size answer, and SplitDriverPaths cuts the driver
 * path into a folder and resolves the data file against it. CDriverFiles runs that look-up under
 * kRegModuleFileRules, keeps the folder and data file in heap strings, and builds the
 * registry-access library path from the name the data file gives, or from kRegModuleDefaultName.
 * Each of its getters starts a fresh query, so a text returned earlier does not outlive the next
 * call. The look-ups that fill caller buffers clear them first.
 */
#include "DriverFiles.h"
#include "SystemCalls.h"
#include <winspool.h>

const wchar_t kDriverInfoSection[] = L"User Mode Printer Driver Information";
#ifdef _WIN64
// Key and default name differ between the 64-bit and the 32-bit build; each build reads only its
// own pair.
const wchar_t kRegModuleKey[] = L"TVAUDF0164";
const wchar_t kRegModuleDefaultName[] = L"TVREGMOD.DLL";
#else
const wchar_t kRegModuleKey[] = L"TVAUDF01";
const wchar_t kRegModuleDefaultName[] = L"TVREGM32.DLL";
#endif

namespace {

// Copies text into a kPathChars buffer; false, leaving it empty, when it is
// missing, empty or does not fit.
bool CopyName(LPWSTR out, LPCWSTR text)
{
    out[0] = L'\0';
    // A length of kPathChars or more leaves no room for the terminator: with MAX_PATH 260, a
    // 260-character text fails and a 259-character one fits.
    if (!text || !text[0] || lstrlenW(text) >= kPathChars)
        return false;
    lstrcpyW(out, text);
    return true;
}

// Folder and data file of a driver from its driver path and data file, by
// the rules; the outputs are written only on success.
bool SplitDriverPaths(LPCWSTR driverPath, LPCWSTR dataFile, const DriverFileRules& rules, LPWSTR folderOut,
                      LPWSTR dataFileOut)
{
    if (!driverPath || !dataFile || !dataFile[0])
        return false;
    // The folder is everything before the last backslash, so "C:\Drv\x.dll" gives "C:\Drv"; with
    // no backslash the rules decide between the whole path and a failure.
    LPCWSTR slash = wcsrchr(driverPath, L'\\');
    if (!slash && !rules.bareDriverPathIsFolder)
        return false;
    const size_t length = slash ? slash - driverPath : wcslen(driverPath);
    if (length >= kPathChars)
        return false;
    WCHAR folder[kPathChars];
    // lstrcpynW counts the terminator in its size, hence length + 1 to copy exactly length
    // characters.
    lstrcpynW(folder, driverPath, static_cast<int>(length) + 1);
    WCHAR data[kPathChars];
    // A data file holding any backslash stands as a path of its own; a bare name is joined to the
    // folder, so "x.ini" becomes "C:\Drv\x.ini".
    const bool joined = wcschr(dataFile, L'\\') ? CopyName(data, dataFile) : JoinPath(data, folder, dataFile);
    if (!joined)
        return false;
    // The outputs are written only after both texts are built, so a failure leaves the caller's
    // buffers untouched.
    if (folderOut)
        lstrcpyW(folderOut, folder);
    if (dataFileOut)
        lstrcpyW(dataFileOut, data);
    return true;
}

void ClearOutputs(LPWSTR first, LPWSTR second)
{
    if (first)
        first[0] = L'\0';
    if (second)
        second[0] = L'\0';
}

} // namespace

bool CDriverFiles::IsPlainFileName(LPCWSTR name)
{
    if (!name || !name[0] || lstrlenW(name) > kRegModuleNameMax)
        return false;
    // "." and ".." pass the character test below but would name the folder itself or its parent.
    if (!lstrcmpW(name, L".") || !lstrcmpW(name, L".."))
        return false;
    // Control characters, path and drive separators, wildcards and the other characters Windows
    // refuses in names all disqualify the name.
    for (LPCWSTR c = name; *c; ++c)
        if (*c < L' ' || wcschr(L"\\/:*?\"<>|", *c))
            return false;
    return true;
}

// The registry-access library is found as it always was: the printer opened
// with default access, drivers listed at level 2 and their names compared
// without regard to case, and no folder for a driver path without a backslash.
const DriverFileRules kRegModuleFileRules = {false, 2, true, false};
// The install script: the printer opened for use, drivers listed at level 3
// with names compared exactly, and a driver path without a backslash taken as
// the folder.
const DriverFileRules kInstallScriptFileRules = {true, 3, false, true};

CSpoolerBuffer::~CSpoolerBuffer()
{
    Free();
}

// Size and count are reset with the block, so Data, Size and Count agree after a failed fetch.
void CSpoolerBuffer::Free()
{
    if (m_data)
        HeapFree(GetProcessHeap(), 0, m_data);
    m_data = nullptr;
    m_size = 0;
    m_count = 0;
}

bool CSpoolerBuffer::Allocate(DWORD size)
{
    Free();
    // HEAP_ZERO_MEMORY: bytes the spooler does not write read as zero.
    m_data = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    m_size = m_data ? size : 0;
    return m_data != nullptr;
}

bool CSpoolerBuffer::FetchPrinterInfo2(HANDLE printer)
{
    const auto call = [printer](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterW(printer, 2, data, size, needed) != FALSE;
    };
    // The minimum makes an answer shorter than PRINTER_INFO_2W fail inside Fetch, before anything
    // reads it as that structure.
    return Fetch(call, sizeof(PRINTER_INFO_2W));
}

bool OpenPrinterForUse(LPCWSTR name, HANDLE* handle)
{
    *handle = nullptr;
    if (!name || !name[0])
        return false;
    // Only the access is set; data type and devmode stay the spooler's defaults.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    return SystemCalls().pfnOpenPrinterW(const_cast<LPWSTR>(name), handle, &defaults) != FALSE;
}

CPrinterHandle::CPrinterHandle(LPCWSTR name, bool forUse)
{
    HANDLE handle = nullptr;
    // The default-access branch repeats the null and empty check that OpenPrinterForUse makes, so
    // both refuse a missing name without calling the spooler.
    const bool opened = forUse ? OpenPrinterForUse(name, &handle)
                               : name && name[0] && SystemCalls().pfnOpenPrinterW(const_cast<LPWSTR>(name), &handle, nullptr);
    // Whatever a failed open left in handle is dropped, so Get() is null after any failure.
    Reset(opened ? handle : nullptr);
}

bool GetPrinterDriverAndPort(LPCWSTR printer, LPWSTR driver, LPWSTR port)
{
    ClearOutputs(driver, port);
    CPrinterHandle handle(printer);
    if (!handle.Get())
        return false;
    CSpoolerBuffer info;
    if (!info.FetchPrinterInfo2(handle.Get()))
        return false;
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.Data());
    // Each name is copied on its own: a missing driver name still lets the port through, and the
    // result is true when either was taken.
    const bool tookDriver = driver && CopyName(driver, printerInfo->pDriverName);
    const bool tookPort = port && CopyName(port, printerInfo->pPortName);
    return tookDriver || tookPort;
}

bool GetPrinterDriverName(LPCWSTR printer, LPWSTR driver)
{
    // With port null, only the driver name can make the result true.
    return GetPrinterDriverAndPort(printer, driver, nullptr);
}

bool JoinPath(LPWSTR out, LPCWSTR folder, LPCWSTR name)
{
    // The 1 is the backslash; a 250-character folder and a 9-character name give 260, which does
    // not fit with its terminator.
    const int length = lstrlenW(folder) + 1 + lstrlenW(name);
    if (length >= kPathChars)
        return false;
    lstrcpyW(out, folder);
    lstrcatW(out, L"\\");
    lstrcatW(out, name);
    return true;
}

bool FileExists(LPCWSTR path)
{
    if (!path || !path[0] || wcspbrk(path, L"*?"))
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES covers a missing path and any failed query alike, so both count as
    // no file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(LPCWSTR path)
{
    if (!path || !path[0] || wcspbrk(path, L"*?"))
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsAbsolutePath(LPCWSTR path)
{
    if (!path)
        return false;
    // The && order reads each character only after the one before was non-null, so "C:" stops at
    // its terminator; relative forms such as "C:x" or "\x" fail.
    const bool drive = path[0] && path[1] == L':' && path[2] == L'\\';
    const bool unc = path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

bool FindDriverFiles(LPCWSTR printer, const DriverFileRules& rules, LPWSTR folder, LPWSTR dataFile)
{
    ClearOutputs(folder, dataFile);
    CPrinterHandle handle(printer, rules.accessUse);
    if (!handle.Get())
        return false;
    CSpoolerBuffer info;
    // A null environment asks for the driver of the current environment.
    const bool fetched = info.Fetch([&handle](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(handle.Get(), nullptr, 3, data, size, needed) != FALSE;
    });
    if (!fetched)
        return false;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.Data());
    return SplitDriverPaths(driver->pDriverPath, driver->pDataFile, rules, folder, dataFile);
}

bool FindDriverFilesByName(LPCWSTR name, const DriverFileRules& rules, LPWSTR folder, LPWSTR dataFile)
{
    ClearOutputs(folder, dataFile);
    // Any other level is refused because the stride below knows only these two.
    if (!name || !name[0] || (rules.enumLevel != 2 && rules.enumLevel != 3))
        return false;
    // Level 3 entries begin with the fields of level 2; only the stride differs.
    const size_t stride = rules.enumLevel == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W);
    // A list taken while another process adds or deletes a driver can miss
    // entries, so a name not found is looked for again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        CSpoolerBuffer info;
        DWORD count = 0;
        // Fetch, not FetchList, so the entry count comes back through the captured count, last
        // written by the data call that succeeded.
        const bool fetched = info.Fetch([&count, &rules](BYTE* data, DWORD size, DWORD* needed) {
            return EnumPrinterDriversW(nullptr, nullptr, rules.enumLevel, data, size, needed, &count) != FALSE;
        });
        // A failed fetch uses up one of the four attempts.
        if (!fetched)
            continue;
        for (DWORD i = 0; i < count; ++i) {
            const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.Data() + i * stride);
            // An entry without a name is passed over rather than ending the search.
            if (!driver->pName)
                continue;
            // Under the registry rules "abc" matches "ABC"; under the install-script rules it does
            // not.
            const int differs = rules.nameIgnoresCase ? lstrcmpiW(driver->pName, name) : wcscmp(driver->pName, name);
            if (!differs)
                return SplitDriverPaths(driver->pDriverPath, driver->pDataFile, rules, folder, dataFile);
        }
    }
    // Reached after four lists without the name or four failed fetches.
    return false;
}

void CDriverFiles::Clear()
{
    m_driverDir.Free();
    m_dataFile.Free();
    m_regModulePath.Free();
}

bool CDriverFiles::SetFiles(LPCWSTR folder, LPCWSTR dataFile)
{
    // The data file is stored only when the folder was.
    return m_driverDir.Assign(folder) && m_dataFile.Assign(dataFile);
}

bool CDriverFiles::QueryPrinter(LPCWSTR printer)
{
    // Cleared first so nothing from an earlier printer survives a failed query.
    Clear();
    WCHAR folder[kPathChars], dataFile[kPathChars];
    return FindDriverFiles(printer, kRegModuleFileRules, folder, dataFile) && SetFiles(folder, dataFile);
}

bool CDriverFiles::QueryDriver(LPCWSTR name)
{
    Clear();
    WCHAR folder[kPathChars], dataFile[kPathChars];
    return FindDriverFilesByName(name, kRegModuleFileRules, folder, dataFile) && SetFiles(folder, dataFile);
}

LPCWSTR CDriverFiles::BuildRegModulePath()
{
    const LPCWSTR folder = m_driverDir.Get();
    const LPCWSTR dataFile = m_dataFile.Get();
    // Only a library in the driver's own, absolute folder may be loaded.
    if (!folder || !dataFile || !IsAbsolutePath(folder) || !FileExists(dataFile))
        return nullptr;
    // One place for the terminator and one more, so a 70-character value arrives cut to 64
    // characters and fails the 63-character limit instead of passing as a cut name.
    WCHAR name[kRegModuleNameMax + 2] = {};
    const DWORD length =
        GetPrivateProfileStringW(kDriverInfoSection, kRegModuleKey, L"", name, ARRAYSIZE(name), dataFile);
    // A missing or empty key reads as length 0 and takes the default library name.
    if (length == 0)
        lstrcpyW(name, kRegModuleDefaultName);
    else if (!IsPlainFileName(name))
        return nullptr;
    WCHAR path[kPathChars];
    if (!JoinPath(path, folder, name) || !m_regModulePath.Assign(path))
        return nullptr;
    return m_regModulePath.Get();
}

LPCWSTR CDriverFiles::GetDriverDir(LPCWSTR printer)
{
    // QueryPrinter frees the texts of the previous query, so a pointer from an earlier call is no
    // longer valid.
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

bool GetPrinterDriverData(LPCWSTR printer, LPWSTR driverName, LPWSTR dataFile)
{
    ClearOutputs(driverName, dataFile);
    CPrinterHandle handle(printer);
    if (!handle.Get())
        return false;
    CSpoolerBuffer info;
    const bool fetched = info.Fetch([&handle](BYTE* data, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(handle.Get(), nullptr, 2, data, size, needed) != FALSE;
    });
    if (!fetched)
        return false;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.Data());
    WCHAR name[kPathChars], data[kPathChars];
    // The data file is required; the driver name is copied only when asked for. Both go into local
    // buffers first, so the caller's are written only when every text fits.
    if (!CopyName(data, driver->pDataFile) || (driverName && !CopyName(name, driver->pName)))
        return false;
    if (driverName)
        lstrcpyW(driverName, name);
    if (dataFile)
        lstrcpyW(dataFile, data);
    return true;
}
