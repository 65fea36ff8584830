// Installs a simulated printer driver and printer in the Wine prefix, the
// smallest installation that ikwmon and ikwtray accept (docs/driver-install.md),
// sets what the simulated printer reports, and removes it all again.
//
//   simprinter.exe install <name>              driver "IKW <name>", printer "IKW <name> Printer"
//   simprinter.exe state <name> <state>...     what the printer reports, read by read
//   simprinter.exe remove <name>
//
// <name> is 1 to 16 letters and digits. The driver's files go into the
// spooler's driver folder, named "IKW_" + the name in capitals; the stand-ins
// are copied from this program's folder. The simulated printer's scenario is
// the file that IKW_QBSIM_SCENARIO names, else C:\ikwsim\qbapi.txt.
#include "DriverFixture.h"
#include "SimControl.h"
#include <windows.h>
#include <winspool.h>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t kPort[] = L"FILE:";
const char kModelId[] = "SIMPRN";
// The local status channel of the simulated printer and its mode bits
// (0x0004: status reads).
const DWORD kChannel = 0x10000005;
const char kChannelLine[] = "channel 0x10000005 0x0007\n";

struct Names
{
    std::wstring driver;  // "IKW <name>"
    std::wstring printer; // "IKW <name> Printer"
    std::string file;     // "IKW_<NAME>": the stem of the driver's files
};

std::string Ascii(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

bool NamesOf(const wchar_t* name, Names& names)
{
    const std::wstring given = name;
    if (given.empty() || given.size() > 16)
        return false;
    std::string upper;
    for (wchar_t c : given) {
        if (c >= 0x80 || !iswalnum(c))
            return false;
        upper += static_cast<char>(towupper(c));
    }
    names.driver = L"IKW " + given;
    names.printer = names.driver + L" Printer";
    names.file = "IKW_" + upper;
    return true;
}

// The spooler's folder of version-3 drivers, where the driver's files lie.
std::wstring DriverFolder()
{
    WCHAR folder[MAX_PATH] = L"";
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::wstring();
    const std::wstring path = std::wstring(folder) + L"\\3";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

std::wstring ProgramFolder()
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring text = path;
    return text.substr(0, text.find_last_of(L'\\'));
}

bool Fail(const std::string& what)
{
    printf("simprinter: %s (error %lu)\n", what.c_str(), GetLastError());
    return false;
}

bool WriteText(const std::wstring& path, const std::string& text)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail("cannot write " + Ascii(path));
    DWORD written = 0;
    const bool done =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    return done || Fail("cannot write " + Ascii(path));
}

// The driver's three text files. Lines end in CR LF, as an installer's do.
std::string DriverDataFile(const Names& names)
{
    return "; Driver data file: names the install script and the registry-access library,\r\n"
           "; and the cartridges' type texts shown under the ink meters.\r\n"
           "[User Mode Printer Driver Information]\r\n"
           "SADatI=" +
           names.file +
           ".INF\r\n"
           "TVAUDF0164=" +
           names.file +
           "REG.DLL\r\n"
           "\r\n"
           "[InkInfo]\r\n"
           "BK=S101\r\n"
           "CY=S102\r\n"
           "MA=S103\r\n"
           "YE=S104\r\n";
}

std::string InstallScript(const Names& names)
{
    const std::string driver = Ascii(names.driver);
    return "; Install script: the driver's values, answered from here instead of the registry.\r\n"
           "[Install]\r\n"
           "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\" +
           driver +
           "\"\r\n"
           "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\n"
           "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\" +
           names.file +
           ".INI\"\r\n"
           "REGENTER=DRV,\"ModelID\",\"" +
           kModelId +
           "\"\r\n"
           "REGENTER=DRV,\"QBAPI32\",\"" +
           names.file +
           "QB.DLL\"\r\n"
           "REGENTER=DRV,\"T_SICN\",DRIVERDIR+\"\\" +
           names.file +
           "TRAY.EXE\"\r\n"
           "REGENTER=DRV,\"LocalMonitoringTimer\",\"2\"\r\n";
}

