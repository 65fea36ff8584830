/*
 * Runs a dialog as a modeless window inside a message loop of its own. The loop ends on WM_QUIT;
 * m_bEndPosted tells a quit posted by EndModeless from a foreign one, and only the foreign one is
 * re-posted. The owner's enabled state is saved before the loop and restored on every exit.
 */
#include "ModelessDlgBase.h"
#include "TraceScope.h"

CModelessDlgBase::CModelessDlgBase(int templateId) : CDialogBase(templateId), m_bEndPosted(false)
{
}

CModelessDlgBase::~CModelessDlgBase() = default;

BOOL CModelessDlgBase::PreTranslateMessage(MSG*)
{
    return FALSE;
}

INT_PTR CALLBACK CModelessDlgBase::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RouteMessage(window, message, wParam, lParam, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CModelessDlgBase::RestoreOwner(bool enabled)
{
    // EndDialog enables the owner whatever its state was before.
    if (m_hOwner && IsWindow(m_hOwner) && (IsWindowEnabled(m_hOwner) != FALSE) != enabled)
        EnableWindow(m_hOwner, enabled);
}

void CModelessDlgBase::EndModeless(int code)
{
    // Set before EndDialog so that DoModal's loop treats the coming WM_QUIT as its own and does
    // not re-post it.
    m_bEndPosted = true;
    EndDialog(m_hWnd, code);
    PostQuitMessage(code);
}

INT_PTR CModelessDlgBase::DoModal()
{
    CTraceScope trace(L"CModelessDlgBase::DoModal");
    if (!ResolveTemplate()) {
        trace.Write(L"no template : id %d, module %p\n", m_nTemplateId, m_hTemplateModule);
        return -1;
    }
    // Saved before disabling so that RestoreOwner can put the owner back exactly, even though
    // EndDialog re-enables it.
    const bool ownerWasEnabled = m_hOwner && IsWindowEnabled(m_hOwner);
    if (ownerWasEnabled)
        EnableWindow(m_hOwner, FALSE);
    m_bEndPosted = false;

    // The id is cut to 16 bits for MAKEINTRESOURCEW, and this object is passed as the creation
    // parameter.
    HWND dialog = CreateDialogParamW(m_hTemplateModule, MAKEINTRESOURCEW(m_nTemplateId & 0xFFFF), m_hOwner,
                                     StaticDialogProc, reinterpret_cast<LPARAM>(this));
    if (!dialog) {
        trace.Write(L"template %d : not created (%u)\n", m_nTemplateId, GetLastError());
        RestoreOwner(ownerWasEnabled);
        m_hWnd = nullptr;
        return -1;
    }

    MSG message = {};
    INT_PTR code = -1;
    bool quit = false;
    for (;;) {
        // A return of -1 is a queue error and leaves the code at -1; a return of 0 is WM_QUIT,
        // whose wParam becomes the result.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            quit = true;
            code = static_cast<int>(message.wParam);
            break;
        }
        if (PreTranslateMessage(&message))
            continue;
        if (IsDialogMessageW(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // Destroyed here however the loop ended: by its own quit, by a foreign quit or by an error.
    DestroyWindow(dialog);
    m_hWnd = nullptr;
    RestoreOwner(ownerWasEnabled);
    // A quit that EndModeless did not post belongs to an outer loop, so it is posted again after
    // this dialog is gone.
    if (quit && !m_bEndPosted) {
        trace.Write(L"quit %d of an outer loop passed on\n", static_cast<int>(code));
        PostQuitMessage(static_cast<int>(code));
    }
    trace.Write(L"template %d : result %d\n", m_nTemplateId, static_cast<int>(code));
    return code;
}
