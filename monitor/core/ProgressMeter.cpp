/*
 * Follows print jobs through a progress-meter library on a worker thread and shares what it learns
 * with an owner. CProgressMeterCore holds the registered jobs, the current job record, the wait
 * flags and the pending command, each read or written under m_lock by both threads. AddPMJob
 * registers a job and starts a worker running ProgressMain when none runs. The worker loads the
 * library, opens the interface for a registered job, follows that job's progress, wait reasons and
 * commands, and posts notices to the owner's notice window. Destroy asks the worker to stop; if it
 * does not end in time, the owner moves to a fresh core and leaves the old core to the worker.
 */
#include "ProgressMeter.h"
#include "PrinterContext.h"
#include "BaseInfo.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "RegistryKey.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"
#include <cwchar>
#include <new>

// Level 1 library: used when no name is configured, and as the fallback when a named library fails
// to load.
const wchar_t kDefaultProgressLibrary[] = L"tvipgi10.dll";

namespace {

// Texts of the interface: 65 UTF-16 units asked for, 63 kept.
constexpr DWORD kJobTextBytes = 130;
// One unit short of the field, which leaves room for the terminator.
constexpr int kJobTextKept = kPMTextChars - 1;
// How long the pick-up notice may hold the worker: the window's thread may
// itself be waiting for the worker.
constexpr UINT kPickupSendTimeout = 5000;

// EnableProgress set here to a non-zero value makes IsJobRemaining skip the spooler probe, so jobs
// are never dropped for being unknown to the spooler.
const wchar_t kDebugKey[] = L"Software\\Torva\\IKW3\\Debug";

// A text of the interface (a zeroed buffer of kJobTextBytes) into a field of
// kPMTextChars units: at most 63 characters, read no further than the
// buffer, which the library need not terminate. False when it had to be cut.
bool CopyJobText(WCHAR* field, const WCHAR* text)
{
    // Bound of 65 units. An unterminated 70-unit text gives length 65, so 63 units are kept and
    // false is returned; a 10-unit text keeps all 10 and returns true.
    const size_t length = wcsnlen(text, kJobTextBytes / sizeof(WCHAR));
    const size_t kept = length < static_cast<size_t>(kJobTextKept) ? length : kJobTextKept;
    wmemcpy(field, text, kept);
    field[kept] = L'\0';
    return kept == length;
}

// Used only for trace lines; unnamed commands give an empty text.
LPCWSTR CommandName(DWORD command)
{
    switch (command) {
    case TVM_COMMAND_BKSAVE:
        return L"TVM_COMMAND_BKSAVE";
    case TVM_COMMAND_CONTIN_MSGON:
        return L"TVM_COMMAND_CONTIN_MSGON";
    case TVM_COMMAND_CONTIN_MSGOFF:
        return L"TVM_COMMAND_CONTIN_MSGOFF";
    case TVM_COMMAND_CLSAVE:
        return L"TVM_COMMAND_CLSAVE";
    case TVM_COMMAND_CLCONT_MSGON:
        return L"TVM_COMMAND_CLCONT_MSGON";
    case TVM_COMMAND_CLCONT_MSGOFF:
        return L"TVM_COMMAND_CLCONT_MSGOFF";
    default:
        return L"";
    }
}

LPCWSTR TrueFalse(int result)
{
    return result ? L"TRUE" : L"FALSE";
}

} // namespace

// m_InkSetID.wICNum starts at 0xFFFF rather than 0 until CheckWaitReason reads an ink set.
// ProgressMain initialises the context again for each worker.
CProgressMeterCore::CProgressMeterCore()
{
    m_lock.Init();
    ZeroMemory(&m_current, sizeof(m_current));
    ZeroMemory(&m_InkSetID, sizeof(m_InkSetID));
    m_InkSetID.wICNum = 0xFFFF;
    m_strLibrary = kDefaultProgressLibrary;
    TvmaContextInit(&m_context);
}

CProgressMeterCore::~CProgressMeterCore()
{
    // The last reference: no worker runs any more.
    m_jobs.RemoveAll();
    // The lock goes last, after the job list is emptied.
    m_lock.Delete();
}

bool CProgressMeterCore::IsStopping() const
{
    return m_bStop != 0;
}

// Returns -1 when the lock could not be set up, 0 when a printer or port is already set, and 1
// after the first setup. The library name comes first from the install script's driver key, then
// from the driver data file. A name found gives level 2 and the default gives level 1.
int CProgressMeterCore::Initialize(LPCWSTR printer, LPCWSTR port)
{
    CTraceScope trace(L"CProgressMeter::Initialize");
    if (!m_lock.IsInitialised())
        return -1;
    // A second call changes nothing, so the first printer and port stay.
    if (!m_strPrinter.IsEmpty() || !m_strPort.IsEmpty())
        return 0;
    m_strPrinter = printer;
    m_strPort = port;

    const CWideString driverKey = CWideString(kDriverKeyPrefix) + CurrentBaseInfo().DriverName;
    CInstallScriptValues script(m_strPrinter, false);
    CWideString name = script.GetString(driverKey, L"ProgressDllName");
    trace.Write(L"ProgressDllName(from driver key) = %s\n", static_cast<LPCWSTR>(name));
    if (name.IsEmpty()) {
        name = GetProgressNameFromVif();
        trace.Write(L"ProgressDllName(from vif) = %s\n", static_cast<LPCWSTR>(name));
    }
    if (name.IsEmpty()) {
        trace.Write(L"I/F name not found\n");
        m_strLibrary = kDefaultProgressLibrary;
        m_nLevel = 1;
    } else {
        m_strLibrary = name;
        m_nLevel = 2;
    }
    trace.Write(L"I/F level = %d\n", m_nLevel);

    // An empty service name becomes a null argument to TVMA_Load.
    m_strService = script.GetString(driverKey, L"IKWSRV_INTERNALNAME");

    CHklmRegistryKey debug(kDebugKey);
    const bool enabled = debug.IsOpen() && debug.GetDword(L"EnableProgress", 0) != 0;
    // The worker reads m_bDebug under the lock in IsJobRemaining, so it is written under the lock
    // too.
    m_lock.Lock();
    m_bDebug = enabled;
    m_lock.Unlock();
    return 1;
}

