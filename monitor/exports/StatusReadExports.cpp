// The one-shot status exports: PrGetPrinterStatus on the caller's thread,
// PrGetPrinterStatus2 on a worker of its own that can add the
// genuine-cartridge verdict. Blocks they hand out are freed by
// PrReleasePrinterStatus (MonitorExports.cpp).
#include "MonitorExports.h"
#include "BoundedWorker.h"
#include "CheckGenuineCartridge.h"
#include "GetPrinterStatus.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include <new>

namespace {

// 2 no cartridge flagged, 1 a cartridge flagged, 0 the check did not succeed.
BYTE GenuineVerdict(LPCWSTR printer)
{
    GenuineResult result = {};
    DWORD size = 0;
    int code = CCheckGenuineCartridge::ProcMain(printer, &result, nullptr, &size, 0);
    if (code != ZUNA_ERR_BUFFSIZE || size == 0)
        return 0;
    BYTE* detail = new (std::nothrow) BYTE[size];
    if (!detail)
        return 0;
    code = CCheckGenuineCartridge::ProcMain(printer, &result, detail, &size, 0);
    delete[] detail;
    if (code != 0)
        return 0;
    return result.dwLogoError == 0 ? 2 : 1;
}

// What PrGetPrinterStatus2 and its worker share; the last one to let go
// frees a reply that nobody took over (a worker that outlived its export's
// wait).
class CStatus2Read : public CWorkerTask
{
public:
    CStatus2Read() = default;

    CWideString strPrinter;
    bool bPrinterGiven = false;
    bool bStatusWanted = false;
    CGlobalMemory pStatus; // the reply, until handed out
    bool bGenuineWanted = false;
    BYTE bGenuine = 0;
    int nResult = 0;

private:
    ~CStatus2Read() override = default;
    void Run() override
    {
        CTraceScope trace(L"Enter : ExGetStatus2");
        const LPCWSTR printer = bPrinterGiven ? static_cast<LPCWSTR>(strPrinter) : nullptr;
        CGetPrinterStatus reader;
        void* reply = nullptr;
        nResult = reader.ProcMain(printer, bStatusWanted ? &reply : nullptr);
        pStatus.Reset(reply);
        if (bGenuineWanted)
            bGenuine = GenuineVerdict(printer);
        trace.Write(L"leave ExGetStatus2\n");
    }
};

} // namespace

extern "C" {

int WINAPI PrGetPrinterStatus(LPCSTR printer, void** status)
{
    CTraceScope trace(L"PrGetPrinterStatus : Start");
    const CWideString name(printer ? printer : "");
    CGetPrinterStatus reader;
    const int result = reader.ProcMain(printer ? static_cast<LPCWSTR>(name) : nullptr, status);
    trace.Write(L"PrGetPrinterStatus : end\n");
    return result;
}

int WINAPI PrGetPrinterStatus2(LPCWSTR printer, void** status, BYTE* genuine)
{
    CTraceScope trace(L"PrGetPrinterStatus2 : Start");
    CStatus2Read* block = new (std::nothrow) CStatus2Read;
    if (!block)
        return kStatusReadNoMemory;
    block->bPrinterGiven = printer != nullptr;
    block->strPrinter = printer ? printer : L"";
    block->bStatusWanted = status != nullptr;
    block->bGenuineWanted = genuine != nullptr;

    CBoundedWorker worker;
    bool ended = false;
    if (!worker.Start(block)) {
        trace.Write(L"Error _beginthreadex\n");
    } else {
        trace.Write(L"Enter WaitForSingleObject(hThread)\n");
        ended = worker.Join(kStatus2WorkerWaitMs, WorkerWait::Plain);
        trace.Write(L"Leave WaitForSingleObject(hThread)\n");
        // A worker given up finishes on its own and frees what it made.
        if (!ended)
            trace.Write(L"the worker did not end in time\n");
    }
    if (!ended) {
        block->Release();
        if (status)
            *status = nullptr;
        if (genuine)
            *genuine = 0;
        return kStatusReadNoWorker;
    }
    const int result = block->nResult;
    if (status) {
        *status = block->pStatus.Release();
    }
    if (genuine)
        *genuine = block->bGenuine;
    block->Release();
    trace.Write(L"PrGetPrinterStatus2 : end\n");
    return result;
}

} // extern "C"
