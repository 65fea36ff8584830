// The icon's pop-up menu: building it from the resource library and the
// driver's "Menu" values, and drawing its owner-drawn extension items.
#include "GdiScope.h"
#include "InstallScript.h"
#include "MainFrame.h"
#include "MenuCommand.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include "Utilities.h"

namespace {

// Text offset of an item without a picture, and the gaps around pictures
// and texts, in pixels.
constexpr int kTextOffsetNoBitmap = 20;
constexpr int kBitmapGap = 4;
// With no picture, text starts 20 + 10 = 30 px in; a 16-pixel picture gives 16 + 4 + 10 = 30 too,
// and the picture itself sits kBitmapGap in from the edge.
constexpr int kTextGap = 10;

} // namespace

namespace tray {

HMENU CMainFrame::GetPopupMenu() const
{
    // The menu resource is a bar whose first sub-menu is the pop-up; null before a build or when
    // the resource failed to load.
    return m_hMenu ? GetSubMenu(m_hMenu.Get(), 0) : nullptr;
}

const CExMenuItem* CMainFrame::FindExMenuItem(UINT id) const
{
    // Extension ids run from kExMenuFirstId for m_nExMenuItems ids and map one to one onto
    // m_pExMenuItems by subtracting the first id; the fixed items' ids give null, so the
    // owner-draw handlers leave them alone.
    if (id < static_cast<UINT>(kExMenuFirstId) || id >= static_cast<UINT>(kExMenuFirstId + m_nExMenuItems))
        return nullptr;
    return &m_pExMenuItems[id - kExMenuFirstId];
}

bool CMainFrame::BuildMenu()
{
    m_hMenu.Reset(LoadMenuW(m_resLib.Get(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    const HMENU popup = GetPopupMenu();
    if (!popup)
        return false;
    // The reading order is judged from the preferences item's text in the loaded resources, so it
    // follows the resource language.
    m_bRtl = IsRtlOS(popup);
    const UINT rtlTypes = MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
    // The first item opens the status window and carries the printer's name.
    MENUITEMINFOW item = {};
    item.cbSize = sizeof(item);
    // MIIM_FTYPE only for right-to-left, so otherwise the item keeps the type flags of the
    // resource.
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | (m_bRtl ? MIIM_FTYPE : 0);
    item.fType = m_bRtl ? rtlTypes : 0;
    item.wID = IDM_TRAY_STATUS;
    item.fState = MFS_DEFAULT;
    item.dwTypeData = const_cast<LPWSTR>(KeyName());
    SetMenuItemInfoW(popup, 0, TRUE, &item);
    if (m_bRtl) {
        MENUITEMINFOW preferences = {};
        preferences.cbSize = sizeof(preferences);
        preferences.fMask = MIIM_FTYPE;
        if (GetMenuItemInfoW(popup, IDM_TRAY_PREFERENCES, FALSE, &preferences)) {
            preferences.fType |= rtlTypes;
            SetMenuItemInfoW(popup, IDM_TRAY_PREFERENCES, FALSE, &preferences);
        }
    }
    AddExMenu(popup);
    return true;
}

bool CMainFrame::IsRtlOS(HMENU popup)
{
    AppendLog(L"CMainFrame::IsRtlOS");
    WCHAR text[kPathChars] = L"";
    // 0 when the item is missing or has no text, and then the menu counts as left-to-right.
    const int size = GetMenuStringW(popup, IDM_TRAY_PREFERENCES, text, kPathChars, MF_BYCOMMAND);
    AppendLogNumber(L"StringSize", size);
    AppendLogPair(L"EnvName", text);
    AppendLogNumber(L"EnvNameLen", lstrlenW(text));
    const bool rtl = size > 0 && IsRtlText(text);
    AppendLogPair(L"RtlReading", rtl ? L"TRUE" : L"FALSE");
    return rtl;
}

int CMainFrame::AddExMenu(HMENU popup)
{
    AppendLog(L"CMainFrame::AddExMenu");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    // Some 160 driver values, from one reading of the script.
    CInstallScriptValues script = DriverScript();
    const CWideString orderFile = GetDepExeName(script);
    const bool orderEnabled = IsEnableInkOrder();
    int orderId = 0;
    // The scan stops at the first matching id, so orderId names at most one item; 0 means none.
    for (int id = kExMenuFirstId; id < kExMenuFirstId + kExMenuItemCount && !orderId; ++id)
        if (IsInkOrderMenu(script, id, orderFile))
            orderId = id;

    const CWideString separators = ReadMenuValue(script, L"Separators");
    AppendLogPair(L"CMainFrame::AddExMenu : csSeparators", separators);
    int positions[kExMenuItemCount];
    ParseSeparators(separators, positions, kExMenuItemCount);

    int appended = 0, nextSeparator = 0;
    for (int id = kExMenuFirstId; id < kExMenuFirstId + m_nExMenuItems; ++id) {
        const CWideString value = ReadMenuValue(script, id);
        AppendLogPair(L"ValueName", value);
        if (value.IsEmpty())
            continue;
        CWideString text;
        text.LoadString(id, m_resLib.Get());
        AppendLogPair(L"MenuName", text);
        // The ordering item only while the ordering service is installed.
        if (id == orderId && !orderEnabled)
            text.Empty();
        if (text.IsEmpty())
            continue;
        // A separator goes before the added item whose one-based place equals the next listed
        // position: 2 and 4 put one after the first and the third added items. Skipped ids don't
        // count, and a repeated position stops later separators.
        if (nextSeparator < kExMenuItemCount && positions[nextSeparator] == appended + 1) {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            ++nextSeparator;
        }
        CExMenuItem& item = m_pExMenuItems[id - kExMenuFirstId];
        // The bitmap resource has the item's own id; without the image module or the bitmap, the
        // item is drawn with the plain text offset.
        item.m_hBitmap.Reset(m_hImageModule ? LoadBitmapW(m_hImageModule, MAKEINTRESOURCEW(id)) : nullptr);
        AppendLogHandle(L"Bmp Handle", item.m_hBitmap.Get());
        item.m_nId = id;
        AppendLogNumber(L"ID", id);
        // Text that cannot fit m_szText ends the build with 0; items already appended stay in the
        // menu.
        if (text.GetLength() >= kPathChars)
            return 0;
        lstrcpyW(item.m_szText, text);
        const BOOL added =
            AppendMenuW(popup, MF_OWNERDRAW, static_cast<UINT_PTR>(id), reinterpret_cast<LPCWSTR>(&item));
        AppendLogNumber(L"AppendMenu", added);
        ++appended;
    }
    return 1;
}

void CMainFrame::OnMeasureItem(MEASUREITEMSTRUCT* measure)
{
    const CExMenuItem* item = measure && measure->CtlType == ODT_MENU ? FindExMenuItem(measure->itemID) : nullptr;
    if (!item)
        return;
    SIZE size = {};
    const CMemoryDC context(CreateICW(L"DISPLAY", nullptr, nullptr, nullptr));
    if (context)
        GetTextExtentPoint32W(context.Get(), item->m_szText, lstrlenW(item->m_szText), &size);
    // Room for a check-mark column plus the text; when the context fails, the width is the
    // check-mark column alone.
    measure->itemWidth = static_cast<UINT>(GetSystemMetrics(SM_CXMENUCHECK) + size.cx);
    measure->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
}

void CMainFrame::OnDrawItem(const DRAWITEMSTRUCT* draw)
{
    const CExMenuItem* item = draw && draw->CtlType == ODT_MENU ? FindExMenuItem(draw->itemID) : nullptr;
    if (!item)
        return;
    AppendLog(L"CMainFrame::OnDrawItem ExMenuDrawn");
    const HDC dc = draw->hDC;
    const RECT& rect = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    // The old colours are kept and put back at the end, so the menu's DC is left as it came.
    const COLORREF oldBack = SetBkColor(dc, back);
    const COLORREF oldText = SetTextColor(dc, fore);
    {
        const CGdiObject<HBRUSH> brush(CreateSolidBrush(back));
        FillRect(dc, &rect, brush.Get());
    }

    int offset = kTextOffsetNoBitmap;
    BITMAP info = {};
    const HBITMAP bitmap = item->m_hBitmap.Get();
    if (bitmap && GetObjectW(bitmap, sizeof(info), &info)) {
        // Right-to-left puts the picture at the right edge; it is centred vertically, so a 16-high
        // picture in a 20-high item gets y = top + 2.
        const int x = m_bRtl ? rect.right - info.bmWidth - kBitmapGap : rect.left + kBitmapGap;
        const int y = rect.top + (rect.bottom - rect.top - info.bmHeight) / 2;
        CScopedMemoryDC memory(dc);
        if (memory.Get()) {
            CScopedSelect select(memory.Get(), bitmap);
            BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY);
        }
        offset = info.bmWidth + kBitmapGap;
        // The driver-update item gets the shell's shield drawn over its picture.
        if (IsDriverUpdateItem(item->m_nId)) {
            AppendLog(L"DriverUpdateMenuDrawn");
            const RECT picture = {x, y, x + info.bmWidth, y + info.bmHeight};
            Tv_SHGetStockSmallIconInfo(dc, picture);
        }
    }

    const int length = lstrlenW(item->m_szText);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, item->m_szText, length, &extent);
    const int y = rect.top + (rect.bottom - rect.top - extent.cy) / 2;
    if (!m_bRtl) {
        TextOutW(dc, rect.left + offset + kTextGap, y, item->m_szText, length);
    } else {
        // Right-to-left text is right-aligned, ending offset + kTextGap from the right edge; the
        // old alignment goes back only when setting it succeeded, because GDI_ERROR is no
        // alignment to restore.
        const UINT oldAlign = SetTextAlign(dc, TA_RTLREADING | TA_RIGHT);
        if (oldAlign == GDI_ERROR)
            AppendLog(L"GDI Error");
        TextOutW(dc, rect.right - offset - kTextGap, y, item->m_szText, length);
        if (oldAlign != GDI_ERROR)
            SetTextAlign(dc, oldAlign);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

} // namespace tray

// Draws the small shield stock icon 5 px in from picture's top-left and 4 px smaller each way (16
// by 16 gives 12 by 12); returns 0 when drawn, -1 when the module, function, icon or drawing
// fails.
int Tv_SHGetStockSmallIconInfo(HDC dc, const RECT& picture)
{
    AppendLog(L"Tv_SHGetStockSmallIconInfo");
    // The shell's library is part of the program already (the notification
    // icon); the function exists from Windows Vista on.
    const HMODULE shell = GetModuleHandleW(L"Shell32.dll");
    AppendLogHandle(L"hMod", shell);
    if (!shell)
        return -1;
    const auto getStockIconInfo = SystemCalls().pfnSHGetStockIconInfo;
    AppendLogPair(L"pShStockIconInfo", getStockIconInfo ? L"found" : L"missing");
    if (!getStockIconInfo)
        return -1;
    SHSTOCKICONINFO info = {};
    info.cbSize = sizeof(info);
    const HRESULT result = getStockIconInfo(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info);
    if (result != S_OK) {
        AppendLogNumber(L"Error hRes", static_cast<int>(result));
        return -1;
    }
    AppendLog(L"Success hRes == S_OK");
    AppendLogHandle(L"hiconShield", info.hIcon);
    // The icon is the caller's to destroy.
    const CIconHandle shield(info.hIcon);
    if (!shield)
        return -1;
    const BOOL drawn = DrawIconEx(dc, picture.left + 5, picture.top + 5, info.hIcon, picture.right - picture.left - 4,
                                  picture.bottom - picture.top - 4, 0, nullptr, DI_NORMAL);
    AppendLogNumber(L"LastError", static_cast<int>(GetLastError()));
    AppendLogNumber(L"bDraw", drawn);
    return drawn ? 0 : -1;
}