CWideString CProgressMeterCore::GetProgressNameFromVif()
{
    CTraceScope trace(L"CProgressMeter::GetProgressNameFromVif");
    WCHAR dataFile[kPathChars] = L"";
    // Without the data file there is no name, and Initialize falls back to the default library.
    if (!FindDriverFiles(m_strPrinter, kInstallScriptFileRules, nullptr, dataFile))
        return CWideString();
    trace.Write(L"VIF path = %s\n", dataFile);
    WCHAR name[MAX_PATH + 1] = L"";
    const DWORD length =
        GetPrivateProfileStringW(kDriverInfoSection, L"ProgressMeterI", L"", name, ARRAYSIZE(name), dataFile);
    // A name that fills the buffer may have been cut: no library of that name.
    if (length >= MAX_PATH)
        return CWideString();
    return CWideString(name);
}

// A new core with the configuration only: no jobs, current record, wait flags, command or worker
// state. Returns nullptr without memory; the owner then holds no core, and its methods return
// their empty answers.
CProgressMeterCore* CProgressMeterCore::CopySettings()
{
    CProgressMeterCore* copy = new (std::nothrow) CProgressMeterCore;
    if (!copy)
        return nullptr;
    m_lock.Lock();
    copy->m_strPrinter = m_strPrinter;
    copy->m_strPort = m_strPort;
    copy->m_strLibrary = m_strLibrary;
    copy->m_nLevel = m_nLevel;
    copy->m_strService = m_strService;
    copy->m_bDebug = m_bDebug;
    copy->m_hNoticeWnd = m_hNoticeWnd;
    copy->m_dwAutoClearMask = m_dwAutoClearMask;
    m_lock.Unlock();
    return copy;
}

// Returns 0 for a job already registered (start stays false), -1 when it cannot be added, and 1
// when added. The running flag is tested and set under one lock, so of two simultaneous
// registrations at most one is told to start a worker.
int CProgressMeterCore::RegisterJob(DWORD jobId, DWORD option, bool& start)
{
    start = false;
    m_lock.Lock();
    if (m_jobs.Find(jobId) >= 0) {
        m_lock.Unlock();
        return 0;
    }
    if (!m_jobs.Append(jobId, option)) {
        m_lock.Unlock();
        return -1;
    }
    // A worker that ended without following its jobs (the interface did not
    // load) leaves them registered: start one whenever none runs.
    start = !m_bWorkerRunning;
    if (start)
        m_bWorkerRunning = true;
    m_lock.Unlock();
    return 1;
}

// Called by AddPMJob only after any previous worker has been joined, so no worker reads these two
// fields while they change.
void CProgressMeterCore::PrepareWorker(DWORD startJobId)
{
    m_dwStartJobId = startJobId;
    InterlockedExchange(&m_bStop, 0);
}

// Clears the flag RegisterJob set when the thread could not start, so the next registration tries
// again.
void CProgressMeterCore::WorkerNotStarted()
{
    m_lock.Lock();
    m_bWorkerRunning = false;
    m_lock.Unlock();
}

// The handle is read under the lock but posted outside it. Posting does not wait for the window,
// and the job id travels in lParam.
void CProgressMeterCore::PostToNoticeWindow(UINT message, DWORD jobId)
{
    m_lock.Lock();
    const HWND window = m_hNoticeWnd;
    m_lock.Unlock();
    if (window && IsWindow(window))
        PostMessageW(window, message, 0, jobId);
}

// Holds the lock throughout. Each job is probed with GetJobW and a one-byte buffer; a job whose
// needed size comes back 0, or that gives ERROR_INVALID_PARAMETER, is dropped. The index advances
// only past a kept job. Example: jobs {5, 7} with only 7 still spooled: 5 is removed at index 0, 7
// then sits at index 0, is kept, and the result is true. If the printer cannot be opened, no job
// is dropped.
bool CProgressMeterCore::IsJobRemaining(bool endsWorker)
{
    CTraceScope trace(L"CProgressMeter::IsJobRemaining");
    m_lock.Lock();
    if (!m_bDebug) {
        HANDLE handle = nullptr;
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        SetLastError(ERROR_SUCCESS);
        const BOOL opened =
            SystemCalls().pfnOpenPrinterW(const_cast<LPWSTR>(static_cast<LPCWSTR>(m_strPrinter)), &handle, &defaults);
        const CSpoolerHandle printer(opened ? handle : nullptr);
        if (printer) {
            trace.Write(L"hPrinter = %x, dwLastError = %d, by OpenPrinter()\n",
                        static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(printer.Get())), GetLastError());
            for (int i = 0; i < m_jobs.GetCount();) {
                DWORD jobId = 0;
                m_jobs.GetAt(i, &jobId, nullptr);
                BYTE probe[1] = {};
                DWORD needed = 0;
                SetLastError(ERROR_SUCCESS);
                SystemCalls().pfnGetJobW(printer.Get(), jobId, 1, probe, sizeof(probe), &needed);
                const DWORD error = GetLastError();
                trace.Write(L"m_JobArray[%d].dwJobId = 0x%x, Needed = %d, dwLastError = %d\n", i, jobId, needed, error);
                if (needed == 0 || error == ERROR_INVALID_PARAMETER)
                    m_jobs.RemoveAt(i);
                else
                    ++i;
            }
        }
    }
    const bool remaining = m_jobs.GetCount() > 0;
    if (!remaining)
        trace.Write(L"size of m_JobArray = 0\n");
    m_bJobsRemaining = remaining ? 1 : 0;
    // The worker gives up its running flag under the same lock that RegisterJob tests, so a job
    // registered after this starts a new worker instead of being left unfollowed.
    if (endsWorker && !remaining)
        m_bWorkerRunning = false;
    m_lock.Unlock();
    return remaining;
}

