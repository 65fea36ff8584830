// Owner-drawn buttons: the drawing of each state onto a memory picture
// (face, 3-D frame, text shifted when pressed, grey when disabled, icon and
// blinking icon), the font, and live buttons in a dialog whose WM_DRAWITEM
// draws them: pressed by real clicks, redrawn on focus changes, blinking by
// their timer.
#include "OwnerDrawButton.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Each test builds a COwnerDrawButton, then gets its drawing either from a DRAWITEMSTRUCT filled
// by hand or from a live dialog, and checks pixels against system colours and the fixed colours
// here. Draw and Bounds serve the offline tests: Draw renders one action and state onto a fresh
// white picture, and Bounds finds where a colour lies in it. MakeOrderButton gives every button
// the same text, face brush and bold weight, so kFace can be expected at fixed points. In the live
// test, dialog callbacks record the control ids of WM_DRAWITEM and WM_COMMAND. The probe then
// clicks, moves the focus and sends timer ticks, and checks those records.
const COLORREF kFace = RGB(255, 204, 0);
const COLORREF kInkBlue = RGB(30, 90, 220);
const COLORREF kWarnYellow = RGB(255, 210, 0);
const int kWidth = 120;
const int kHeight = 30;

// Draws the button into a white picture of kWidth x kHeight and reads it.
CCapturedImage Draw(COwnerDrawButton& button, UINT action, UINT state)
{
    // A new picture for each call, so nothing from an earlier drawing can remain in the result.
    CDibPicture picture(kWidth, kHeight, RGB(255, 255, 255));
    // Zero-initialised, so CtlID and hwndItem stay 0 and no window stands behind this item.
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.itemAction = action;
    item.itemState = state;
    item.hDC = picture.Dc();
    // The item rectangle covers the whole picture, so frame pixels land on its edges, e.g. the
    // right edge at x = 119.
    item.rcItem = {0, 0, kWidth, kHeight};
    button.DrawItem(&item);
    return picture.Pixels();
}

// Bounding box of the pixels of one colour (empty when none).
RECT Bounds(const CCapturedImage& image, COLORREF color)
{
    // Starts inverted (left = width, right = 0), so the first match sets all four sides. With no
    // match, left stays at or above right, which callers treat as empty.
    RECT box = {image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) == color) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive, one past the last matching pixel, as in a RECT.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

void MakeOrderButton(COwnerDrawButton& button, LPCWSTR text)
{
    button.m_strText = text;
    button.SetFaceBrush(CreateSolidBrush(kFace));
    button.m_nWeight = FW_BOLD;
}

// One row per item state: the expected colour of the outer corner, of the pixel just inside it and
// of the middle of the right edge.
struct FrameCase
{
    const char* name;
    UINT state;
    COLORREF corner;      // (0, 0)
    COLORREF innerCorner; // (1, 1)
    COLORREF rightEdge;   // (width - 1, height / 2)
};

class OwnerDrawButtonFrameTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(OwnerDrawButtonFrameTest, DrawsFaceAndFrameOfTheState)
{
    const FrameCase& row = GetParam();
    COwnerDrawButton button;
    MakeOrderButton(button, L"Order ink");
    const CCapturedImage picture = Draw(button, ODA_DRAWENTIRE, row.state);
    EXPECT_EQ(row.corner, picture.At(0, 0));
    EXPECT_EQ(row.innerCorner, picture.At(1, 1));
    EXPECT_EQ(row.rightEdge, picture.At(kWidth - 1, kHeight / 2));
    // (6, 15) lies inside the frame and clear of the text, so only the face brush can colour it.
    EXPECT_EQ(kFace, picture.At(6, kHeight / 2)) << "the face brush fills the inside";
    EXPECT_GT(picture.Count({0, 0, kWidth, kHeight}, GetSysColor(COLOR_BTNTEXT)), 20) << "the text is drawn";
}

