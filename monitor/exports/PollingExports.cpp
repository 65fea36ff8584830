// The driver side's polling exports: one monitoring run from
// PrMonitoringStart to PrMonitoringEnd, its status channel, its polls and its
// period, the refresh of the run's printer, and the model defaults of a
// printer's per-user entry.
#include "InstallScript.h"
#include "JobBlock.h"
#include "MonitorExports.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "PrinterContext.h"
#include "QbApi.h"
#include "QbApiChannel.h"
#include "SettingsReaders.h"
#include "SrwExclusive.h"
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

// The run's state: pMonitorBuffer, the run's printer (g_BaseInfo) and model
// settings (g_ModelSettings), the run's number and the binding users that
// runs hold. A host may call the polling exports from several threads at
// once: every look at this state and every change of it is made under this
// lock. It is never held across a call into the communication library (a
// printer that does not answer holds up only the call that waits for it);
// it is held while PrMonitoringStart and PrReleaseRegistry fill the run's
// printer (files, the registry and the spooler, never the printer), so that
// a call's copy is always one printer's whole information.
// PrSetRegDefaultValue never takes it: a new entry made under it calls that
// export through the printer library, on the same thread.
SRWLOCK g_runLock = SRWLOCK_INIT;
// User counts of the binding that monitoring runs hold; PrMonitoringEnd
// releases only a count that PrMonitoringStart took.
LONG g_nHeldUsers = 0;
// Counts the monitor buffers made: a call that comes back from the library
// stores what it got only into the run it started with.
DWORD g_nRun = 0;

// What one call of a polling export works with: the run's printer and model
// settings copied as the calling thread's printer context (so that the
// binding, the status decoder and the progress meter read the copy, never
// the globals that another thread may refill), the buffer's channel and the
// run it belongs to.
class CRunView
{
public:
    // Takes the run lock and the copies; TakeLocked for a caller that holds it.
    void Take()
    {
        const CSrwExclusive lock(g_runLock);
        TakeLocked();
    }
    void TakeLocked()
    {
        CBaseInfo::SavedState names;
        g_BaseInfo.Save(names);
        // The run's enable of the driver registry mode stays the run's.
        names.regModeOn = false;
        m_context.Info.Restore(names);
        m_context.Settings = g_ModelSettings;
        m_bBuffer = pMonitorBuffer != nullptr;
        m_nRun = g_nRun;
        if (m_bBuffer) {
            m_dwChannel = pMonitorBuffer->dwStatusChannelNo;
            m_wMode = pMonitorBuffer->wChannelMode;
            m_nHandle = pMonitorBuffer->dwStatusChannelHandle;
        }
    }
    // Under the run lock: the run of the copies is still in progress.
    bool IsCurrentLocked() const { return m_bBuffer && pMonitorBuffer && g_nRun == m_nRun; }

    const CBaseInfo& Info() const { return m_context.Info; }
    bool HasBuffer() const { return m_bBuffer; }
    DWORD Channel() const { return m_dwChannel; }
    WORD Mode() const { return m_wMode; }
    int Handle() const { return m_nHandle; }

private:
    CPrinterContext m_context;
    bool m_bBuffer = false;
    DWORD m_nRun = 0;
    DWORD m_dwChannel = 0;
    WORD m_wMode = 0;
    int m_nHandle = 0;
};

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

