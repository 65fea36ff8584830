#pragma once
// The tray-icon choice of the monitoring settings dialog: a list view in icon
// view, subclassed, showing the three tray icons (32 x 32) of which one is
// chosen. While the tray icon is switched on the icons stand spread across
// the list on the window colour; while it is off the list is empty and its
// background lies halfway between the window and button-face colours. After
// the list's own painting every icon is framed by five rectangles: around the
// chosen one in the highlight colour (the three inner ones only while the
// list has the focus), around the others in the window colour. Does not own
// the list window; owns its image list.
#include "ImageListHandle.h"
#include <windows.h>
#include <commctrl.h>

class CIconChoiceList
{
public:
    // Icon ids in the bitmap library, in the order of their image indices.
    static constexpr UINT kFirstIconId = 700;
    static constexpr int kIconCount = 3;
    static constexpr int kIconSize = 32;

    CIconChoiceList() = default;
    // Gives the list its own procedure back.
    ~CIconChoiceList();
    CIconChoiceList(const CIconChoiceList&) = delete;
    CIconChoiceList& operator=(const CIconChoiceList&) = delete;

    // Subclasses list (this object in its user data) and loads the icons
    // from icons. False when the list cannot be subclassed.
    bool Attach(HWND list, HMODULE icons);
    HWND Handle() const { return m_hList; }

    // Fills the list with the icons, chosen one selected (on), or empties it
    // (off), and sets the background to match.
    void SetState(bool on, int chosen);
    bool IsOn() const { return m_bOn; }
    int Chosen() const { return m_nChosen; }
    void SetChosen(int chosen) { m_nChosen = chosen; }

    // The focus flag, and a repaint.
    void SetFocusFlag(bool focus);
    bool HasFocusFlag() const { return m_bFocus; }

    // The image index of a row; -1 when it does not exist.
    int ImageOf(int row) const;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Arrange();
    void PaintFrames(HDC dc);

    HWND m_hList = nullptr;          // not owned
    WNDPROC m_pfnPrevious = nullptr; // the list's own procedure
    // Given with LVS_SHAREIMAGELISTS: the list does not destroy it.
    CImageListHandle m_hImages;
    bool m_bOn = false;
    int m_nChosen = 0;
    bool m_bFocus = false;
    bool m_bArrangePending = false; // arrange again before the next paint
};
