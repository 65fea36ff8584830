#include "DriverFixture.h"
#include <winspool.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// Parent key of every driver's machine-wide key; DriverKeyPath appends the driver name directly,
// so the trailing backslash is required.
const wchar_t kTorvaDriverKey[] = L"Software\\Torva\\IKW3\\Driver\\";

#ifdef _WIN64
// Picks the bitness-specific library and monitor names and which of the two library fields is
// filled.
const bool kWin64 = true;
#else
const bool kWin64 = false;
#endif

// Replaces each non-ASCII character with '?'; the template fields it feeds are plain bytes, and a
// validated variant never hits this case.
std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Must be called right after the failing call, before anything else can overwrite the last error.
std::string LastErrorText(const std::string& what)
{
    return what + " failed, error " + std::to_string(GetLastError());
}

// Fills "@NAME@" fields; a line in which a known field is empty is left out.
std::string Expand(const std::string& text, const std::map<std::string, std::string>& fields)
{
    // Each line is processed on its own, and every kept line is written with CRLF whatever ending
    // it had, so "a\nb" becomes "a\r\nb\r\n".
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool keep = true;
        for (const auto& field : fields) {
            const std::string mark = "@" + field.first + "@";
            // Searching resumes past the inserted value, so a value that contains its own mark is
            // not expanded again; e.g. "x@DRIVER@y" with DRIVER = "IKW Test A" becomes "xIKW Test
            // Ay".
            for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at)) {
                // An empty value still replaces its mark, but the whole line is then dropped; this
                // is how a key such as the 32-bit library line disappears on 64-bit builds.
                if (field.second.empty())
                    keep = false;
                line.replace(at, mark.size(), field.second);
                at += field.second.size();
            }
        }
        if (keep)
            out += line + "\r\n";
    }
    return out;
}

bool DeletePrinterByName(const std::wstring& name)
{
    // Full access is needed because the handle is used to delete the printer.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &defaults))
        return false;
    // The handle is closed whether or not the delete succeeded.
    const bool deleted = DeletePrinter(printer) != FALSE;
    ClosePrinter(printer);
    return deleted;
}

bool RemoveFile(const std::wstring& path)
{
    // A file that is already gone counts as removed, so Remove stays true after a partial install.
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace

std::string Narrow(const std::wstring& text)
{
    // Length -1 makes the size include the terminating NUL, e.g. L"ab" gives 3.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // At least one byte, so &out[0] is valid even when conversion fails and size is 0.
    std::string out(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    // Drops the NUL counted above, leaving "ab" (or an empty string on failure).
    out.resize(out.size() - 1);
    return out;
}

bool SetMonitorSwitch(const std::wstring& printer, DWORD value)
{
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &all))
        return false;
    const DWORD result = SetPrinterDataW(handle, const_cast<LPWSTR>(L"IKWSetting"), REG_DWORD,
                                         reinterpret_cast<LPBYTE>(&value), sizeof(value));
    ClosePrinter(handle);
    return result == ERROR_SUCCESS;
}

bool DeleteDriverWithPrinters(const std::wstring& driverName)
{
    DWORD needed = 0, count = 0;
    // First call only asks for the buffer size; its failure is expected.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    // Keeps at least one byte so data() points to storage when no printers exist.
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i)
            if (printers[i].pDriverName && driverName == printers[i].pDriverName)
                DeletePrinterByName(printers[i].pPrinterName);
    }
    if (DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(driverName.c_str())))
        return true;
    // Not deleted: fine when there was no such driver.
    needed = count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> drivers(needed ? needed : 1);
    if (!EnumPrinterDriversW(nullptr, nullptr, 1, drivers.data(), needed, &needed, &count))
        return false;
    const auto* infos = reinterpret_cast<const DRIVER_INFO_1W*>(drivers.data());
    for (DWORD i = 0; i < count; ++i)
        if (infos[i].pName && driverName == infos[i].pName)
            return false;
    return true;
}

