/*
 * Sends each progress operation where the context's mode says. Service mode goes to the
 * TvmaService functions. Library mode looks up the export by ordinal in the loaded progress
 * library and calls it. Any other state, such as not yet loaded, no library or a missing export,
 * gives 0. TVMA_Load must run first: it sets nMode and, in library mode, stores the module in
 * hInstance, which LibraryExport and TVMA_Free read. TvmaContextRelease gives back what the mode
 * holds and resets the record through TvmaContextInit.
 */
#include "TvmaClient.h"
#include "DriverFiles.h"
#include "TvmaService.h"
#include <cwchar>

namespace {

// The library's export of that ordinal; null without a context, when the
// context holds no library or the library lacks it.
template <class PFN>
PFN LibraryExport(const TvmaContext* context, WORD ordinal)
{
    if (!context || context->nMode != kTvmaLibrary || !context->hInstance)
        return nullptr;
    // Through the generic function type: the export's real type is PFN.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(
        GetProcAddress(reinterpret_cast<HMODULE>(context->hInstance), MAKEINTRESOURCEA(ordinal))));
}

bool IsService(const TvmaContext* context)
{
    // A null context is not a service, so the calls below fall to LibraryExport, which also
    // rejects it; the result is 0.
    return context && context->nMode == kTvmaService;
}

// The progress library lives beside the host program. Only a plain file name
// is joined to that folder: a name with folders or ".." would load a library
// from anywhere, and a bare name would be searched for (the current folder
// among the places).
HMODULE LoadProgressLibrary(LPCWSTR library)
{
    if (!CDriverFiles::IsPlainFileName(library))
        return nullptr;
    WCHAR path[kPathChars];
    const DWORD length = GetModuleFileNameW(nullptr, path, kPathChars);
    // When the buffer is too small, GetModuleFileNameW truncates the path and returns kPathChars,
    // so a length that reaches the buffer size is refused rather than used cut short.
    if (length == 0 || length >= kPathChars)
        return nullptr;
    // Cutting at the last backslash leaves the host program's folder, for example
    // "C:\App\host.exe" becomes "C:\App".
    WCHAR* slash = wcsrchr(path, L'\\');
    if (!slash)
        return nullptr;
    *slash = L'\0';
    WCHAR full[kPathChars];
    if (!JoinPath(full, path, library))
        return nullptr;
    return LoadLibraryW(full);
}

} // namespace

void TvmaContextInit(TvmaContext* context)
{
    ZeroMemory(context, sizeof(*context));
    // With nMode at -1, neither IsService nor LibraryExport accepts the context, so every call
    // gives 0 until TVMA_Load.
    context->nMode = kTvmaNotLoaded;
}

void TvmaContextRelease(TvmaContext* context)
{
    if (!context)
        return;
    if (IsService(context)) {
        TvmaServiceRelease(context);
    } else if (context->nMode == kTvmaLibrary && context->hInstance) {
        // The plain record's library, a number rather than an owner (see
        // TvmaContext).
        FreeLibrary(reinterpret_cast<HMODULE>(context->hInstance));
    }
    // After the reset, a second release finds neither mode and does nothing, and the context can
    // be loaded again.
    TvmaContextInit(context);
}

ULONG_PTR TVMA_Load(TvmaContext* context, LPCWSTR library, LPCWSTR printer, DWORD winJobId, LPCWSTR service)
{
    if (!context)
        return 0;
    // The mode changes only on the service and library routes; on kTvmaRouteFail the context keeps
    // its earlier mode.
    switch (TvmaChooseRoute(printer, winJobId)) {
    case kTvmaRouteFail:
        return 0;
    case kTvmaRouteService:
        // The mode is set before the load, so the context stays in service mode even when
        // TvmaServiceLoad returns 0.
        context->nMode = kTvmaService;
        return TvmaServiceLoad(context, library, printer, service);
    case kTvmaRouteLibrary:
        break;
    }
    context->nMode = kTvmaLibrary;
    // A failed load stores 0, so later library calls find no export and return 0.
    context->hInstance = reinterpret_cast<ULONG_PTR>(LoadProgressLibrary(library));
    return context->hInstance;
}

