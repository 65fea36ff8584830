/*
 * Binds the communication library for the whole process. Initialize loads it from an
 * install-script name or the default name under the install path, binds its functions by name and
 * calls QBInitialize. Destroy releases and frees it once the user count, kept under the load lock,
 * is zero. The channel-list and device-ID queries each keep a one-entry cache under their own
 * section, call the library outside it, and first ask for the size, then for the data into a
 * bounded block. A generation counter bumped by Destroy keeps a released library's answers out of
 * the channel cache.
 */
#include "QbApiBase.h"
#include "PrinterContext.h"
#include "BaseInfo.h"
#include "ExceptionGuard.h"
#include "InstallScript.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include <new>

bool CQbApiBase::s_bProcessEnding = false;

namespace {

// The fall-back file, joined to the install path when the install script names no library or that
// library does not load.
const wchar_t kDefaultLibraryName[] = L"QBAPI.DLL";

// A scoped lock, so that every early return inside the cache blocks unlocks its section.
class CSectionLock
{
public:
    explicit CSectionLock(CCritSecLock& section) : m_section(section) { m_section.Lock(); }
    ~CSectionLock() { m_section.Unlock(); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CCritSecLock& m_section;
};

// The name in the system code page, in a zeroed block of 2 x length + 1
// bytes (free with delete[]); null when it cannot be converted.
char* ToSystemCodePage(CTraceScope& trace, LPCWSTR name)
{
    // Two bytes per character cover double-byte code pages, plus one for the terminator: "LPT1"
    // gives a 9-byte block, zeroed so it always ends in a zero.
    const int size = 2 * lstrlenW(name) + 1;
    char* ansi = new (std::nothrow) char[size]();
    if (!ansi)
        return nullptr;
    if (WideToAnsi(ansi, name, size) == 0) {
        trace.Write(L"PrinterName Convert Error : %d\n", GetLastError());
        delete[] ansi;
        return nullptr;
    }
    return ansi;
}

bool SameName(int kind, LPCWSTR name, int keptKind, const CWideString& keptName)
{
    // A cache hit needs the same kind, a kept name and a case-insensitive match: "PrinterA" and
    // "printera" of the same kind hit, an empty kept name never does.
    return kind == keptKind && !keptName.IsEmpty() && lstrcmpiW(name, keptName) == 0;
}

// A path that names its drive or server: nothing is left to the search order.
bool IsFullPath(LPCWSTR path)
{
    if (!path || !path[0])
        return false;
    if (path[0] == L'\\' && path[1] == L'\\')
        return true;
    // Accepts "\\server\share\x.dll" and "C:\dir\x.dll"; rejects "C:x.dll", "C:/x.dll" and bare
    // names.
    return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':' &&
           path[2] == L'\\';
}

} // namespace

CQbApiBase::CQbApiBase()
{
    CTraceScope trace(L"CQbApiBase::CQbApiBase");
    // A failed section is only traced here; Initialize then returns 0 without loading anything.
    if (!m_csChannel.Init())
        trace.Write(L"m_CsQBGetAvailableChannel failed\n");
    if (!m_csDeviceId.Init())
        trace.Write(L"m_CsQBGetDeviceID failed\n");
    m_csLoad.Init();
}

CQbApiBase::~CQbApiBase()
{
    if (s_bProcessEnding) {
        // The library may already be detached: neither call it nor free it.
        m_hModule.Release();
        return;
    }
    m_csLoad.Lock();
    // The count is forced to zero so Destroy releases and frees the library even while CQbApi
    // users remain.
    m_nUsers = 0;
    Destroy();
    m_csLoad.Unlock();
    m_csChannel.Delete();
    m_csDeviceId.Delete();
    m_csLoad.Delete();
}

HMODULE LoadQbApiLibrary(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId)
{
    CTraceScope trace(L"LoadQbApiLibrary");
    const CWideString driverKey = CWideString(kDriverKeyPrefix) + driver;
    // The value QBAPI32 under this driver's key of the printer's install script; empty when there
    // is none.
    const CWideString value = InstallScriptGetString(printer, driverKey, L"QBAPI32");
    WCHAR installPath[MAX_PATH] = L"";
    // With no install path a relative name stays relative, fails IsFullPath and is not loaded.
    if (!GetInstallPath(installPath, MAX_PATH, driver, modelId, printer))
        installPath[0] = L'\0';

    HMODULE module = nullptr;
    if (!value.IsEmpty()) {
        // A relative value is appended directly to the install path, with no separator added.
        const CWideString file = IsFullPath(value) ? value : CWideString(installPath) + value;
        trace.Write(L"Before:LoadLibrary(%s)\n", static_cast<LPCWSTR>(file));
        // A bare name would be looked for beside the calling program.
        if (IsFullPath(file))
            module = LoadLibraryExW(file, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        trace.Write(L"strQbapiFileName = %s\n", static_cast<LPCWSTR>(file));
    }
    if (!module) {
        trace.Write(L"Before:[2nd]LoadLibrary(QBAPI.DLL)\n");
        const CWideString file = CWideString(installPath) + kDefaultLibraryName;
        if (IsFullPath(file))
            module = LoadLibraryExW(file, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module;
}

int CQbApiBase::Initialize(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId)
{
    CTraceScope trace(L"CQbApiBase::Initialize");
    if (!m_csChannel.IsInitialised() || !m_csDeviceId.IsInitialised())
        return 0;
    // The module is loaded once; a later call after a failed QBInitialize reuses it.
    if (!m_hModule) {
        const CBaseInfo& info = CurrentBaseInfo();
        if (driver && driver[0])
            m_hModule.Reset(LoadQbApiLibrary(printer ? printer : L"", driver, modelId ? modelId : L""));
        else
            m_hModule.Reset(LoadQbApiLibrary(info.PrinterName, info.DriverName, info.ModelID));
    }
    // m_nInitResult below zero means not initialised: a raising QBInitialize (-99) is retried on
    // the next call, while a non-zero result of zero or more leaves the binding disabled and is
    // not retried.
    if (m_nInitResult < 0 && m_hModule) {
        if (BindFunctions()) {
            PFN_QBVOID initialize = m_functions.pfnInitialize;
            m_nInitResult = CExceptionGuard::Run(trace, L"QBInitialize", [initialize] { return initialize(); });
            if (m_nInitResult == 0)
                m_bEnabled = 1;
            trace.Write(L"m_hQbApi = %d, m_bEnable = %d\n", m_nInitResult, m_bEnabled);
        }
    }
    return m_bEnabled;
}

// Returns false at the first name the library does not export; entries bound before it stay
// filled.
bool CQbApiBase::BindFunctions()
{
    struct Binding
    {
        const char* name;
        FARPROC* target;
    };
    const Binding bindings[] = {
        {"QBInitialize", reinterpret_cast<FARPROC*>(&m_functions.pfnInitialize)},
        {"QBRelease", reinterpret_cast<FARPROC*>(&m_functions.pfnRelease)},
        {"QBGetDeviceID", reinterpret_cast<FARPROC*>(&m_functions.pfnGetDeviceID)},
        {"QBGetAvailableChannel", reinterpret_cast<FARPROC*>(&m_functions.pfnGetAvailableChannel)},
        {"QBOpenChannel", reinterpret_cast<FARPROC*>(&m_functions.pfnOpenChannel)},
        {"QBCloseChannel", reinterpret_cast<FARPROC*>(&m_functions.pfnCloseChannel)},
        {"QBSetOption", &m_functions.pfnSetOption},
        {"QBGetOption", &m_functions.pfnGetOption},
        {"QBReceiveCancel", reinterpret_cast<FARPROC*>(&m_functions.pfnReceiveCancel)},
        {"QBGetStatus", reinterpret_cast<FARPROC*>(&m_functions.pfnGetStatus)},
        {"QBReceive", reinterpret_cast<FARPROC*>(&m_functions.pfnReceive)},
        {"QBSend", reinterpret_cast<FARPROC*>(&m_functions.pfnSend)},
    };
    for (const Binding& binding : bindings) {
        *binding.target = GetProcAddress(m_hModule.Get(), binding.name);
        if (!*binding.target)
            return false;
    }
    return true;
}

// A value-initialised table: every pointer null.
void CQbApiBase::ClearFunctions()
{
    m_functions = QbApiFunctions();
}

void CQbApiBase::DropChannelList()
{
    m_pChannelList.reset();
    // -1 in count and kind marks an empty cache.
    m_nChannelCount = -1;
    m_nChannelKind = -1;
    m_strChannelName.Empty();
}

// Callers hold the load lock; the constructor and destructor of CQbApi and this class's destructor
// do.
void CQbApiBase::Destroy()
{
    CTraceScope trace(L"CQbApiBase::Destroy");
    if (m_nUsers != 0)
        return;
    {
        CSectionLock lock(m_csChannel);
        DropChannelList();
        // An answer still on its way belongs to this library: not kept.
        ++m_lGeneration;
    }
    // QBRelease is called only for a library that was initialised; if it fails, the freeing below
    // still disables the binding.
    if (m_nInitResult >= 0 && m_functions.pfnRelease) {
        PFN_QBVOID release = m_functions.pfnRelease;
        if (CExceptionGuard::Run(trace, L"QBRelease", [release] { return release(); }) >= 0) {
            m_nInitResult = -1;
            m_bEnabled = 0;
        }
    }
    if (m_hModule) {
        trace.Write(L"Before:FreeLibrary(%d)\n", static_cast<int>(reinterpret_cast<INT_PTR>(m_hModule.Get())));
        m_hModule.Reset();
        // Nothing of the freed library may be called again: the next user
        // loads and initialises it afresh.
        ClearFunctions();
        m_nInitResult = -1;
        m_bEnabled = 0;
    }
}

int CQbApiBase::QBGetAvailableChannel(int kind, LPCWSTR name)
{
    int count = kQbNotEnabled;
    // Only the count is wanted, so the caller's copy of the list is freed at once.
    delete[] ReadChannelList(kind, name, &count);
    return count;
}

QbChannelEntry* CQbApiBase::CopyChannelList(int kind, LPCWSTR name, int* count)
{
    int result = kQbNotEnabled;
    QbChannelEntry* list = ReadChannelList(kind, name, &result);
    *count = list ? result : -1;
    return list;
}

QbChannelEntry* CQbApiBase::ReadChannelList(int kind, LPCWSTR name, int* result)
{
    CTraceScope trace(L"CQbApiBase::QBGetAvailableChannel");
    *result = kQbNotEnabled;
    PFN_QBQUERY query = nullptr;
    LONG generation = 0;
    {
        // Only the cache is looked at under the lock: the library may take
        // its time (an unreachable network printer), and a window's thread
        // asking for another name must not wait for that.
        CSectionLock lock(m_csChannel);
        if (!m_bEnabled || !name || !name[0])
            return nullptr;
        // Only a positive cached count is served, as a copy the caller may free.
        if (m_nChannelCount > 0 && m_pChannelList && SameName(kind, name, m_nChannelKind, m_strChannelName)) {
            QbChannelEntry* copy = new (std::nothrow) QbChannelEntry[m_nChannelCount];
            if (!copy)
                return nullptr;
            CopyMemory(copy, m_pChannelList.get(), sizeof(QbChannelEntry) * m_nChannelCount);
            *result = m_nChannelCount;
            return copy;
        }
        query = m_functions.pfnGetAvailableChannel;
        // Taken together with the function so the answer can be matched against a Destroy that
        // runs during the call.
        generation = m_lGeneration;
    }

    char* ansi = ToSystemCodePage(trace, name);
    if (!ansi)
        return nullptr;
    int size = 0;
    int* pSize = &size;
    // The first call, with no buffer, only learns the size; any answer but kQbBufferNeeded with a
    // positive size is passed on as the count with no list.
    int count = CExceptionGuard::Run(trace, L"QBGetAvailableChannel(1st)",
                                     [query, kind, ansi, pSize] { return query(kind, ansi, nullptr, pSize); });
    BYTE* block = nullptr;
    if (count == kQbBufferNeeded && size > 0) {
        // A size above kQbMaxAnswerBytes gets no block and ends as kQbNotEnabled; a size of 100
        // gets a zeroed block of 101 bytes.
        const int blockSize = size <= kQbMaxAnswerBytes ? size + 1 : 0;
        block = blockSize ? new (std::nothrow) BYTE[blockSize]() : nullptr;
        if (block) {
            count = CExceptionGuard::Run(trace, L"QBGetAvailableChannel(2nd)",
                                         [query, kind, ansi, block, pSize] { return query(kind, ansi, block, pSize); });
            // Never more entries than the block holds, whatever the count or
            // the size written back say; a size beyond the block is a failed
            // read.
            if (count > 0 && size > blockSize)
                trace.Write(L"QBGetAvailableChannel : size %d, buffer %d\n", size, blockSize);
            // For a count of 3 the block must hold 3 * sizeof(QbChannelEntry) bytes, and the size
            // written back must not pass the block.
            if (!(count > 0 && size <= blockSize &&
                  static_cast<size_t>(count) * sizeof(QbChannelEntry) <= static_cast<size_t>(blockSize))) {
                delete[] block;
                block = nullptr;
                // A count of zero or below keeps the library's own code.
                if (count > 0)
                    count = kQbNotEnabled;
            }
        } else {
            count = kQbNotEnabled;
        }
    }
    delete[] ansi;

    QbChannelEntry* list = block && count > 0 ? reinterpret_cast<QbChannelEntry*>(block) : nullptr;
    if (!list)
        delete[] block;
    {
        // The answer replaces the cache, unless the library was released
        // meanwhile: then it belongs to a library that is gone.
        CSectionLock lock(m_csChannel);
        if (generation == m_lGeneration) {
            // The cache is dropped even when the answer failed, so a failed query empties it; with
            // no memory for the kept copy it stays empty too.
            DropChannelList();
            QbChannelEntry* kept = list ? new (std::nothrow) QbChannelEntry[count] : nullptr;
            if (kept) {
                CopyMemory(kept, list, sizeof(QbChannelEntry) * count);
                m_pChannelList.reset(kept);
                m_nChannelCount = count;
                m_nChannelKind = kind;
                m_strChannelName = name;
            }
        }
    }
    *result = count;
    return list;
}

CWideString CQbApiBase::QBGetDeviceID(int kind, LPCWSTR name, int* result)
{
    CTraceScope trace(L"CQbApiBase::QBGetDeviceID");
    int answer = 0;
    if (result)
        *result = 0;
    PFN_QBQUERY query = nullptr;
    {
        // As the channel list: the cache under the lock, the library without.
        CSectionLock lock(m_csDeviceId);
        // Cleared on each call, so a cache hit or an early return leaves 0.
        m_nDeviceIdResult = 0;
        if (!m_bEnabled || !name || !name[0])
            return CWideString();
        // A hit returns the kept string with *result left 0.
        if (!m_strDeviceId.IsEmpty() && SameName(kind, name, m_nDeviceIdKind, m_strDeviceIdName))
            return m_strDeviceId;
        query = m_functions.pfnGetDeviceID;
    }

    char* ansi = ToSystemCodePage(trace, name);
    if (!ansi)
        return CWideString();
    CWideString deviceId;
    int size = 0;
    int* pSize = &size;
    answer = CExceptionGuard::Run(trace, L"QBGetDeviceID(1st)",
                                  [query, kind, ansi, pSize] { return query(kind, ansi, nullptr, pSize); });
    // The same two-step query as the channel list, with the same size bound.
    if (answer == kQbBufferNeeded && size > 0) {
        const int blockSize = size <= kQbMaxAnswerBytes ? size + 1 : 0;
        char* block = blockSize ? new (std::nothrow) char[blockSize]() : nullptr;
        if (block) {
            answer = CExceptionGuard::Run(trace, L"QBGetDeviceID(2nd)", [query, kind, ansi, block, pSize] {
                return query(kind, ansi, reinterpret_cast<BYTE*>(block), pSize);
            });
            // A size written back beyond the block is a failed read.
            if (answer >= 0 && size > blockSize) {
                trace.Write(L"QBGetDeviceID : size %d, buffer %d\n", size, blockSize);
                answer = kQbNotEnabled;
            }
            if (answer >= 0) {
                // The library's text need not end in a zero: the extra byte does.
                block[blockSize - 1] = '\0';
                // The zeroed block is one byte longer than the size, so the text is terminated
                // even when the library wrote no zero.
                deviceId = static_cast<LPCSTR>(block);
                trace.Write(L"DeviceID : %s\n", static_cast<LPCWSTR>(deviceId));
            }
            delete[] block;
        }
    }
    delete[] ansi;
    {
        // The answer replaces the cache; a query that read nothing empties it.
        CSectionLock lock(m_csDeviceId);
        m_strDeviceId = deviceId;
        // An empty answer clears kind and name, so the next query for any name calls the library
        // again.
        m_nDeviceIdKind = deviceId.IsEmpty() ? -1 : kind;
        m_strDeviceIdName = deviceId.IsEmpty() ? L"" : name;
        m_nDeviceIdResult = answer;
    }
    if (result)
        *result = answer;
    return deviceId;
}

int CQbApiBase::QBOpenChannel(int kind, LPCWSTR name, DWORD channel)
{
    CTraceScope trace(L"CQbApiBase::QBOpenChannel");
    // No cache and no lock: each call goes to the library and returns its handle, kQbNotEnabled,
    // or -99 when it raised.
    if (!m_bEnabled || !name || !name[0])
        return kQbNotEnabled;
    char* ansi = ToSystemCodePage(trace, name);
    if (!ansi)
        return kQbNotEnabled;
    PFN_QBOPEN open = m_functions.pfnOpenChannel;
    const int handle = CExceptionGuard::Run(trace, L"QBOpenChannel",
                                            [open, kind, ansi, channel] { return open(kind, ansi, channel); });
    delete[] ansi;
    trace.Write(L"After:QBOpenChannel, result(ChannelHandle) : %d\n", handle);
    return handle;
}

void CQbApiBase::AddUser()
{
    LockLoad();
    ++m_nUsers;
    UnlockLoad();
}

void CQbApiBase::DropUser()
{
    LockLoad();
    // Lowering the count frees nothing; the library is freed only by a later Destroy that finds no
    // users.
    if (m_nUsers > 0)
        --m_nUsers;
    UnlockLoad();
}

bool CQbApiBase::AddUserIfHeld()
{
    LockLoad();
    // Joins only a binding that already has a user and is enabled, so this never loads the
    // library.
    const bool held = m_nUsers > 0 && IsEnabled();
    if (held)
        ++m_nUsers;
    UnlockLoad();
    return held;
}
