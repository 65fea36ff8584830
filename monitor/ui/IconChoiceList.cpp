/*
 * Drives an icon-view list that offers the tray icons. Attach forces the icon style, builds the
 * image list once and subclasses the window. SetState refills or empties the list and sets its
 * background. Proc lets the list paint first, then either spreads the items again or draws frames
 * around each icon. SetState sets m_bArrangePending because the list lays its items out anew when
 * it paints them, so the first paint after a refill is followed by another Arrange and only the
 * paint after that draws frames. SetState changes only the members while no list is attached.
 */
#include "IconChoiceList.h"
#include "ControlSubclass.h"
#include "GdiScope.h"
#include <commctrl.h>

namespace {

// The number of frames around an icon and how many of them, counted from
// the outside, keep the highlight colour without the focus.
constexpr int kFrames = 5;
// With five frames, those at growth 3 and 4 are the outer two; those at 0 to 2 light up only while
// the list has the focus.
constexpr int kOuterFrames = 2;

// Channel-wise mean, rounded down: for example, red 255 and 212 give 467 / 2 = 233.
COLORREF Halfway(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

} // namespace

CIconChoiceList::~CIconChoiceList()
{
    // Runs even when Attach failed, with whatever m_pfnPrevious then holds.
    UnsubclassControl(m_hList, Proc, m_pfnPrevious);
}

bool CIconChoiceList::Attach(HWND list, HMODULE icons)
{
    if (!list)
        return false;
    m_hList = list;
    const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    // Replaces any other view with icon view. LVS_SHAREIMAGELISTS keeps the list from destroying
    // the image list this object owns, and LVS_NOSCROLL turns off scrolling, so the positions
    // Arrange sets stand as given.
    SetWindowLongPtrW(list, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | LVS_ICON | LVS_SINGLESEL | LVS_SHAREIMAGELISTS |
                          LVS_SHOWSELALWAYS | LVS_NOSCROLL);
    // The image list is built only once, so a second Attach reuses the images already loaded.
    if (!m_hImages) {
        m_hImages.Reset(ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, kIconCount, 0));
        // Stops adding when ImageList_Create failed.
        for (int i = 0; m_hImages && i < kIconCount; ++i) {
            // The list keeps a copy of the icon.
            const CIconHandle icon(icons ? static_cast<HICON>(LoadImageW(icons, MAKEINTRESOURCEW(kFirstIconId + i),
                                                                         IMAGE_ICON, kIconSize, kIconSize, 0))
                                         : nullptr);
            if (icon) {
                ImageList_AddIcon(m_hImages.Get(), icon.Get());
            } else {
                // A missing icon keeps the indices of the others.
                HICON blank = static_cast<HICON>(
                    LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, kIconSize, kIconSize, LR_SHARED));
                // A shared system icon, so nothing is destroyed here.
                ImageList_AddIcon(m_hImages.Get(), blank);
            }
        }
    }
    ListView_SetImageList(list, m_hImages.Get(), LVSIL_NORMAL);
    m_pfnPrevious = SubclassControl(list, this, Proc, m_pfnPrevious);
    // Success depends only on the subclassing; a failed image list still returns true.
    return m_pfnPrevious != nullptr;
}

