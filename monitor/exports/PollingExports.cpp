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
#include "QbTwoCallRead.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "SrwExclusive.h"
#include "StatusInfo.h"
#include "StatusStore.h"
#include "TargetEntry.h"
#include "DriverFiles.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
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

// How a poll's read of the printer came out.
enum class PollRead
{
    Status,   // a reply that decodes to a status of the printer
    NoStatus, // the printer has no status yet: the poll answers 0
    Busy,     // the library is busy, or there is no memory for the reply: the poll answers -1
    Failed,   // no channel, or no reply the package may use: a forced status answers
};

// Where PrGetStatus puts its answer (the caller's; none null).
struct PollOutputs
{
    int* popUp;
    int* soundPlay;
    int* printing;
    int* realStatusNo;
    int* simpleStatusNo;
};

// One poll on a call's copy of its run: the printer's reply is read,
// interpreted, stored, reported and announced; a read that fails is answered
// by a forced status.
class CStatusPoll
{
public:
    CStatusPoll(CTraceScope& trace, const CRunView& view, int enableGetStatusErr, const PollOutputs& out)
        : m_trace(trace), m_view(view), m_nEnableGetStatusErr(enableGetStatusErr), m_out(out),
          m_printer(view.Info().PrinterName), m_port(view.Info().PortName)
    {
        m_statusInfo.Initialize(view.Info().DatFileName);
        *m_out.popUp = 0;
        *m_out.soundPlay = 0;
        *m_out.printing = 0;
        *m_out.realStatusNo = 0;
    }

    // PrGetStatus's answer: 1 a status (the printer's or a forced one), 0
    // none yet, -1 none this time.
    int Run(CQbApi& user)
    {
        CQbTwoCallRead read;
        std::unique_ptr<CPrinterStatus> status;
        PollRead outcome = ReadReply(user, read);
        if (outcome == PollRead::Status)
            outcome = Interpret(read, status);
        switch (outcome) {
        case PollRead::Status:
            Store(read);
            Report(*status);
            Notify(*status);
            TraceOutputs();
            return 1;
        case PollRead::NoStatus:
            return 0;
        case PollRead::Busy:
            return -1;
        default:
            return AnswerForced();
        }
    }

private:
    // A channel that another thread's call closes meanwhile fails the read.
    bool HasChannel() const { return m_view.Channel() != 0 && m_view.Handle() != 0; }

    PollRead ReadReply(CQbApi& user, CQbTwoCallRead& read)
    {
        if (!HasChannel())
            return PollRead::Failed;
        const int handle = m_view.Handle();
        switch (read.Read([&user, handle](BYTE* block, int* size) { return user.QBGetStatus(handle, block, size); })) {
        case QbReadResult::Data:
            break;
        case QbReadResult::NoData:
            return PollRead::NoStatus;
        case QbReadResult::Busy:
        case QbReadResult::NoMemory:
            return PollRead::Busy;
        default:
            return PollRead::Failed;
        }
        if (read.Answered() <= 0 || read.Answered() > read.Asked()) {
            // The library claims more than it was given room for: nothing
            // past the block is read or stored.
            m_trace.Write(L"PrGetStatus : error : reply size %d, buffer %d\n", read.Answered(), read.Asked());
            return PollRead::Failed;
        }
        return PollRead::Status;
    }

    // A reply that names a communication error is no status of the printer.
    PollRead Interpret(const CQbTwoCallRead& read, std::unique_ptr<CPrinterStatus>& status)
    {
        status.reset(m_statusInfo.CreateStatusObject(m_view.Channel(), read.Bytes(), read.Length(), 0, FALSE, 0));
        if (!status) {
            m_trace.Write(L"ERROR!! : NULL == pStatus\n");
            return PollRead::Failed;
        }
        if (status->GetRealStatusNo() == kStatusCommunicationError ||
            status->GetRealStatusNo() == kStatusCommunicationError2) {
            m_trace.Write(L"PrGetStatus : ERROR!! : CStatusInfo::COMMUNICATION_ERROR\n");
            return PollRead::Failed;
        }
        return PollRead::Status;
    }

    void Store(const CQbTwoCallRead& read)
    {
        // "Fresh" only for a reply that is there to be taken.
        const DWORD size = static_cast<DWORD>(read.Length());
        if (WriteStatusValue(m_printer, m_port, read.Bytes(), size, m_view.Channel()) == 0)
            WriteComStatus(m_printer, m_port, kComStatusFresh);
        else
            m_trace.Write(L"PrGetStatus : error : the reply was not stored\n");
    }

