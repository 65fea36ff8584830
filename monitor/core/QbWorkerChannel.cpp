#include "QbWorkerChannel.h"
#include "TraceScope.h"
#include <memory>
#include <utility>

namespace {

// A channel handle closed when the object goes, unless taken (handle -1).
struct COpenedChannel
{
    explicit COpenedChannel(PFN_QBHANDLE close) : pfnClose(close) {}
    ~COpenedChannel()
    {
        if (handle > 0 && pfnClose)
            pfnClose(handle);
    }
    COpenedChannel(const COpenedChannel&) = delete;
    COpenedChannel& operator=(const COpenedChannel&) = delete;

    PFN_QBHANDLE pfnClose; // not owned
    int handle = -1;
};

} // namespace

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
        std::unique_ptr<QbChannelEntry[]> list;
        if (Name() && m_pBase) {
            CQbApiBase* base = m_pBase;
            const int kind = m_nKind;
            const CWideString name(Name());
            // Owned inside the call: a worker given up meanwhile frees it
            // as it leaves.
            Library([&] {
                list.reset(base->CopyChannelList(kind, name, &count));
                return 0;
            });
        }
        if (!list || count <= 0) {
            m_bSelected = false;
            CTraceScope trace(L"CQbApiChannel::SelectChannel");
            trace.Write(L"failed QBGetAvailableChannel()\n");
            return -1;
        }
        m_pChannelList = std::move(list);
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
    if (Name()) {
        CQbApiBase* base = m_pBase;
        const int kind = m_nKind;
        const DWORD id = m_selected.dwChannel;
        const CWideString name(Name());
        // A worker given up while the channel opens closes it as it leaves:
        // its owner never learns the handle.
        COpenedChannel opened(m_functions.pfnCloseChannel);
        handle = Library([&] { return opened.handle = base->QBOpenChannel(kind, name, id); });
        opened.handle = -1;
    }
    // Only a handle above 0 is an open channel.
    m_hChannel = handle > 0 ? handle : -1;
    trace.Write(L"m_hChannel : %d\n", handle);
    return handle;
}

CWideString CQbWorkerChannel::GetDeviceIdForWorker()
{
    return GetDeviceIdForWorker(m_nKind, Name());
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
