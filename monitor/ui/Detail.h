#pragma once
// The printer status window: one printer's status (read by a polling thread
// and stored per user), its ink levels, its current print job and the
// buttons that the status offers, shown through the view container and its
// six panes. It runs modelessly with a loop of its own on the caller's
// thread until it ends: from its main button (IDOK, result 1) or from any
// other end (IDCANCEL, result 2).
//
// Threads that report to the window: the polling thread (WM_RESULT_QB*),
// three command channels (WM_RESULT_QBSENDREV; commands of the buttons,
// remaining-ink requests, job and chip resets), the progress meter
// (WM_PROGRESSIF_*) and the watchdog, whose emergency update is posted to the
// window (WM_USEREMERGENCY) and handled on the window's thread. Once the
// window is ending every result handler returns at once.
//
// Nested loops: a wait dialog, a message box or another dialog of the
// window runs a loop of its own; a wait notice that reaches the window
// meanwhile is kept and posted again once that loop has ended, so wait
// handling is never re-entered. An end of the window while such a loop runs
// ends that loop and the window's own (DialogRun.h).
#include "DialogView.h"
#include "ModelessDlgBase.h"
#include "ProgressInfo.h"
#include "ProgressMeter.h"
#include "StatusInfo.h"
#include "UniqueHandle.h"
#include "WatchDog.h"
#include "WideString.h"
#include <memory>

class CDetailQbStatus;
class CQbCmdChnl;
class CSoundModule;

// Between status windows of one printer (and from the printing side).
#define WM_USERADDJOB (WM_USER + 5) // wParam option, lParam Windows job id
#define WM_USERDETAIL (WM_USER + 6) // show the detail window
#define WM_USERPOPUP (WM_USER + 7)  // a starting pop-up found this window (no action)
// The watchdog's emergency update, posted to the window's own thread.
#define WM_USEREMERGENCY (WM_USER + 90)

// Results of CDetail::DoModal.
constexpr int kDetailClosedByMainButton = 1;
constexpr int kDetailEnded = 2;
// RunStatusWindow: no window was made (it could not be created, the thread
// is ending, or the window did not start): nothing was shown.
constexpr int kDetailNotMade = -1;

// Condition table of the dialog types: the current type (-1 any), the
// condition word with its extra bits, and the next type (0 closes).
struct DetailConditionRow
{
    int nCurrentType;
    DWORD dwFlags;
    int nNextType;
};
// Bits of the condition word and its extra requirements.
constexpr DWORD kConditionNormal = 0x1;
constexpr DWORD kConditionError = 0x2;
constexpr DWORD kConditionReady = 0x100;
constexpr DWORD kConditionPrinting = 0x200;
constexpr DWORD kConditionWaiting = 0x400;
constexpr DWORD kConditionOpenedAutomatically = 0x10000;
constexpr DWORD kConditionSameStatus = 0x20000;
constexpr DWORD kConditionHelpWindow = 0x100000;
// The rows in their order, ended by a row whose current type is 0.
extern const DetailConditionRow ConditionTable[];
extern const int ConditionTableRows; // the end row included
// The first row that applies; -1 when none does (rows 8 to 13 cover every
// condition word, so that happens only for a word outside them).
int FindConditionRow(int currentType, DWORD conditionWord, bool openedAutomatically, bool helpWindow, bool sameStatus);

class CDetail : public CModelessDlgBase
{
public:
    // Timers of the window and their periods.
    static constexpr UINT_PTR kProgressTimer = 9;
    static constexpr UINT_PTR kWaitTimer = 10;
    static constexpr UINT_PTR kGraceTimer = 11;
    static constexpr UINT_PTR kHoldTimer = 12;
    static constexpr DWORD kProgressPeriod = 1000;
    static constexpr DWORD kWaitPeriod = 100;
    // The longest the main and sub buttons wait for the printer's answer to
    // their command: a cycle of its channel and the longest receive, and more.
    static constexpr DWORD kHoldBound = 15000;
    // The watchdog's period in the status window.
    static constexpr int kWatchDogPeriod = 45;
    // The pause before a reset command is sent again to a busy printer, and
    // how often in all a busy printer receives one reset.
    static constexpr DWORD kResetResendPause = 500;
    static constexpr int kResetSendsMax = 3;
    // How long a live window of another process may take to take a request.
    static constexpr DWORD kHandOverTimeout = 5000;
    // The system menu's version item.
    static constexpr UINT kVersionMenuItem = 912;
    // The wait bits that the window settles itself; the meter settles all others.
    static constexpr DWORD kAutoClearMask = 0xFFFFF77A;
    // The trouble-shooting tool's first subkey searched for its key file.
    static const wchar_t kFixmateFirstSubkey[];

