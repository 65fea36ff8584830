#include "UtyCall.h"
#include "TraceScope.h"

CUtyCall::~CUtyCall()
{
    if (m_hThread)
        CloseHandle(m_hThread);
    if (m_hSemaphore)
        CloseHandle(m_hSemaphore);
}

bool CUtyCall::CheckUtyCall()
{
    AppendLog(L"CUtyCall::CheckUtyCall");
    if (m_hSemaphore && WaitForSingleObject(m_hSemaphore, 0) == WAIT_TIMEOUT) {
        AppendLog(L"Utility executing");
        return true;
    }
    if (m_hSemaphore)
        ReleaseSemaphore(m_hSemaphore, 1, nullptr);
    AppendLog(L"Utility not executing");
    return false;
}

void CUtyCall::WaitUtyCall()
{
    AppendLog(L"CUtyCall::CheckUtyCall");
    if (!m_hSemaphore)
        return;
    // The worker gives the count back when the library's function returns;
    // the user is working with that function meanwhile.
    if (WaitForSingleObject(m_hSemaphore, INFINITE) == WAIT_OBJECT_0)
        ReleaseSemaphore(m_hSemaphore, 1, nullptr);
}
