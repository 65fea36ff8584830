/*
 * Test support for the settings dialog. It installs a driver fixture with copied resource
 * libraries and model data, reads and writes the printer's entry values under HKEY_CURRENT_USER,
 * and runs the monitoring settings dialog. It also swaps the help, message box and version calls
 * in SystemCalls() for recorders that fill file-level vectors and report a chosen version.
 * List-view helpers read and click rows, and a thread timer answers the next popup menu with keys
 * or EndMenu. CMapPeer, CTestEvent and CScopedService tie a helper process, a named event and a
 * service to one object's lifetime.
 */
#include "SettingsTestSupport.h"
#include "MonitoringSettings.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TestProcess.h"
#include "WindowTest.h"
#include <commctrl.h>
#include <htmlhelp.h>
#include <cstring>
#include <cwchar>

namespace {

std::vector<HelpCall> g_help;
std::vector<std::wstring> g_messages;

void RecordIds(HelpCall& call, const DWORD* ids)
{
    // Reads (id, context) pairs until a pair whose first id is zero, which is still recorded, or
    // until 32 pairs. A null array records nothing.
    for (int i = 0; ids && i < 64; i += 2) {
        call.ids.push_back(ids[i]);
        call.ids.push_back(ids[i + 1]);
        if (!ids[i])
            break;
    }
}

HWND WINAPI RecordHtmlHelp(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    HelpCall call;
    call.caller = caller;
    call.file = file ? file : L"";
    call.command = command;
    // For a window-type call, file holds the type's name, along with its position and extended
    // styles.
    if (command == HH_SET_WIN_TYPE && data) {
        const HH_WINTYPE* type = reinterpret_cast<const HH_WINTYPE*>(data);
        call.file = type->pszType ? type->pszType : L"";
        call.rect = type->rcWindowPos;
        call.exStyles = type->dwExStyles;
    }
    if (command == HH_TP_HELP_CONTEXTMENU || command == HH_TP_HELP_WM_HELP)
        RecordIds(call, reinterpret_cast<const DWORD*>(data));
    if (command == HH_HELP_CONTEXT)
        call.ids.push_back(static_cast<DWORD>(data));
    g_help.push_back(call);
    // Returns no window, as if none was opened.
    return nullptr;
}

BOOL WINAPI RecordWinHelp(HWND caller, LPCWSTR file, UINT command, ULONG_PTR data)
{
    HelpCall call;
    call.html = false;
    call.caller = caller;
    call.file = file ? file : L"";
    call.command = command;
    // HELP_CONTEXT passes a single id as data; every other command's data is read as an id-pair
    // array.
    if (command == HELP_CONTEXT)
        call.ids.push_back(static_cast<DWORD>(data));
    else
        RecordIds(call, reinterpret_cast<const DWORD*>(data));
    g_help.push_back(call);
    return TRUE;
}

int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    // Stored as "caption|text", with a null piece recorded as empty; the box always answers IDOK.
    g_messages.push_back(std::wstring(caption ? caption : L"") + L"|" + (text ? text : L""));
    return IDOK;
}

OSVERSIONINFOW g_version = {};

BOOL WINAPI ReportedVersion(LPOSVERSIONINFOW info)
{
    // Rejects a null pointer or a size field below OSVERSIONINFOW.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW))
        return FALSE;
    const DWORD size = info->dwOSVersionInfoSize;
    *info = g_version;
    info->dwOSVersionInfoSize = size;
    return TRUE;
}

// The base of every model file: a language section and the ENU section. The @...@ markers are
// written here unchanged.
const char kModelData[] = "[Language]\r\nENU=09,01\r\n\r\n[ENU]\r\nResDll=@RES_DLL@\r\n";

} // namespace

CSettingsTestDriver::CSettingsTestDriver(const std::wstring& variant) : m_variant(variant), m_driver(variant) {}

bool CSettingsTestDriver::Install()
{
    if (!m_driver.Install())
        return false;
    // The English and minimal resource libraries are copied under short names, and their paths are
    // kept; the bitmap library copy is only checked.
    m_resources = m_driver.Copy(L"IKWRES_ENU.DLL", L"R.DLL");
    m_smallResources = m_driver.Copy(L"IKWRES_MIN.DLL", L"M.DLL");
    if (m_resources.empty() || m_smallResources.empty() || m_driver.Copy(L"IKWBMP.DLL", L"B.DLL").empty())
        return false;
    // Installing ends with the default model and empty driver values.
    return WriteModel(SettingsModel()) && SetDriverValues("");
}