bool SetPrinterWorkOffline(const std::wstring& printer, bool offline)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults))
        return false;
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    bool done = false;
    if (GetPrinterW(handle, 2, block.data(), needed, &needed)) {
        PRINTER_INFO_2W* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        if (offline)
            info->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
        else
            info->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_WORK_OFFLINE);
        // With a null security descriptor, SetPrinter level 2 leaves the printer's security
        // unchanged instead of applying the copy read back.
        info->pSecurityDescriptor = nullptr;
        // Command 0 writes the changed level-2 block back, which stores the new Attributes.
        done = SetPrinterW(handle, 2, block.data(), 0) != FALSE;
    }
    ClosePrinter(handle);
    return done;
}

CDriverFixture::CDriverFixture(const std::wstring& variant, const DriverFixtureOptions& options)
    : m_variant(variant), m_options(options), m_driverName(L"IKW Test " + variant)
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The buffer size is given in bytes, as the API expects; the "3" subfolder is where version-3
    // driver files go. On failure m_driverDir stays empty, which Install reports.
    if (GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        m_driverDir = std::wstring(folder) + L"\\3";
}

CDriverFixture::~CDriverFixture()
{
    // The result is dropped: a destructor has no way to report partial cleanup.
    Remove();
}

bool CDriverFixture::Fail(const std::string& what)
{
    // Returns false so callers can write "return Fail(...)"; each call overwrites the previous
    // message.
    m_error = "driver fixture " + Narrow(m_variant) + ": " + what;
    return false;
}

std::wstring CDriverFixture::ProgramDir()
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    // Cuts the executable's path at its last backslash, giving the folder without a trailing
    // separator.
    return dir.substr(0, dir.find_last_of(L'\\'));
}

std::wstring CDriverFixture::TemplateDir()
{
    // IKW_SOURCE_DIR is a narrow string literal; sizeof minus one drops its NUL, and each char is
    // widened. The Unix path is reached through the Z: drive.
    std::wstring dir =
        L"Z:" + std::wstring(IKW_SOURCE_DIR, IKW_SOURCE_DIR + sizeof(IKW_SOURCE_DIR) - 1) + L"/tests/support/driver";
    for (wchar_t& c : dir)
        if (c == L'/')
            c = L'\\';
    return dir;
}

std::wstring CDriverFixture::FilePath(const wchar_t* extension) const
{
    // For example, variant "FixtureBasic" and ".DAT" give "<driver dir>\IKWTFixtureBasic.DAT".
    return m_driverDir + L"\\IKWT" + m_variant + extension;
}

std::wstring CDriverFixture::DataFilePath() const
{
    return FilePath(L".DAT");
}

std::wstring CDriverFixture::InstallScriptPath() const
{
    return FilePath(L".INF");
}

std::wstring CDriverFixture::ModelFilePath() const
{
    return FilePath(L".INI");
}

std::wstring CDriverFixture::HelpFilePath() const
{
    return FilePath(L".HLP");
}

std::wstring CDriverFixture::RegModuleFileName() const
{
    // With the default name every fixture of one bitness shares the same file name, which is why
    // Remove only deletes it when this fixture copied it.
    if (m_options.regModuleDefaultName)
        return kWin64 ? L"TVREGMOD.DLL" : L"TVREGM32.DLL";
    return L"IKWT" + m_variant + L".DLL";
}

std::wstring CDriverFixture::RegModulePath() const
{
    return m_driverDir + L"\\" + RegModuleFileName();
}

std::wstring CDriverFixture::DriverKeyPath() const
{
    return kTorvaDriverKey + m_driverName;
}

bool CDriverFixture::WriteFromTemplate(const wchar_t* templateName, const std::wstring& target)
{
    const std::wstring source = TemplateDir() + L"\\" + templateName;
    std::ifstream in(source.c_str(), std::ios::binary);
    // Templates are read in binary so that Expand, not the stream, handles CR characters.
    if (!in)
        return Fail("cannot read template " + Narrow(source));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteExpanded(text, target);
}

bool CDriverFixture::WriteInstallScript(const std::string& text)
{
    return WriteExpanded(text, InstallScriptPath());
}

bool CDriverFixture::WriteModelData(const std::string& text)
{
    return WriteExpanded(text, ModelFilePath());
}