    void Report(const CPrinterStatus& status)
    {
        *m_out.realStatusNo = status.GetRealStatusNo();
        *m_out.simpleStatusNo = status.GetSimpleStatusNo();
        StatusBuffer buffer;
        if (status.GetStatusBuffer(&buffer))
            *m_out.printing = buffer.bStatusCode == 3 ? 2 : 1;
    }

    // The pop-up and sound flags of the status's notify class; a print job
    // going on under the same status is not announced again.
    void Notify(const CPrinterStatus& status)
    {
        bool repeated = false;
        {
            // The last status number is the run's state, looked at and
            // changed under the run lock.
            const CSrwExclusive lock(g_runLock);
            repeated = *m_out.printing == 1 && *m_out.simpleStatusNo == kSimpleMaintenanceSoon &&
                       *m_out.realStatusNo == g_ModelSettings.LastRealStatusNo;
            if (!repeated)
                g_ModelSettings.LastRealStatusNo = *m_out.realStatusNo;
        }
        if (repeated) {
            *m_out.popUp = 0;
            *m_out.soundPlay = 0;
        } else {
            GetNotifyFlags(m_printer, m_port, status.GetNotifyClass(), m_out.soundPlay, m_out.popUp);
            m_trace.Write(L"PrGetStatus() : Success\n");
        }
    }

    // The status that a failed read reports, and the communication state
    // it leaves.
    int ForcedStatusNo()
    {
        const int failed = m_nEnableGetStatusErr <= 0 ? kStatusCommunicationError : kStatusCommunicationError2;
        if (HasChannel()) {
            if (CStatusInfo::CheckPrinterOffline(m_printer)) {
                WriteComStatus(m_printer, m_port, kComStatusOffline);
                return kStatusOffline;
            }
            WriteComStatus(m_printer, m_port,
                           m_nEnableGetStatusErr <= 0 ? kComStatusReadFailed : kComStatusReadFailed2);
            return failed;
        }
        if (GetComStatus(m_printer, m_port) == kComStatusNoChannel)
            return kStatusInUse;
        if (CStatusInfo::CheckPrinterOffline(m_printer)) {
            WriteComStatus(m_printer, m_port, kComStatusOffline);
            return kStatusOffline;
        }
        return failed;
    }

    int AnswerForced()
    {
        std::unique_ptr<CPrinterStatus> status(
            m_statusInfo.CreateStatusObject(m_view.Channel(), nullptr, 0, ForcedStatusNo(), FALSE, 0));
        if (!status) {
            m_trace.Write(L"PrGetStatus() : Error : status object == NULL\n");
            return -1;
        }
        *m_out.simpleStatusNo = status->GetSimpleStatusNo();
        GetNotifyFlags(m_printer, m_port, status->GetNotifyClass(), m_out.soundPlay, m_out.popUp);
        m_trace.Write(L"PrGetStatus() : Error\n");
        TraceOutputs();
        return 1;
    }

    void TraceOutputs()
    {
        m_trace.Write(L"iEnableGetStatusErr : %d, pbPopup : %d, pbSoundPlay : %d, bPrinting : %d, "
                      L"pnRealStatusNo : %d, pnSimpleStatusNo : %d\n",
                      m_nEnableGetStatusErr, *m_out.popUp, *m_out.soundPlay, *m_out.printing, *m_out.realStatusNo,
                      *m_out.simpleStatusNo);
    }

    CTraceScope& m_trace;
    const CRunView& m_view;
    const int m_nEnableGetStatusErr;
    const PollOutputs m_out;
    LPCWSTR m_printer; // the view's
    LPCWSTR m_port;    // the view's
    CStatusInfo m_statusInfo;
};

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
    CStatusPoll poll(trace, view, enableGetStatusErr, {popUp, soundPlay, printing, realStatusNo, simpleStatusNo});
    return poll.Run(user);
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
    wchar_t number[16] = L"";
    {
        const CModuleHandle resources(LoadLibraryExW(info.ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (!resources)
            return -1;
        LoadStringW(resources.Get(), IDS_LOCAL_MONITORING_TIMER, number, 16);
    }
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
