// The driver side's polling exports: one monitoring run from
// PrMonitoringStart to PrMonitoringEnd, its status channel, its polls and its
// period, and the model defaults of a printer's per-user entry.
#include "InstallScript.h"
#include "JobBlock.h"
#include "MonitorExports.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "QbApi.h"
#include "QbApiChannel.h"
#include "SettingsReaders.h"
#include "StatusInfo.h"
#include "StatusStore.h"
#include "TargetEntry.h"
#include "DriverFiles.h"
#include "TraceScope.h"
#include <cwchar>
#include <initializer_list>
#include <memory>
#include <new>

namespace {

// User counts of the binding that monitoring runs hold; PrMonitoringEnd
// releases only a count that PrMonitoringStart took.
LONG g_nHeldUsers = 0;

// The name the communication library knows the printer by: the printer name,
// else the port name.
int NameKind(const CBaseInfo& info, LPCWSTR* name)
{
    if (info.PrinterName.IsEmpty() && !info.PortName.IsEmpty()) {
        *name = info.PortName;
        return kQbNameKindPort;
    }
    *name = info.PrinterName;
    return kQbNameKindPrinter;
}

} // namespace

extern "C" {

int WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile)
{
    CTraceScope trace(L"PrSetRegDefaultValue");
    for (LPCWSTR text : {printer, driver, port, modelId, modelFile})
        if (!CBaseInfo::FitsPathBuffer(text))
            return 1;
    wchar_t foundFile[kPathChars] = L"";
    if ((!modelFile || !modelFile[0]) && modelId && modelId[0] &&
        GetProfilePath(foundFile, kPathChars, driver, modelId, printer) > 0)
        modelFile = foundFile;
    // A printer information of its own: this export is called by other
    // libraries and programs at any time (a new per-user entry calls it),
    // also while a monitoring run holds the process's.
    CBaseInfo info;
    if (info.SetPrinterInformation(printer, driver, port, modelId, modelFile, nullptr) < 0)
        return 1;
    const bool byPort = info.PrinterName.IsEmpty();
    LPCWSTR name = byPort ? static_cast<LPCWSTR>(info.PortName) : static_cast<LPCWSTR>(info.PrinterName);
    if (!name[0]) {
        trace.Write(L"ERROR : PrinterName/PortName is NULL\n");
        return 1;
    }
    wchar_t keyPath[kPathChars];
    if (FindTargetEntry(name, byPort, keyPath, kPathChars) != 0) {
        trace.Write(L"ERROR : GetTargetPrnKey Not Found!!\n");
        return 1;
    }
    const int result = SetRegDefaultValue(info.DatFileName, info.ModelID, keyPath);
    if (result == kDefaultsNotWritten)
        trace.Write(L"ERROR : no defaults written (section %s of \"%s\" not read, or the entry did not open)\n",
                    static_cast<LPCWSTR>(info.ModelID), static_cast<LPCWSTR>(info.DatFileName));
    return result;
}

int WINAPI PrMonitoringStart(HWND window, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                             LPCWSTR modelFile, LPCWSTR resourceLibrary, void* jobBlock)
{
    CTraceScope trace(L"PrMonitoringStart");
    // Every early end says why: the caller sees only 1.
    const int information =
        g_BaseInfo.SetPrinterInformation(printer, driver, port, modelId, modelFile, resourceLibrary);
    const bool informed = information >= 0;
    if (!informed)
        trace.Write(L"Error : SetPrinterInformation() : %d (names refused, no run)\n", information);
    // A job printed to a file has no printer to watch.
    DWORD jobId = 0;
    if (jobBlock && IsPrintingPortFile(jobBlock, &jobId)) {
        trace.Write(L"a job printed to a file (job %u): no run\n", jobId);
        // A block without a readable job id names nothing to follow, and
        // names that were refused name no printer (the stored ones are an
        // earlier caller's).
        if (jobId && informed)
            WaitForPrintingCompletion(g_BaseInfo.PrinterName, g_BaseInfo.PortName, jobId);
        return 1;
    }
    // The decoder reads the model's ink count from here on.
    if (informed)
        g_ModelSettings.ReadModelSettings(g_BaseInfo.ModelID, g_BaseInfo.DatFileName);
    CQbApi user;
    if (!user.IsEnabled()) {
        trace.Write(L"Error : the communication library is not enabled\n");
        return 1;
    }
    if (informed && !pMonitorBuffer) {
        pMonitorBuffer = new (std::nothrow) MonitorBuffer;
        if (!pMonitorBuffer) {
            trace.Write(L"Error : no memory for the monitor buffer\n");
            return 1;
        }
        pMonitorBuffer->hMonWnd = window;
    }
    // Held until PrMonitoringEnd, only for a run that started.
    if (informed) {
        g_QbApiBase.AddUser();
        InterlockedIncrement(&g_nHeldUsers);
    }
    trace.Write(L"PrMonitoringStart() Exit\n");
    return informed ? 0 : 1;
}

