/*
 * Runs modal dialogs. DoModal checks the template through BeginRun, enters a CDialogRun, runs
 * DialogBoxParamW with StaticDialogProc, and then lets an end from outside override the box's
 * result. RouteMessage ties the object to the window at WM_INITDIALOG, applies the substitute font
 * and centring, and hands every message to DialogProc, which splits it out to a virtual handler.
 * CreateSubstituteFont replaces two old dialog faces with the stock GUI font on double-byte
 * systems and keeps the template's point size.
 */
#include "DialogBase.h"
#include "GdiScope.h"
#include "MonitorGlobals.h"
#include "TraceScope.h"
#include <cwchar>

namespace {

// Callback of EnumChildWindows: lParam carries the font, and returning TRUE goes on through every
// child.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font)
{
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

// Centres on the primary screen's size. Example: on a 1920-pixel-wide screen, a 400-pixel-wide
// window gets x = (1920 - 400) / 2 = 760.
void CentreOnScreen(HWND window, UINT flags)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, flags);
}

} // namespace

CDialogBase::CDialogBase(int templateId)
    : m_hWnd(nullptr), m_hTemplateModule(nullptr), m_hOwner(nullptr), m_nTemplateId(templateId),
      m_bSubstituteFont(true), m_bCentre(true), m_uExtraPositionFlags(0), m_pRun(nullptr),
      m_bEndedFromOutside(false), m_bMade(false)
{
}

CDialogBase::~CDialogBase() = default;

bool CDialogBase::BeginRun(CTraceScope& trace)
{
    // Cleared so that EndedFromOutside and WasMade describe only this run.
    m_bEndedFromOutside = false;
    m_bMade = false;
    // A null module is filled here and stays set for later runs, even if the default resource
    // module changes.
    if (m_nTemplateId != 0 && !m_hTemplateModule)
        m_hTemplateModule = ResourceModule();
    if (m_nTemplateId != 0 && m_hTemplateModule)
        return true;
    trace.Write(L"no template : id %d, module %p\n", m_nTemplateId, m_hTemplateModule);
    return false;
}

INT_PTR CDialogBase::DoModal()
{
    CTraceScope trace(L"CDialogBase::DoModal");
    if (!BeginRun(trace))
        return -1;
    // The run is entered before the box is made: if a dialog around it has already ended or a quit
    // is pending, the run is ended already and no window is created.
    CDialogRun run(this, true);
    m_pRun = &run;
    INT_PTR result = run.Code();
    if (!run.HasEnded()) {
        // MAKEINTRESOURCEW takes a 16-bit id, so only the low word of the template number is used.
        result = DialogBoxParamW(m_hTemplateModule, MAKEINTRESOURCEW(m_nTemplateId & 0xFFFF), m_hOwner,
                                 StaticDialogProc, reinterpret_cast<LPARAM>(this));
        // The system's loop also ends on the thread's quit: it posts the quit
        // again and returns a code of its own.
        int quitCode = 0;
        // The box returned while the run had not ended, and a quit waits: the system's loop ended
        // on the quit, so every run of the thread is ended with its code, this one included.
        if (!run.HasEnded() && CDialogRun::QuitPending(quitCode))
            CDialogRun::EndThread(quitCode);
    }
    // The code of an end from outside replaces whatever the box returned.
    m_bEndedFromOutside = run.EndedFromOutside();
    if (m_bEndedFromOutside) {
        result = run.Code();
        trace.Write(L"ended from outside\n");
    }
    trace.Write(L"template %d : result %d\n", m_nTemplateId, static_cast<int>(result));
    // m_pRun points at the local run, so it is cleared before that run is destroyed on return.
    m_pRun = nullptr;
    m_hWnd = nullptr;
    return result;
}

