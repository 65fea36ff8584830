/*
 * Runs the chip-data check. CheckComInkStatus first runs the member status check, which supplies
 * the RC code, then hands over to the base class's InitializeAndRun. StartCheck opens the command
 * channel, starts the blocking worker and sends the first slot's "ii" request. Each
 * WM_RESULT_QBSENDREV reply is parsed into that slot's chip record, and then the next slot left in
 * m_nSlotMask is asked. When no slot is left, CheckLOGOstringErr sets the flags; End stops the
 * worker and closes the window on the success path and on every failure path.
 */
#include "ZunaIIStatusCheck.h"
#include "QbCmdChnl.h"
#include "QbStatChannel.h"
#include "SystemCalls.h"
#include "TraceScope.h"

namespace {

// The mode bits handed to SelectChannel together with the local command channel kind.
constexpr WORD kCommandModeMask = 0x0003;

} // namespace

ZunaIIStatusCheck::ZunaIIStatusCheck(LPCWSTR dataFile)
{
    if (dataFile)
        m_strDataFile = dataFile;
}

ZunaIIStatusCheck::~ZunaIIStatusCheck() = default;

int ZunaIIStatusCheck::CheckComInkStatus(LPCWSTR printer, int useRc, int allowMissingRc)
{
    CTraceScope trace(L"ZunaIIStatusCheck::CheckComInkStatus");
    // Every run resets its outcome state and drops the last channel, so a second run never sees
    // the previous RC code, slot mask or channel.
    m_nError = 0;
    m_strPrinter = printer ? printer : L"";
    m_nUseRc = useRc;
    m_nAllowMissingRc = allowMissingRc;
    m_nRequestState = 0;
    m_nRcCode = -1;
    m_nSlotMask = -1;
    m_pChannel.reset();
    // The status check runs first on its own status channel, and its status object stays in
    // m_statusCheck for GetRCCode in StartCheck. Any non-zero result returns here, before a
    // command channel is made.
    const int status = m_statusCheck.CheckPrnStatus(m_strPrinter, useRc);
    if (status != 0) {
        trace.Write(L"status check : %d\n", status);
        m_nError = status;
        return m_nError;
    }
    return InitializeAndRun(trace);
}

int ZunaIIStatusCheck::Initialize()
{
    CTraceScope trace(L"ZunaIIStatusCheck::Initialize");
    // A channel that comes out as a network one is used as it is; StartCheck checks its print
    // server later.
    const int made = MakeChannel(m_strPrinter, m_pChannel, kQbNetworkChannel);
    if (made != 0)
        return made;
    if (m_pChannel->IsNetworkChannel())
        return 0;
    // A local printer needs a selected command channel; a result other than 1, or no selected
    // entry, means none fits.
    if (m_pChannel->SelectChannel(kQbLocalCommandChannel, kCommandModeMask) != 1 || !m_pChannel->IsSelected())
        return kChipCheckNoChannel;
    // A local command channel that is in fact a network one has no tunnel.
    if (m_pChannel->SelectedEntry().wMode & kQbModeNetwork)
        return kChipCheckNoChannel;
    return 0;
}

