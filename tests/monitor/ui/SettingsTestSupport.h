#pragma once
// Equipment of the settings dialogs' window tests: a simulated driver with
// the stand-in language and bitmap libraries and a model data file of the
// test's choice; the printer's per-user entry; recorders of the help calls
// and message boxes, and the Windows version the dialogs are told.
#include "AgentTestDriver.h"
#include "MonitoringSettings.h"
#include "WindowTest.h"
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <string>
#include <vector>

// The model data that the driver gets unless a test writes its own: sound
// available, the help file "<variant>H.CHM", the model's defaults (sound on,
// tray icon on, icon 2, notifications 012 and 009 on, 011 and 501 off).
struct SettingsModel
{
    bool sound = true;
    std::string helpFile = "H.CHM"; // appended to "IKWT<variant>"; empty: no HelpFile key
    std::string modelLines = "SoundNotifyEnable=1\r\nTrayIconEnable=1\r\nTrayIconSelected=2\r\n"
                             "ITEMNUM=4\r\nITEM012=1\r\nITEM011=0\r\nITEM009=1\r\nITEM501=0";
};

class CSettingsTestDriver
{
public:
    explicit CSettingsTestDriver(const std::wstring& variant);
    // The driver, the printer, the libraries ("R.DLL" the English language
    // library, "B.DLL" the bitmap library, "M.DLL" the smaller language
    // library) and the default model data; false with Error().
    bool Install();
    bool WriteModel(const SettingsModel& model);
    bool SetDriverValues(const std::string& lines, const std::string& qbapiVersion = "0x200")
    {
        return m_driver.SetDriverValues(lines, qbapiVersion);
    }

    CAgentTestDriver& Agent() { return m_driver; }
    const std::wstring& Printer() const { return m_driver.Printer(); }
    std::wstring Driver() const { return m_driver.Driver(); }
    std::wstring ModelId() const { return L"IKWTEST"; }
    std::wstring ModelFile() { return m_driver.Fixture().ModelFilePath(); }
    // The language library the dialogs are given, and the smaller one.
    const std::wstring& Resources() const { return m_resources; }
    const std::wstring& SmallResources() const { return m_smallResources; }
    std::wstring HelpFilePath() { return m_driver.Fixture().DriverDir() + L"\\IKWT" + m_variant + L"H.CHM"; }
    const std::string& Error() const { return m_error.empty() ? m_driver.Error() : m_error; }

    // The printer's per-user entry: its path (empty when there is none), and
    // its removal.
    std::wstring EntryKey() const;
    void RemoveEntry() const;
    // The entry as a user who never opened the dialog has it: made when
    // missing, then emptied of everything but "Name", "Setting" and "Timer".
    // The entry itself stays: other test programs purge the entries of
    // printers that are gone, and one being made has no name for a moment.
    void ClearEntry() const;
    // A DWORD of the entry (or of its subkey); -1 when missing.
    long long EntryValue(const std::wstring& name, const std::wstring& subkey = L"") const;
    void SetEntryValue(const std::wstring& name, DWORD value, const std::wstring& subkey = L"") const;
    void DeleteEntryValue(const std::wstring& name, const std::wstring& subkey = L"") const;

private:
    std::wstring m_variant;
    CAgentTestDriver m_driver;
    std::wstring m_resources;
    std::wstring m_smallResources;
    std::string m_error;
};

// Runs the printer's settings dialog as the settings entry point does (port
// "FILE:"; the driver's language library unless resources names another);
// script runs inside its loop. outcome gets what the entry gave back.
DialogRun RunSettingsDialog(CSettingsTestDriver& driver, const std::wstring& name,
                            const std::function<void(CWindowProbe&)>& script, SettingsDialogOutcome& outcome,
                            const std::wstring& resources = L"", const DialogRunOptions& options = {});

