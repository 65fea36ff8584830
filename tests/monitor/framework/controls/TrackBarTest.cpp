// The track bar: its layout as a table (ranges, widths, the small layout),
// and live track bars in a dialog of the stand-in language library driven
// by commands, keys and the mouse, reporting to the dialog.
#include "ControlTestSupport.h"
#include "ResourceIds.h"
#include "TrackBar.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row of the layout table: the client size and maximum given to the layout, and the numbers it
// is expected to produce. The row's name becomes the test's name.
struct LayoutCase
{
    const char* name;
    int clientWidth;
    int clientHeight;
    int maximum;
    bool compressed;
    int perStep; // pixels per step, or positions per pixel when compressed
    // Compared index by index with state.anPeriod. A zero stands for an unused slot in every row.
    int periods[3];
    // The x of the maximum falls this many pixels short of the usable end.
    int remainder;
    int positions[3]; // positions whose x is checked
    int xs[3];
};

// Empty fixture; it only supplies LayoutCase as the parameter type.
class TrackBarLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// First compares the table's exact numbers. Then, for the same state, it checks the end points,
// that x never goes back as positions rise, and that pixel-to-position lookup lands on a position
// drawn at that pixel.
TEST_P(TrackBarLayoutTest, SpreadsTheRangeOverTheWidth)
{
    const LayoutCase& row = GetParam();
    // A zeroed state goes into the init, which picks the normal or the small layout from the
    // client height. 40 gives the normal layout and 20 the small one.
    TrackBarState state = {};
    TrackBarInitState(state, row.clientHeight);
    // Set after the init, which leaves a fresh state at maximum 1.
    state.nMaximum = row.maximum;
    // In TwoPeriodsAndALastPixel, 37 steps of 2 pixels give 74. One extra pixel at every 2nd
    // position (18) and at every 5th (7) makes 99. The remainder of 1 puts the maximum at 12 + 100
    // - 1 = 111, and position 5 at 12 + 10 + 2 + 1 = 25.
    TrackBarLayout(state, row.clientWidth);
    // bCompressed is an integer flag, so it is reduced to bool before comparing.
    EXPECT_EQ(row.compressed, state.bCompressed != 0);
    EXPECT_EQ(row.perStep, state.nPixelsPerStep);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row.periods[i], state.anPeriod[i]) << "period " << i;
    EXPECT_EQ(row.remainder, state.nRemainder);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row.xs[i], TrackBarPositionX(state, row.positions[i])) << "position " << row.positions[i];

    // Every position from the left margin to the usable end, never back.
    EXPECT_EQ(state.nLeftMargin, TrackBarPositionX(state, 0));
    // With remainder 0 the maximum sits exactly at the usable end. In Range30Width100 that is 12 +
    // 100 = 112.
    EXPECT_EQ(state.nLeftMargin + state.nUsableWidth - state.nRemainder, TrackBarPositionX(state, state.nMaximum));
    // Non-decreasing rather than increasing: compressed rows put several positions on one pixel,
    // and a zero per-step value leaves every position at the left margin. ASSERT stops at the
    // first pair out of order.
    for (int i = 1; i <= state.nMaximum; ++i)
        ASSERT_LE(TrackBarPositionX(state, i - 1), TrackBarPositionX(state, i)) << i;
    // Pixel to position finds a position drawn at that pixel, from anywhere.
    for (int from : {0, state.nMaximum / 2, state.nMaximum}) {
        // The lookup is run with the current position at the minimum, the middle and the maximum.
        state.nPosition = from;
        // The stride keeps about forty samples. For maximum 1000 it is 26; for maximum 30 it is 1,
        // so every position is tried.
        for (int i = 0; i <= state.nMaximum; i += 1 + state.nMaximum / 40) {
            const int x = TrackBarPositionX(state, i);
            // Compares pixels, not positions. In MorePositionsThanPixels four positions share a
            // pixel, so any of them is a right answer.
            ASSERT_EQ(x, TrackBarPositionX(state, TrackBarPositionAt(state, x))) << "from " << from << " to " << i;
        }
    }
}

