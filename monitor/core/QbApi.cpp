/*
 * Counts each CQbApi object as a user of the process's one binding, g_QbApiBase, under the
 * binding's load lock. Construction raises the count, has the binding load and initialise the
 * library when it is not enabled, and copies its function table. Destruction lowers the count and
 * calls Destroy. The channel calls answer kQbNotBound or kQbNotEnabled without calling, and
 * otherwise run the library inside CExceptionGuard.
 */
#include "QbApi.h"
#include "ExceptionGuard.h"
#include "TraceScope.h"

CQbApi::CQbApi() : m_pBase(&g_QbApiBase)
{
    AddUser(nullptr, nullptr, nullptr);
}

CQbApi::CQbApi(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId) : m_pBase(&g_QbApiBase)
{
    AddUser(printer, driver, modelId);
}

void CQbApi::AddUser(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId)
{
    CTraceScope trace(L"CQbApi::CQbApi");
    m_pBase->LockLoad();
    ++m_pBase->m_nUsers;
    if (!m_pBase->IsEnabled())
        m_pBase->Initialize(printer, driver, modelId);
    if (m_pBase->IsEnabled())
        CopyFunctions();
    m_pBase->UnlockLoad();
}

CQbApi::~CQbApi()
{
    CTraceScope trace(L"CQbApi::~CQbApi");
    m_pBase->LockLoad();
    if (m_pBase->m_nUsers > 0)
        --m_pBase->m_nUsers;
    // Called on every destruction, but Destroy returns at once while other users remain, so only
    // the last user frees the library.
    m_pBase->Destroy();
    m_pBase->UnlockLoad();
}

void CQbApi::CopyFunctions()
{
    m_functions = m_pBase->m_functions;
    const QbApiFunctions& f = m_functions;
    if (!f.pfnInitialize || !f.pfnRelease || !f.pfnGetDeviceID || !f.pfnOpenChannel || !f.pfnCloseChannel ||
        !f.pfnSetOption || !f.pfnGetOption || !f.pfnReceiveCancel || !f.pfnGetStatus || !f.pfnReceive || !f.pfnSend)
        m_pBase->m_bEnabled = 0;
}

CWideString CQbApi::GetDeviceID(int kind, LPCWSTR name, int* result)
{
    if (result)
        *result = 0;
    if (!name || !m_pBase)
        return CWideString();
    m_strDeviceId = m_pBase->QBGetDeviceID(kind, name, result);
    return m_strDeviceId;
}

int CQbApi::QBCloseChannel(int handle)
{
    CTraceScope trace(L"CQbApi::QBCloseChannel");
    // Read from the binding's live table rather than this user's copy, so once Destroy has cleared
    // the table the call answers kQbNotBound instead of entering a freed library.
    PFN_QBHANDLE close = m_pBase ? m_pBase->m_functions.pfnCloseChannel : nullptr;
    if (!close)
        return kQbNotBound;
    // A library that was never initialised is not called.
    if (!m_pBase->IsEnabled())
        return kQbNotEnabled;
    return CExceptionGuard::Run(trace, L"QBCloseChannel", [close, handle] { return close(handle); });
}

int CQbApi::QBGetStatus(int handle, BYTE* buffer, int* size)
{
    CTraceScope trace(L"CQbApi::QBGetStatus");
    PFN_QBSTATUS getStatus = m_pBase ? m_pBase->m_functions.pfnGetStatus : nullptr;
    if (!getStatus)
        return kQbNotBound;
    // A library that was never initialised is not called.
    if (!m_pBase->IsEnabled())
        return kQbNotEnabled;
    return CExceptionGuard::Run(trace, L"QBGetStatus",
                                [getStatus, handle, buffer, size] { return getStatus(handle, buffer, size); });
}
