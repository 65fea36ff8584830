#include "ChipCheckDlgBase.h"
#include "QbCmdChnl.h"
#include "QbStatChannel.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TraceScope.h"

namespace {

constexpr UINT_PTR kBoundTimer = 1;
// The results of the status and command workers.
constexpr UINT kFirstResult = WM_RESULT_QBSENDREV;
constexpr UINT kLastResult = WM_RESULT_QBSTATUS;
// Thread messages only (no window).
const HWND kThreadMessages = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
// Longest single wait of the run without a window between looks at the clock.
constexpr DWORD kWaitSliceMs = 50;

DWORD Now()
{
    return SystemCalls().pfnGetTickCount();
}

} // namespace

CChipCheckDlgBase::CChipCheckDlgBase() : CModelessDlgBase(IDD_ZUNA_CHECK) {}

CChipCheckDlgBase::~CChipCheckDlgBase() = default;

void CALLBACK CChipCheckDlgBase::PostToCaller(LONG_PTR threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostThreadMessageW(static_cast<DWORD>(threadId), message, wParam, lParam);
}

void CChipCheckDlgBase::DropQueuedResults()
{
    MSG message;
    while (PeekMessageW(&message, kThreadMessages, kFirstResult, kLastResult, PM_REMOVE)) {
        // A quit is returned whatever the filter: it stays for its loop.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
    }
}

void CChipCheckDlgBase::RestartBound()
{
    const DWORD wait = ScaledWait(kChipCheckResultWaitMs);
    m_dwDeadline = Now() + wait;
    if (m_hWnd && !m_bWindowless)
        SetTimer(m_hWnd, kBoundTimer, wait, nullptr);
}

void CChipCheckDlgBase::EndWindow()
{
    if (!m_hWnd || m_bWindowless || m_bEndPosted)
        return;
    KillTimer(m_hWnd, kBoundTimer);
    m_bEndPosted = true;
    EndModeless(1);
}

BOOL CChipCheckDlgBase::OnInitDialog()
{
    m_bWindowMade = true;
    if (StartCheck())
        RestartBound();
    else
        End();
    return TRUE;
}

INT_PTR CChipCheckDlgBase::OnTimer(UINT_PTR id)
{
    if (id != kBoundTimer)
        return FALSE;
    KillTimer(m_hWnd, kBoundTimer);
    if (!m_nEnded)
        OnNoResult();
    return TRUE;
}

void CChipCheckDlgBase::NoteResult(UINT message)
{
    if (message >= kFirstResult && message <= kLastResult && !m_nEnded)
        RestartBound();
}

void CChipCheckDlgBase::RunCheck()
{
    CTraceScope trace(L"CChipCheckDlgBase::RunCheck");
    m_bWindowless = false;
    m_bWindowMade = false;
    m_bEndPosted = false;
    m_dwCallerThread = GetCurrentThreadId();
    const INT_PTR result = DoModal();
    if (EndedFromOutside() || (m_bWindowMade && !m_bEndPosted)) {
        // The loop ended without this check's end: a dialog around it or
        // the thread is ending (or the queue could not be read).
        trace.Write(L"dialog loop ended with %d\n", static_cast<int>(result));
        m_nError = kChipCheckInterrupted;
        End();
        return;
    }
    if (m_bWindowMade)
        return;
    trace.Write(L"no dialog window: the check runs without one\n");
    RunWithoutWindow();
}

int CChipCheckDlgBase::InitializeAndRun(CTraceScope& trace)
{
    m_nError = Initialize();
    if (m_nError != 0)
        return m_nError;
    RunCheck();
    trace.Write(L"result : %d\n", m_nError);
    return m_nError;
}

bool CChipCheckDlgBase::ChannelOpened(CTraceScope& trace, LPCWSTR call, int opened)
{
    if (opened > 0)
        return true;
    trace.Write(L"%s : %d\n", call, opened);
    m_nError = kChipCheckNoChannel;
    return false;
}

void CChipCheckDlgBase::RunWithoutWindow()
{
    CTraceScope trace(L"CChipCheckDlgBase::RunWithoutWindow");
    m_bWindowless = true;
    MSG message;
    // The thread's queue exists before the worker posts to it.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    DropQueuedResults();
    if (!StartCheck()) {
        End();
        DropQueuedResults();
        return;
    }
    RestartBound();
    bool quit = false;
    int quitCode = 0;
    // The wait is a loop of this thread like a dialog's: a dialog around it
    // that ends (in a message sent to this thread meanwhile) ends it too.
    CDialogRun run(this, false);
    while (!m_nEnded) {
        if (run.HasEnded()) {
            trace.Write(L"ended from outside\n");
            m_nError = kChipCheckInterrupted;
            End();
            break;
        }
        MSG result = {};
        // A quit is returned whatever the filter.
        const bool got = PeekMessageW(&result, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ||
                         PeekMessageW(&result, kThreadMessages, kFirstResult, kLastResult, PM_REMOVE);
        if (got && result.message == WM_QUIT) {
            // The thread ends: so does the check, with every dialog of it.
            quit = true;
            quitCode = static_cast<int>(result.wParam);
            CDialogRun::EndThread(quitCode);
            m_nError = kChipCheckInterrupted;
            End();
            break;
        }
        if (got) {
            RestartBound();
            OnChannelMessage(result.message, result.wParam, result.lParam);
            continue;
        }
        const LONG remaining = static_cast<LONG>(m_dwDeadline - Now());
        if (remaining <= 0) {
            OnNoResult();
            break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  static_cast<DWORD>(remaining) < kWaitSliceMs ? static_cast<DWORD>(remaining)
                                                                               : kWaitSliceMs,
                                  QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
    DropQueuedResults();
    // The quit is the thread's: the loops outside see it too.
    if (quit)
        PostQuitMessage(quitCode);
}
