/*
 * Gives a test a hidden window on its own thread that records each message whose number lies in a
 * chosen range, together with its tick time and whether it was sent across threads. The
 * constructor passes `this` as the creation parameter, and WindowProc stores it in GWLP_USERDATA
 * so later messages reach the object. WaitFor and Pump run this thread's message loop until enough
 * records arrive, which is what lets other threads' posted and sent messages get recorded. Of and
 * CountOf filter the recorded list, and Clear empties it.
 */
#include "ResultWindow.h"
#include <gtest/gtest.h>

namespace {

const wchar_t kClassName[] = L"IkwTestResultWindow";

} // namespace

CResultWindow::CResultWindow(UINT first, UINT last) : m_first(first), m_last(last)
{
    // The class is registered with this module's instance; only the procedure and name are set,
    // because the window is never shown.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc); // fails harmlessly when registered already
    // No WS_VISIBLE style is given, so the window stays hidden; `this` becomes lpCreateParams for
    // WM_NCCREATE.
    m_hWnd = CreateWindowExW(0, kClassName, L"results", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), this);
    // ADD_FAILURE does not abort, so the object lives on with a null Handle(); the destructor then
    // skips DestroyWindow.
    if (!m_hWnd)
        ADD_FAILURE() << "the result window was not created (error " << GetLastError() << "): no display?";
}

CResultWindow::~CResultWindow()
{
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CResultWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that come before WM_NCCREATE find no pointer in GWLP_USERDATA, so `self` is null
    // and they go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    CResultWindow* self = reinterpret_cast<CResultWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only the inclusive range given to the constructor is recorded and answered with 0; all other
    // messages keep default handling.
    if (self && message >= self->m_first && message <= self->m_last) {
        // InSendMessage is true only for a message sent from another thread, so a same-thread
        // SendMessage is recorded with sent false.
        const ReceivedMessage m = {message, wParam, lParam, GetTickCount(), InSendMessage() != FALSE};
        self->m_messages.push_back(m);
        // The callback runs after the push, so it already sees this message in Messages().
        if (self->onMessage)
            self->onMessage(m);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message of 0 counts every record, which WaitFor and Pump use for "any kind".
size_t CResultWindow::CountOf(UINT message) const
{
    size_t n = 0;
    for (const ReceivedMessage& m : m_messages)
        if (message == 0 || m.message == message)
            ++n;
    return n;
}

// Ends as soon as the count is reached, so it returns true at once if enough records are already
// there.
bool CResultWindow::WaitFor(UINT message, size_t count, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (CountOf(message) < count) {
        // Unsigned subtraction keeps elapsed right across a GetTickCount wrap.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            return false;
        // Sleeps until input arrives or the rest of the time runs out, then dispatches every
        // queued message so the procedure can record them.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

void CResultWindow::Pump(DWORD milliseconds)
{
    // No count can reach SIZE_MAX, so this always pumps for the full time and ignores WaitFor's
    // false.
    WaitFor(0, static_cast<size_t>(-1), milliseconds);
}

std::vector<ReceivedMessage> CResultWindow::Of(UINT message) const
{
    std::vector<ReceivedMessage> found;
    for (const ReceivedMessage& m : m_messages)
        if (m.message == message)
            found.push_back(m);
    return found;
}
