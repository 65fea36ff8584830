#pragma once
// Owners of kernel handles used as locks: a plain handle, an unnamed mutex,
// and a scope that holds a lock.
#include "UniqueHandle.h"
#include <windows.h>

// Owns one kernel handle (closed when the holder goes).
class CHandleHolder
{
public:
    CHandleHolder() = default;
    virtual ~CHandleHolder() = default;
    CHandleHolder(const CHandleHolder&) = delete;
    CHandleHolder& operator=(const CHandleHolder&) = delete;

    // Waits without time-out; true when the object was signalled (a mutex
    // whose owner ended without releasing it counts, since it is then owned).
    virtual bool Wait();
    // Gives back what Wait took. A plain handle has nothing to give back: it
    // raises STATUS_NOT_IMPLEMENTED.
    virtual void Release();

    // The handle (owned by this object), null when none.
    HANDLE Get() const { return m_handle.Get(); }

protected:
    // A derived lock puts its handle here (Reset).
    CKernelHandle m_handle;
};

// An unnamed mutex, not owned when created. Get() is null when it could not
// be created; Wait then fails.
class CMutexHolder : public CHandleHolder
{
public:
    CMutexHolder();
    void Release() override;
};

// Holds a lock for its scope: waits when constructed and releases when
// destroyed, when the wait succeeded.
class CScopedLock
{
public:
    explicit CScopedLock(CHandleHolder& lock);
    ~CScopedLock();
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    bool IsHeld() const { return m_held; }

private:
    CHandleHolder& m_lock; // not owned
    bool m_held;
};
