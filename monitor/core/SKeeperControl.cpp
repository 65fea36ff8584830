#include "SKeeperControl.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "SKeeperFunctions.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"
#include "WideString.h"
#include "BoundedWorker.h"
#include <new>
#include <string>
#include <utility>

const char kInstallSKeeperExport[] = "InstallSKeeper";
const char kStartSKeeperExport[] = "StartSKeeper";
const char kCheckSKeeperExport[] = "CheckSKeeper";
const char kUninstallSKeeperExport[] = "UninstallSKeeper";

namespace {

// One request in the control library at a time in the whole process (the
// agent is the system's, whichever object or dialog asks): an inline call or
// a new request waits for the one inside, within the bound, and is refused
// when it is still inside then (its worker was given up). So an install and
// start never interleaves with an uninstall. A semaphore made when the
// library loads; a worker inside keeps the library loaded.
class CRequestGate
{
public:
    CRequestGate() : m_hSemaphore(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

    // True when the caller may go into the library (it calls Leave after).
    bool Enter()
    {
        return m_hSemaphore && WaitHandlingSentMessages(m_hSemaphore.Get(), ScaledWait(kSKeeperWorkerWaitMs));
    }
    void Leave() { ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr); }

private:
    CKernelHandle m_hSemaphore;
};
CRequestGate g_requestGate;

// The gate for one inline call: Entered() tells whether it may go on.
class CRequestScope
{
public:
    CRequestScope() : m_bEntered(g_requestGate.Enter())
    {
        if (!m_bEntered) {
            CTraceScope trace(L"CSKeeperControl::Request");
            trace.Write(L"another request is still in the control library: refused\n");
        }
    }
    ~CRequestScope()
    {
        if (m_bEntered)
            g_requestGate.Leave();
    }
    CRequestScope(const CRequestScope&) = delete;
    CRequestScope& operator=(const CRequestScope&) = delete;

    bool Entered() const { return m_bEntered; }

private:
    bool m_bEntered;
};

} // namespace

// The loaded control library and its functions; reference-counted between
// the object and its workers.
class CSKeeperLibrary
{
public:
    // Null when the library does not load or lacks a function.
    static CSKeeperLibrary* Load(LPCWSTR path)
    {
        CModuleHandle module(LoadLibraryW(path));
        if (!module)
            return nullptr;
        CSKeeperLibrary* library = new (std::nothrow) CSKeeperLibrary(std::move(module));
        if (library && (!library->m_pfnInstall || !library->m_pfnStart || !library->m_pfnCheck ||
                        !library->m_pfnUninstall)) {
            library->Release();
            library = nullptr;
        }
        return library;
    }

    void AddRef() { InterlockedIncrement(&m_lRefs); }
    void Release()
    {
        if (InterlockedDecrement(&m_lRefs) == 0)
            delete this;
    }

    // Callers are inside the request gate.
    int Install(LPCSTR driver) { return m_pfnInstall(driver); }
    int Start(LPCSTR driver) { return m_pfnStart(driver, 1); }
    int Check(LPCSTR driver, DWORD* state) { return m_pfnCheck(driver, state); }
    int Uninstall(LPCSTR driver) { return m_pfnUninstall(driver); }

private:
    explicit CSKeeperLibrary(CModuleHandle module) : m_hModule(std::move(module))
    {
        m_pfnInstall = GetExportAs<PFN_InstallSKeeper>(m_hModule.Get(), kInstallSKeeperExport);
        m_pfnStart = GetExportAs<PFN_StartSKeeper>(m_hModule.Get(), kStartSKeeperExport);
        m_pfnCheck = GetExportAs<PFN_CheckSKeeper>(m_hModule.Get(), kCheckSKeeperExport);
        m_pfnUninstall = GetExportAs<PFN_UninstallSKeeper>(m_hModule.Get(), kUninstallSKeeperExport);
    }
    ~CSKeeperLibrary() = default;
    CSKeeperLibrary(const CSKeeperLibrary&) = delete;
    CSKeeperLibrary& operator=(const CSKeeperLibrary&) = delete;

    LONG m_lRefs = 1;
    CModuleHandle m_hModule;
    PFN_InstallSKeeper m_pfnInstall = nullptr;
    PFN_StartSKeeper m_pfnStart = nullptr;
    PFN_CheckSKeeper m_pfnCheck = nullptr;
    PFN_UninstallSKeeper m_pfnUninstall = nullptr;
};

