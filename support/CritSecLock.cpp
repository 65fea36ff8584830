#include "CritSecLock.h"
#include "SystemCalls.h"

CCritSecLock::CCritSecLock()
{
    ZeroMemory(&m_section, sizeof(m_section));
}

CCritSecLock::~CCritSecLock()
{
    Delete();
}

DWORD CCritSecLock::Init()
{
    Delete();
    m_bEntered = 0;
    // The form that reports a lack of memory as a result instead of raising it.
    if (SystemCalls().pfnInitializeCriticalSectionAndSpinCount(&m_section, 0)) {
        m_bInitialised = 1;
    } else {
        m_bInitialised = 0;
        ZeroMemory(&m_section, sizeof(m_section));
    }
    return m_bInitialised;
}

void CCritSecLock::Lock()
{
    if (!m_bInitialised)
        return;
    EnterCriticalSection(&m_section);
    // Written only by the holder of the section.
    m_bEntered = 1;
}

void CCritSecLock::Unlock()
{
    if (!m_bInitialised)
        return;
    m_bEntered = 0;
    LeaveCriticalSection(&m_section);
}

void CCritSecLock::Delete()
{
    if (m_bInitialised)
        DeleteCriticalSection(&m_section);
    m_bInitialised = 0;
    m_bEntered = 0;
    ZeroMemory(&m_section, sizeof(m_section));
}
