#pragma once
// The chip-data half of the cartridge-chip checks, for printers whose status
// reply carries no logo result: runs its own ZunaStatusCheck first (for the
// RC code), then asks each selected slot's chip for its data ("ii" over a
// command channel, one slot after the other), parses each reply and finally
// tests each slot's logo text. A slot whose chip does not answer usably is
// never flagged. Built on the caller's stack, run once with
// CheckComInkStatus, read and destroyed.
#include "InkInfoDlg.h"
#include "QbCmdChnl.h"
#include "ZunaStatusCheck.h"

// The SNMP tunnel's wait before a chip-data request is sent again.
constexpr DWORD kZunaRetryWaitMs = 1500;
// The wait after the command worker started, before the first request.
constexpr DWORD kZunaStartWaitMs = 800;
// Requests for one slot on the SNMP tunnel before the check gives up.
constexpr int kZunaTunnelRequests = 3;

class ZunaIIStatusCheck : public CChipCheckDlgBase
{
public:
    // dataFile: the model data file path (kept).
    explicit ZunaIIStatusCheck(LPCWSTR dataFile = nullptr);
    // Cancels a waiting receive, ends the worker and closes the command
    // channel; then the member status check goes.
    ~ZunaIIStatusCheck() override;

    // Runs the check: 0 success, else the status check's failure,
    // kChipCheckNoPrinter, kChipCheckNoChannelObject, kChipCheckNoChannel (no
    // suitable channel, or a network printer without the tunnel),
    // kChipCheckNoLibrary, kChipCheckNoSlot, kChipCheckNoReply (the worker
    // cannot be started, a reply failed or none came within the bound),
    // kChipCheckTunnelFailed or kChipCheckInterrupted. With
    // useRc only the RC code's slots are asked; allowMissingRc then lets a
    // reply without RC code mean every slot (else it gives -64).
    int CheckComInkStatus(LPCWSTR printer, int useRc, int allowMissingRc);

    const int* GetFlags() const { return m_flags; }
    const ZunaChipInfo& GetChipInfo(int slot) const { return m_chips[slot & 3]; }
    // AnalyzeInfomationData's result for a slot's reply (0: none was taken).
    int GetReplyResult(int slot) const { return m_replyResults[slot & 3]; }
    const ZunaStatusCheck& GetStatusCheck() const { return m_statusCheck; }
    int GetRCCode() const { return m_nRcCode; }

    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChannelMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void End() override;

protected:
    BOOL StartCheck() override;
    void OnNoResult() override;

private:
    int Initialize() override;
    void OnResultQBStChannel();
    void OnResultCmdSendRev(WPARAM wParam, LPARAM lParam);
    // Sends the request of the first slot still in the slot mask: false (the
    // error kChipCheckNoSlot set and the check ended) when none is left.
    bool RequestNextSlot();
    void CheckLOGOstringErr();

    ZunaStatusCheck m_statusCheck;
    CWideString m_strDataFile;
    int m_nUseRc = 0;
    int m_nAllowMissingRc = 0;
    int m_nRequestState = 0; // 0 none sent, 1 requests under way, 2 all replies taken
    CWideString m_strPrinter;
    // Declared after the status check: the command channel is ended and
    // closed first.
    CCmdChannelPtr m_pChannel;
    int m_nRcCode = -1;
    int m_nCurrentSlot = 0;
    int m_nSlotMask = -1; // slots still to be asked
    int m_flags[kZunaSlotCount] = {};
    ZunaChipInfo m_chips[kZunaSlotCount];
    int m_replyResults[kZunaSlotCount] = {};
    int m_nRequestCount = 0;
};