BOOL ZunaIIStatusCheck::StartCheck()
{
    CTraceScope trace(L"ZunaIIStatusCheck::OnInitDialog");
    // Cleared before the worker starts, because OnResultCmdSendRev answers any reply that arrives
    // once this is set by ending again.
    m_nEnded = 0;
    if (!ChannelOpened(trace, L"OpenChannel", m_pChannel->OpenChannel()))
        return FALSE;
    // Only a network channel needs the print server check; any result other than 1 means the
    // tunnel is missing.
    if (m_pChannel->IsNetworkChannel() && m_pChannel->CheckPrintServer() != 1) {
        trace.Write(L"no print server with the tunnel\n");
        m_nError = kChipCheckNoChannel;
        return FALSE;
    }
    // Results are cleared before any reply can arrive, so a slot that is never asked keeps result
    // 0 and is never flagged.
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        m_replyResults[slot] = 0;
        m_flags[slot] = 0;
        ResetZunaChipInfo(m_chips[slot]);
    }
    if (!m_pChannel->StartBlockingThread(NoticeWindow(), 500, PostToCaller, CallbackValue())) {
        m_nError = kChipCheckNoReply;
        return FALSE;
    }
    Sleep(ScaledWait(kZunaStartWaitMs));

    // With useRc, the status reply's RC code picks the slots, and -1 means the reply held none.
    // allowMissingRc turns -1 into 0 (every slot); without it the check fails with
    // kChipCheckNoSlot. Without useRc, the code is 0 and all four slots are asked.
    if (m_nUseRc) {
        m_nRcCode = m_statusCheck.GetRCCode();
        if (m_nRcCode == -1) {
            if (!m_nAllowMissingRc) {
                m_nError = kChipCheckNoSlot;
                End();
                return FALSE;
            }
            m_nRcCode = 0;
        }
    } else {
        m_nRcCode = 0;
    }
    // For example, RC code 5 gives mask 0x5 (slots 0 and 2) and RC code 0 gives 0xF. RC code 0x30
    // gives 0, which RequestNextSlot turns into kChipCheckNoSlot.
    m_nSlotMask = ZunaSlotMaskOfRcCode(m_nRcCode);
    trace.Write(L"RC code : %d, slot mask : %#x\n", m_nRcCode, m_nSlotMask);
    // On failure, RequestNextSlot has already set the error and ended the check.
    if (!RequestNextSlot())
        return FALSE;
    // OnResultCmdSendRev takes replies only while the state is 1. m_nRequestCount counts the
    // requests sent for the current slot.
    m_nRequestCount = 1;
    m_nRequestState = 1;
    return TRUE;
}

bool ZunaIIStatusCheck::RequestNextSlot()
{
    // ZunaFindSlot walks the table from slot 0 to slot 3, so the lowest slot still in the mask is
    // asked first. A zero mask skips the walk.
    const ZunaSlotEntry* row = m_nSlotMask != 0 ? ZunaFindSlot(m_nSlotMask) : nullptr;
    if (!row) {
        m_nError = kChipCheckNoSlot;
        End();
        return false;
    }
    m_nCurrentSlot = row->nSlot;
    // This only sends the request; the reply comes back later as WM_RESULT_QBSENDREV.
    m_pChannel->RequestInkInfo(0, row->nRequestParam);
    return true;
}

INT_PTR ZunaIIStatusCheck::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message passes through NoteResult before dispatch, whatever its kind.
    NoteResult(message);
    switch (message) {
    case WM_RESULT_QBSTCHANNEL:
        OnResultQBStChannel();
        return TRUE;
    // Status results belong to the status check that ran earlier; here they are consumed without
    // action.
    case WM_RESULT_QBSTATUS:
        return TRUE;
    default:
        // OnChannelMessage handles only WM_RESULT_QBSENDREV and returns FALSE for every other
        // message.
        return OnChannelMessage(message, wParam, lParam);
    }
}

BOOL ZunaIIStatusCheck::OnChannelMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_RESULT_QBSENDREV)
        return FALSE;
    OnResultCmdSendRev(wParam, lParam);
    return TRUE;
}

void ZunaIIStatusCheck::OnNoResult()
{
    CTraceScope trace(L"ZunaIIStatusCheck::OnNoResult");
    trace.Write(L"no reply within the bound (slot %d)\n", m_nCurrentSlot);
    m_nError = kChipCheckNoReply;
    End();
}

void ZunaIIStatusCheck::OnResultQBStChannel()
{
    CTraceScope trace(L"ZunaIIStatusCheck::OnResultQBStChannel");
    // A status channel notice during the chip-data check ends it as a channel failure.
    m_nError = kChipCheckNoChannel;
    End();
}