int WINAPI PrGetChannel(DWORD* channel)
{
    CTraceScope trace(L"PrGetChannel");
    if (channel)
        *channel = 0;
    if (!pMonitorBuffer) {
        trace.Write(L"PrGetChannel : error : NULL == pMonitorBuffer\n");
        return 1;
    }
    if (g_BaseInfo.IsEnablePrnInfo < 0) {
        trace.Write(L"PrGetChannel : error : printerinfo is disable\n");
        return 1;
    }
    CQbApi user;
    if (!user.IsEnabled()) {
        trace.Write(L"PrGetChannel : error : qbapi is disable\n");
        return 1;
    }
    LPCWSTR name = nullptr;
    const int kind = NameKind(g_BaseInfo, &name);
    CQbApiChannel status(kind, name, 0, 0);
    if (!status.Name()) {
        trace.Write(L"PrGetChannel : error : channel is disable\n");
        return 1;
    }
    DWORD id = 0;
    for (int i = 0; (id = CQbApiChannel::EnumStatusChannel(i)) != 0; ++i) {
        if (status.SelectChannel(id, kQbModeStatus) > 0)
            break;
    }
    if (id == 0) {
        trace.Write(L"PrGetChannel : error : 0 == dwStatusChannelNo\n");
        return 1;
    }
    if (channel)
        *channel = id;
    // A channel of an earlier call is closed, not left open in the library.
    if (pMonitorBuffer->dwStatusChannelHandle > 0)
        user.QBCloseChannel(pMonitorBuffer->dwStatusChannelHandle);
    pMonitorBuffer->dwStatusChannelNo = 0;
    pMonitorBuffer->wChannelMode = 0;
    pMonitorBuffer->dwStatusChannelHandle = 0;
    const int handle = g_QbApiBase.QBOpenChannel(kind, name, id);
    if (handle <= 0) {
        trace.Write(L"PrGetChannel : error : 0 >= (int)dwStatusChannelHandle\n");
        return 1;
    }
    pMonitorBuffer->dwStatusChannelNo = id;
    pMonitorBuffer->wChannelMode = status.SelectedEntry().wMode;
    pMonitorBuffer->dwStatusChannelHandle = handle;
    return 0;
}

int WINAPI PrCheckModelID()
{
    CTraceScope trace(L"PrCheckModelID");
    if (!pMonitorBuffer || g_BaseInfo.IsEnablePrnInfo < 0)
        return 0;
    CQbApi user;
    if (!user.IsEnabled())
        return 0;
    LPCWSTR name = nullptr;
    const int kind = NameKind(g_BaseInfo, &name);
    const CWideString model = DeviceIdModel(user.GetDeviceID(kind, name));
    if (model.IsEmpty())
        return 0;
    return EqualIgnoringAsciiCase(model, g_BaseInfo.ModelID) ? 1 : 2;
}