// Body of the worker thread; it returns when no registered job remains, when a stop is requested,
// or when no library loads.
void CProgressMeterCore::ProgressMain()
{
    CTraceScope trace(L"CProgressMeter::ProgressMain");
    TvmaContextInit(&m_context);
    // The worker's own library name and level: a fallback changes these but not the configured
    // m_strLibrary and m_nLevel.
    CWideString library = m_strLibrary;
    m_nWorkerLevel = m_nLevel;
    LPCWSTR service = m_strService.IsEmpty() ? nullptr : static_cast<LPCWSTR>(m_strService);
    auto load = [&]() {
        trace.Write(L"enter : TVMA_Load : ProgressIFName = %s, PrinterName = %s, StartWinJobID = 0x%08x, "
                    L"ServiceName = %s\n",
                    static_cast<LPCWSTR>(library), static_cast<LPCWSTR>(m_strPrinter), m_dwStartJobId,
                    service ? service : L"");
        const ULONG_PTR instance = TVMA_Load(&m_context, library, m_strPrinter, m_dwStartJobId, service);
        trace.Write(L"exit : TVMA_Load : hInstance = 0x%p\n", reinterpret_cast<void*>(instance));
        return instance;
    };
    ULONG_PTR instance = load();
    // Only a named level-2 library falls back; the context is released before the default is
    // loaded into it again.
    if (!instance && m_nWorkerLevel == 2) {
        TvmaContextRelease(&m_context);
        library = kDefaultProgressLibrary;
        m_nWorkerLevel = 1;
        instance = load();
    }
    if (!instance) {
        trace.Write(L"*** Error *** : TVMA_Load\n");
        m_lock.Lock();
        // The oldest registered job is dropped on each failed load; the others stay registered for
        // a later worker.
        m_jobs.RemoveAt(0);
        m_bWorkerRunning = false;
        m_lock.Unlock();
        trace.Write(L"Delete Oldest Job\n");
        TvmaContextRelease(&m_context);
        return;
    }

    bool remaining = IsJobRemaining(true);
    while (remaining && !IsStopping()) {
        // The first registered job for which the interface opens.
        m_hProgMeterIF = 0;
        for (int i = 0; !m_hProgMeterIF; ++i) {
            DWORD jobId = 0;
            m_lock.Lock();
            const bool found = m_jobs.GetAt(i, &jobId, nullptr);
            m_lock.Unlock();
            if (!found)
                break;
            m_hProgMeterIF = TVMA_Open(&m_context, m_strPrinter, m_strPort, m_nWorkerLevel, &jobId);
        }
        if (m_hProgMeterIF) {
            trace.Write(L"exit : TVMA_Open : m_hProgMeterIF = 0x%x\n", static_cast<DWORD>(m_hProgMeterIF));
            // Each round takes the interface's current job and its Windows job id. Only a job
            // registered here is followed: m_current is zeroed and given the id and the registered
            // option as dwParam. For example, job 12 registered with option 3 gives dwJobId 12 and
            // dwParam 3, which CProgressInfo::GetProgressData counts as showing progress.
            while (!IsStopping() && TVMA_Test(&m_context, m_hProgMeterIF)) {
                m_dwCurrentProgJob = TVMA_GetCurrentJob(&m_context, m_hProgMeterIF);
                DWORD winJobId = 0;
                if (!ReadInfo(kTvmJobInfoWinJobId, &winJobId, sizeof(winJobId))) {
                    trace.Write(L"*** Error *** : TVMA_GetJobInfo\n");
                    winJobId = 0;
                }
                m_lock.Lock();
                const int index = m_jobs.Find(winJobId);
                if (index >= 0) {
                    ZeroMemory(&m_current, sizeof(m_current));
                    m_current.dwJobId = winJobId;
                    m_jobs.GetAt(index, nullptr, &m_current.dwParam);
                }
                m_lock.Unlock();
                if (index >= 0) {
                    SetJobHostInfo();
                    DWORD flags = 0;
                    if (!ReadInfo(kTvmJobInfoWaitFlags, &flags, sizeof(flags)))
                        flags = 0;
                    // Sent rather than posted, so the worker waits for the window, up to the
                    // scaled timeout. The answer is not used.
                    if (flags & kWaitPickup) {
                        m_lock.Lock();
                        const HWND window = m_hNoticeWnd;
                        m_lock.Unlock();
                        DWORD_PTR answer = 0;
                        SendMessageTimeoutW(window, WM_PROGRESSIF_PICKUP, 0, 0, SMTO_NORMAL,
                                            ScaledWait(kPickupSendTimeout), &answer);
                    }
                    trace.Write(L"CheckWaitReason[1st]\n");
                    // Progress is followed only after every wait reason is settled; a false result
                    // skips it.
                    if (CheckWaitReason(winJobId))
                        ProgressMeterProc(winJobId);
                    // A stop leaves the job registered and sends no status notice.
                    if (IsStopping())
                        break;
                    // After the job is followed, the window is told, and the job leaves the list.
                    PostToNoticeWindow(WM_PROGRESSIF_STATUS, winJobId);
                    m_lock.Lock();
                    const int done = m_jobs.Find(winJobId);
                    if (done >= 0)
                        m_jobs.RemoveAt(done);
                    m_lock.Unlock();
                    m_dwCurrentProgJob = 0;
                }
                Sleep(ScaledWait(1000));
            }
            trace.Write(L"Finish : TVMA_Test\n");
            // m_current is zeroed once the interface test fails, so CurrentJobId and
            // GetJobHostInfo no longer report the closed job.
            m_lock.Lock();
            ZeroMemory(&m_current, sizeof(m_current));
            m_lock.Unlock();
            TVMA_Close(&m_context, m_hProgMeterIF);
            m_hProgMeterIF = 0;
        } else {
            trace.Write(L"*** Error *** : TVMA_Open : m_hProgMeterIF == NULL\n");
        }
        if (IsStopping())
            break;
        Sleep(ScaledWait(1000));
        // IsJobRemaining(true) also clears the running flag when the list is empty, which ends the
        // loop.
        remaining = IsJobRemaining(true);
    }
    // Ending for lack of jobs was committed to under the lock by
    // IsJobRemaining; a registration since then has started the next worker,
    // whose flag is not this worker's to clear.
    if (remaining) {
        m_lock.Lock();
        m_bWorkerRunning = false;
        m_lock.Unlock();
    }
    trace.Write(L"Finish : IsJobRemaining\n");
    // The library is freed only after its interface is closed.
    TVMA_Free(&m_context, instance);
    TvmaContextRelease(&m_context);
}

