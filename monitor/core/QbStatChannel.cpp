/*
 * Runs a one-shot status read on a worker thread. StartStatusThread stores the window, call-back
 * and user value and starts WorkerMain, which hands control to QbStatusThreadMain. That body waits
 * a scaled 500 ms for a stop, opens a status channel when none is open by trying EnumChannel's ids
 * in order, reads one reply through the two-call read into m_pReply, and reports the outcome with
 * Notify. m_lRunning stays 1 after the worker reports, so a new start is refused until
 * EndStatusThread clears it.
 */
#include "QbStatChannel.h"
#include "SystemCalls.h"
#include "TraceScope.h"

namespace {

constexpr WORD kStatusModeMask = 0x0003;

} // namespace

CQbStatChannel::CQbStatChannel(int kind, LPCWSTR name) : CQbWorkerChannel(kind, name, 0, kStatusModeMask) {}

CQbStatChannel::~CQbStatChannel()
{
    EndStatusThread(1);
}

int CQbStatChannel::StartStatusThread(HWND window, PFN_QBRESULTPROC callback, LONG_PTR userValue)
{
    CTraceScope trace(L"CQbStatChannel::StartStatusThread");
    // A start while a worker is wanted returns 0 without touching the stored window, call-back or
    // user value, which that worker may still be reading.
    if (m_lRunning)
        return 0;
    // Joins any earlier worker before its window, call-back and user value are overwritten below.
    EndStatusThread(1);
    m_hWindow = window;
    m_pfnCallback = callback;
    m_userValue = userValue;
    // Set before Start so the new worker is already wanted when it runs; cleared again when the
    // thread could not start, so a later start is not refused.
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
    // Cleared first, so a later start is accepted even when the worker is given up.
    InterlockedExchange(&m_lRunning, 0);
    // The message is written only for a waited stop that failed and was not called on the worker's
    // own thread.
    if (!m_worker.Stop(wait == 1) && wait == 1 && !m_worker.IsWorkerThread())
        trace.Write(L"worker given up: it did not end in time\n");
    trace.Write(L"Exit CQbStatChannel::EndStatusThread\n");
}

DWORD CQbStatChannel::EnumChannel(int index)
{
    static const DWORD kChannels[] = {4, 0x10000005, 0x10010003};
    // An index outside 0 to 2 gives 0, which ends OpenStatusChannel's loop.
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
        // 1 takes this id and stops; -1 (already open, or no channel list) stops with id still 0;
        // any other result tries the next id.
        const int selected = SelectChannelForWorker(candidate, kQbModeStatus);
        if (selected == 1) {
            id = candidate;
            break;
        }
        if (selected == -1)
            break;
    }
    trace.Write(L"SelChannelNo. = %#x\n", id);
    // No id was selected: -1, which the worker reports as WM_RESULT_QBSTCHANNEL.
    if (id == 0)
        return -1;
    return OpenChannelForWorker() > 0 ? 1 : 0;
}

QbReadResult CQbStatChannel::ReadStatusTwoCalls(CTraceScope& trace, CQbTwoCallRead& read)
{
    // The function and handle are copied so that the library call works on locals, not on this
    // object, while the worker's lock is given back.
    const PFN_QBSTATUS getStatus = m_functions.pfnGetStatus;
    const int handle = m_hChannel;
    // Without the function the read fails as the binding's calls do.
    if (!getStatus)
        return read.Ask([](BYTE*, int*) { return kQbNotBound; });
    const auto call = [&](BYTE* block, int* size) { return Library([&] { return getStatus(handle, block, size); }); };
    const QbReadResult asked = read.Ask(call);
    trace.Write(L"QBGetStatus(1st) : %d\n", read.FirstResult());
    // NoData, Busy, Failed and NoSize end the read after the first call.
    if (asked != QbReadResult::SizeGiven)
        return asked;
    const QbReadResult fetched = read.Fetch(call);
    // NoMemory made no second call, so there is no second result to trace.
    if (fetched != QbReadResult::NoMemory)
        trace.Write(L"QBGetStatus(2nd) : %d\n", read.Code());
    return fetched;
}

int CQbStatChannel::GetPrinterStatus()
{
    CTraceScope trace(L"Enter CQbStatChannel::GetPrinterStatus");
    int result = -1;
    if (m_hChannel > 0) {
        CQbTwoCallRead read;
        switch (ReadStatusTwoCalls(trace, read)) {
        case QbReadResult::Data:
            // Data with a length of 0 means nothing came: the result is 0 and the previous reply
            // stays.
            result = read.Length() > 0 ? 1 : 0;
            if (result == 1) {
                // The block moves into m_pReply and frees the previous reply; for example Asked 40
                // and Answered 32 give a length of 32 in a 41-byte block.
                m_nReplyLength = read.Length();
                m_pReply = read.TakeBytes();
            }
            break;
        case QbReadResult::Busy:
        case QbReadResult::Failed:
            // Busy gives the library's -17 here; Failed gives the failing call's own negative
            // code.
            result = read.Code();
            break;
        case QbReadResult::NoMemory:
            result = -2;
            break;
        default:
            // No status yet, or no size to read.
            result = 0;
            break;
        }
    }
    trace.Write(L"Exit CQbStatChannel::GetPrinterStatus\n");
    return result;
}

void CQbStatChannel::Notify(UINT message, int result)
{
    // Sign-extended through INT_PTR, so a receiver that reads (int)(INT_PTR)wParam gets back a
    // value such as -2 unchanged.
    const WPARAM wParam = static_cast<WPARAM>(static_cast<INT_PTR>(result));
    if (m_hWindow) {
        // When a window is set, the call-back is never called.
        PostMessageW(m_hWindow, message, wParam, 0);
    } else if (m_pfnCallback) {
        // Copied so the call-back runs on locals while the worker's lock is given back.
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
    // A stop within the first scaled 500 ms ends the worker with no library call and no report.
    if (link->WaitForStop(ScaledWait(500)))
        return;
    if (!IsOpen()) {
        const int opened = OpenStatusChannel();
        if (opened <= 0) {
            // opened is 0 or -1 here and travels as the message's signed result.
            Notify(WM_RESULT_QBSTCHANNEL, opened);
            return;
        }
    }
    // A stop requested during the open or the read ends the worker without Notify, so an owner
    // that ended it gets no late message.
    if (link->StopRequested())
        return;
    const int result = GetPrinterStatus();
    if (link->StopRequested())
        return;
    Notify(WM_RESULT_QBSTATUS, result);
    trace.Write(L"CQbStatChannel::Status loop end\n");
}
