// Level bars: the layout of the filled and empty parts as a table, the
// pixels of live bars in a dialog, the layout following the control's size,
// an icon over the bar, and the control's own procedure for everything else.
#include "LevelBar.h"
#include "FrameworkTestSupport.h"
#include "IconLevelBar.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct LayoutCase
{
    const char* name;
    int width, height;
    // As the row names show, direction 0 fills left to right, 1 top to bottom, 2 right to left,
    // and 3 bottom to top.
    int direction, minimum, maximum, value;
    // Compared against IsEmpty; the two rectangles are checked only when this is 0.
    int empty;
    RECT filled;
    RECT emptyPart;
};

class LevelBarLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

std::string Describe(const RECT& rect)
{
    // Turns a rectangle into text, so a failing comparison prints both rectangles in full.
    return "{" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + "}";
}

TEST_P(LevelBarLayoutTest, SplitsTheClientArea)
{
    const LayoutCase& row = GetParam();
    CTestStatic control(true, row.width, row.height);
    CLevelBar bar;
    bar.Attach(control.Get());
    bar.m_nDirection = row.direction;
    bar.m_nMinimum = row.minimum;
    bar.m_nMaximum = row.maximum;
    bar.m_nValue = row.value;
    // Lays the bar out by calling OnSize directly, with no message sent.
    bar.OnSize(SIZE_RESTORED, row.width, row.height);
    EXPECT_EQ(row.empty, bar.IsEmpty());
    if (!row.empty) {
        EXPECT_EQ(Describe(row.filled), Describe(bar.GetFilledRect()));
        EXPECT_EQ(Describe(row.emptyPart), Describe(bar.GetEmptyRect()));
    }
}

