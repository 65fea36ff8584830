#pragma once
// Dialogs of the monitor library. Every dialog is an object derived from
// CDialogBase (modal, in the system's dialog-box loop) or CModelessDlgBase
// (ModelessDlgBase.h: a modeless window with a message loop of its own).
//
// Decisions that hold for every window of the system:
// - Templates come from a resource module: the object's own, else the
//   resource library that the monitor library has loaded (ResourceModule()).
//   Code that loads a library for a dialog's lifetime installs it with
//   CDefaultModulesScope (DefaultModules.h), which puts the previous default
//   modules back on every path.
// - One static dialog procedure per base keeps the object in the dialog's
//   DWLP_USER slot and hands every message to the virtual DialogProc; at
//   WM_INITDIALOG, in this order: the window field is set, OnAttach runs
//   (control handles and wrappers; DWLP_USER is still 0), the object is
//   stored, the substitute font is made and given to every child, the dialog
//   is centred on the screen (a dialog may leave out these two steps), and
//   only then DialogProc sees WM_INITDIALOG.
//   DialogProc hands each message to a handler of its own (OnInitDialog,
//   OnCommand, OnTimer, ...; the package's messages to OnMessage): dialogs
//   override the handlers, not DialogProc.
//   Messages before WM_INITDIALOG (WM_SETFONT) are answered -1 without
//   reaching the object; WM_DESTROY without an object is answered 0.
// - Modal dialogs end with EndDialog; modeless ones with
//   CModelessDlgBase::EndModeless (never with PostQuitMessage: WM_QUIT is
//   the thread's end). A dialog running inside another on the same thread
//   ends when that one ends, and every dialog ends on the thread's quit
//   (DialogRun.h); EndedFromOutside then tells the caller that the dialog's
//   own code decided nothing, and WasMade whether it was shown at all.
// - Control wrappers (LevelBar.h, AnimBitmap.h, OwnerDrawButton.h) attach by
//   subclassing in OnAttach and keep their object in the control's
//   GWLP_USERDATA; a control carries at most one wrapper.
#include "DialogRun.h"
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include <windows.h>

class CTraceScope;

class CDialogBase : public CObjectBase
{
public:
    // Window, template module and owner null; templateId is the dialog's
    // template number (0: none, DoModal fails).
    explicit CDialogBase(int templateId = 0);
    ~CDialogBase() override;
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    // Runs the dialog modally (DialogBoxParamW) and returns the code given to
    // EndDialog; -1 without a template id, without any resource module
    // (template module null and no resource library loaded) or when the box
    // cannot be created. A null template module is filled with the resource
    // library first. Derived classes wrap it in a DoModal with arguments.
    // Ended from outside (a dialog around it ended, or the thread's quit
    // came): the code of that end, and EndedFromOutside is true.
    virtual INT_PTR DoModal();
    // The dialog procedure proper; non-zero = handled (for WM_INITDIALOG:
    // the focus was set). The base hands each message to its handler below
    // and answers with the handler's result.
    virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Once at WM_INITDIALOG, after the window field is set and before
    // DialogProc sees the message: fetch control handles and attach
    // wrappers here. The base does nothing.
    virtual void OnAttach(HWND window);

    // The procedure handed to the system for modal dialogs.
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // On a double-byte system (SM_DBCSENABLED), a dialog whose font is "MS
    // Sans Serif" or "Helv" gets the default GUI font (else the system font)
    // at the template's point size (at the stock font's own height for 8
    // points); the font is sent to the dialog and returned (the caller owns
    // it). Null otherwise or when it cannot be made.
    static HFONT CreateSubstituteFont(HWND dialog);

    HWND GetHwnd() const { return m_hWnd; }
    // After DoModal: the dialog did not end by its own end but because a
    // dialog around it on its thread ended or the thread's quit came (its
    // result is the code of that end).
    bool EndedFromOutside() const { return m_bEndedFromOutside; }
    // After DoModal: the dialog's window was made (it reached WM_INITDIALOG).
    // False when it could not be created, or was not created because a
    // dialog around it had ended or the thread is ending: nothing was shown.
    bool WasMade() const { return m_bMade; }
    HINSTANCE GetTemplateModule() const { return m_hTemplateModule; }
    int GetTemplateId() const { return m_nTemplateId; }
    // Null before WM_INITDIALOG and after WM_DESTROY.
    HFONT GetSubstituteFont() const { return m_substituteFont.Get(); }

