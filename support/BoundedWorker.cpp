#include "BoundedWorker.h"
#include "SystemCalls.h"
#include "Utilities.h"
#include <process.h>
#include <utility>

namespace {

// Any object of this code: its address names the module to keep loaded.
const int s_moduleAnchor = 0;

} // namespace

void CWorkerTask::AddRef()
{
    InterlockedIncrement(&m_lRefs);
}

void CWorkerTask::Release()
{
    if (InterlockedDecrement(&m_lRefs) == 0)
        delete this;
}

unsigned __stdcall CWorkerTask::Entry(void* argument)
{
    CWorkerTask* task = static_cast<CWorkerTask*>(argument);
    task->Run();
    // Read before the task may go with the worker's reference.
    const HMODULE module = task->m_hModule;
    task->Release();
    // Gives back the module reference only once no code of the module runs.
    if (module)
        FreeLibraryAndExitThread(module, 0);
    return 0;
}

CBoundedWorker::~CBoundedWorker()
{
    LetGo();
}

bool CBoundedWorker::Start(CWorkerTask* task)
{
    if (m_hThread || !task)
        return false;
    CModuleHandle pinned(PinCodeLibrary(&s_moduleAnchor));
    task->AddRef(); // the worker's
    // Suspended until the task knows its thread and module: the worker may
    // ask at once.
    unsigned threadId = 0;
    CKernelHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CWorkerTask::Entry, task, CREATE_SUSPENDED, &threadId)));
    if (!thread) {
        task->Release();
        return false;
    }
    task->m_hModule = pinned.Release(); // the worker's from now on
    task->m_dwThreadId = threadId;
    task->AddRef(); // this object's
    m_pTask = task;
    m_hThread = std::move(thread);
    ResumeThread(m_hThread.Get());
    return true;
}

bool CBoundedWorker::Join(DWORD boundMs, WorkerWait how)
{
    if (!m_hThread)
        return true;
    if (m_pTask->IsWorkerThread())
        return false;
    const DWORD bound = ScaledWait(boundMs);
    const HANDLE thread = m_hThread.Get();
    const bool ended = how == WorkerWait::HandlingSentMessages ? WaitHandlingSentMessages(thread, bound)
                                                               : WaitForSingleObject(thread, bound) == WAIT_OBJECT_0;
    if (!ended)
        m_pTask->OnGivenUp();
    Forget();
    return ended;
}

void CBoundedWorker::LetGo()
{
    if (!m_hThread)
        return;
    if (WaitForSingleObject(m_hThread.Get(), 0) != WAIT_OBJECT_0)
        m_pTask->OnGivenUp();
    Forget();
}

void CBoundedWorker::Forget()
{
    m_hThread.Reset();
    m_pTask->Release();
    m_pTask = nullptr;
}

DWORD WaitHandlingSentMessages(DWORD count, const HANDLE* handles, DWORD milliseconds)
{
    // The real clock: this bounds a real wait, whatever clock a test gives
    // the product.
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const DWORD elapsed = GetTickCount() - start;
            left = elapsed >= milliseconds ? 0 : milliseconds - elapsed;
        }
        const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + count)
            return result;
        // Delivers the messages sent to this thread; posted ones stay queued.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool WaitHandlingSentMessages(HANDLE handle, DWORD milliseconds)
{
    return WaitHandlingSentMessages(1, &handle, milliseconds) == WAIT_OBJECT_0;
}