    CDetail();
    // Releases what the window still holds (EndProc ran at its end).
    ~CDetail() override;

    using CModelessDlgBase::DoModal;
    // Runs the window for a printer (or a port when the printer name is
    // empty): viewType 1 pop-up, 2 detail, 3 progress (jobBlock, of
    // jobBlockSize bytes, is a job block taken only when its own size field
    // lies within jobBlockSize), 4 hidden progress. The resource module holds
    // the window's template, texts and sounds. 1 closed by the main button, 2
    // any other end, also when the window does not start (no driver key, no
    // progress meter). reserved is kept without effect.
    INT_PTR DoModal(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR dataFile, DWORD reserved, int viewType,
                    const void* jobBlock, DWORD jobBlockSize, HMODULE resourceModule);
    BOOL OnInitDialog() override;
    // The main button, by the view's main condition.
    virtual void OnOK();

    // The watchdog's call on its own thread when a period passed without a
    // kick; context is the window (its handle) whose watchdog it is. It only
    // posts the update to that window, which makes it on its own thread
    // unless it is ending: it never touches the window's object, which may
    // be ending meanwhile.
    static void EmergencyProc(void* context);

    // What the window shows and holds (window tests read them).
    CDialogView& View() { return m_view; }
    const CPrinterStatus* CurrentStatus() const { return m_pStatus.get(); }
    CProgressMeter& Meter() { return m_meter; }
    CProgressInfo& Progress() { return m_progress; }
    int IsEnding() const { return m_bEnding ? 1 : 0; }
    int RequestedType() const { return static_cast<int>(m_nRequestedType); }
    int OpenedAutomatically() const { return m_bOpenedAuto ? 1 : 0; }
    int PopupMode() const { return static_cast<int>(m_dwPopupMode); }
    int JobSeen() const { return m_bJobSeen ? 1 : 0; }
    int JobCompleted() const { return m_bJobCompleted ? 1 : 0; }
    int GraceOver() const { return m_bGraceOver ? 1 : 0; }
    int ResetSends() const { return m_nResetResends; }
    int LastSoundStatus() const { return m_nLastSoundStatus; }
    int SupportKind() const { return m_nSupportKind; }
    const CWideString& SupportTarget() const { return m_strSupportTarget; }
    const CWideString& PrinterKey() const { return m_strPrinterKey; }
    HWND WaitDialog() const { return m_hWaitDlg; }
    int ServedOtherInstance() const { return m_bOtherInstance ? 1 : 0; }
    CDetailQbStatus* StatusThread() const { return m_pStatusThread.get(); }
    CQbCmdChnl* CommandChannel() const { return m_pCmdChannel.get(); }
    CQbCmdChnl* RemainChannel() const { return m_pRemainChannel.get(); }
    CQbCmdChnl* ResetChannel() const { return m_pResetChannel.get(); }
    CWatchDog& WatchDog() { return m_watchDog; }
    // The process-wide last status number seen by the condition check.
    static int LastStatusSeen();

    // Pieces of the window's work that need no window (tests call them).