int TVMA_Free(TvmaContext* context, ULONG_PTR instance)
{
    if (!context)
        return 0;
    if (IsService(context))
        return TvmaServiceFree(context);
    if (context->nMode != kTvmaLibrary)
        return 0;
    // The library handed back as an instance number, not held by an owner.
    if (instance)
        FreeLibrary(reinterpret_cast<HMODULE>(instance));
    context->hInstance = 0;
    return 1;
}

TVMA_HANDLE TVMA_Open(TvmaContext* context, LPCWSTR printer, LPCWSTR port, DWORD level, DWORD* winJobId)
{
    // Empty or missing names are refused before either route, so neither the service nor the
    // library sees them.
    if (!context || !printer || !printer[0] || !port || !port[0])
        return 0;
    if (IsService(context))
        return TvmaServiceOpen(context, printer, port, level, winJobId);
    PFN_TVMA_OPEN open = LibraryExport<PFN_TVMA_OPEN>(context, kTvmaOrdOpen);
    return open ? open(printer, port, level, winJobId) : 0;
}

int TVMA_Close(TvmaContext* context, TVMA_HANDLE handle)
{
    // There is no null-context check here: IsService and LibraryExport both return false or null
    // for it, so the call gives 0.
    if (IsService(context))
        return TvmaServiceClose(context);
    PFN_TVMA_HANDLE close = LibraryExport<PFN_TVMA_HANDLE>(context, kTvmaOrdClose);
    return close ? close(handle) : 0;
}

int TVMA_Test(TvmaContext* context, TVMA_HANDLE handle)
{
    if (IsService(context))
        return TvmaServiceTest(context);
    PFN_TVMA_HANDLE test = LibraryExport<PFN_TVMA_HANDLE>(context, kTvmaOrdTest);
    return test ? test(handle) : 0;
}

DWORD TVMA_GetCurrentJob(TvmaContext* context, TVMA_HANDLE handle)
{
    if (IsService(context))
        return TvmaServiceGetCurrentJob(context);
    PFN_TVMA_GETCURRENTJOB get = LibraryExport<PFN_TVMA_GETCURRENTJOB>(context, kTvmaOrdGetCurrentJob);
    return get ? get(handle) : 0;
}

int TVMA_TestJob(TvmaContext* context, TVMA_HANDLE handle, DWORD job)
{
    if (IsService(context))
        return TvmaServiceTestJob(context, job);
    PFN_TVMA_JOB test = LibraryExport<PFN_TVMA_JOB>(context, kTvmaOrdTestJob);
    return test ? test(handle, job) : 0;
}

int TVMA_SetJobInfo(TvmaContext* context, TVMA_HANDLE handle, DWORD job, DWORD info, void* data)
{
    if (IsService(context))
        return TvmaServiceSetJobInfo(context, job, info, data);
    PFN_TVMA_SETJOBINFO set = LibraryExport<PFN_TVMA_SETJOBINFO>(context, kTvmaOrdSetJobInfo);
    return set ? set(handle, job, info, data) : 0;
}

int TVMA_GetJobInfo(TvmaContext* context, TVMA_HANDLE handle, DWORD job, DWORD info, void* buffer, DWORD size,
                    DWORD* returned)
{
    if (IsService(context))
        return TvmaServiceGetJobInfo(context, job, info, buffer, size, returned);
    PFN_TVMA_GETJOBINFO get = LibraryExport<PFN_TVMA_GETJOBINFO>(context, kTvmaOrdGetJobInfo);
    return get ? get(handle, job, info, buffer, size, returned) : 0;
}

int TVMA_StartProgress(TvmaContext* context, TVMA_HANDLE handle, DWORD job)
{
    if (IsService(context))
        return TvmaServiceStartProgress(context, job);
    PFN_TVMA_JOB start = LibraryExport<PFN_TVMA_JOB>(context, kTvmaOrdStartProgress);
    return start ? start(handle, job) : 0;
}

int TVMA_EndProgress(TvmaContext* context, TVMA_HANDLE handle, DWORD job)
{
    if (IsService(context))
        return TvmaServiceEndProgress(context, job);
    PFN_TVMA_JOB end = LibraryExport<PFN_TVMA_JOB>(context, kTvmaOrdEndProgress);
    return end ? end(handle, job) : 0;
}
