/*
 * Walks the user through a trouble-shooting guide stored in a raw resource. ParseTroubleShootTable
 * turns the bytes into pages and a title, and the dialog shows one page at a time with its text,
 * picture sequence and buttons. GetTroubleShootButtons derives each page's buttons from its flag
 * word and its position, and ApplyButtons sets the controls. Back and next never wrap. Close,
 * finish or closing the window ends the dialog with IDOK.
 */
#include "TroubleShootDlg.h"
#include "ResourceIds.h"
#include "TraceScope.h"
#include <cstring>

namespace {

constexpr DWORD kPageBytes = 8;

WORD ReadWord(const BYTE* bytes)
{
    // Reads little-endian whatever the host's byte order.
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

// ANSI bytes (count of them, no terminator needed) as a wide text.
CWideString AnsiText(const BYTE* bytes, int count)
{
    CWideString text;
    if (count <= 0)
        return text;
    const int length = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), count, nullptr, 0);
    if (length <= 0)
        return text;
    LPWSTR buffer = text.GetBuffer(length);
    if (!buffer)
        return text;
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), count, buffer, length);
    buffer[length] = L'\0';
    text.ReleaseBuffer();
    return text;
}

void SetButtonStyle(const CCtrlWnd& button, DWORD style)
{
    if (button.GetHwnd())
        SendMessageW(button.GetHwnd(), BM_SETSTYLE, style, TRUE);
}

void ShowControl(const CCtrlWnd& control, bool shown, bool enabled)
{
    if (!control.GetHwnd())
        return;
    EnableWindow(control.GetHwnd(), enabled);
    ShowWindow(control.GetHwnd(), shown ? SW_SHOW : SW_HIDE);
}

} // namespace

bool ParseTroubleShootTable(const void* data, DWORD size, TroubleShootTable& table)
{
    table.pages.clear();
    table.title.Empty();
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (!bytes || size < 2)
        return false;
    const DWORD count = ReadWord(bytes);
    // The layout is a 16-bit page count, then count rows of 8 bytes, then the title. A count of 3
    // needs at least 2 + 3 * 8 = 26 bytes, and the title starts at byte 26. A zero count or a
    // resource that is too short is refused. The count is at most 65535, so the product cannot
    // wrap a DWORD.
    if (count == 0 || 2 + count * kPageBytes > size)
        return false;
    for (DWORD k = 0; k < count; ++k) {
        const BYTE* row = bytes + 2 + k * kPageBytes;
        table.pages.push_back({ReadWord(row), ReadWord(row + 2), ReadWord(row + 4), ReadWord(row + 6)});
    }
    const BYTE* title = bytes + 2 + count * kPageBytes;
    const DWORD rest = size - (2 + count * kPageBytes);
    const void* end = memchr(title, 0, rest);
    // The title runs to its first zero byte or, without one, to the resource's end; an empty rest
    // gives an empty title.
    const int length = static_cast<int>(end ? static_cast<const BYTE*>(end) - title : rest);
    table.title = AnsiText(title, length);
    return true;
}

TroubleShootButtons GetTroubleShootButtons(WORD flags, int pageIndex)
{
    TroubleShootButtons buttons = {};
    buttons.closeShown = (flags & kTsPageClose) != 0;
    buttons.backEnabled = (flags & kTsPageBack) != 0;
    // Next takes precedence over last. A page with neither flag shows next but leaves it disabled,
    // so only back or close can leave it.
    if (flags & kTsPageNext) {
        buttons.nextShown = true;
        buttons.nextEnabled = true;
    } else if (flags & kTsPageLast) {
        buttons.finishShown = true;
        buttons.defaultButton = IDC_TS_FINISH;
        buttons.focus = IDC_TS_FINISH;
    } else {
        buttons.nextShown = true;
    }
    // The first page's rule serves a shown next button only: a guide whose
    // first page offers finish alone keeps its focus there.
    if (pageIndex == 0 && buttons.nextShown) {
        buttons.plainOthers = true;
        buttons.defaultButton = IDC_TS_NEXT;
        buttons.focus = buttons.nextEnabled ? IDC_TS_NEXT : 0;
    }
    return buttons;
}

CTroubleShootDlg::CTroubleShootDlg() : CDialogBase(IDD_TROUBLESHOOT), m_nPage(0), m_hResource(nullptr) {}

CTroubleShootDlg::~CTroubleShootDlg() = default;

INT_PTR CTroubleShootDlg::DoModal(HRSRC resource)
{
    CTraceScope trace(L"CTroubleShootDlg::DoModal");
    m_hResource = resource;
    return CDialogBase::DoModal();
}

void CTroubleShootDlg::OnAttach(HWND window)
{
    m_picture.Attach(GetDlgItem(window, IDC_TS_PICTURE), FALSE);
    m_finish.Attach(GetDlgItem(window, IDC_TS_FINISH));
    m_back.Attach(GetDlgItem(window, IDC_TS_BACK));
    m_next.Attach(GetDlgItem(window, IDC_TS_NEXT));
    m_close.Attach(GetDlgItem(window, IDC_TS_CLOSE));
}