// Plain shows a raised frame, with highlight outside and face just inside. Pressed puts the dark
// shadow outside and the shadow just inside. Focused keeps the dark-shadow outer line with
// highlight inside. The right edge is the dark shadow in all three rows, and the name lambda turns
// the row name into the test suffix.
INSTANTIATE_TEST_SUITE_P(States, OwnerDrawButtonFrameTest,
                         ::testing::Values(FrameCase{"Plain", 0, GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 204, 0),
                                                     GetSysColor(COLOR_3DDKSHADOW)},
                                           FrameCase{"Pressed", ODS_SELECTED, GetSysColor(COLOR_3DDKSHADOW),
                                                     GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW)},
                                           FrameCase{"Focused", ODS_FOCUS, GetSysColor(COLOR_3DDKSHADOW),
                                                     GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW)}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(OwnerDrawButtonTest, PressedTextMovesDownAndRightDisabledTextIsGrey)
{
    COwnerDrawButton button;
    MakeOrderButton(button, L"Order ink");
    const CCapturedImage plain = Draw(button, ODA_DRAWENTIRE, 0);
    // ODA_SELECT is the action sent when only the pressed state changes.
    const CCapturedImage pressed = Draw(button, ODA_SELECT, ODS_SELECTED);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // The text's bounding box in each picture. A press must move it exactly one pixel right and
    // down, e.g. a left edge of 40 becomes 41.
    const RECT before = Bounds(plain, text);
    const RECT after = Bounds(pressed, text);
    // Stops the test on the empty box Bounds returns when no text pixel exists, because the shift
    // checks would then compare nothing.
    ASSERT_LT(before.left, before.right);
    EXPECT_EQ(before.left + 1, after.left);
    EXPECT_EQ(before.top + 1, after.top);

    const CCapturedImage disabled = Draw(button, ODA_DRAWENTIRE, ODS_DISABLED);
    // The area inset by 2 leaves out the frame, so only text pixels are counted: none in the
    // normal text colour and more than 20 in grey.
    EXPECT_EQ(0, disabled.Count({2, 2, kWidth - 2, kHeight - 2}, text));
    EXPECT_GT(disabled.Count({2, 2, kWidth - 2, kHeight - 2}, GetSysColor(COLOR_GRAYTEXT)), 20);
}

TEST(OwnerDrawButtonTest, WithoutFaceBrushTheButtonFaceIsUsed)
{
    COwnerDrawButton button;
    button.m_strText = L"Plain";
    // SetFaceBrush is not called, so the face falls back to the system button face.
    const CCapturedImage picture = Draw(button, ODA_DRAWENTIRE, 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), picture.At(6, kHeight / 2));
}

TEST(OwnerDrawButtonTest, FocusActionDrawsTheFocusRectangleButNoText)
{
    COwnerDrawButton button;
    MakeOrderButton(button, L"Order ink");
    const RECT inside = {5, 5, kWidth - 5, kHeight - 5};
    const RECT focusLine = {4, 4, kWidth - 4, 5}; // top of the item shrunk by 4
    // ODA_FOCUS redraws only the focus rectangle, so no text pixels appear inside it.
    const CCapturedImage focused = Draw(button, ODA_FOCUS, ODS_FOCUS);
    EXPECT_EQ(0, focused.Count(inside, GetSysColor(COLOR_BTNTEXT)));
    // The focus line is 120 - 8 = 112 pixels long. The dotted rectangle replaces some of them, so
    // fewer than 112 keep the face colour.
    EXPECT_LT(focused.Count(focusLine, kFace), kWidth - 8) << "the dotted focus rectangle";
    const CCapturedImage unfocused = Draw(button, ODA_FOCUS, 0);
    // Without ODS_FOCUS the same row is face along its whole length, all 112 pixels.
    EXPECT_EQ(kWidth - 8, unfocused.Count(focusLine, kFace));
}

