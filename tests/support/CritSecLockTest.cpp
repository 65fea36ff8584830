/*
 * Checks a critical-section wrapper: Init must succeed before Lock and Unlock, IsEntered reports
 * whether the section is held, and Delete returns it to the uninitialised state. A replaceable
 * table of system calls lets one test make initialisation fail.
 */
#include "CritSecLock.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <thread>

namespace {

// Stands in for InitializeCriticalSectionAndSpinCount and fails as if memory had run out.
BOOL WINAPI NoMemoryForSection(LPCRITICAL_SECTION, DWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

TEST(CritSecLock, LockAndUnlockMarkTheHolder)
{
    CCritSecLock lock;
    EXPECT_EQ(0u, lock.IsInitialised());
    ASSERT_EQ(1u, lock.Init());
    lock.Lock();
    EXPECT_EQ(1u, lock.IsEntered());
    lock.Unlock();
    EXPECT_EQ(0u, lock.IsEntered());
    lock.Delete();
    EXPECT_EQ(0u, lock.IsInitialised());
}

TEST(CritSecLock, GuardsACounterAcrossThreads)
{
    CCritSecLock lock;
    ASSERT_EQ(1u, lock.Init());
    volatile long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            lock.Lock();
            counter = counter + 1;
            lock.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Two threads of 20000 increments each reach 40000 only if every read-add-write runs under the
    // lock.
    EXPECT_EQ(40000, counter);
}

TEST(CritSecLock, FailedInitialisationLetsLockAndUnlockPass)
{
    SystemCalls().pfnInitializeCriticalSectionAndSpinCount = NoMemoryForSection;
    CCritSecLock lock;
    EXPECT_EQ(0u, lock.Init());
    // Restored before Lock, so only Init sees the failure; Lock and Unlock on the uninitialised
    // wrapper then do nothing.
    RestoreSystemCalls();
    lock.Lock();
    EXPECT_EQ(0u, lock.IsEntered());
    lock.Unlock();
    EXPECT_EQ(0u, lock.IsInitialised());
}

} // namespace
