// The status window while its printer's status stays the same, against the
// simulated printer at the test setting's short polling period: the ink
// meters do not paint again, no text is set again and the pictures' timer
// ticks only while a tick changes what is shown; a changed level still shows
// at the next poll.
#include "Detail.h"
#include "DetailTestSupport.h"
#include "InkMeter.h"
#include "QbStatChannel.h"
#include "ResourceIds.h"
#include <gtest/gtest.h>

namespace {

class DetailQuietTest : public CDetailSuite
{
protected:
    static void SetUpTestSuite() { InstallDriver(L"DetailQuiet"); }
    static void TearDownTestSuite() { RemoveDriver(); }
};

const int kMeters[] = {IDC_INK_METER_0, IDC_INK_METER_1, IDC_INK_METER_2, IDC_INK_METER_3};
// The pictures' timer (CAnimBitmap::kTimerId) and its period: not shortened
// by the test setting.
const WPARAM kPictureTimer = 20;
const DWORD kPicturePeriod = 500;

// What the four meters painted of their own accord.
int MeterPaints(CWindowProbe& probe, const CMessageTally& tally)
{
    int paints = 0;
    for (int meter : kMeters)
        paints += tally.OwnPaints(probe.Item(meter));
    return paints;
}

// The window itself or one of its controls.
bool IsOf(HWND window, HWND control)
{
    return control == window || GetParent(control) == window;
}

int MeterLevel(HWND meter)
{
    const InkMeterState* state = InkMeterStateOf(meter);
    return state ? InkMeterLevel(*state, state->nSelected) : -1;
}

// The level of the window's current status for slot k (-1 without one).
int StatusLevel(CDetail& window, int k)
{
    StatusBuffer buffer;
    const CPrinterStatus* status = window.CurrentStatus();
    return status && status->GetStatusBuffer(&buffer) ? buffer.bInkLevel[k] : -1;
}

// Paints what waits to be painted, so that a count starts from a window
// that shows everything it has.
void PaintPending(HWND dialog)
{
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Lets the window poll: at least the status results and the time given.
bool PumpPolls(CWindowProbe& probe, const CMessageTally& tally, int polls, DWORD atLeastMs)
{
    const DWORD start = GetTickCount();
    return probe.WaitFor(
        [&] { return tally.Count(WM_RESULT_QBSTATUS) >= polls && GetTickCount() - start >= atLeastMs; }, 10000);
}

TEST_F(DetailQuietTest, AnUnchangedStatusRepaintsNoMeterSetsNoTextAndRunsNoPictureTimer)
{
    DetailReply idle;
    SetScenario({idle});
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-quiet", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 1));
        HWND dialog = probe.Window();
        HWND yellow = probe.Item(IDC_INK_METER_2);
        // After each message the meter shows the level of the status the
        // window has: a new level shows at the poll that brought it.
        int behind = 0;
        const CAfterEachMessage look([&] {
            const int level = StatusLevel(window, 2);
            if (level >= 0 && level != MeterLevel(yellow))
                ++behind;
        });
        probe.Pump(300);
        PaintPending(dialog);
        {
            // Several polls and more than two periods of the pictures' timer.
            CMessageTally tally;
            ASSERT_TRUE(tally.Installed());
            ASSERT_TRUE(PumpPolls(probe, tally, 6, 3 * kPicturePeriod));
            EXPECT_EQ(0, MeterPaints(probe, tally)) << "the meters paint again although their levels stayed";
            EXPECT_EQ(0, tally.Count(WM_SETTEXT, [&](HWND w, WPARAM) { return IsOf(dialog, w); }))
                << "texts are set again although they stayed";
            EXPECT_EQ(0, tally.Count(WM_TIMER, [](HWND, WPARAM id) { return id == kPictureTimer; }))
                << "a picture's timer runs while no picture changes";
        }
        EXPECT_EQ(50, MeterLevel(yellow));

        // Yellow drops: the poll that reads it shows it.
        DetailReply lower;
        lower.inks[2].level = 20;
        CMessageTally tally;
        SetScenario({lower});
        ASSERT_TRUE(probe.WaitFor([&] { return MeterLevel(yellow) == 20; }, 5000));
        EXPECT_EQ(0, behind) << "a meter showed an older level than the window's status";
        PaintPending(dialog);
        EXPECT_GE(tally.CountFor(WM_PAINT, yellow), 1) << "the changed meter paints";
        for (int meter : {IDC_INK_METER_0, IDC_INK_METER_1, IDC_INK_METER_3})
            EXPECT_EQ(0, tally.OwnPaints(probe.Item(meter))) << meter << ": unchanged";
        probe.Screenshot();
        SendMessageW(dialog, WM_ENDSESSION, TRUE, 0);
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
}

TEST_F(DetailQuietTest, ABlinkingPictureKeepsItsTimerWhileTheRestStaysQuiet)
{
    // Paper out: the status picture blinks its icon; a window the user opened
    // stays.
    DetailReply paperOut;
    paperOut.status = 0;
    paperOut.error = 6;
    SetScenario({paperOut});
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-quiet-blink", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 5));
        probe.Pump(300);
        HWND dialog = probe.Window();
        PaintPending(dialog);
        HWND picture = probe.Item(IDC_STATUS_PICTURE);
        CMessageTally tally;
        ASSERT_TRUE(PumpPolls(probe, tally, 6, 4 * kPicturePeriod));
        EXPECT_GE(tally.Count(WM_TIMER, [&](HWND w, WPARAM id) { return w == picture && id == kPictureTimer; }), 2)
            << "the blinking icon changes the picture at each tick";
        EXPECT_GE(tally.CountFor(WM_PAINT, picture), 2);
        EXPECT_EQ(0, tally.Count(WM_TIMER, [&](HWND w, WPARAM id) { return w != picture && id == kPictureTimer; }))
            << "only the blinking picture ticks";
        EXPECT_EQ(0, MeterPaints(probe, tally));
        EXPECT_EQ(0, tally.Count(WM_SETTEXT, [&](HWND w, WPARAM) { return IsOf(dialog, w); }));
        SendMessageW(dialog, WM_ENDSESSION, TRUE, 0);
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
}

} // namespace
