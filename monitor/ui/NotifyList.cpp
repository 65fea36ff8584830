/*
 * Drives a two-column report list of notification switches. Each row carries an id in its item
 * data, a name in column 0, and an on/off state held as its image index (1 on, 0 off), with the on
 * or off text in column 1. Attach sets the styles, image strip and headers. AddRow, SetOn and
 * Toggle keep the image and the text in step. OnNotify toggles a row clicked on its picture or
 * label, and every selected row on Space. FitColumns sizes both columns from their texts and the
 * client width.
 */
#include "NotifyList.h"
#include "GdiScope.h"
#include <algorithm>

namespace {

// The strip is cut into pictures of this width, and FitColumns adds it to each name's width.
constexpr int kPictureWidth = 16;

// Comparer that ranks every first item after the second.
int CALLBACK AlwaysAfter(LPARAM, LPARAM, LPARAM)
{
    return 1;
}

} // namespace

void CNotifyList::Attach(HWND list, HMODULE bitmaps, LPCWSTR firstHeader, LPCWSTR secondHeader, LPCWSTR onText,
                         LPCWSTR offText)
{
    m_hList = list;
    // Null texts become empty; the strings are kept as members because the columns and cells are
    // given pointers into them.
    m_strFirstHeader = firstHeader ? firstHeader : L"";
    m_strSecondHeader = secondHeader ? secondHeader : L"";
    m_strOn = onText ? onText : L"";
    m_strOff = offText ? offText : L"";
    if (!list)
        return;
    const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    // The old view type bits are cleared before report is set, so they cannot combine with it.
    SetWindowLongPtrW(list, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER);
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Without a module there is no image list and no pictures, but the image index still holds
    // each row's state.
    if (bitmaps) {
        HIMAGELIST images = ImageList_LoadImageW(bitmaps, MAKEINTRESOURCEW(kStripId), kPictureWidth, 0, kStripMask,
                                                 IMAGE_BITMAP, LR_CREATEDIBSECTION);
        if (images)
            ListView_SetImageList(list, images, LVSIL_SMALL);
    }
    // Both columns start 100 wide until FitColumns runs.
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = 100;
    column.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_strFirstHeader));
    column.iSubItem = 0;
    ListView_InsertColumn(list, 0, &column);
    column.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_strSecondHeader));
    column.iSubItem = 1;
    ListView_InsertColumn(list, 1, &column);
}

int CNotifyList::AddRow(LPCWSTR text, bool on, int id)
{
    if (!m_hList)
        return -1;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // Appended at the end: the index is the current count.
    item.iItem = RowCount();
    item.pszText = const_cast<LPWSTR>(text ? text : L"");
    item.iImage = on ? 1 : 0;
    item.lParam = id;
    const int row = ListView_InsertItem(m_hList, &item);
    // Column 1 is written only when the insert succeeded; -1 without a list or on a failed insert.
    if (row >= 0)
        ListView_SetItemText(m_hList, row, 1, const_cast<LPWSTR>(static_cast<LPCWSTR>(on ? m_strOn : m_strOff)));
    return row;
}

int CNotifyList::RowCount() const
{
    return m_hList ? ListView_GetItemCount(m_hList) : 0;
}

int CNotifyList::RowId(int row) const
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // 0 without a list or for a row that cannot be read.
    if (!m_hList || !ListView_GetItem(m_hList, &item))
        return 0;
    return static_cast<int>(item.lParam);
}

bool CNotifyList::IsOn(int row) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!m_hList || !ListView_GetItem(m_hList, &item))
        return false;
    // Any image index other than 1 counts as off.
    return item.iImage == 1;
}

void CNotifyList::SetOn(int row, bool on)
{
    // Rows out of range are ignored.
    if (!m_hList || row < 0 || row >= RowCount())
        return;
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = on ? 1 : 0;
    ListView_SetItem(m_hList, &item);
    ListView_SetItemText(m_hList, row, 1, const_cast<LPWSTR>(static_cast<LPCWSTR>(on ? m_strOn : m_strOff)));
}

void CNotifyList::Toggle(int row)
{
    // For an invalid row IsOn answers false, and SetOn then returns at its range check.
    SetOn(row, !IsOn(row));
}

bool CNotifyList::OnNotify(const NMHDR* header)
{
    if (!header || header->hwndFrom != m_hList)
        return false;
    if (header->code == NM_CLICK) {
        const NMITEMACTIVATE* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
        LVHITTESTINFO hit = {};
        hit.pt = click->ptAction;
        const int row = ListView_SubItemHitTest(m_hList, &hit);
        // Only a click on the row's picture or text switches it.
        if (row >= 0 && hit.iSubItem == 0 && (hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)))
            Toggle(row);
        // A click answers true as handled even when no row switched.
        return true;
    }
    if (header->code == LVN_KEYDOWN) {
        const NMLVKEYDOWN* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
        if (key->wVKey == VK_SPACE) {
            // Every selected row is toggled, in index order.
            for (int row = ListView_GetNextItem(m_hList, -1, LVNI_SELECTED); row >= 0;
                 row = ListView_GetNextItem(m_hList, row, LVNI_SELECTED))
                Toggle(row);
        }
        return true;
    }
    return false;
}

int CNotifyList::TextWidth(HDC dc, LPCWSTR text) const
{
    SIZE size = {};
    if (!text || !GetTextExtentPoint32W(dc, text, lstrlenW(text), &size))
        return 0;
    return size.cx;
}

void CNotifyList::FitColumns()
{
    if (!m_hList)
        return;
    CScopedDC dc(m_hList);
    if (!dc.Get())
        return;
    CScopedSelect font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(m_hList, WM_GETFONT, 0, 0)));
    // The width of "HH" in the list's font is added to both columns as a margin.
    const int margin = TextWidth(dc.Get(), L"HH");
    const int second = std::max({TextWidth(dc.Get(), m_strOn), TextWidth(dc.Get(), m_strOff),
                                 TextWidth(dc.Get(), m_strSecondHeader)}) +
                       margin;
    int first = TextWidth(dc.Get(), m_strFirstHeader);
    WCHAR text[260];
    // Column 0 needs the widest of its header and each name plus a picture's width; names are read
    // up to 259 characters.
    for (int row = 0; row < RowCount(); ++row) {
        text[0] = L'\0';
        ListView_GetItemText(m_hList, row, 0, text, ARRAYSIZE(text));
        first = std::max(first, TextWidth(dc.Get(), text) + kPictureWidth);
    }
    first += margin;
    RECT client = {};
    GetClientRect(m_hList, &client);
    const int width = client.right - client.left;
    int firstWidth, secondWidth;
    // With width 300, first 120 and second 80, the spare 100 gives 170 and 130; an odd spare gives
    // its extra pixel to the second column. When the width is too small, column 1 keeps its need:
    // width 150 leaves 70 for column 0, and width 50 leaves 0.
    if (width >= first + second) {
        const int spare = width - first - second;
        firstWidth = first + spare / 2;
        secondWidth = second + (spare - spare / 2);
    } else {
        secondWidth = second;
        firstWidth = std::max(0, width - second);
    }
    ListView_SetColumnWidth(m_hList, 0, firstWidth);
    ListView_SetColumnWidth(m_hList, 1, secondWidth);
}

void CNotifyList::Sort()
{
    // Nothing happens without a list.
    if (m_hList)
        ListView_SortItems(m_hList, AlwaysAfter, 0);
}
