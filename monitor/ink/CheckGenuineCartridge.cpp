/*
 * Runs the genuine-cartridge check for a printer: ProcMain checks its arguments, switches the
 * driver registry mode for the printer, checks the detail buffer, finds driver, port and model,
 * builds a private printer context and loads the resource and bitmap libraries as default modules,
 * then runs CArdelWaitDlg and copies its outcome into the caller's records. The dialog goes
 * DoModal, Initialize, the base loop, OnInitDialog (or directly when no window was made),
 * StartCheck, DispError and End; m_nEnded, m_nError and the entries are shared along that path and
 * read back afterwards.
 */
#include "CheckGenuineCartridge.h"
#include "DefaultModules.h"
#include "DriverFiles.h"
#include "DriverRegMode.h"
#include "ModelSettings.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "PrinterContext.h"
#include "QbApi.h"
#include "ResourceIds.h"
#include "ResourceLibrary.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "ZunaIIStatusCheck.h"
#include "ZunaRegion.h"
#include "ZunaStatusCheck.h"
#include "ZunaWarnDlg.h"
#include <cstddef>

namespace {

// The check's own switch of the driver registry mode, by printer name, for
// the whole call.
class CRegModeScope
{
public:
    // A negative mode is a failure; a positive one means this scope switched the mode on and must
    // switch it off, while 0 leaves it alone.
    explicit CRegModeScope(LPCWSTR printer) : m_nMode(EnableDriverRegModule(kDriverRegByPrinter, printer)) {}
    ~CRegModeScope()
    {
        if (m_nMode > 0)
            DisableDriverRegModule();
    }
    CRegModeScope(const CRegModeScope&) = delete;
    CRegModeScope& operator=(const CRegModeScope&) = delete;

    bool Failed() const { return m_nMode < 0; }

private:
    int m_nMode;
};

const wchar_t kGenuineDriverKeyPrefix[] = L"software\\Torva\\IKW3\\Driver\\";

} // namespace

int CCheckGenuineCartridge::ProcMain(LPCWSTR printer, GenuineResult* result, BYTE* detail, DWORD* detailSize,
                                     int showDialogs)
{
    CTraceScope trace(L"CCheckGenuineCartridge::ProcMain");
    trace.Write(L"lpFriendlyName = %s\n", printer ? printer : L"(null)");
    if (!printer || !printer[0])
        return kGenuineNoPrinter;
    if (!detailSize)
        return kGenuineNoSizeField;

    const CRegModeScope regMode(printer);
    if (regMode.Failed())
        return kGenuineNoRegistryAccess;
    // Reached only after registry access works: a detail size of 0, or a null record, writes back
    // 40 (44 on 64-bit) so the caller can retry.
    if (*detailSize < kGenuineDetailSize || !result || !detail) {
        *detailSize = kGenuineDetailSize;
        return ZUNA_ERR_BUFFSIZE;
    }

    WCHAR driver[kPathChars] = L"";
    WCHAR port[kPathChars] = L"";
    GetPrinterDriverAndPort(printer, driver, port);
    if (!driver[0]) {
        trace.Write(L"no driver\n");
        return kGenuineNoDriver;
    }
    if (!port[0]) {
        trace.Write(L"no port\n");
        return kGenuineNoPort;
    }

    // The check's own printer, which the code on this thread reads for the
    // whole call: the process's printer information, model settings and
    // default modules stay as they are for the other threads of the host.
    CPrinterContext context;
    CBaseInfo& info = context.Info;
    const CWideString driverKey = CWideString(kGenuineDriverKeyPrefix) + driver;
    WCHAR modelId[kPathChars] = L"";
    GetDriverModelId(printer, driver, modelId);
    // A result below 1 or a missing library name ends the check before the binding or the
    // libraries are touched.
    if (info.SetPrinterInformation(printer, driver, port, modelId, nullptr, nullptr) < 1 ||
        info.ResourceName.IsEmpty() || info.BmpResName.IsEmpty()) {
        trace.Write(L"no resource or bitmap library\n");
        return kGenuineNoLibraries;
    }
    // A user of the communication binding for the whole check: the library
    // of this printer's driver when no other user holds one loaded.
    const CQbApi binding(info.PrinterName, info.DriverName, info.ModelID);
    // A negative model result goes back to the caller unchanged.
    const int model = CheckModelID(printer, info.ModelID);
    if (model < 0) {
        trace.Write(L"CheckModelID : %d\n", model);
        return model;
    }

    CResourceLibrary resources;
    CResourceLibrary bitmaps;
    if (!resources.Load(info.ResourceName) || !bitmaps.Load(info.BmpResName)) {
        trace.Write(L"libraries not loaded\n");
        return kGenuineNoLibraries;
    }
    // Declared after the libraries: the previous modules are back before
    // the libraries are freed.
    const CDefaultModulesScope modules(resources.Get(), bitmaps.Get());

    CArdelWaitDlg dialog;
    dialog.SetShowDialogs(showDialogs);
    dialog.SetPrinterFiles(info.DatFileName, driverKey);
    dialog.DoModal(printer);
    // On any error the records are left as they were.
    if (dialog.Error() != 0) {
        trace.Write(L"Error : %d\n", dialog.Error());
        return dialog.Error();
    }

    result->dwLogoError = static_cast<DWORD>(dialog.LogoError());
    result->dwWarningResult = static_cast<DWORD>(dialog.WarningResult());
    GenuineDetail record;
    record.dwCount = kZunaSlotCount;
    // The record's entry pointer is set to where the entries will lie in the caller's buffer, so
    // after the copy below it points into the caller's own detail.
    record.pEntries = reinterpret_cast<GenuineDetailEntry*>(detail + offsetof(GenuineDetail, entries));
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        record.entries[slot] = dialog.Entry(slot);
        trace.Write(L"Result idx : %d, m1 = %#x, m2 = %#x, LogoError = %s\n", slot, record.entries[slot].bInkCode,
                    record.entries[slot].bColorCode, record.entries[slot].dwLogoError ? L"Error" : L"Nomal");
    }
    CopyMemory(detail, &record, sizeof(record));
    return 0;
}

