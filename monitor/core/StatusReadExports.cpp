// The one-shot status exports: PrGetPrinterStatus on the caller's thread,
// PrGetPrinterStatus2 on a worker of its own that can add the
// genuine-cartridge verdict. Blocks they hand out are freed by
// PrReleasePrinterStatus (MonitorExports.cpp).
#include "MonitorExports.h"
#include "CheckGenuineCartridge.h"
#include "GetPrinterStatus.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <process.h>
#include <new>

namespace {

// An address inside this module, for the worker's reference on it.
const char g_moduleAnchor = 0;

// What PrGetPrinterStatus2 and its worker share. Both hold it; the last one
// to let go deletes it, and frees a reply that nobody took over (a worker
// that outlived its export's wait).
struct Status2Block
{
    LONG nRefs = 2;
    CWideString strPrinter;
    bool bPrinterGiven = false;
    bool bStatusWanted = false;
    void* pStatus = nullptr; // GlobalAlloc block of the reply, until handed out
    bool bGenuineWanted = false;
    BYTE bGenuine = 0;
    int nResult = 0;
    HMODULE hModule = nullptr; // the worker's reference on this library
};

void ReleaseBlock(Status2Block* block)
{
    if (InterlockedDecrement(&block->nRefs) != 0)
        return;
    if (block->pStatus)
        GlobalFree(block->pStatus);
    delete block;
}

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

unsigned __stdcall ExGetStatus2(void* parameter)
{
    Status2Block* block = static_cast<Status2Block*>(parameter);
    {
        CTraceScope trace(L"Enter : ExGetStatus2");
        const LPCWSTR printer = block->bPrinterGiven ? static_cast<LPCWSTR>(block->strPrinter) : nullptr;
        CGetPrinterStatus reader;
        block->nResult = reader.ProcMain(printer, block->bStatusWanted ? &block->pStatus : nullptr);
        if (block->bGenuineWanted)
            block->bGenuine = GenuineVerdict(printer);
        trace.Write(L"leave ExGetStatus2\n");
    }
    const HMODULE module = block->hModule;
    ReleaseBlock(block);
    // The library stays loaded until this thread has left it.
    if (module)
        FreeLibraryAndExitThread(module, 0);
    return 0;
}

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
    Status2Block* block = new (std::nothrow) Status2Block;
    if (!block)
        return kStatusReadNoMemory;
    block->bPrinterGiven = printer != nullptr;
    block->strPrinter = printer ? printer : L"";
    block->bStatusWanted = status != nullptr;
    block->bGenuineWanted = genuine != nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&g_moduleAnchor),
                       &block->hModule);

    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ExGetStatus2, block, 0, nullptr));
    if (!thread) {
        trace.Write(L"Error _beginthreadex\n");
        if (block->hModule)
            FreeLibrary(block->hModule);
        delete block;
        if (status)
            *status = nullptr;
        if (genuine)
            *genuine = 0;
        return kStatusReadNoWorker;
    }
    trace.Write(L"Enter WaitForSingleObject(hThread)\n");
    const DWORD waited = WaitForSingleObject(thread, ScaledWait(kStatus2WorkerWaitMs));
    trace.Write(L"Leave WaitForSingleObject(hThread)\n");
    CloseHandle(thread);
    if (waited != WAIT_OBJECT_0) {
        // The worker finishes on its own and frees what it made.
        trace.Write(L"the worker did not end in time\n");
        ReleaseBlock(block);
        if (status)
            *status = nullptr;
        if (genuine)
            *genuine = 0;
        return kStatusReadNoWorker;
    }
    const int result = block->nResult;
    if (status) {
        *status = block->pStatus;
        block->pStatus = nullptr;
    }
    if (genuine)
        *genuine = block->bGenuine;
    ReleaseBlock(block);
    trace.Write(L"PrGetPrinterStatus2 : end\n");
    return result;
}

} // extern "C"
