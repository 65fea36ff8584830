#include "JobBlock.h"
#include "BoundedWorker.h"
#include "CopyDataBlock.h"
#include "ProgressMeter.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <cwchar>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr BYTE kPrintToFileFlag = 7;
constexpr DWORD kJobIdEntryType = 10;
// A print-to-file job is followed until it ends or the interface says it is
// gone (the meter then has no job left), or at most this long: such a job
// may wait for the user, but not for ever.
constexpr DWORD kFileJobFollowLimit = 60 * 60 * 1000;
constexpr DWORD kFileJobCheckPeriod = 1000;

// The worker of a print-to-file job's meter: waits for the meter to have no
// job left, or for the limit, then ends the meter (which stops its worker
// only).
class CFileJobFollow : public CWorkerTask
{
public:
    explicit CFileJobFollow(std::unique_ptr<CProgressMeter>& meter) : m_pMeter(std::move(meter)) {}

private:
    void Run() override
    {
        CTraceScope trace(L"FollowPrintToFileJob");
        const DWORD start = SystemCalls().pfnGetTickCount();
        const DWORD limit = ScaledWait(kFileJobFollowLimit);
        while (m_pMeter->GetJobCount() > 0 && SystemCalls().pfnGetTickCount() - start < limit)
            Sleep(ScaledWait(kFileJobCheckPeriod));
        trace.Write(m_pMeter->GetJobCount() > 0 ? L"Time limit: the job is left\n" : L"The job ended\n");
        m_pMeter.reset();
    }

    std::unique_ptr<CProgressMeter> m_pMeter;
};

} // namespace

int IsPrintingPortFile(const void* block, DWORD* jobId)
{
    CTraceScope trace(L"IsPrintingPortFile()");
    *jobId = 0;
    if (!block)
        return 0;
    DWORD total;
    CopyMemory(&total, block, sizeof(total));
    CCopyDataBlock copy;
    // A block that does not copy is not a print-to-file job: no wait on a job
    // id that nothing set.
    if (total == 0 || !copy.Copy(block, total))
        return 0;
    const bool printToFile = JobBlockHasFlag(copy, kPrintToFileFlag);
    CWideString text;
    const bool seen = JobBlockEntryText(copy, kJobIdEntryType, text);
    *jobId = static_cast<DWORD>(wcstoul(text, nullptr, 10));
    return printToFile && seen ? 1 : 0;
}

int WaitForPrintingCompletion(LPCWSTR printer, LPCWSTR port, DWORD jobId)
{
    CTraceScope trace(L"WaitForPrintingCompletion()");
    trace.Write(L"JobID : %08x\n", jobId);
    std::unique_ptr<CProgressMeter> meter(new (std::nothrow) CProgressMeter);
    if (!meter || meter->Initialize(printer, port) == -1)
        return 0;
    meter->SetInfo(2, 0xFFFFFFFF);
    meter->AddPMJob(jobId, 0);
    // The caller goes on at once; the meter stays with the job on a worker
    // of its own, which also keeps this library loaded while it runs.
    CFileJobFollow* follow = new (std::nothrow) CFileJobFollow(meter);
    CBoundedWorker worker;
    if (!follow || !worker.Start(follow)) {
        // Nothing can stay with the job: the meter ends with the call.
        trace.Write(L"The job cannot be followed\n");
    }
    if (follow)
        follow->Release();
    return 1;
}
