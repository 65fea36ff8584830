#pragma once
// A critical section that survives a failed initialisation: when the section
// cannot be set up for lack of memory, Lock and Unlock do nothing, so the code
// they guard runs unguarded rather than failing.
#include <windows.h>

class CCritSecLock
{
public:
    CCritSecLock();
    virtual ~CCritSecLock();
    CCritSecLock(const CCritSecLock&) = delete;
    CCritSecLock& operator=(const CCritSecLock&) = delete;

    // Sets the section up; returns the initialised flag (1, or 0 when there was
    // no memory for it).
    DWORD Init();
    void Lock();
    void Unlock();
    // Takes the section down; both flags 0.
    void Delete();

    DWORD IsInitialised() const { return m_bInitialised; }
    // 1 between Lock and Unlock of the thread that holds the section.
    DWORD IsEntered() const { return m_bEntered; }

private:
    CRITICAL_SECTION m_section;
    DWORD m_bInitialised = 0;
    DWORD m_bEntered = 0;
};
