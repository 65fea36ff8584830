#pragma once
// Service mode of the progress client: the print-manager service of the
// computer that shares the printer, called by remote procedure call. The
// client (TvmaClient.cpp) calls these for a context in service mode; every
// remote call runs under the exception guard and gives 0 when it raises.
#include "TvmaClient.h"

enum TvmaRoute
{
    kTvmaRouteLibrary, // load the progress library into this process
    kTvmaRouteService, // ask the sharing computer's service
    kTvmaRouteFail,    // the load fails (server name too long)
};

// Chooses the way for a printer name and a Windows job: the service only for
// "\\server\printer" with a non-empty server name, an EMF job and EMF
// despooling on.
TvmaRoute TvmaChooseRoute(LPCWSTR printer, DWORD winJobId);

// Service-mode halves of the TVMA operations (the context's mode is 1).
ULONG_PTR TvmaServiceLoad(TvmaContext* context, LPCWSTR library, LPCWSTR printer, LPCWSTR service);
int TvmaServiceFree(TvmaContext* context);
TVMA_HANDLE TvmaServiceOpen(TvmaContext* context, LPCWSTR printer, LPCWSTR port, DWORD level, const DWORD* winJobId);
int TvmaServiceClose(TvmaContext* context);
int TvmaServiceTest(TvmaContext* context);
DWORD TvmaServiceGetCurrentJob(TvmaContext* context);
int TvmaServiceTestJob(TvmaContext* context, DWORD job);
int TvmaServiceSetJobInfo(TvmaContext* context, DWORD job, DWORD info, const void* data);
int TvmaServiceGetJobInfo(TvmaContext* context, DWORD job, DWORD info, void* buffer, DWORD size, DWORD* returned);
int TvmaServiceStartProgress(TvmaContext* context, DWORD job);
int TvmaServiceEndProgress(TvmaContext* context, DWORD job);
// Closes a service open handle that is still set and deletes the binding
// holder.
void TvmaServiceRelease(TvmaContext* context);
