#include "WorkerThread.h"
#include "QbApi.h"
#include "SystemCalls.h"
#include <new>
#include <process.h>

namespace {

// Any object of this module: its address names the module to keep loaded.
const int s_moduleAnchor = 0;

} // namespace

CWorkerLink::~CWorkerLink()
{
    delete m_pLibraryUser;
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
    m_lock.Delete();
}

void CWorkerLink::AddRef()
{
    InterlockedIncrement(&m_lRefs);
}

void CWorkerLink::Release()
{
    if (InterlockedDecrement(&m_lRefs) == 0)
        delete this;
}

void CWorkerLink::Enter()
{
    m_lock.Lock();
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
    const bool held = IsWorkerThread() && m_bHeld;
    if (held)
        Leave();
    if (m_hStopEvent)
        WaitForSingleObject(m_hStopEvent, milliseconds);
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
        SetEvent(m_hStopEvent);
}

void CWorkerLink::Abandon()
{
    m_lock.Lock();
    InterlockedExchange(&m_lAbandoned, 1);
    m_lock.Unlock();
}

unsigned __stdcall CWorkerLink::Entry(void* argument)
{
    CWorkerLink* link = static_cast<CWorkerLink*>(argument);
    const HMODULE module = link->m_hModule;
    try {
        link->Enter();
        link->m_pfnMain(link->m_pOwner);
        link->Leave();
    } catch (const CWorkerAbandoned&) {
        // The owner is gone or going: nothing of it may be touched.
    }
    link->Release();
    // Gives back the module reference only once no code of the module runs.
    if (module)
        FreeLibraryAndExitThread(module, 0);
    return 0;
}

CWorkerThread::~CWorkerThread()
{
    Stop(true);
}

bool CWorkerThread::Start(void (*main)(void* owner), void* owner, bool keepLibrary)
{
    if (m_pLink || !main)
        return false;
    CWorkerLink* link = new (std::nothrow) CWorkerLink;
    if (!link)
        return false;
    link->m_lock.Init();
    link->m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    link->m_pfnMain = main;
    link->m_pOwner = owner;
    if (keepLibrary)
        link->m_pLibraryUser = new (std::nothrow) CQbApi;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&s_moduleAnchor),
                            &link->m_hModule))
        link->m_hModule = nullptr;
    if ((keepLibrary && !link->m_pLibraryUser)) {
        if (link->m_hModule)
            FreeLibrary(link->m_hModule);
        link->Release();
        return false;
    }
    link->AddRef(); // the worker's reference
    unsigned threadId = 0;
    const HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CWorkerLink::Entry, link, CREATE_SUSPENDED, &threadId));
    if (!thread) {
        if (link->m_hModule)
            FreeLibrary(link->m_hModule);
        link->Release();
        link->Release();
        return false;
    }
    link->m_dwThreadId = threadId;
    m_pLink = link;
    m_hThread = thread;
    ResumeThread(thread);
    return true;
}

bool CWorkerThread::Stop(bool wait)
{
    if (!m_pLink)
        return true;
    m_pLink->RequestStop();
    if (!wait || m_pLink->IsWorkerThread())
        return false;
    const bool ended = WaitHandlingSentMessages(m_hThread, ScaledWait(kWorkerEndWaitMs));
    if (!ended)
        m_pLink->Abandon();
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_pLink->Release();
    m_pLink = nullptr;
    return ended;
}

bool WaitHandlingSentMessages(HANDLE handle, DWORD milliseconds)
{
    // The real clock: this bounds a real wait, whatever clock a test gives
    // the product.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed >= milliseconds ? 0 : milliseconds - elapsed;
        const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        // Delivers the messages sent to this thread; posted ones stay queued.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
