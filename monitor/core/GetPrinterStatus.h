#pragma once
// One raw status reply of a printer for an outside caller, with nothing else
// set up: the communication library is loaded for the printer's driver (by
// the process binding's rule, LoadQbApiLibrary), seven of its functions are
// bound, the printer must report its driver's model, the first status channel
// of the preference order is opened, one reply is read into a block that the
// caller frees (PrReleasePrinterStatus), and the library is released and
// freed again. The process binding (CQbApiBase) is not touched.
#include "QbApiFunctions.h"
#include "UniqueHandle.h"
#include "WideString.h"

// Results besides the reply length and the library's own codes.
constexpr int kStatusReadDeviceIdSize = -4; // the library gave a device-ID size of 0 or less
constexpr int kStatusReadNoPrinter = -50;   // empty or missing printer name
constexpr int kStatusReadNoBuffer = -51;    // no place for the block
constexpr int kStatusReadNoDriver = -52;    // the printer's driver values cannot be read
constexpr int kStatusReadNoLibrary = -53;   // the communication library does not load
constexpr int kStatusReadNoFunction = -54;  // one of the seven functions is missing
constexpr int kStatusReadNoChannel = -55;   // no status channel in the printer's list
constexpr int kStatusReadNoMemory = -56;    // out of memory, or no narrow form of the name
constexpr int kStatusReadOtherModel = -57;  // the printer reports another model than its driver
constexpr int kStatusReadNoWorker = -58;    // PrGetPrinterStatus2: the worker did not start or end in time
constexpr int kStatusReadException = -99;   // a library call raised

// How long PrGetPrinterStatus2 waits for its worker (the read and the
// genuine-cartridge check); a worker still running then ends on its own.
constexpr DWORD kStatus2WorkerWaitMs = 120000;

// The channels the one-shot read takes, first match wins (status mode bit set).
extern const DWORD kOneShotChannelPreference[5];

class CGetPrinterStatus
{
public:
    CGetPrinterStatus();
    ~CGetPrinterStatus() = default;
    CGetPrinterStatus(const CGetPrinterStatus&) = delete;
    CGetPrinterStatus& operator=(const CGetPrinterStatus&) = delete;

    // The reply length (above 0) with *status a GlobalAlloc block holding the
    // reply and at least one zero byte after it (the caller frees it); 0 when
    // the printer has no status (or no channel list) to give; else a code
    // above or the library's. On any other result *status is null (a block
    // allocated for a reply that failed is freed again).
    int ProcMain(LPCWSTR printer, void** status);

    // The channel the last read opened (0 before).
    DWORD ChannelId() const { return m_dwChannel; }
    WORD ChannelMode() const { return m_wMode; }

private:
    struct Functions
    {
        PFN_QBVOID pfnInitialize = nullptr;
        PFN_QBVOID pfnRelease = nullptr;
        PFN_QBQUERY pfnGetAvailableChannel = nullptr;
        PFN_QBOPEN pfnOpenChannel = nullptr;
        PFN_QBHANDLE pfnCloseChannel = nullptr;
        PFN_QBSTATUS pfnGetStatus = nullptr;
        PFN_QBQUERY pfnGetDeviceID = nullptr;
    };

    // Loads the library into module, binds its functions and initialises it.
    int StartProc(LPCWSTR printer, CModuleHandle& module);
    HMODULE LoadQbapi(LPCWSTR printer);
    // 1 with the driver value; -52 when the printer's driver is not found.
    static int GetIkwDrvRegData(LPCWSTR printer, LPCWSTR valueName, CWideString& out);
    bool SetQbapiFunc(HMODULE module);
    int CheckModelID(LPCWSTR printer);
    int SelectChannel(LPCWSTR printer);
    int GetPrnStatus(int handle, void** status);
    // Closes the channel (handle not 0), releases the library and frees it.
    void EndProc(CModuleHandle& module, int handle);

    Functions m_functions;
    DWORD m_dwChannel = 0;
    WORD m_wMode = 0;
};
