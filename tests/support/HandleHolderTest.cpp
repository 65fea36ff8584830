// Handle owners and the scoped lock of the install-script tables.
#include "HandleHolder.h"
#include <gtest/gtest.h>

namespace {

// The exception code last seen by NoteException.
DWORD g_raised = 0;

// Records the code and resumes execution, so a raised exception does not end the test.
LONG CALLBACK NoteException(EXCEPTION_POINTERS* info)
{
    g_raised = info->ExceptionRecord->ExceptionCode;
    return EXCEPTION_CONTINUE_EXECUTION;
}

struct Probe
{
    HANDLE mutex;
    DWORD result;
};

// Mutexes are recursive for their owner, so this probe only means something on a thread other than
// the owner's. A successful wait is undone at once, so the probe leaves no ownership behind.
DWORD WINAPI TryMutex(LPVOID parameter)
{
    auto* probe = static_cast<Probe*>(parameter);
    probe->result = WaitForSingleObject(probe->mutex, 0);
    if (probe->result == WAIT_OBJECT_0)
        ReleaseMutex(probe->mutex);
    return 0;
}

// Takes the mutex and ends without releasing it, which leaves the mutex abandoned.
DWORD WINAPI TakeMutexAndEnd(LPVOID parameter)
{
    return WaitForSingleObject(static_cast<HANDLE>(parameter), 0);
}

// Waits up to 10 s for the thread, so a probe that hangs fails the test instead of blocking it.
void RunThread(LPTHREAD_START_ROUTINE routine, LPVOID parameter)
{
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "the thread ended";
    CloseHandle(thread);
}

// Whether another thread could take the mutex right now (it gives it back).
bool FreeForOthers(HANDLE mutex)
{
    Probe probe = {mutex, WAIT_FAILED};
    RunThread(TryMutex, &probe);
    return probe.result == WAIT_OBJECT_0;
}

TEST(HandleHolder, MutexIsHeldOnlyBetweenWaitAndRelease)
{
    CMutexHolder mutex;
    ASSERT_NE(nullptr, mutex.Get());
    EXPECT_TRUE(FreeForOthers(mutex.Get()));
    ASSERT_TRUE(mutex.Wait());
    EXPECT_FALSE(FreeForOthers(mutex.Get()));
    mutex.Release();
    EXPECT_TRUE(FreeForOthers(mutex.Get()));
}

TEST(HandleHolder, ScopedLockReleasesAtTheEndOfItsScope)
{
    CMutexHolder mutex;
    {
        CScopedLock lock(mutex);
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_FALSE(FreeForOthers(mutex.Get()));
    }
    EXPECT_TRUE(FreeForOthers(mutex.Get()));
}

// A wait that returns WAIT_ABANDONED still gives the lock to its caller; when the scope ends the
// mutex is free again.
TEST(HandleHolder, AbandonedMutexCountsAsTaken)
{
    CMutexHolder mutex;
    RunThread(TakeMutexAndEnd, mutex.Get());
    {
        CScopedLock lock(mutex);
        EXPECT_TRUE(lock.IsHeld());
    }
    EXPECT_TRUE(FreeForOthers(mutex.Get()));
}

// The base holder's Release has nothing to release on a plain event. It raises an exception, which
// the vectored handler records and resumes past.
TEST(HandleHolder, PlainHandleHasNothingToRelease)
{
    class CEventHolder : public CHandleHolder
    {
    public:
        CEventHolder() { m_handle.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr)); }
    } event;
    EXPECT_TRUE(event.Wait());
    g_raised = 0;
    PVOID handler = AddVectoredExceptionHandler(1, NoteException);
    event.Release();
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(0xC0000002u, g_raised); // STATUS_NOT_IMPLEMENTED
}

// With no handle, Wait fails and a scoped lock reports that it is not held.
TEST(HandleHolder, WaitWithoutAHandleFails)
{
    CHandleHolder none;
    EXPECT_FALSE(none.Wait());
    CScopedLock lock(none);
    EXPECT_FALSE(lock.IsHeld());
}

} // namespace