int WINAPI PrGetStatus(int enableGetStatusErr, int* popUp, int* soundPlay, int* printing, int* realStatusNo,
                       int* simpleStatusNo)
{
    CTraceScope trace(L"PrGetStatus");
    if (!pMonitorBuffer) {
        trace.Write(L"PrGetStatus : error : NULL == pMonitorBuffer\n");
        return 1;
    }
    if (g_BaseInfo.IsEnablePrnInfo < 0) {
        trace.Write(L"PrGetStatus : error : 0 > pBaseInfo->IsEnablePrnInfo()\n");
        return 1;
    }
    CQbApi user;
    if (!user.IsEnabled())
        return 1;
    // Nowhere to put the answer: refused as early as the other early failures.
    if (!popUp || !soundPlay || !printing || !realStatusNo || !simpleStatusNo) {
        trace.Write(L"PrGetStatus : error : NULL output\n");
        return 1;
    }
    CStatusInfo statusInfo;
    statusInfo.Initialize(g_BaseInfo.DatFileName);
    *popUp = 0;
    *soundPlay = 0;
    *printing = 0;
    *realStatusNo = 0;
    LPCWSTR printer = g_BaseInfo.PrinterName;
    LPCWSTR port = g_BaseInfo.PortName;
    const DWORD channel = pMonitorBuffer->dwStatusChannelNo;
    const int handle = pMonitorBuffer->dwStatusChannelHandle;
    int error = -1;
    auto traceOutputs = [&] {
        trace.Write(L"iEnableGetStatusErr : %d, pbPopup : %d, pbSoundPlay : %d, bPrinting : %d, "
                    L"pnRealStatusNo : %d, pnSimpleStatusNo : %d\n",
                    enableGetStatusErr, *popUp, *soundPlay, *printing, *realStatusNo, *simpleStatusNo);
    };
    if (channel != 0 && handle != 0) {
        int size = 0;
        int result = user.QBGetStatus(handle, nullptr, &size);
        if (result == 0)
            error = 0;
        else if (result == kQbBusy)
            error = -2;
        else if (result < 0 && result != kQbBufferNeeded)
            error = -1;
        else if (size <= 0)
            error = -1;
        else {
            const int allocated = size;
            std::unique_ptr<BYTE[]> reply(new (std::nothrow) BYTE[allocated]());
            if (!reply)
                error = -2;
            else {
                result = user.QBGetStatus(handle, reply.get(), &size);
                if (result == 0)
                    error = 0;
                else if (result == kQbBusy)
                    error = -2;
                else if (result < 0)
                    error = -1;
                else if (size <= 0 || size > allocated) {
                    // The library claims more than it was given room for:
                    // nothing past the block is read or stored.
                    trace.Write(L"PrGetStatus : error : reply size %d, buffer %d\n", size, allocated);
                    error = -1;
                } else {
                    std::unique_ptr<CPrinterStatus> status(
                        statusInfo.CreateStatusObject(channel, reply.get(), size, 0, FALSE, 0));
                    if (!status) {
                        trace.Write(L"ERROR!! : NULL == pStatus\n");
                    } else if (status->GetRealStatusNo() == kStatusCommunicationError ||
                               status->GetRealStatusNo() == kStatusCommunicationError2) {
                        trace.Write(L"PrGetStatus : ERROR!! : CStatusInfo::COMMUNICATION_ERROR\n");
                    } else {
                        // "Fresh" only for a reply that is there to be taken.
                        if (WriteStatusValue(printer, port, reply.get(), static_cast<DWORD>(size), channel) == 0)
                            WriteComStatus(printer, port, kComStatusFresh);
                        else
                            trace.Write(L"PrGetStatus : error : the reply was not stored\n");
                        reply.reset();
                        *realStatusNo = status->GetRealStatusNo();
                        *simpleStatusNo = status->GetSimpleStatusNo();
                        StatusBuffer buffer;
                        if (status->GetStatusBuffer(&buffer))
                            *printing = buffer.bStatusCode == 3 ? 2 : 1;
                        // A print job going on under the same status is not announced again.
                        if (*printing == 1 && *simpleStatusNo == kSimpleMaintenanceSoon &&
                            *realStatusNo == g_ModelSettings.LastRealStatusNo) {
                            *popUp = 0;
                            *soundPlay = 0;
                        } else {
                            g_ModelSettings.LastRealStatusNo = *realStatusNo;
                            GetNotifyFlags(printer, port, status->GetNotifyClass(), soundPlay, popUp);
                            trace.Write(L"PrGetStatus() : Success\n");
                        }
                        traceOutputs();
                        return 1;
                    }
                }
            }
        }
    }
    if (error == 0)
        return 0;
    if (error == -2)
        return -1;
    int forced;
    if (channel != 0 && handle != 0) {
        if (CStatusInfo::CheckPrinterOffline(printer)) {
            WriteComStatus(printer, port, kComStatusOffline);
            forced = kStatusOffline;
        } else if (enableGetStatusErr <= 0) {
            WriteComStatus(printer, port, kComStatusReadFailed);
            forced = kStatusCommunicationError;
        } else {
            WriteComStatus(printer, port, kComStatusReadFailed2);
            forced = kStatusCommunicationError2;
        }
    } else if (GetComStatus(printer, port) == kComStatusNoChannel) {
        forced = kStatusInUse;
    } else if (CStatusInfo::CheckPrinterOffline(printer)) {
        WriteComStatus(printer, port, kComStatusOffline);
        forced = kStatusOffline;
    } else {
        forced = enableGetStatusErr <= 0 ? kStatusCommunicationError : kStatusCommunicationError2;
    }
    std::unique_ptr<CPrinterStatus> status(statusInfo.CreateStatusObject(channel, nullptr, 0, forced, FALSE, 0));
    if (!status) {
        trace.Write(L"PrGetStatus() : Error : status object == NULL\n");
        return -1;
    }
    *simpleStatusNo = status->GetSimpleStatusNo();
    GetNotifyFlags(printer, port, status->GetNotifyClass(), soundPlay, popUp);
    trace.Write(L"PrGetStatus() : Error\n");
    traceOutputs();
    return 1;
}

