#pragma once
// The tray program's one frame: a hidden top-level window that owns the
// printer's notification-area icon and its pop-up menu. It keeps the rule of
// one tray program per printer through the shared map file, checks the
// printer's monitoring switch every 3 seconds and, when the model data asks
// for it, the printer's presence, and tidies up after a printer that is gone:
// its Run value with the argument file, its target entry, and a word to the
// ordering library. All of it runs on the program's main thread.
//
// A printer counts as gone only when the spooler says there is no such
// printer (IsPrinterGone); a printer that cannot be reached for another
// reason is left alone with everything of the user's. A port-only instance
// (no printer name) has no printer to look for.
#include "DriverFiles.h"
#include "ResourceLibrary.h"
#include "UniqueHandle.h"
#include "UtyCall.h"
#include "WideString.h"
#include <windows.h>
#include <shellapi.h>
#include <memory>

class CInstallScriptValues;

// Class and title of the frame's window; a starting instance looks for them.
extern const wchar_t kTrayWindowClass[]; // "TrayIconWClass"
extern const wchar_t kTrayWindowTitle[]; // "IKW3 TrayIcon"
// Caption of the program's message boxes.
extern const wchar_t kTrayCaption[]; // "Torva Inkwatch 3"

// Messages of the frame's window.
constexpr UINT WM_TRAYNOTIFY = WM_USER + 100;     // from the icon; lParam: the mouse message
constexpr UINT WM_ICONSELCHANGED = WM_USER + 200; // from a second instance: the icon choice may have changed

// Timers of the frame's window and the switch check's period.
constexpr UINT_PTR kPrinterTimerId = 2; // printer presence, every "TrayIconEndTime" ms
constexpr UINT_PTR kSwitchTimerId = 4;  // monitoring switch
constexpr DWORD kSwitchPeriod = 3000;   // ms

// What StartUp decides.
enum TrayStartResult : int
{
    kTrayStartRemove = -1, // no icon for this printer (gone, monitoring or the icon switched off):
                           // remove its tray set-up, then end
    kTrayStartEnd = 0,     // end quietly; anything that may come back (the driver's files
                           // missing now) ends here and removes nothing
    kTrayStartRun = 1,     // the icon is shown
};

// The icons the user chooses from ("TrayIconSelected" 0 to 2).
constexpr int kTrayIconCount = 3;
// Extension items of the menu: commands 920 to 998.
constexpr int kExMenuFirstId = 920;
constexpr int kExMenuItemCount = 79;

// One extension item of the menu (drawn by the menu code).
class CExMenuItem
{
public:
    CExMenuItem() = default;
    virtual ~CExMenuItem() = default;

    int m_nId = 0;                 // command id
    CGdiObject<HBITMAP> m_hBitmap; // the item's picture, null when none
    WCHAR m_szText[kPathChars] = L"";
};