// Reads the document and texts once, then polls while the job lasts. A round whose status is read
// posts a status notice and sleeps 1000 units after SendJobCommand returns non-zero (including
// when no command is pending) and 10 after it returns 0. Otherwise the round sleeps 10.
void CProgressMeterCore::ProgressMeterProc(DWORD winJobId)
{
    CTraceScope trace(L"CProgressMeter::ProgressMeterProc");
    TVMA_StartProgress(&m_context, m_hProgMeterIF, m_dwCurrentProgJob);
    ReceiveJobInfo(winJobId);
    while (TVMA_TestJob(&m_context, m_hProgMeterIF, m_dwCurrentProgJob) && !IsStopping()) {
        SetJobHostInfo();
        if (!CheckWaitReason(winJobId)) {
            Sleep(ScaledWait(10));
        } else if (!ReceiveJobStatus()) {
            trace.Write(L"error ReceiveJobStatus\n");
            Sleep(ScaledWait(10));
        } else {
            PostToNoticeWindow(WM_PROGRESSIF_STATUS, winJobId);
            Sleep(ScaledWait(SendJobCommand(winJobId) ? 1000 : 10));
        }
    }
    TVMA_EndProgress(&m_context, m_hProgMeterIF, m_dwCurrentProgJob);
    m_lock.Lock();
    // The status stops being valid once the job's progress ends, so GetJobStatus returns FALSE
    // until the next job is read.
    m_bJobStatusValid = 0;
    m_lock.Unlock();
}

// Works only while an interface and current job are set; the size the library returns is
// discarded.
int CProgressMeterCore::ReadInfo(DWORD info, void* buffer, DWORD size)
{
    DWORD returned = 0;
    return TVMA_GetJobInfo(&m_context, m_hProgMeterIF, m_dwCurrentProgJob, info, buffer, size, &returned);
}

int CProgressMeterCore::WriteInfo(DWORD info, DWORD value)
{
    // The value goes by address, as TVMA_SetJobInfo takes it.
    return TVMA_SetJobInfo(&m_context, m_hProgMeterIF, m_dwCurrentProgJob, info, &value);
}

// text must hold kPMTextChars units; it is emptied first, so a failed read leaves an empty text.
bool CProgressMeterCore::GetJobInfoString(DWORD info, WCHAR* text)
{
    CTraceScope trace(L"CProgressMeter::GetJobInfoString");
    WCHAR buffer[kJobTextBytes / sizeof(WCHAR)] = {};
    text[0] = L'\0';
    if (!ReadInfo(info, buffer, kJobTextBytes)) {
        trace.Write(L"Failed to get string from mirtle\n");
        return false;
    }
    trace.Write(L"Success to get string from mirtle\n");
    CopyJobText(text, buffer);
    return true;
}

void CProgressMeterCore::ReadJobDetails(bool readDocument, JobDetails& details)
{
    ZeroMemory(&details, sizeof(details));
    // The document is read only when asked; each flag records whether its read succeeded.
    details.bDocument = readDocument && ReadInfo(kTvmJobInfoDocument, details.szDocument, kJobTextBytes);
    details.bProperty = ReadInfo(kTvmJobInfoProperties, details.wProperty, sizeof(details.wProperty)) != 0;
}

