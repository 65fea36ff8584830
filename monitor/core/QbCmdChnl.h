#pragma once
// The command channel: remote commands sent to a printer without blocking
// the user interface. Callers append commands to a send queue; one worker
// per channel opens the channel when needed (trying a list of channel ids),
// sends the oldest command, reads its reply, appends the request with its
// reply and result to a receive queue and reports WM_RESULT_QBSENDREV to a
// window (posted) or a call-back. The receiver then takes the record:
// GetReceiveData, RemoveReceiveData, FreeCmdSendRevData on its copy.
//
// Threads: the owner's and the worker. The send and receive queues have a
// lock each, never held together nor during a send. Ending the worker with
// waiting is bounded (CWorkerThread): a worker blocked in the library is
// given up and drops what it was sending.
#include "CritSecLock.h"
#include "QbApiEx.h"

// wParam: the channel handle (0 while closed); lParam: the send result.
#define WM_RESULT_QBSENDREV (WM_USER + 20)

// One command and its outcome. A declared record is empty.
struct CmdSendRevData
{
    BYTE* pRequest = nullptr; // owned: the bytes as sent (wrapped for the tunnel where that applies)
    int nRequestLength = 0;
    BYTE* pReply = nullptr;   // owned: none when the result was 0 or less
    int nReplyLength = 0;
    int nResult = 0;          // CommonQBSend's: reply count, 0 no reply, negative error (-16 closed)
};

// Frees both buffers; lengths and result 0.
void FreeCmdSendRevData(CmdSendRevData* record);
// Deep copy into destination, which is emptied first (so nothing of an
// earlier record stays beside the new one). Each part is a new buffer one
// byte longer than its length, zero-filled; an empty part stays empty.
// False when memory ran out (destination is then empty).
bool CopyCmdSendRevData(CmdSendRevData* destination, const CmdSendRevData& source);

// First-in first-out list of record copies. Not locked: its owner guards it.
class CmdQueue
{
public:
    CmdQueue() = default;
    ~CmdQueue();
    CmdQueue(const CmdQueue&) = delete;
    CmdQueue& operator=(const CmdQueue&) = delete;

    // Appends a copy; false (nothing appended) when memory ran out. *serial
    // (when given) names the new record.
    bool Append(const CmdSendRevData& record, DWORD* serial = nullptr);
    // Copies the oldest record (see CopyCmdSendRevData); false when empty
    // (record emptied then).
    bool CopyHead(CmdSendRevData* record, DWORD* serial = nullptr) const;
    void DropHead();
    // Drops the oldest record only when it is the one named.
    void DropHeadIf(DWORD serial);
    void Empty();
    int Count() const { return m_count; }

private:
    struct Node;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    DWORD m_nextSerial = 1;
};

class CQbCmdChnl : public CQbApiEx2
{
public:
    // kind: kQbNameKindPrinter or kQbNameKindPort. A channel is selected
    // only when its mode has both bits 0x1 and 0x2; a non-zero id is
    // selected at once.
    CQbCmdChnl(int kind, LPCWSTR name, DWORD channel);
    // Ends the worker with waiting, then frees the queues; the bases close
    // an open channel.
    ~CQbCmdChnl() override;

    // With a call-back (used when window is null): the owner has opened the
    // channel; a cycle of 500 ms. 0 when a worker runs already; else ends
    // the previous worker (emptying both queues) and returns 1 when the new
    // one started.
    int StartBlockingThread(HWND window, int periodHint, PFN_QBRESULTPROC callback, LONG_PTR userValue);
    // With the channel ids to try when the channel is not open (byteSize / 4
    // of them, ending with 0); a cycle of 1000 ms; no call-back.
    int StartBlockingThread(HWND window, const DWORD* channels, int byteSize);
    // Stops the worker (with wait 1: waits for it, within the bound) and
    // empties both queues.
    void EndBlockingThread(int wait);

    // Queues a copy of the bytes; false when memory ran out.
    BOOL AddSendData(const BYTE* bytes, int count);
    // Copies the oldest received record into record (emptied first) and
    // returns TRUE; FALSE with record emptied when none waits. The record
    // stays queued.
    BOOL GetReceiveData(CmdSendRevData* record);
    void RemoveReceiveData();

    // Queue "ii" for slot index 0 to 3 (tunnelled on the network channel
    // with the tunnel); 1 queued, 0 not.
    int RequestInkInfo(int unused, int slotIndex);
    // Queue "ex", tunnelled under the same condition.
    void ZunaReplacementReset();
    // Queue "rj" for the job: tunnelled (network channel, tunnel), in a
    // GetRequest without the tunnel (network channel, type 0) or plain.
    void ResetPrinterRJ(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength);

    bool IsRunning() const { return m_lRunning != 0; }
    int SendQueueCount();
    int ReceiveQueueCount();

private:
    static void WorkerMain(void* owner);
    void QbBlockingThreadMain();
    // One cycle; false when the worker is to leave.
    bool RunCycle(CTraceScope& trace);
    // Opens the first channel of the id list that opens; false when none did.
    bool ReopenChannel(CTraceScope& trace);
    int StartWorker();
    BOOL QueueMaybeTunnelled(const BYTE* command, int count);

    CCritSecLock m_csSend;
    CCritSecLock m_csReceive;
    CmdQueue m_sendQueue;
    CmdQueue m_receiveQueue;
    HWND m_hWindow = nullptr;
    DWORD m_dwCyclePeriod = 1000;
    volatile LONG m_lRunning = 0;
    DWORD* m_pChannelIds = nullptr; // owned, new[]
    int m_nChannelIds = 0;
    PFN_QBRESULTPROC m_pfnCallback = nullptr;
    LONG_PTR m_userValue = 0;
};
