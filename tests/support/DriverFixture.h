#pragma once
// A simulated printer driver installation in the test's Wine prefix: a driver
// (driver and configuration file wineps.drv) whose data files are written from
// the templates in tests/support/driver/, the stand-in registry-access library
// copied beside them, and printers on "FILE:". Everything is removed again by
// Remove() or the destructor.
//
// All drivers share one folder (spool\drivers\<arch>\3), so every file, the
// driver and the printers carry the variant name, which must be unique among
// all test programs (they run in parallel in one prefix): use the program's
// name, plus a suffix per fixture.
#include <windows.h>
#include <string>
#include <vector>

// Which stand-in of the registry-access library the driver brings.
enum class RegModuleKind
{
    None,           // no library file at all
    Full,           // ordinals 1 to 20
    LacksOrdinal20, // the second table (close) cannot be bound
    LacksOrdinal11, // the first table (open, query) cannot be bound
};

struct DriverFixtureOptions
{
    RegModuleKind regModule = RegModuleKind::Full;
    // false: the data file names the library under a file name of the variant.
    // true: the data file has no key and the library has the default name
    // (TVREGMOD.DLL, 32-bit TVREGM32.DLL); only one test program may do this.
    bool regModuleDefaultName = false;
    std::wstring modelId = L"IKWTEST";
    // false: the driver data file names no install script.
    bool installScript = true;
    // Further lines (ASCII) for the install script's [Install] section, the
    // driver data file's section and the end of the model data file.
    std::string installExtra;
    std::string driverDataExtra;
    std::string modelExtra;
    // true: the driver has a help file (an empty "IKWT<variant>.HLP" in the
    // driver folder, the driver's pHelpFile).
    bool helpFile = false;
    // Lines (ASCII) of the driver data file's [InkInfo] section.
    std::string inkInfo = "BK=T0711/Black\r\nCY=T0712/Cyan/Large\r\nMA=T0713\r\nYE=T0714/Yellow\r\n"
                          "LC=T0715\r\nOR=T0719/Orange";
};

class CDriverFixture
{
public:
    // variant: letters and digits only.
    explicit CDriverFixture(const std::wstring& variant, const DriverFixtureOptions& options = {});
    ~CDriverFixture();
    CDriverFixture(const CDriverFixture&) = delete;
    CDriverFixture& operator=(const CDriverFixture&) = delete;

    // Writes the files and adds the driver (first removing leftovers of an
    // earlier run). False with Error() telling why.
    bool Install();
    // Adds a printer "<driver name> <suffix>" with this driver; returns its name,
    // empty on failure (see Error()).
    std::wstring InstallPrinter(const std::wstring& suffix);
    // Install() and then InstallPrinter(suffix): the printer's name, empty on
    // failure (see Error()).
    std::wstring InstallWithPrinter(const std::wstring& suffix);
    // Writes a further file (a resource library, a help file...) into the
    // driver folder; its name is "IKWT<variant>" + suffix (the model data file
    // names "R.DLL" as ResDll and "B.DLL" as BmpDll). Removed with the rest.
    // Returns the full path, empty on failure (see Error()).
    std::wstring AddDriverFile(const std::wstring& suffix, const std::string& content);
    // AddDriverFile with a copy of a file of the program's folder (a stand-in
    // of the build); empty also when that file cannot be read.
    std::wstring AddProgramFile(const std::wstring& suffix, const std::wstring& fileName);
    // Replace the installed install script or model data file with text whose
    // fields between at-signs are filled in as in the templates ("@DRIVER@",
    // "@MODEL_FILE@", "@MODEL_ID@", "@RES_DLL@"...). False with Error().
    bool WriteInstallScript(const std::string& text);
    bool WriteModelData(const std::string& text);
    // Writes a DWORD value into the driver's machine-wide key (removed with the driver).
    bool SetDriverDword(LPCWSTR name, DWORD value) const;
    // Deletes the printers, the driver and the files; true when all went.
    bool Remove();

    const std::wstring& DriverName() const { return m_driverName; }
    const std::wstring& ModelId() const { return m_options.modelId; }
    const std::vector<std::wstring>& Printers() const { return m_printers; }
    // Folder of the driver's files, without a trailing backslash.
    const std::wstring& DriverDir() const { return m_driverDir; }
    std::wstring DataFilePath() const;
    std::wstring InstallScriptPath() const;
    std::wstring ModelFilePath() const;
    // The driver's help file (options.helpFile).
    std::wstring HelpFilePath() const;
    // Where the registry-access library is (or would be) put.
    std::wstring RegModulePath() const;
    // The machine-wide key "Software\Torva\IKW3\Driver\<driver name>".
    std::wstring DriverKeyPath() const;
    const std::string& Error() const { return m_error; }

    // Folder of the running test program, where the build puts the stand-ins.
    static std::wstring ProgramDir();
    // The repository's tests/support/driver folder as a Windows path.
    static std::wstring TemplateDir();

private:
    bool Fail(const std::string& what);
    bool WriteFromTemplate(const wchar_t* templateName, const std::wstring& target);
    bool WriteExpanded(const std::string& text, const std::wstring& target);
    bool CopyRegModule();
    void RemoveLeftovers();
    std::wstring FilePath(const wchar_t* extension) const;
    std::wstring RegModuleFileName() const;

    std::wstring m_variant;
    DriverFixtureOptions m_options;
    std::wstring m_driverName;
    std::wstring m_driverDir;
    std::vector<std::wstring> m_printers;
    std::vector<std::wstring> m_extraFiles;
    bool m_driverAdded = false;
    bool m_regModuleCopied = false;
    std::string m_error;
};

// Narrow text of a wide one (UTF-8), for assertion messages.
std::string Narrow(const std::wstring& text);

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::wstring& path);

// Sets or clears the printer's attribute "work offline" (kept by the spooler,
// so other processes see it too); false when it cannot.
bool SetPrinterWorkOffline(const std::wstring& printer, bool offline);

// Deletes every local printer that uses the driver, then the driver itself;
// false when the driver is still installed afterwards.
bool DeleteDriverWithPrinters(const std::wstring& driverName);

// Sets the printer data "IKWSetting" (the monitoring switch; 1 switches
// monitoring off); false when it cannot.
bool SetMonitorSwitch(const std::wstring& printer, DWORD value);