BOOL CTroubleShootDlg::OnInitDialog()
{
    CTraceScope trace(L"CTroubleShootDlg::OnInitDialog");
    m_nPage = 0;
    // The resource is loaded from the template's module, so the handle must come from that module.
    // Any failure along the way yields no data and size 0, which the parse refuses.
    HGLOBAL loaded = m_hResource ? LoadResource(m_hTemplateModule, m_hResource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = data ? SizeofResource(m_hTemplateModule, m_hResource) : 0;
    if (!ParseTroubleShootTable(data, size, m_table)) {
        trace.Write(L"no page table : resource %p, %u bytes\n", m_hResource, size);
        // Without a valid table the dialog ends at once with IDOK.
        End();
        return TRUE;
    }
    SetWindowTextW(m_hWnd, m_table.title);
    m_picture.m_nWidth = kPictureWidth;
    m_picture.m_nHeight = kPictureHeight;
    ShowPage();
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CTroubleShootDlg::ShowPage()
{
    if (m_nPage < 0 || m_nPage >= GetPageCount())
        return;
    const TroubleShootPage& page = m_table.pages[m_nPage];
    CWideString text;
    text.LoadString(page.wTextId, m_hTemplateModule);
    SetDlgItemTextW(m_hWnd, IDC_TS_TEXT, text);

    // Pictures use consecutive ids: a first id of 300 with a count of 3 plays 300, 301 and 302.
    // Without pictures the animation stops and the control is hidden.
    if (page.wPictureCount > 0) {
        std::vector<int> ids(page.wPictureCount);
        for (WORD i = 0; i < page.wPictureCount; ++i)
            ids[i] = page.wFirstPicture + i;
        m_picture.SetFrames(page.wPictureCount, ids.data());
        ShowWindow(m_picture.GetHwnd(), SW_SHOW);
    } else {
        m_picture.StopAnimation();
        ShowWindow(m_picture.GetHwnd(), SW_HIDE);
    }
    ApplyButtons(GetTroubleShootButtons(page.wFlags, m_nPage));
}

void CTroubleShootDlg::ApplyButtons(const TroubleShootButtons& buttons)
{
    // Close and finish are enabled exactly when they are shown. Back is never hidden; it is only
    // enabled or disabled.
    ShowControl(m_close, buttons.closeShown, buttons.closeShown);
    if (m_back.GetHwnd())
        EnableWindow(m_back.GetHwnd(), buttons.backEnabled);
    ShowControl(m_next, buttons.nextShown, buttons.nextEnabled);
    ShowControl(m_finish, buttons.finishShown, buttons.finishShown);

    if (buttons.plainOthers) {
        SetButtonStyle(m_close, BS_PUSHBUTTON);
        SetButtonStyle(m_back, BS_PUSHBUTTON);
        SetButtonStyle(m_finish, BS_PUSHBUTTON);
    }
    // Both the button style and the dialog's default id change, so that Enter matches the
    // highlighted button; next loses its default style when finish takes over.
    if (buttons.defaultButton == IDC_TS_FINISH) {
        SetButtonStyle(m_next, BS_PUSHBUTTON);
        SetButtonStyle(m_finish, BS_DEFPUSHBUTTON);
        SendMessageW(m_hWnd, DM_SETDEFID, IDC_TS_FINISH, 0);
    } else if (buttons.defaultButton == IDC_TS_NEXT) {
        SetButtonStyle(m_next, BS_DEFPUSHBUTTON);
        SendMessageW(m_hWnd, DM_SETDEFID, IDC_TS_NEXT, 0);
    }
    if (buttons.focus) {
        HWND control = GetDlgItem(m_hWnd, buttons.focus);
        SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    }
}

void CTroubleShootDlg::End()
{
    m_picture.StopAnimation();
    EndDialog(m_hWnd, IDOK);
}

INT_PTR CTroubleShootDlg::OnCommand(WORD id, WORD, HWND)
{
    switch (id) {
    case IDC_TS_BACK:
        // Back on the first page and next on the last page do nothing, but both still count as
        // handled.
        if (m_nPage > 0) {
            --m_nPage;
            ShowPage();
        }
        return TRUE;
    case IDC_TS_NEXT:
        if (m_nPage + 1 < GetPageCount()) {
            ++m_nPage;
            ShowPage();
        }
        return TRUE;
    case IDC_TS_CLOSE:
    case IDC_TS_FINISH:
        End();
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CTroubleShootDlg::OnClose()
{
    End();
    return TRUE;
}

INT_PTR CTroubleShootDlg::OnDestroy()
{
    // Stops the animation however the window goes away, including when End was never called.
    m_picture.StopAnimation();
    return FALSE;
}