void CIconChoiceList::SetState(bool on, int chosen)
{
    m_bOn = on;
    m_nChosen = chosen;
    if (!m_hList)
        return;
    // Always empties first, so turning on builds the three rows afresh and turning off leaves
    // none.
    ListView_DeleteAllItems(m_hList);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // Off gives the midpoint colour; for example, window 255,255,255 and button face 212,208,200
    // give 233,231,227.
    const COLORREF back = on ? window : Halfway(window, GetSysColor(COLOR_BTNFACE));
    ListView_SetBkColor(m_hList, back);
    ListView_SetTextBkColor(m_hList, back);
    if (on) {
        for (int i = 0; i < kIconCount; ++i) {
            LVITEMW item = {};
            item.mask = LVIF_IMAGE | LVIF_TEXT;
            item.iItem = i;
            item.iImage = i;
            // Empty labels, so only the pictures show.
            item.pszText = const_cast<LPWSTR>(L"");
            ListView_InsertItem(m_hList, &item);
        }
        Arrange();
        // Arrange clears the flag, so it is set again here: the list lays its items out anew at
        // the next paint, and Proc must spread them once more.
        m_bArrangePending = true;
        // A choice outside 0 to 2 leaves no row selected, and no frame is lit.
        if (chosen >= 0 && chosen < kIconCount) {
            ListView_SetItemState(m_hList, chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    InvalidateRect(m_hList, nullptr, TRUE);
}

void CIconChoiceList::SetFocusFlag(bool focus)
{
    m_bFocus = focus;
    if (m_hList)
        InvalidateRect(m_hList, nullptr, TRUE);
}

int CIconChoiceList::ImageOf(int row) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!m_hList || !ListView_GetItem(m_hList, &item))
        return -1;
    return item.iImage;
}

void CIconChoiceList::Arrange()
{
    m_bArrangePending = false;
    const int count = ListView_GetItemCount(m_hList);
    // Spreads only 1 to 3 items; an empty list, or four or more items, keep the list's own layout.
    if (count <= 0 || count >= 4)
        return;
    RECT client = {};
    GetClientRect(m_hList, &client);
    const int width = client.right - client.left;
    // Vertical offset that centres the icon; it is negative when the client area is shorter than
    // 32 pixels, and is clamped to 0 below.
    const int top = (client.bottom - client.top - kIconSize) / 2;
    for (int i = 0; i < count; ++i) {
        // Where the icon itself goes: centred in its share of the width.
        const int left = width * (2 * i + 1) / (2 * count) - kIconSize / 2;
        // An item's position is not its icon's; move it, then by what the
        // icon is still off.
        POINT position = {left, top < 0 ? 0 : top};
        // Two passes: the second applies the offset measured after the first move. A failed
        // rectangle query stops early and leaves the last position set.
        for (int step = 0; step < 2; ++step) {
            ListView_SetItemPosition(m_hList, i, position.x, position.y);
            RECT icon = {};
            if (!ListView_GetItemRect(m_hList, i, &icon, LVIR_ICON))
                break;
            // Centre of the icon rectangle minus half the icon size, which is where the 32-pixel
            // picture actually sits.
            const int iconLeft = icon.left + (icon.right - icon.left - kIconSize) / 2;
            const int iconTop = icon.top + (icon.bottom - icon.top - kIconSize) / 2;
            position.x += left - iconLeft;
            position.y += (top < 0 ? 0 : top) - iconTop;
        }
    }
}

void CIconChoiceList::PaintFrames(HDC dc)
{
    const int count = ListView_GetItemCount(m_hList);
    CGdiObject<> highlight(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
    CGdiObject<> window(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
    for (int row = 0; row < count; ++row) {
        RECT icon = {};
        if (!ListView_GetItemRect(m_hList, row, &icon, LVIR_ICON))
            continue;
        // Compares image indices rather than rows, so the result holds however the rows are
        // ordered.
        const bool chosen = ImageOf(row) == m_nChosen;
        // Growth 0 is the icon rectangle itself, and each frame lies one pixel further out. The
        // window colour paints over any highlight left from before.
        for (int grow = 0; grow < kFrames; ++grow) {
            const bool outer = grow >= kFrames - kOuterFrames;
            const bool lit = chosen && (outer || m_bFocus);
            RECT frame = icon;
            InflateRect(&frame, grow, grow);
            FrameRect(dc, &frame, static_cast<HBRUSH>(lit ? highlight.Get() : window.Get()));
        }
    }
}

LRESULT CALLBACK CIconChoiceList::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CIconChoiceList* self = ControlObject<CIconChoiceList>(window);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // The list paints first. The frames are drawn afterwards through a separate device context, on
    // top of what the list drew.
    const LRESULT result = CallWindowProcW(self->m_pfnPrevious, window, message, wParam, lParam);
    if (message == WM_PAINT) {
        if (self->m_bArrangePending) {
            // The list lays its items out anew when it first paints them
            // after a change of its pictures or font; they are spread again
            // after that paint.
            self->Arrange();
            // Forces the next paint, which finds the flag clear and draws the frames.
            InvalidateRect(window, nullptr, TRUE);
        } else {
            CScopedDC dc(window);
            if (dc.Get())
                self->PaintFrames(dc.Get());
        }
    }
    return result;
}