INT_PTR CDialogBase::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
        return OnTimer(wParam);
    case WM_CLOSE:
        return OnClose();
    case WM_DESTROY:
        return OnDestroy();
    case WM_PAINT:
        return OnPaint();
    case WM_DRAWITEM:
        return OnDrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    case WM_CTLCOLORDLG:
        return OnCtlColorDlg(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MOVE:
        // Coordinates are sign-extended through short, so positions left of or above the primary
        // screen stay negative.
        return OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case WM_MOVING:
        return OnMoving(reinterpret_cast<RECT*>(lParam));
    case WM_SIZE:
        return OnSize(wParam, LOWORD(lParam), HIWORD(lParam));
    case WM_WINDOWPOSCHANGING:
        return OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_ENTERSIZEMOVE:
        return OnEnterSizeMove();
    case WM_EXITSIZEMOVE:
        return OnExitSizeMove();
    case WM_ACTIVATE:
        return OnActivate(wParam, reinterpret_cast<HWND>(lParam));
    case WM_QUERYNEWPALETTE:
        return OnQueryNewPalette();
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
    case WM_ENDSESSION:
        return OnEndSession(static_cast<BOOL>(wParam), lParam);
    case WM_POWERBROADCAST:
        return OnPowerBroadcast(wParam, lParam);
    case WM_HELP:
        return OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));
    case WM_CONTEXTMENU:
        return OnContextMenu(reinterpret_cast<HWND>(wParam), static_cast<short>(LOWORD(lParam)),
                             static_cast<short>(HIWORD(lParam)));
    default:
        return OnMessage(message, wParam, lParam);
    }
}

void CDialogBase::OnAttach(HWND) {}

INT_PTR CALLBACK CDialogBase::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Modal dialogs keep their size and z-order when they are centred; a derived class can add
    // flags through m_uExtraPositionFlags.
    return RouteMessage(window, message, wParam, lParam, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CDialogBase::RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT positionFlags)
{
    if (message == WM_INITDIALOG) {
        // DialogBoxParamW passes the object given as its last argument in lParam of WM_INITDIALOG.
        CDialogBase* dialog = reinterpret_cast<CDialogBase*>(lParam);
        if (!dialog)
            return 0;
        dialog->m_hWnd = window;
        dialog->m_bMade = true;
        dialog->OnAttach(window);
        // Messages that come before this line find no object in DWLP_USER and are answered -1 in
        // RouteMessage.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        if (dialog->m_bSubstituteFont)
            dialog->m_substituteFont.Reset(CreateSubstituteFont(window));
        if (dialog->m_substituteFont)
            EnumChildWindows(window, SetChildFont, reinterpret_cast<LPARAM>(dialog->m_substituteFont.Get()));
        if (dialog->m_bCentre)
            CentreOnScreen(window, positionFlags | dialog->m_uExtraPositionFlags);
        // DialogProc sees WM_INITDIALOG only after the font and position are set, so OnInitDialog
        // works with the final layout.
        const INT_PTR result = dialog->DialogProc(window, message, wParam, lParam);
        // If the run ended while the window was being made, the dialog is ended now that it has a
        // window.
        if (dialog->m_pRun)
            dialog->m_pRun->WindowMade(window);
        return result;
    }
    CDialogBase* dialog = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_DESTROY) {
        if (!dialog)
            return 0;
        // Freed before DialogProc handles WM_DESTROY, so GetSubstituteFont returns null inside
        // OnDestroy.
        dialog->m_substituteFont.Reset();
        return dialog->DialogProc(window, message, wParam, lParam);
    }
    if (!dialog)
        return -1;
    return dialog->DialogProc(window, message, wParam, lParam);
}

HFONT CDialogBase::CreateSubstituteFont(HWND dialog)
{
    if (!GetSystemMetrics(SM_DBCSENABLED))
        return nullptr;
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    if (!dialogFont)
        return nullptr;
    LOGFONTW font = {};
    if (!GetObjectW(dialogFont, sizeof(font), &font))
        return nullptr;
    if (wcscmp(font.lfFaceName, L"MS Sans Serif") != 0 && wcscmp(font.lfFaceName, L"Helv") != 0)
        return nullptr;

    // A negative height is a character height in device units and is converted to points. Example:
    // -11 at 96 dpi gives -MulDiv(-11, 72, 96) = 8.
    int points = font.lfHeight;
    int dpi = 1;
    if (font.lfHeight < 0) {
        CScopedDC dc(dialog);
        if (dc.Get())
            dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
        points = -MulDiv(font.lfHeight, 72, dpi);
    }

    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    if (!stock)
        stock = GetStockObject(SYSTEM_FONT);
    if (!stock)
        return nullptr;
    LOGFONTW substitute = {};
    if (!GetObjectW(stock, sizeof(substitute), &substitute))
        return nullptr;
    // At 8 points the stock font's own height is kept; otherwise points go back to a height, for
    // example 10 points at 96 dpi gives -MulDiv(10, 96, 72) = -13. A height of 0 or less is kept
    // as it is.
    if (points != 8)
        substitute.lfHeight = points <= 0 ? points : -MulDiv(points, dpi, 72);
    HFONT made = CreateFontIndirectW(&substitute);
    if (made)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    return made;
}
