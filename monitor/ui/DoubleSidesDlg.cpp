/*
 * Runs the two-sided printing wait on top of CJobWaitDlg. DoModal resets the per-run state and
 * enters the base modal loop. OnInitDialog places the dialog at the owner, picks the text control
 * through JudgeRtlRightReading, then checks the wait reason twice: the one passed in and the
 * meter's current one. Only then does it register with the owner by sending WM_USERWAITDLG with
 * its window handle. End, or the tail of DoModal, sends the same message with 0, and m_bRegistered
 * makes sure this happens only once. A cancel starts the close timer, and only when that timer
 * fires do Close and Escape end the dialog.
 */
#include "DoubleSidesDlg.h"
#include "ProgressMeter.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <richedit.h>

namespace {

const DWORD kTwoSidedReason = 4;
// Passed to EM_SETTEXTEX so that the rich-edit control reads the wide string as UTF-16.
const DWORD kCodePageUtf16 = 1200;

// The rich-edit library of the system, by its full path.
HMODULE LoadRichEdit()
{
    // Returns null when GetSystemDirectoryW fails or when the folder, the 13-character file name
    // and the terminator would not fit in MAX_PATH. For example, a 19-character folder gives 32,
    // which fits.
    WCHAR path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    const wchar_t file[] = L"\\RichEd32.Dll";
    if (length == 0 || length + wcslen(file) >= MAX_PATH)
        return nullptr;
    wcscat(path, file);
    return LoadLibraryW(path);
}

bool NeedsScrolling(HWND control)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS | SIF_PAGE | SIF_RANGE;
    if (!GetScrollInfo(control, SB_VERT, &info))
        return false;
    // Scrolling is needed when the range is not empty and one page does not exceed it. For
    // example, nMin 0, nMax 200 and nPage 120 give true; nPage 250 or nMax 0 give false.
    return info.nMax > info.nMin && static_cast<int>(info.nPage) <= info.nMax - info.nMin;
}

} // namespace

// The rich-edit library is loaded before any dialog window exists, so JudgeRtlRightReading can
// create its "RichEdit" window. If that creation fails, the plain control is kept.
CDoubleSidesDlg::CDoubleSidesDlg()
    : CJobWaitDlg(IDD_DOUBLE_SIDES), m_hRichEdit(LoadRichEdit()), m_bInitialized(0), m_bRtl(0), m_hText(nullptr),
      m_bRegistered(false), m_bCloseEnabled(false), m_uCloseTimer(0)
{
}

CDoubleSidesDlg::~CDoubleSidesDlg() = default;

INT_PTR CDoubleSidesDlg::DoModal(DWORD reason, CProgressMeter* meter, int nameKind, LPCWSTR name, DWORD jobId)
{
    CTraceScope trace(L"CDoubleSidesDlg::DoModal");
    // Without a meter or a job id, nothing is shown and the caller goes on at once.
    if (!meter || !jobId)
        return kWaitGoOn;
    // Every run starts from cleared state, so one object can be shown again.
    m_bInitialized = 0;
    m_bRtl = 0;
    m_hText = nullptr;
    m_bRegistered = false;
    m_bCloseEnabled = false;
    m_uCloseTimer = 0;
    const INT_PTR result = CJobWaitDlg::DoModal(reason, meter, nameKind, name, jobId);
    // Ended from outside, not by End: the owner still knows this window.
    m_bInitialized = 0;
    // The modal loop can end without End being called, so the owner is told here with 0 if it
    // still holds this window.
    if (m_bRegistered) {
        m_bRegistered = false;
        SendMessageW(m_hOwner, WM_USERWAITDLG, 0, 0);
    }
    return result;
}

void CDoubleSidesDlg::SetCloseItem(bool enable) const
{
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE))
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
}