TEST(OwnerDrawButtonTest, IconLeftOfTheTextAndItsBlinkingAlternative)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    HICON ink = static_cast<HICON>(LoadImageW(modules.Bitmaps(), MAKEINTRESOURCEW(IDI_FWT_INK), IMAGE_ICON, 16, 16, 0));
    HICON warn =
        static_cast<HICON>(LoadImageW(modules.Bitmaps(), MAKEINTRESOURCEW(IDI_FWT_WARN), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(nullptr, ink);
    ASSERT_NE(nullptr, warn);
    COwnerDrawButton button;
    MakeOrderButton(button, L"Ink");
    button.m_nIconMargin = 4;
    button.m_nIconWidth = 16;
    button.m_nIconHeight = 16;
    button.m_hIcon = ink;
    button.m_hAltIcon = warn;
    // Starts at the icon margin 4 and at row 7, which is (30 - 16) / 2. It is 3 pixels wider and 1
    // pixel taller than the 16 x 16 icon.
    const RECT iconArea = {4, 7, 4 + 16 + 3, 7 + 17};
    const CCapturedImage steady = Draw(button, ODA_DRAWENTIRE, 0);
    EXPECT_GT(steady.Count(iconArea, kInkBlue), 10);
    EXPECT_EQ(0, steady.Count(iconArea, kWarnYellow));

    button.m_uBlinkTimer = 99; // a blink timer runs
    // A non-zero timer together with phase 1 selects the alternative icon in place of the main
    // one.
    button.m_bBlinkPhase = 1;
    const CCapturedImage blinking = Draw(button, ODA_DRAWENTIRE, 0);
    EXPECT_GT(blinking.Count(iconArea, kWarnYellow), 10);
    EXPECT_EQ(0, blinking.Count(iconArea, kInkBlue));
    DestroyIcon(ink);
    DestroyIcon(warn);
}

TEST(OwnerDrawButtonTest, LiveButtonsDrawAnswerClicksFocusAndTimer)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    COwnerDrawButton plain;
    COwnerDrawButton withIcon;
    COwnerDrawButton disabled;
    COwnerDrawButton pressed;
    // References to the buttons, so the dialog callbacks reach the same objects that the probe's
    // checks read later.
    struct Entry
    {
        int id;
        COwnerDrawButton& button;
        LPCWSTR text;
    } entries[] = {
        {IDC_FWT_ODB_PLAIN, plain, L"Order ink"},
        {IDC_FWT_ODB_ICON, withIcon, L"Ink levels"},
        {IDC_FWT_ODB_DISABLED, disabled, L"Not now"},
        {IDC_FWT_ODB_PRESSED, pressed, L"Pressed"},
    };
    HICON ink = static_cast<HICON>(LoadImageW(modules.Bitmaps(), MAKEINTRESOURCEW(IDI_FWT_INK), IMAGE_ICON, 16, 16, 0));
    std::vector<int> drawn;
    std::vector<int> commands;
    CTestDialog dialog(IDD_FWT_BUTTONS);
    // Runs once the dialog window exists: it binds each button to its control and styles it. Only
    // withIcon gets an icon, with margin 6.
    dialog.onAttach = [&](HWND window) {
        for (Entry& entry : entries) {
            entry.button.Attach(GetDlgItem(window, entry.id));
            MakeOrderButton(entry.button, entry.text);
        }
        withIcon.m_nIconMargin = 6;
        withIcon.m_nIconWidth = 16;
        withIcon.m_nIconHeight = 16;
        withIcon.m_hIcon = ink;
    };
    dialog.onMessage = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_DRAWITEM) {
            const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // A copy, so adding ODS_SELECTED for the pressed button leaves the structure the
            // system passed unchanged.
            DRAWITEMSTRUCT shown = *item;
            if (item->CtlID == IDC_FWT_ODB_PRESSED)
                shown.itemState |= ODS_SELECTED; // drawn as if held down
            for (Entry& entry : entries)
                if (static_cast<int>(item->CtlID) == entry.id)
                    entry.button.DrawItem(&shown);
            // Every WM_DRAWITEM is recorded, even for ids without an entry, so the focus and timer
            // checks can see redraws.
            drawn.push_back(static_cast<int>(item->CtlID));
            return TRUE;
        }
        // IDOK and IDCANCEL fall through to default handling, so they still close the dialog.
        // Other commands are recorded and consumed.
        if (message == WM_COMMAND && LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) {
            commands.push_back(LOWORD(wParam));
            return TRUE;
        }
        return CTestDialog::kNotHandled;
    };
    // The probe callback runs while the modal dialog is up and closes it with its final click on
    // IDOK.
    const DialogRun run = RunDialog(
        L"OwnerDrawButtons", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            for (Entry& entry : entries)
                EXPECT_EQ(1, entry.button.SetFont());
            HFONT font = plain.GetFont();
            ASSERT_NE(nullptr, font);
            EXPECT_EQ(font, probe.Font(IDC_FWT_ODB_PLAIN));
            LOGFONTW logFont = {};
            ASSERT_TRUE(GetObjectW(font, sizeof(logFont), &logFont));
            HDC dc = GetDC(probe.Item(IDC_FWT_ODB_PLAIN));
            // 9 points at the control's resolution: at 96 dpi, MulDiv(9, 96, 72) = 12, so lfHeight
            // is -12.
            EXPECT_EQ(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), logFont.lfHeight);
            ReleaseDC(probe.Item(IDC_FWT_ODB_PLAIN), dc);
            EXPECT_EQ(FW_BOLD, logFont.lfWeight);
            EXPECT_STREQ(L"MS Sans Serif", logFont.lfFaceName);
            EXPECT_EQ(1, plain.SetFont());
            EXPECT_EQ(font, plain.GetFont()) << "made once";
            // RDW_UPDATENOW paints before returning, so the captures below already contain the
            // owner drawing.
            RedrawWindow(probe.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

            CCapturedImage image;
            ASSERT_TRUE(probe.Capture(image, IDC_FWT_ODB_PLAIN));
            EXPECT_EQ(kFace, image.At(4, image.height / 2));
            ASSERT_TRUE(probe.Capture(image, IDC_FWT_ODB_ICON));
            // Columns 6 to 25 cover the icon margin 6, the 16-pixel icon and 3 more pixels.
            EXPECT_GT(image.Count({6, 0, 6 + 19, image.height}, kInkBlue), 10);
            EXPECT_TRUE(probe.Screenshot());

            // A click on an owner-drawn button reaches the dialog; a disabled one cannot be pressed.
            EXPECT_TRUE(probe.Click(IDC_FWT_ODB_PLAIN));
            // Click returns false for the disabled control, so the list then holds only the plain
            // button's id.
            EXPECT_FALSE(probe.Click(IDC_FWT_ODB_DISABLED));
            EXPECT_EQ(std::vector<int>{IDC_FWT_ODB_PLAIN}, commands);

            // Moving the focus redraws the button that loses it.
            SetFocus(probe.Item(IDC_FWT_ODB_PLAIN));
            // Pumping lets the first focus change finish redrawing before drawn is cleared, so
            // only redraws caused by the next move are checked.
            probe.Pump(20);
            drawn.clear();
            SetFocus(probe.Item(IDC_FWT_ODB_ICON));
            probe.Pump(20);
            EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), IDC_FWT_ODB_PLAIN));

            // The blink timer toggles the phase and redraws.
            HWND control = probe.Item(IDC_FWT_ODB_ICON);
            // With a 60 000 ms period no real tick arrives during these steps, so the ticks are
            // sent by hand.
            withIcon.m_uBlinkTimer = SetTimer(control, 7, 60000, nullptr);
            const int phase = withIcon.m_bBlinkPhase;
            // Sent to the control itself, so the button's handling of its own window decides what
            // happens. Id 8 is not its timer.
            SendMessageW(control, WM_TIMER, 8, 0);
            EXPECT_EQ(phase, withIcon.m_bBlinkPhase) << "another timer's tick changes nothing";
            drawn.clear();
            SendMessageW(control, WM_TIMER, 7, 0);
            EXPECT_NE(phase, withIcon.m_bBlinkPhase);
            // The control's redraw reaches the dialog as WM_DRAWITEM and is recorded in drawn.
            probe.Pump(20);
            EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), IDC_FWT_ODB_ICON));
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
    // Checked after DoModal has returned and the controls are gone.
    EXPECT_EQ(0u, withIcon.m_uBlinkTimer) << "the timer is stopped when the button goes";
    DestroyIcon(ink);
}

// A button never attached to a control returns 0 from SetFont and holds no font.
TEST(OwnerDrawButtonTest, WithoutControlNoFontIsMade)
{
    COwnerDrawButton button;
    EXPECT_EQ(0, button.SetFont());
    EXPECT_EQ(nullptr, button.GetFont());
}

} // namespace
