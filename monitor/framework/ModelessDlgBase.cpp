/*
 * Runs a dialog as a modeless window with its own nested message loop, tied to a CDialogRun record
 * on the stack. DoModal checks BeginRun and registers the run, then disables the owner. It then
 * creates the window with StaticDialogProc and this object, and pumps messages until the run has
 * ended. After the loop it destroys the window, restores the owner's state and posts again any
 * quit it took. EndModeless ends the run first and then the window. The loop only checks the run,
 * so EndDialog alone would not make it leave.
 */
#include "ModelessDlgBase.h"
#include "TraceScope.h"

CModelessDlgBase::CModelessDlgBase(int templateId) : CDialogBase(templateId) {}

CModelessDlgBase::~CModelessDlgBase() = default;

BOOL CModelessDlgBase::PreTranslateMessage(MSG*)
{
    return FALSE;
}

INT_PTR CALLBACK CModelessDlgBase::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The position flags keep the size, the z-order and the inactive state, so the dialog is only
    // moved.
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
    // m_pRun is set only while DoModal's loop runs, so an end before or after the loop only
    // reaches the window.
    if (m_pRun)
        m_pRun->End(code);
    if (m_hWnd)
        EndDialog(m_hWnd, code);
}

INT_PTR CModelessDlgBase::DoModal()
{
    CTraceScope trace(L"CModelessDlgBase::DoModal");
    if (!BeginRun(trace))
        return -1;
    CDialogRun run(this, false);
    // The run can be ended already at its start: an outer dialog has ended or a quit is pending.
    // In that case the window is never created and that end's code is returned.
    if (run.HasEnded()) {
        trace.Write(L"template %d : a dialog around it has ended or the thread is ending (%d)\n", m_nTemplateId,
                    run.Code());
        m_bEndedFromOutside = true;
        return run.Code();
    }
    m_pRun = &run;
    // The owner's state is recorded before it is disabled so that RestoreOwner can put it back.
    const bool ownerWasEnabled = m_hOwner && IsWindowEnabled(m_hOwner);
    if (ownerWasEnabled)
        EnableWindow(m_hOwner, FALSE);

    HWND dialog = CreateDialogParamW(m_hTemplateModule, MAKEINTRESOURCEW(m_nTemplateId & 0xFFFF), m_hOwner,
                                     StaticDialogProc, reinterpret_cast<LPARAM>(this));
    if (!dialog) {
        trace.Write(L"template %d : not created (%u)\n", m_nTemplateId, GetLastError());
        RestoreOwner(ownerWasEnabled);
        m_pRun = nullptr;
        m_hWnd = nullptr;
        m_bEndedFromOutside = run.EndedFromOutside();
        return -1;
    }

    MSG message = {};
    bool quit = false;
    int quitCode = 0;
    while (!run.HasEnded()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // A failing GetMessageW leaves the run unended, so the result below becomes -1.
        if (got == -1)
            break;
        if (got == 0) {
            // The thread ends: so does every dialog of it.
            quit = true;
            quitCode = static_cast<int>(message.wParam);
            // Ends every run of the thread before leaving, so the outer loops leave too.
            CDialogRun::EndThread(quitCode);
            break;
        }
        if (PreTranslateMessage(&message))
            continue;
        if (IsDialogMessageW(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    DestroyWindow(dialog);
    // m_pRun points at the local run, so it must be cleared before DoModal returns; otherwise a
    // later EndModeless would use a dead object.
    m_hWnd = nullptr;
    m_pRun = nullptr;
    RestoreOwner(ownerWasEnabled);
    m_bEndedFromOutside = run.EndedFromOutside();
    const INT_PTR code = run.HasEnded() ? run.Code() : -1;
    if (quit) {
        trace.Write(L"the thread's quit %d passed on\n", quitCode);
        // The quit is posted only after clean-up, so the next loop outward takes it off the queue
        // and ends in turn.
        PostQuitMessage(quitCode);
    }
    trace.Write(L"template %d : result %d%s\n", m_nTemplateId, static_cast<int>(code),
                m_bEndedFromOutside ? L" (ended from outside)" : L"");
    return code;
}