BOOL CDoubleSidesDlg::OnInitDialog()
{
    CTraceScope trace(L"CDoubleSidesDlg::OnInitDialog");
    // At the owner's top-left corner, kept inside the full screen.
    RECT dialog;
    GetWindowRect(m_hWnd, &dialog);
    RECT owner;
    if (m_hOwner && GetWindowRect(m_hOwner, &owner)) {
        const int width = dialog.right - dialog.left;
        const int height = dialog.bottom - dialog.top;
        const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
        // Example: with a dialog width of 500, fullWidth 1280 and owner.left 1000, the dialog
        // would overflow, so x becomes 780. The height uses the full-screen height plus the
        // caption height.
        const int fullHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
        int x = owner.left;
        int y = owner.top;
        if (x + width > fullWidth)
            x = fullWidth - width;
        if (y + height > fullHeight)
            y = fullHeight - height;
        OSVERSIONINFOW version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        // Setting topmost and then not-topmost raises the dialog above other windows without
        // activating it. Before major version 5, it is only moved.
        if (SystemCalls().pfnGetVersionExW(&version) && version.dwMajorVersion >= 5) {
            SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
            SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        } else {
            SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The close item stays grey until the close bound runs out (OnCloseBound).
    SetCloseItem(false);
    JudgeRtlRightReading();

    // m_hText was just set by JudgeRtlRightReading and may be either the rich-edit window or the
    // plain control.
    if (m_hText)
        SendMessageW(m_hText, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    // Any reason other than kTwoSidedReason ends the dialog before it is shown, with kWaitGoOn.
    if (m_dwWaitReason != kTwoSidedReason) {
        trace.Write(L"wait reason 0x%08x : nothing to turn\n", m_dwWaitReason);
        End(kWaitGoOn);
        return FALSE;
    }
    const CWideString text = LoadText(IDS_DOUBLE_SIDES_TEXT);
    if (m_hText) {
        if (m_bRtl) {
            // The rich-edit window gets the text through EM_SETTEXTEX; the plain control gets it
            // through SetWindowTextW.
            SETTEXTEX set = {ST_DEFAULT, kCodePageUtf16};
            SendMessageW(m_hText, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                         reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text)));
        } else {
            SetWindowTextW(m_hText, text);
        }
        // A border only where the text must be scrolled.
        LONG_PTR style = GetWindowLongPtrW(m_hText, GWL_STYLE);
        LONG_PTR exStyle = GetWindowLongPtrW(m_hText, GWL_EXSTYLE);
        if (NeedsScrolling(m_hText)) {
            style |= WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        } else {
            style &= ~static_cast<LONG_PTR>(WS_BORDER);
            exStyle &= ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
        }
        SetWindowLongPtrW(m_hText, GWL_STYLE, style);
        SetWindowLongPtrW(m_hText, GWL_EXSTYLE, exStyle);
        // SWP_FRAMECHANGED makes the changed border styles take effect on the existing window.
        SetWindowPos(m_hText, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    TakeOverNotices();
    DWORD reason = 0;
    // The meter's current reason is checked as well: if there is none, the result is kWaitEnded;
    // if it is another reason, the result is kWaitGoOn.
    if (!m_pMeter->GetWaitReason(&reason)) {
        trace.Write(L"no wait reason left\n");
        End(kWaitEnded);
        return FALSE;
    }
    if (reason != kTwoSidedReason) {
        trace.Write(L"the meter waits for 0x%08x\n", reason);
        End(kWaitGoOn);
        return FALSE;
    }

    // This is set only after every check has passed, so OnMove follows the owner only for a dialog
    // that is really up.
    m_bInitialized = 1;
    m_picture.m_nWidth = kPictureWidth;
    m_picture.m_nHeight = kPictureHeight;
    if (HWND picture = GetDlgItem(m_hWnd, IDC_DS_PICTURE)) {
        m_picture.Attach(picture, TRUE);
        m_picture.SetBitmap(IDB_DOUBLE_SIDES);
    }
    BringUp();
    if (m_hOwner) {
        // From here on, End and the tail of DoModal must undo this registration.
        SendMessageW(m_hOwner, WM_USERWAITDLG, 0, reinterpret_cast<LPARAM>(m_hWnd));
        m_bRegistered = true;
    }
    return TRUE;
}

BOOL CDoubleSidesDlg::JudgeRtlRightReading()
{
    CTraceScope trace(L"CDoubleSidesDlg::JudgeRtlRightReading");
    HWND text = GetDlgItem(m_hWnd, IDC_DS_TEXT);
    // Right-to-left applies when the dialog's extended style says so, or when IsRtlText judges the
    // loaded text to be right-to-left.
    const bool rtl =
        (GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0 || IsRtlText(LoadText(IDS_DOUBLE_SIDES_TEXT));
    m_bRtl = rtl ? 1 : 0;
    m_hText = text;
    if (!rtl) {
        trace.Write(L"Window style is not RTL\n");
        return FALSE;
    }
    trace.Write(L"Window style is RTL\n");
    HWND rich = nullptr;
    if (text) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(text, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(text, GWL_EXSTYLE)) | WS_EX_RTLREADING | WS_EX_RIGHT;
        RECT client = {};
        GetClientRect(text, &client);
        RECT area = {};
        GetClientRect(m_hWnd, &area);
        // Centres the new window horizontally at the plain control's size, at kRtlTextTop. For
        // example, a client width of 440 and a control width of 400 give x = 20.
        const int x = (area.right - client.right) / 2;
        rich = CreateWindowExW(exStyle, L"RichEdit", L"DbSideRichEditWnd", style, x, kRtlTextTop, client.right,
                               client.bottom, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DS_RTL_TEXT)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hWnd, GWLP_HINSTANCE)), nullptr);
    }
    if (rich) {
        // The plain control is hidden, and its character format is copied onto the rich-edit
        // window.
        ShowWindow(text, SW_HIDE);
        CHARFORMATW format = {};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_ALL;
        SendMessageW(text, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
        // The default format too: the text comes later, and an empty
        // control may keep its own default for it.
        SendMessageW(rich, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
        SendMessageW(rich, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
        m_hText = rich;
    } else if (text) {
        ShowWindow(text, SW_SHOW);
    }
    return TRUE;
}

void CDoubleSidesDlg::End(int result)
{
    // HasEnded makes repeated calls harmless, for example a meter report arriving after Continue.
    if (HasEnded())
        return;
    m_bInitialized = 0;
    // The timer is killed so that OnCloseBound cannot run after the end.
    if (m_uCloseTimer) {
        KillTimer(m_hWnd, kCloseTimer);
        m_uCloseTimer = 0;
    }
    m_picture.StopAnimation();
    if (m_bRegistered) {
        m_bRegistered = false;
        SendMessageW(m_hOwner, WM_USERWAITDLG, 0, 0);
    }
    CJobWaitDlg::End(result);
}

void CDoubleSidesDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam)
{
    // The new wait goes to the owner first, then this dialog ends with kWaitEnded.
    PassWaitToOwner(wParam, lParam);
    End(kWaitEnded);
}

void CDoubleSidesDlg::OnCancel()
{
    CTraceScope trace(L"CDoubleSidesDlg::OnCancel");
    // Both answers are disabled so that the job cannot be answered twice while the dialog waits
    // for the meter.
    DisableAnswers(IDC_DS_CONTINUE, IDC_DS_CANCEL);
    m_pMeter->CancelJob(m_dwJobId, kCancelReasonDoubleSides);
    // The meter ends the dialog once it reports the job; if it never does,
    // the close item comes back.
    if (!m_uCloseTimer)
        m_uCloseTimer = SetTimer(m_hWnd, kCloseTimer, ScaledWait(kCloseBound), nullptr);
}

void CDoubleSidesDlg::OnContinue()
{
    DisableAnswers(IDC_DS_CONTINUE, IDC_DS_CANCEL);
    End(kWaitGoOn);
}

void CDoubleSidesDlg::OnCloseBound()
{
    CTraceScope trace(L"CDoubleSidesDlg::OnCloseBound");
    // The timer fires once only.
    if (m_uCloseTimer) {
        KillTimer(m_hWnd, kCloseTimer);
        m_uCloseTimer = 0;
    }
    m_bCloseEnabled = true;
    SetCloseItem(true);
}

INT_PTR CDoubleSidesDlg::OnClose()
{
    // Before the bound runs out, Close and Escape are swallowed (TRUE) without ending the dialog.
    if (m_bCloseEnabled)
        End(kWaitEnded);
    return TRUE;
}

BOOL CDoubleSidesDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_DS_CANCEL:
        OnCancel();
        return TRUE;
    case IDC_DS_CONTINUE:
        OnContinue();
        return TRUE;
    // Escape arrives as IDCANCEL and goes to OnClose, not OnCancel, so it never cancels the job.
    case IDCANCEL:
        OnClose();
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CDoubleSidesDlg::OnMove(int, int)
{
    // The owner follows the dialog only while the owner is hidden and after initialization has
    // finished.
    if (m_bInitialized && m_hOwner && !IsWindowVisible(m_hOwner)) {
        RECT rect;
        if (GetWindowRect(m_hWnd, &rect))
            SetWindowPos(m_hOwner, nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // FALSE lets the default move handling run as well.
    return FALSE;
}

INT_PTR CDoubleSidesDlg::OnTimer(UINT_PTR id)
{
    if (id != kCloseTimer)
        return FALSE;
    OnCloseBound();
    return TRUE;
}

INT_PTR CDoubleSidesDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USERWAITERR)
        return CJobWaitDlg::OnMessage(message, wParam, lParam);
    // The owner's error notice ends the wait with kWaitEnded.
    End(kWaitEnded);
    return TRUE;
}