namespace {

// The driver name in the system code page, sized by the conversion itself (a
// double-byte name takes more bytes than it has characters).
std::string NarrowDriverName(LPCWSTR driver)
{
    const int size = WideToAnsi(nullptr, driver, 0);
    if (size <= 1)
        return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    if (WideToAnsi(&narrow[0], driver, size) <= 0)
        return std::string();
    narrow.resize(static_cast<size_t>(size) - 1);
    return narrow;
}

int RunRequestBody(CSKeeperLibrary& library, const std::string& driver, int type)
{
    switch (type) {
    case kSKeeperInstall:
        library.Install(driver.c_str());
        return 0;
    case kSKeeperInstallAndStart: {
        library.Install(driver.c_str());
        DWORD state = 0;
        if (library.Check(driver.c_str(), &state) == 0 && state == 0)
            return library.Start(driver.c_str());
        return 0;
    }
    case kSKeeperUninstall:
        return library.Uninstall(driver.c_str());
    default:
        return 0;
    }
}

// What a worker works on: copies, and its own reference to the library.
// Runs inside the request gate, which its starter entered for it.
class CSKeeperWork : public CWorkerTask
{
public:
    CSKeeperWork(CSKeeperLibrary* library, std::string driver, int type, HWND window, UINT message)
        : m_pLibrary(library), m_driver(std::move(driver)), m_nType(type), m_hWindow(window), m_uMessage(message)
    {
        m_pLibrary->AddRef();
    }

private:
    ~CSKeeperWork() override { m_pLibrary->Release(); }
    void Run() override
    {
        const int result = RunRequestBody(*m_pLibrary, m_driver, m_nType);
        g_requestGate.Leave();
        PostMessageW(m_hWindow, m_uMessage, static_cast<WPARAM>(m_nType), static_cast<LPARAM>(result));
    }

    CSKeeperLibrary* m_pLibrary; // one reference
    std::string m_driver;
    int m_nType;
    HWND m_hWindow; // not owned
    UINT m_uMessage;
};

} // namespace

CSKeeperControl::CSKeeperControl()
    : m_szDriverName(), m_bReady(0), m_nRequestType(0), m_hRequestWnd(nullptr), m_uRequestMsg(0), m_pLibrary(nullptr)
{
}

CSKeeperControl::~CSKeeperControl()
{
    JoinWorker();
    if (m_pLibrary)
        m_pLibrary->Release();
}

int CSKeeperControl::Initialize(LPCWSTR driver, LPCWSTR printer)
{
    CTraceScope trace(L"CSKeeperControl::Initialize");
    m_szDriverName[0] = L'\0';
    m_bReady = 0;
    if (!driver)
        driver = L"";
    if (!m_pLibrary) {
        if (!printer || !printer[0])
            return 0;
        const CWideString key = CWideString(kDriverKeyPrefix) + driver;
        CInstallScriptValues script(printer, false);
        if (script.GetDword(key, L"SKeeperType") != 1)
            return 0;
        const CWideString path = script.GetString(key, L"SKeeperControlDll");
        trace.Write(L"SKeeperControlDll = %s\n", static_cast<LPCWSTR>(path));
        // Only a full path: a bare name would be found by the search order.
        if (path.IsEmpty() || path.GetLength() >= MAX_PATH || !IsAbsolutePath(path))
            return 0;
        m_pLibrary = CSKeeperLibrary::Load(path);
        if (!m_pLibrary) {
            trace.Write(L"control library not usable\n");
            return 0;
        }
    }
    if (lstrlenW(driver) >= MAX_PATH)
        return 0;
    lstrcpyW(m_szDriverName, driver);
    m_bReady = 1;
    return 1;
}

int CSKeeperControl::RunRequest(int type)
{
    if (!m_bReady)
        return -1;
    const CRequestScope request;
    if (!request.Entered())
        return -1;
    return RunRequestBody(*m_pLibrary, NarrowDriverName(m_szDriverName), type);
}

int CSKeeperControl::RunAsync(int type, HWND window, UINT message)
{
    CTraceScope trace(L"CSKeeperControl::RunAsync");
    trace.Write(L"Type : %d\n", type);
    if (!m_bReady)
        return -1;
    if (!window || !message) {
        RunRequest(type);
        return 1;
    }
    JoinWorker();
    if (!g_requestGate.Enter()) {
        trace.Write(L"another request is still in the control library: refused\n");
        return -1;
    }
    m_nRequestType = type;
    m_hRequestWnd = window;
    m_uRequestMsg = message;
    CSKeeperWork* work =
        new (std::nothrow) CSKeeperWork(m_pLibrary, NarrowDriverName(m_szDriverName), type, window, message);
    const bool started = work && m_worker.Start(work);
    if (work)
        work->Release(); // the worker and m_worker hold theirs
    if (!started) {
        g_requestGate.Leave();
        return -1;
    }
    return 0;
}

int CSKeeperControl::Install()
{
    if (!m_bReady)
        return -1;
    const CRequestScope request;
    if (!request.Entered())
        return -1;
    return m_pLibrary->Install(NarrowDriverName(m_szDriverName).c_str());
}

int CSKeeperControl::Check(DWORD* state)
{
    DWORD local = 0;
    if (!state)
        state = &local;
    *state = 0;
    if (!m_bReady)
        return -1;
    const CRequestScope request;
    if (!request.Entered())
        return -1;
    return m_pLibrary->Check(NarrowDriverName(m_szDriverName).c_str(), state);
}

void CSKeeperControl::JoinWorker()
{
    if (m_worker.HasThread() && !m_worker.Join(kSKeeperWorkerWaitMs, WorkerWait::HandlingSentMessages)) {
        CTraceScope trace(L"CSKeeperControl::JoinWorker");
        trace.Write(L"the agent worker did not end in time; it finishes on its own\n");
    }
}
