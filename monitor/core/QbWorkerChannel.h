#pragma once
// A printer channel with a worker thread (the base of the status and command
// channels). Its channel calls give the worker's lock back while the
// communication library runs (CWorkerThread), so the owner can always end
// the worker within a bound; on the owner's thread they are plain calls.
#include "QbApiChannel.h"
#include "WorkerThread.h"
#include <memory>

class CTraceScope;

// Receives a worker's results when no window is given: on the worker's
// thread, without the worker's lock held. It must not delete the channel.
typedef void(CALLBACK* PFN_QBRESULTPROC)(LONG_PTR userValue, UINT message, WPARAM wParam, LPARAM lParam);

class CQbWorkerChannel : public CQbApiChannel
{
public:
    CQbWorkerChannel(int kind, LPCWSTR name, DWORD channel, WORD modeMask);
    ~CQbWorkerChannel() override;

    // Ends a receive that waits on the open channel (owners call it before
    // they close a command channel): the library's result, -16 when no
    // channel is open. Unguarded, as every channel-level call.
    int QBReceiveCancel();

    // The channel-id part of a result message: the handle, 0 while closed.
    WPARAM HandleParam() const { return m_hChannel > 0 ? static_cast<WPARAM>(m_hChannel) : 0; }

protected:
    // As CQbApiChannel::SelectChannel, OpenChannel and CQbApi::GetDeviceID.
    int SelectChannelForWorker(DWORD channel, WORD modeMask);
    int OpenChannelForWorker();
    CWideString GetDeviceIdForWorker();
    CWideString GetDeviceIdForWorker(int kind, LPCWSTR name);

    // Runs a library call (which must work on copies, never on this object)
    // with the worker's lock given back when called on the worker.
    template <class F>
    auto Library(F&& call) -> decltype(call())
    {
        CWorkerLink* link = m_worker.IsWorkerThread() ? m_worker.Link() : nullptr;
        return link ? link->Unlocked(call) : call();
    }

    CWorkerThread m_worker;
};

// An owner's end of its channel: cancels a receive that waits on the open
// channel (so ending the worker does not wait for the receive's time-out),
// ends the worker with endWorker (such as &CQbCmdChnl::EndBlockingThread),
// waiting within its bound, closes the channel and deletes the object; the
// pointer is null after. Nothing when it is null already.
template <class Channel>
void DeleteWorkerChannel(Channel*& channel, void (Channel::*endWorker)(int wait))
{
    if (!channel)
        return;
    if (channel->ChannelHandle() >= 0)
        channel->QBReceiveCancel();
    (channel->*endWorker)(1);
    if (channel->ChannelHandle() >= 0)
        channel->CloseChannel();
    delete channel;
    channel = nullptr;
}

// The same end as the deleter of an owning pointer: an owner that holds its
// channel in a CWorkerChannelPtr ends it on reset and on destruction, the
// worker always before the object it runs on is deleted.
template <class Channel, void (Channel::*EndWorker)(int wait)>
struct WorkerChannelEnd
{
    void operator()(Channel* channel) const { DeleteWorkerChannel(channel, EndWorker); }
};

template <class Channel, void (Channel::*EndWorker)(int wait)>
using CWorkerChannelPtr = std::unique_ptr<Channel, WorkerChannelEnd<Channel, EndWorker>>;