void CProgressMeterCore::ReadJobTexts(JobDetails& details)
{
    // The three texts are read only after the properties were read.
    if (!details.bProperty)
        return;
    GetJobInfoString(kTvmJobInfoPaperSource, details.szTexts[0]);
    GetJobInfoString(kTvmJobInfoMediaType, details.szTexts[1]);
    GetJobInfoString(kTvmJobInfoPaperSize, details.szTexts[2]);
}

// The caller holds m_lock. Returns false only when a document was read and had to be cut.
bool CProgressMeterCore::StoreJobDetails(const JobDetails& details)
{
    // A name too long for the record is cut.
    const bool whole = !details.bDocument || CopyJobText(m_current.szDocument, details.szDocument);
    if (details.bProperty) {
        CopyMemory(m_current.wProperty, details.wProperty, sizeof(details.wProperty));
        CopyMemory(m_current.szPaperSource, details.szTexts[0], sizeof(details.szTexts[0]));
        CopyMemory(m_current.szMediaType, details.szTexts[1], sizeof(details.szTexts[1]));
        CopyMemory(m_current.szPaperSize, details.szTexts[2], sizeof(details.szTexts[2]));
    }
    return whole;
}

// The library is read before the lock is taken; the fields are then emptied and refilled under it.
// The trace uses a copy taken under the lock. ProgressMeterProc ignores the result.
bool CProgressMeterCore::ReceiveJobInfo(DWORD winJobId)
{
    CTraceScope trace(L"CProgressMeter::ReceiveJobInfo");
    JobDetails details;
    ReadJobDetails(true, details);
    ReadJobTexts(details);
    m_lock.Lock();
    m_current.dwJobId = winJobId;
    m_current.szDocument[0] = L'\0';
    m_current.szPaperSource[0] = m_current.szMediaType[0] = m_current.szPaperSize[0] = L'\0';
    ZeroMemory(m_current.wProperty, sizeof(m_current.wProperty));
    const bool documentWhole = StoreJobDetails(details);
    const PMJobInfo copy = m_current;
    m_lock.Unlock();

    trace.Write(L"szDocument = %s\n", copy.szDocument);
    trace.Write(L"PaperSource = %s\n", copy.szPaperSource);
    trace.Write(L"MediaType = %s\n", copy.szMediaType);
    trace.Write(L"PaperSize = %s\n", copy.szPaperSize);
    const bool success = details.bDocument && documentWhole && details.bProperty;
    trace.Write(success ? L"success Doc and Property\n" : L"error Doc/Property\n");
    return success;
}

bool CProgressMeterCore::ReceiveJobStatus()
{
    CTraceScope trace(L"CProgressMeter::ReceiveJobStatus");
    m_lock.Lock();
    // The document is read again only while m_current has none, for example after ReceiveJobInfo
    // failed to read it.
    const bool needDocument = m_current.szDocument[0] == L'\0';
    m_lock.Unlock();
    JobDetails details;
    ReadJobDetails(needDocument, details);
    DWORD sheets[2] = {};
    const bool haveSheets = ReadInfo(TVM_JOBINFO_SHEETS, sheets, sizeof(sheets)) != 0;
    if (!haveSheets)
        trace.Write(L"error TVM_JOBINFO_SHEETS\n");
    DWORD progress[2] = {};
    const bool haveProgress = ReadInfo(TVM_JOBINFO_PROGRESS, progress, sizeof(progress)) != 0;
    if (!haveProgress)
        trace.Write(L"error TVM_JOBINFO_PROGRESS\n");
    DWORD info104 = 0;
    // Optional: a failed read stores 0 with its result, and the others still count.
    const int result104 = ReadInfo(kTvmJobInfo104, &info104, sizeof(info104));
    if (!result104)
        info104 = 0;
    DWORD status = 0;
    const bool haveStatus = ReadInfo(TVM_JOBINFO_JOBSTATUS, &status, sizeof(status)) != 0;
    if (!haveStatus)
        trace.Write(L"error TVM_JOBINFO_JOBSTATUS\n");
    // Sheets, progress and status are all required: without any of them nothing is stored and the
    // valid flag is left as it was.
    if (!haveSheets || !haveProgress || !haveStatus)
        return false;
    ReadJobTexts(details);

    m_lock.Lock();
    StoreJobDetails(details);
    m_current.dwJobStatus = status;
    CopyMemory(m_current.dwSheets, sheets, sizeof(sheets));
    CopyMemory(m_current.dwProgress, progress, sizeof(progress));
    m_current.nInfo104Result = result104;
    m_current.dwInfo104 = info104;
    m_bJobStatusValid = 1;
    m_lock.Unlock();
    return true;
}

void CProgressMeterCore::SetJobHostInfo()
{
    CTraceScope trace(L"CProgressMeter::SetJobHostInfo");
    BYTE host[kPMHostInfoSize] = {};
    // The result is stored even on failure, together with the zeroed block.
    const int result = ReadInfo(kTvmJobInfoHostInfo, host, sizeof(host));
    m_lock.Lock();
    CopyMemory(m_current.HostInfo, host, sizeof(host));
    m_current.nHostInfoResult = result;
    m_lock.Unlock();
    trace.Write(L"Get HostInfo result = %d\n", result);
    trace.Write(L"Host infomation m1 = %#x\n", host[1]);
    trace.Write(L"Host infomation Length = %#x\n", host[0]);
    trace.WriteHex(host + 2, kPMHostInfoSize - 2, L"Host infomation Name = ");
}

