#pragma once
// The common run of the cartridge-chip checks (ZunaStatusCheck,
// ZunaIIStatusCheck): a hidden modeless dialog (template IDD_ZUNA_CHECK)
// whose work happens in StartCheck and in the handlers of the results that
// its channel's worker reports.
//
// With a window the worker posts its results to the dialog, whose own loop
// dispatches them. When the dialog cannot be created (no resource library,
// no template) the same steps run without a window: the worker's call-back
// only posts each result as a thread message to the caller's thread, and the
// caller waits for them and hands them to OnChannelMessage, so the handlers
// always run on the caller's thread.
//
// Neither way waits without bound: when no result has come for
// kChipCheckResultWaitMs (shortened by the timing setting) since the check
// started or since the last result, OnNoResult ends the check with its
// failure result. A dialog around the check that ends, and the thread's
// quit, end the check as well (kChipCheckInterrupted); a quit is passed on.
#include "ModelessDlgBase.h"
#include "QbWorkerChannel.h"
#include <new>

class CTraceScope;

// How long a check waits for the next result of its worker.
constexpr DWORD kChipCheckResultWaitMs = 30000;

// Results of the chip checks (0 success).
constexpr int kChipCheckNoPrinter = -51;       // empty printer name
constexpr int kChipCheckNoChannelObject = -59; // the channel object could not be made
constexpr int kChipCheckNoChannel = -61;       // no suitable channel (or a network printer without the tunnel)
constexpr int kChipCheckNoLibrary = -62;       // the communication library is not enabled
constexpr int kChipCheckNoStatus = -63;        // no usable status (also when none came within the bound)
constexpr int kChipCheckNoSlot = -64;          // no slot to ask
constexpr int kChipCheckNoReply = -65;         // the worker did not start, a reply failed or none came in time
constexpr int kChipCheckTunnelFailed = -66;    // the third request for one slot failed on the tunnel
constexpr int kChipCheckInterrupted = -99;     // the check's loop was ended from outside

class CChipCheckDlgBase : public CModelessDlgBase
{
public:
    CChipCheckDlgBase();
    ~CChipCheckDlgBase() override;

    // 0, or the failure code of the last run.
    int GetError() const { return m_nError; }
    // True when the last run had no window (the dialog could not be created).
    bool RanWithoutWindow() const { return m_bWindowless; }

protected:
    // Starts the worker (at WM_INITDIALOG, or at once without a window);
    // false (the error set) when the check cannot go on.
    virtual BOOL StartCheck() = 0;
    // A worker's result; non-zero when it was one this check handles.
    virtual BOOL OnChannelMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Sets the ended flag, stops the worker and ends the dialog (EndWindow).
    virtual void End() = 0;
    // The steps before the run (the check's channel made and chosen): 0, or
    // the failure that ends the check before it runs.
    virtual int Initialize() = 0;
    // No result came within the bound: the failure result, then End.
    virtual void OnNoResult() = 0;

    // Runs the dialog, or the same steps without a window when it cannot be
    // created. Afterwards the error holds the result of the run.
    void RunCheck();
    // Starts the check and its bound (ends it when it cannot start).
    BOOL OnInitDialog() override;
    // The bound's timer: no result came.
    INT_PTR OnTimer(UINT_PTR id) override;
    // Any message: a worker's result starts the bound again (the derived
    // OnMessage calls it first).
    void NoteResult(UINT message);
    // Initialize, then the run when it succeeded: the check's result (also
    // in the error), written to the caller's trace after a run.
    int InitializeAndRun(CTraceScope& trace);
    // The first steps of Initialize: a printer name, the check's channel on
    // it made (into channel, an owning pointer such as CCmdChannelPtr, with
    // the further arguments) and the communication library enabled for it.
    // 0, or the failure.
    template <class Owner, class... Args>
    static int MakeChannel(const CWideString& printer, Owner& channel, Args... args)
    {
        if (printer.IsEmpty())
            return kChipCheckNoPrinter;
        channel.reset(new (std::nothrow) typename Owner::element_type(kQbNameKindPrinter, printer, args...));
        if (!channel)
            return kChipCheckNoChannelObject;
        return channel->IsEnabled() ? 0 : kChipCheckNoLibrary;
    }
    // A result arrived: the bound starts again.
    void RestartBound();
    // A channel's open result (named call in the trace): false, with
    // kChipCheckNoChannel set and the result traced, when it did not open.
    bool ChannelOpened(CTraceScope& trace, LPCWSTR call, int opened);
    // Ends the dialog's loop with 1, once, when the dialog has a window.
    void EndWindow();

    // What the worker reports to: the dialog window (null without one), and
    // the call-back with its value for the run without a window.
    HWND NoticeWindow() const { return m_hWnd; }
    static void CALLBACK PostToCaller(LONG_PTR threadId, UINT message, WPARAM wParam, LPARAM lParam);
    LONG_PTR CallbackValue() const { return static_cast<LONG_PTR>(m_dwCallerThread); }

    int m_nError = 0;
    int m_nEnded = 0;

private:
    void RunWithoutWindow();
    // Drops results of this thread's earlier checks still queued.
    static void DropQueuedResults();

    DWORD m_dwCallerThread = 0;
    DWORD m_dwDeadline = 0;
    bool m_bWindowless = false;
    bool m_bWindowMade = false;
    bool m_bEndPosted = false;
};
