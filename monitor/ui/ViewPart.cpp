/*
 * Gives the default behaviour that derived panes override: the base stores enable and visible
 * flags and a position without touching any control, draws nothing and takes no focus. The
 * protected helpers carry the geometry. At initialization, MeasureBand turns two marker controls
 * into the pane's rectangle and resets the position to its top-left corner. MoveControls then
 * shifts a list of controls by the difference between a new position and the stored one, so each
 * move is relative to the last.
 */
#include "ViewPart.h"
#include "CtrlWnd.h"
#include "DefaultModules.h"
#include "ResourceIds.h"

namespace {

const COLORREF kBuyNowFace = RGB(255, 204, 0);
const int kBuyNowWeight = 700;
const int kSmallIcon = 16;

} // namespace

CViewPart::CViewPart()
    : m_hDlg(nullptr), m_bEnabled(0), m_bVisible(0), m_hModule(nullptr), m_nLeft(0), m_nTop(0), m_nRight(0),
      m_nBottom(0), m_nX(0), m_nY(0)
{
}

CViewPart::~CViewPart() = default;

int CViewPart::Initialize(HWND dialog, HMODULE module, const ViewInitData*)
{
    // The init data is not used by the base pane.
    m_hDlg = dialog;
    m_hModule = module;
    return 1;
}

void CViewPart::Terminate() {}

int CViewPart::IsEnabled() const
{
    return m_bEnabled;
}

int CViewPart::SetEnabled(int flag)
{
    const int old = m_bEnabled;
    // Any nonzero value is stored as 1; no control is enabled or disabled here.
    m_bEnabled = flag ? 1 : 0;
    return old;
}

int CViewPart::IsVisible() const
{
    return m_bVisible;
}

int CViewPart::SetVisible(int flag)
{
    const int old = m_bVisible;
    m_bVisible = flag ? 1 : 0;
    return old;
}

int CViewPart::SetFocus()
{
    return 0;
}

void CViewPart::GetSize(int* width, int* height)
{
    if (width)
        *width = m_nRight - m_nLeft;
    if (height)
        *height = m_nBottom - m_nTop;
}

void CViewPart::Move(int x, int y)
{
    // Only the position is recorded; panes with controls move them through MoveControls.
    m_nX = x;
    m_nY = y;
}

int CViewPart::SetViewStatus(const CPrinterStatus*, CProgressInfo*)
{
    return 1;
}

void CViewPart::OnDrawItem(int, const DRAWITEMSTRUCT*) {}

void CViewPart::MoveChild(HWND control, int dx, int dy)
{
    // A zero offset is skipped, as are a missing control and a missing window.
    if (!control || !m_hDlg || (dx == 0 && dy == 0))
        return;
    RECT rect;
    if (!GetWindowRect(control, &rect))
        return;
    // GetWindowRect gives screen coordinates; the RECT is mapped as two POINTs into the window's
    // client coordinates, which SetWindowPos expects for a child.
    MapWindowPoints(nullptr, m_hDlg, reinterpret_cast<POINT*>(&rect), 2);
    SetWindowPos(control, nullptr, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CViewPart::ControlTop(int id, int* top) const
{
    HWND control = Item(id);
    RECT rect;
    if (!control || !GetWindowRect(control, &rect))
        return false;
    MapWindowPoints(nullptr, m_hDlg, reinterpret_cast<POINT*>(&rect), 2);
    *top = rect.top;
    return true;
}

int CViewPart::ClientHeight() const
{
    RECT client;
    // The client rectangle starts at 0, so its bottom is the height.
    return m_hDlg && GetClientRect(m_hDlg, &client) ? client.bottom : 0;
}

void CViewPart::SetPaneRect(int top, int bottom)
{
    RECT client = {};
    if (m_hDlg)
        GetClientRect(m_hDlg, &client);
    m_nLeft = 0;
    m_nRight = client.right;
    m_nTop = top;
    // A bottom above top collapses the pane to height 0, so GetSize never reports a negative
    // height.
    m_nBottom = bottom > top ? bottom : top;
    m_nX = m_nLeft;
    m_nY = m_nTop;
}

bool CViewPart::MeasureBand(int topId, int bottomId)
{
    int top = 0;
    // Example: a top marker at y 40, bottomId -1 and a client height of 300 give a pane from 40 to
    // 300, 260 high, positioned at (0, 40).
    int bottom = ClientHeight();
    // Both markers are read before either is hidden; a missing one leaves the rectangle and both
    // markers untouched.
    if (topId >= 0 && !ControlTop(topId, &top))
        return false;
    if (bottomId >= 0 && !ControlTop(bottomId, &bottom))
        return false;
    SetPaneRect(top, bottom);
    HideMarker(topId);
    HideMarker(bottomId);
    return true;
}

void CViewPart::HideMarker(int id) const
{
    if (id >= 0)
        ShowItem(id, false);
}

void CViewPart::MoveControls(const int* ids, int count, int x, int y)
{
    // Example: a pane at (0, 40) moved to (0, 100) shifts each control down 60, and the stored
    // position becomes (0, 100) for the next move.
    const int dx = x - m_nX;
    const int dy = y - m_nY;
    for (int i = 0; i < count; ++i)
        MoveChild(Item(ids[i]), dx, dy);
    m_nX = x;
    m_nY = y;
}

void CViewPart::ShowItem(int id, bool show) const
{
    if (HWND control = Item(id))
        ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

void CViewPart::EnableItem(int id, bool enable) const
{
    if (HWND control = Item(id))
        EnableWindow(control, enable ? TRUE : FALSE);
}

void CViewPart::SetItemText(int id, LPCWSTR text) const
{
    CCtrlWnd(Item(id)).SetText(text);
}

CWideString CViewPart::LoadText(UINT id) const
{
    CWideString text;
    text.LoadString(id, m_hModule);
    return text;
}

void CViewPart::AttachPicture(CAnimBitmap& picture, int id, int width, int height, int bitmapId) const
{
    // The extent and the white stock brush are set even when the control is missing; a stock brush
    // needs no deleting.
    picture.m_nWidth = width;
    picture.m_nHeight = height;
    picture.m_hBackBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HWND control = Item(id);
    if (!control)
        return;
    picture.Attach(control, TRUE);
    if (bitmapId)
        picture.SetBitmap(bitmapId);
}

void CViewPart::AttachBuyNowButton(COwnerDrawButton& button, int id) const
{
    HWND control = Item(id);
    if (!control)
        return;
    button.Attach(control);
    button.SetFaceBrush(CreateSolidBrush(kBuyNowFace));
    button.m_strText = LoadText(IDS_BUYNOW);
    button.m_nWeight = kBuyNowWeight;
    button.SetFont();
}

void CViewPart::SetSmallIcon(int id, int iconId) const
{
    HWND control = Item(id);
    if (!control)
        return;
    // The icon is looked up in the bitmap library when PictureModule gives one, else in the pane's
    // module; LR_SHARED leaves the icon to the system, so it is not destroyed here.
    HMODULE pictures = PictureModule(nullptr);
    HANDLE image = LoadImageW(pictures ? pictures : m_hModule, MAKEINTRESOURCEW(iconId), IMAGE_ICON, kSmallIcon,
                              kSmallIcon, LR_SHARED);
    // An icon that cannot be loaded leaves the control as it was.
    if (image)
        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
}