// Phase one: the settle-at-once bit, any bit in the auto-clear mask set with SetInfo type 2, and a
// wait-for-ink-set bit whose ink set cannot be read are written back and dropped. Phase two: the
// rest is published in m_dwWaitFlags for the owner, and the window gets WM_PROGRESSIF_WAIT.
// Returns true when no reason remains, and false when the job ends or a stop is requested.
bool CProgressMeterCore::CheckWaitReason(DWORD winJobId)
{
    CTraceScope trace(L"CProgressMeter::CheckWaitReason");
    DWORD flags = 0;
    if (!ReadInfo(kTvmJobInfoWaitFlags, &flags, sizeof(flags))) {
        trace.Write(L"WaitReason Not Found\n");
        flags = 0;
    }
    if (flags) {
        trace.Write(L"WaitReason Found[1st] : dwWaitFlag = 0x%08x\n", flags);
        if (flags & kWaitSettleAtOnce) {
            flags &= ~kWaitSettleAtOnce;
            WriteInfo(kTvmJobInfoWaitFlags, kWaitSettleAtOnce);
        }
        m_lock.Lock();
        const DWORD autoClear = flags & m_dwAutoClearMask;
        m_lock.Unlock();
        if (autoClear) {
            trace.Write(L"AutoClear : dwAutoClearFlag = 0x%08x\n", autoClear);
            WriteInfo(kTvmJobInfoWaitFlags, autoClear);
            flags &= ~autoClear;
        }
        if (flags & kWaitInkSet) {
            trace.Write(L"Get Inkset data\n");
            ZeroMemory(&m_InkSetID, sizeof(m_InkSetID));
            const int result = ReadInfo(kTvmJobInfoInkSet, &m_InkSetID, sizeof(m_InkSetID));
            trace.Write(L"Get Inkset data : Result = %d\n", result);
            if (result) {
                trace.Write(L"wICNum = %d\n", m_InkSetID.wICNum);
                for (int i = 0; i < 31; ++i)
                    trace.Write(L"wOPIC[%d] = 0x%04x\n", i, m_InkSetID.wOPIC[i]);
            } else {
                WriteInfo(kTvmJobInfoWaitFlags, kWaitInkSet);
                flags &= ~kWaitInkSet;
            }
        }
    }
    if (flags) {
        trace.Write(L"WaitReason Found[2nd] : dwWaitFlag = 0x%08x\n", flags);
        m_lock.Lock();
        m_dwWaitFlags = flags;
        m_lock.Unlock();
        PostToNoticeWindow(WM_PROGRESSIF_WAIT, winJobId);
        DWORD remembered = flags;
        while (remembered) {
            trace.Write(L"WaitReason Found[3rd] : dwWaitFlag = 0x%08x, m_dwJobId = 0x%08x\n", remembered, winJobId);
            if (!TVMA_TestJob(&m_context, m_hProgMeterIF, m_dwCurrentProgJob)) {
                trace.Write(L"*** Error *** : TVMA_TestJob\n");
                m_lock.Lock();
                m_dwWaitFlags = 0;
                m_lock.Unlock();
                return false;
            }
            Sleep(ScaledWait(1000));
            m_lock.Lock();
            const bool commandPending = m_dwCommand != 0;
            m_lock.Unlock();
            if (commandPending) {
                trace.Write(L"Mirtle notify command flag on\n");
                SendJobCommand(winJobId);
            } else {
                trace.Write(L"Mirtle notify command flag off\n");
                m_lock.Lock();
                const DWORD current = m_dwWaitFlags;
                m_lock.Unlock();
                // Bits the owner cleared with ClearWaitReason are written back, except a change of
                // exactly 0x20 or 0x20000. Example: 0x41 remembered and 0x01 current gives 0x40
                // written; the loop then waits for 0x01 to be cleared.
                if (current != remembered) {
                    const DWORD settled = remembered ^ current;
                    if (settled != 0x20 && settled != 0x20000)
                        WriteInfo(kTvmJobInfoWaitFlags, settled);
                    remembered = current;
                    trace.Write(L"Remainder WaitReason : dwRemainsReason = 0x%08x\n", remembered);
                }
            }
            if (IsStopping())
                return false;
        }
    }
    trace.Write(L"Complete : CheckWaitReason\n");
    m_lock.Lock();
    m_dwWaitFlags = 0;
    m_lock.Unlock();
    return true;
}

