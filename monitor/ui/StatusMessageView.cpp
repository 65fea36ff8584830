/*
 * Keeps the status-message pane in step with the printer status. Initialize attaches the logo and
 * picture, gives the main message its font and records where the detail message sits.
 * SetViewStatus writes the messages, picture, blink icon, trouble type and document name. Each one
 * is written only when its value differs, except the blink icon and the document name, which are
 * set on every call. The pane's enabled and visible state, its type and the trouble type decide
 * which controls show, and every state change recomputes them.
 */
#include "StatusMessageView.h"
#include "CtrlWnd.h"
#include "GdiScope.h"
#include "PrinterStatus.h"
#include "ProgressInfo.h"
#include "ResourceIds.h"
#include <cwchar>

namespace {

// The pane's controls: they are moved together, and they are the only ids SetControlState accepts.
const int kControls[] = {IDC_STATUS_LOGO,  IDC_STATUS_PICTURE,    IDC_MAIN_MESSAGE,   IDC_DETAIL_MESSAGE,
                         IDC_TROUBLE_ICON, IDC_TROUBLE_SHOOT_BTN, IDC_STATUS_DOCUMENT};
const int kLogoWidth = 120;
const int kLogoHeight = 42;
const int kPictureWidth = 111;
const int kPictureHeight = 88;
const int kMainMessagePoints = 12;
const int kDetailType = 2;
const int kMaxType = 5;

// Gives a control's window rectangle in the dialog's client coordinates; false when there is no
// control or the query fails.
bool RectOf(HWND dialog, HWND control, RECT& rect)
{
    if (!control || !GetWindowRect(control, &rect))
        return false;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

// The control's own face at the height given, else a new roman face.
HFONT MakeMessageFont(HWND control, int points)
{
    LOGFONTW font = {};
    HFONT own = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!own || !GetObjectW(own, sizeof(font), &font)) {
        font = LOGFONTW();
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfPitchAndFamily = FF_ROMAN;
    }
    int dpi = 96;
    {
        const CScopedDC dc(control);
        if (dc)
            dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    }
    // A negative height asks for that character height: 12 points at 96 dpi gives -MulDiv(12, 96,
    // 72) = -16, and at 120 dpi it gives -20. A width of 0 lets the font choose its own.
    font.lfHeight = -MulDiv(points, dpi, 72);
    font.lfWidth = 0;
    return CreateFontIndirectW(&font);
}

} // namespace

CStatusMessageView::CStatusMessageView()
    : m_nType(0), m_bDetailRect(false), m_rcDetail(), m_rcDetailAlt(), m_dwTroubleType(0), m_bDetailShown(false),
      m_nMainMessageId(0)
{
}

CStatusMessageView::~CStatusMessageView() = default;

int CStatusMessageView::Initialize(HWND dialog, HMODULE module, const ViewInitData* data)
{
    CViewPart::Initialize(dialog, module, data);
    AttachPicture(m_logo, IDC_STATUS_LOGO, kLogoWidth, kLogoHeight, IDB_STATUS_LOGO);
    AttachPicture(m_picture, IDC_STATUS_PICTURE, kPictureWidth, kPictureHeight, 0);
    if (HWND message = Item(IDC_MAIN_MESSAGE)) {
        // The font is made once and kept across later Initialize calls.
        if (!m_hMainFont)
            m_hMainFont.Reset(MakeMessageFont(message, kMainMessagePoints));
        if (m_hMainFont)
            SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(m_hMainFont.Get()), FALSE);
    }
    SetSmallIcon(IDC_TROUBLE_ICON, IDI_TROUBLE);
    m_bDetailRect = RectOf(dialog, Item(IDC_DETAIL_MESSAGE), m_rcDetail);
    // The alternate rectangle is the detail rectangle with its top raised to the picture's top;
    // without a picture the two stay equal.
    m_rcDetailAlt = m_rcDetail;
    RECT picture;
    if (RectOf(dialog, Item(IDC_STATUS_PICTURE), picture))
        m_rcDetailAlt.top = picture.top;
    return MeasureBand(-1, IDC_MARK_SUPPORT) ? 1 : 0;
}

void CStatusMessageView::Terminate()
{
    m_picture.StopAnimation();
    m_picture.SetBlinkIcon(0, FALSE);
    m_logo.StopAnimation();
}

void CStatusMessageView::ApplyTroubleControls() const
{
    const bool trouble = m_dwTroubleType != TROUBLESHOOT_TYPE_NONE;
    // The trouble controls show only while the status offers trouble-shooting and the pane is
    // visible; enabling follows the pane's enabled state in the same way.
    ShowItem(IDC_TROUBLE_ICON, trouble && m_bVisible);
    ShowItem(IDC_TROUBLE_SHOOT_BTN, trouble && m_bVisible);
    EnableItem(IDC_TROUBLE_ICON, trouble && m_bEnabled);
    EnableItem(IDC_TROUBLE_SHOOT_BTN, trouble && m_bEnabled);
}

