#pragma once
// The per-printer monitoring settings dialog: whether notification sounds
// play, which notifications pop the status window up, whether the printer
// gets a tray icon and which of three icons it shows, and, on systems before
// Windows XP, whether shared printers are monitored (which switches the
// status agent and installs or removes the shared-printer service program).
//
// A modal dialog of the framework (keeping its template's font) from
// template 100 of the language resource library; it allows one settings
// dialog per printer across processes through the shared map file. CIkwEnvDlg2
// (IkwEnvDlg2.h) adds the ink-order options.
//
// Use: set the names, Initialize, then when IsInitialized DoModal; after
// IDOK GetTrayIconEnable tells the tray-icon switch.
#include "DialogBase.h"
#include "IconChoiceList.h"
#include "NotifyList.h"
#include "ResourceLibrary.h"
#include "UniqueHandle.h"
#include "WideString.h"
#include <windows.h>
#include <htmlhelp.h>
#include <memory>

struct NotifyItemRecord
{
    int id = 0;              // the notification class number
    DWORD value = 0;         // 1: pop-up on
    WCHAR valueName[8] = {}; // "%03d" of the id
    CWideString text;
};

// One control and the help context it has.
struct HelpContextEntry
{
    int control;
    DWORD context;
};

class CIkwEnvDlg : public CDialogBase
{
public:
    CIkwEnvDlg();
    ~CIkwEnvDlg() override;

    virtual BOOL IsInitialized() const { return m_bInitialized; }
    virtual DWORD GetTrayIconEnable() const { return m_dwTrayIconEnable; }
    // Reads the stored settings (model defaults written where missing);
    // false when the printer's entry cannot be opened.
    virtual BOOL GetFromReg();
    // Stores the controls' settings; false when the entry cannot be opened.
    virtual BOOL SetToReg();
    // Loads the language resource library (else a message box and the object
    // stays uninitialised) and the bitmap library, reads the service name.
    virtual void Initialize();
    // 1: controls into members; 0: members into controls.
    virtual void UpdateData(int toMembers);
    // IDOK, IDCANCEL, or -1 when the dialog cannot be shown.
    INT_PTR DoModal() override;

    // The names the caller sets before Initialize.
    void SetNames(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                  LPCWSTR resourceLibrary);

    // What the dialog holds, for its callers and tests.
    DWORD GetSoundNotifyEnable() const { return m_dwSoundNotifyEnable; }
    DWORD GetTrayIconSelected() const { return m_dwTrayIconSelected; }
    BOOL GetAgentCheck() const { return m_bAgentCheck; }
    BOOL IsSharedCheckShown() const { return m_bSharedCheckShown; }
    BOOL IsSecondInstance() const { return m_bSecondInstance; }
    int GetQbApiGeneration() const { return m_nQbApiVersion; }
    const CWideString& GetHelpFile() const { return m_strHelpFile; }
    const CWideString& GetTargetKey() const { return m_strTargetKey; }
    const CWideString& GetServiceName() const { return m_strServiceName; }

    // Caption of the message shown when the language library does not load.
    static const wchar_t kNoResourceText[];
    static const wchar_t kNoResourceCaption[];
    // Topic of a control's help in an HTML help file ("%s::HTML\0X%04X.htm>%s"
    // with a backslash before "0X").
    static CWideString HelpTopic(LPCWSTR helpFile, DWORD context);
    // The help window type of the context help.
    static const wchar_t kHelpWindowType[];

