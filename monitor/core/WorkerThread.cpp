/*
 * Implements both sides of a bounded worker. Start builds a link with a lock, a stop flag and
 * event, and an abandoned flag. The thread's Run holds the lock around main. Stop requests an end,
 * then joins with a bound; on a timeout, OnGivenUp marks the link abandoned, so the worker's next
 * Enter throws and it ends.
 */
#include "WorkerThread.h"
#include "QbApi.h"
#include <new>

CWorkerLink::CWorkerLink(void (*main)(void* owner), void* owner) : m_pfnMain(main), m_pOwner(owner)
{
    m_lock.Init();
    // A null event is allowed: waits fall back to Sleep and stops are seen only through the flag.
    m_hStopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

CWorkerLink::~CWorkerLink()
{
    m_lock.Delete();
}

void CWorkerLink::Enter()
{
    m_lock.Lock();
    // OnGivenUp sets this under the same lock, so it is always seen once the lock is retaken.
    if (m_lAbandoned) {
        m_lock.Unlock();
        throw CWorkerAbandoned();
    }
    m_bHeld = true;
}

void CWorkerLink::Leave()
{
    m_bHeld = false;
    m_lock.Unlock();
}

bool CWorkerLink::WaitForStop(DWORD milliseconds)
{
    if (m_lStop)
        return true;
    // Only the worker gives back a lock it holds; other threads just wait.
    const bool held = IsWorkerThread() && m_bHeld;
    if (held)
        Leave();
    if (m_hStopEvent)
        WaitForSingleObject(m_hStopEvent.Get(), milliseconds);
    else
        Sleep(milliseconds);
    if (held)
        Enter();
    return m_lStop != 0;
}

void CWorkerLink::RequestStop()
{
    InterlockedExchange(&m_lStop, 1);
    if (m_hStopEvent)
        SetEvent(m_hStopEvent.Get());
}

void CWorkerLink::OnGivenUp()
{
    m_lock.Lock();
    InterlockedExchange(&m_lAbandoned, 1);
    m_lock.Unlock();
}

void CWorkerLink::Run()
{
    try {
        Enter();
        m_pfnMain(m_pOwner);
        // Skipped when Enter throws, because the lock was already released there.
        Leave();
    } catch (const CWorkerAbandoned&) {
        // The owner is gone or going: nothing of it may be touched.
    }
}

CWorkerThread::~CWorkerThread()
{
    Stop(true);
}

bool CWorkerThread::Start(void (*main)(void* owner), void* owner, bool keepLibrary)
{
    if (m_worker.HasThread() || !main)
        return false;
    CWorkerLink* link = new (std::nothrow) CWorkerLink(main, owner);
    if (!link)
        return false;
    if (keepLibrary)
        link->m_pLibraryUser.reset(new (std::nothrow) CQbApi);
    // With keepLibrary, a failed library-user allocation means nothing is started.
    const bool started = (!keepLibrary || link->m_pLibraryUser) && m_worker.Start(link);
    link->Release(); // the maker's reference: the worker and m_worker hold theirs
    return started;
}

bool CWorkerThread::Stop(bool wait)
{
    CWorkerLink* link = Link();
    if (!link)
        return true;
    // Requested first, so even a call without waiting leaves the flag and event set.
    link->RequestStop();
    if (!wait)
        return false;
    return m_worker.Join(kWorkerEndWaitMs, WorkerWait::HandlingSentMessages);
}