void ZunaIIStatusCheck::OnResultCmdSendRev(WPARAM wParam, LPARAM lParam)
{
    CTraceScope trace(L"ZunaIIStatusCheck::OnResultCmdSendRev");
    // After End, each further reply only repeats End, so nothing more is parsed and the worker is
    // told again to stop.
    if (m_nEnded) {
        End();
        return;
    }
    // A reply for another channel handle, or one arriving without a channel, is ignored and does
    // not end the check.
    if (!m_pChannel || wParam != m_pChannel->HandleParam())
        return;
    const int sendResult = static_cast<int>(lParam);
    // A send result of 0 or less is a failed exchange.
    if (sendResult <= 0) {
        trace.Write(L"send result : %d\n", sendResult);
        m_nError = kChipCheckNoReply;
        End();
        return;
    }
    // Replies that arrive before the first request or after the last slot are ignored.
    if (m_nRequestState != 1)
        return;

    CCmdRecordHolder received;
    const CmdSendRevData& record = received.record;
    m_pChannel->GetReceiveData(&received.record);
    // The reply is written to the trace as narrow text, and as "NULL" when there is none.
    trace.Write(L"reply : %hs, length : %d\n", record.pReply ? reinterpret_cast<const char*>(record.pReply) : "NULL",
                record.nReplyLength);
    // The reply is parsed into m_chips at the current slot. The result is kept per slot, and
    // CheckLOGOstringErr only looks at a slot whose result is above 0.
    const int analyzed =
        CInkInfoDlg::AnalyzeInfomationData(record.pReply, record.nReplyLength, m_chips, m_nCurrentSlot);
    m_replyResults[m_nCurrentSlot] = analyzed;
    m_pChannel->RemoveReceiveData();

    // Only on the SNMP tunnel (a network channel whose print server type is 1) is a -1 result
    // retried. With kZunaTunnelRequests at 3, requests 1 and 2 are each followed by a new one
    // after a pause, and a third -1 ends the check with kChipCheckTunnelFailed. On other channels,
    // a -1 result simply finishes the slot.
    if (analyzed == -1 && m_pChannel->IsNetworkChannel() && m_pChannel->GetPrintServerType() == 1) {
        if (m_nRequestCount >= kZunaTunnelRequests) {
            trace.Write(L"slot %d : no usable reply after %d requests\n", m_nCurrentSlot, m_nRequestCount);
            m_nError = kChipCheckTunnelFailed;
            End();
            return;
        }
        Sleep(ScaledWait(kZunaRetryWaitMs));
        // The same slot is asked again, because its bit is still in the mask.
        if (!RequestNextSlot())
            return;
        ++m_nRequestCount;
        return;
    }

    // The slot is done.
    m_nRequestCount = 0;
    // The bit is cleared whatever the result, so outside tunnel retries each slot is asked once.
    m_nSlotMask &= ~ZunaSlotBit(m_nCurrentSlot);
    // The request is sent directly here rather than through RequestNextSlot, so an empty mask at
    // this point means the check is done, not kChipCheckNoSlot.
    const ZunaSlotEntry* next = m_nSlotMask != 0 ? ZunaFindSlot(m_nSlotMask) : nullptr;
    if (next) {
        m_nCurrentSlot = next->nSlot;
        m_pChannel->RequestInkInfo(0, next->nRequestParam);
        m_nRequestCount = 1;
        return;
    }
    // In state 2, any late reply is ignored.
    m_nRequestState = 2;
    CheckLOGOstringErr();
    End();
}

void ZunaIIStatusCheck::CheckLOGOstringErr()
{
    CTraceScope trace(L"ZunaIIStatusCheck::CheckLOGOstringErr");
    // The mask is worked out again from the RC code, because m_nSlotMask is empty by now.
    const int mask = ZunaSlotMaskOfRcCode(m_nRcCode);
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        m_flags[slot] = 0;
        // A slot with no usable reply (result 0 or less), or outside the RC code's slots, keeps
        // flag 0.
        if (m_replyResults[slot] <= 0 || !(mask & ZunaSlotBit(slot)))
            continue;
        // A format version of 0 leaves the flag at 0; otherwise, any logo text other than the two
        // genuine texts sets the flag to 1.
        if (m_chips[slot].bFormatVersion != 0)
            m_flags[slot] = IsGenuineZunaLogo(m_chips[slot].strLogo) ? 0 : 1;
        trace.Write(L"slot %d : version %d, flag %d\n", slot, m_chips[slot].bFormatVersion, m_flags[slot]);
    }
}

void ZunaIIStatusCheck::End()
{
    // Set first, so that replies still queued only repeat End.
    m_nEnded = 1;
    // Checked because each run resets m_pChannel, and a channel may not have been made yet.
    if (m_pChannel)
        m_pChannel->EndBlockingThread(1);
    EndWindow();
}
