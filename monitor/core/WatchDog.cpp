/*
 * Runs a thread that calls the owner's emergency procedure when a period ends with the kick and
 * restart counters unchanged since the wait began. Wakeup stores the procedure, opens the named
 * event and starts the worker. IncrementCounter and SetPeriodSecond change the counters and set
 * the event under the kick lock. The worker takes its snapshot under that lock, waits on the event
 * (or sleeps in one-second steps when there is none), then compares. Shutdown clears the running
 * flag, wakes and stops the worker with a bound, then restores every field.
 */
#include "WatchDog.h"
#include "NamedObject.h"
#include "SrwExclusive.h"
#include "SystemCalls.h"
#include "TraceScope.h"

namespace {

constexpr LONG kDefaultPeriodSeconds = 180;
// Longest period whose milliseconds still fit a wait.
constexpr LONG kMaxPeriodSeconds = 0x7FFFFFFF / 1000;

DWORD PeriodWait(LONG seconds)
{
    return ScaledWait(static_cast<DWORD>(seconds) * 1000);
}

} // namespace

CWatchDog::CWatchDog() = default;

CWatchDog::~CWatchDog()
{
    Shutdown();
}

void CWatchDog::SetPeriodSecond(int seconds)
{
    // For example, 0 or -5 become 1, and 3000000 becomes 2147483.
    const LONG period = seconds < 1 ? 1 : (seconds > kMaxPeriodSeconds ? kMaxPeriodSeconds : seconds);
    const CSrwExclusive kick(m_kickLock);
    InterlockedExchange(&m_lPeriod, period);
    InterlockedExchange(&m_lKicks, 0);
    // A worker whose snapshot came before this sees the restart count changed, so it waits again
    // with the new period instead of firing.
    InterlockedIncrement(&m_lRestarts);
    if (m_hEvent)
        SetEvent(m_hEvent.Get());
}

void CWatchDog::Wakeup(LPCWSTR name, PFN_EMERGENCYPROC emergency, void* context)
{
    CTraceScope trace(L"CWatchDog::Wakeup");
    // A second Wakeup keeps the first procedure, context and event.
    if (m_worker.HasThread())
        return;
    m_pfnEmergency = emergency;
    m_pContext = context;
    m_strEventName = MakeObjectName(L"WatchDogPeriodEvent_", name);
    trace.Write(L"EventName = %s\n", static_cast<LPCWSTR>(m_strEventName));
    // Closed before the new one is made: a new event of the same name starts
    // unset unless another process holds it.
    m_hEvent.Reset();
    m_hEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, m_strEventName));
    // Set before the thread exists, so its first end-of-wait check does not stop it at once.
    InterlockedExchange(&m_lRunning, 1);
    if (!m_worker.Start(WorkerMain, this, false))
        InterlockedExchange(&m_lRunning, 0);
}

void CWatchDog::IncrementCounter()
{
    const CSrwExclusive kick(m_kickLock);
    InterlockedIncrement(&m_lKicks);
    if (m_hEvent)
        SetEvent(m_hEvent.Get());
}

void CWatchDog::Shutdown()
{
    CTraceScope trace(L"CWatchDog::Shutdown");
    if (m_worker.HasThread()) {
        trace.Write(L"CWatchDog::Shutdown : thread is enable\n");
        InterlockedExchange(&m_lRunning, 0);
        if (m_hEvent)
            SetEvent(m_hEvent.Get());
        trace.Write(L"CWatchDog::Shutdown : wait thread before\n");
        if (!m_worker.Stop(true))
            trace.Write(L"CWatchDog::Shutdown : thread given up\n");
        trace.Write(L"CWatchDog::Shutdown : wait thread after\n");
        trace.Write(L"CWatchDog::Shutdown : thread is disable\n");
    }
    m_hEvent.Reset();
    InterlockedExchange(&m_lRunning, 0);
    InterlockedExchange(&m_lPeriod, kDefaultPeriodSeconds);
    InterlockedExchange(&m_lSeconds, 0);
    InterlockedExchange(&m_lKicks, 0);
    InterlockedExchange(&m_lRestarts, 0);
    m_pfnEmergency = nullptr;
    m_pContext = nullptr;
}

void CWatchDog::WorkerMain(void* owner)
{
    static_cast<CWatchDog*>(owner)->WatchDogMain();
}

void CWatchDog::WatchDogMain()
{
    CTraceScope trace(L"CWatchDog::WatchDogMain");
    CWorkerLink* link = m_worker.Link();
    for (;;) {
        LONG kicks;
        LONG restarts;
        if (m_hEvent) {
            // A kick is its count and its event together: either both before
            // the reset and the snapshot (counted, the period starts after
            // it) or both after (the wait wakes and sees the count changed).
            // Apart, a kick between them would wake the wait already counted.
            {
                const CSrwExclusive kick(m_kickLock);
                ResetEvent(m_hEvent.Get());
                kicks = m_lKicks;
                restarts = m_lRestarts;
            }
            // Read after the snapshot: a later change also bumps the restart count and sets the
            // event.
            const DWORD wait = PeriodWait(m_lPeriod);
            trace.Write(L"CWatchDog::WatchDogMain : wait event before\n");
            const HANDLE handles[2] = {m_hEvent.Get(), link->StopEvent()};
            // With no stop event, Shutdown still wakes the wait by setting the period event after
            // clearing m_lRunning.
            const DWORD count = handles[1] ? 2 : 1;
            // The wait's result is ignored; the counters decide. Giving back the lock lets
            // Shutdown give the worker up, and re-entering then throws.
            link->Unlocked([&] { return WaitForMultipleObjects(count, handles, FALSE, wait); });
            trace.Write(L"CWatchDog::WatchDogMain : wait event after\n");
        } else {
            kicks = m_lKicks;
            restarts = m_lRestarts;
            const LONG period = m_lPeriod;
            trace.Write(L"CWatchDog::WatchDogMain : wait sleep before\n");
            // For example, a 180 s period ends after 180 one-second steps or 180000 ms of ticks;
            // the unsigned subtraction survives a tick wrap.
            InterlockedExchange(&m_lSeconds, 0);
            const DWORD start = SystemCalls().pfnGetTickCount();
            while (m_lSeconds < period && SystemCalls().pfnGetTickCount() - start < PeriodWait(period)) {
                if (link->WaitForStop(ScaledWait(1000)) || !m_lRunning) {
                    trace.Write(L"CWatchDog::WatchDogMain : break of sleep\n");
                    break;
                }
                InterlockedIncrement(&m_lSeconds);
            }
            trace.Write(L"CWatchDog::WatchDogMain : wait sleep after\n");
        }
        // Checked before the comparison, so a stop never triggers the procedure.
        if (!m_lRunning || link->StopRequested())
            break;
        // Unchanged counters mean a timeout or a set from another process, and both fire.
        if (kicks == m_lKicks && restarts == m_lRestarts && m_pfnEmergency) {
            trace.Write(L"CWatchDog::WatchDogMain : call emergency proc\n");
            // Copied under the lock so the unlocked call does not read the owner.
            const PFN_EMERGENCYPROC emergency = m_pfnEmergency;
            void* const context = m_pContext;
            link->Unlocked([&] {
                emergency(context);
                return 0;
            });
        }
    }
    trace.Write(L"CWatchDog::WatchDogMain : end of watch\n");
    trace.Write(L"CWatchDog::WatchDogMain : exit\n");
}
