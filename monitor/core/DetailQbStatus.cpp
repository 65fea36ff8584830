/*
 * Runs the status window's polling worker on top of CQbStatChannel. QbStatusThreadMain first waits
 * ScaledWait(500). It then counts one wait per tick and calls RunCheck whenever the ticks reach
 * the period that GetCheckInterval gave after the previous check. Each RunCheck refreshes the
 * printing flag from TestPrinting and confirms either the stored communication state or the model.
 * It then opens the status channel if needed, and reads the status only after a result of 1. Every
 * outcome reaches the window through PostMessageW. Initialize is refused while m_lRunning is set,
 * so the fields change only without a worker.
 */
#include "DetailQbStatus.h"
#include "DriverFiles.h"
#include "MonitorChecks.h"
#include "NamedObject.h"
#include "RegistryKey.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "UniqueHandle.h"

CDetailQbStatus::CDetailQbStatus(int kind, LPCWSTR name) : CQbStatChannel(kind, name) {}

CDetailQbStatus::~CDetailQbStatus()
{
    // Before this class's members go: the worker uses them.
    EndStatusThread(1);
}

int CDetailQbStatus::Initialize(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR suffix)
{
    CTraceScope trace(L"CDetailQbStatus::Initialize");
    if (m_lRunning)
        return 0;
    // A null text keeps the field's previous value, so one call can change a single field.
    if (printer)
        m_strPrinter = printer;
    if (port)
        m_strPort = port;
    if (modelId)
        m_strModelId = modelId;
    if (suffix)
        m_strMapping = MakeObjectName(L"T_IKWS_", suffix);
    trace.Write(L"MonitorMapFile = %s\n", static_cast<LPCWSTR>(m_strMapping));
    return 1;
}

DWORD CDetailQbStatus::EnumChannel(int index)
{
    return EnumStatusChannel(index);
}

int CDetailQbStatus::CheckComStatus()
{
    // Each stored state listed maps to its own kComCheck value. Any other state, kComStatusTaken
    // among them, reads as taken (0).
    switch (GetComStatus(m_strPrinter, m_strPort)) {
    case kComStatusReadFailed:
        return kComCheckReadFailed;
    case kComStatusFresh:
        return kComCheckFresh;
    case kComStatusNoChannel:
        return kComCheckNoChannel;
    case kComStatusReadFailed2:
        return kComCheckReadFailed2;
    case kComStatusOffline:
        return kComCheckOffline;
    default:
        return kComCheckTaken;
    }
}

int CDetailQbStatus::CheckModelIDFromQBAPI()
{
    CTraceScope trace(L"CDetailQbStatus::CheckModelIDFromQBAPI");
    // The device ID is asked for by printer when a printer name is set, otherwise by port.
    const bool byPrinter = !m_strPrinter.IsEmpty();
    const CWideString deviceId =
        GetDeviceIdForWorker(byPrinter ? kQbNameKindPrinter : kQbNameKindPort, byPrinter ? m_strPrinter : m_strPort);
    const CWideString model = DeviceIdModel(deviceId);
    if (model.IsEmpty())
        return kModelCheckNoModel;
    return EqualIgnoringAsciiCase(model, m_strModelId) ? kModelCheckSame : kModelCheckOtherModel;
}

DWORD CDetailQbStatus::GetCheckInterval()
{
    if (m_lPrinting)
        return 1;
    if (!IsOpen())
        return LocalInterval();
    // On an open channel, the selected channel's network bit picks the network period. A closed
    // channel has no selection to judge, so the local period applies.
    if (m_selected.wMode & kQbModeNetwork)
        return NetworkInterval();
    return LocalInterval();
}

bool CDetailQbStatus::TestPrinting() const
{
    if (m_strMapping.IsEmpty())
        return false;
    SetLastError(ERROR_SUCCESS);
    const CKernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, m_strMapping));
    // Access denied still proves the mapping exists, for example one made by another user. Any
    // other failure means not printing. The handle closes as this returns, so only the mapping's
    // existence is tested.
    return mapping || GetLastError() == ERROR_ACCESS_DENIED;
}

void CDetailQbStatus::Post(UINT message, int result)
{
    // Nothing is posted without a window. The result goes into wParam through INT_PTR, so a
    // negative result keeps its sign.
    if (m_hWindow)
        PostMessageW(m_hWindow, message, static_cast<WPARAM>(static_cast<INT_PTR>(result)), 0);
}

int CDetailQbStatus::GetPrinterStatus()
{
    CTraceScope trace(L"CDetailQbStatus::GetPrinterStatus");
    // While printing, the reply stored by the print side is used instead of reading the printer.
    return m_lPrinting ? ReadStoredStatus(trace) : ReadAndStoreStatus(trace);
}

int CDetailQbStatus::ReadStoredStatus(CTraceScope& trace)
{
    trace.Write(L"from Registry\n");
    // The entry is looked up by port only when there is no printer name but a port is set.
    const bool byPort = m_strPrinter.IsEmpty() && !m_strPort.IsEmpty();
    wchar_t keyPath[kPathChars];
    if (FindTargetEntry(byPort ? m_strPort : m_strPrinter, byPort, keyPath, kPathChars) != 0)
        return -1;
    CRegistryKey entry(HKEY_CURRENT_USER, keyPath, false, KEY_READ);
    if (!entry.IsOpen() || entry.GetStatusSize() == 0)
        return -1;
    DWORD size = 0;
    BYTE* block = entry.GetStatusBlock(&size);
    if (!block)
        return -1;
    // The block is freed at once; only that it can be read decides the 1.
    delete[] block;
    return 1;
}

