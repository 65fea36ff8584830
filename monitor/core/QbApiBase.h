#pragma once
// The process's one binding of the printer-communication library (QBAPI.DLL,
// or the file that the driver value QBAPI32 names). The library is loaded by
// full path from the driver's install folder, its functions are found by
// name, and every call made here runs under the catch-all guard (-99 when it
// raises). The first CQbApi of the process loads it and the last one frees it.
//
// Device IDs and channel lists are asked of the library once per name and
// kept for the next queries of the same name. They are read in two calls
// (size, then a zeroed block of size + 1 bytes); a size written back beyond
// that block fails the read, and nothing past the block is ever read.
#include "CritSecLock.h"
#include "QbApiFunctions.h"
#include "UniqueHandle.h"
#include "WideString.h"
#include <memory>

// One entry of a printer's channel list.
struct QbChannelEntry
{
    DWORD dwChannel;
    WORD wMode; // kQbMode* bits
    WORD wReserved;
};
static_assert(sizeof(QbChannelEntry) == 8, "the library's channel entries are 8 bytes");

constexpr WORD kQbModeStatus = 0x0004;
constexpr WORD kQbModeNetwork = 0x8000;

constexpr int kQbNameKindPort = 0;
constexpr int kQbNameKindPrinter = 1;

// Results of the library that callers test, and the binding's own.
constexpr int kQbNotEnabled = -1;   // binding not enabled, bad argument, channel open
constexpr int kQbBufferNeeded = -4; // the library's: size written back
constexpr int kQbNoReply = -10;     // the library's QBReceive: nothing in time
constexpr int kQbNotBound = -15;    // no binding behind a CQbApi
constexpr int kQbChannelClosed = -16;
constexpr int kQbBusy = -17;      // the library's QBGetStatus
constexpr int kQbException = -99; // the call raised

// The most a size claimed by the library may ask for. Its answers are small:
// a status or command reply's field area and a device ID have 16-bit lengths
// (64 KiB), a channel list 8 bytes a channel. A larger claim is a library
// fault, refused as a block that could not be had, not a block of up to 2 GiB
// taken on every poll.
constexpr int kQbMaxAnswerBytes = 1 << 20;

class CQbApiBase
{
public:
    CQbApiBase();
    // Releases the library, unless the process is ending (see
    // SetProcessEnding): then no other library is called or freed.
    virtual ~CQbApiBase();
    CQbApiBase(const CQbApiBase&) = delete;
    CQbApiBase& operator=(const CQbApiBase&) = delete;

    // Loads the library unless it is loaded, binds its functions and
    // initialises it; returns the enabled flag (1 or 0). The library is the
    // one of the printer and driver given, else of the calling thread's
    // printer information (CurrentBaseInfo). Callers hold the load lock
    // (CQbApi does).
    int Initialize(LPCWSTR printer = nullptr, LPCWSTR driver = nullptr, LPCWSTR modelId = nullptr);
    // Releases and frees the library when no user is left; afterwards the
    // binding is back at its start (not enabled, no functions). Callers hold
    // the load lock.
    void Destroy();

    // Number of channels of the named printer or port, or a code (-1, -4,
    // -99, the library's). The list is kept for the next call with the name.
    int QBGetAvailableChannel(int kind, LPCWSTR name);
    // The channel list as a new block that the caller frees with delete[];
    // null, with *count -1, when there is none.
    QbChannelEntry* CopyChannelList(int kind, LPCWSTR name, int* count);
    // The device ID text, empty when there is none; *result (optional) gets
    // the library's answer (0 when the text was kept or no call was made).
    CWideString QBGetDeviceID(int kind, LPCWSTR name, int* result = nullptr);
    // The answer of the last device-ID query of any thread.
    int LastDeviceIdResult() const { return m_nDeviceIdResult; }
    // A channel handle (above 0) or a code.
    int QBOpenChannel(int kind, LPCWSTR name, DWORD channel);

    bool IsEnabled() const { return m_bEnabled != 0; }
    // A user count held beyond a CQbApi's lifetime (a monitoring run keeps the
    // library loaded between polls). DropUser never goes below 0 and does not
    // free the library: the CQbApi that ends afterwards does.
    void AddUser();
    void DropUser();
    // AddUser only when a user already holds the binding enabled: for callers
    // that may use the library but must never load and initialise it on
    // their own. True when added (the caller drops it again with DropUser).
    bool AddUserIfHeld();
    int InitializeResult() const { return m_nInitResult; }
    int UserCount() const { return m_nUsers; }
    HMODULE Module() const { return m_hModule.Get(); }

    // Serialises loading, freeing and copying of the function pointers.
    void LockLoad() { m_csLoad.Lock(); }
    void UnlockLoad() { m_csLoad.Unlock(); }

    // Set by DllMain when the process ends (DLL_PROCESS_DETACH with a reserved
    // argument): other libraries may be gone, so the clean-up leaves them be.
    static void SetProcessEnding(bool ending) { s_bProcessEnding = ending; }

private:
    friend class CQbApi;

    // Looks up the twelve functions in binding order; false at the first one
    // missing (the pointers found so far stay, the binding is not enabled).
    bool BindFunctions();
    void ClearFunctions();
    // The channel list as a new block (the caller frees it), *result its
    // count; null with the code in *result when there is none.
    QbChannelEntry* ReadChannelList(int kind, LPCWSTR name, int* result);

    void DropChannelList();

    // Channel list kept for one name (kind and name it was read for).
    int m_nChannelCount = -1;
    std::unique_ptr<QbChannelEntry[]> m_pChannelList;
    int m_nChannelKind = -1;
    CWideString m_strChannelName;

    // Device ID kept for one name.
    CWideString m_strDeviceId;
    int m_nDeviceIdKind = -1;
    CWideString m_strDeviceIdName;
    int m_nDeviceIdResult = 0;

    LONG m_nUsers = 0;
    int m_bEnabled = 0;
    CModuleHandle m_hModule;
    int m_nInitResult = -1; // -1: not initialised

    QbApiFunctions m_functions;

    // Released libraries: a channel list read from one released since is not
    // kept. Written under m_csChannel.
    LONG m_lGeneration = 0;

    // The caches' locks are held only while a cache is read or written,
    // never across a call into the library.
    CCritSecLock m_csChannel;  // channel list
    CCritSecLock m_csDeviceId; // device ID
    CCritSecLock m_csLoad;     // loading, freeing, user count, pointer copies

    static bool s_bProcessEnding;
};

// The process's binding (constructed with the library's other globals).
extern CQbApiBase g_QbApiBase;

// The library by the binding's rule, for the binding and for readers that
// load it on their own: the file that the driver value QBAPI32 names (in the
// install folder unless it is a full path itself), else QBAPI.DLL in the
// install folder; never by a bare name. Null when neither loads. The caller
// frees it.
HMODULE LoadQbApiLibrary(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId);