std::string ModelDataFile(const Names& names)
{
    return "; Model data file: the language library, and the model's section.\r\n"
           "[Language]\r\n"
           "ENU=09,01\r\n"
           "\r\n"
           "[ENU]\r\n"
           "ResDll=" +
           names.file +
           "RES.DLL\r\n"
           "\r\n"
           "[" +
           kModelId +
           "]\r\n"
           "PrnDll=" +
           names.file +
           "MON.DLL\r\n"
           "BmpDll=" +
           names.file +
           "BMP.DLL\r\n"
           "INKCOLORNUM=4\r\n"
           "TrayIconEnable=1\r\n"
           "TrayIconSelected=0\r\n"
           "SoundNotifyEnable=1\r\n"
           "ITEMNUM=2\r\n"
           "ITEM012=1\r\n"
           "ITEM009=1\r\n";
}

// Binaries of the driver: the stand-ins of this build under the driver's names.
struct CopiedFile
{
    const wchar_t* source; // in this program's folder
    const char* suffix;    // after the stem
};

const CopiedFile kCopiedFiles[] = {
    {L"TVREGMOD.DLL", "REG.DLL"},   // registry-access library (TVAUDF0164)
    {L"QBAPI.DLL", "QB.DLL"},       // communication library: the simulated printer (QBAPI32)
    {L"IKWRES_ENU.DLL", "RES.DLL"}, // language resource library (ResDll)
    {L"IKWBMP.DLL", "BMP.DLL"},     // bitmap library (BmpDll)
    {L"ikwmon64.dll", "MON.DLL"},   // printer library (PrnDll): fills new per-user entries
    {L"ikwtray64.exe", "TRAY.EXE"}, // tray program (T_SICN)
};

std::vector<std::wstring> DriverFiles(const Names& names, const std::wstring& folder)
{
    std::vector<std::wstring> files;
    for (const char* ext : {".DAT", ".INF", ".INI"})
        files.push_back(folder + L"\\" + Wide(names.file + ext));
    for (const CopiedFile& copied : kCopiedFiles)
        files.push_back(folder + L"\\" + Wide(names.file + copied.suffix));
    return files;
}

// The printer's per-user entry and start-up value, when the tray program has
// not removed them itself.
void RemoveUserValues(const Names& names)
{
    const wchar_t root[] = L"Software\\Torva\\IKW3\\IKWData\\TVLTarget";
    HKEY targets = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, root, 0, KEY_READ, &targets) == ERROR_SUCCESS) {
        std::vector<std::wstring> ours;
        WCHAR subkey[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = ARRAYSIZE(subkey);
            if (RegEnumKeyExW(targets, i, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            WCHAR name[MAX_PATH] = L"";
            DWORD size = sizeof(name) - sizeof(WCHAR);
            if (RegGetValueW(targets, subkey, L"Name", RRF_RT_REG_SZ, nullptr, name, &size) == ERROR_SUCCESS &&
                lstrcmpiW(name, names.printer.c_str()) == 0)
                ours.push_back(subkey);
        }
        for (const std::wstring& key : ours)
            RegDeleteTreeW(targets, key.c_str());
        RegCloseKey(targets);
    }
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_SET_VALUE,
                      &run) == ERROR_SUCCESS) {
        RegDeleteValueW(run, names.printer.c_str());
        RegCloseKey(run);
    }
}

// Deletes the files; a tray program started from the driver folder ends
// within seconds of its printer's deletion, and its file with it.
bool RemoveFiles(const std::vector<std::wstring>& files)
{
    bool all = false;
    for (int attempt = 0; attempt < 100 && !all; ++attempt) {
        if (attempt)
            Sleep(100);
        all = true;
        for (const std::wstring& file : files)
            if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
                all = false;
    }
    return all;
}

// ------------------------------------------------------------------ printer states

struct PrinterState
{
    const char* name;
    const char* meaning;
    int statusCode;                   // field 0x01
    int errorCode;                    // field 0x02; -1: none
    int warning;                      // field 0x04; -1: none
    int black, cyan, magenta, yellow; // field 0x0F levels; -1: no status reply at all
    int logo;                         // field 0x24, the chips' logo result: bit i flags slot i
};

