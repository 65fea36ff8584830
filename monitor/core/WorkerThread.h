#pragma once
// A worker thread of an owner object (a status or command channel, the
// watchdog) that its owner can always end within a bound, even while the
// worker is blocked in the communication library or in a call-back.
//
// Owner and worker share a small reference-counted link. The worker holds the
// link's lock whenever it touches its owner, and gives it back around every
// call that may block (library calls, sleeps, call-backs). Ending with
// waiting asks the worker to stop, waits for it a bounded time (handling the
// messages that other threads send to the owner's thread meanwhile) and, when
// the worker has not ended, gives it up under the lock: from then on the
// worker never touches its owner again; it leaves as soon as its blocked call
// returns. The link is the worker's task (BoundedWorker.h): with the
// worker's own module it keeps, for channel workers, a user of the
// communication library loaded until the worker has left, so a given-up
// worker never returns into freed code.
#include "BoundedWorker.h"
#include "CritSecLock.h"
#include "UniqueHandle.h"
#include <windows.h>
#include <memory>

class CQbApi;

// Thrown inside a worker when its owner gave it up; caught by the worker's
// entry, which then ends the thread without touching the owner.
struct CWorkerAbandoned
{
};

// How long ending a worker waits for it before giving it up (before the
// timing setting divides it).
constexpr DWORD kWorkerEndWaitMs = 3000;

class CWorkerLink : public CWorkerTask
{
public:
    // The worker side (the owner's calls are in CWorkerThread).

    // Takes the lock; throws CWorkerAbandoned (without the lock) when the
    // owner has given the worker up. Only the worker calls these two.
    void Enter();
    void Leave();
    bool StopRequested() const { return m_lStop != 0; }
    // Set when a stop is requested (manual reset; null when it could not be
    // made: then only the flag tells).
    HANDLE StopEvent() const { return m_hStopEvent.Get(); }
    // Waits up to milliseconds for a stop request, with the lock given back
    // meanwhile (the caller holds it); true when a stop was requested.
    bool WaitForStop(DWORD milliseconds);

    // Runs call with the lock given back when the calling thread is the
    // worker (throws CWorkerAbandoned afterwards when the owner has given it
    // up); on any other thread it simply runs call. The call must not touch
    // the owner: it works on copies.
    template <class F>
    auto Unlocked(F&& call) -> decltype(call())
    {
        if (!IsWorkerThread() || !m_bHeld)
            return call();
        Leave();
        auto result = call();
        Enter();
        return result;
    }

private:
    friend class CWorkerThread;
    CWorkerLink(void (*main)(void* owner), void* owner);
    ~CWorkerLink() override;

    void RequestStop();
    // Takes the lock, runs the owner's main and gives the lock back; a worker
    // given up meanwhile leaves without touching its owner.
    void Run() override;
    // Under the lock: the worker must leave its owner alone from now on.
    void OnGivenUp() override;

    CCritSecLock m_lock;
    volatile LONG m_lStop = 0;
    volatile LONG m_lAbandoned = 0;
    bool m_bHeld = false;             // the worker holds the lock (written by the worker only)
    CKernelHandle m_hStopEvent;            // manual reset
    std::unique_ptr<CQbApi> m_pLibraryUser; // keeps the communication library loaded
    void (*m_pfnMain)(void* owner) = nullptr;
    void* m_pOwner = nullptr; // not owned; touched only under the lock
};

// The owner's side: one worker at a time.
class CWorkerThread
{
public:
    CWorkerThread() = default;
    // Ends a running worker with waiting.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts main(owner) on a new thread (the run-time library's thread
    // start). keepLibrary: hold a communication-library user for the
    // worker's life. main runs with the link's lock held. False when the
    // thread (or its link) could not be made; nothing runs then.
    bool Start(void (*main)(void* owner), void* owner, bool keepLibrary);
    // Asks the worker to stop. With wait: waits for it up to the bound
    // (ScaledWait(kWorkerEndWaitMs)) and gives it up when it has not ended;
    // either way the thread handle is closed and forgotten. Called on the
    // worker's own thread, it never waits. True when no worker is left
    // behind (none was running, or it ended in time).
    bool Stop(bool wait);
    // True while a thread is held (started and not yet joined or given up).
    bool HasThread() const { return m_worker.HasThread(); }
    // The running worker's link; null when none.
    CWorkerLink* Link() const { return static_cast<CWorkerLink*>(m_worker.Task()); }
    // True on the worker's own thread.
    bool IsWorkerThread() const { return Link() && Link()->IsWorkerThread(); }

private:
    CBoundedWorker m_worker; // its task is the link
};
