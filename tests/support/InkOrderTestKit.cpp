#include "InkOrderTestKit.h"
#include "BaseInfo.h"
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "InkOrder.h"
#include "InkOrderSim.h"
#include "IoUrlKey.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TempFile.h"
#include <fstream>
#include <sstream>

namespace {

// Shared by every CProgramStartRecorder; each constructor clears it, so only one recorder's starts
// are kept at a time.
std::vector<RecordedStart> g_starts;
bool g_refuseStarts = false;

// Keeps only the low byte of each character, so only plain ASCII comes through unchanged.
std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t ch : text)
        out += static_cast<char>(ch);
    return out;
}

// Records the start without running anything. It reads the file named by the FU option as raw
// UTF-16 and deletes it unless starts are refused. When refusing, it reports failure with
// ERROR_FILE_NOT_FOUND.
BOOL WINAPI RecordCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION information)
{
    RecordedStart start;
    start.application = application ? application : L"";
    start.commandLine = commandLine ? commandLine : L"";
    start.argFile = CmdOptionValue(start.commandLine, L"FU");
    if (!start.argFile.empty()) {
        std::ifstream in(start.argFile.c_str(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // False when the file could not be opened or read.
        start.argFileExisted = static_cast<bool>(in);
        const std::string text = bytes.str();
        // The byte count is halved and an odd last byte is dropped, so 11 bytes give 5 characters.
        start.argText.assign(reinterpret_cast<const wchar_t*>(text.data()), text.size() / sizeof(wchar_t));
        // A refused start leaves the file to the product, which must delete it.
        if (!g_refuseStarts)
            DeleteFileW(start.argFile.c_str());
    }
    g_starts.push_back(start);
    if (information)
        *information = PROCESS_INFORMATION();
    if (g_refuseStarts) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT style)
{
    g_messageBoxes.push_back({text ? text : L"", caption ? caption : L"", style});
    // Each recorded box returns the answer the test set in g_messageAnswer.
    return g_messageAnswer;
}

HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(file ? file : L"");
    // ShellExecute reports success with a value above 32.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// Only the start of the line; InstallExtra appends the value and the closing quote.
const char kDepExeLine[] = "REGENTER=DRV,\"DepExe\",\"";

} // namespace

CInkOrderTestDriver::CInkOrderTestDriver(const std::wstring& variant, const std::wstring& language)
    : m_variant(variant), m_language(language)
{
}

// The order key and the entry are removed before the fixture, because the entry is found through
// the printer.
CInkOrderTestDriver::~CInkOrderTestDriver()
{
    RemoveOrderKey();
    DeleteEntry();
    for (const std::wstring& standIn : m_standIns) {
        // With no backslash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole
        // string is used.
        const std::wstring name = standIn.substr(standIn.find_last_of(L'\\') + 1);
        ClearRecorderSettings(name);
        DeleteFileW(RecorderDefaultLogPath(standIn).c_str());
    }
    if (m_fixture)
        m_fixture->Remove();
}

// Builds the install-script lines, each ending in CR LF. The driver key path and the first value
// depend on the variant, and the optional lines are left out when their value is empty.
std::string CInkOrderTestDriver::InstallExtra(const InkOrderDriverValues& values) const
{
    const std::string driverKey = "HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\IKW Test " + Ascii(m_variant);
    std::string extra = "REGENTER=DRV,\"QBAPI32\",\"IKWT" + Ascii(m_variant) + "Q.DLL\"\r\n";
    extra += "REGPATH=IO,\"" + driverKey + "\\InkOrder\"\r\n";
    if (!values.depExe.empty())
        extra += kDepExeLine + Ascii(values.depExe) + "\"\r\n";
    if (!values.inkTankType.empty())
        extra += "REGENTER=IO,\"InkTankType\",\"" + Ascii(values.inkTankType) + "\"\r\n";
    if (!values.smartLibrary.empty())
        extra += "REGENTER=DRV,\"SMRT_SORVIN\",\"" + Ascii(values.smartLibrary) + "\"\r\n";
    return extra;
}

// Saves the values and installs the driver and its printer with the extra lines and cartridge
// texts. It then copies the three libraries from the program directory as driver files; an empty
// read or copy returns false with m_error set.
bool CInkOrderTestDriver::Install(const InkOrderDriverValues& values)
{
    m_values = values;
    DriverFixtureOptions options;
    options.installExtra = InstallExtra(values);
    // Cartridge type texts as an ordering service's cartridges carry them.
    options.inkInfo = "BK=T0711/XL\r\nCY=T0712\r\nMA=T0713\r\nYE=T0714\r\nLC=T0715";
    m_fixture.reset(new CDriverFixture(m_variant, options));
    m_printer = m_fixture->InstallWithPrinter(L"P");
    const std::wstring dir = CDriverFixture::ProgramDir() + L"\\";
    const std::string qbapi = ReadWholeFile(dir + L"QBAPI.DLL");
    const std::string resources = ReadWholeFile(dir + L"IKWRES_" + m_language + L".DLL");
    const std::string bitmaps = ReadWholeFile(dir + L"IKWBMP.DLL");
    // Because || stops at the first true test, the Q.DLL copy is attempted only after the printer
    // and all three reads succeeded.
    if (m_printer.empty() || qbapi.empty() || resources.empty() || bitmaps.empty() ||
        m_fixture->AddDriverFile(L"Q.DLL", qbapi).empty()) {
        m_error = "cannot install the printer or its libraries: " + m_fixture->Error();
        return false;
    }
    m_resourcePath = m_fixture->AddDriverFile(L"R.DLL", resources);
    m_bitmapPath = m_fixture->AddDriverFile(L"B.DLL", bitmaps);
    if (m_resourcePath.empty() || m_bitmapPath.empty()) {
        m_error = m_fixture->Error();
        return false;
    }
    return true;
}

std::wstring CInkOrderTestDriver::InstallPrinter(const std::wstring& suffix)
{
    return m_fixture->InstallPrinter(suffix);
}

// Rewrites the install script from the template, with the marker replaced by the new extra lines.
// m_values changes only when the write succeeds.
bool CInkOrderTestDriver::SetDriverValues(const InkOrderDriverValues& values)
{
    std::ifstream in((CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in").c_str(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "@INSTALL_EXTRA@";
    const size_t at = text.find(mark);
    // Fails only when the stream is bad and nothing was read; a missing marker fails just below.
    if (!in.good() && text.empty())
        return false;
    if (at == std::string::npos)
        return false;
    std::string extra = InstallExtra(values);
    // Lines of the extra go in as they are; the template's other fields are filled.
    while (!extra.empty() && (extra.back() == '\n' || extra.back() == '\r'))
        extra.pop_back();
    text.replace(at, mark.size(), extra);
    if (!m_fixture->WriteInstallScript(text))
        return false;
    m_values = values;
    return true;
}

std::wstring CInkOrderTestDriver::CopyStandIn(const std::wstring& suffix)
{
    const std::wstring path = m_fixture->AddProgramFile(suffix, L"inkordersim.exe");
    if (path.empty())
        return path;
    m_standIns.push_back(path);
    ClearRecorderSettings(path.substr(path.find_last_of(L'\\') + 1));
    DeleteFileW(RecorderDefaultLogPath(path).c_str());
    return path;
}

std::wstring CInkOrderTestDriver::OrderKeyPath() const
{
    return static_cast<LPCWSTR>(IoUrlKeyPath(Driver().c_str()));
}

bool CInkOrderTestDriver::CreateOrderKey() const
{
    // CreateOrderKey and the two setters open the key with true as the third argument; each fails
    // when the key cannot be opened.
    CRegistryKey key(HKEY_LOCAL_MACHINE, OrderKeyPath().c_str(), true);
    return key.IsOpen();
}

bool CInkOrderTestDriver::SetOrderString(const wchar_t* name, const std::wstring& value) const
{
    CRegistryKey key(HKEY_LOCAL_MACHINE, OrderKeyPath().c_str(), true);
    return key.IsOpen() && key.SetString(name, value.c_str());
}

bool CInkOrderTestDriver::SetOrderDword(const wchar_t* name, DWORD value) const
{
    CRegistryKey key(HKEY_LOCAL_MACHINE, OrderKeyPath().c_str(), true);
    return key.IsOpen() && key.SetDword(name, value);
}

void CInkOrderTestDriver::DeleteOrderValue(const wchar_t* name) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, OrderKeyPath().c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// Both results are ignored, so removing a key that is already gone does no harm.
void CInkOrderTestDriver::RemoveOrderKey() const
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, OrderKeyPath().c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, OrderKeyPath().c_str());
}

// Hands this printer, its driver, the FILE: port and the model ID to the global g_BaseInfo, with
// the last two arguments null.
void CInkOrderTestDriver::UseForBaseInfo() const
{
    g_BaseInfo.SetPrinterInformation(m_printer.c_str(), Driver().c_str(), L"FILE:", ModelId().c_str(), nullptr,
                                     nullptr);
}

std::wstring CInkOrderTestDriver::EntryPath() const
{
    WCHAR path[kPathChars] = L"";
    // Empty when FindTargetEntry returns anything other than 0.
    return FindTargetEntry(m_printer.c_str(), false, path, kPathChars) == 0 ? path : L"";
}

DWORD CInkOrderTestDriver::EntryDword(const wchar_t* name, DWORD defaultValue) const
{
    // Opened read-only; a missing entry or value gives defaultValue.
    const CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_READ);
    return key.IsOpen() ? key.GetDword(name, defaultValue) : defaultValue;
}