    // Before DoModal: the module of the template (null: the resource
    // library) and the owner window (may be null).
    void SetTemplateModule(HINSTANCE module) { m_hTemplateModule = module; }
    void SetOwner(HWND owner) { m_hOwner = owner; }
    HWND GetOwner() const { return m_hOwner; }

protected:
    // The handlers DialogProc calls, one a message, with the message's
    // parameters taken apart; each returns what the dialog procedure
    // answers. The base's answer 0 (not handled) to every message.
    virtual BOOL OnInitDialog() { return FALSE; }
    virtual INT_PTR OnCommand(WORD, WORD, HWND) { return 0; }
    virtual INT_PTR OnNotify(NMHDR*) { return 0; }
    virtual INT_PTR OnTimer(UINT_PTR) { return 0; }
    virtual INT_PTR OnClose() { return 0; }
    virtual INT_PTR OnDestroy() { return 0; }
    virtual INT_PTR OnPaint() { return 0; }
    virtual INT_PTR OnDrawItem(UINT, DRAWITEMSTRUCT*) { return 0; }
    virtual INT_PTR OnCtlColorDlg(HDC, HWND) { return 0; }
    virtual INT_PTR OnCtlColorStatic(HDC, HWND) { return 0; }
    virtual INT_PTR OnMove(int, int) { return 0; }
    virtual INT_PTR OnMoving(RECT*) { return 0; }
    virtual INT_PTR OnSize(WPARAM, int, int) { return 0; }
    virtual INT_PTR OnWindowPosChanging(WINDOWPOS*) { return 0; }
    virtual INT_PTR OnEnterSizeMove() { return 0; }
    virtual INT_PTR OnExitSizeMove() { return 0; }
    virtual INT_PTR OnActivate(WPARAM, HWND) { return 0; }
    virtual INT_PTR OnQueryNewPalette() { return 0; }
    virtual INT_PTR OnSysCommand(WPARAM, LPARAM) { return 0; }
    virtual INT_PTR OnCopyData(HWND, COPYDATASTRUCT*) { return 0; }
    virtual INT_PTR OnEndSession(BOOL, LPARAM) { return 0; }
    virtual INT_PTR OnPowerBroadcast(WPARAM, LPARAM) { return 0; }
    virtual INT_PTR OnHelpInfo(HELPINFO*) { return 0; }
    virtual INT_PTR OnContextMenu(HWND, int, int) { return 0; }
    // Every other message: the package's own (WM_USER and up) and the
    // system's that no handler above takes.
    virtual INT_PTR OnMessage(UINT, WPARAM, LPARAM) { return 0; }

    // The steps of both static procedures; positionFlags are the flags of
    // the centring SetWindowPos.
    static INT_PTR RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT positionFlags);
    // The start of either DoModal: the last run's outcome (EndedFromOutside,
    // WasMade) forgotten and a null template module filled with the resource
    // library; false, written to trace, when there is no template id or no
    // module.
    bool BeginRun(CTraceScope& trace);

    HWND m_hWnd;                 // the dialog (not owned): from WM_INITDIALOG to the end of DoModal
    HINSTANCE m_hTemplateModule; // not owned
    HWND m_hOwner;               // not owned
    int m_nTemplateId;           // used as a 16-bit resource id
    CGdiObject<HFONT> m_substituteFont; // WM_INITDIALOG to WM_DESTROY
    // Steps of WM_INITDIALOG that a derived constructor may leave out or
    // change: the settings dialogs and the wait dialog keep their template's
    // font, the wait dialog its template's place, and the settings dialogs
    // are centred without activation.
    bool m_bSubstituteFont;
    bool m_bCentre;
    UINT m_uExtraPositionFlags; // added to the centring's flags
    CDialogRun* m_pRun;         // not owned: the run of DoModal while it runs
    bool m_bEndedFromOutside;   // of the last DoModal
    bool m_bMade;               // of the last DoModal
};
