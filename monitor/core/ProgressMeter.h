#pragma once
// The progress meter: follows the print jobs that a status window registers
// through the print-job progress interface (TvmaClient.h). One worker thread
// per meter, while registered jobs remain, waits for one of them to become
// the interface's current job and follows it: document, properties, status,
// sheets and progress, and the reasons for which the printing side waits for
// the user. Results go to a notice window by window messages; the latest job
// record is kept for the window to copy. The window's job commands (pause,
// resume, delete) go to the interface through the worker.
#include "BoundedWorker.h"
#include "CritSecLock.h"
#include "PMJobList.h"
#include "TvmaClient.h"
#include "WideString.h"

// Messages to the notice window (wParam 0).
// Posted after each status read of the followed job and once when its
// follow-up ends; lParam the Windows job id.
#define WM_PROGRESSIF_STATUS 0x41E
// Posted when wait reasons remain for the window; lParam the Windows job id.
#define WM_PROGRESSIF_WAIT 0x41F
// Sent when a registered job is picked up with wait flag 0x2000; lParam 0.
#define WM_PROGRESSIF_PICKUP 0x420

// The library used when the driver names none, at interface level 1.
extern const wchar_t kDefaultProgressLibrary[];

constexpr int kPMTextChars = 64;    // text fields of the record, terminator included
constexpr int kPMHostInfoSize = 34; // length, type, 32 name bytes

// Wait flags that the meter handles itself.
constexpr DWORD kWaitSettleAtOnce = 0x80000000;
constexpr DWORD kWaitInkSet = 0x8;
constexpr DWORD kWaitPickup = 0x2000;

// The record of the followed job.
struct PMJobInfo
{
    DWORD dwJobId;
    DWORD dwParam; // non-zero: the status window shows this job's progress
    WCHAR szDocument[kPMTextChars];
    WORD wProperty[3];
    WCHAR szPaperSource[kPMTextChars];
    WCHAR szMediaType[kPMTextChars];
    WCHAR szPaperSize[kPMTextChars];
    DWORD dwJobStatus; // 0x10 paused, 0x8 the job takes no pause or resume
    DWORD dwSheets[2];
    DWORD dwProgress[2];
    int nInfo104Result;             // non-zero when information 104 could be read
    DWORD dwInfo104;                // 0 when it could not
    BYTE HostInfo[kPMHostInfoSize]; // byte 0 name length (at most 32), byte 1 type, name bytes
    int nHostInfoResult;
};

// Ink-set record (job information 22).
struct PMInkSetID
{
    WORD wICNum;
    WORD wOPIC[31];
};
static_assert(sizeof(PMInkSetID) == 64, "job information 22 is 64 bytes");

class CProgressMeterCore;

// The meter its owner (a status window, a dialog, the hand-over of a
// print-to-file job) holds. Its state lives in a counted core, the task of
// its worker, so that Destroy can return within a bound even when the worker
// is held in an outside library: the worker is then given up, finishes on
// its own and frees the core, and this meter goes on with a fresh one.
class CProgressMeter
{
public:
    CProgressMeter();
    // Destroy, then frees the names and the job list (with the core, once
    // its worker is gone too).
    virtual ~CProgressMeter();
    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    // -1 when the lock could not be set up, 0 when names are set already;
    // else keeps the names, picks the interface library, the service name and
    // the debug flag, and returns 1. The driver is the thread's printer information's.
    int Initialize(LPCWSTR printer, LPCWSTR port);
    // Stops this meter's worker, no other, and waits for it at most
    // kDestroyWait (scaled). A worker that did not end in that time is left
    // to end by itself with the jobs it had; the meter keeps its names and
    // settings and starts with no job. Returns 1.
    int Destroy();

    // 0 when the job is registered already, -1 when it could not be
    // registered (no memory), else 1. Starts a worker when none runs.
    int AddPMJob(DWORD jobId, DWORD option);
    // The delete command for a job, carried out by the worker.
    void CancelJob(DWORD jobId, DWORD reason);
    // A job command (TvmaCommand) for a job, carried out by the worker.
    void SetJobCommand(DWORD jobId, DWORD command);
    // FALSE when no wait flag is set; else TRUE with the one to show.
    BOOL GetWaitReason(DWORD* reason);
    // The window settled these wait flags.
    void ClearWaitReason(DWORD bits);
    // A copy of the record while a status of the followed job is known.
    BOOL GetJobStatus(PMJobInfo* info);
    int GetJobCount();
    // 0 past the end of the list.
    DWORD GetJobID(int index);
    // Drops a registered job (the status window cancelled it at the
    // spooler); false when it is not registered.
    bool RemoveJob(DWORD jobId);
    // The followed job's host information (kPMHostInfoSize bytes) and the
    // result of reading it; FALSE without a buffer.
    BOOL GetJobHostInfo(BYTE* buffer, int* result);
    // Type 1: the notice window; type 2: the wait flags settled at once.
    void SetInfo(int type, ULONG_PTR value);
    // The notice window; returns 1.
    int GetInfo(int type, ULONG_PTR* value);

