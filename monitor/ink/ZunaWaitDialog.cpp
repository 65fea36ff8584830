/*
 * Runs a hidden modeless dialog whose OnInitDialog performs the whole cartridge check, then maps
 * the outcome to one answer for DoModal. DoModal stores the inputs and Initialize takes today's
 * date. StartCheck reads the printer status, picks the region values and decides whether to check,
 * then gathers per-slot flags. DispErrorAndSendEXCmd turns those flags into a warning and an
 * answer. Every path through StartCheck calls End, which records the code in m_nEnded and
 * m_nEndCode; DoModal trusts that code only when End ran and the dialog was not ended from
 * outside.
 */
#include "ZunaWaitDialog.h"
#include "PrinterContext.h"
#include "BaseInfo.h"
#include "ModelSettings.h"
#include "MonitorChecks.h"
#include "ProgressMeter.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "TraceScope.h"
#include "ZunaIIStatusCheck.h"
#include "ZunaStatusCheck.h"
#include "ZunaWarnDlg.h"

const wchar_t kZunaLastCheckValue[] = L"ZunaLastCheck";

CZunaWaitDialog::CZunaWaitDialog(HWND parent) : CModelessDlgBase(IDD_ZUNA_CHECK), m_hParent(parent) {}

CZunaWaitDialog::~CZunaWaitDialog() = default;

int CZunaWaitDialog::DoModal(LPCWSTR printer, LPCWSTR dataFile, CProgressMeter* meter)
{
    CTraceScope trace(L"CZunaWaitDialog::DoModal");
    m_strPrinter = printer ? printer : L"";
    m_strDataFile = dataFile ? dataFile : L"";
    m_pMeter = meter;
    trace.Write(L"csPrinterName = %s, csInfoFileName = %s\n", static_cast<LPCWSTR>(m_strPrinter),
                static_cast<LPCWSTR>(m_strDataFile));
    // Reset before each run so that a run that never reaches End answers 16 rather than a code
    // left by an earlier run.
    m_nEnded = 0;
    m_nEndCode = kZunaWarnJobChanged;
    // A null meter or an empty printer name answers 16 before any window is created.
    if (!m_pMeter || !Initialize())
        return kZunaWarnJobChanged;
    // The check runs inside this call, from OnInitDialog, and ends the window through End.
    const INT_PTR result = CModelessDlgBase::DoModal();
    // A dialog ended from outside (the status window or the thread ended
    // first) decided nothing, whatever its warning answered meanwhile.
    if (result == -1 || EndedFromOutside() || !m_nEnded)
        return kZunaWarnJobChanged;
    return m_nEndCode;
}

BOOL CZunaWaitDialog::Initialize()
{
    CTraceScope trace(L"CZunaWaitDialog::Initialize");
    if (m_strPrinter.IsEmpty())
        return FALSE;
    m_today = GetZunaCheckDate();
    trace.Write(L"Year = %d, Month = %d, Day = %d\n", m_today.nYear, m_today.nMonth, m_today.nDay);
    return TRUE;
}

BOOL CZunaWaitDialog::OnInitDialog()
{
    // StartCheck's result is ignored: each of its paths has already called End, so the dialog is
    // ending either way.
    StartCheck();
    return TRUE;
}

INT_PTR CZunaWaitDialog::OnClose()
{
    End(kZunaWarnJobChanged);
    return TRUE;
}

bool CZunaWaitDialog::ReminderSaysCheck()
{
    CWideString text;
    // Without a per-user key the text stays empty and the reminder rule is asked with no stored
    // date (null).
    if (!CurrentBaseInfo().CurrentUserKey.IsEmpty()) {
        CRegistryKey key(HKEY_CURRENT_USER, CurrentBaseInfo().CurrentUserKey, false, KEY_READ);
        if (key.IsOpen())
            text = key.QueryString(kZunaLastCheckValue, L"");
    }
    // Parsed unconditionally, but only passed on when a value was actually read.
    const ZunaDate stored = ParseZunaDate(text);
    return ZunaReminderDue(m_nReminder, m_today, text.IsEmpty() ? nullptr : &stored);
}

bool CZunaWaitDialog::RunChipCheck(CTraceScope& trace, int useRc, int flags[kZunaSlotCount])
{
    ZunaIIStatusCheck chips(m_strDataFile);
    // useRc is forwarded as given (0 on the regional path, 1 on the RC-code path); a nonzero error
    // ends the dialog with 16.
    const int error = chips.CheckComInkStatus(m_strPrinter, useRc, 0);
    if (error != 0) {
        trace.Write(L"Error ZunaIIStatusCheck : %d\n", error);
        End(kZunaWarnJobChanged);
        return false;
    }
    for (int slot = 0; slot < kZunaSlotCount; ++slot)
        flags[slot] = chips.GetFlags()[slot];
    return true;
}

