#pragma once
// The progress meter's client of the print-job progress interface: each
// operation goes to the progress library loaded into this process (library
// mode) or to the print-manager service of the computer that shares the
// printer (service mode), as TVMA_Load decided.
#include "TvmaFunctions.h"

class RpcBinding;

enum TvmaMode : int
{
    kTvmaNotLoaded = -1,
    kTvmaLibrary = 0,
    kTvmaService = 1,
};

// One per progress worker; TvmaContextInit before the first use. A plain
// record that TvmaContextInit zeroes: what it holds (the binding, the
// library) is given back by TvmaContextRelease and TVMA_Free, not by owners.
struct TvmaContext
{
    RpcBinding* pBinding; // service mode only, owned
    void* pReserved;
    TVMA_HANDLE hServiceOpen; // result of the service's open, for clean-up
    ULONG_PTR hInstance;      // library module, or the service's instance
    int nMode;                // TvmaMode
    void* hRpcContext;        // the service's context for this client
    // A remote call did not come back within its time limit: the service is
    // not asked again through this context (its calls give 0).
    BOOL bServiceLost;
};

void TvmaContextInit(TvmaContext* context);
// What the worker releases at its end: a service open handle still set, a
// library or instance still held, the binding holder. The context is then
// as after TvmaContextInit.
void TvmaContextRelease(TvmaContext* context);

// Returns the instance, 0 when the interface could not be loaded.
ULONG_PTR TVMA_Load(TvmaContext* context, LPCWSTR library, LPCWSTR printer, DWORD winJobId, LPCWSTR service);
int TVMA_Free(TvmaContext* context, ULONG_PTR instance);
TVMA_HANDLE TVMA_Open(TvmaContext* context, LPCWSTR printer, LPCWSTR port, DWORD level, DWORD* winJobId);
int TVMA_Close(TvmaContext* context, TVMA_HANDLE handle);
int TVMA_Test(TvmaContext* context, TVMA_HANDLE handle);
DWORD TVMA_GetCurrentJob(TvmaContext* context, TVMA_HANDLE handle);
int TVMA_TestJob(TvmaContext* context, TVMA_HANDLE handle, DWORD job);
int TVMA_SetJobInfo(TvmaContext* context, TVMA_HANDLE handle, DWORD job, DWORD info, void* data);
int TVMA_GetJobInfo(TvmaContext* context, TVMA_HANDLE handle, DWORD job, DWORD info, void* buffer, DWORD size,
                    DWORD* returned);
int TVMA_StartProgress(TvmaContext* context, TVMA_HANDLE handle, DWORD job);
int TVMA_EndProgress(TvmaContext* context, TVMA_HANDLE handle, DWORD job);