    // Drops registered jobs that the spooler no longer has (unless the debug
    // flag is set); true while jobs remain.
    bool IsJobRemaining();

    // The window's way to the job list and current record: under Lock only.
    void Lock();
    void Unlock();
    const CPMJobList& Jobs() const;
    DWORD CurrentJobId() const;

    // What Initialize chose.
    const CWideString& LibraryName() const;
    int InterfaceLevel() const;
    const CWideString& ServiceName() const;
    bool IsDebug() const;

    // The wait reason to show of a set of wait flags (0 for none).
    static DWORD ChooseWaitReason(DWORD flags);

    // How long Destroy waits for the worker. To reach a stop check it needs
    // at most a poll period, the pick-up notice's time limit (5 s) and one
    // interface call; a worker held longer (in the progress library, or in
    // a remote call, which may take 30 s) is left to end by itself.
    static constexpr DWORD kDestroyWait = 10000;

private:
    // Runs call(core) with the core's lock held; a meter without a core (no
    // memory) answers none without calling.
    template <class R, class F>
    R Locked(R none, F call);
    template <class F>
    void Locked(F call);

    CProgressMeterCore* m_pCore; // one reference; null when none could be had
    CBoundedWorker m_worker;     // its task is the core
};

// The state of a meter and the code of its worker; see CProgressMeter.
// The owner's calls (CProgressMeter) work on the state under its lock.
class CProgressMeterCore : public CWorkerTask
{
    friend class CProgressMeter;

public:
    CProgressMeterCore();

    int Initialize(LPCWSTR printer, LPCWSTR port);
    // Asks this core's worker to stop.
    void RequestStop() { InterlockedExchange(&m_bStop, 1); }
    // A core with this one's names and settings and no job, for an owner
    // whose worker did not stop in time; null when none could be had.
    CProgressMeterCore* CopySettings();

    // Registers a job as CProgressMeter::AddPMJob; start is set when a
    // worker must be started for it (then PrepareWorker, and
    // WorkerNotStarted when the start failed).
    int RegisterJob(DWORD jobId, DWORD option, bool& start);
    void PrepareWorker(DWORD startJobId);
    void WorkerNotStarted();

private:
    // Only through Release.
    ~CProgressMeterCore() override;
    void Run() override { ProgressMain(); }
    void ProgressMain();
    // The worker's follow-up of one picked-up job.
    void ProgressMeterProc(DWORD winJobId);
    bool ReceiveJobInfo(DWORD winJobId);
    bool ReceiveJobStatus();
    bool CheckWaitReason(DWORD winJobId);
    int SendJobCommand(DWORD winJobId);
    void SetJobHostInfo();
    // Job information of the current progress job; the interface's result.
    int ReadInfo(DWORD info, void* buffer, DWORD size);
    int WriteInfo(DWORD info, DWORD value);
    // A text (24 to 26) into a field of kPMTextChars units; false when the
    // read failed (the field is then empty).
    bool GetJobInfoString(DWORD info, WCHAR* text);
    // Document name (when asked), property codes and their three texts (read
    // apart, by ReadJobTexts).
    struct JobDetails
    {
        WCHAR szDocument[65]; // as read: 130 bytes, terminated or not
        bool bDocument;
        WORD wProperty[3];
        WCHAR szTexts[3][kPMTextChars];
        bool bProperty;
    };
    void ReadJobDetails(bool readDocument, JobDetails& details);
    // The texts 24 to 26, when the property codes were read.
    void ReadJobTexts(JobDetails& details);
    // Into the record (the lock held): the parts that were read. False when
    // the document name had to be cut.
    bool StoreJobDetails(const JobDetails& details);
    bool IsJobRemaining(bool endsWorker);
    // The driver data file's "ProgressMeterI"; empty when there is none.
    CWideString GetProgressNameFromVif();
    void PostToNoticeWindow(UINT message, DWORD jobId);
    bool IsStopping() const;

    // Set by Destroy, cleared when a worker starts: this core's worker only.
    volatile LONG m_bStop = 0;
    CCritSecLock m_lock;
    CPMJobList m_jobs;
    PMJobInfo m_current;
    DWORD m_dwCommandJob = 0;
    DWORD m_dwCommand = 0;
    DWORD m_dwDeleteReason = 0;
    DWORD m_bJobStatusValid = 0;
    DWORD m_bJobsRemaining = 0;
    CWideString m_strPrinter;
    CWideString m_strPort;
    DWORD m_dwStartJobId = 0;
    // The worker's alone: its interface context, handle and current job.
    TvmaContext m_context;
    TVMA_HANDLE m_hProgMeterIF = 0;
    DWORD m_dwCurrentProgJob = 0;
    int m_nWorkerLevel = 1;
    // True from a worker's start until it has committed to end (under the lock).
    bool m_bWorkerRunning = false;
    HWND m_hNoticeWnd = nullptr; // not owned
    DWORD m_dwAutoClearMask = 0;
    DWORD m_dwWaitFlags = 0;
    bool m_bDebug = false;
    PMInkSetID m_InkSetID;
    CWideString m_strLibrary;
    int m_nLevel = 1;
    CWideString m_strService;
};
