#pragma once
// The paged trouble-shooting guide that the status window offers for a
// status whose trouble-shooting record names a page of the resource library.
// The page table is a custom resource of the resource library (RT_RCDATA),
// little-endian 16-bit words:
//   count N; then per page: text string id, picture count (0: none), first
//   picture id (the pictures are first .. first + count - 1 of the bitmap
//   library), flags (kTsPage*); then the dialog title, a zero-terminated text
//   in the system's ANSI code page.
// A table with no pages, or whose page rows run past the end of the
// resource, counts as missing: the guide closes at once. The title is read
// only within the resource (a title without its terminator ends there).
#include "AnimBitmap.h"
#include "CtrlWnd.h"
#include "DialogBase.h"
#include "WideString.h"
#include <vector>

// Page flags.
enum : WORD
{
    kTsPageLast = 1,  // the finish button ends the guide here
    kTsPageNext = 2,  // next allowed
    kTsPageBack = 4,  // back allowed
    kTsPageClose = 8, // close button shown
};

struct TroubleShootPage
{
    WORD wTextId;
    WORD wPictureCount;
    WORD wFirstPicture;
    WORD wFlags;
};

struct TroubleShootTable
{
    std::vector<TroubleShootPage> pages;
    CWideString title;
};

// Reads a page table of size bytes. False (table emptied) for a table of no
// pages or page rows past the end; null data counts as size 0.
bool ParseTroubleShootTable(const void* data, DWORD size, TroubleShootTable& table);

// What the buttons of a page look like.
struct TroubleShootButtons
{
    bool closeShown;  // close (234) shown and enabled, else hidden
    bool backEnabled; // back (232)
    bool nextShown;   // next (233)
    bool nextEnabled;
    bool finishShown;  // finish (1) shown and enabled, else hidden
    int defaultButton; // the default push button: IDC_TS_FINISH, IDC_TS_NEXT, or 0 (as it was)
    int focus;         // the control activated and focused, 0 none
    bool plainOthers;  // close, back and finish made plain push buttons
};

// The buttons of a page with these flags at page index (0 = first). Next
// wins over finish; a first page whose next button is shown makes next the
// default and focuses it when it is enabled (a page that shows only finish
// keeps finish as default and focus).
TroubleShootButtons GetTroubleShootButtons(WORD flags, int pageIndex);

class CTroubleShootDlg : public CDialogBase
{
public:
    CTroubleShootDlg();
    ~CTroubleShootDlg() override;

    using CDialogBase::DoModal;
    void OnAttach(HWND window) override;
    // Runs the guide on the page table resource (a resource of the template
    // module, the resource library); IDOK when it ends, -1 when it could not
    // be shown.
    virtual INT_PTR DoModal(HRSRC resource);
    // Ends the guide (IDOK).
    virtual void End();
    // Reads the table (a missing one ends the guide at once), sets the title
    // and shows page 0.
    BOOL OnInitDialog() override;
    // Back, next, close and finish.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    INT_PTR OnClose() override;
    INT_PTR OnDestroy() override;

    int GetPageIndex() const { return m_nPage; }
    int GetPageCount() const { return static_cast<int>(m_table.pages.size()); }
    const CWideString& GetTitle() const { return m_table.title; }
    const CAnimBitmap& GetPicture() const { return m_picture; }

    // Size of the picture frame.
    static constexpr int kPictureWidth = 160;
    static constexpr int kPictureHeight = 120;

protected:
    void ShowPage();
    void ApplyButtons(const TroubleShootButtons& buttons);

    CAnimBitmap m_picture;
    CCtrlWnd m_finish;
    CCtrlWnd m_back;
    CCtrlWnd m_next;
    CCtrlWnd m_close;
    TroubleShootTable m_table;
    int m_nPage;
    HRSRC m_hResource; // not owned
};