// The pending command is taken and cleared under the lock, so each command is tried once. A
// command aimed at another job is dropped and returns 1; target 0 applies to the current job.
// Returns 1 with no command pending.
int CProgressMeterCore::SendJobCommand(DWORD winJobId)
{
    CTraceScope trace(L"CProgressMeter::SendJobCommand");
    m_lock.Lock();
    const DWORD target = m_dwCommandJob;
    const DWORD command = m_dwCommand;
    const DWORD reason = m_dwDeleteReason;
    m_dwCommandJob = m_dwCommand = m_dwDeleteReason = 0;
    m_lock.Unlock();
    if (target && target != winJobId)
        return 1;
    if (target)
        trace.Write(L"dwTargetJob : 0x%08x, dwWinJobId : 0x%08x\n", target, winJobId);

    DWORD status = 0;
    switch (command) {
    case TVM_COMMAND_PAUSE:
    case TVM_COMMAND_RESUME: {
        if (!ReadInfo(TVM_JOBINFO_JOBSTATUS, &status, sizeof(status)))
            return 0;
        // Status bit 0x8 returns 1 without sending anything.
        if (status & 0x8)
            return 1;
        const bool paused = (status & 0x10) != 0;
        // Pausing a paused job, or resuming a running one, sends nothing.
        if (paused == (command == TVM_COMMAND_PAUSE))
            return 0;
        return WriteInfo(TVM_JOBINFO_COMMAND, command);
    }
    case TVM_COMMAND_DELETE: {
        trace.Write(L"enter : TVMA_SetJobInfo(TVM_JOBINFO_DELREASON)\n");
        trace.Write(L"m_dwJobId = 0x%08x, command = 0x%08x\n", winJobId, command);
        // The reason goes first; its result is only traced, and the command is sent either way.
        const int set = WriteInfo(TVM_JOBINFO_DELREASON, reason);
        trace.Write(L"exit : TVMA_SetJobInfo(TVM_JOBINFO_DELREASON) : Result %s\n", TrueFalse(set));
        return WriteInfo(TVM_JOBINFO_COMMAND, command);
    }
    case TVM_COMMAND_BKSAVE:
    case TVM_COMMAND_CONTIN_MSGON:
    case TVM_COMMAND_CONTIN_MSGOFF:
    case TVM_COMMAND_CLSAVE:
    case TVM_COMMAND_CLCONT_MSGON:
    case TVM_COMMAND_CLCONT_MSGOFF: {
        trace.Write(L"%s\n", CommandName(command));
        const int result = WriteInfo(TVM_JOBINFO_COMMAND, command);
        trace.Write(L"exit : TVMA_SetJobInfo(TVM_JOBINFO_COMMAND) : Result %s\n", TrueFalse(result));
        return result;
    }
    default:
        return 1;
    }
}

// ---------------------------------------------------------------- the owner's meter

CProgressMeter::CProgressMeter() : m_pCore(new (std::nothrow) CProgressMeterCore) {}

CProgressMeter::~CProgressMeter()
{
    // A worker left running keeps its own core, so releasing the owner's core here does not take
    // it from under that worker.
    Destroy();
    if (m_pCore)
        m_pCore->Release();
}

int CProgressMeter::Initialize(LPCWSTR printer, LPCWSTR port)
{
    return m_pCore ? m_pCore->Initialize(printer, port) : -1;
}

// Always returns 1. Jobs on a core left to a late worker are not carried over to the fresh one.
int CProgressMeter::Destroy()
{
    if (!m_pCore)
        return 1;
    CTraceScope trace(L"CProgressMeter::Destroy");
    if (!m_worker.HasThread())
        return 1;
    // The worker checks IsStopping between library calls, so it stops at its next check and not
    // inside one.
    m_pCore->RequestStop();
    trace.Write(L"enter : WaitForSingleObject[2]\n");
    const bool ended = m_worker.Join(kDestroyWait, WorkerWait::Plain);
    trace.Write(L"exit : WaitForSingleObject[2]\n");
    if (!ended) {
        trace.Write(L"The worker did not stop in time: left to end by itself\n");
        CProgressMeterCore* fresh = m_pCore->CopySettings();
        m_pCore->Release();
        m_pCore = fresh;
    }
    return 1;
}

// Returns -1 without a core, RegisterJob's result when no worker is needed, and 1 once a worker
// was started or its start failed.
int CProgressMeter::AddPMJob(DWORD jobId, DWORD option)
{
    if (!m_pCore)
        return -1;
    CTraceScope trace(L"CProgressMeter::AddPMJob");
    bool start = false;
    const int added = m_pCore->RegisterJob(jobId, option, start);
    if (!start)
        return added;
    // The previous worker has committed to end (it cleared the running flag
    // under the lock): it is waited for without bound.
    if (m_worker.HasThread()) {
        trace.Write(L"enter : WaitForSingleObject[1]\n");
        m_worker.Join(INFINITE, WorkerWait::Plain);
        trace.Write(L"exit : WaitForSingleObject[1]\n");
    }
    // The job just registered becomes the start job passed to TVMA_Load.
    m_pCore->PrepareWorker(jobId);
    // The worker holds the core and, in a library, the library itself: an
    // owner that gave up waiting for it, or a host that freed the library,
    // takes neither away from under it.
    if (!m_worker.Start(m_pCore))
        m_pCore->WorkerNotStarted();
    return 1;
}

// Runs call under the core's lock and returns its result; without a core it returns none and does
// not call.
template <class R, class F>
R CProgressMeter::Locked(R none, F call)
{
    if (!m_pCore)
        return none;
    m_pCore->m_lock.Lock();
    const R result = call(*m_pCore);
    m_pCore->m_lock.Unlock();
    return result;
}

template <class F>
void CProgressMeter::Locked(F call)
{
    Locked(0, [&](CProgressMeterCore& core) {
        call(core);
        return 0;
    });
}

void CProgressMeter::CancelJob(DWORD jobId, DWORD reason)
{
    if (!m_pCore)
        return;
    CTraceScope trace(L"CProgressMeter::CancelJob");
    Locked([&](CProgressMeterCore& core) {
        core.m_dwCommandJob = jobId;
        core.m_dwCommand = TVM_COMMAND_DELETE;
        core.m_dwDeleteReason = reason;
    });
    trace.Write(L"dwReason : 0x%08x\n", reason);
}

void CProgressMeter::SetJobCommand(DWORD jobId, DWORD command)
{
    Locked([&](CProgressMeterCore& core) {
        core.m_dwCommandJob = jobId;
        core.m_dwCommand = command;
    });
}