const PrinterState kStates[] = {
    {"idle", "ready", 4, -1, -1, 80, 70, 65, 60, 0},
    {"printing", "printing", 3, -1, -1, 80, 70, 65, 60, 0},
    {"paper-out", "error 06: paper out", 0, 6, -1, 80, 70, 65, 60, 0},
    {"paper-jam", "error 04: paper jam", 0, 4, -1, 80, 70, 65, 60, 0},
    {"cover-open", "error 12: cover open", 0, 0x12, -1, 80, 70, 65, 60, 0},
    {"ink-low", "ready, warning 11: cyan low", 4, -1, 0x11, 80, 8, 65, 60, 0},
    {"ink-out", "error 05, cyan at 0: ink out", 0, 5, -1, 80, 0, 65, 60, 0},
    {"non-genuine", "ready, logo result 02: the cyan cartridge is not genuine", 4, -1, -1, 80, 70, 65, 60, 0x02},
    {"no-answer", "the status read fails", -1, -1, -1, -1, -1, -1, -1, -1},
};

const PrinterState* FindState(const std::wstring& name)
{
    for (const PrinterState& state : kStates)
        if (Wide(state.name) == name)
            return &state;
    return nullptr;
}

std::string Hex(int value)
{
    char text[4];
    snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// An "@BDC ST2" status reply as scenario bytes, one group per field: the
// header, the fields' length (16 bits, low byte first), then each field as
// type, length and data. The logo result answers the genuine-cartridge
// check at once, as a printer whose chips were read does.
std::string StatusLine(const PrinterState& state)
{
    char channel[16];
    snprintf(channel, sizeof channel, "0x%08lX", static_cast<unsigned long>(kChannel));
    if (state.statusCode < 0)
        return std::string("status ") + channel + " error -5\n";
    std::vector<std::string> fields;
    fields.push_back("01 01 " + Hex(state.statusCode));
    if (state.errorCode >= 0)
        fields.push_back("02 01 " + Hex(state.errorCode));
    if (state.warning >= 0)
        fields.push_back("04 01 " + Hex(state.warning));
    // Entries of 3 bytes: ink code, colour code, level (black, cyan, magenta, yellow).
    fields.push_back("0F 0D 03 0100" + Hex(state.black) + " 0301" + Hex(state.cyan) + " 0402" + Hex(state.magenta) +
                     " 0503" + Hex(state.yellow));
    fields.push_back("24 01 " + Hex(state.logo));
    int length = 0;
    for (const std::string& field : fields)
        for (char c : field)
            length += c != ' ';
    length /= 2;
    std::string line = std::string("status ") + channel + " \"@BDC ST2\\r\\n\" " + Hex(length) + Hex(length >> 8);
    for (const std::string& field : fields)
        line += "  " + field;
    return line + "\n";
}

std::string Scenario(const Names& names, const std::vector<const PrinterState*>& states)
{
    std::string text = "# The simulated printer of \"" + Ascii(names.printer) +
                       "\" (written by simprinter.exe; the format is in\n"
                       "# sim/qbapi/README.md). The stand-in reads this file at every call. Each read\n"
                       "# of the status takes the next \"status\" line; the last one stays.\n"
                       "deviceid \"MFG:Sim;MDL:" +
                       std::string(kModelId) + ";CMD:BDC;\"\n" + kChannelLine;
    for (const PrinterState* state : states)
        text += "# " + std::string(state->name) + ": " + state->meaning + "\n" + StatusLine(*state);
    text += "# Other states (\"simprinter.exe state <name> <state>...\" sets them):\n";
    for (const PrinterState& state : kStates)
        text += "#   " + std::string(state.name) + ": " + state.meaning + "\n";
    return text;
}

// The scenario's path, its folders made.
std::wstring ScenarioPath()
{
    const std::wstring path = CQbSimStore::PathFromEnvironment();
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1))
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    return path;
}