// Every row fits filled length = (value - minimum) * (extent - 1) / (maximum - minimum) + 1,
// truncated. For example, TruncatesTowardsZero gives 3 * 49 / 100 + 1 = 2, so the fill starts at
// top 48. LargeTotalHalf gives 15000000 * 400 / 30000000 + 1 = 201; its product of 6e9 does not
// fit in 32 bits. A value at or below the minimum leaves the bar empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, LevelBarLayoutTest,
    ::testing::Values(
        LayoutCase{"ZeroIsEmpty", 101, 20, 0, 0, 100, 0, 1, {}, {}},
        LayoutCase{"BelowOwnMinimumIsEmpty", 101, 20, 0, 10, 60, 5, 1, {}, {}},
        LayoutCase{"FullFillsTheWidth", 101, 20, 0, 0, 100, 100, 0, {0, 0, 101, 20}, {101, 0, 101, 20}},
        LayoutCase{"AboveMaximumIsClamped", 101, 20, 0, 0, 100, 150, 0, {0, 0, 101, 20}, {101, 0, 101, 20}},
        LayoutCase{"HalfLeftToRight", 101, 20, 0, 0, 100, 50, 0, {0, 0, 51, 20}, {51, 0, 101, 20}},
        LayoutCase{"HalfRightToLeft", 101, 20, 2, 0, 100, 50, 0, {50, 0, 101, 20}, {0, 0, 50, 20}},
        LayoutCase{"QuarterTopToBottom", 20, 101, 1, 0, 100, 25, 0, {0, 0, 20, 26}, {0, 26, 20, 101}},
        LayoutCase{"QuarterBottomToTop", 20, 101, 3, 0, 100, 25, 0, {0, 75, 20, 101}, {0, 0, 20, 75}},
        LayoutCase{"OwnRange", 101, 20, 0, 10, 60, 35, 0, {0, 0, 51, 20}, {51, 0, 101, 20}},
        LayoutCase{"TruncatesTowardsZero", 20, 50, 3, 0, 100, 3, 0, {0, 48, 20, 50}, {0, 0, 20, 48}},
        LayoutCase{"LargeTotalHalf", 401, 20, 0, 0, 30000000, 15000000, 0, {0, 0, 201, 20}, {201, 0, 401, 20}},
        LayoutCase{
            "LargestTotalNearlyFull", 401, 20, 0, 0, 0x7FFFFFFF, 0x7FFFFFFE, 0, {0, 0, 400, 20}, {400, 0, 401, 20}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(LevelBarTest, OtherMessagesReachTheControlAndItGetsItsProcedureBack)
{
    CTestStatic control(true, 50, 10);
    const LONG_PTR ownProcedure = GetWindowLongPtrW(control.Get(), GWLP_WNDPROC);
    {
        CLevelBar bar;
        bar.Attach(control.Get());
        EXPECT_NE(ownProcedure, GetWindowLongPtrW(control.Get(), GWLP_WNDPROC));
        // The subclass finds its object through the window's user data.
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(&bar), GetWindowLongPtrW(control.Get(), GWLP_USERDATA));
        bar.Attach(control.Get()); // attaching again keeps one subclass
        EXPECT_TRUE(SetWindowTextW(control.Get(), L"level"));
        WCHAR text[16] = {};
        // Messages the bar does not handle must reach the static's own procedure, which sets and
        // returns the text.
        EXPECT_EQ(5, GetWindowTextW(control.Get(), text, 16)) << "the control's own answer comes back";
        EXPECT_STREQ(L"level", text);
    }
    EXPECT_EQ(ownProcedure, GetWindowLongPtrW(control.Get(), GWLP_WNDPROC));
    // The user data must be cleared as well, not only the procedure.
    EXPECT_EQ(0, GetWindowLongPtrW(control.Get(), GWLP_USERDATA));
}

// Distinct bar and back colours let the captured pixels of each part be counted separately.
const COLORREF kBar = RGB(200, 0, 0);
const COLORREF kBack = RGB(255, 255, 255);

struct LiveBar
{
    int id;
    int direction;
    int value;
};

// Checks that every pixel of the filled part has the bar colour and every pixel of the empty part
// has the back colour.
void ExpectPainted(CWindowProbe& probe, const CLevelBar& bar, int id)
{
    CCapturedImage image;
    ASSERT_TRUE(probe.Capture(image, id));
    const RECT& filled = bar.GetFilledRect();
    const RECT& empty = bar.GetEmptyRect();
    const int filledArea = (filled.right - filled.left) * (filled.bottom - filled.top);
    const int emptyArea = (empty.right - empty.left) * (empty.bottom - empty.top);
    EXPECT_EQ(filledArea, image.Count(filled, kBar)) << "control " << id;
    EXPECT_EQ(emptyArea, image.Count(empty, kBack)) << "control " << id;
}

TEST(LevelBarTest, LiveBarsPaintTheirParts)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const LiveBar live[] = {
        {IDC_FWT_BAR_LTR, CLevelBar::kLeftToRight, 70},
        {IDC_FWT_BAR_RTL, CLevelBar::kRightToLeft, 30},
        {IDC_FWT_BAR_TTB, CLevelBar::kTopToBottom, 40},
        {IDC_FWT_BAR_BTT, CLevelBar::kBottomToTop, 85},
    };
    CLevelBar bars[4];
    CIconLevelBar iconBar;
    CTestDialog dialog(IDD_FWT_LEVELBARS);
    // The bars can only be attached once the dialog's window exists, since GetDlgItem needs it.
    dialog.onAttach = [&](HWND window) {
        for (int i = 0; i < 4; ++i) {
            bars[i].Attach(GetDlgItem(window, live[i].id));
            bars[i].m_nDirection = live[i].direction;
            bars[i].m_nValue = live[i].value;
            bars[i].m_crBar = kBar;
            bars[i].m_crBack = kBack;
        }
        iconBar.Attach(GetDlgItem(window, IDC_FWT_BAR_ICON));
        iconBar.m_nDirection = CLevelBar::kBottomToTop;
        iconBar.m_nValue = 60;
        iconBar.m_crBar = RGB(0, 160, 0);
        iconBar.m_crBack = kBack;
        iconBar.m_preset[0] = IconPlacement{IDI_FWT_INK, 0, 4, 32, 32, 0};
        iconBar.m_current = iconBar.m_preset[0];
        iconBar.m_bShowIcon = 1;
    };
    const DialogRun run = RunDialog(
        L"LevelBars", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(live[i].id);
                ExpectPainted(probe, bars[i], live[i].id);
            }

            // The icon: centred horizontally at the record's y, in the ink blue.
            CCapturedImage image;
            ASSERT_TRUE(probe.Capture(image, IDC_FWT_BAR_ICON));
            // The probe expects the 32-pixel-wide icon centred, so its left edge is half the
            // control's width minus 16.
            const int left = image.width / 2 - 16;
            const RECT iconArea = {left, 4, left + 32, 36};
            // More than 50 pixels, not all 1024, since only part of the icon is that colour.
            EXPECT_GT(image.Count(iconArea, RGB(30, 90, 220)), 50);
            const RECT outside = {0, 40, image.width, image.height};
            // Nothing in that colour may appear from y 40 down, below the 32-pixel icon drawn at y
            // 4.
            EXPECT_EQ(0, image.Count(outside, RGB(30, 90, 220)));
            EXPECT_TRUE(probe.Screenshot());

            // A new size gives a new layout (WM_SIZE, not passed on).
            HWND first = probe.Item(IDC_FWT_BAR_LTR);
            RECT before = bars[0].GetFilledRect();
            // Resizing sends WM_SIZE, which the bar handles by laying itself out again.
            SetWindowPos(first, nullptr, 0, 0, 61, 12, SWP_NOMOVE | SWP_NOZORDER);
            EXPECT_EQ(61, bars[0].GetClientRectangle().right);
            EXPECT_NE(before.right, bars[0].GetFilledRect().right);
            // With a width of 61 the fill is 70 * (61 - 1) / 100 + 1 = 43.
            EXPECT_EQ(0 + 70 * 60 / 100 + 1, bars[0].GetFilledRect().right);
            ExpectPainted(probe, bars[0], IDC_FWT_BAR_LTR);

            // A new value painted at once with Layout(TRUE).
            bars[1].m_nValue = 0;
            bars[1].Layout(TRUE);
            ASSERT_TRUE(probe.Capture(image, IDC_FWT_BAR_RTL));
            const RECT all = {0, 0, image.width, image.height};
            EXPECT_EQ(image.width * image.height, image.Count(all, kBack)) << "an empty bar is all back colour";
            // Clicking OK ends the dialog, which gives the IDOK result checked below.
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

} // namespace
