#include "TvmaService.h"
#include "DriverFiles.h"
#include "ExceptionGuard.h"
#include "RpcBinding.h"
#include "SystemCalls.h"
#include "UniqueHandle.h"
#include "TvmaRpc.h"
#include "WideString.h"
#include <new>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

const WCHAR kDefaultServiceName[] = L"TORVA_PM_RPCV2_01";
// Sent when there is no data of a known size: the service expects a
// non-empty array.
const char kDummyData[] = "TVMA_DUMMY_DATA";
const DWORD kDummySize = sizeof(kDummyData) - 1;
const int kMaxServerChars = 259;
const DWORD kMinDespoolingVersion = 6;

// Splits "\\server\printer...": the server part's length and where the
// printer part begins. False when the name does not have that form.
bool SplitPrinterName(LPCWSTR printer, size_t* serverChars, LPCWSTR* rest)
{
    if (!printer || printer[0] != L'\\' || printer[1] != L'\\')
        return false;
    LPCWSTR end = wcschr(printer + 2, L'\\');
    if (!end)
        return false;
    *serverChars = static_cast<size_t>(end - (printer + 2));
    *rest = end + 1;
    return true;
}

// The job's data type names EMF (as "NT EMF 1.008").
bool IsEmfJob(LPCWSTR printer, DWORD winJobId)
{
    CPrinterHandle handle(printer);
    if (!handle.Get())
        return false;
    CSpoolerBuffer job;
    const bool fetched = job.Fetch(
        [&handle, winJobId](BYTE* data, DWORD size, DWORD* needed) {
            return SystemCalls().pfnGetJobW(handle.Get(), winJobId, 2, data, size, needed) != FALSE;
        },
        sizeof(JOB_INFO_2W));
    if (!fetched)
        return false;
    LPCWSTR dataType = reinterpret_cast<const JOB_INFO_2W*>(job.Data())->pDatatype;
    return dataType && wcsstr(dataType, L"EMF") != nullptr;
}

OSVERSIONINFOW WindowsVersion()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!SystemCalls().pfnGetVersionExW(&version))
        version = OSVERSIONINFOW();
    return version;
}

// Before Windows 6 the spooler always despools EMF; from then on the
// printer's data value "EMFDespoolingSetting" tells.
bool IsEmfDespoolingOn(LPCWSTR printer)
{
    if (WindowsVersion().dwMajorVersion < kMinDespoolingVersion)
        return true;
    CPrinterHandle handle(printer);
    if (!handle.Get())
        return false;
    LPWSTR name = const_cast<LPWSTR>(L"EMFDespoolingSetting");
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(handle.Get(), name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA)
        return false;
    // A value shorter than its first 32-bit word counts as off.
    if (needed < sizeof(DWORD))
        return false;
    BYTE* data = new (std::nothrow) BYTE[needed];
    if (!data)
        return false;
    DWORD first = 0;
    if (GetPrinterDataW(handle.Get(), name, &type, data, needed, &needed) == ERROR_SUCCESS && needed >= sizeof(DWORD))
        memcpy(&first, data, sizeof(first));
    delete[] data;
    return first != 0;
}

// The longest a remote call may take. A service that took the connection
// and never answers would otherwise hold the progress worker, and whoever
// waits for it, for ever.
const DWORD kRemoteCallLimit = 30000;

// The thread in a remote call, and whether its time ran out.
struct CRemoteCallTimer
{
    CKernelHandle hThread;
    volatile LONG bFired;
};

// On a timer thread: cancels the call of the thread that is still in it.
// Cancelling is the run-time's own way to end a call; the call then raises
// "call cancelled" in its thread.
VOID CALLBACK CancelRemoteCall(PVOID parameter, BOOLEAN)
{
    CRemoteCallTimer* timer = static_cast<CRemoteCallTimer*>(parameter);
    InterlockedExchange(&timer->bFired, 1);
    RpcCancelThreadEx(timer->hThread.Get(), 0);
}

