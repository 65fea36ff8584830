#include "GetPrinterStatus.h"
#include "DriverFiles.h"
#include "ExceptionGuard.h"
#include "InstallScript.h"
#include "MonitorChecks.h"
#include "QbApiBase.h"
#include "QbTwoCallRead.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include <memory>
#include <new>
#include <utility>

const DWORD kOneShotChannelPreference[5] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001};

namespace {

// A zeroed heap block of the name in the system code page (2 x length + 1
// bytes); null when there is no memory or no narrow form.
std::unique_ptr<char[]> NarrowName(LPCWSTR name)
{
    const int size = 2 * lstrlenW(name) + 1;
    std::unique_ptr<char[]> narrow(new (std::nothrow) char[size]());
    if (narrow && WideToAnsi(narrow.get(), name, size) == 0)
        narrow.reset();
    return narrow;
}

} // namespace

CGetPrinterStatus::CGetPrinterStatus() = default;

int CGetPrinterStatus::ProcMain(LPCWSTR printer, void** status)
{
    CTraceScope trace(L"CGetPrinterStatus::ProcMain");
    trace.Write(L"PrinterName = %s\n", printer ? printer : L"");
    // Only a reply leaves a block for the caller to free.
    if (status)
        *status = nullptr;
    if (!printer || !printer[0])
        return kStatusReadNoPrinter;
    if (!status)
        return kStatusReadNoBuffer;

    // Freed at the end of EndProc, or here on the failures before.
    CModuleHandle module;
    int result = StartProc(printer, module);
    if (result < 0) {
        trace.Write(L"Error : StartProc() : %d\n", result);
        return result;
    }
    result = CheckModelID(printer);
    if (result < 0) {
        trace.Write(L"Error : CheckModelID() : %d\n", result);
        EndProc(module, 0);
        return result;
    }
    const int handle = SelectChannel(printer);
    if (handle <= 0) {
        trace.Write(L"Error : SelectChannel() : %d\n", handle);
        EndProc(module, 0);
        return handle;
    }
    const int length = GetPrnStatus(handle, status);
    EndProc(module, handle);
    if (length > 0) {
        trace.Write(L"Status : %S\n", static_cast<const char*>(*status));
        trace.WriteHex(static_cast<const BYTE*>(*status), length, L"Binary_Data:");
        trace.Write(L"StatusSize : %d\n", length);
    } else {
        trace.Write(L"Error : GetPrnStatus() : %d\n", length);
    }
    return length;
}

int CGetPrinterStatus::StartProc(LPCWSTR printer, CModuleHandle& module)
{
    CTraceScope trace(L"CGetPrinterStatus::StartProc");
    module.Reset(LoadQbapi(printer));
    trace.Write(L"QBAPI.DLL Instance Handle : 0x%p\n", module.Get());
    if (!module)
        return kStatusReadNoLibrary;
    if (!SetQbapiFunc(module.Get()))
        return kStatusReadNoFunction;
    PFN_QBVOID initialize = m_functions.pfnInitialize;
    // Only a failure stops the read: the process binding alone demands 0.
    return CExceptionGuard::Run(trace, L"QBInitialize", [initialize] { return initialize(); });
}

int CGetPrinterStatus::GetIkwDrvRegData(LPCWSTR printer, LPCWSTR valueName, CWideString& out)
{
    CTraceScope trace(L"CGetPrinterStatus::GetIkwDrvRegData");
    WCHAR driver[kPathChars] = L"";
    if (!GetPrinterDriverName(printer, driver) || !driver[0])
        return kStatusReadNoDriver;
    out = InstallScriptGetString(printer, CWideString(kDriverKeyPrefix) + driver, valueName);
    trace.Write(L"cDatReader.GetPrivateRegString : strValue : %s\n", static_cast<LPCWSTR>(out));
    return 1;
}

HMODULE CGetPrinterStatus::LoadQbapi(LPCWSTR printer)
{
    CTraceScope trace(L"CGetPrinterStatus::LoadQbapi");
    WCHAR driver[kPathChars] = L"";
    if (!GetPrinterDriverName(printer, driver) || !driver[0])
        return nullptr;
    CWideString modelId;
    GetIkwDrvRegData(printer, L"ModelID", modelId);
    // The same file as the process binding loads, from the install folder.
    const HMODULE module = LoadQbApiLibrary(printer, driver, modelId);
    if (!module)
        trace.Write(L"Error : Get Driver Directory\n");
    return module;
}