// The first set bit in priority order, else the lowest set bit. Example: 0x30 gives 0x20, which is
// listed before 0x10; 0x1800, whose bits are both unlisted, gives 0x1800 & (~0x1800 + 1) = 0x800.
DWORD CProgressMeter::ChooseWaitReason(DWORD flags)
{
    static const DWORD kPriority[] = {0x1,  0x4000, 0x8000, 0x40,  0x80, 0x100, 0x20,  0x20000,
                                      0x10, 0x200,  0x8,    0x400, 0x2,  0x4,   0x2000};
    for (DWORD bit : kPriority)
        if (flags & bit)
            return bit;
    return flags & (~flags + 1);
}

// FALSE when no reason waits; reason may be null, and TRUE is still returned.
BOOL CProgressMeter::GetWaitReason(DWORD* reason)
{
    const DWORD flags = Locked(DWORD(0), [](CProgressMeterCore& core) { return core.m_dwWaitFlags; });
    if (!flags)
        return FALSE;
    if (reason)
        *reason = ChooseWaitReason(flags);
    return TRUE;
}

void CProgressMeter::ClearWaitReason(DWORD bits)
{
    if (!m_pCore)
        return;
    CTraceScope trace(L"CProgressMeter::ClearWaitReason");
    // CheckWaitReason sees the cleared bits on its next round and writes them back to the
    // interface.
    const DWORD flags = Locked(DWORD(0), [&](CProgressMeterCore& core) { return core.m_dwWaitFlags &= ~bits; });
    trace.Write(L"dwWaitReason = 0x%08x\n", flags);
}

BOOL CProgressMeter::GetJobStatus(PMJobInfo* info)
{
    return Locked(FALSE, [&](CProgressMeterCore& core) {
        // Valid only while ReceiveJobStatus has succeeded for the job being followed; a null info
        // gives FALSE.
        const BOOL valid = core.m_bJobStatusValid && info;
        if (valid)
            *info = core.m_current;
        return valid;
    });
}

int CProgressMeter::GetJobCount()
{
    return Locked(0, [](CProgressMeterCore& core) { return core.m_jobs.GetCount(); });
}

DWORD CProgressMeter::GetJobID(int index)
{
    // jobId starts at 0, so an index GetAt does not fill gives 0.
    return Locked(DWORD(0), [&](CProgressMeterCore& core) {
        DWORD jobId = 0;
        core.m_jobs.GetAt(index, &jobId, nullptr);
        return jobId;
    });
}

bool CProgressMeter::RemoveJob(DWORD jobId)
{
    return Locked(false, [&](CProgressMeterCore& core) {
        const int index = core.m_jobs.Find(jobId);
        return index >= 0 && core.m_jobs.RemoveAt(index);
    });
}

// buffer must hold kPMHostInfoSize bytes; result may be null.
BOOL CProgressMeter::GetJobHostInfo(BYTE* buffer, int* result)
{
    if (!buffer)
        return FALSE;
    return Locked(FALSE, [&](CProgressMeterCore& core) {
        CopyMemory(buffer, core.m_current.HostInfo, kPMHostInfoSize);
        if (result)
            *result = core.m_current.nHostInfoResult;
        return TRUE;
    });
}

void CProgressMeter::SetInfo(int type, ULONG_PTR value)
{
    Locked([&](CProgressMeterCore& core) {
        // Type 1 is the notice window and type 2 the auto-clear mask; other types change nothing.
        // CopySettings carries both to a fresh core.
        if (type == 1)
            core.m_hNoticeWnd = reinterpret_cast<HWND>(value);
        else if (type == 2)
            core.m_dwAutoClearMask = static_cast<DWORD>(value);
    });
}

// The type is ignored: the notice window is always returned, and so is 1.
int CProgressMeter::GetInfo(int, ULONG_PTR* value)
{
    const HWND window = Locked(HWND(nullptr), [](CProgressMeterCore& core) { return core.m_hNoticeWnd; });
    if (value)
        *value = reinterpret_cast<ULONG_PTR>(window);
    return 1;
}

bool CProgressMeter::IsJobRemaining()
{
    // The spooler is probed, but the running flag is left alone.
    return m_pCore && m_pCore->IsJobRemaining(false);
}

namespace {

// What an owner without a core (no memory) reads.
const CPMJobList g_noJobs;
const CWideString g_noName;

} // namespace

// Jobs, CurrentJobId and the other readers below return core members without the lock; while a
// worker may run, a caller brackets them with Lock and Unlock.
void CProgressMeter::Lock()
{
    if (m_pCore)
        m_pCore->m_lock.Lock();
}

void CProgressMeter::Unlock()
{
    if (m_pCore)
        m_pCore->m_lock.Unlock();
}

const CPMJobList& CProgressMeter::Jobs() const
{
    return m_pCore ? m_pCore->m_jobs : g_noJobs;
}

DWORD CProgressMeter::CurrentJobId() const
{
    return m_pCore ? m_pCore->m_current.dwJobId : 0;
}

const CWideString& CProgressMeter::LibraryName() const
{
    return m_pCore ? m_pCore->m_strLibrary : g_noName;
}

int CProgressMeter::InterfaceLevel() const
{
    // Level 1, the default library's level, without a core.
    return m_pCore ? m_pCore->m_nLevel : 1;
}

const CWideString& CProgressMeter::ServiceName() const
{
    return m_pCore ? m_pCore->m_strService : g_noName;
}

bool CProgressMeter::IsDebug() const
{
    return m_pCore && m_pCore->m_bDebug;
}