std::wstring CInkOrderTestDriver::EntryString(const wchar_t* name) const
{
    const CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_READ);
    return key.IsOpen() ? std::wstring(static_cast<LPCWSTR>(key.QueryString(name, L""))) : std::wstring();
}

bool CInkOrderTestDriver::SetEntryDword(const wchar_t* name, DWORD value) const
{
    CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_ALL_ACCESS);
    return key.IsOpen() && key.SetDword(name, value);
}

bool CInkOrderTestDriver::SetEntryString(const wchar_t* name, const wchar_t* value) const
{
    CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_ALL_ACCESS);
    return key.IsOpen() && key.SetString(name, value);
}

void CInkOrderTestDriver::DeleteEntryValue(const wchar_t* name) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, EntryPath().c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// Deletes the level and last values for inks 1 to kInkOrderBorderCount, plus three flags; values
// that are already absent are skipped without error.
void CInkOrderTestDriver::ClearOrderValues() const
{
    for (int ink = 1; ink <= kInkOrderBorderCount; ++ink) {
        DeleteEntryValue(InkOrderLevelValue(ink));
        DeleteEntryValue(InkOrderLastValue(ink));
    }
    for (const wchar_t* name : {kIoEnablePopupValue, kInkOrderDisableValue, kInkOrderOfferValue})
        DeleteEntryValue(name);
}

