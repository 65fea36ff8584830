#pragma once
// A pane of the status window: one band of the window's controls that is
// enabled, shown, moved and filled as a whole. The status window's view
// container (DialogView.h) owns six of them and stacks the visible ones from
// top to bottom, in an order that differs from the bands' order in the
// template; a pane therefore moves its controls by offsets from where they
// are.
//
// Positions are client coordinates of the status window. The template marks
// the top of each band with a hidden marker control; a pane reaches from its
// marker's top to the next band's marker, measured once at Initialize (the
// markers are hidden then and never move).
//
// Every operation skips a control that the template lacks (null handle).
#include "AnimBitmap.h"
#include "ObjectBase.h"
#include "OwnerDrawButton.h"
#include "WideString.h"
#include <windows.h>

class CPrinterStatus;
class CProgressInfo;

// What every pane gets at Initialize besides the window and the module.
struct ViewInitData
{
    LPCWSTR pszDataFile; // the model data file
    LPCWSTR pszModelId;
};

class CViewPart : public CObjectBase
{
public:
    CViewPart();
    ~CViewPart() override;
    CViewPart(const CViewPart&) = delete;
    CViewPart& operator=(const CViewPart&) = delete;

    // Keeps the window and the module (the resource library, whose strings
    // and, without a bitmap library, pictures the pane shows). 1; panes
    // answer 0 when the template lacks what they cannot do without.
    virtual int Initialize(HWND dialog, HMODULE module, const ViewInitData* data);
    // Before the window goes: stops what runs on its own (timers, animations).
    virtual void Terminate();
    virtual int IsEnabled() const;
    // Stores the flag; the old one.
    virtual int SetEnabled(int flag);
    virtual int IsVisible() const;
    virtual int SetVisible(int flag);
    // 1 when the pane gave one of its controls the focus.
    virtual int SetFocus();
    // The pane's width and height (the rectangle measured at Initialize).
    virtual void GetSize(int* width, int* height);
    // Puts the pane's top-left corner at (x, y): every control of the pane
    // moves by the offset from the pane's current position.
    virtual void Move(int x, int y);
    // Shows what the status and the progress copy (either may be null) say.
    virtual int SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress);
    // WM_DRAWITEM of the window for a control of the pane.
    virtual void OnDrawItem(int id, const DRAWITEMSTRUCT* item);
    // Moves one control by (dx, dy), size and z-order kept.
    virtual void MoveChild(HWND control, int dx, int dy);

    HWND GetDialog() const { return m_hDlg; }
    // The pane's rectangle as measured and its current position.
    int GetTop() const { return m_nTop; }
    int GetBottom() const { return m_nBottom; }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }

protected:
    HWND Item(int id) const { return m_hDlg ? GetDlgItem(m_hDlg, id) : nullptr; }
    // Top of a control in client coordinates; false when it is missing.
    bool ControlTop(int id, int* top) const;
    // The client area's height; 0 when it cannot be read.
    int ClientHeight() const;
    // The rectangle from top to bottom across the client area; the current
    // position becomes its top-left corner.
    void SetPaneRect(int top, int bottom);
    // Measures the pane from the top of marker topId (-1: the client top) to
    // the top of marker bottomId (-1: the client bottom) and hides both
    // markers; false when a marker is missing.
    bool MeasureBand(int topId, int bottomId);
    void HideMarker(int id) const;
    // Moves the controls by the offset from the current position to (x, y)
    // and takes (x, y) as the current position.
    void MoveControls(const int* ids, int count, int x, int y);
    // Show or hide, enable or disable a control of the pane.
    void ShowItem(int id, bool show) const;
    void EnableItem(int id, bool enable) const;
    // Sets a control's text unless it shows that text already.
    void SetItemText(int id, LPCWSTR text) const;
    // The text of a string of the pane's module; empty when it is missing.
    CWideString LoadText(UINT id) const;
    // A picture control of the pane on the window's white: the extent
    // copied from its bitmaps, and the bitmap shown (0: none yet).
    void AttachPicture(CAnimBitmap& picture, int id, int width, int height, int bitmapId) const;
    // The buy-now button: bold caption (string 31299) on the highlight colour.
    void AttachBuyNowButton(COwnerDrawButton& button, int id) const;
    // A small icon (bitmap library, else the resource library) in an icon
    // control of the pane.
    void SetSmallIcon(int id, int iconId) const;

    HWND m_hDlg; // the status window, not owned
    int m_bEnabled;
    int m_bVisible;
    HMODULE m_hModule; // the resource library, not owned
    int m_nLeft;
    int m_nTop;
    int m_nRight;
    int m_nBottom;
    int m_nX; // current position
    int m_nY;
};

// Number of elements of a constant array.
template <class T, int N>
constexpr int CountOf(const T (&)[N])
{
    return N;
}