// Normal layout: thumb 14, margins 12 and 10, so the usable width is the
// client width less 24.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TrackBarLayoutTest,
    ::testing::Values(
        LayoutCase{"Range30Width100", 124, 40, 30, false, 3, {3, 0, 0}, 0, {1, 3, 30}, {15, 22, 112}},
        LayoutCase{"WidthMultipleOfTheRange", 124, 40, 50, false, 2, {0, 0, 0}, 0, {1, 25, 50}, {14, 62, 112}},
        LayoutCase{"RangeZeroToOne", 124, 40, 1, false, 100, {0, 0, 0}, 0, {0, 1, 1}, {12, 112, 112}},
        LayoutCase{"TwoPeriodsAndALastPixel", 124, 40, 37, false, 2, {2, 5, 0}, 1, {2, 5, 37}, {17, 25, 111}},
        LayoutCase{"SinglePixelLeftOver", 55, 40, 30, false, 1, {0, 0, 0}, 1, {1, 15, 30}, {13, 27, 42}},
        LayoutCase{"MorePositionsThanPixels", 324, 40, 1000, true, 4, {20, 0, 0}, 0, {3, 20, 1000}, {12, 18, 312}},
        LayoutCase{"NarrowerThanThumbAndMargins", 20, 40, 30, false, 0, {0, 0, 0}, 0, {0, 15, 30}, {12, 12, 12}},
        LayoutCase{"SmallLayout", 114, 20, 10, false, 10, {0, 0, 0}, 0, {0, 5, 10}, {7, 57, 107}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The small layout applies up to a client height of 22. Height 23 already gets the normal thumb
// and base line.
TEST(TrackBarLayoutTest, SmallLayoutUpTo22Pixels)
{
    TrackBarState state = {};
    TrackBarInitState(state, 22);
    EXPECT_EQ(7, state.nBaseY);
    EXPECT_EQ(8, state.nThumbWidth);
    EXPECT_EQ(6, state.nRightMargin);
    EXPECT_EQ(7, state.nLeftMargin);
    EXPECT_EQ(2, state.anReduction[0]);
    EXPECT_EQ(3, state.anReduction[1]);
    EXPECT_EQ(4, state.anReduction[2]);
    // Reset so no value from the small layout survives into the second init.
    state = {};
    TrackBarInitState(state, 23);
    EXPECT_EQ(10, state.nBaseY);
    EXPECT_EQ(14, state.nThumbWidth);
    EXPECT_EQ(0, state.anReduction[2]);
    EXPECT_EQ(1, state.nMaximum);
    EXPECT_EQ(1, state.nPageStep);
    EXPECT_EQ(1, state.nTickFrequency);
    // The thumb starts at the left margin, which is the x of position 0.
    EXPECT_EQ(12, state.nThumbX);
}

// One WM_HSCROLL the dialog received, with its parameters as they arrived.
struct Scroll
{
    WPARAM wParam;
    LPARAM lParam;
};

// Runs the track bar dialog and records, through the dialog's handler, every scroll notice and
// every time the dialog lost activation.
class TrackBarWindowTest : public CControlDialogTest
{
protected:
    TrackBarWindowTest() : CControlDialogTest(IDD_CTT_TRACKBARS) {}

    void SetUp() override
    {
        CControlDialogTest::SetUp();
        // WM_HSCROLL is recorded and reported handled. A deactivation is counted for WhileActive.
        // Everything else is left to the dialog's default handling.
        m_dialog.onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            if (message == WM_HSCROLL) {
                m_scrolls.push_back({wParam, lParam});
                return TRUE;
            }
            if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE)
                ++m_deactivations;
            return CTestDialog::kNotHandled;
        };
    }

    // Track bar commands travel as WM_USER with the command number in wParam and the argument in
    // lParam. They are sent, so the result is back before the call returns.
    static LRESULT Command(HWND track, int command, LPARAM value = 0)
    {
        return SendMessageA(track, WM_USER, static_cast<WPARAM>(command), value);
    }

    static int Value(HWND track) { return static_cast<int>(Command(track, kTrackGetPosition)); }

    // A key as the keyboard would bring it: posted, through the dialog's loop.
    static void Key(CWindowProbe& probe, HWND track, UINT message, WPARAM key, bool repeat = false)
    {
        // Repeat count 1 in the low word. Key-up sets bits 30 and 31 (was down, now released). A
        // repeat sets only bit 30 (was already down), which the track bar reads as a held key.
        LPARAM flags = 1;
        if (message == WM_KEYUP)
            flags |= 0xC0000000;
        else if (repeat)
            flags |= 0x40000000;
        // Posted rather than sent, so the key passes through the message loop and the thread's
        // hook. The pump lets it be handled before the caller reads the position.
        PostMessageA(track, message, key, flags);
        probe.Pump(20);
    }

    // Runs attempt until the dialog stayed active all through it, at most
    // three times: the test programs share one screen, and a window another
    // one shows takes the activation and with it the focus (which rightly
    // ends a key's repeat). False when it never did.
    bool WhileActive(CWindowProbe& probe, const std::function<void()>& attempt)
    {
        for (int tries = 0; tries < 3; ++tries) {
            // Each try first brings the dialog forward again, since a lost activation also took
            // the focus.
            SetForegroundWindow(probe.Window());
            probe.Pump(20);
            // Each try starts with a fresh notice list and compares deactivations against the
            // count taken here. Any deactivation during the attempt discards that try.
            const int before = m_deactivations;
            m_scrolls.clear();
            attempt();
            if (m_deactivations == before)
                return true;
        }
        return false;
    }

    std::vector<Scroll> m_scrolls;
    int m_deactivations = 0;
};

