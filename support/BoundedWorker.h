#pragma once
// A worker thread that its owner waits for only within a bound and then gives
// up: a worker held in an outside library that answers late, or never, finishes
// on its own while its owner goes on.
//
// What the worker works on is its task: a reference-counted object holding the
// work's copies, buffers and library references. The worker holds the task
// until it has ended and the owner's side holds it until it has joined or given
// up the worker, so whichever lets go last frees the buffers and libraries: a
// given-up worker never finds them gone, and never leaves them behind. The
// worker also holds the module this code is linked into (none in a program)
// and gives it back only as its thread ends, so a host that frees the library
// meanwhile does not pull the code away from under it.
#include "UniqueHandle.h"
#include <windows.h>

// What a worker runs, and everything it runs on. One worker at a time.
class CWorkerTask
{
public:
    CWorkerTask(const CWorkerTask&) = delete;
    CWorkerTask& operator=(const CWorkerTask&) = delete;

    void AddRef();
    // Deletes the task at the last reference.
    void Release();
    // True on the task's worker thread (known before the worker runs).
    bool IsWorkerThread() const { return m_dwThreadId != 0 && GetCurrentThreadId() == m_dwThreadId; }

protected:
    // One reference, the maker's.
    CWorkerTask() = default;
    virtual ~CWorkerTask() = default;

private:
    friend class CBoundedWorker;
    // The work, on the worker thread.
    virtual void Run() = 0;
    // The owner stops waiting for a worker that may still run: from now on the
    // worker must leave the owner alone. On the owner's thread.
    virtual void OnGivenUp() {}

    static unsigned __stdcall Entry(void* argument);

    LONG m_lRefs = 1;
    DWORD m_dwThreadId = 0;
    // The worker's reference on the module it runs in. Not an owner: the
    // worker gives it back with FreeLibraryAndExitThread, after the task may
    // be gone.
    HMODULE m_hModule = nullptr;
};

// How the owner waits for its worker.
enum class WorkerWait
{
    Plain,
    // Messages that other threads send to the waiting thread are handled
    // meanwhile (a worker may send to its owner's windows); posted ones stay
    // queued.
    HandlingSentMessages,
};

// The owner's side: one worker at a time.
class CBoundedWorker
{
public:
    CBoundedWorker() = default;
    // Gives up a worker still held, without waiting.
    ~CBoundedWorker();
    CBoundedWorker(const CBoundedWorker&) = delete;
    CBoundedWorker& operator=(const CBoundedWorker&) = delete;

    // Runs task->Run() on a new thread (the run-time library's thread start);
    // the worker and this object each take a reference of the task. False when
    // a worker is held already or no thread could be started: then nothing
    // runs and no reference is kept.
    bool Start(CWorkerTask* task);
    // Waits for the worker up to ScaledWait(boundMs) (INFINITE: without bound,
    // only for a worker that has committed to end). True when it has ended, or
    // none was held. False when it has not: it is given up (its task is told)
    // and finishes on its own. Either way the thread is no longer held, except
    // when called on the worker's own thread: a worker never waits for itself,
    // and the result is false.
    bool Join(DWORD boundMs, WorkerWait how);
    // Stops holding the worker without waiting; a worker that may still run is
    // given up (its task is told).
    void LetGo();

    // True while a worker is held (started and not yet joined or given up).
    bool HasThread() const { return m_hThread.IsValid(); }
    // The held worker's task and thread; null when none.
    CWorkerTask* Task() const { return m_pTask; }
    HANDLE Thread() const { return m_hThread.Get(); }

private:
    // Closes the held thread's handle and gives back the task.
    void Forget();

    CWorkerTask* m_pTask = nullptr; // one reference while a worker is held
    CKernelHandle m_hThread;
};

// Waits up to milliseconds (INFINITE: without bound) for one of count handles,
// with the messages that other threads send to this thread handled meanwhile;
// MsgWaitForMultipleObjects' result for the handles (WAIT_OBJECT_0 + index),
// else WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitHandlingSentMessages(DWORD count, const HANDLE* handles, DWORD milliseconds);
// The same for one handle: true when it was signalled.
bool WaitHandlingSentMessages(HANDLE handle, DWORD milliseconds);
