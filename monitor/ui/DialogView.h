#pragma once
// The status window's view: its six panes, the ink information dialog and
// the layout. A dialog type decides which panes show and which are enabled;
// the visible panes are stacked from the client top in the order status
// message, job progress, support, ink, buttons, tips, and the window takes
// their height. The view also keeps the captions of the main and sub buttons
// (the conditions of the status row), the window's title and the system
// menu's close and minimise items.
#include "ButtonView.h"
#include "InkInfoDlg.h"
#include "InkTankView.h"
#include "JobProgressView.h"
#include "StatusMessageView.h"
#include "SupportView.h"
#include "TipView.h"
#include "PrinterStatus.h"
#include "ProgressInfo.h"
#include <memory>

// Dialog types of the status window.
enum EDialogType
{
    IKW_DLGTYPE_POPUP = 1,        // a status pop-up with its buttons
    IKW_DLGTYPE_DETAIL = 2,       // the detail window
    IKW_DLGTYPE_PROGRESS = 3,     // job progress
    IKW_DLGTYPE_HIDEPROGRESS = 4, // hidden while jobs remain
};

class CDialogView : public CObjectBase
{
public:
    static constexpr int kPaneCount = 6;
    // Main condition of a window without an action for its main button.
    static constexpr int kConditionNone = 1600;

    CDialogView();
    ~CDialogView() override;
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    // Initialises every pane in pane order (0 at the first that fails), then
    // shows the tips as the user's "DisplayTips" (under the thread's printer information's
    // CurrentUserKey, 1 when missing) says; main condition 1600, sub 0. 1.
    int Initialize(HWND window, HMODULE module, const ViewInitData* data);
    // Every pane's Terminate in pane order (before the window goes).
    void Terminate();
    // Every pane shows the status and the progress copy (either may be null);
    // then the button captions of the pop-up and detail types, or the done
    // percentage in the title of a minimised progress window. Nothing is done
    // when the status and the job are the same as at the last call and
    // neither the type, the window's minimised state nor a pane changed
    // through the view meanwhile: the panes show them already. 1.
    int SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress);
    // Lays the window out for a type (1 to 4; others as 2), stacks the panes
    // and shows the window as the type does. Returns the previous type.
    int ChangeDialogType(int type);
    // Stacks the visible panes from the client top and fits the window's
    // height to them.
    void ChangeDialogSize();
    // While showing is allowed: type 3 shown without activation and raised,
    // type 4 hidden, others shown and brought to the foreground. 0: the
    // current type.
    void ShowByType(int type = 0);
    // Type 3: the printer name, " - " and the port name; others: string 1100,
    // " : " and the printer name (the port name when there is none). Names of
    // the thread's printer information (CurrentBaseInfo).
    CWideString GetTitle() const;

    // The stop and pause buttons disabled, their visibility kept.
    void DisableStopButton();
    void DisablePauseButton();
    // The window's request to disable (0) or enable (1) the main button
    // (IDOK), the sub button, or a job button (stop, pause, cancel); 1 when a
    // pane has that button, else 0 (ButtonView.h, JobProgressView.h). The
    // close item follows the main button's hold in the button types.
    int EnableButton(int id, int enable);
    // WM_DRAWITEM of the window, to every pane.
    void OnDrawItem(int id, const DRAWITEMSTRUCT* item);

    // What the window found: the ".HTM" file type and a support target.
    void SetSupportFlags(int htmExists, int targetFound);
    // The buy-now buttons may be shown; their caption.
    void SetBuyNowFlag(int flag);
    void SetBuyButtonText(LPCWSTR text);
    // 0 while the window is being rebuilt (nothing is shown), then 1.
    void SetShowAllowed(int flag) { m_bShowAllowed = flag ? 1 : 0; }
    int GetShowAllowed() const { return m_bShowAllowed; }

    // The remaining-ink text of the ink pane, found by the window outside a
    // status: the next status is shown in full again, so that one without
    // levels clears it as before.
    void SetRemainText(LPCWSTR text);

    HWND GetWindow() const { return m_hWnd; }
    int GetDialogType() const { return m_nType; }
    int GetMainCondition() const { return m_nMainCondition; }
    int GetSubCondition() const { return m_nSubCondition; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    CInkInfoDlg& InkInfoDialog() { return m_inkInfo; }
    CStatusMessageView& StatusMessage() { return m_message; }
    CJobProgressView& JobProgress() { return m_job; }
    CInkTankView& InkTank() { return m_ink; }
    CTipView& Tips() { return m_tips; }
    CSupportView& Support() { return m_support; }
    CButtonView& Buttons() { return m_buttons; }
    // Panes in stacking order: status message, job progress, support, ink,
    // buttons, tips.
    CViewPart* Pane(int index) const { return index >= 0 && index < kPaneCount ? m_panes[index] : nullptr; }

private:
    // Close item and minimise item and box for the button types (1, 2) or
    // the progress types.
    void SetSystemMenu(bool buttonTypes) const;
    void EnableCloseItem(bool enable) const;
    // In the button types the window closes when its main button offers no
    // action, or while the main button is held (it cannot act): never is
    // the user left without a way out.
    bool CloseAllowed() const;
    // True when the panes show this status and job already; else they are
    // remembered as what the panes are about to show.
    bool ShowsAlready(const CPrinterStatus* status, CProgressInfo* progress);
    // The panes changed otherwise: the next status is shown whatever it is.
    void ForgetShown() { m_bShownValid = false; }

    CInkInfoDlg m_inkInfo;
    CStatusMessageView m_message;
    CJobProgressView m_job;
    CInkTankView m_ink;
    CTipView m_tips;
    CSupportView m_support;
    CButtonView m_buttons;
    CViewPart* m_panes[kPaneCount];
    HWND m_hWnd;       // the status window, not owned
    HMODULE m_hModule; // not owned
    int m_bShowAllowed;
    int m_nType;
    int m_nWidth;
    int m_nHeight;
    int m_nMainCondition;
    int m_nSubCondition;
    // What the panes show since the last status update that reached them.
    bool m_bShownValid;
    std::unique_ptr<CPrinterStatus> m_pShownStatus; // owned copy; null: no status
    int m_bShownJob;
    PMJobInfo m_shownJob;
    int m_nShownType;
    bool m_bShownIconic;
};
