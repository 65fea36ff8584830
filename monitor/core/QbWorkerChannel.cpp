#include "QbWorkerChannel.h"
#include "TraceScope.h"

CQbWorkerChannel::CQbWorkerChannel(int kind, LPCWSTR name, DWORD channel, WORD modeMask)
    : CQbApiChannel(kind, name, channel, modeMask)
{
}

CQbWorkerChannel::~CQbWorkerChannel() = default;

int CQbWorkerChannel::QBReceiveCancel()
{
    const PFN_QBHANDLE cancel = m_functions.pfnReceiveCancel;
    if (m_hChannel <= 0)
        return kQbChannelClosed;
    return cancel ? cancel(m_hChannel) : kQbNotBound;
}

int CQbWorkerChannel::SelectChannelForWorker(DWORD channel, WORD modeMask)
{
    if (IsOpen())
        return -1;
    if (!m_pChannelList) {
        // The list is fetched here, on copies, so that SelectChannel below
        // finds it and makes no library call of its own.
        int count = -1;
        QbChannelEntry* list = nullptr;
        if (m_pszName && m_pBase) {
            CQbApiBase* base = m_pBase;
            const int kind = m_nKind;
            const CWideString name(m_pszName);
            list = Library([&] { return base->CopyChannelList(kind, name, &count); });
        }
        if (!list || count <= 0) {
            delete[] list;
            m_bSelected = false;
            CTraceScope trace(L"CQbApiChannel::SelectChannel");
            trace.Write(L"failed QBGetAvailableChannel()\n");
            return -1;
        }
        m_pChannelList = list;
        m_nChannelCount = count;
    }
    return SelectChannel(channel, modeMask);
}

int CQbWorkerChannel::OpenChannelForWorker()
{
    CTraceScope trace(L"CQbApiChannel::OpenChannel");
    if (!m_bSelected)
        return 0;
    int handle = kQbNotEnabled;
    if (m_pszName) {
        CQbApiBase* base = m_pBase;
        const int kind = m_nKind;
        const DWORD id = m_selected.dwChannel;
        const CWideString name(m_pszName);
        handle = Library([&] { return base->QBOpenChannel(kind, name, id); });
    }
    // Only a handle above 0 is an open channel.
    m_hChannel = handle > 0 ? handle : -1;
    trace.Write(L"m_hChannel : %d\n", handle);
    return handle;
}

CWideString CQbWorkerChannel::GetDeviceIdForWorker()
{
    return GetDeviceIdForWorker(m_nKind, m_pszName);
}

CWideString CQbWorkerChannel::GetDeviceIdForWorker(int kind, LPCWSTR text)
{
    if (!text || !m_pBase)
        return CWideString();
    CQbApiBase* base = m_pBase;
    const CWideString name(text);
    m_strDeviceId = Library([&] { return base->QBGetDeviceID(kind, name); });
    return m_strDeviceId;
}
