#pragma once
// The status half of the cartridge-chip checks: reads one status reply of a
// printer over a status channel (a one-shot worker), decodes it into a
// status object and keeps it. Its callers take the RC code and the logo
// result from it; with the use-RC flag it also computes the per-slot flags
// itself (1 = the slot's cartridge failed the logo check). Built on the
// caller's stack, run once with CheckPrnStatus, read and destroyed.
#include "ChipCheckDlgBase.h"
#include "QbStatChannel.h"
#include "StatusInfo.h"
#include "WideString.h"
#include "ZunaSlots.h"
#include <memory>

class ZunaStatusCheck : public CChipCheckDlgBase
{
public:
    ZunaStatusCheck();
    // Cancels a waiting receive, ends the worker and closes the status
    // channel (CStatChannelPtr); the status object goes too.
    ~ZunaStatusCheck() override;

    // Runs the check: 0 success, else kChipCheckNoPrinter,
    // kChipCheckNoChannelObject, kChipCheckNoChannel (no status channel),
    // kChipCheckNoLibrary, kChipCheckNoStatus (also when none came within
    // the bound) or kChipCheckInterrupted.
    int CheckPrnStatus(LPCWSTR printer, int useRc);
    // The status reply's RC code and logo result; -1 without a status object
    // or when the reply holds none.
    int GetRCCode() const;
    int GetLogoResult() const;
    // The decoded status; null until one was made.
    const CPrinterStatus* GetStatusObject() const { return m_pStatus.get(); }
    // The per-slot flags of the run (all 0 unless the use-RC flag computed them).
    const int* GetFlags() const { return m_flags; }

    // Clears flags, then flag i := bit i of the logo-result test of the logo
    // result over the slots of slotMask.
    static void CheckLOGOflagErr(int logoResult, int slotMask, int flags[kZunaSlotCount]);

    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChannelMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void End() override;

protected:
    BOOL StartCheck() override;
    void OnNoResult() override;

private:
    int Initialize() override;
    void OnResultQBStChannel();
    void OnResultQBStatus(int result);

    int m_nUseRc = 0;
    int m_nState = 0; // 0 waiting for the status, 2 a status was taken
    CStatusInfo m_decoder;
    std::unique_ptr<CPrinterStatus> m_pStatus;
    CWideString m_strPrinter;
    CStatChannelPtr m_pChannel;
    int m_flags[kZunaSlotCount] = {};
};