bool CDriverFixture::WriteExpanded(const std::string& text, const std::wstring& target)
{
    // Yields only the bare file name, since the templates name files relative to the driver
    // folder.
    auto fileName = [](const std::wstring& path) { return Ascii(path.substr(path.find_last_of(L'\\') + 1)); };
    const std::string regModule = fileName(RegModulePath());
    // An empty value drops the library lines of the data file (see Expand), so the driver falls
    // back to the default library name.
    const std::string named = m_options.regModuleDefaultName ? "" : regModule;
    const std::map<std::string, std::string> fields = {
        {"INSTALL_SCRIPT", m_options.installScript ? fileName(InstallScriptPath()) : ""},
        {"REGMODULE_FILE_64", kWin64 ? named : ""},
        {"REGMODULE_FILE_32", kWin64 ? "" : named},
        {"DRIVER_DATA_EXTRA", m_options.driverDataExtra},
        {"DRIVER", Ascii(m_driverName)},
        {"MODEL_FILE", fileName(ModelFilePath())},
        {"MODEL_ID", Ascii(m_options.modelId)},
        {"INSTALL_EXTRA", m_options.installExtra},
        {"RES_DLL", "IKWT" + Ascii(m_variant) + "R.DLL"},
        {"BMP_DLL", "IKWT" + Ascii(m_variant) + "B.DLL"},
        {"PRN_DLL", kWin64 ? "ikwmon64.dll" : "ikwmon32.dll"},
        {"MODEL_EXTRA", m_options.modelExtra},
        {"INK_INFO", m_options.inkInfo},
    };
    std::ofstream out(target.c_str(), std::ios::binary | std::ios::trunc);
    out << Expand(text, fields);
    // Closing before testing the stream makes write errors that occur on flush count as failure.
    out.close();
    if (!out)
        return Fail("cannot write " + Narrow(target));
    return true;
}

bool CDriverFixture::CopyRegModule()
{
    const wchar_t* standIn = nullptr;
    switch (m_options.regModule) {
    case RegModuleKind::None:
        // Nothing is copied and m_regModuleCopied stays false, so Remove leaves any file at
        // RegModulePath alone.
        return true;
    case RegModuleKind::Full:
        standIn = kWin64 ? L"TVREGMOD.DLL" : L"TVREGM32.DLL";
        break;
    case RegModuleKind::LacksOrdinal20:
        standIn = L"RMNO20.DLL";
        break;
    case RegModuleKind::LacksOrdinal11:
        standIn = L"RMNO11.DLL";
        break;
    }
    const std::wstring source = ProgramDir() + L"\\" + standIn;
    // FALSE lets the copy overwrite an existing target, such as one left by an earlier run.
    if (!CopyFileW(source.c_str(), RegModulePath().c_str(), FALSE))
        return Fail(LastErrorText("copying " + Narrow(source) + " to " + Narrow(RegModulePath())));
    m_regModuleCopied = true;
    return true;
}

void CDriverFixture::RemoveLeftovers()
{
    // Best effort: the result is ignored and any failure surfaces later when AddPrinterDriverExW
    // fails.
    DeleteDriverWithPrinters(m_driverName);
}

bool CDriverFixture::Install()
{
    m_error.clear();
    // Checked first, because every file path would otherwise start at the root of the current
    // drive.
    if (m_driverDir.empty())
        return Fail(LastErrorText("GetPrinterDriverDirectoryW"));
    for (wchar_t c : m_variant)
        if (!iswalnum(c) || c >= 0x80)
            return Fail("variant names take letters and digits only");
    RemoveLeftovers();
    // Stops at the first failure; files already written stay and are removed by Remove.
    if (!WriteFromTemplate(L"DriverData.ini.in", DataFilePath()) ||
        !WriteFromTemplate(L"InstallScript.inf.in", InstallScriptPath()) ||
        !WriteFromTemplate(L"ModelData.ini.in", ModelFilePath()) || !CopyRegModule())
        return false;
    // Strips the folder and its backslash to get a bare name like "IKWTFixtureBasic.DAT", which
    // the driver info takes relative to the driver folder.
    const std::wstring dataFile = DataFilePath().substr(m_driverDir.size() + 1);
    const std::wstring helpFile = HelpFilePath().substr(m_driverDir.size() + 1);
    // The help file is written empty; WriteExpanded with an empty text produces no lines.
    if (m_options.helpFile && !WriteExpanded("", HelpFilePath()))
        return false;
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(m_driverName.c_str());
    info.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
    info.pDataFile = const_cast<LPWSTR>(dataFile.c_str());
    info.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
    info.pDefaultDataType = const_cast<LPWSTR>(L"RAW");
    if (m_options.helpFile)
        info.pHelpFile = const_cast<LPWSTR>(helpFile.c_str());
    // Only a successful add sets m_driverAdded, so Remove never deletes a driver this fixture did
    // not add.
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES))
        return Fail(LastErrorText("AddPrinterDriverExW"));
    m_driverAdded = true;
    return true;
}

