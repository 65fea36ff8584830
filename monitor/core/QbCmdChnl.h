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
// lock each, never held together nor during a send. Only the worker chooses
// the channel and checks the tunnel, and so only it decides how a command is
// wrapped; the owner reads the choice through ChosenState. Ending the worker
// with waiting is bounded (CWorkerThread): a worker blocked in the library is
// given up, and what it was sending and receiving is freed when it leaves.
#include "CritSecLock.h"
#include "QbApiEx.h"
#include <memory>

// wParam: the channel handle (0 while closed); lParam: the send result.
#define WM_RESULT_QBSENDREV (WM_USER + 20)

// One command and its outcome. A declared record is empty.
struct CmdSendRevData
{
    BYTE* pRequest = nullptr; // owned: the bytes as sent (wrapped for the tunnel where that applies)
    int nRequestLength = 0;
    BYTE* pReply = nullptr; // owned: none when the result was 0 or less
    int nReplyLength = 0;
    int nResult = 0; // CommonQBSend's: reply count, 0 no reply, negative error (-16 closed)
};

// Frees both buffers; lengths and result 0.
void FreeCmdSendRevData(CmdSendRevData* record);

// A record that owns its buffers, as copies from a queue do (GetReceiveData):
// they are freed when the holder goes. A record that only points at bytes
// held elsewhere is a plain CmdSendRevData, never freed.
struct CCmdRecordHolder
{
    CCmdRecordHolder() = default;
    ~CCmdRecordHolder() { FreeCmdSendRevData(&record); }
    CCmdRecordHolder(const CCmdRecordHolder&) = delete;
    CCmdRecordHolder& operator=(const CCmdRecordHolder&) = delete;

    CmdSendRevData record;
};
// Deep copy into destination, which is emptied first (so nothing of an
// earlier record stays beside the new one). Each part is a new buffer one
// byte longer than its length, zero-filled; an empty part stays empty.
// False when memory ran out (destination is then empty).
bool CopyCmdSendRevData(CmdSendRevData* destination, const CmdSendRevData& source);

// How the worker sends a queued command. The channel it sends on, and
// whether that printer offers the tunnel, are the worker's to find out
// (again after every re-selection): it decides when it sends.
enum CmdSendForm : int
{
    kSendAsIs = 0,      // the bytes as they are
    kSendTunnelled = 1, // in the tunnel's GetRequest on a network channel with the tunnel, else as they are
    kSendJobReset = 2,  // a plain "rj" command, sent in the form of the channel (ResetPrinterRJ)
};

// First-in first-out list of record copies. Not locked: its owner guards it.
class CmdQueue
{
public:
    // Both where a node is complete (the nodes are private to the queue).
    CmdQueue();
    ~CmdQueue();
    CmdQueue(const CmdQueue&) = delete;
    CmdQueue& operator=(const CmdQueue&) = delete;

    // Appends a copy to be sent in the form given; false (nothing appended)
    // when memory ran out. *serial (when given) names the new record.
    bool Append(const CmdSendRevData& record, DWORD* serial = nullptr, CmdSendForm form = kSendAsIs);
    // Copies the oldest record (see CopyCmdSendRevData); false when empty
    // (record emptied then). *form (when given) gets its form.
    bool CopyHead(CmdSendRevData* record, DWORD* serial = nullptr, CmdSendForm* form = nullptr) const;
    void DropHead();
    // Drops the oldest record only when it is the one named.
    void DropHeadIf(DWORD serial);
    void Empty();
    int Count() const { return m_count; }

private:
    struct Node;
    std::unique_ptr<Node> m_head; // each node owns the next
    Node* m_tail = nullptr;       // the last node, not owned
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

    // The channel as the worker last chose it (open, the list entry, the
    // tunnel check's answer), for the owner's decisions while the worker
    // may choose again; closed before the worker's first choice.
    struct State
    {
        bool bOpen = false;
        QbChannelEntry selected = {};
        int nPrintServerType = -1;
    };
    State ChosenState();

private:
    static void WorkerMain(void* owner);
    void QbBlockingThreadMain();
    // One cycle; false when the worker is to leave.
    bool RunCycle(CTraceScope& trace);
    // Opens the first channel of the id list that opens; false when none did.
    bool ReopenChannel(CTraceScope& trace);
    int StartWorker();
    BOOL AddSendData(const BYTE* bytes, int count, CmdSendForm form);
    // The bytes of a queued command as this channel sends them now into out
    // (kRemotePacketSize bytes); their count, 0 when they do not fit.
    int FormCommand(CmdSendForm form, const BYTE* command, int count, BYTE* out, CTraceScope& trace) const;
    void PublishState();

    CCritSecLock m_csSend;
    CCritSecLock m_csReceive;
    CCritSecLock m_csState; // m_chosen
    State m_chosen;
    CmdQueue m_sendQueue;
    CmdQueue m_receiveQueue;
    HWND m_hWindow = nullptr;
    DWORD m_dwCyclePeriod = 1000;
    volatile LONG m_lRunning = 0;
    std::unique_ptr<DWORD[]> m_pChannelIds;
    int m_nChannelIds = 0;
    PFN_QBRESULTPROC m_pfnCallback = nullptr;
    LONG_PTR m_userValue = 0;
};

// A command channel owned by one object: ended (EndBlockingThread) and
// closed before it is deleted.
using CCmdChannelPtr = CWorkerChannelPtr<CQbCmdChnl, &CQbCmdChnl::EndBlockingThread>;