void CStatusMessageView::ApplyDocument() const
{
    const bool popUp = m_nType == 1;
    ShowItem(IDC_STATUS_DOCUMENT, popUp && m_bVisible);
    EnableItem(IDC_STATUS_DOCUMENT, popUp && m_bEnabled);
}

int CStatusMessageView::SetEnabled(int flag)
{
    // These four controls simply follow the flag. The trouble controls and the document name are
    // recomputed because they also depend on the status and the type.
    const int old = CViewPart::SetEnabled(flag);
    for (int id : {IDC_STATUS_LOGO, IDC_DETAIL_MESSAGE, IDC_STATUS_PICTURE, IDC_MAIN_MESSAGE})
        EnableItem(id, flag != 0);
    ApplyTroubleControls();
    ApplyDocument();
    return old;
}

int CStatusMessageView::SetVisible(int flag)
{
    const int old = CViewPart::SetVisible(flag);
    for (int id : {IDC_STATUS_LOGO, IDC_DETAIL_MESSAGE, IDC_STATUS_PICTURE, IDC_MAIN_MESSAGE})
        ShowItem(id, flag != 0);
    ApplyTroubleControls();
    ApplyDocument();
    return old;
}

void CStatusMessageView::Move(int x, int y)
{
    MoveControls(kControls, CountOf(kControls), x, y);
}

void CStatusMessageView::PlaceDetail() const
{
    HWND detail = Item(IDC_DETAIL_MESSAGE);
    if (!detail || !m_bDetailRect)
        return;
    const RECT& r = m_nType == kDetailType ? m_rcDetailAlt : m_rcDetail;
    // The stored rectangle comes from the template, so it is shifted by how far the pane has
    // moved: with m_nLeft 0 and m_nX 300, a left of 10 becomes 310.
    const int dx = m_nX - m_nLeft;
    const int dy = m_nY - m_nTop;
    SetWindowPos(detail, nullptr, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStatusMessageView::SetType(int type)
{
    if (type > kMaxType)
        return;
    // The document name is cleared only on a type change, but the detail message is placed on
    // every call, even when the type is the same.
    if (type != m_nType) {
        m_nType = type;
        SetItemText(IDC_STATUS_DOCUMENT, L"");
        ApplyDocument();
    }
    PlaceDetail();
}

int CStatusMessageView::SetControlState(int id, int flags)
{
    for (int handled : kControls)
        if (handled == id) {
            // Flags 3 enable and show, 2 shows the control disabled, and 0 hides and disables it;
            // the pane's own state must still allow each.
            EnableItem(id, (flags & 1) && m_bEnabled);
            ShowItem(id, (flags & 2) && m_bVisible);
            return 1;
        }
    return 0;
}

int CStatusMessageView::SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress)
{
    if (status) {
        CWideString detail;
        status->GetDetailMessage(detail);
        // m_bDetailShown forces the first write, even when the first detail is empty and equal to
        // the cached string.
        if (!m_bDetailShown || wcscmp(detail, m_strDetail) != 0) {
            m_strDetail = detail;
            m_bDetailShown = true;
            SetItemText(IDC_DETAIL_MESSAGE, detail);
        }
        const StatusCategoryEntry& category = status->GetCategory();
        // The bitmap is replaced only when the category's picture id changes, but the blink icon
        // is set on every call.
        if (category.nPictureId != m_picture.GetBitmapId())
            m_picture.SetBitmap(category.nPictureId);
        m_picture.SetBlinkIcon(category.nIconId, FALSE);
        const int mainId = status->GetStatusInfo().nMainMsgId;
        if (mainId != m_nMainMessageId) {
            m_nMainMessageId = mainId;
            SetItemText(IDC_MAIN_MESSAGE, mainId > 0 ? LoadText(static_cast<UINT>(mainId)) : CWideString());
        }
        m_dwTroubleType = status->GetTroubleInfo().dwType;
        ApplyTroubleControls();
    }
    WCHAR document[kPMTextChars + 1] = L"";
    PMJobInfo job;
    if (progress && progress->GetProgressData(&job, 0)) {
        // At most kPMTextChars characters are copied and a terminator is added, so the job's name
        // need not be terminated. Without progress data the name shown is empty.
        wmemcpy(document, job.szDocument, kPMTextChars);
        document[kPMTextChars] = L'\0';
    }
    if (HWND control = Item(IDC_STATUS_DOCUMENT))
        CCtrlWnd(control).SetFittedText(document);
    return 1;
}