// Runs one remote call under the exception guard and the time limit; false
// when it raised or ran out of time (result then unchanged). After a call
// that ran out of time the context's service counts as lost: its connection
// is in an unknown state, and every later call would wait as long again.
template <class R, class F>
bool CallRemote(TvmaContext* context, LPCWSTR name, R* result, F call)
{
    CTraceScope trace(name);
    if (context->bServiceLost) {
        trace.Write(L"The service did not answer in time before: not called\n");
        return false;
    }
    CRemoteCallTimer timer = {};
    HANDLE thread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS))
        timer.hThread.Reset(thread);
    // A cancelled call ends at once instead of waiting for the server's
    // acknowledgement.
    RpcMgmtSetCancelTimeout(0);
    HANDLE timerHandle = nullptr;
    if (timer.hThread && !CreateTimerQueueTimer(&timerHandle, nullptr, CancelRemoteCall, &timer,
                                                ScaledWait(kRemoteCallLimit), 0, WT_EXECUTEONLYONCE))
        timerHandle = nullptr;
    const bool done = CExceptionGuard::RunRemote(trace, name, [result, &call] {
                          *result = call();
                          return 0;
                      }) == 0;
    // Waits for a cancel that is under way: the timer then names no thread.
    if (timerHandle)
        DeleteTimerQueueTimer(nullptr, timerHandle, INVALID_HANDLE_VALUE);
    timer.hThread.Reset();
    if (timer.bFired) {
        trace.Write(L"No answer within %u ms\n", ScaledWait(kRemoteCallLimit));
        context->bServiceLost = TRUE;
        return false;
    }
    return done;
}

// A 32-bit result of the service, 0 when the call raised or ran out of time.
template <class F>
long RemoteResult(TvmaContext* context, LPCWSTR name, F call)
{
    long result = 0;
    return CallRemote(context, name, &result, call) ? result : 0;
}

TVMA_RPC_CONTEXT* RpcContext(TvmaContext* context)
{
    return &context->hRpcContext;
}

} // namespace

// The client stub's memory: the ordinary allocator.
void* __RPC_USER MIDL_user_allocate(size_t size)
{
    return malloc(size);
}

void __RPC_USER MIDL_user_free(void* block)
{
    free(block);
}

TvmaRoute TvmaChooseRoute(LPCWSTR printer, DWORD winJobId)
{
    if (WindowsVersion().dwPlatformId != VER_PLATFORM_WIN32_NT)
        return kTvmaRouteLibrary;
    size_t serverChars = 0;
    LPCWSTR rest = nullptr;
    if (!SplitPrinterName(printer, &serverChars, &rest))
        return kTvmaRouteLibrary;
    if (serverChars > kMaxServerChars)
        return kTvmaRouteFail;
    if (serverChars == 0)
        return kTvmaRouteLibrary;
    if (!IsEmfJob(printer, winJobId) || !IsEmfDespoolingOn(printer))
        return kTvmaRouteLibrary;
    return kTvmaRouteService;
}

ULONG_PTR TvmaServiceLoad(TvmaContext* context, LPCWSTR library, LPCWSTR printer, LPCWSTR service)
{
    size_t serverChars = 0;
    LPCWSTR rest = nullptr;
    if (!context || !library || !SplitPrinterName(printer, &serverChars, &rest) || serverChars == 0 ||
        serverChars > kMaxServerChars)
        return 0;
    WCHAR server[kMaxServerChars + 1];
    wmemcpy(server, printer + 2, serverChars);
    server[serverChars] = L'\0';

    // A holder left by an earlier load of this context is not needed again.
    delete context->pBinding;
    context->bServiceLost = FALSE;
    context->pBinding = new (std::nothrow) RpcBinding;
    ULONG_PTR instance = 0;
    if (context->pBinding && context->pBinding->Bind(server, service && service[0] ? service : kDefaultServiceName) &&
        CallRemote(context, L"TvmaRpcLoad", &instance,
                   [context, printer, library] {
                       return TvmaRpcLoad(context->pBinding->Handle(), RpcContext(context), printer, library);
                   }) &&
        instance) {
        context->hInstance = instance;
        return instance;
    }
    delete context->pBinding;
    context->pBinding = nullptr;
    return 0;
}

int TvmaServiceFree(TvmaContext* context)
{
    const long result = RemoteResult(context, L"TvmaRpcFree", [context] { return TvmaRpcFree(RpcContext(context)); });
    if (result != 1)
        return result;
    delete context->pBinding;
    context->pBinding = nullptr;
    context->hInstance = 0;
    return 1;
}

