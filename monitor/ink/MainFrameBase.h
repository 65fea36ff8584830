#pragma once
// The ink-package pop-up's dialogs: ink::CMainFrame (variant 1, template 120)
// and ink::CMainFrame2 (variant 2, template 129, with the button that opens
// the ordering service's address), both on ink::CMainFrameBase, which does
// all but choosing the picture. Modeless with a loop of their own; their
// templates and texts come from the resource library and the package
// pictures from the bitmap library that CallPackagePopUp installs as the
// default modules for the pop-up's lifetime.
#include "CtrlWnd.h"
#include "ModelessDlgBase.h"
#include "WideString.h"

// What CallPackagePopUp hands the pop-up.
struct PackagePopUpParams
{
    CWideString printer;
    CWideString driver;
    CWideString port;
    CWideString inkNumber; // names the ink's "PopupInk" key
    CWideString state;     // "Low", "Low2" or "End"
    CWideString modelId;   // driver value ModelID
    CWideString siteNo;    // variant 2
    CWideString urlFormat; // variant 2: string 31139
    CWideString targetKey; // the printer's per-user entry below HKEY_CURRENT_USER
};

namespace ink {

class CMainFrameBase : public CModelessDlgBase
{
public:
    // variant2: the pop-up of template 129 with its address button.
    CMainFrameBase(int templateId, bool variant2, const PackagePopUpParams& params);
    ~CMainFrameBase() override;

    // The print, close and "no more" buttons.
    void OnAttach(HWND window) override;
    BOOL PreTranslateMessage(MSG* message) override;
    // Selects the picture (SelectInkInfo) and shows the pop-up (ShowPopUp).
    BOOL OnInitDialog() override;
    // The handlers below also give their message to DefWindowProcW and
    // answer TRUE.
    INT_PTR OnPaint() override;
    // Close (also IDOK, IDCANCEL), print and, variant 2, open the address.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    INT_PTR OnDrawItem(UINT id, DRAWITEMSTRUCT* item) override;
    // The variant's picture (and text) for the ink; false when it cannot be
    // had.
    virtual bool SelectInkInfo() = 0;
    // Saves "IsPopup" = 1 in the ink's key when the box is ticked, then ends
    // with IDOK.
    virtual void OnOK();
    // Ends with IDCANCEL (the dialog procedures do not call it).
    virtual void OnCancel();
    // Draws the package picture into its owner-drawn control (31143).
    virtual void DrawItem(const DRAWITEMSTRUCT* item);

    // Prints the package picture on the printer (dialog: the pop-up, whose
    // caption names the document and whose picture control gives the
    // screen's resolution). Failures are traced only.
    void OnPrintImageType1_2(HWND dialog);

    // The ink's key below HKEY_CURRENT_USER: target key + "\IC_JP\PopupInk" +
    // ink number.
    CWideString InkKeyPath() const;

    const CWideString& GetState() const { return m_strState; }
    const CWideString& GetInkText() const { return m_strInkText; }
    WORD GetBitmapId() const { return m_wBitmapId; }
    int GetPictureX() const { return m_nPictureX; }
    int GetPictureY() const { return m_nPictureY; }

protected:
    // The ink's colour code ("Color", "BK" when missing); false when the
    // ink's key does not open.
    bool ReadInkColor(CWideString& color) const;
    // Variant 2: picture and package text from the ink table of the
    // resource library; false when the table cannot be read.
    bool SelectFromInkTable(int inkNumber);
    // Caption and control texts from the resource library; false when one
    // is missing.
    bool SetTexts();
    // The rest of both variants' OnInitDialog once the picture is selected
    // (selected false: it could not be): sets the texts, disables the print
    // button for an ink that is out and shows the pop-up; when the selection
    // or a text failed, ends the pop-up with 2 and gives FALSE.
    BOOL ShowPopUp(bool selected);
    // Print, with the pop-up's buttons disabled while the confirmation and
    // the print run.
    void OnPrintImage();
    // Variant 2: opens the ordering service's address for the package.
    void OpenAddress();

    CWideString m_strPrinter;
    CWideString m_strDriver;
    CWideString m_strPort;
    CWideString m_strInkNumber;
    CWideString m_strState;
    CWideString m_strModelId;
    CWideString m_strSiteNo;
    CWideString m_strUrlFormat;
    CWideString m_strInkText;
    WORD m_wBitmapId;
    int m_nPictureY;
    int m_nPictureX;
    CWideString m_strTargetKey;
    const bool m_bVariant2;
    CCtrlWnd m_print;
    CCtrlWnd m_close;
    CCtrlWnd m_noMore;
};

} // namespace ink
