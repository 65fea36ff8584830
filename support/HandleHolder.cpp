/*
 * Provides wait-and-release locking over kernel handles: CScopedLock calls Wait when constructed
 * and Release when destroyed, but only when the wait succeeded. CMutexHolder supplies the only
 * Release here that gives anything back.
 */
#include "HandleHolder.h"

namespace {
// winnt.h defines it only with the native status codes.
const DWORD kStatusNotImplemented = 0xC0000002;
} // namespace

bool CHandleHolder::Wait()
{
    if (!m_handle)
        return false;
    const DWORD result = WaitForSingleObject(m_handle.Get(), INFINITE);
    // An abandoned mutex now belongs to the waiting thread, so it counts as held.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void CHandleHolder::Release()
{
    RaiseException(kStatusNotImplemented, 0, 0, nullptr);
}

CMutexHolder::CMutexHolder()
{
    m_handle.Reset(CreateMutexW(nullptr, FALSE, nullptr));
}

void CMutexHolder::Release()
{
    if (m_handle)
        ReleaseMutex(m_handle.Get());
}

CScopedLock::CScopedLock(CHandleHolder& lock) : m_lock(lock), m_held(lock.Wait()) {}

CScopedLock::~CScopedLock()
{
    if (m_held)
        m_lock.Release();
}
