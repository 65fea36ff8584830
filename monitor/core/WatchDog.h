#pragma once
// The watchdog of the status window: when a whole period passes without a
// kick, its thread calls the owner's emergency procedure. It waits on the
// named manual-reset event "WatchDogPeriodEvent_" + printer name (shared by
// every process that watches the same printer): a kick, a period change or
// Shutdown set it to restart or end the wait, and another process that sets
// it makes the procedure run at once.
//
// The procedure runs on the watchdog thread with the context its owner gave
// (each watchdog its own). It should hand its work to the owner's window
// with PostMessage; Shutdown also handles the messages that are sent to the
// owner's thread while it waits, and gives the thread up after a bounded
// wait, so the owner never waits without bound for a procedure that needs
// the owner's thread. A thread given up may still be inside the procedure
// after Shutdown: the context should be one that stays harmless to use then
// (the owner's window handle, to post to), not an object the owner frees.
#include "UniqueHandle.h"
#include "WideString.h"
#include "WorkerThread.h"
#include <windows.h>

class CWatchDog
{
public:
    typedef void (*PFN_EMERGENCYPROC)(void* context);

    // Not running, no thread or event, counters 0, period 180 s.
    CWatchDog();
    // Shutdown.
    virtual ~CWatchDog();
    CWatchDog(const CWatchDog&) = delete;
    CWatchDog& operator=(const CWatchDog&) = delete;

    // Kick counter 0, then the new period restarts a waiting thread's wait
    // (without calling the procedure). Periods below 1 s count as 1 s.
    void SetPeriodSecond(int seconds);
    // Only when no thread exists: keeps the procedure and its context,
    // creates or opens the event for name (the printer name, else the port
    // name) and starts the thread. Without the event the thread sleeps out
    // each period instead.
    void Wakeup(LPCWSTR name, PFN_EMERGENCYPROC emergency, void* context);
    // The kick: restarts the period.
    void IncrementCounter();
    // Ends the thread (bounded, see above) and closes the event; always back
    // to the constructed state.
    void Shutdown();

    int Period() const { return m_lPeriod; }
    bool HasThread() const { return m_worker.HasThread(); }
    bool HasEvent() const { return m_hEvent.IsValid(); }
    const CWideString& EventName() const { return m_strEventName; }

private:
    static void WorkerMain(void* owner);
    void WatchDogMain();

    volatile LONG m_lRunning = 0;
    CWorkerThread m_worker;
    CKernelHandle m_hEvent;
    volatile LONG m_lPeriod = 180;
    volatile LONG m_lSeconds = 0; // seconds slept in the event-less mode
    volatile LONG m_lKicks = 0;
    volatile LONG m_lRestarts = 0; // period changes: a wake that is no missing kick
    // Keeps a kick (count and event) apart from the thread's reset and
    // snapshot before each wait. Another process sets the event unlocked:
    // with the count unchanged, that fires at once.
    SRWLOCK m_kickLock = SRWLOCK_INIT;
    PFN_EMERGENCYPROC m_pfnEmergency = nullptr;
    void* m_pContext = nullptr; // the owner's, handed to the procedure
    CWideString m_strEventName;
};
