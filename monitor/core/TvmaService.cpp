#include "TvmaService.h"

// Until the service client exists every load goes to the library.
TvmaRoute TvmaChooseRoute(LPCWSTR, DWORD)
{
    return kTvmaRouteLibrary;
}

ULONG_PTR TvmaServiceLoad(TvmaContext*, LPCWSTR, LPCWSTR, LPCWSTR) { return 0; }
int TvmaServiceFree(TvmaContext*) { return 0; }
TVMA_HANDLE TvmaServiceOpen(TvmaContext*, LPCWSTR, LPCWSTR, DWORD, const DWORD*) { return 0; }
int TvmaServiceClose(TvmaContext*) { return 0; }
int TvmaServiceTest(TvmaContext*) { return 0; }
DWORD TvmaServiceGetCurrentJob(TvmaContext*) { return 0; }
int TvmaServiceTestJob(TvmaContext*, DWORD) { return 0; }
int TvmaServiceSetJobInfo(TvmaContext*, DWORD, DWORD, const void*) { return 0; }
int TvmaServiceGetJobInfo(TvmaContext*, DWORD, DWORD, void*, DWORD, DWORD*) { return 0; }
int TvmaServiceStartProgress(TvmaContext*, DWORD) { return 0; }
int TvmaServiceEndProgress(TvmaContext*, DWORD) { return 0; }
void TvmaServiceRelease(TvmaContext*) {}