TVMA_HANDLE TvmaServiceOpen(TvmaContext* context, LPCWSTR printer, LPCWSTR port, DWORD level, const DWORD* winJobId)
{
    if (!printer || !port || !winJobId)
        return 0;
    // The service knows the printer by its own name, without the server part.
    size_t serverChars = 0;
    LPCWSTR local = printer;
    SplitPrinterName(printer, &serverChars, &local);
    TVMA_HANDLE handle = 0;
    if (!CallRemote(context, L"TvmaRpcOpen", &handle, [context, local, port, level, winJobId] {
            return TvmaRpcOpen(RpcContext(context), local, port, level, sizeof(*winJobId),
                               reinterpret_cast<const byte*>(winJobId));
        }))
        return 0;
    if (handle)
        context->hServiceOpen = handle;
    return handle;
}

int TvmaServiceClose(TvmaContext* context)
{
    const long result = RemoteResult(context, L"TvmaRpcClose", [context] { return TvmaRpcClose(RpcContext(context)); });
    if (result == 1)
        context->hServiceOpen = 0;
    return result;
}

int TvmaServiceTest(TvmaContext* context)
{
    return RemoteResult(context, L"TvmaRpcTest", [context] { return TvmaRpcTest(RpcContext(context)); });
}

DWORD TvmaServiceGetCurrentJob(TvmaContext* context)
{
    DWORD job = 0;
    return CallRemote(context, L"TvmaRpcGetCurrentJob", &job,
                      [context] { return TvmaRpcGetCurrentJob(RpcContext(context)); })
               ? job
               : 0;
}

int TvmaServiceTestJob(TvmaContext* context, DWORD job)
{
    return RemoteResult(context, L"TvmaRpcTestJob",
                        [context, job] { return TvmaRpcTestJob(RpcContext(context), job); });
}

int TvmaServiceSetJobInfo(TvmaContext* context, DWORD job, DWORD info, const void* data)
{
    DWORD size = 0;
    if (info == TVM_JOBINFO_PROGRESS)
        size = 8;
    else if (info == kTvmJobInfo104 || (info >= 200 && info <= 203))
        size = 4;
    const byte* bytes = static_cast<const byte*>(data);
    if (size == 0 || !bytes) {
        bytes = reinterpret_cast<const byte*>(kDummyData);
        size = kDummySize;
    }
    return RemoteResult(context, L"TvmaRpcSetJobInfo", [context, job, info, size, bytes] {
        return TvmaRpcSetJobInfo(RpcContext(context), job, info, size, bytes);
    });
}

int TvmaServiceGetJobInfo(TvmaContext* context, DWORD job, DWORD info, void* buffer, DWORD size, DWORD* returned)
{
    // Without a buffer the service still gets a non-empty array; what comes
    // back in it is dropped.
    char dummy[sizeof(kDummyData)];
    memcpy(dummy, kDummyData, sizeof(dummy));
    byte* bytes = static_cast<byte*>(buffer);
    DWORD sent = size;
    if (size == 0 || !bytes) {
        bytes = reinterpret_cast<byte*>(dummy);
        sent = kDummySize;
    }
    unsigned long answered = returned ? *returned : 0;
    const long result = RemoteResult(context, L"TvmaRpcGetJobInfo", [context, job, info, sent, bytes, &answered] {
        return TvmaRpcGetJobInfo(RpcContext(context), job, info, sent, bytes, &answered);
    });
    // The caller may copy as many bytes as this says: never more than its
    // buffer holds.
    const DWORD room = bytes == buffer ? size : 0;
    if (returned)
        *returned = answered < room ? answered : room;
    return result;
}

int TvmaServiceStartProgress(TvmaContext* context, DWORD job)
{
    return RemoteResult(context, L"TvmaRpcStartProgress",
                        [context, job] { return TvmaRpcStartProgress(RpcContext(context), job); });
}

int TvmaServiceEndProgress(TvmaContext* context, DWORD job)
{
    return RemoteResult(context, L"TvmaRpcEndProgress",
                        [context, job] { return TvmaRpcEndProgress(RpcContext(context), job); });
}

void TvmaServiceRelease(TvmaContext* context)
{
    if (!context)
        return;
    if (context->hServiceOpen)
        TvmaServiceClose(context);
    if (context->hInstance)
        TvmaServiceFree(context);
    // The service's context is gone or unreachable: the local half is freed
    // without asking it.
    if (context->hRpcContext)
        RpcSsDestroyClientContext(RpcContext(context));
    delete context->pBinding;
    context->pBinding = nullptr;
    context->hServiceOpen = 0;
    context->hInstance = 0;
}