    // The runner program's argument file text: /P, /D, /M with their
    // lengths, /HWND with the window as a quoted decimal number, /SPL.
    static CWideString MakeRunnerArguments(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, HWND window);
    // A tip's help string as a help context: "0x" (either case) and
    // hexadecimal digits (any other character makes it 0), else decimal.
    static long ParseHelpContext(LPCWSTR text);
    // The remaining-ink text id for the smaller of two values (0 when none).
    static UINT RemainTextId(int first, int second);
    // A job block's request: 1 show as a pop-up (flag 8), 3 add the job (a
    // job id was parsed; *jobId and *option set), 2 show the details; 0 for
    // no block, an empty block or one that does not copy. Only the bytes
    // received are read.
    static int ReadJobRequest(const void* block, DWORD size, DWORD* jobId, DWORD* option);

private:
    // The message handlers (each on the window's thread).
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    INT_PTR OnSize(WPARAM type, int width, int height) override;
    INT_PTR OnClose() override;
    INT_PTR OnEndSession(BOOL ending, LPARAM flags) override;
    // Only a suspension ends the window.
    INT_PTR OnPowerBroadcast(WPARAM event, LPARAM data) override;
    INT_PTR OnSysCommand(WPARAM command, LPARAM position) override;
    INT_PTR OnTimer(UINT_PTR id) override;
    INT_PTR OnMoving(RECT* rect) override;
    INT_PTR OnActivate(WPARAM state, HWND other) override;
    INT_PTR OnMove(int x, int y) override;
    INT_PTR OnDrawItem(UINT id, DRAWITEMSTRUCT* item) override;
    // The hidden progress window stays hidden.
    INT_PTR OnWindowPosChanging(WINDOWPOS* position) override;
    INT_PTR OnCtlColorDlg(HDC dc, HWND dialog) override;
    INT_PTR OnCtlColorStatic(HDC dc, HWND control) override;
    INT_PTR OnEnterSizeMove() override;
    INT_PTR OnExitSizeMove() override;
    INT_PTR OnQueryNewPalette() override;
    // A job block sent by another caller: details or a job to add.
    INT_PTR OnCopyData(HWND sender, COPYDATASTRUCT* copy) override;
    int OnCopyData(const void* block, DWORD size);
    // The package's own messages.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnUserDetail();
    void OnEmergency();

    // Commands.
    void OnServiceCallBtn();
    void OnTroubleShootBtn();
    void OnPrnStopBtn();
    void OnPrnPauseBtn();
    void OnPrnCancelBtn();
    void OnTipBtn();
    void OnHelpBtn();
    void OnSubBtn();
    void OnSupportBtn();
    void OnBuyNowBtn();
    void OnRunnerBtn();
    void OnZunaInfoBtn();
    void CancelOfflineJobs();
    // The main and sub buttons asked disabled (0) or enabled again (1).
    void EnableConditionButtons(int enable);
    // The main and sub buttons held disabled while the printer answers the
    // command that one of them sent on channel (null: none was sent, such as
    // a stop of the job): any reply of that channel, a failed send or the
    // bound (timer 12) gives them back. A command that could not be queued
    // gives them back at once.
    void HoldConditionButtons(CQbCmdChnl* channel, bool queued = true);
    void ReleaseConditionButtons();

    // Start-up.
    bool CheckOtherInstance();
    bool InitQbapiObject();
    void InitSystemMenu();
    void SetTitle();
    void SetFirstStatus();
    void GetSupportUrl();
    void SetIoUrlFlags();
    void SetBuyButtonText();
    void SetPollingPeriods();
    bool StartThreads();

    // Timers, status results, progress and command replies.
    void UpdateStatus(int reason, int result);
    void StatusProc(int reason, int result);
    void OnResultQBDeviceID(int result);
    void OnResultQBStChannel(int result);
    void OnResultQBStatus(int result);
    void OnProgressIFStatus(WPARAM source, LPARAM lParam);
    void ProgressTimer();
    void OnProgressIFWait(DWORD jobId);
    void OnQbSendRev(WPARAM handle, LPARAM result);
    int SendResetCommand(int force);
    void CancelPrintingData(int type);
    void SetRemainText(int first, int second);
    // The progress copy marked 100 % (its job left the meter or was replaced).
    void MarkJobComplete();
    // The dialog of one wait reason; its result.
    int RunWaitDialog(DWORD reason, DWORD jobId, bool* stop);

    // Status reading, conditions, sounds, placement.
    int GetStatus(int result);
    int SetDefStatus();
    int CheckDialogCondition(const CPrinterStatus* status);
    int IsNotifyPopup(const CPrinterStatus* status, int* sound, int* simpleStatusNo) const;
    int SetSoundStatus(const CPrinterStatus* status);
    void SetWindowPosition();
    // A window whose bottom passes the full-screen height (and the caption)
    // moves up until it meets it (top 0 at most).
    void KeepOnScreen();
    void ShowCommonErrors();
    void ShowCommonErrorsOnce();
    void PopupInkOrder();
    void PopupInkMonitor();
    // A status object for a forced number on a channel (0: none), which
    // replaces the current one; false when it cannot be made.
    bool SetForcedStatus(int statusNo, DWORD channel, BOOL forceButtons = FALSE);
    // The error status number of a failed read: 59 offline, else 22 or 21;
    // 0 while the grace time hides the error (show 1000 instead).
    int ErrorStatusNo() const;
    // The status thread's open channel (0 when closed) and its button flag.
    DWORD OpenStatusChannelId(BOOL* forceButtons) const;
    void ReplaceStatus(CPrinterStatus* status);
    void EndGrace();
    void ShowWindowByType();