TEST_F(TrackBarWindowTest, CommandsSetAndReportRangePositionAndMark)
{
    const DialogRun run = Run(L"TrackBars", [&](CWindowProbe& probe) {
        HWND track = probe.Item(IDC_CTT_TRACK);
        EXPECT_EQ(1, Command(track, kTrackGetMaximum)) << "a fresh track bar runs from 0 to 1";
        EXPECT_EQ(0, Value(track));
        EXPECT_EQ(10, TrackBarStateOf(track)->nBaseY);
        EXPECT_EQ(7, TrackBarStateOf(probe.Item(IDC_CTT_TRACK_SMALL))->nBaseY) << "the small layout";
        // Both track bars report the same hook handle.
        EXPECT_EQ(TrackBarStateOf(track)->hHook, TrackBarStateOf(probe.Item(IDC_CTT_TRACK_SMALL))->hHook)
            << "one hook for the thread";

        // Low word 5 is the minimum, high word 25 the maximum. The position moves to the new
        // minimum.
        Command(track, kTrackSetRange, MAKELPARAM(5, 25));
        EXPECT_EQ(5, Value(track));
        EXPECT_EQ(25, Command(track, kTrackGetMaximum));
        Command(track, kTrackSetPosition, 15);
        EXPECT_EQ(15, Value(track));
        // A value outside the range sets the minimum, not the nearer bound: 30 and 4 both give 5.
        Command(track, kTrackSetPosition, 30);
        EXPECT_EQ(5, Value(track)) << "outside the range: the minimum";
        Command(track, kTrackSetPosition, 4);
        EXPECT_EQ(5, Value(track));
        // Returns 1 for a mark in range. The stored 15 is 20 less the minimum 5. A mark of 26 lies
        // beyond the maximum 25, returns 0 and clears the mark to -1.
        EXPECT_EQ(1, Command(track, kTrackSetMark, 20));
        EXPECT_EQ(15, TrackBarStateOf(track)->nMark);
        EXPECT_EQ(0, Command(track, kTrackSetMark, 26));
        EXPECT_EQ(-1, TrackBarStateOf(track)->nMark);

        Command(track, kTrackSetRange, MAKELPARAM(25, 5));
        EXPECT_EQ(5, Value(track)) << "a reversed range is taken in order";
        EXPECT_EQ(25, Command(track, kTrackGetMaximum));
        Command(track, kTrackSetPosition, 20);

        Command(track, kTrackSetMaximum, 40);
        EXPECT_EQ(40, Command(track, kTrackGetMaximum));
        EXPECT_EQ(20, Value(track)) << "the position stays";
        Command(track, kTrackSetPosition, 5);
        EXPECT_EQ(5, Value(track)) << "the minimum stays";
        // 3 is below the minimum 5, so the maximum stays 40.
        Command(track, kTrackSetMaximum, 3);
        EXPECT_EQ(40, Command(track, kTrackGetMaximum)) << "below the minimum: refused";
        Command(track, kTrackSetPosition, 30);
        Command(track, kTrackSetMaximum, 10);
        EXPECT_EQ(10, Value(track)) << "a position beyond the new maximum is pulled in";

        // Unlike kTrackSetPosition, this pulls the old position 10 to the nearer bound, 1.
        Command(track, kTrackSetRange, MAKELPARAM(10, 10));
        EXPECT_EQ(1, Command(track, kTrackGetMaximum)) << "equal words: 0 to 1";
        EXPECT_EQ(1, Value(track)) << "the position is pulled into the new range";
        EXPECT_EQ(0, Command(track, 10));
        EXPECT_EQ(0, Command(track, 12));
        // Every change above came from commands, so the dialog got no WM_HSCROLL.
        EXPECT_TRUE(m_scrolls.empty()) << "commands that set the position do not notify";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    // found says the dialog with this caption appeared, so the lambda ran.
    EXPECT_TRUE(run.found);
}

TEST_F(TrackBarWindowTest, StepsNotifyTheParentInEitherMode)
{
    const DialogRun run = Run(L"TrackBars_Notify", [&](CWindowProbe& probe) {
        HWND track = probe.Item(IDC_CTT_TRACK);
        // The range command also puts the position at 100, the minimum.
        Command(track, kTrackSetRange, MAKELPARAM(100, 103));
        // In the first mode the notice packs the new position 101 into the low word of lParam and
        // the low word of the window handle into the high word.
        Command(track, kTrackStep, 1);
        ASSERT_EQ(1u, m_scrolls.size());
        EXPECT_EQ(static_cast<WPARAM>(SB_LINELEFT), m_scrolls[0].wParam);
        EXPECT_EQ(101, LOWORD(m_scrolls[0].lParam));
        EXPECT_EQ(LOWORD(reinterpret_cast<ULONG_PTR>(track)), HIWORD(m_scrolls[0].lParam));

        // After this command a notice carries the position in the low word of wParam with 8 above
        // it, and the full handle in lParam. Step 0 moves back from 101 to 100.
        Command(track, kTrackNotifyMode);
        Command(track, kTrackStep, 0);
        ASSERT_EQ(2u, m_scrolls.size());
        EXPECT_EQ(static_cast<WPARAM>(MAKEWPARAM(100, 8)), m_scrolls[1].wParam);
        EXPECT_EQ(reinterpret_cast<LPARAM>(track), m_scrolls[1].lParam);

        Command(track, kTrackStep, 0);
        // Step 0 at the minimum and step value 2 both leave the notice count at 2.
        Command(track, kTrackStep, 2);
        EXPECT_EQ(2u, m_scrolls.size()) << "no move at the minimum, none for other values";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(TrackBarWindowTest, AnArrowKeyMovesOneStepAndTheFocusStays)
{
    const DialogRun run = Run(L"TrackBars_Keys", [&](CWindowProbe& probe) {
        HWND track = probe.Item(IDC_CTT_TRACK);
        // Filled inside the attempt and checked after it, so a repeated attempt overwrites them
        // and each EXPECT runs once.
        struct
        {
            int afterRight, afterDown, afterUp;
            HWND focusAfterRight, focusAtEnd;
            size_t scrolls;
            int keyFlag;
            int pages[6];
        } seen = {};
        const bool active = WhileActive(probe, [&] {
            // Range, position and focus are set again on every try, since a cut-short try leaves
            // them changed.
            Command(track, kTrackSetRange, MAKELPARAM(0, 10));
            Command(track, kTrackSetPosition, 0);
            Command(track, kTrackSetPageStep, 1);
            SetFocus(track);
            probe.Pump(20);
            // The dialog moves the focus to the next control of the group on
            // an arrow key; the hook has handed the key to the track bar
            // first, once although two track bars are in the dialog.
            Key(probe, track, WM_KEYDOWN, VK_RIGHT);
            seen.afterRight = Value(track);
            seen.focusAfterRight = GetFocus();
            Key(probe, track, WM_KEYUP, VK_RIGHT);
            Key(probe, track, WM_KEYDOWN, VK_DOWN);
            Key(probe, track, WM_KEYUP, VK_DOWN);
            seen.afterDown = Value(track);
            Key(probe, track, WM_KEYDOWN, VK_LEFT);
            Key(probe, track, WM_KEYUP, VK_LEFT);
            Key(probe, track, WM_KEYDOWN, VK_UP);
            Key(probe, track, WM_KEYUP, VK_UP);
            seen.afterUp = Value(track);
            seen.scrolls = m_scrolls.size();
            seen.focusAtEnd = GetFocus();
            seen.keyFlag = TrackBarStateOf(track)->bKeyFlag;

            // With page step 3 in range 0 to 10: Page Down twice gives 3 and 6, Page Up 3, End 10,
            // Page Down at the end stays 10, Home 0.
            Command(track, kTrackSetPageStep, 3);
            const WPARAM keys[6] = {VK_NEXT, VK_NEXT, VK_PRIOR, VK_END, VK_NEXT, VK_HOME};
            for (int i = 0; i < 6; ++i) {
                Key(probe, track, WM_KEYDOWN, keys[i]);
                seen.pages[i] = Value(track);
            }
        });
        // The dialog is closed before FAIL, which returns from this lambda.
        if (!active) {
            probe.Click(IDOK);
            FAIL() << "another window kept taking the activation";
        }
        EXPECT_EQ(1, seen.afterRight);
        EXPECT_EQ(track, seen.focusAfterRight) << "the focus is back on the track bar";
        EXPECT_EQ(2, seen.afterDown);
        EXPECT_EQ(0, seen.afterUp);
        // Four key presses, four notices; the key-ups add none.
        EXPECT_EQ(4u, seen.scrolls);
        EXPECT_EQ(track, seen.focusAtEnd);
        EXPECT_EQ(0, seen.keyFlag);
        EXPECT_EQ(3, seen.pages[0]) << "page down";
        EXPECT_EQ(6, seen.pages[1]);
        EXPECT_EQ(3, seen.pages[2]) << "page up";
        EXPECT_EQ(10, seen.pages[3]) << "end";
        EXPECT_EQ(10, seen.pages[4]) << "clamped";
        EXPECT_EQ(0, seen.pages[5]) << "home";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(TrackBarWindowTest, AHeldArrowRepeatsUntilTheBound)
{
    const DialogRun run = Run(L"TrackBars_Repeat", [&](CWindowProbe& probe) {
        HWND track = probe.Item(IDC_CTT_TRACK);
        struct
        {
            int first, stateAfterRepeat;
            bool reached;
            int afterMore;
            size_t scrolls;
            int stateOther;
            bool turned;
            int stateBack, stateEnd;
            int stopped, afterStop;
            HWND focus;
        } seen = {};
        const bool active = WhileActive(probe, [&] {
            Command(track, kTrackSetRange, MAKELPARAM(0, 6));
            Command(track, kTrackSetPosition, 0);
            SetFocus(track);
            probe.Pump(20);
            // Keys left held by an attempt cut short.
            Key(probe, track, WM_KEYUP, VK_LEFT);
            Key(probe, track, WM_KEYUP, VK_RIGHT);
            // The first key-down moves one position at once. The repeat-flagged key-down then puts
            // the track bar into the repeat state, and a timer moves it on from there.
            Key(probe, track, WM_KEYDOWN, VK_RIGHT);
            seen.first = Value(track);
            Key(probe, track, WM_KEYDOWN, VK_RIGHT, true);
            seen.stateAfterRepeat = TrackBarStateOf(track)->nKeyState;
            seen.reached = probe.WaitFor([&] { return Value(track) == 6; }, 3000);
            probe.Pump(250); // two more ticks of the repeat (100 ms)
            seen.afterMore = Value(track);
            // Six moves from 0 to 6, and none for the ticks spent at the bound.
            seen.scrolls = m_scrolls.size();
            // Another key during the repeat turns it round; releasing it
            // returns to the held key's direction; releasing that one stops.
            Key(probe, track, WM_KEYDOWN, VK_LEFT);
            seen.stateOther = TrackBarStateOf(track)->nKeyState;
            // Left now drives it down from 6; the wait ends once it reaches 4 or less.
            seen.turned = probe.WaitFor([&] { return Value(track) <= 4; }, 3000);
            Key(probe, track, WM_KEYUP, VK_LEFT);
            seen.stateBack = TrackBarStateOf(track)->nKeyState;
            Key(probe, track, WM_KEYUP, VK_RIGHT);
            seen.stateEnd = TrackBarStateOf(track)->nKeyState;
            seen.stopped = Value(track);
            probe.Pump(300); // three ticks of a repeat that went on
            seen.afterStop = Value(track);
            seen.focus = GetFocus();
        });
        if (!active) {
            probe.Click(IDOK);
            FAIL() << "another window kept taking the activation";
        }
        EXPECT_EQ(1, seen.first) << "one position at once";
        EXPECT_EQ(kKeyRepeat, seen.stateAfterRepeat);
        EXPECT_TRUE(seen.reached) << "then one per tick";
        EXPECT_EQ(6, seen.afterMore) << "stops at the maximum";
        EXPECT_EQ(6u, seen.scrolls) << "one notice per move";
        EXPECT_EQ(kKeyOtherDuringRepeat, seen.stateOther);
        EXPECT_TRUE(seen.turned);
        EXPECT_EQ(kKeyRepeat, seen.stateBack);
        EXPECT_EQ(kKeyIdle, seen.stateEnd);
        EXPECT_EQ(seen.stopped, seen.afterStop) << "the repeat ended with the key";
        EXPECT_EQ(track, seen.focus);
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(TrackBarWindowTest, ClicksPageAndTheThumbDrags)
{
    const DialogRun run = Run(L"TrackBars_Mouse", [&](CWindowProbe& probe) {
        HWND track = probe.Item(IDC_CTT_TRACK);
        // A pointer into the live state, so each read below sees the latest layout and flags.
        const TrackBarState* state = TrackBarStateOf(track);
        Command(track, kTrackSetRange, MAKELPARAM(0, 20));
        Command(track, kTrackSetPageStep, 5);
        // Focus is moved away first, so the click taking the focus can be seen.
        SetFocus(probe.Item(IDOK));
        const int y = state->nBaseY;
        const int deactivations = m_deactivations;

        // Sent directly, so no hook takes part. A click 40 pixels right of the thumb pages up by
        // 5, from 0 to 5.
        SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(state->nThumbX + 40, y));
        SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(state->nThumbX + 40, y));
        EXPECT_EQ(5, Value(track)) << "a page towards the click";
        // Checked only when no other window took the activation, which would also have taken the
        // focus.
        if (m_deactivations == deactivations) { // no other program took the activation
            EXPECT_EQ(track, GetFocus()) << "the click takes the focus";
        }
        // x 2 lies left of the 12-pixel margin, so this click pages down from 5 to 0.
        SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, y));
        SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(2, y));
        EXPECT_EQ(0, Value(track));
        // At 0 a click further left moves nothing and sends no notice; the two page clicks account
        // for both notices.
        SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, y));
        EXPECT_EQ(0, Value(track)) << "already at that bound";
        EXPECT_EQ(2u, m_scrolls.size());

        // A press on the thumb starts a drag and captures the mouse.
        SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(state->nThumbX, y));
        EXPECT_EQ(1, state->bDragging);
        EXPECT_EQ(track, GetCapture());
        const int x12 = TrackBarPositionX(*state, 12);
        // One pixel right of position 12's x and 30 pixels below the line still maps to 12, so
        // leaving the bar vertically does not end the drag.
        SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x12 + 1, y + 30));
        EXPECT_EQ(12, Value(track)) << "the thumb follows the cursor";
        EXPECT_EQ(3u, m_scrolls.size());
        SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x12, y));
        EXPECT_EQ(3u, m_scrolls.size()) << "the same position: no notice";
        Settle(probe);
        probe.Screenshot(L"dragging");
        // Release ends the drag and the capture. A later move with the button flag set does not
        // move the thumb.
        SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(x12, y));
        EXPECT_EQ(0, state->bDragging);
        EXPECT_EQ(nullptr, GetCapture());
        SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(TrackBarPositionX(*state, 3), y));
        EXPECT_EQ(12, Value(track)) << "no drag after the button is up";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(TrackBarWindowTest, DrawsChannelTicksAndThumbOverTheDialog)
{
    const DialogRun run = Run(L"TrackBars_Ticks", [&](CWindowProbe& probe) {
        HWND track = probe.Item(IDC_CTT_TRACK);
        const TrackBarState* state = TrackBarStateOf(track);
        Command(track, kTrackSetRange, MAKELPARAM(0, 10));
        // Ticks every 2 positions, a mark at 7 and the thumb at 4. The small track bar is put at
        // its maximum and disabled for the screenshot.
        Command(track, kTrackSetTicks, 1);
        Command(track, kTrackSetTickFrequency, 2);
        Command(track, kTrackSetMark, 7);
        Command(track, kTrackSetPosition, 4);
        HWND small = probe.Item(IDC_CTT_TRACK_SMALL);
        Command(small, kTrackSetRange, MAKELPARAM(0, 4));
        Command(small, kTrackSetPosition, 4);
        EnableWindow(small, FALSE);
        Settle(probe);
        EXPECT_TRUE(probe.Screenshot());

        CCapturedImage image;
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TRACK));
        const RECT all = {0, 0, image.width, image.height};
        EXPECT_EQ(0, image.Count(all, kControlKeyColor)) << "the key colour shows the dialog";
        // The right edge beside the channel shows the button face colour.
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(image.width - 2, image.height / 2 + 1));
        const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(state->nThumbX, state->nBaseY - 4)) << "the thumb's face";
        // Ticks are drawn down to 15 below the base line: even positions and the maximum have one
        // there, 3 has none. Only the mark at 7 reaches 18 below.
        const int tickY = state->nBaseY + 15;
        EXPECT_EQ(text, image.At(TrackBarPositionX(*state, 2), tickY)) << "a tick every 2 positions";
        EXPECT_NE(text, image.At(TrackBarPositionX(*state, 3), tickY));
        EXPECT_EQ(text, image.At(TrackBarPositionX(*state, 10), tickY)) << "the maximum";
        EXPECT_EQ(text, image.At(TrackBarPositionX(*state, 7), state->nBaseY + 18)) << "the mark reaches further";
        EXPECT_NE(text, image.At(TrackBarPositionX(*state, 6), state->nBaseY + 18));
        // The inner line of the channel runs one pixel above the base line; it is sampled halfway
        // between the margin and the maximum.
        EXPECT_EQ(text, image.At((state->nLeftMargin + TrackBarPositionX(*state, 10)) / 2, state->nBaseY - 1))
            << "the channel's inner line";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

} // namespace
