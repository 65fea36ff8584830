#include "QbStatChannel.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <new>

namespace {

constexpr WORD kStatusModeMask = 0x0003;

} // namespace

CQbStatChannel::CQbStatChannel(int kind, LPCWSTR name) : CQbWorkerChannel(kind, name, 0, kStatusModeMask) {}

CQbStatChannel::~CQbStatChannel()
{
    EndStatusThread(1);
    delete[] m_pReply;
}

int CQbStatChannel::StartStatusThread(HWND window, PFN_QBRESULTPROC callback, LONG_PTR userValue)
{
    CTraceScope trace(L"CQbStatChannel::StartStatusThread");
    if (m_lRunning)
        return 0;
    EndStatusThread(1);
    m_hWindow = window;
    m_pfnCallback = callback;
    m_userValue = userValue;
    InterlockedExchange(&m_lRunning, 1);
    if (!m_worker.Start(WorkerMain, this, true)) {
        InterlockedExchange(&m_lRunning, 0);
        return 0;
    }
    return 1;
}

void CQbStatChannel::EndStatusThread(int wait)
{
    CTraceScope trace(L"Enter CQbStatChannel::EndStatusThread");
    InterlockedExchange(&m_lRunning, 0);
    if (!m_worker.Stop(wait == 1) && wait == 1 && !m_worker.IsWorkerThread())
        trace.Write(L"worker given up: it did not end in time\n");
    trace.Write(L"Exit CQbStatChannel::EndStatusThread\n");
}

DWORD CQbStatChannel::EnumChannel(int index)
{
    static const DWORD kChannels[] = {4, 0x10000005, 0x10010003};
    return index >= 0 && index < 3 ? kChannels[index] : 0;
}

int CQbStatChannel::OpenStatusChannel()
{
    CTraceScope trace(L"CQbStatChannel::OpenStatusChannel");
    DWORD id = 0;
    for (int index = 0;; ++index) {
        const DWORD candidate = EnumChannel(index);
        if (candidate == 0)
            break;
        const int selected = SelectChannelForWorker(candidate, kQbModeStatus);
        if (selected == 1) {
            id = candidate;
            break;
        }
        if (selected == -1)
            break;
    }
    trace.Write(L"SelChannelNo. = %#x\n", id);
    if (id == 0)
        return -1;
    return OpenChannelForWorker() > 0 ? 1 : 0;
}

int CQbStatChannel::ReadStatusTwoCalls(CTraceScope& trace, BYTE** block, int* count, int* stage)
{
    *block = nullptr;
    *count = 0;
    *stage = 1;
    const PFN_QBSTATUS getStatus = m_functions.pfnGetStatus;
    const int handle = m_hChannel;
    if (!getStatus)
        return kQbNotBound;
    int size = 0;
    int result = Library([&] { return getStatus(handle, nullptr, &size); });
    trace.Write(L"QBGetStatus(1st) : %d\n", result);
    if (result == 0 || (result < 0 && result != kQbBufferNeeded))
        return result;
    if (size <= 0)
        return 0;
    *stage = 2;
    BYTE* buffer = nullptr;
    int got = 0;
    result = ReadSecondCall([&](BYTE* b, int* s) { return getStatus(handle, b, s); }, size, &buffer, &got);
    if (result == kReadNoMemory)
        return kNoMemory;
    trace.Write(L"QBGetStatus(2nd) : %d\n", result);
    if (result <= 0 || !buffer) {
        delete[] buffer;
        return result < 0 ? result : 0;
    }
    *block = buffer;
    *count = got;
    return 1;
}

int CQbStatChannel::GetPrinterStatus()
{
    CTraceScope trace(L"Enter CQbStatChannel::GetPrinterStatus");
    int result = -1;
    if (m_hChannel > 0) {
        BYTE* block = nullptr;
        int count = 0;
        int stage = 0;
        result = ReadStatusTwoCalls(trace, &block, &count, &stage);
        if (result == kNoMemory) {
            result = -2;
        } else if (result == 1) {
            delete[] m_pReply;
            m_pReply = block;
            m_nReplyLength = count;
        }
    }
    trace.Write(L"Exit CQbStatChannel::GetPrinterStatus\n");
    return result;
}

void CQbStatChannel::Notify(UINT message, int result)
{
    const WPARAM wParam = static_cast<WPARAM>(static_cast<INT_PTR>(result));
    if (m_hWindow) {
        PostMessageW(m_hWindow, message, wParam, 0);
    } else if (m_pfnCallback) {
        const PFN_QBRESULTPROC callback = m_pfnCallback;
        const LONG_PTR userValue = m_userValue;
        Library([&] {
            callback(userValue, message, wParam, 0);
            return 0;
        });
    }
}

void CQbStatChannel::WorkerMain(void* owner)
{
    static_cast<CQbStatChannel*>(owner)->QbStatusThreadMain();
}

void CQbStatChannel::QbStatusThreadMain()
{
    CTraceScope trace(L"CQbStatChannel::QbStatusThreadMain");
    CWorkerLink* link = m_worker.Link();
    if (link->WaitForStop(ScaledWait(500)))
        return;
    if (!IsOpen()) {
        const int opened = OpenStatusChannel();
        if (opened <= 0) {
            Notify(WM_RESULT_QBSTCHANNEL, opened);
            return;
        }
    }
    if (link->StopRequested())
        return;
    const int result = GetPrinterStatus();
    if (link->StopRequested())
        return;
    Notify(WM_RESULT_QBSTATUS, result);
    trace.Write(L"CQbStatChannel::Status loop end\n");
}