bool CGetPrinterStatus::SetQbapiFunc(HMODULE module)
{
    struct Binding
    {
        const char* name;
        FARPROC* target;
    };
    m_functions = Functions();
    const Binding bindings[] = {
        {"QBInitialize", reinterpret_cast<FARPROC*>(&m_functions.pfnInitialize)},
        {"QBRelease", reinterpret_cast<FARPROC*>(&m_functions.pfnRelease)},
        {"QBGetAvailableChannel", reinterpret_cast<FARPROC*>(&m_functions.pfnGetAvailableChannel)},
        {"QBOpenChannel", reinterpret_cast<FARPROC*>(&m_functions.pfnOpenChannel)},
        {"QBCloseChannel", reinterpret_cast<FARPROC*>(&m_functions.pfnCloseChannel)},
        {"QBGetStatus", reinterpret_cast<FARPROC*>(&m_functions.pfnGetStatus)},
        {"QBGetDeviceID", reinterpret_cast<FARPROC*>(&m_functions.pfnGetDeviceID)},
    };
    for (const Binding& binding : bindings) {
        *binding.target = GetProcAddress(module, binding.name);
        if (!*binding.target)
            return false;
    }
    return true;
}

namespace {

// What a size of 0 or less after -4 means to a two-call query.
enum class EmptySize
{
    Refused,  // -4 (the device ID)
    AskAgain, // a block of one byte for the second call (the channel list)
};

// The library's two-call query about a printer: without a buffer it answers
// -4 and the size, then fills a zeroed block of size + 1 bytes. The first
// call's result when it is not -4; for a size of 0 or less -4 or a second
// call (empty); -56 without memory or for a size above kQbMaxAnswerBytes;
// else the second call's, with the block and its size when that is not
// negative.
int QueryTwoCalls(CTraceScope& trace, PFN_QBQUERY query, const char* name, LPCWSTR first, LPCWSTR second,
                  EmptySize empty, std::unique_ptr<BYTE[]>& block, int* blockSize)
{
    block.reset();
    int size = 0;
    int* pSize = &size;
    int result = CExceptionGuard::Run(trace, first, [query, name, pSize] { return query(1, name, nullptr, pSize); });
    if (result != kQbBufferNeeded)
        return result;
    if (size <= 0) {
        if (empty == EmptySize::Refused)
            return kStatusReadDeviceIdSize;
        size = 0;
    }
    if (size > kQbMaxAnswerBytes)
        return kStatusReadNoMemory;
    *blockSize = size + 1;
    std::unique_ptr<BYTE[]> held(new (std::nothrow) BYTE[*blockSize]());
    if (!held)
        return kStatusReadNoMemory;
    BYTE* const bytes = held.get();
    result = CExceptionGuard::Run(trace, second, [query, name, bytes, pSize] { return query(1, name, bytes, pSize); });
    if (result < 0)
        return result;
    // The text or list never runs past the block, whatever the size says.
    bytes[*blockSize - 1] = 0;
    block = std::move(held);
    return result;
}

} // namespace

int CGetPrinterStatus::CheckModelID(LPCWSTR printer)
{
    CTraceScope trace(L"CGetPrinterStatus::CheckModelID");
    const std::unique_ptr<char[]> name = NarrowName(printer);
    if (!name)
        return kStatusReadNoMemory;
    CWideString modelId;
    if (GetIkwDrvRegData(printer, L"ModelID", modelId) < 0)
        return kStatusReadNoDriver;
    trace.Write(L"Target ModelID : %s\n", static_cast<LPCWSTR>(modelId));

    std::unique_ptr<BYTE[]> block;
    int blockSize = 0;
    const int result = QueryTwoCalls(trace, m_functions.pfnGetDeviceID, name.get(), L"QBGetDeviceID(1st)",
                                     L"QBGetDeviceID(2nd)", EmptySize::Refused, block, &blockSize);
    // 0 and the like let the read go on without a model check.
    if (!block)
        return result;
    const CWideString deviceId(reinterpret_cast<LPCSTR>(block.get()));
    trace.Write(L"DeviceID : %s\n", static_cast<LPCWSTR>(deviceId));
    // An exact comparison, letter case included.
    return lstrcmpW(DeviceIdModel(deviceId), modelId) == 0 ? 1 : kStatusReadOtherModel;
}

