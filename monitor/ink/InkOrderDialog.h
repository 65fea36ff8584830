#pragma once
// The ink-order dialog: tells the user which cartridges are low or empty
// (ink meters, cartridge names, the main message, the remaining-ink gauge or
// a level bar) and offers three buttons: buy now (opens the ordering address
// after the user confirmed; the dialog stays), remind me later (the next
// offer comes at the next border) and cancel (no more offers until the
// status window clears the flag). Its template (140), texts and icons come
// from the printer's resource library, which the launch loads for the
// dialog, and its picture from the bitmap library. Modeless with a loop of
// its own; the caller's thread runs it.
#include "AnimBitmap.h"
#include "IconLevelBar.h"
#include "InkOrderInfo.h"
#include "ModelessDlgBase.h"
#include "OwnerDrawButton.h"
#include "SectorGraph.h"
#include "SimpleLabel.h"
#include "StaticLabel.h"

class CPrinterStatus;

// Runs the dialog for an order record with the resource library module:
// registers the control classes there, makes the record's printer the one of
// the thread's printer information (CurrentBaseInfo), installs the resource library (templates and strings) and the
// model's bitmap library as the default modules for the dialog's life (both
// put back, the classes removed and the bitmap library freed on every path).
// The dialog's result (2 for remind me later, cancel and close); 2 without a
// module or record, or when the model cannot be filled; -1 when the dialog
// could not be made (nothing was shown).
int ExpInkOrderDoModal(HMODULE resource, const InkOrderDlgInfo* info);

class CInkOrderDialog : public CModelessDlgBase
{
public:
    // templateId: the template of the resource library (tests give others).
    explicit CInkOrderDialog(int templateId = 140);
    ~CInkOrderDialog() override;

    BOOL OnInitDialog() override;

    // True when the printer's device ID names the model's model ID (case of
    // ASCII letters ignored); false without a model ID or device ID, or
    // when the communication library is not enabled.
    bool CheckModelID(LPCWSTR printer) const;

    CInkOrderInfo& Info() { return m_info; }
    const CInkOrderInfo& Info() const { return m_info; }
    // Whether the data (levels and notification codes) were there or read
    // from the printer when the dialog opened.
    bool IsDataPresent() const { return m_bDataPresent; }
    // The module the dialog's strings, meters and gauge use (the template's).
    HMODULE ResourceModule() const;
    const CSectorGraph& Gauge() const { return m_gauge; }

    // The enabled states of buy now, remind me later and cancel for an order
    // type (all false for a type outside 3 to 7).
    static void ButtonStates(int orderType, bool states[3]);

private:
    void OnBuyNowBtn();
    void OnRemindLater();
    void OnCancel();
    // "IoEnablePopup" of the printer's entry from the check box, when the
    // dialog has one.
    void SaveCheckBox();
    void DoLayout();
    void SetMeterLevels();
    // Reads the printer's status; true when it gave four inks.
    bool ReadStatus();
    // Ink codes, cartridge texts, notification codes and levels from a
    // status; true when it holds exactly four inks with colour numbers.
    bool TakeStatus(const CPrinterStatus& status);
    // Buy now, remind me later, cancel.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    INT_PTR OnClose() override;
    INT_PTR OnDrawItem(UINT id, DRAWITEMSTRUCT* item) override;
    INT_PTR OnCtlColorDlg(HDC dc, HWND dialog) override;
    // White statics on the white dialog.
    INT_PTR OnCtlColorStatic(HDC dc, HWND control) override;
    void SetItemText(int id, LPCWSTR text) const;

    CInkOrderInfo m_info;
    int m_nDetailFlags[kInkOrderInks] = {};
    CSectorGraph m_gauge;
    CSimpleLabel m_label31003;
    CSimpleLabel m_label31004;
    CIconLevelBar m_levelBar;
    CAnimBitmap m_picture;
    CStaticLabel m_heading;
    COwnerDrawButton m_buyButton;
    bool m_bDataPresent = false;
};