// One call of the help functions, as recorded.
struct HelpCall
{
    bool html = true; // HtmlHelpW, else WinHelpW
    HWND caller = nullptr;
    std::wstring file; // for HH_SET_WIN_TYPE: the window type's name
    UINT command = 0;
    std::vector<DWORD> ids; // the id pairs of the pop-up help, up to the ending pair
    RECT rect = {};         // HH_SET_WIN_TYPE: the window's place
    DWORD exStyles = 0;
};

// Replaces the help functions and message boxes with recorders (for the
// rest of the test; RestoreSystemCalls puts the real ones back) and clears
// what they recorded.
void RecordHelpAndMessages();
std::vector<HelpCall>& RecordedHelp();
// Texts and captions of the message boxes, as "caption|text".
std::vector<std::wstring>& RecordedMessages();

// The system the dialogs are told they run on.
void ReportWindowsVersion(DWORD platform, DWORD major, DWORD minor);

// The rows of a report list: text of column 0, column 1, image and item data.
struct ListRow
{
    std::wstring text;
    std::wstring state;
    int image = -1;
    LPARAM data = 0;
};
std::vector<ListRow> ReadListRows(HWND list);
// The row with that item data; -1 when none.
int RowOfData(HWND list, LPARAM data);
// Clicks a row of a list on its picture (a mouse click as the user makes it).
void ClickListRow(HWND list, int row, int part = LVIR_ICON);

// A second process that registers a window for a printer in the shared map
// file (the map file tests' MapFilePeer.exe, its steps on the command line).
// Its answers are read when it has ended.
class CMapPeer
{
public:
    CMapPeer(const std::wstring& steps, const std::wstring& tag);
    // Waits for its end (bounded).
    ~CMapPeer();
    CMapPeer(const CMapPeer&) = delete;
    CMapPeer& operator=(const CMapPeer&) = delete;

    bool Started() const { return m_process != nullptr; }
    // Waits for its end (up to 10 s); its answer lines.
    std::vector<std::wstring> Answers();

private:
    HANDLE m_process = nullptr;
    std::wstring m_out;
};

// A named event of the test, for a peer's "signal" and "wait" steps.
class CTestEvent
{
public:
    explicit CTestEvent(const std::wstring& name);
    ~CTestEvent();
    CTestEvent(const CTestEvent&) = delete;
    CTestEvent& operator=(const CTestEvent&) = delete;
    const std::wstring& Name() const { return m_name; }
    bool Wait(DWORD milliseconds) const { return WaitForSingleObject(m_event, milliseconds) == WAIT_OBJECT_0; }
    void Set() const { SetEvent(m_event); }

private:
    std::wstring m_name;
    HANDLE m_event;
};

// The window handle of a peer's answer text (hexadecimal).
HWND WindowOfAnswer(const std::wstring& hex);

// The next pop-up menu of this thread (a modal menu loop) has its first item
// chosen (choose) or is dismissed, from a timer that runs inside its loop.
void AnswerNextMenu(bool choose);
// Stops waiting for a menu to answer.
void CancelMenuAnswer();
// How many menus AnswerNextMenu has answered.
int AnsweredMenus();

// A right click on the control (the dialog itself for 0) at (x, y) of it, its
// middle when -1, sent as WM_CONTEXTMENU with the cursor put there.
void SendRightClick(CWindowProbe& probe, int id, int x = -1, int y = -1);
// The same, answering the help menu that it brings up. Another program's
// window that comes up meanwhile ends the menu before it is answered; then
// the click is made again, up to five times. True when a menu was answered.
bool RightClickAnsweringMenu(CWindowProbe& probe, bool choose, int id, int x = -1, int y = -1);

// A service the test registers with the service control manager (never
// started), deleted again at the end.
class CScopedService
{
public:
    CScopedService(const std::wstring& name, const std::wstring& program);
    ~CScopedService();
    CScopedService(const CScopedService&) = delete;
    CScopedService& operator=(const CScopedService&) = delete;
    bool Created() const { return m_service != nullptr; }

private:
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
};
