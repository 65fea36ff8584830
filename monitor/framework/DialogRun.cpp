/*
 * Keeps one process-wide doubly linked list of dialog runs in start order, guarded by a single SRW
 * lock. A run joins at construction and leaves at destruction. It is ended at once when a run
 * around it on its thread has ended or a quit waits. End and EndThread mark later runs of the
 * calling thread as ended from outside, then end or wake their dialogs innermost first, after the
 * lock is released.
 */
#include "DialogRun.h"
#include "DialogBase.h"
#include "SrwExclusive.h"
#include <vector>

namespace {

// Every thread's runs in the order they started: a thread's own runs stand
// in it outermost first.
SRWLOCK g_runsLock = SRWLOCK_INIT;
CDialogRun* g_pFirstRun = nullptr;
CDialogRun* g_pLastRun = nullptr;

class CRunsLock : public CSrwExclusive
{
public:
    CRunsLock() : CSrwExclusive(g_runsLock) {}
};

} // namespace

CDialogRun::CDialogRun(CDialogBase* dialog, bool modal)
    : m_pDialog(dialog), m_bModal(modal), m_dwThread(GetCurrentThreadId())
{
    // Looked at before the lock: the look may handle messages sent to this
    // thread, which may run dialogs of their own.
    int quitCode = 0;
    // An SRW lock is not recursive: a dialog started by a message handled during the look would
    // try to take this lock again and block forever.
    const bool ending = QuitPending(quitCode);
    CRunsLock lock;
    // The list is in start order, so the outermost ended run of this thread is found first and its
    // code is taken.
    for (const CDialogRun* run = g_pFirstRun; run; run = run->m_pNext)
        if (run->m_dwThread == m_dwThread && run->m_bEnded) {
            m_bEnded = true;
            m_bFromOutside = true;
            m_nCode = run->m_nCode;
            break;
        }
    // An end of a dialog around this one wins over a pending quit; the quit's code applies only
    // when there is none.
    if (ending && !m_bEnded) {
        m_bEnded = true;
        m_bFromOutside = true;
        m_nCode = quitCode;
    }
    // Appended at the tail: the newest run is the innermost one of its thread.
    m_pPrevious = g_pLastRun;
    if (g_pLastRun)
        g_pLastRun->m_pNext = this;
    else
        g_pFirstRun = this;
    g_pLastRun = this;
}

CDialogRun::~CDialogRun()
{
    CRunsLock lock;
    // Runs of different threads are mixed in the list, so a run may leave from any position, not
    // only the tail.
    if (m_pPrevious)
        m_pPrevious->m_pNext = m_pNext;
    else
        g_pFirstRun = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrevious = m_pPrevious;
    else
        g_pLastRun = m_pPrevious;
}

void CDialogRun::End(int code)
{
    {
        CRunsLock lock;
        // A second End, or an End after an end from outside, keeps the first code.
        if (m_bEnded)
            return;
        m_bEnded = true;
        m_nCode = code;
    }
    // WM_NULL wakes a loop blocked in GetMessage so that it sees the end.
    if (HWND window = m_pDialog->GetHwnd())
        PostMessageW(window, WM_NULL, 0, 0);
    EndRunsInside(this, code);
}

void CDialogRun::EndThread(int code)
{
    EndRunsInside(nullptr, code);
}

bool CDialogRun::QuitPending(int& code)
{
    MSG quit;
    if (!PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) || quit.message != WM_QUIT)
        return false;
    code = static_cast<int>(quit.wParam);
    return true;
}

void CDialogRun::EndRunsInside(const CDialogRun* first, int code)
{
    const DWORD thread = GetCurrentThreadId();
    std::vector<CDialogRun*> ended;
    {
        CRunsLock lock;
        // Runs later in the list started later, so those after first are inside it; a null first
        // walks all of the thread's runs.
        for (CDialogRun* run = first ? first->m_pNext : g_pFirstRun; run; run = run->m_pNext) {
            if (run->m_dwThread != thread || run->m_bEnded)
                continue;
            run->m_bEnded = true;
            run->m_bFromOutside = true;
            run->m_nCode = code;
            // The runs are collected so that window calls happen after the lock is released.
            ended.push_back(run);
        }
    }
    // Innermost first. The runs belong to this thread: none goes while
    // this runs.
    for (auto run = ended.rbegin(); run != ended.rend(); ++run) {
        HWND window = (*run)->m_pDialog->GetHwnd();
        // A run with no window yet is ended when its window is made, through WindowMade.
        if (!window)
            continue;
        if ((*run)->m_bModal)
            EndDialog(window, code);
        else
            PostMessageW(window, WM_NULL, 0, 0);
    }
}

void CDialogRun::WindowMade(HWND window)
{
    if (m_bModal && HasEnded())
        EndDialog(window, Code());
}

bool CDialogRun::HasEnded() const
{
    // The fields are written under the lock by End and EndRunsInside, so they are read under it
    // too.
    CRunsLock lock;
    return m_bEnded;
}

bool CDialogRun::EndedFromOutside() const
{
    CRunsLock lock;
    return m_bFromOutside;
}

int CDialogRun::Code() const
{
    CRunsLock lock;
    return m_nCode;
}