bool CSettingsTestDriver::WriteModel(const SettingsModel& model)
{
    std::string text = kModelData;
    // SOUND and HelpFile land in the [ENU] section, because they are appended before the model
    // section starts.
    if (model.sound)
        text += "SOUND=1\r\n";
    if (!model.helpFile.empty())
        text += "HelpFile=IKWT" + Narrow(m_variant) + model.helpFile + "\r\n";
    text += "\r\n[@MODEL_ID@]\r\nPrnDll=@PRN_DLL@\r\nBmpDll=@BMP_DLL@\r\n" + model.modelLines + "\r\n";
    if (!m_driver.Fixture().WriteModelData(text)) {
        m_error = m_driver.Fixture().Error();
        return false;
    }
    return true;
}

// Returns an empty string unless FindTargetEntry returns 0.
std::wstring CSettingsTestDriver::EntryKey() const
{
    WCHAR path[MAX_PATH] = L"";
    return FindTargetEntry(Printer().c_str(), false, path, MAX_PATH) == 0 ? std::wstring(path) : std::wstring();
}

void CSettingsTestDriver::RemoveEntry() const
{
    const std::wstring key = EntryKey();
    if (!key.empty())
        DeleteTargetKeyTree(key.c_str());
}

void CSettingsTestDriver::ClearEntry() const
{
    WCHAR path[MAX_PATH] = L"";
    bool network = false;
    // Creates the entry if needed, on port FILE:, before emptying it.
    FindOrCreateTargetEntry(Printer().c_str(), L"FILE:", ModelId().c_str(), &network, path, nullptr);
    HKEY key = nullptr;
    if (!path[0] || RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // Names are collected first and deleted afterwards, because deleting while enumerating by
    // index would shift the remaining indices and skip entries.
    std::vector<std::wstring> values, subkeys;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 256;
        if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring value = name;
        // Only Name, Setting and Timer survive, along with none of the subkeys.
        if (value != L"Name" && value != L"Setting" && value != L"Timer")
            values.push_back(value);
    }
    for (DWORD i = 0;; ++i) {
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    for (const std::wstring& value : values)
        RegDeleteValueW(key, value.c_str());
    for (const std::wstring& subkey : subkeys)
        RegDeleteTreeW(key, subkey.c_str());
    RegCloseKey(key);
}

long long CSettingsTestDriver::EntryValue(const std::wstring& name, const std::wstring& subkey) const
{
    const std::wstring key = EntryKey();
    if (key.empty())
        return -1;
    CRegistryKey k(HKEY_CURRENT_USER, (subkey.empty() ? key : key + L"\\" + subkey).c_str(), false, KEY_READ);
    // The size is set to 4 bytes, so a longer value fails the query and gives -1, as do a missing
    // entry, an unopened key and a non-DWORD type. The long long result keeps every DWORD distinct
    // from -1.
    DWORD type = 0, value = 0, size = sizeof(value);
    if (!k.IsOpen() ||
        RegQueryValueExW(k.Handle(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return -1;
    return value;
}

void CSettingsTestDriver::SetEntryValue(const std::wstring& name, DWORD value, const std::wstring& subkey) const
{
    // Nothing checks for a missing entry here: an empty key leaves the path as the subkey's
    // backslash form or an empty path.
    const std::wstring key = EntryKey();
    CRegistryKey k(HKEY_CURRENT_USER, (subkey.empty() ? key : key + L"\\" + subkey).c_str(), true);
    k.SetDword(name.c_str(), value);
}

void CSettingsTestDriver::DeleteEntryValue(const std::wstring& name, const std::wstring& subkey) const
{
    const std::wstring key = EntryKey();
    CRegistryKey k(HKEY_CURRENT_USER, (subkey.empty() ? key : key + L"\\" + subkey).c_str(), false, KEY_ALL_ACCESS);
    // Nothing is deleted when the key can't be opened.
    if (k.IsOpen())
        RegDeleteValueW(k.Handle(), name.c_str());
}

DialogRun RunSettingsDialog(CSettingsTestDriver& driver, const std::wstring& name,
                            const std::function<void(CWindowProbe&)>& script, SettingsDialogOutcome& outcome,
                            const std::wstring& resources, const DialogRunOptions& options)
{
    // RunDialog runs the first lambda as the dialog and drives it with the script; outcome is
    // filled inside that lambda.
    return RunDialog(
        name,
        [&] {
            // The request holds pointers: the texts must outlive it.
            const std::wstring printer = driver.Printer(), name = driver.Driver(), model = driver.ModelId();
            const std::wstring modelFile = driver.ModelFile();
            // An empty resources argument means the driver's copied English library.
            const std::wstring library = resources.empty() ? driver.Resources() : resources;
            const SettingsDialogRequest request = {
                ChooseSettingsDialog(printer.c_str(), name.c_str(), model.c_str(), modelFile.c_str()),
                printer.c_str(),
                name.c_str(),
                L"FILE:",
                model.c_str(),
                modelFile.c_str(),
                library.c_str()};
            outcome = RunMonitoringSettingsDialog(request);
            return outcome.result;
        },
        script, options);
}

void RecordHelpAndMessages()
{
    g_help.clear();
    g_messages.clear();
    // The vectors are cleared before the recorders go in, so a test sees only its own help calls
    // and messages.
    SystemCalls().pfnHtmlHelpW = RecordHtmlHelp;
    SystemCalls().pfnWinHelpW = RecordWinHelp;
    SystemCalls().pfnMessageBoxW = RecordMessageBox;
}

std::vector<HelpCall>& RecordedHelp()
{
    return g_help;
}

std::vector<std::wstring>& RecordedMessages()
{
    return g_messages;
}

void ReportWindowsVersion(DWORD platform, DWORD major, DWORD minor)
{
    g_version = {};
    g_version.dwOSVersionInfoSize = sizeof(g_version);
    g_version.dwPlatformId = platform;
    g_version.dwMajorVersion = major;
    g_version.dwMinorVersion = minor;
    // From here on, GetVersionExW reports this platform and version.
    SystemCalls().pfnGetVersionExW = ReportedVersion;
}

std::vector<ListRow> ReadListRows(HWND list)
{
    std::vector<ListRow> rows;
    // Each row's text and second-column state are capped at 259 characters plus the terminator.
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        ListRow row;
        WCHAR text[260] = L"";
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = text;
        item.cchTextMax = 260;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        row.text = text;
        row.image = item.iImage;
        row.data = item.lParam;
        WCHAR state[260] = L"";
        LVITEMW sub = {};
        // Subitem 1 is read as the row's state text.
        sub.iSubItem = 1;
        sub.pszText = state;
        sub.cchTextMax = 260;
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&sub));
        row.state = state;
        rows.push_back(row);
    }
    return rows;
}

int RowOfData(HWND list, LPARAM data)
{
    const std::vector<ListRow> rows = ReadListRows(list);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].data == data)
            return static_cast<int>(i);
    return -1;
}