LRESULT CALLBACK TrayIconWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace tray {

class CMainFrame
{
public:
    CMainFrame();
    virtual ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Does not destroy the window, whatever its name says: it is the frame's
    // tear-down. Timers stopped, the map slot given back, the icon removed,
    // the menu destroyed, and a last presence check (which tidies up when
    // the printer is gone). The window itself is left to its WM_CLOSE or to
    // the end of the process. Safe to run twice.
    virtual void DestroyWindow();

    // Registers the class (its procedure is TrayIconWndProc) and creates the
    // window (no parent, default place and size), not shown.
    BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style, HINSTANCE instance);
    // The names the program was started for (null counts as empty); false
    // when one does not fit kPathChars characters.
    bool SetNames(LPCWSTR modelId, LPCWSTR printer, LPCWSTR port, LPCWSTR driver);
    // /R (close the running instance of this printer) and /I (icon
    // installation: the printer counts as present without asking).
    void SetFlags(bool remove, bool iconInstall);

    // See TrayStartResult.
    int StartUp();
    // 1 this instance now serves the printer (its window is in the map, or
    // there is no map); 0 another one does (it was told) or the map is
    // unusable (told to the user).
    int DuplicationChk();
    // The printer's target entry (made with the model's defaults when
    // missing) and its icon settings; 1 ok, 0 no icon for this printer.
    int LoadRegSet();
    // The language resource library (the default string module until it is
    // freed) and the image library (else the resource library); 1 / 0.
    int LoadResDll(LPCWSTR path);
    // Adds the icon (loading the three icons) or, with add false, shows icon
    // index in place of the current one. An index outside 0 to 2 shows icon
    // 0. 1 / 0.
    int SetTrayIcon(DWORD index, BOOL add);
    // 1 the printer is present, cannot be reached now, is a port, or a
    // utility call runs; 0 it is gone (after the clean-up, which runs once).
    int ChkDelPrn();
    // TRUE when "TrayIconEnable" 0 was written into the printer's entry.
    BOOL DisableIconReg();

    // Message handlers (TrayIconWndProc).
    LRESULT OnTrayNotify(LPARAM mouseMessage);
    int OnIconSelChanged();
    // The shell started again ("TaskbarCreated"): its notification area has
    // forgotten the icon, which is added again (only when it was shown).
    void OnTaskbarCreated();
    void OnTimer(UINT_PTR id);
    // The window goes: a running utility call is waited for, the frame torn
    // down and the program's loop ended.
    void OnDestroy();
    // The menu's commands: IDM_TRAY_STATUS, IDM_TRAY_PREFERENCES and the
    // extension items 920 to 999; others are ignored.
    void OnCommand(int id);
    // Owner-drawn extension items (ids 920 to 920 + item count - 1; others
    // are left alone): a picture of the image library when the item has
    // one, then the text; the driver-update item's picture carries the
    // shield.
    void OnMeasureItem(MEASUREITEMSTRUCT* measure);
    void OnDrawItem(const DRAWITEMSTRUCT* draw);

    HWND GetHwnd() const { return m_hWnd; }
    // One of the three icons, null when not loaded (not owned by the caller).
    HICON GetIcon(int index) const;
    // The icon's menu (sub-menu 0 of the menu), null before it is built or
    // after the tear-down (not owned by the caller).
    HMENU GetPopupMenu() const;
    // The extension item of a command id, null for another id (owned by the
    // frame).
    const CExMenuItem* FindExMenuItem(UINT id) const;
    // True when the menu's texts read right to left.
    bool IsRightToLeft() const { return m_bRtl; }

private:
    friend LRESULT CALLBACK ::TrayIconWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The menu (menu resource IDR_TRAY_MENU of the resource library; sub-menu
    // 0 is the icon's menu, its first item the status-window command); false
    // when the resource or its sub-menu is missing.
    bool BuildMenu();
    // True when the preferences item's text reads right to left.
    bool IsRtlOS(HMENU popup);
    // Appends the extension items that the driver's "Menu" values name and
    // the resource library has texts for; 0 when an item's text does not
    // fit, else 1.
    int AddExMenu(HMENU popup);

    // The status-window command (double click, or the menu's first item) and
    // the preferences command: the runner program (driver value "T_SRUN",
    // else IKWVIEW.EXE in the install folder) with an argument file; a
    // failure is told to the user.
    void OnPrinterStatus();
    void OnPreferences();
    // The runner program found and started for either; false when not.
    bool StartRunner(bool preferences);
    // The runner with the status (preferences false) or preferences argument
    // file; 1 started, 0 not (the argument file is then removed).
    int StartIKWExe(LPCWSTR program, bool preferences);
    // Writes the text (UTF-16 with its terminator) into a new argument file
    // and starts the program with "/FU" and the file's name; a start that
    // fails removes the file. True when started.
    bool StartWithArgFile(LPCWSTR program, const CWideString& text);
    // Starts the program (quoted on its command line, also given as the
    // application name) with the arguments; a failed start removes the
    // argument file, when one is named. Nothing waits for the program.
    BOOL StartExe(LPCWSTR program, LPCWSTR arguments, LPCWSTR argumentFile);
    // An extension item: a maintenance utility call, the driver update, a
    // program started with an argument file, or (ids from 950 on) a file or
    // address opened through the shell.
    void OnUniAux(int id);
    // The printer's current port from the spooler into the frame (the user
    // may have moved the printer). A port the spooler does not give, or one
    // that does not fit, leaves the port the frame had.
    void RefreshPortName();

    // The install script of the printer (of the driver for a port-only
    // instance), read at its first look-up: each operation holds one for all
    // the driver values it reads.
    CInstallScriptValues DriverScript() const;
    // The driver's "Menu" value of an extension id ("Separators" for the
    // separator list), empty when missing.
    CWideString ReadMenuValue(CInstallScriptValues& script, LPCWSTR valueName) const;
    CWideString ReadMenuValue(CInstallScriptValues& script, int id) const;
    // The ordering program's file name in upper case (driver value
    // "DepExe"), empty when none.
    CWideString GetDepExeName(CInstallScriptValues& script) const;
    // True when the ordering service's key ("Software\Torva\<driver>
    // IO_URL") exists, read directly or through the driver's registry-access
    // library.
    bool IsEnableInkOrder() const;
    // True when the "Menu" value of the id names the ordering program (file
    // name, in upper case) with "MENU".
    bool IsInkOrderMenu(CInstallScriptValues& script, int id, LPCWSTR fileName) const;
    // The driver-update program's file name in upper case and its folder
    // (driver value "DriverUpdateName"); false when there is none.
    bool GetDriverUpdateExeName(CInstallScriptValues& script, CWideString& name, CWideString& folder) const;
    // True when the "Menu" value of the id, in upper case, names the
    // driver-update program.
    bool IsDriverUpdateMenu(CInstallScriptValues& script, int id, LPCWSTR name) const;
    // The item the shield is drawn on (one reading of the script).
    bool IsDriverUpdateItem(int id) const;
    // The printer's name, or the port's for a port-only instance.
    LPCWSTR KeyName() const { return m_szPrinterName[0] ? m_szPrinterName : m_szPortName; }
    bool IsPortOnly() const { return m_szPrinterName[0] == L'\0'; }
    // Tells the ordering library (driver value "SMRT_SORVIN") that the
    // printer has gone.
    void NotifyOrderingLibrary();
    void FreeLibraries();

    // The members go in the reverse order of their declaration; none needs
    // another by then. What has an order (timers, map slot, icon, menu, the
    // last presence check) is DestroyWindow's, which runs before.
    std::unique_ptr<CExMenuItem[]> m_pExMenuItems; // kExMenuItemCount items
    WCHAR m_szPortName[kPathChars] = L"";
    WCHAR m_szModelID[kPathChars] = L"";     // section of the model data file
    WCHAR m_szPrinterName[kPathChars] = L""; // empty for a port-only instance
    WCHAR m_szDriverName[kPathChars] = L"";
    WCHAR m_szTargetKey[kPathChars] = L""; // the printer's target entry below HKEY_CURRENT_USER
    HWND m_hWnd = nullptr;                 // not owned (destroyed by its WM_CLOSE or with the process)
    CMenuHandle m_hMenu;
    CKernelHandle m_hMap; // the shared map, held while the program runs
    bool m_bRemove = false;
    bool m_bIconInstall = false;
    CIconHandle m_hIcons[kTrayIconCount]; // loaded unshared, kept after the image library is freed
    DWORD m_dwIconIndex = 0;             // "TrayIconSelected"
    NOTIFYICONDATAW m_nid = {};
    bool m_bIconAdded = false;
    CResourceLibrary m_resLib;        // during start-up only
    CResourceLibrary m_imageLib;      // during start-up only; when not loaded the resource library serves
    HMODULE m_hImageModule = nullptr; // not owned: one of the two above
    WCHAR m_szResDllPath[kPathChars] = L"";
    CUtyCall m_utyCall;
    bool m_bRtl = false;                 // the menu's texts read right to left
    WCHAR m_szDatPath[kPathChars] = L""; // the model data file
    UINT_PTR m_uPrinterTimer = 0;        // kPrinterTimerId while it runs
    int m_nPrinterPeriod = 0;            // "TrayIconEndTime" ms; 0: no printer timer
    int m_nExMenuItems = 0;              // kExMenuItemCount, or 0 when the array could not be made
    UINT_PTR m_uSwitchTimer = 0;         // kSwitchTimerId while it runs
    bool m_bPrinterGoneHandled = false;  // the clean-up after the printer's removal has run
};

} // namespace tray

// The program's one frame (owned by the program; not deleted at exit).
extern tray::CMainFrame* g_pMainFrame;

// The message the shell broadcasts to every top-level window when its
// notification area starts again; 0 when it cannot be registered.
UINT TaskbarCreatedMessage();

// The frame window's procedure: the frame given at creation handles the
// messages; every message, handled or not, then goes to DefWindowProcW.
LRESULT CALLBACK TrayIconWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws the system's small shield icon over a picture (at its left and top
// edge + 5, its size - 4), the mark of a command that asks for elevation. 0
// drawn, -1 not (the shell lacks the stock icons).
int Tv_SHGetStockSmallIconInfo(HDC dc, const RECT& picture);