    // The end procedure and the ends.
    void EndProc();
    void EndWindow(int code);

    // Nested loops of the window (wait dialogs, message boxes, dialogs).
    void EnterNestedLoop() { ++m_nNestedLoops; }
    void LeaveNestedLoop();
    int MessageBox(UINT textId, UINT captionId, UINT style, LPCWSTR suffix = nullptr);
    CWideString LoadText(UINT id) const;
    LPCWSTR DisplayName() const;

    // The window's end (EndProc) releases the threads, the channels, the
    // sound, the shared map and the status object in its own order before
    // the members go; the destructor runs it when no end did. The members
    // then go in the reverse order of their declaration, none needing
    // another: the brush and the icons, declared last, first.
    HWND m_hHelpWnd; // HTML Help's window of the last help request, not owned
    bool m_bEnding;
    CStatusInfo m_statusInfo;
    std::unique_ptr<CPrinterStatus> m_pStatus;
    CDialogView m_view;
    std::unique_ptr<CDetailQbStatus> m_pStatusThread;
    std::unique_ptr<CQbCmdChnl> m_pCmdChannel;    // commands of the buttons
    std::unique_ptr<CQbCmdChnl> m_pRemainChannel; // remaining-ink requests
    std::unique_ptr<CQbCmdChnl> m_pResetChannel;  // job and chip resets
    DWORD m_dwPopupMode;
    bool m_bOpenedAuto;
    bool m_bInSizeMove;
    UINT_PTR m_uWaitTimer;
    DWORD m_dwPendingWaitJob;
    HWND m_hWaitDlg; // the registered wait dialog, not owned
    CProgressMeter m_meter;
    CProgressInfo m_progress;
    bool m_bJobCompleted;
    bool m_bJobSeen;
    CWideString m_strSupportTarget;
    int m_nSupportKind;
    CWatchDog m_watchDog;
    HMODULE m_hResourceModule; // not owned
    DWORD m_nRequestedType;
    const void* m_pJobBlock; // borrowed for the run
    DWORD m_dwJobBlockSize;
    bool m_bProgressTimerRunning;
    UINT_PTR m_uProgressTimer;
    bool m_bInProgressTimer;
    CWideString m_strPrinterKey;
    bool m_bUsePort;
    CWideString m_strPrinter;
    CWideString m_strModelId;
    CWideString m_strPort;
    CWideString m_strDataFile;
    std::unique_ptr<CSoundModule> m_pSound; // null when its library did not load
    int m_nLastSoundStatus;
    int m_nStatusErrorSetting;
    bool m_bCommonErrorsShown;
    UINT_PTR m_uGraceTimer;
    bool m_bGraceOver;
    bool m_bWaitDlgRunning;
    DWORD m_dwLastJob;
    bool m_bTroubleShooting;
    int m_nResetResends;
    bool m_bOtherInstance;

    // Besides the members above.
    CKernelHandle m_hMapping; // the shared map while registered there
    bool m_bRegistered;       // this window is stored in the shared map
    int m_nNestedLoops;
    DWORD m_dwDeferredWaitJob; // a wait notice kept during a nested loop
    bool m_bEndProcDone;
    CQbCmdChnl* m_pHoldChannel; // not owned: the channel whose reply gives the buttons back
    UINT_PTR m_uHoldTimer;
    CIconHandle m_hBigIcon;
    CIconHandle m_hSmallIcon;
    CGdiObject<HBRUSH> m_hHighlightBrush;
};

// Runs the status window of a printer modally on this thread: what
// PrStartView does once it has loaded the resource and bitmap libraries (the
// default modules) and read the model's settings. View data of view type 3
// is kept when viewDataSize is at least 4. CDetail::DoModal's result, or
// kDetailNotMade when no window was made. A window that only handed the
// request to a live status window of the printer was made.
INT_PTR RunStatusWindow(int viewType, LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR dataFile,
                        const void* viewData, DWORD viewDataSize, HMODULE resourceModule);