int WINAPI PrReleaseRegistry(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    CTraceScope trace(L"PrReleaseRegistry");
    {
        const CSrwExclusive lock(g_runLock);
        if (!pMonitorBuffer)
            return g_BaseInfo.SetPrinterInformation(printer, driver, port, modelId, nullptr, nullptr) >= 0 ? 0 : 1;
    }
    // A run in progress keeps its printer; the names are still checked and
    // their entry made, on a printer information of this call's own.
    trace.Write(L"a monitoring run keeps its printer\n");
    CBaseInfo info;
    return info.SetPrinterInformation(printer, driver, port, modelId, nullptr, nullptr) >= 0 ? 0 : 1;
}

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
    CRunView view;
    int information = -1;
    DWORD jobId = 0;
    bool toFile = false;
    {
        const CSrwExclusive lock(g_runLock);
        information = g_BaseInfo.SetPrinterInformation(printer, driver, port, modelId, modelFile, resourceLibrary);
        // Every early end says why: the caller sees only 1.
        if (information < 0)
            trace.Write(L"Error : SetPrinterInformation() : %d (names refused, no run)\n", information);
        // A job printed to a file has no printer to watch.
        toFile = jobBlock && IsPrintingPortFile(jobBlock, &jobId);
        // The decoder reads the model's ink count from here on.
        if (!toFile && information >= 0)
            g_ModelSettings.ReadModelSettings(g_BaseInfo.ModelID, g_BaseInfo.DatFileName);
        view.TakeLocked();
    }
    const bool informed = information >= 0;
    if (toFile) {
        trace.Write(L"a job printed to a file (job %u): no run\n", jobId);
        // A block without a readable job id names nothing to follow, and
        // names that were refused name no printer (the stored ones are an
        // earlier caller's).
        if (jobId && informed)
            WaitForPrintingCompletion(view.Info().PrinterName, view.Info().PortName, jobId);
        return 1;
    }
    CQbApi user;
    if (!user.IsEnabled()) {
        trace.Write(L"Error : the communication library is not enabled\n");
        return 1;
    }
    if (informed) {
        bool made = true;
        {
            const CSrwExclusive lock(g_runLock);
            if (!pMonitorBuffer) {
                pMonitorBuffer = new (std::nothrow) MonitorBuffer;
                made = pMonitorBuffer != nullptr;
                if (made) {
                    pMonitorBuffer->hMonWnd = window;
                    ++g_nRun;
                }
            }
            // Held until PrMonitoringEnd, only for a run that started.
            if (made) {
                g_QbApiBase.AddUser();
                ++g_nHeldUsers;
            }
        }
        if (!made) {
            trace.Write(L"Error : no memory for the monitor buffer\n");
            return 1;
        }
    }
    trace.Write(L"PrMonitoringStart() Exit\n");
    return informed ? 0 : 1;
}

int WINAPI PrGetChannel(DWORD* channel)
{
    CTraceScope trace(L"PrGetChannel");
    if (channel)
        *channel = 0;
    CRunView view;
    view.Take();
    if (!view.HasBuffer()) {
        trace.Write(L"PrGetChannel : error : NULL == pMonitorBuffer\n");
        return 1;
    }
    if (view.Info().IsEnablePrnInfo < 0) {
        trace.Write(L"PrGetChannel : error : printerinfo is disable\n");
        return 1;
    }
    CQbApi user;
    if (!user.IsEnabled()) {
        trace.Write(L"PrGetChannel : error : qbapi is disable\n");
        return 1;
    }
    LPCWSTR name = nullptr;
    const int kind = NameKind(view.Info(), &name);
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
    int earlier = 0;
    bool current = false;
    {
        const CSrwExclusive lock(g_runLock);
        current = view.IsCurrentLocked();
        if (current) {
            earlier = pMonitorBuffer->dwStatusChannelHandle;
            pMonitorBuffer->dwStatusChannelNo = 0;
            pMonitorBuffer->wChannelMode = 0;
            pMonitorBuffer->dwStatusChannelHandle = 0;
        }
    }
    if (earlier > 0)
        user.QBCloseChannel(earlier);
    if (!current) {
        trace.Write(L"PrGetChannel : error : the run ended meanwhile\n");
        return 1;
    }
    const int handle = g_QbApiBase.QBOpenChannel(kind, name, id);
    if (handle <= 0) {
        trace.Write(L"PrGetChannel : error : 0 >= (int)dwStatusChannelHandle\n");
        return 1;
    }
    // Another thread's channel, opened meanwhile, gives way to this one as an
    // earlier call's would.
    int replaced = 0;
    {
        const CSrwExclusive lock(g_runLock);
        current = view.IsCurrentLocked();
        if (current) {
            replaced = pMonitorBuffer->dwStatusChannelHandle;
            pMonitorBuffer->dwStatusChannelNo = id;
            pMonitorBuffer->wChannelMode = status.SelectedEntry().wMode;
            pMonitorBuffer->dwStatusChannelHandle = handle;
        }
    }
    if (replaced > 0)
        user.QBCloseChannel(replaced);
    if (!current) {
        user.QBCloseChannel(handle);
        trace.Write(L"PrGetChannel : error : the run ended meanwhile\n");
        return 1;
    }
    return 0;
}

