#pragma once
// Holds a slim reader/writer lock exclusively for one scope (a lock of
// SRWLOCK_INIT needs no set-up and leaves nothing behind at unload).
#include <windows.h>

class CSrwExclusive
{
public:
    explicit CSrwExclusive(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~CSrwExclusive() { ReleaseSRWLockExclusive(&m_lock); }
    CSrwExclusive(const CSrwExclusive&) = delete;
    CSrwExclusive& operator=(const CSrwExclusive&) = delete;

private:
    SRWLOCK& m_lock;
};