CArdelWaitDlg::CArdelWaitDlg() : CModelessDlgBase(IDD_ZUNA_CHECK) {}

CArdelWaitDlg::~CArdelWaitDlg() = default;

void CArdelWaitDlg::SetPrinterFiles(LPCWSTR dataFile, LPCWSTR driverKey)
{
    m_strDataFile = dataFile ? dataFile : L"";
    m_strDriverKey = driverKey ? driverKey : L"";
}

int CArdelWaitDlg::DoModal(LPCWSTR printer)
{
    CTraceScope trace(L"CArdelWaitDlg::DoModal");
    // Always returns 1; callers read the outcome from Error() and the other getters.
    m_nError = 0;
    m_strPrinter = printer ? printer : L"";
    Initialize();
    return 1;
}

void CArdelWaitDlg::Initialize()
{
    CTraceScope trace(L"CArdelWaitDlg::Initialize");
    if (m_strPrinter.IsEmpty()) {
        m_nError = kGenuineNoPrinter;
        return;
    }
    // Every outcome is reset so a reused dialog starts from no logo error, warning result 1 and
    // zeroed entries.
    m_nLogoError = 0;
    m_nWarningResult = 1;
    for (GenuineDetailEntry& entry : m_entries)
        entry = GenuineDetailEntry();
    m_nEnded = 0;
    m_bWindowMade = false;
    CModelessDlgBase::DoModal();
    if (EndedFromOutside()) {
        // A dialog around the check or the thread ended first: the check did
        // not run to its end, whatever it had found or the user had seen.
        trace.Write(L"ended from outside\n");
        m_nError = kGenuineCheckInterrupted;
        return;
    }
    // Without a window no warning can be shown, so dialogs are turned off and the check runs here
    // directly.
    if (!m_bWindowMade) {
        trace.Write(L"Failed to create dialog window\n");
        m_nShowDialogs = 0;
        if (!StartCheck())
            End(1);
    }
}

BOOL CArdelWaitDlg::OnInitDialog()
{
    // Set first so Initialize can tell that the window path ran the check.
    m_bWindowMade = true;
    if (!StartCheck())
        End(1);
    return TRUE;
}