int CDetailQbStatus::ReadAndStoreStatus(CTraceScope& trace)
{
    trace.Write(L"from QBGetStatus\n");
    // A channel handle of 0 or below means no channel is open, which is a failure.
    if (m_hChannel <= 0)
        return -1;
    // Holds the reply until every way out, also when the worker is given up below.
    CQbTwoCallRead read;
    switch (ReadStatusTwoCalls(trace, read)) {
    case QbReadResult::Data:
        // A Data result of length 0 counts as no reply yet, the same 0 that NoData and NoSize
        // give.
        if (read.Length() > 0)
            break;
        return 0;
    case QbReadResult::NoData:
    case QbReadResult::NoSize:
        return 0;
    case QbReadResult::NoMemory:
        return -2;
    case QbReadResult::Busy:
        // Busy at once is worth another try; busy after the size is a failed read.
        return read.Stage() == 1 ? -2 : -1;
    default:
        return -1;
    }
    // The entry may have to be made (with the model's defaults, through the
    // spooler and the printer library): on copies, without the worker's lock.
    const CWideString printer(m_strPrinter);
    const CWideString port(m_strPort);
    const CWideString modelId(m_strModelId);
    wchar_t keyPath[kPathChars] = L"";
    Library([&] { return FindOrCreateTargetEntry(printer, port, modelId, nullptr, keyPath, nullptr); });
    int stored = 0;
    // The status is written only when keyPath was filled; otherwise 0 is returned.
    if (keyPath[0]) {
        const DWORD channel = m_bSelected ? m_selected.dwChannel : 0;
        // WriteStatusValue gives 0 on success, which becomes 1 here. The channel is the selected
        // one, or 0 when none was selected.
        stored = WriteStatusValue(printer, port, read.Bytes(), static_cast<DWORD>(read.Length()), channel) == 0 ? 1 : 0;
    }
    return stored;
}

void CDetailQbStatus::QbStatusThreadMain()
{
    CTraceScope trace(L"CDetailQbStatus::QbStatusThreadMain");
    CWorkerLink* link = m_worker.Link();
    // A stop during the first wait ends the worker before any check.
    if (!link->WaitForStop(ScaledWait(500))) {
        trace.Write(L"Status loop start\n");
        bool modelConfirmed = false;
        DWORD period = 0;
        DWORD ticks = 0;
        while (!link->StopRequested()) {
            // period and ticks both start at 0, so the first check runs at once. Afterwards, a
            // local period of 5 lets five waits pass before the next check.
            if (ticks >= period) {
                // A false result means a stop was seen during the check, so the loop ends without
                // another wait.
                if (!RunCheck(trace, modelConfirmed))
                    break;
                period = GetCheckInterval();
                ticks = 0;
            }
            if (link->WaitForStop(ScaledWait(1000)))
                break;
            ++ticks;
        }
    }
    trace.Write(L"Exit CDetailQbStatus::QbStatusThreadMain\n");
}

bool CDetailQbStatus::RunCheck(CTraceScope& trace, bool& modelConfirmed)
{
    CWorkerLink* link = m_worker.Link();
    trace.Write(L"Status loop head\n");
    // The flag is refreshed at every check and overrides any value the window set.
    const bool printing = TestPrinting();
    SetPrinting(printing);
    trace.Write(L"Printing = %s\n", printing ? L"TRUE" : L"FALSE");

    int result = 1;
    if (printing) {
        result = CheckComStatus();
        // A fresh reply is marked taken so it is used only once. It also counts as a confirmed
        // model, so the device ID is not asked for after printing ends.
        if (result == kComCheckFresh) {
            WriteComStatus(m_strPrinter, m_strPort, kComStatusTaken);
            modelConfirmed = true;
        }
    } else if (!modelConfirmed) {
        result = CheckModelIDFromQBAPI();
        modelConfirmed = result == kModelCheckSame;
    }
    if (link->StopRequested())
        return false;

    // A negative result from either check (failed reads, no channel, offline, no model or another
    // model) is posted as a device-ID result. The channel and status steps then wait for the next
    // round.
    if (result < 0) {
        trace.Write(L"Error deviceID process\n");
        Post(WM_RESULT_QBDEVICEID, result);
        return true;
    }
    if (!IsOpen()) {
        const int opened = OpenStatusChannel();
        // If the channel is still closed, an OpenStatusChannel result of -1 is posted as -1; any
        // other keeps the check's result.
        if (!IsOpen()) {
            if (opened == -1) {
                trace.Write(L"Error:GetChannel(), Result : %d\n", -1);
                result = -1;
            }
            trace.Write(L"Error status channel process\n");
            Post(WM_RESULT_QBSTCHANNEL, result);
            return true;
        }
    }
    if (link->StopRequested())
        return false;
    trace.Write(L"Before PostMessage(WM_RESULT_QBSTATUS), iResult = %d\n", result);
    // Only 1 leads to a status read. A printing check that found the reply already taken gives 0,
    // which posts nothing here.
    if (result == 1) {
        result = GetPrinterStatus();
        Post(WM_RESULT_QBSTATUS, result);
    }
    trace.Write(L"After PostMessage(WM_RESULT_QBSTATUS), iResult = %d\n", result);
    return true;
}
