#pragma once
// The one-shot status reader: a worker opens the printer's status channel,
// reads one status reply and reports it to a window (posted) or a
// call-back, then ends. The cartridge-chip checks and the print-job wait
// dialogs use it; the status window's polling thread (CDetailQbStatus)
// derives from it. The object does not close its channel: owners close it.
#include "QbTwoCallRead.h"
#include "QbWorkerChannel.h"
#include <memory>

// Results of the status threads (lParam 0). wParam is a signed result:
// read it back as (int)(INT_PTR)wParam.
#define WM_RESULT_QBDEVICEID (WM_USER + 40)  // a failed model or communication-state check
#define WM_RESULT_QBSTCHANNEL (WM_USER + 41) // no status channel opened
#define WM_RESULT_QBSTATUS (WM_USER + 42)    // GetPrinterStatus's result (1: a reply is ready)

class CQbStatChannel : public CQbWorkerChannel
{
public:
    // kind: kQbNameKindPrinter or kQbNameKindPort; no channel is selected yet.
    CQbStatChannel(int kind, LPCWSTR name);
    // Ends the worker with waiting, before the reply it writes is freed.
    ~CQbStatChannel() override;

    // 0 while a worker is wanted (also after a one-shot worker reported,
    // until EndStatusThread); else joins an earlier worker, keeps window,
    // call-back and user value and starts the worker: 1, or 0 when it did
    // not start.
    virtual int StartStatusThread(HWND window, PFN_QBRESULTPROC callback, LONG_PTR userValue);
    // Asks the worker to stop; with wait 1 also waits for it, within the
    // bound (a worker blocked in the library is given up and reports nothing).
    virtual void EndStatusThread(int wait);
    // 1 a reply is in the object; 0 no reply yet; -1 no open channel; -2 no
    // memory; another negative value as the library gave it (-17 busy).
    virtual int GetPrinterStatus();
    // Status channels to try: 4, 0x10000005, 0x10010003, then 0.
    virtual DWORD EnumChannel(int index);

    // 1 opened, 0 the open failed, -1 the printer has no status channel.
    int OpenStatusChannel();

    bool IsRunning() const { return m_lRunning != 0; }
    // The last reply read (owned by this object; null when none). The owner
    // reads it after the worker reported.
    const BYTE* Reply() const { return m_pReply.get(); }
    int ReplyLength() const { return m_nReplyLength; }

protected:
    virtual void QbStatusThreadMain();

    // Posted to the window, else given to the call-back (without the
    // worker's lock), else nowhere.
    void Notify(UINT message, int result);
    // The library's two-call status read on the open channel, each call
    // traced ("QBGetStatus(1st) : %d", "QBGetStatus(2nd) : %d"); the caller
    // maps the result (-15 as a failure of the first call when the function
    // is not bound).
    QbReadResult ReadStatusTwoCalls(CTraceScope& trace, CQbTwoCallRead& read);

    std::unique_ptr<BYTE[]> m_pReply;
    int m_nReplyLength = 0;
    PFN_QBRESULTPROC m_pfnCallback = nullptr;
    LONG_PTR m_userValue = 0;
    HWND m_hWindow = nullptr;
    volatile LONG m_lRunning = 0;

private:
    static void WorkerMain(void* owner);
};

// A status channel owned by one object: ended (EndStatusThread) and closed
// before it is deleted.
using CStatChannelPtr = CWorkerChannelPtr<CQbStatChannel, &CQbStatChannel::EndStatusThread>;