int CGetPrinterStatus::SelectChannel(LPCWSTR printer)
{
    CTraceScope trace(L"CGetPrinterStatus::SelectChannel");
    const std::unique_ptr<char[]> name = NarrowName(printer);
    if (!name)
        return kStatusReadNoMemory;
    std::unique_ptr<BYTE[]> list;
    int blockSize = 0;
    // An empty list is asked for like any other: the library then has no
    // list to give (0), or one without a status channel.
    const int count =
        QueryTwoCalls(trace, m_functions.pfnGetAvailableChannel, name.get(), L"QBGetAvailableChannel(1st)",
                      L"QBGetAvailableChannel(2nd)", EmptySize::AskAgain, list, &blockSize);
    if (!list || count <= 0)
        return count;
    // Only the entries the block holds, whatever the count says.
    const int held = blockSize / static_cast<int>(sizeof(QbChannelEntry));
    const int entries = count < held ? count : held;
    for (DWORD wanted : kOneShotChannelPreference) {
        trace.Write(L"Target Channel : 0x%08x\n", wanted);
        for (int i = 0; i < entries; ++i) {
            QbChannelEntry entry;
            CopyMemory(&entry, list.get() + i * sizeof(QbChannelEntry), sizeof(entry));
            trace.Write(L"ChanBuff.Channel : 0x%08x, ChanBuff.Mode : 0x%04x\n", entry.dwChannel, entry.wMode);
            if (entry.dwChannel != wanted || !(entry.wMode & kQbModeStatus))
                continue;
            trace.Write(L"Open Channel : 0x%08x\n", wanted);
            PFN_QBOPEN open = m_functions.pfnOpenChannel;
            const char* narrow = name.get();
            const int handle = CExceptionGuard::Run(trace, L"QBOpenChannel",
                                                    [open, narrow, wanted] { return open(1, narrow, wanted); });
            m_dwChannel = entry.dwChannel;
            m_wMode = entry.wMode;
            return handle;
        }
    }
    return kStatusReadNoChannel;
}

int CGetPrinterStatus::GetPrnStatus(int handle, void** status)
{
    CTraceScope trace(L"CGetPrinterStatus::GetPrnStatus");
    PFN_QBSTATUS getStatus = m_functions.pfnGetStatus;
    const auto call = [&trace, getStatus, handle](BYTE* block, int* size) {
        return CExceptionGuard::Run(trace, block ? L"QBGetStatus(2nd)" : L"QBGetStatus(1st)",
                                    [getStatus, handle, block, size] { return getStatus(handle, block, size); });
    };
    CQbTwoCallRead read;
    const QbReadResult asked = read.Ask(call);
    trace.Write(L"hChannel = %#x, iRet = %d\n", handle, read.FirstResult());
    // A reply length at once (no block was offered) counts as the size
    // answer, as the status threads take it: a length is never given
    // without its block.
    if (asked == QbReadResult::NoSize && read.FirstResult() > 0)
        return 0;
    // The library's -4 asks for a block, even with a size of 0.
    if (asked != QbReadResult::SizeGiven && asked != QbReadResult::NoSize)
        return read.FirstResult();
    const int reported = read.Asked() > 0 ? read.Asked() : 0;
    if (reported > kQbMaxAnswerBytes)
        return kStatusReadNoMemory;
    // The caller's block is there before the reply is taken from the library.
    CGlobalMemory block(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(reported) + 1));
    if (!block)
        return kStatusReadNoMemory;
    if (read.Fetch(call) == QbReadResult::NoMemory)
        return kStatusReadNoMemory;
    trace.Write(L"iSize = %d\n", read.Answered());
    // A reply is never longer than the block, and a zero byte follows it.
    const int length = read.Code() > reported ? reported : read.Code();
    if (length <= 0)
        return length;
    CopyMemory(block.Get(), read.Bytes(), static_cast<SIZE_T>(reported));
    // The caller's from here (PrReleasePrinterStatus frees it).
    *status = block.Release();
    return length;
}

void CGetPrinterStatus::EndProc(CModuleHandle& module, int handle)
{
    CTraceScope trace(L"CGetPrinterStatus::EndProc");
    if (handle != 0 && m_functions.pfnCloseChannel) {
        PFN_QBHANDLE close = m_functions.pfnCloseChannel;
        CExceptionGuard::Run(trace, L"QBCloseChannel;", [close, handle] { return close(handle); });
    }
    if (m_functions.pfnRelease) {
        PFN_QBVOID release = m_functions.pfnRelease;
        CExceptionGuard::Run(trace, L"QBRelease", [release] { return release(); });
    }
    m_functions = Functions();
    // Only after the library's release: its code goes with it.
    module.Reset();
}