void CInkOrderTestDriver::DeleteEntry() const
{
    // Repeats while an entry is still found. It stops when a delete fails, so an entry that cannot
    // be removed does not loop forever.
    for (std::wstring path = EntryPath(); !path.empty(); path = EntryPath()) {
        if (DeleteTargetKeyTree(path.c_str()) != 0)
            break;
    }
}

// Writes a simulator scenario: a device ID with this model, a channel line, and a status line
// built from a cartridge reply with one triple per ink.
bool CInkOrderTestDriver::SetPrinterStatus(const std::vector<std::pair<BYTE, BYTE>>& inks) const
{
    QbSimCartridgeStatus status;
    status.inks.clear();
    for (size_t i = 0; i < inks.size(); ++i)
        status.inks.push_back(
            {inks[i].first, static_cast<BYTE>((ConvertInkColorCode(inks[i].first) + 3) % 4), inks[i].second});
    const std::string text = "deviceid \"MFG:Sim;MDL:" + Ascii(ModelId()) + ";CMD:BDC;\"\n" +
                             "channel 0x10000005 0x0007\n" + QbSimStatusLine(0x10000005, QbSimStatusReply(status));
    return PrinterSim().SetScenario(text);
}

// Copies the owner's strings. Get points m_info at them, so Get must be called again after a field
// changes, and the pointers last only as long as the record.
CInkOrderRecord::CInkOrderRecord(const CInkOrderTestDriver& owner, int orderType, const std::wstring& levels)
    : printer(owner.Printer()), driver(owner.Driver()), model(owner.ModelId()), inkRemain(levels)
{
    m_info.orderType = orderType;
}