BOOL CZunaWaitDialog::StartCheck()
{
    // The scope carries the OnInitDialog name because this is the body of that handler.
    CTraceScope trace(L"CZunaWaitDialog::OnInitDialog()");
    m_nEnded = 0;
    // Checked first: if the job no longer waits, nothing is read from the printer and the answer
    // is 16.
    if (!m_pMeter->GetWaitReason(nullptr)) {
        trace.Write(L"the job no longer waits\n");
        End(kZunaWarnJobChanged);
        return FALSE;
    }
    // Regional warnings are on only when the data file's ZUNA section has MKIWT exactly 1; any
    // other value, or no entry, means off.
    m_bMkiwt = GetPrivateProfileIntW(L"ZUNA", L"MKIWT", 0, m_strDataFile) == 1;
    trace.Write(m_bMkiwt ? L"MKIWT On\n" : L"MKIWT Off\n");

    ZunaStatusCheck status;
    if (status.CheckPrnStatus(m_strPrinter, 0) != 0) {
        End(kZunaWarnJobChanged);
        return FALSE;
    }
    const int rcCode = status.GetRCCode();
    const int logoResult = status.GetLogoResult();
    int flags[kZunaSlotCount] = {};

    bool regional = false;
    // Only this branch consults a country; with MKIWT on but not NT, no region row is looked up
    // and no reminder is consulted.
    if (m_bMkiwt && CurrentModelSettings().IsNT) {
        const int nation = GetNationID();
        trace.Write(L"GeoID = %#x\n", nation);
        // An unknown country leaves regional false, so the run falls through to the RC-code path
        // below with the row values -1, -1 and 0.
        if (nation == -1) {
            m_nVariant = -1;
            m_nReminder = -1;
            m_nHelp = 0;
        } else {
            regional = true;
            const ZunaRegionEntry& region = FindZunaRegion(nation);
            m_nVariant = region.nVariant;
            m_nReminder = region.nReminder;
            m_nHelp = region.nHelp;
            // A cartridge the printer asks about is checked at once; else
            // only when the country's reminder is due.
            const bool asked = rcCode != -1 && ZunaSlotMaskOfRcCode(rcCode) != 0;
            if (!asked && !ReminderSaysCheck()) {
                trace.Write(L"no reminder due\n");
                End(kZunaWarnJobChanged);
                return FALSE;
            }
        }
    } else if (m_bMkiwt) {
        regional = true;
    }

    // Regional path: a valid logo result supplies every slot's flag directly; otherwise the chip
    // data is read without the RC code's slots (useRc 0).
    if (regional) {
        // Every slot: the status check's own flags, else every chip's data.
        if (logoResult != -1) {
            for (int slot = 0; slot < kZunaSlotCount; ++slot)
                flags[slot] = status.GetFlags()[slot];
        } else if (!RunChipCheck(trace, 0, flags)) {
            return FALSE;
        }
        DispErrorAndSendEXCmd(flags);
        return TRUE;
    }

    // Without the regional warnings the RC code names the slots to check.
    if (rcCode == -1) {
        trace.Write(L"no RC code\n");
        End(kZunaWarnJobChanged);
        return FALSE;
    }
    const int slotMask = ZunaSlotMaskOfRcCode(rcCode);
    // CheckLOGOflagErr fills flags only for the slots in slotMask; the others keep their zero from
    // initialisation.
    if (logoResult != -1)
        ZunaStatusCheck::CheckLOGOflagErr(logoResult, slotMask, flags);
    else if (!RunChipCheck(trace, 1, flags))
        return FALSE;
    DispErrorAndSendEXCmd(flags);
    return TRUE;
}

void CZunaWaitDialog::DispErrorAndSendEXCmd(const int flags[kZunaSlotCount])
{
    CTraceScope trace(L"CZunaWaitDialog::DispErrorAndSendEXCmd");
    // StartCheck cleared m_nEnded, so this only triggers if something ended the dialog in between;
    // the answer is then 16.
    if (m_nEnded) {
        End(kZunaWarnJobChanged);
        return;
    }
    bool flagged = false;
    // Only a flag exactly 1 counts: flags {0, 2, 0, 0} show no warning and answer IDOK.
    for (int slot = 0; slot < kZunaSlotCount; ++slot)
        flagged = flagged || flags[slot] == 1;
    if (!flagged) {
        trace.Write(L"Check result : all OK\n");
        End(IDOK);
        return;
    }
    // The status window is handed on as the warning's notify window.
    const INT_PTR result =
        ShowZunaWarning(m_nVariant, m_hParent, m_nHelp, flags, m_pMeter, m_strPrinter, CurrentBaseInfo().IkwDriverKey);
    trace.Write(L"Warning result : iRet = %s\n", ZunaWarnResultName(result));
    if (m_pRun && m_pRun->HasEnded()) {
        // Ended from outside while the warning was open: nothing is stored.
        End(kZunaWarnJobChanged);
        return;
    }
    // 16 and IDCANCEL pass through unchanged; only IDOK stores today; any other value, such as -1,
    // becomes 16.
    if (result == kZunaWarnJobChanged || result == IDCANCEL) {
        End(static_cast<int>(result));
    } else if (result == IDOK) {
        StoreToday();
        End(IDOK);
    } else {
        End(kZunaWarnJobChanged);
    }
}

void CZunaWaitDialog::StoreToday()
{
    CTraceScope trace(L"CZunaWaitDialog::StoreToday");
    // Losing the date loses no answer.
    if (CurrentBaseInfo().CurrentUserKey.IsEmpty()) {
        trace.Write(L"no per-user key : ZunaLastCheck not stored\n");
        return;
    }
    CRegistryKey key(HKEY_CURRENT_USER, CurrentBaseInfo().CurrentUserKey, false, KEY_ALL_ACCESS);
    // A failed open or write is only traced and does not change the answer.
    if (!key.IsOpen() || !key.SetString(kZunaLastCheckValue, FormatZunaDate(m_today)))
        trace.Write(L"ZunaLastCheck not stored\n");
}

void CZunaWaitDialog::End(int code)
{
    // The code is recorded even without a window; EndModeless runs only when the window exists.
    m_nEnded = 1;
    m_nEndCode = code;
    if (m_hWnd)
        EndModeless(code);
}