BOOL CArdelWaitDlg::StartCheck()
{
    CTraceScope trace(L"CArdelWaitDlg::OnInitDialog()");
    m_nEnded = 0;
    ZunaStatusCheck status;
    if (status.CheckPrnStatus(m_strPrinter, 0) != 0) {
        m_nError = kGenuineStatusCheckFailed;
        return FALSE;
    }
    StatusBuffer buffer;
    // Only the low byte of each code is kept; without a status buffer the entries stay zero.
    if (status.GetStatusObject() && status.GetStatusObject()->GetStatusBuffer(&buffer)) {
        for (int slot = 0; slot < kZunaSlotCount; ++slot) {
            m_entries[slot].bInkCode = LOBYTE(buffer.wCartridgeInkCode[slot]);
            m_entries[slot].bColorCode = LOBYTE(buffer.wCartridgeColorCode[slot]);
        }
    }
    const int rcCode = status.GetRCCode();
    // An RC code of -1 selects all slots; a code whose mask is 0 is an error.
    const int slotMask = rcCode == -1 ? kZunaAllSlots : ZunaSlotMaskOfRcCode(rcCode);
    if (slotMask == 0) {
        trace.Write(L"RC code %#x selects no slot\n", rcCode);
        m_nError = kGenuineNoSlot;
        return FALSE;
    }
    int flags[kZunaSlotCount] = {};
    const int logoResult = status.GetLogoResult();
    // A logo result other than -1 gives the flags directly; otherwise the chip data from the
    // model's data file is read.
    if (logoResult != -1) {
        ZunaStatusCheck::CheckLOGOflagErr(logoResult, slotMask, flags);
        DispError(flags);
        return TRUE;
    }
    ZunaIIStatusCheck chips(m_strDataFile);
    if (chips.CheckComInkStatus(m_strPrinter, 1, 1) != 0) {
        m_nError = kGenuineChipCheckFailed;
        return FALSE;
    }
    DispError(chips.GetFlags());
    return TRUE;
}

void CArdelWaitDlg::DispError(const int flags[kZunaSlotCount])
{
    CTraceScope trace(L"CArdelWaitDlg::DispError");
    // When the check was already ended, its flags are not taken.
    if (m_nEnded) {
        End(1);
        return;
    }
    m_nLogoError = 0;
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        // Only a flag of 1 counts: flags 0, 1, 0, 2 give entries 0, 1, 0, 0 and a logo error of 1.
        m_entries[slot].dwLogoError = flags[slot] == 1 ? 1 : 0;
        if (flags[slot] == 1)
            m_nLogoError = 1;
    }
    m_nWarningResult = 1;
    if (!m_nLogoError) {
        trace.Write(L"Check result : all OK\n");
        End(1);
        return;
    }
    if (!m_nShowDialogs) {
        End(1);
        return;
    }
    int variant = -1;
    int helpFlag = 0;
    // The regional warning variant is used only when the data file enables it, the model settings
    // say IsNT and the nation is known; otherwise variant -1 and no help.
    if (GetPrivateProfileIntW(L"ZUNA", L"MKIWT", 0, m_strDataFile) == 1 && CurrentModelSettings().IsNT) {
        const int nation = GetNationID();
        if (nation != -1) {
            const ZunaRegionEntry& region = FindZunaRegion(nation);
            variant = region.nVariant;
            helpFlag = region.nHelp;
        }
    }
    const INT_PTR answer = ShowZunaWarning(variant, m_hWnd, helpFlag, flags, nullptr, m_strPrinter, m_strDriverKey);
    trace.Write(L"Warning result : iRet = %s\n", ZunaWarnResultName(answer));
    if (m_pRun && m_pRun->HasEnded()) {
        // The warning was ended from outside: the user answered nothing.
        End(1);
        return;
    }
    // Cancel records warning result 2; any other answer records 1.
    if (answer == IDCANCEL) {
        m_nWarningResult = 2;
        End(2);
    } else {
        m_nWarningResult = 1;
        End(1);
    }
}

void CArdelWaitDlg::End(int code)
{
    // Set even without a window, so the windowless path and DispError see the end; EndModeless is
    // called only when a window exists.
    m_nEnded = 1;
    if (m_hWnd)
        EndModeless(code);
}