void ClickListRow(HWND list, int row, int part)
{
    RECT rect = {};
    // On input, LVM_GETITEMRECT takes the part code in rect.left; the click goes to that part's
    // centre.
    rect.left = part;
    SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(list, WM_LBUTTONUP, 0, point);
    // The posted clicks are only handled while messages are pumped.
    PumpMessages(100);
}

CMapPeer::CMapPeer(const std::wstring& steps, const std::wstring& tag)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The file name includes the tag and process id so runs don't share a file, and the delete
    // ensures Answers reads only this run's output.
    m_out = std::wstring(temp) + L"SettingsPeer_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(m_out.c_str());
    m_process = StartTestProcess(nullptr, L"\"" + CDriverFixture::ProgramDir() + L"\\MapFilePeer.exe\" out=\"" + m_out +
                                              L"\" " + steps);
}

CMapPeer::~CMapPeer()
{
    if (m_process) {
        // Waits up to 10 seconds for the peer before terminating it.
        if (WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0)
            TerminateProcess(m_process, 1);
        CloseHandle(m_process);
    }
    DeleteFileW(m_out.c_str());
}

std::vector<std::wstring> CMapPeer::Answers()
{
    std::vector<std::wstring> lines;
    if (!m_process || WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0)
        return lines;
    const std::string bytes = ReadWholeFile(m_out);
    // The file is read as wchar_t text, and an odd trailing byte is dropped.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    size_t start = 0;
    // Only lines ended by '\n' are returned; text after the last newline is dropped, and any '\r'
    // stays in its line.
    for (size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The name gets the process id appended. The event is manual-reset and starts unsignalled, and its
// initializer reads m_name, which must come first in declaration order.
CTestEvent::CTestEvent(const std::wstring& name)
    : m_name(name + L"_" + std::to_wstring(GetCurrentProcessId())),
      m_event(CreateEventW(nullptr, TRUE, FALSE, m_name.c_str()))
{
}

CTestEvent::~CTestEvent()
{
    if (m_event)
        CloseHandle(m_event);
}

HWND WindowOfAnswer(const std::wstring& hex)
{
    // Text that isn't hex gives 0, that is, a null window.
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(wcstoull(hex.c_str(), nullptr, 16)));
}

namespace {

// Shared between AnswerNextMenu and the timer: whether to pick an item, whether an answer is still
// due, and how many menus were answered.
bool g_chooseMenuItem = false;
bool g_menuAnswerPending = false;
int g_answeredMenus = 0;

void CALLBACK AnswerMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Each tick kills its own thread timer; while no menu is up, a fresh 20 ms timer is set again.
    KillTimer(nullptr, timer);
    if (!g_menuAnswerPending)
        return;
    // Only while a menu loop runs: otherwise the keys would reach a window.
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || !(info.flags & GUI_INMENUMODE)) {
        SetTimer(nullptr, 0, 20, AnswerMenu);
        return;
    }
    ++g_answeredMenus;
    g_menuAnswerPending = false;
    if (!g_chooseMenuItem) {
        EndMenu();
        return;
    }
    // Moves the selection down once and presses Return, which chooses that item.
    PostMessageW(info.hwndMenuOwner, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(info.hwndMenuOwner, WM_KEYDOWN, VK_RETURN, 0);
}

} // namespace