bool SetStates(const Names& names, const std::vector<const PrinterState*>& states)
{
    const std::wstring path = ScenarioPath();
    if (!CSimControl(path).SetScenario(Scenario(names, states)))
        return Fail("cannot write the scenario " + Ascii(path));
    printf("the simulated printer reports:");
    for (const PrinterState* state : states)
        printf(" %s", state->name);
    printf(" (scenario %s)\n", Ascii(path).c_str());
    return true;
}

// ------------------------------------------------------------------ commands

bool Install(const Names& names)
{
    const std::wstring folder = DriverFolder();
    if (folder.empty())
        return Fail("no printer driver folder");
    DeleteDriverWithPrinters(names.driver);
    const std::wstring stem = folder + L"\\" + Wide(names.file);
    if (!WriteText(stem + L".DAT", DriverDataFile(names)) || !WriteText(stem + L".INF", InstallScript(names)) ||
        !WriteText(stem + L".INI", ModelDataFile(names)))
        return false;
    const std::wstring source = ProgramFolder();
    for (const CopiedFile& copied : kCopiedFiles) {
        const std::wstring from = source + L"\\" + copied.source;
        const std::wstring to = stem + Wide(copied.suffix);
        if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
            return Fail("cannot copy " + Ascii(from) + " to " + Ascii(to));
    }

    const std::wstring dataFile = Wide(names.file + ".DAT");
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(names.driver.c_str());
    // Wine's own printer driver does the printing; the package reads the data file.
    driver.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
    driver.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
    driver.pDataFile = const_cast<LPWSTR>(dataFile.c_str());
    driver.pDefaultDataType = const_cast<LPWSTR>(L"RAW");
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES))
        return Fail("AddPrinterDriverExW failed");

    PRINTER_INFO_2W printer = {};
    printer.pPrinterName = const_cast<LPWSTR>(names.printer.c_str());
    printer.pPortName = const_cast<LPWSTR>(kPort);
    printer.pDriverName = const_cast<LPWSTR>(names.driver.c_str());
    printer.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
    printer.pDatatype = const_cast<LPWSTR>(L"RAW");
    const HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (!added)
        return Fail("AddPrinterW failed");
    ClosePrinter(added);

    printf("driver \"%s\" in %s\n", Ascii(names.driver).c_str(), Ascii(folder).c_str());
    for (const std::wstring& file : DriverFiles(names, folder))
        printf("  %s\n", Ascii(file.substr(folder.size() + 1)).c_str());
    printf("printer \"%s\" on %s, model ID %s\n", Ascii(names.printer).c_str(), Ascii(kPort).c_str(), kModelId);
    return SetStates(names, {FindState(L"idle")});
}

bool Remove(const Names& names)
{
    if (!DeleteDriverWithPrinters(names.driver))
        return Fail("cannot delete the driver");
    RemoveUserValues(names);
    const std::wstring folder = DriverFolder();
    if (folder.empty())
        return Fail("no printer driver folder");
    if (!RemoveFiles(DriverFiles(names, folder)))
        return Fail("cannot delete every file of the driver");
    printf("removed the printer \"%s\" and the driver \"%s\"\n", Ascii(names.printer).c_str(),
           Ascii(names.driver).c_str());
    return true;
}

int Usage()
{
    printf("usage: simprinter.exe install <name>\n"
           "       simprinter.exe state <name> <state>...\n"
           "       simprinter.exe remove <name>\n"
           "<name>: 1 to 16 letters and digits. States:\n");
    for (const PrinterState& state : kStates)
        printf("  %-11s %s\n", state.name, state.meaning);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Names names;
    if (argc < 3 || !NamesOf(argv[2], names))
        return Usage();
    const std::wstring command = argv[1];
    if (command == L"install" && argc == 3)
        return Install(names) ? 0 : 1;
    if (command == L"remove" && argc == 3)
        return Remove(names) ? 0 : 1;
    if (command == L"state" && argc > 3) {
        std::vector<const PrinterState*> states;
        for (int i = 3; i < argc; ++i) {
            const PrinterState* state = FindState(argv[i]);
            if (!state)
                return Usage();
            states.push_back(state);
        }
        return SetStates(names, states) ? 0 : 1;
    }
    return Usage();
}
