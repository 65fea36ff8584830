/*
 * Runs the status check. CheckPrnStatus resets the run's state and hands over to the base class's
 * InitializeAndRun; Initialize makes the status channel, and StartCheck opens it and starts the
 * status worker. The worker's WM_RESULT_QBSTATUS is handled by OnResultQBStatus, which decodes the
 * reply into m_pStatus and, when a logo result is present, fills m_flags. Every outcome in
 * OnResultQBStatus, success or failure, passes through End, which sets m_nEnded and stops the
 * worker.
 */
#include "ZunaStatusCheck.h"
#include "QbCmdChnl.h"
#include "QbStatChannel.h"
#include "TraceScope.h"

ZunaStatusCheck::ZunaStatusCheck() = default;

ZunaStatusCheck::~ZunaStatusCheck() = default;

int ZunaStatusCheck::GetRCCode() const
{
    StatusBuffer buffer;
    // A fresh buffer is read on each call; the result is -1 without a status object or when
    // GetStatusBuffer fails.
    return m_pStatus && m_pStatus->GetStatusBuffer(&buffer) ? buffer.nRcCode : -1;
}

int ZunaStatusCheck::GetLogoResult() const
{
    StatusBuffer buffer;
    return m_pStatus && m_pStatus->GetStatusBuffer(&buffer) ? buffer.nLogoResult : -1;
}

void ZunaStatusCheck::CheckLOGOflagErr(int logoResult, int slotMask, int flags[kZunaSlotCount])
{
    CTraceScope trace(L"ZunaWrDlg::CheckLOGOflagErr");
    const int outcome = ZunaLogoOutcome(logoResult, slotMask);
    // Each flag is set to 0 or 1 from its bit, overwriting whatever it held.
    for (int slot = 0; slot < kZunaSlotCount; ++slot)
        flags[slot] = (outcome >> slot) & 1;
    trace.Write(L"logo result %#x, slot mask %#x : flags %d %d %d %d\n", logoResult, slotMask, flags[0], flags[1],
                flags[2], flags[3]);
}

int ZunaStatusCheck::CheckPrnStatus(LPCWSTR printer, int useRc)
{
    CTraceScope trace(L"ZunaStatusCheck::CheckPrnStatus");
    m_nError = 0;
    m_strPrinter = printer ? printer : L"";
    m_nUseRc = useRc;
    m_nState = 0;
    // Flags are cleared first, so a run that never computes them reports all 0.
    for (int& flag : m_flags)
        flag = 0;
    // The previous run's status object is dropped, so GetRCCode gives -1 until a new status is
    // decoded.
    m_pStatus.reset();
    m_pChannel.reset();
    return InitializeAndRun(trace);
}

int ZunaStatusCheck::Initialize()
{
    CTraceScope trace(L"ZunaStatusCheck::Initialize");
    return MakeChannel(m_strPrinter, m_pChannel);
}

BOOL ZunaStatusCheck::StartCheck()
{
    CTraceScope trace(L"ZunaStatusCheck::OnInitDialog");
    m_nEnded = 0;
    if (!ChannelOpened(trace, L"OpenStatusChannel", m_pChannel->OpenStatusChannel()))
        return FALSE;
    if (!m_pChannel->StartStatusThread(NoticeWindow(), PostToCaller, CallbackValue())) {
        m_nError = kChipCheckNoStatus;
        return FALSE;
    }
    return TRUE;
}

INT_PTR ZunaStatusCheck::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    NoteResult(message);
    if (message == WM_RESULT_QBSENDREV)
        return TRUE;
    return OnChannelMessage(message, wParam, lParam);
}

BOOL ZunaStatusCheck::OnChannelMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_RESULT_QBSTCHANNEL:
        OnResultQBStChannel();
        return TRUE;
    case WM_RESULT_QBSTATUS:
        // wParam carries the worker's result, cast through INT_PTR to int so that a negative
        // result stays negative.
        OnResultQBStatus(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return TRUE;
    default:
        return FALSE;
    }
}

void ZunaStatusCheck::OnNoResult()
{
    CTraceScope trace(L"ZunaStatusCheck::OnNoResult");
    trace.Write(L"no status within the bound\n");
    m_nError = kChipCheckNoStatus;
    End();
}

void ZunaStatusCheck::OnResultQBStChannel()
{
    CTraceScope trace(L"ZunaStatusCheck::OnResultQBStChannel");
    m_nError = kChipCheckNoChannel;
    End();
}

void ZunaStatusCheck::OnResultQBStatus(int result)
{
    CTraceScope trace(L"ZunaStatusCheck::OnResultQBStatus");
    // After End, any further status only repeats End.
    if (m_nEnded) {
        End();
        return;
    }
    // Only the first status that passes the length test is taken.
    if (m_nState != 0)
        return;
    trace.Write(L"result : %d\n", result);
    if (result <= 0) {
        m_nError = kChipCheckNoStatus;
        End();
        return;
    }
    const BYTE* reply = m_pChannel->Reply();
    const int length = m_pChannel->ReplyLength();
    // A reply of 10 bytes or fewer counts as no status.
    if (!reply || length <= 10) {
        m_nError = kChipCheckNoStatus;
        End();
        return;
    }
    // Set before decoding, so a second status is ignored even when decoding below fails.
    m_nState = 2;
    const bool selected = m_pChannel->IsSelected();
    const DWORD channel = selected ? m_pChannel->SelectedEntry().dwChannel : 0;
    // The selected entry's channel number and network mode go to the decoder; with no selected
    // entry they are 0 and FALSE.
    const BOOL network = selected && (m_pChannel->SelectedEntry().wMode & kQbModeNetwork) ? TRUE : FALSE;
    m_pStatus.reset(m_decoder.CreateStatusObject(channel, reply, length, 0, network, 0));
    if (!m_pStatus) {
        m_nError = kChipCheckNoStatus;
        End();
        return;
    }
    StatusBuffer buffer;
    // The reply must report exactly four inks, one per slot. When the object has no buffer at all,
    // the trace shows ink count -1.
    if (!m_pStatus->GetStatusBuffer(&buffer) || buffer.bInkCount != kZunaSlotCount) {
        trace.Write(L"ink count : %d\n", m_pStatus->HasStatusBuffer() ? buffer.bInkCount : -1);
        m_nError = kChipCheckNoStatus;
        End();
        return;
    }
    trace.Write(L"RC code : %d, logo result : %d\n", buffer.nRcCode, buffer.nLogoResult);
    // With no logo result, the run succeeds and all flags stay 0.
    if (buffer.nLogoResult == -1) {
        End();
        return;
    }
    // With useRc, a missing RC code leaves the flags at 0, and otherwise only the code's slots can
    // be flagged. For example, RC code 2 with logo result 0x3 gives flags 0 1 0 0. Without useRc,
    // all four slots are tested.
    if (m_nUseRc) {
        if (buffer.nRcCode != -1)
            CheckLOGOflagErr(buffer.nLogoResult, ZunaSlotMaskOfRcCode(buffer.nRcCode), m_flags);
    } else {
        CheckLOGOflagErr(buffer.nLogoResult, kZunaAllSlots, m_flags);
    }
    End();
}

void ZunaStatusCheck::End()
{
    m_nEnded = 1;
    // On the caller's thread in either way of running: the worker is joined
    // (within its bound) before the dialog ends.
    if (m_pChannel)
        m_pChannel->EndStatusThread(1);
    EndWindow();
}
