#pragma once
// The job-wait cartridge check: when a print job waits because the printer
// asks for a cartridge-chip check (wait reason 1 of the progress meter), the
// status window runs this hidden dialog. It reads the chip state, decides by
// the user's country (ZunaRegion.h) whether to warn now, shows the
// non-genuine warning in the country's variant, remembers the day a warning
// was accepted ("ZunaLastCheck" under the printer's per-user key) and gives
// the status window one answer: IDCANCEL cancel the job, IDOK go on,
// kZunaWarnJobChanged (16) do nothing. Every failure answers 16.
#include "ModelessDlgBase.h"
#include "WideString.h"
#include "ZunaRegion.h"
#include "ZunaSlots.h"

class CProgressMeter;
class CTraceScope;

// The per-user value of the day the user last accepted a warning.
extern const wchar_t kZunaLastCheckValue[]; // "ZunaLastCheck"

class CZunaWaitDialog : public CModelessDlgBase
{
public:
    // parent: the status window, the warning's window to notify (not owned).
    explicit CZunaWaitDialog(HWND parent);
    ~CZunaWaitDialog() override;

    // printer: CBaseInfo's printer; dataFile: the model data file; meter: the
    // status window's (not owned). 16 without a meter, for an empty printer
    // name or when the dialog cannot be created; otherwise the answer.
    int DoModal(LPCWSTR printer, LPCWSTR dataFile, CProgressMeter* meter);

    // What the last run decided (for traces and tests): the region row's
    // values (-1, -1, 0 when none applied), whether the model enables the
    // regional warnings, and the date taken as today.
    int WarningVariant() const { return m_nVariant; }
    int ReminderType() const { return m_nReminder; }
    int HelpFlag() const { return m_nHelp; }
    bool RegionalWarnings() const { return m_bMkiwt != 0; }
    const ZunaDate& Today() const { return m_today; }

private:
    BOOL Initialize();
    // Runs the check (answers TRUE whatever it found).
    BOOL OnInitDialog() override;
    // Ends with 16 (the job changed).
    INT_PTR OnClose() override;
    // The check; false when it ended the dialog.
    BOOL StartCheck();
    // The reminder rule over the stored day of the last accepted warning.
    bool ReminderSaysCheck();
    // The chip-data check (with or without the RC code's slots); false, the
    // dialog ended with 16, when it failed.
    bool RunChipCheck(CTraceScope& trace, int useRc, int flags[kZunaSlotCount]);
    void DispErrorAndSendEXCmd(const int flags[kZunaSlotCount]);
    void StoreToday();
    void End(int code);

    HWND m_hParent;                     // not owned
    CProgressMeter* m_pMeter = nullptr; // not owned
    int m_nEnded = 0;
    int m_nEndCode = 0;
    CWideString m_strPrinter;
    CWideString m_strDataFile;
    int m_bMkiwt = 0;
    ZunaDate m_today = {0, 0, 0};
    int m_nVariant = -1;
    int m_nReminder = -1;
    int m_nHelp = 0;
};