int WINAPI PrGetTimerValue(DWORD channel, BOOL* isNetwork)
{
    CTraceScope trace(L"PrGetTimerValue");
    if (g_BaseInfo.IsEnablePrnInfo < 0 || !pMonitorBuffer)
        return -1;
    WORD mode = pMonitorBuffer->wChannelMode;
    // A channel other than the run's is the printer's to confirm, whether or
    // not the run has selected its own.
    if (channel != 0 && (mode == 0 || channel != pMonitorBuffer->dwStatusChannelNo)) {
        CQbApiChannel selected(kQbNameKindPrinter, g_BaseInfo.PrinterName, 0, 0);
        if (!selected.IsEnabled() || selected.SelectChannel(channel, kQbModeStatus) <= 0)
            return -1;
        mode = selected.SelectedEntry().wMode;
    }
    const bool network = (mode & kQbModeNetwork) != 0;
    if (isNetwork)
        *isNetwork = network ? TRUE : FALSE;
    const CWideString text = InstallScriptGetString(g_BaseInfo.PrinterName, g_BaseInfo.IkwDriverKey,
                                                    network ? L"NetworkMonitoringTimer" : L"LocalMonitoringTimer");
    trace.Write(L"Get Timer String(for Registry) : %s\n", static_cast<LPCWSTR>(text));
    if (!text.IsEmpty()) {
        // The number before the first comma.
        const int value = static_cast<int>(wcstol(text, nullptr, 10));
        if (value == 0)
            return -1;
        trace.Write(L"Return, Timer Value(for Registry) : %d\n", value);
        return value;
    }
    HMODULE resources = LoadLibraryExW(g_BaseInfo.ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!resources)
        return -1;
    wchar_t number[16] = L"";
    LoadStringW(resources, 1340, number, 16);
    FreeLibrary(resources);
    int value = static_cast<int>(wcstol(number, nullptr, 10));
    // No period at all, as for the driver value: polling every 0 seconds is
    // not a schedule.
    if (value <= 0) {
        trace.Write(L"Return, Timer Value(for Resource) : none\n");
        return -1;
    }
    // The resource gives the local period; network channels poll three times as long.
    if (network)
        value *= 3;
    trace.Write(L"Return, Timer Value(for Resource) : %d\n", value);
    return value;
}

int WINAPI PrMonitoringEnd()
{
    CTraceScope trace(L"PrMonitoringEnd");
    CQbApi user;
    if (!user.IsEnabled())
        return 1;
    // Only a count that a start took; an unmatched end leaves other users' be.
    for (LONG held = g_nHeldUsers; held > 0; held = g_nHeldUsers) {
        if (InterlockedCompareExchange(&g_nHeldUsers, held - 1, held) == held) {
            g_QbApiBase.DropUser();
            break;
        }
    }
    if (pMonitorBuffer) {
        if (pMonitorBuffer->dwStatusChannelHandle > 0)
            user.QBCloseChannel(pMonitorBuffer->dwStatusChannelHandle);
        delete pMonitorBuffer;
        pMonitorBuffer = nullptr;
    }
    return 0;
}

} // extern "C"
