#pragma once
// The warning shown when the cartridge-chip check flags cartridges as not
// genuine: it names the flagged cartridges and asks whether to go on. One
// dialog in four variants, chosen by the region table (ZunaRegion.h); each
// variant has a template and a block of strings of the language resource
// library of its own, so a country's texts, icon, colours and fonts come
// from that library alone. The third and fourth variants add a text line,
// the fourth a purchase-link button.
//
// Strings of a variant's block B (all optional; the caption and the texts
// are set even when empty):
//   B+0, B+2, B+3, B+4 (B+5)  texts of the title label and the text labels
//   B+10   icon size, hexadecimal: width in the upper 16 bits, height in the lower
//   B+11   background colour of the dialog and its labels, hexadecimal 0x00BBGGRR
//   help file name (relative to the driver's install folder) and icon position
//          (hexadecimal: x upper, y lower, client pixels): the variant's own
//          strings (ZunaWarnVariant)
//   B+100 + 10 n to B+103 + 10 n  point size, weight (decimal), face name, text
//          colour (hexadecimal) of the title (n 0), the cartridge lines (1) and
//          the text labels (2 to 5)
// Hexadecimal strings allow leading blanks and a 0x prefix; reading stops at
// the first other character.
#include "DialogBase.h"
#include "StaticLabel.h"
#include "CtrlWnd.h"
#include "UniqueHandle.h"
#include "WideString.h"
#include "ZunaSlots.h"

class CProgressMeter;

// One variant's template and strings.
struct ZunaWarnVariant
{
    LPCWSTR pszClassName; // the name its traces carry
    int nTemplateId;
    UINT uStringBlock;
    UINT uHelpFileString;
    UINT uIconPositionString;
    bool bExtraLabel; // text label IDC_ZUNAWARN_TEXT4
    bool bBuyButton;  // the purchase-link button
};
constexpr int kZunaWarnVariantCount = 4;
// Index 0 is the default variant; 1 to 3 are the region table's variants.
extern const ZunaWarnVariant ZunaWarnVariants[kZunaWarnVariantCount];

// Results of the warning besides IDOK (go on) and IDCANCEL (Cancel or closed).
constexpr int kZunaWarnJobChanged = 16; // the job's state changed, or its wait was already over

class CZunaFY06WrDlg : public CDialogBase
{
public:
    // variant: 0 to 3 (any other value: 0).
    explicit CZunaFY06WrDlg(int variant = 0);
    ~CZunaFY06WrDlg() override;

    // Before DoModal. notify: gets a re-posted WM_PROGRESSIF_WAIT; helpFlag 1
    // lets the help button show when the help file exists; flags: 1 for each
    // flagged slot; meter (not owned, may be null): while the dialog is open
    // it is the meter's notice window, and a change of the job ends it.
    void SetNotifyWindow(HWND notify) { m_hNotify = notify; }
    void SetHelpFlag(int helpFlag) { m_nHelpFlag = helpFlag; }
    void SetFlags(const int flags[kZunaSlotCount]);
    void SetProgressMeter(CProgressMeter* meter) { m_pMeter = meter; }
    // The printer whose cartridges are named and the driver key
    // ("...\\IKW3\\Driver\\" + driver) whose "InstallPath" holds the help file.
    void SetPrinterNames(LPCWSTR printer, LPCWSTR driverKey);

    // IDOK, IDCANCEL, kZunaWarnJobChanged (also when the warning was ended
    // from outside: the window it belongs to or the thread ended), or -1
    // when the template cannot be loaded or no resource library is loaded.
    // The meter gets its notice window back on every path.
    INT_PTR DoModal() override;

    void OnAttach(HWND window) override;

    int Variant() const { return m_nVariant; }
    // What the last run found (for its callers' traces and tests).
    const CWideString& HelpFilePath() const { return m_strHelpFile; }
    const CWideString& CartridgeName(int line) const { return m_strCartridge[line & 3]; }

private:
    static constexpr int kMaxTextLabels = 4;
    static constexpr int kAttributeGroups = 2 + kMaxTextLabels; // title, lines, text labels

    BOOL OnInitDialog() override;
    // OK, cancel, help and how to buy.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    INT_PTR OnClose() override;
    INT_PTR OnCtlColorDlg(HDC dc, HWND dialog) override;
    INT_PTR OnCtlColorStatic(HDC dc, HWND control) override;
    // The meter's notices: the job changed.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void MakeMsgString();
    void ShowControls();
    void SetControlAttributes();
    // Font and text colour of the labels of one group from its four strings.
    void ApplyGroupAttributes(int group, CStaticLabel* const* labels, int count);
    INT_PTR OnPaint() override;
    void OnHelp();
    void OnHowToBuyBtn();
    void End(int code);
    // The meter's notice window back to the one before, once.
    void GiveNoticesBack();
    // The label of a control of this dialog, null for any other window.
    CStaticLabel* LabelOf(HWND control);
    int TextLabelCount() const { return m_variant.bExtraLabel ? kMaxTextLabels : kMaxTextLabels - 1; }
    CWideString ScopeName(LPCWSTR operation) const;

    int m_nVariant;
    const ZunaWarnVariant& m_variant;

    HWND m_hNotify = nullptr; // not owned
    CWideString m_strPrinter;
    CWideString m_strDriverKey;
    int m_nHelpFlag = 0;
    int m_flags[kZunaSlotCount] = {};
    HWND m_hSavedNotice = nullptr;      // the meter's notice window before this dialog, not owned
    bool m_bNoticeTaken = false;        // this dialog is the meter's notice window
    CProgressMeter* m_pMeter = nullptr; // not owned

    CStaticLabel m_title;
    CStaticLabel m_second;
    CStaticLabel m_lines[kZunaSlotCount];
    CStaticLabel m_texts[kMaxTextLabels];
    CCtrlWnd m_ok, m_cancel, m_help, m_buy;

    CWideString m_strTitle;
    CWideString m_strCartridge[kZunaSlotCount];
    CWideString m_strTexts[kMaxTextLabels];
    int m_bAttributesApplied = 0;
    CWideString m_strHelpFile;
    CGdiObject<HBRUSH> m_backBrush;
    int m_nIconId = 0;
    int m_nIconX = 10, m_nIconY = 10, m_nIconWidth = 32, m_nIconHeight = 32;
    HMODULE m_hIconModule = nullptr; // not owned
    CWideString m_strBuyLink;
};

// The warning of a region variant: the variant's own template when the
// language resource library holds it (variants 1 to 3), else, and when that
// dialog cannot be shown, the default variant. printer and driverKey as for
// SetPrinterNames. Returns the dialog's result.
INT_PTR ShowZunaWarning(int variant, HWND notify, int helpFlag, const int flags[kZunaSlotCount], CProgressMeter* meter,
                        LPCWSTR printer, LPCWSTR driverKey);

// "IDOK", "IDCANCEL" or "OtherID", for the callers' traces of the result.
LPCWSTR ZunaWarnResultName(INT_PTR result);