std::wstring CDriverFixture::InstallWithPrinter(const std::wstring& suffix)
{
    // A failed Install returns an empty name with Error() already set.
    return Install() ? InstallPrinter(suffix) : std::wstring();
}

std::wstring CDriverFixture::InstallPrinter(const std::wstring& suffix)
{
    // For example, driver "IKW Test FixtureBasic" and suffix "A" give "IKW Test FixtureBasic A".
    std::wstring name = m_driverName + L" " + suffix;
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pPortName = const_cast<LPWSTR>(L"FILE:");
    info.pDriverName = const_cast<LPWSTR>(m_driverName.c_str());
    info.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
    // Wine's spooler cannot open a printer without a data type.
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) {
        Fail(LastErrorText("AddPrinterW " + Narrow(name)));
        return std::wstring();
    }
    // The handle from AddPrinterW is only needed to learn success; the name is recorded so Remove
    // deletes the printer.
    ClosePrinter(printer);
    m_printers.push_back(name);
    return name;
}

std::wstring CDriverFixture::AddDriverFile(const std::wstring& suffix, const std::string& content)
{
    const std::wstring path = m_driverDir + L"\\IKWT" + m_variant + suffix;
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    // The stream is closed before checking so write errors on flush are caught; only written files
    // are recorded for removal.
    if (m_driverDir.empty() || !out) {
        Fail("cannot write " + Narrow(path));
        return std::wstring();
    }
    m_extraFiles.push_back(path);
    return path;
}

std::wstring CDriverFixture::AddProgramFile(const std::wstring& suffix, const std::wstring& fileName)
{
    const std::wstring source = ProgramDir() + L"\\" + fileName;
    const std::string bytes = ReadWholeFile(source);
    // An empty file cannot be told apart from an unreadable one here, so both count as failure.
    if (bytes.empty()) {
        Fail("cannot read " + Narrow(source));
        return std::wstring();
    }
    return AddDriverFile(suffix, bytes);
}

bool CDriverFixture::Remove()
{
    bool all = true;
    for (const std::wstring& file : m_extraFiles)
        all = RemoveFile(file) && all;
    m_extraFiles.clear();
    for (const std::wstring& printer : m_printers)
        all = DeletePrinterByName(printer) && all;
    m_printers.clear();
    if (m_driverAdded)
        all = DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(m_driverName.c_str())) && all;
    m_driverAdded = false;
    if (!m_driverDir.empty()) {
        for (const std::wstring& file : {DataFilePath(), InstallScriptPath(), ModelFilePath()})
            all = RemoveFile(file) && all;
        if (m_options.helpFile)
            all = RemoveFile(HelpFilePath()) && all;
        // Only a library this fixture put there: the default name may be another's.
        if (m_regModuleCopied)
            all = RemoveFile(RegModulePath()) && all;
        m_regModuleCopied = false;
    }
    // The key may hold values written by SetDriverDword; a key that never existed counts as
    // removed.
    const LONG deleted = RegDeleteTreeW(HKEY_LOCAL_MACHINE, DriverKeyPath().c_str());
    return (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) && all;
}

bool CDriverFixture::SetDriverDword(LPCWSTR name, DWORD value) const
{
    HKEY key = nullptr;
    // Creates the key when missing, so values can be set before or after Install.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverKeyPath().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

std::string ReadWholeFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Returns empty when the file cannot be opened or read, so callers cannot tell that from an
    // empty file.
    return in ? bytes.str() : std::string();
}
