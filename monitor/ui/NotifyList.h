#pragma once
// The notification list of the monitoring settings dialog: a report view
// with one row per notification (its text, an on/off picture and the
// matching on/off text in the second column), single selection and no sort
// header. Clicking a row on its picture or text, or pressing the space bar,
// switches the row. Does not own the list window; the list owns its image
// list.
#include "WideString.h"
#include <windows.h>
#include <commctrl.h>

class CNotifyList
{
public:
    // Bitmap strip of the on/off pictures: 16 pixels per picture, picture 0
    // off, 1 on, this colour transparent.
    static constexpr UINT kStripId = 400;
    static constexpr COLORREF kStripMask = 0x800000;

    CNotifyList() = default;
    CNotifyList(const CNotifyList&) = delete;
    CNotifyList& operator=(const CNotifyList&) = delete;

    // Sets the list up: style, the pictures of bitmaps, two columns with the
    // header texts. On and off are the texts of the second column.
    void Attach(HWND list, HMODULE bitmaps, LPCWSTR firstHeader, LPCWSTR secondHeader, LPCWSTR onText, LPCWSTR offText);
    HWND Handle() const { return m_hList; }

    // Appends a row; its index, -1 on failure.
    int AddRow(LPCWSTR text, bool on, int id);
    int RowCount() const;
    // The row's notification id (its item data) and state; 0 and false for
    // a row that does not exist.
    int RowId(int row) const;
    bool IsOn(int row) const;
    void SetOn(int row, bool on);
    void Toggle(int row);

    // Handles the list's notifications (click, space bar); true when handled.
    bool OnNotify(const NMHDR* header);

    // Gives the columns their widths: the second the widest of the on/off
    // texts and its header plus the width of "HH", the first the widest of
    // its header and the rows' texts with their picture, plus "HH"; spare
    // width is split evenly, too little goes off the first.
    void FitColumns();
    // Sorts with a comparison that always answers 1.
    void Sort();

private:
    int TextWidth(HDC dc, LPCWSTR text) const;

    HWND m_hList = nullptr; // not owned
    CWideString m_strFirstHeader;
    CWideString m_strSecondHeader;
    CWideString m_strOn;
    CWideString m_strOff;
};
