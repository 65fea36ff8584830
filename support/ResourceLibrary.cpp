#include "ResourceLibrary.h"
#include "DriverFiles.h"
#include "SettingsReaders.h"
#include "SrwExclusive.h"
#include "TraceScope.h"
#include "WideString.h"

namespace {

// Guards the stack of string modules; libraries are loaded and freed on
// several threads (exports on their callers' threads, the tray's windows).
SRWLOCK g_stackLock = SRWLOCK_INIT;
CResourceLibrary* g_pNewest = nullptr; // top of the stack, not owned

typedef int (*LibraryPathReader)(LPWSTR out, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);

} // namespace

CResourceLibrary::~CResourceLibrary()
{
    Free();
}

bool CResourceLibrary::Load(LPCWSTR path)
{
    CTraceScope trace(L"CResourceLibrary::Load");
    Free();
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_module.Reset(LoadLibraryW(path));
    const DWORD error = GetLastError();
    trace.Write(L"%s : %p\n", path, m_module.Get());
    SetLastError(error);
    return m_module.IsValid();
}

namespace {

bool LoadNamedLibrary(CResourceLibrary& library, LibraryPathReader reader, LPCWSTR driver, LPCWSTR modelId,
                      LPCWSTR printer)
{
    WCHAR path[kPathChars];
    if (!reader(path, driver, modelId, printer)) {
        library.Free();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return library.Load(path);
}

} // namespace

bool CResourceLibrary::LoadLanguageLibrary(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    if (!LoadNamedLibrary(*this, GetResDllPath, driver, modelId, printer))
        return false;
    UseForStrings();
    return true;
}

bool CResourceLibrary::LoadBitmapLibrary(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    return LoadNamedLibrary(*this, GetBmpDllPath, driver, modelId, printer);
}

void CResourceLibrary::UseForStrings()
{
    if (!m_module || m_servesStrings)
        return;
    const CSrwExclusive lock(g_stackLock);
    m_previousDefault = g_hStringModule;
    m_pOlder = g_pNewest;
    m_pNewer = nullptr;
    if (g_pNewest)
        g_pNewest->m_pNewer = this;
    g_pNewest = this;
    m_servesStrings = true;
    SetDefaultStringModule(m_module.Get());
}

void CResourceLibrary::WithdrawFromStrings()
{
    if (!m_servesStrings)
        return;
    const CSrwExclusive lock(g_stackLock);
    if (m_pNewer) {
        // A newer library is the default now; when it goes, the default must
        // fall back past this one, which will be gone.
        m_pNewer->m_previousDefault = m_previousDefault;
        m_pNewer->m_pOlder = m_pOlder;
    } else {
        g_pNewest = m_pOlder;
        // Someone who set the default directly since keeps it.
        if (g_hStringModule == m_module.Get())
            SetDefaultStringModule(m_previousDefault);
    }
    if (m_pOlder)
        m_pOlder->m_pNewer = m_pNewer;
    m_pOlder = m_pNewer = nullptr;
    m_previousDefault = nullptr;
    m_servesStrings = false;
}

void CResourceLibrary::Free()
{
    if (!m_module)
        return;
    WithdrawFromStrings();
    m_module.Reset();
}

void CResourceLibrary::Attach(HMODULE module)
{
    if (module == m_module.Get())
        return;
    Free();
    m_module.Reset(module);
}

HMODULE CResourceLibrary::Detach()
{
    WithdrawFromStrings();
    return m_module.Release();
}