int WINAPI PrCheckModelID()
{
    CTraceScope trace(L"PrCheckModelID");
    CRunView view;
    view.Take();
    if (!view.HasBuffer() || view.Info().IsEnablePrnInfo < 0)
        return 0;
    CQbApi user;
    if (!user.IsEnabled())
        return 0;
    LPCWSTR name = nullptr;
    const int kind = NameKind(view.Info(), &name);
    const CWideString model = DeviceIdModel(user.GetDeviceID(kind, name));
    if (model.IsEmpty())
        return 0;
    return EqualIgnoringAsciiCase(model, view.Info().ModelID) ? 1 : 2;
}

int WINAPI PrGetStatus(int enableGetStatusErr, int* popUp, int* soundPlay, int* printing, int* realStatusNo,
                       int* simpleStatusNo)
{
    CTraceScope trace(L"PrGetStatus");
    CRunView view;
    view.Take();
    if (!view.HasBuffer()) {
        trace.Write(L"PrGetStatus : error : NULL == pMonitorBuffer\n");
        return 1;
    }
    if (view.Info().IsEnablePrnInfo < 0) {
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
    statusInfo.Initialize(view.Info().DatFileName);
    *popUp = 0;
    *soundPlay = 0;
    *printing = 0;
    *realStatusNo = 0;
    LPCWSTR printer = view.Info().PrinterName;
    LPCWSTR port = view.Info().PortName;
    // A channel that another thread's call closes meanwhile fails the read.
    const DWORD channel = view.Channel();
    const int handle = view.Handle();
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
                        bool repeated = false;
                        {
                            const CSrwExclusive lock(g_runLock);
                            repeated = *printing == 1 && *simpleStatusNo == kSimpleMaintenanceSoon &&
                                       *realStatusNo == g_ModelSettings.LastRealStatusNo;
                            if (!repeated)
                                g_ModelSettings.LastRealStatusNo = *realStatusNo;
                        }
                        if (repeated) {
                            *popUp = 0;
                            *soundPlay = 0;
                        } else {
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
    CRunView view;
    view.Take();
    if (view.Info().IsEnablePrnInfo < 0 || !view.HasBuffer())
        return -1;
    const CBaseInfo& info = view.Info();
    WORD mode = view.Mode();
    // A channel other than the run's is the printer's to confirm, whether or
    // not the run has selected its own.
    if (channel != 0 && (mode == 0 || channel != view.Channel())) {
        CQbApiChannel selected(kQbNameKindPrinter, info.PrinterName, 0, 0);
        if (!selected.IsEnabled() || selected.SelectChannel(channel, kQbModeStatus) <= 0)
            return -1;
        mode = selected.SelectedEntry().wMode;
    }
    const bool network = (mode & kQbModeNetwork) != 0;
    if (isNetwork)
        *isNetwork = network ? TRUE : FALSE;
    const CWideString text = InstallScriptGetString(info.PrinterName, info.IkwDriverKey,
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
    HMODULE resources = LoadLibraryExW(info.ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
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
    // The run's printer, for a binding that loads the library anew.
    CRunView view;
    view.Take();
    CQbApi user;
    if (!user.IsEnabled())
        return 1;
    MonitorBuffer* buffer = nullptr;
    {
        const CSrwExclusive lock(g_runLock);
        // Only a count that a start took; an unmatched end leaves other users' be.
        if (g_nHeldUsers > 0) {
            --g_nHeldUsers;
            g_QbApiBase.DropUser();
        }
        // The run ends here: a call of another thread that comes back from
        // the library finds it gone.
        buffer = pMonitorBuffer;
        pMonitorBuffer = nullptr;
    }
    if (buffer) {
        if (buffer->dwStatusChannelHandle > 0)
            user.QBCloseChannel(buffer->dwStatusChannelHandle);
        delete buffer;
    }
    return 0;
}

} // extern "C"
