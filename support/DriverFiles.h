#pragma once
// The low-level spooler helpers that the readers share: opening a printer for
// use, a printer's driver and port names, and the files of a printer's (or a
// driver's) installed driver: its folder, its driver data file and the
// registry-access library that the data file names.
#include "HeapString.h"
#include "UniqueHandle.h"
#include <windows.h>

// Caller buffers for paths and names handed between the readers hold this many
// characters, terminator included; a text that does not fit is a failure.
constexpr int kPathChars = MAX_PATH;

// OpenPrinterW with PRINTER_ACCESS_USE. False for a null or empty name.
bool OpenPrinterForUse(LPCWSTR name, HANDLE* handle);

// A printer opened by name, closed when it goes. Get() is null when the
// printer could not be opened; the thread's last error then tells why.
class CPrinterHandle : public CSpoolerHandle
{
public:
    // forUse: PRINTER_ACCESS_USE, else the default access.
    explicit CPrinterHandle(LPCWSTR name, bool forUse = true);
};

// A spooler answer fetched in two calls (size, then data). The spooler's
// answers grow while others add jobs, printers and drivers, so a data call
// that fails is tried again, a few times, from the size query on. Owns its
// heap block.
class CSpoolerBuffer
{
public:
    CSpoolerBuffer() = default;
    ~CSpoolerBuffer();
    CSpoolerBuffer(const CSpoolerBuffer&) = delete;
    CSpoolerBuffer& operator=(const CSpoolerBuffer&) = delete;

    // call(data, size, needed) is the spooler call: asked first with no
    // buffer for the size, then with a zeroed block of that size. False,
    // holding nothing, when the size that comes back is below minimum (0
    // included), the block cannot be had or every attempt fails.
    template <typename Call>
    bool Fetch(Call call, DWORD minimum = 1)
    {
        return FetchBlock([&call](BYTE* data, DWORD size, DWORD* needed, DWORD*) { return call(data, size, needed); },
                          minimum, false);
    }
    // The same for a list (EnumJobsW, EnumPrintersW): call(data, size,
    // needed, returned) also gives the number of entries, which Count()
    // keeps. A size query that succeeds with size 0 is an empty list: true,
    // with Count() 0 and no block.
    template <typename Call>
    bool FetchList(Call call)
    {
        return FetchBlock(call, 1, true);
    }
    // GetPrinterW level 2 of an open printer (PRINTER_INFO_2W at Data()); an
    // answer too short for that structure is a failure.
    bool FetchPrinterInfo2(HANDLE printer);

    // The block (owned), null when none; its size in bytes; the entries of
    // the list that FetchList took (0 after Fetch).
    BYTE* Data() const { return m_data; }
    DWORD Size() const { return m_size; }
    DWORD Count() const { return m_count; }

private:
    template <typename Call>
    bool FetchBlock(Call call, DWORD minimum, bool mayBeEmpty)
    {
        Free();
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD needed = 0;
            DWORD count = 0;
            const bool answered = call(nullptr, 0, &needed, &count);
            if (mayBeEmpty && answered && !needed)
                return true;
            if (needed < minimum || !Allocate(needed))
                break;
            count = 0;
            if (call(m_data, needed, &needed, &count)) {
                m_count = count;
                return true;
            }
        }
        Free();
        return false;
    }
    bool Allocate(DWORD size);
    void Free();

    BYTE* m_data = nullptr; // owned, process heap
    DWORD m_size = 0;
    DWORD m_count = 0;
};

// The printer's driver name (PRINTER_INFO_2) into a kPathChars buffer; false,
// leaving it empty, when the printer cannot be opened or the name is missing
// or does not fit.
bool GetPrinterDriverName(LPCWSTR printer, LPWSTR driver);
// Driver and port names into kPathChars buffers (either may be null); a name
// that is missing or does not fit leaves its buffer empty. True when either
// was taken.
bool GetPrinterDriverAndPort(LPCWSTR printer, LPWSTR driver, LPWSTR port);

// folder + '\\' + name into a kPathChars buffer; false, leaving it as it
// was, when that does not fit.
bool JoinPath(LPWSTR out, LPCWSTR folder, LPCWSTR name);
// True for an existing file (not a folder); names with wildcards never exist.
bool FileExists(LPCWSTR path);
// True for an existing folder.
bool FolderExists(LPCWSTR path);
// True for "X:\..." and "\\host\...": paths that never depend on the
// current folder.
bool IsAbsolutePath(LPCWSTR path);

// How a driver's folder and data file are looked up. The registry-access
// library and the install script have always been found by different rules,
// and installed drivers rely on each, so the rules are kept as they are.
struct DriverFileRules
{
    // Opens the printer with PRINTER_ACCESS_USE, else with default access.
    bool accessUse;
    // Level of EnumPrinterDriversW for the look-up by driver name (2 or 3).
    DWORD enumLevel;
    // Driver names are compared without regard to case, else exactly.
    bool nameIgnoresCase;
    // A driver path without a backslash is the folder itself; else there is
    // no folder and the look-up fails.
    bool bareDriverPathIsFolder;
};
extern const DriverFileRules kRegModuleFileRules;
extern const DriverFileRules kInstallScriptFileRules;

// The driver folder (without a trailing backslash) and the driver data file
// (joined to the folder when the driver gives only a file name) of a printer's
// driver, or of the installed driver of that name, into kPathChars buffers
// (either may be null). False, leaving both empty, when the printer or driver
// is not found or a path does not fit.
bool FindDriverFiles(LPCWSTR printer, const DriverFileRules& rules, LPWSTR folder, LPWSTR dataFile);
bool FindDriverFilesByName(LPCWSTR driver, const DriverFileRules& rules, LPWSTR folder, LPWSTR dataFile);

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
    bool SetFiles(LPCWSTR folder, LPCWSTR dataFile);
    LPCWSTR BuildRegModulePath();
    void Clear();

    CHeapString m_driverDir;
    CHeapString m_regModulePath;
    CHeapString m_dataFile;
};

// The printer's driver name and driver data file as the spooler gives them
// (GetPrinterDriverW level 2, the printer opened for use) into kPathChars
// buffers (either may be null). False, leaving both empty, when the printer
// cannot be opened, the spooler gives no data file, or a text does not fit.
bool GetPrinterDriverData(LPCWSTR printer, LPWSTR driverName, LPWSTR dataFile);