const InkOrderDlgInfo* CInkOrderRecord::Get()
{
    m_info.printer = printer.c_str();
    m_info.driver = driver.c_str();
    m_info.port = L"FILE:";
    m_info.modelID = model.c_str();
    m_info.inkRemain = inkRemain.c_str();
    m_info.orderURL = orderURL.c_str();
    m_info.inkTankType = L"IT-4C";
    m_info.notifyCode = notifyCode.c_str();
    m_info.inkCode = inkCode.c_str();
    return &m_info;
}

// Scans the tokens until GetToken returns a negative value. It returns the value of the first name
// that matches case-insensitively, or an empty string.
std::wstring CmdOptionValue(const std::wstring& text, const wchar_t* key)
{
    CCmdLineParams tokens;
    tokens.m_str = text.c_str();
    WCHAR name[kCmdValueChars], value[kCmdValueChars];
    for (int i = 0; tokens.GetToken(i, name, value) >= 0; ++i) {
        if (lstrcmpiW(name, key) == 0)
            return value;
    }
    return std::wstring();
}

StatusBuffer MakeInkStatus(const std::vector<std::pair<WORD, BYTE>>& inks)
{
    StatusBuffer status;
    InitStatusBuffer(status);
    // The count is the vector's size, while at most MaxInks entries are copied.
    status.bInkCount = static_cast<BYTE>(inks.size());
    for (size_t i = 0; i < inks.size() && i < StatusBuffer::MaxInks; ++i) {
        status.wCartridgeInkCode[i] = inks[i].first;
        status.bInkLevel[i] = inks[i].second;
    }
    return status;
}

// Clears earlier starts, sets refusal and redirects process starts. The destructor puts back
// CreateProcessW and clears refusal, but the recorded starts stay until the next recorder or
// Clear.
CProgramStartRecorder::CProgramStartRecorder(bool refuse)
{
    g_starts.clear();
    g_refuseStarts = refuse;
    SystemCalls().pfnCreateProcessW = RecordCreateProcess;
}

CProgramStartRecorder::~CProgramStartRecorder()
{
    SystemCalls().pfnCreateProcessW = CreateProcessW;
    g_refuseStarts = false;
}

const std::vector<RecordedStart>& CProgramStartRecorder::Starts() const
{
    return g_starts;
}

void CProgramStartRecorder::Clear()
{
    g_starts.clear();
}

std::vector<MessageBoxCall> g_messageBoxes;
// Returned by every recorded message box; RecordUserCalls resets it to IDOK.
int g_messageAnswer = IDOK;
std::vector<std::wstring> g_opened;

// Clears the records and the answer before redirecting message boxes and shell opens to the
// recorders.
void RecordUserCalls()
{
    g_messageBoxes.clear();
    g_opened.clear();
    g_messageAnswer = IDOK;
    SystemCalls().pfnMessageBoxW = RecordMessageBox;
    SystemCalls().pfnShellExecuteW = RecordShellExecute;
}

// Turns the text into a narrow string with the recorder log's escaping.
std::string Visible(const std::wstring& text)
{
    return EscapeRecorderText(text.c_str(), text.size());
}