    // Shared-printer service state (ChkSRP): -2 the service manager cannot be
    // reached, -1 no such service, 0 its state is unknown, 1 stopped, 2
    // running.
    int ChkSRP() const;
    // Installs (1) or removes (0) the shared-printer service program: copies
    // it (install) and runs the copy with " /IS" or " /R". 1 when started,
    // -1 no program path, -2 the program does not exist, 0 otherwise.
    int SetSRP(int install) const;
    // 0 the service program's copy is current, 1 it needs refreshing, -1 a
    // path cannot be had, -3 the program cannot be read.
    int GetServiceCopyState() const;
    // Where the service program is copied to; empty when no folder fits.
    CWideString ServiceProgramDestination() const;

protected:
    INT_PTR RunDialog(int templateId);
    // The icon list.
    void OnAttach(HWND window) override;
    BOOL OnInitDialog() override;
    // The buttons and check boxes (clicks only).
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    // The notification list and the icon list.
    INT_PTR OnNotify(NMHDR* header) override;
    INT_PTR OnPaint() override;
    // The controls and help contexts of this dialog, ended by {0, 0}; the
    // first entry is the dialog itself.
    virtual const HelpContextEntry* HelpContexts() const;
    // The help context of a right click at a point of the dialog itself
    // (frames); 0 when none.
    virtual DWORD ContextAtPoint(POINT screen) const;
    INT_PTR OnHelpInfo(HELPINFO* info) override;
    INT_PTR OnContextMenu(HWND clicked, int x, int y) override;
    void OnHelpButton();
    void ShowControlHelp(HWND control, int id, bool contextMenu);
    DWORD ContextOf(int id) const;
    void SetHelpWindowType();
    bool PopUpHelpMenu(int x, int y);

    void OnOK();
    void OnDefaults();
    void OnTrayIconCheck();
    void OnIconSelected(int row);
    void OnSharedCheck();
    INT_PTR OnDestroy() override;
    // Gives the printer's settings slot back (unless this dialog only found
    // another one's) and closes the registration.
    void ReleaseSettingsSlot();
    void CreateNtfyList();
    void SetupSharedPrinter();
    void UpdatePreview();
    void SwitchAgent(int mode, int* started);
    BOOL IsEnableSharedCheck() const;
    BOOL HasNwLink() const;
    BOOL IsUserAdmin() const;
    void UpdateServiceProgram() const;
    bool IsNT() const { return m_dwPlatformId == VER_PLATFORM_WIN32_NT; }
    bool IsWin9x() const { return m_dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }
    // The model data file's integer of the model's section.
    UINT ModelInt(LPCWSTR key, int defaultValue) const;
    HMODULE Bitmaps() const { return m_bitmapLibrary.IsLoaded() ? m_bitmapLibrary.Get() : m_resourceLibrary.Get(); }

    std::unique_ptr<NotifyItemRecord[]> m_pNotifyItems; // m_nNotifyItems + 1 records (0 unused)
    int m_nNotifyItems;
    CWideString m_strHelpFile;
    BOOL m_bSharedCheckDisabled;
    CResourceLibrary m_resourceLibrary;
    CResourceLibrary m_bitmapLibrary; // empty when the language library serves for both
    DWORD m_dwTrayIconSelected;
    BOOL m_bAgentStart;
    BOOL m_bSmartModel;
    BOOL m_bSharedCheckAllowed;
    DWORD_PTR m_dwHtmlHelpCookie;
    BOOL m_bHtmlHelpInitialized;
    BOOL m_bSharedCheckShown;
    CWideString m_strServiceName;
    CWideString m_strHelpCaption; // caption of the help file's own window type
    BOOL m_bSoundUnavailable;
    BOOL m_bInitialized;
    CWideString m_strModelID;
    CWideString m_strPortName;
    CWideString m_strPrinterName;
    CWideString m_strDriverName;
    CWideString m_strTargetKey;
    CWideString m_strResourcePath;
    CIconChoiceList m_iconList;
    DWORD m_dwTrayIconEnable;
    BOOL m_bAgentCheck;
    DWORD m_dwSoundNotifyEnable;
    CNotifyList m_notifyList;
    BOOL m_bSecondInstance;
    DWORD m_dwPlatformId;
    DWORD m_dwMajorVersion;
    DWORD m_dwMinorVersion;
    CWideString m_strModelFile;
    int m_nQbApiVersion;
    // The map-file registration of this dialog's printer, held while its
    // window lives.
    CKernelHandle m_hSettingsMap;
    // Pictures of the language or bitmap library, declared after the
    // libraries so that they go before them.
    CIconHandle m_hSoundIcon;          // picture 201
    CIconHandle m_hTrayIcon;           // picture 204
    CGdiObject<HBITMAP> m_hPreview[4]; // icons 0 to 2, then no icon
};