void AnswerNextMenu(bool choose)
{
    g_chooseMenuItem = choose;
    g_menuAnswerPending = true;
    // Arming the timer before the right-click lets it fire inside the menu's own message loop.
    SetTimer(nullptr, 0, 20, AnswerMenu);
}

void CancelMenuAnswer()
{
    // A timer already set finds nothing pending and ends on its next tick.
    g_menuAnswerPending = false;
}

void SendRightClick(CWindowProbe& probe, int id, int x, int y)
{
    const RECT rect = probe.ScreenRect(id);
    // A negative x or y means the control's centre; otherwise it is an offset from the control's
    // left or top. Id 0 targets the dialog itself.
    const POINT point = {x < 0 ? (rect.left + rect.right) / 2 : rect.left + x,
                         y < 0 ? (rect.top + rect.bottom) / 2 : rect.top + y};
    SetCursorPos(point.x, point.y);
    probe.Send(0, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(id ? probe.Item(id) : probe.Window()),
               MAKELPARAM(point.x, point.y));
    probe.Pump(50);
}

bool RightClickAnsweringMenu(CWindowProbe& probe, bool choose, int id, int x, int y)
{
    const int before = g_answeredMenus;
    // Retries up to five times until the timer has answered a menu.
    for (int attempt = 0; attempt < 5 && g_answeredMenus == before; ++attempt) {
        AnswerNextMenu(choose);
        SendRightClick(probe, id, x, y);
    }
    // Cancelling stops a leftover timer from answering a later menu.
    CancelMenuAnswer();
    return g_answeredMenus != before;
}

int AnsweredMenus()
{
    return g_answeredMenus;
}

CScopedService::CScopedService(const std::wstring& name, const std::wstring& program)
{
    m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!m_manager)
        return;
    // A service of the same name is deleted first, so the new one can be created.
    if (SC_HANDLE old = OpenServiceW(m_manager, name.c_str(), DELETE)) {
        DeleteService(old);
        CloseServiceHandle(old);
    }
    const std::wstring binary = L"\"" + program + L"\"";
    // Demand-start service with the quoted program path; m_service stays null if creation fails.
    m_service = CreateServiceW(m_manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                               SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr,
                               nullptr, nullptr);
}

CScopedService::~CScopedService()
{
    // The service is removed and its handles closed when the object goes away.
    if (m_service) {
        DeleteService(m_service);
        CloseServiceHandle(m_service);
    }
    if (m_manager)
        CloseServiceHandle(m_manager);
}
