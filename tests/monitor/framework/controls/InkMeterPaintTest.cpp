// Live ink meters in a dialog of the stand-in language library (classes
// registered there), with the mark bitmaps of the stand-in image library:
// ink and empty parts, the key colour showing the parent, marks present and
// absent, the percentage text, disabling and enabling, clicks reaching the
// parent, and one sheet of every style at a few levels for a reviewer
// (screenshots/InkMeterStyles.png).
#include "ControlTestSupport.h"
#include "InkMeter.h"
#include "InkMeterLayout.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Colours the meter paints exactly, compared pixel for pixel. The two mark colours are instead
// counted with CountNear over an area.
const COLORREF kCyan = RGB(0, 255, 255);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kMarkYellow = RGB(255, 200, 0); // the warning mark's face
const COLORREF kMarkRed = RGB(220, 20, 20);    // the error mark's face

// Every meter command is WM_USER, with the style number in wParam and an optional parameter block
// in lParam. A null block sends only the style.
void Send(HWND meter, int style, InkMeterParam* param = nullptr)
{
    SendMessageA(meter, WM_USER, static_cast<WPARAM>(style), reinterpret_cast<LPARAM>(param));
}

// Recomputes the layout from the meter's live state, so pixel probes land on the same rectangles
// the meter used when it painted.
InkTankLayout TankOf(HWND meter)
{
    const InkMeterState* state = InkMeterStateOf(meter);
    return InkMeterTankLayout(state->rcClient, state->nStyle, state->nHeightPercent, state->bAnchor != 0,
                              InkMeterDisplayLevel(*state));
}

// The fixture runs the dialog template holding the meters and records every click notification the
// dialog receives.
class InkMeterWindowTest : public CControlDialogTest
{
protected:
    InkMeterWindowTest() : CControlDialogTest(IDD_CTT_INKMETERS) {}

    void SetUp() override
    {
        CControlDialogTest::SetUp();
        // Only WM_COMMAND with the click id is recorded and handled. Everything else returns
        // kNotHandled, so the dialog keeps its normal behaviour.
        m_dialog.onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            if (message == WM_COMMAND && LOWORD(wParam) == IDC_CTT_CLICK) {
                m_clicks.push_back({wParam, lParam});
                return TRUE;
            }
            return CTestDialog::kNotHandled;
        };
    }

    // A tank of kind at level (styles 9 and 10), marks from the image library.
    void ShowTank(HWND meter, int kind, int level, int style = 10)
    {
        // Style 9 sets the ink kind and the module supplying the mark bitmaps. The block is then
        // cleared, and the drawing style carries only the level, stored at the index equal to the
        // kind.
        InkMeterParam param = {};
        param.anValue[kParamKind] = kind;
        SetInkMeterParamModule(param, kParamMarkModule, m_modules.Bitmaps());
        Send(meter, 9, &param);
        param = {};
        param.anValue[kind] = level;
        Send(meter, style, &param);
    }

    // Pairs of wParam (id and notification code) and lParam (the sending meter's handle), in the
    // order they arrived.
    std::vector<std::pair<WPARAM, LPARAM>> m_clicks;
};

TEST_F(InkMeterWindowTest, DrawsInkAndEmptyPartsOverTheParent)
{
    const DialogRun run = Run(L"InkMeters", [&](CWindowProbe& probe) {
        // The button-face colour is what the dialog paints under a transparent meter.
        const COLORREF parent = GetSysColor(COLOR_BTNFACE);
        ShowTank(probe.Item(IDC_CTT_TANK), kInkCyan, 40);

        InkMeterParam param = {};
        // Style 5 chooses cartridge set 5. Style 6 then gives its four stripes the levels 80, 10,
        // 50 and 60, at indices 2 through 5.
        param.anValue[kParamKind] = 5;
        Send(probe.Item(IDC_CTT_CARTRIDGE), 5, &param);
        param = {};
        param.anValue[2] = 80;
        param.anValue[3] = 10;
        param.anValue[4] = 50;
        param.anValue[5] = 60;
        Send(probe.Item(IDC_CTT_CARTRIDGE), 6, &param);

        param = {};
        // Style 13 sets up a scaled tank 50 % high and anchored to the bottom. A click id of -1
        // sends no clicks. Style 14 then draws it at 70.
        param.anValue[kParamKind] = kInkYellow;
        param.anValue[kParamSelected] = kInkYellow;
        param.anValue[kParamHeightPercent] = 50;
        param.anValue[kParamFlag] = 1; // at the bottom
        param.anValue[kParamExtra] = -1;
        Send(probe.Item(IDC_CTT_SCALED), 13, &param);
        param = {};
        param.anValue[kInkYellow] = 70;
        Send(probe.Item(IDC_CTT_SCALED), 14, &param);

        param = {};
        // Styles 21 and 22 do the same for the isometric tank, here magenta at 60.
        param.anValue[kParamKind] = kInkMagenta;
        param.anValue[kParamSelected] = kInkMagenta;
        param.anValue[kParamExtra] = -1;
        Send(probe.Item(IDC_CTT_TANK3D), 21, &param);
        param = {};
        param.anValue[kInkMagenta] = 60;
        Send(probe.Item(IDC_CTT_TANK3D), 22, &param);

        param = {};
        // Style 26 reads its back colour from the kind slot as a COLORREF. It is sent before
        // ShowTank, so the opaque meter ends up black with black ink.
        param.anValue[kParamKind] = static_cast<int>(kBlack);
        Send(probe.Item(IDC_CTT_OPAQUE), 26, &param);
        ShowTank(probe.Item(IDC_CTT_OPAQUE), kInkBlack, 50);
        // Every meter is configured before a single settle, so one screenshot shows them all.
        Settle(probe);
        EXPECT_TRUE(probe.Screenshot());

        CCapturedImage image;
        {
            SCOPED_TRACE("tank");
            ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
            const InkTankLayout tank = TankOf(probe.Item(IDC_CTT_TANK));
            EXPECT_EQ(kCyan, image.At(tank.nLeft + 3, tank.rcBody.bottom - 3)) << "ink at the bottom";
            EXPECT_EQ(kWhite, image.At(tank.nLeft + 3, (tank.rcBody.top + tank.nInkLineY) / 2)) << "empty part";
            // The corner lies outside the tank, where the key colour is replaced by what the
            // parent painted. No key-colour pixel may remain anywhere in the capture.
            EXPECT_EQ(parent, image.At(0, 0)) << "the key colour shows the parent";
            EXPECT_EQ(0, image.Count(RECT{0, 0, image.width, image.height}, kControlKeyColor));
        }
        {
            SCOPED_TRACE("cartridge set 5: every stripe at the lowest level");
            ASSERT_TRUE(probe.Capture(image, IDC_CTT_CARTRIDGE));
            const InkTankLayout tank = TankOf(probe.Item(IDC_CTT_CARTRIDGE));
            CartridgeStripes stripes;
            ASSERT_TRUE(CartridgeSetStripes(5, stripes));
            // The lowest of the four levels is 10, so the shared ink line is 90 % of the body down
            // from its top. Each stripe is then sampled at its middle: ink near the bottom and
            // white just above that line.
            const int lowest = tank.rcBody.top + 90 * tank.nBody / 100;
            EXPECT_EQ(lowest, tank.nInkLineY);
            for (int i = 0; i < stripes.nCount; ++i) {
                const int x = (CartridgeStripeEdge(stripes, i, tank.nLeft, tank.nFrontRight) +
                               CartridgeStripeEdge(stripes, i + 1, tank.nLeft, tank.nFrontRight)) /
                              2;
                EXPECT_EQ(InkKindColor(stripes.anKind[i], false), image.At(x, tank.rcBody.bottom - 3)) << i;
                EXPECT_EQ(kWhite, image.At(x, tank.nInkLineY - 3)) << i;
            }
        }
        {
            SCOPED_TRACE("scaled tank at the bottom");
            ASSERT_TRUE(probe.Capture(image, IDC_CTT_SCALED));
            const InkTankLayout tank = TankOf(probe.Item(IDC_CTT_SCALED));
            // A shift above 10 pixels makes the sample at row 2 land clearly above the anchored
            // body.
            ASSERT_GT(tank.nShift, 10);
            EXPECT_EQ(parent, image.At(tank.nLeft + 3, 2)) << "nothing above the tank";
            EXPECT_EQ(kYellow, image.At(tank.nLeft + 3, tank.rcBody.bottom - 3));
        }
        {
            SCOPED_TRACE("isometric tank");
            ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK3D));
            const InkMeterState* state = InkMeterStateOf(probe.Item(IDC_CTT_TANK3D));
            // The layout is rebuilt at level 60 to find the ink's front face. Its corner average
            // should be shaded magenta, so the check only bounds each channel.
            const InkTank3DLayout tank = InkMeterTank3DLayout(state->rcClient, 60);
            const int x = (tank.inkFront[0].x + tank.inkFront[1].x + tank.inkFront[2].x + tank.inkFront[3].x) / 4;
            const int y = (tank.inkFront[0].y + tank.inkFront[1].y + tank.inkFront[2].y + tank.inkFront[3].y) / 4;
            const COLORREF ink = image.At(x, y);
            EXPECT_TRUE(GetRValue(ink) > 200 && GetGValue(ink) < 160 && GetBValue(ink) > 200) << std::hex << ink;
            // Halfway between the lid's front edge and the ink's top face lies the empty part of
            // the tank, which is white.
            const int emptyY = (tank.top[0].y + tank.inkTop[3].y) / 2;
            EXPECT_EQ(kWhite, image.At(tank.front[0].x + 2, emptyY)) << "the empty volume";
        }
        {
            SCOPED_TRACE("opaque on black");
            ASSERT_TRUE(probe.Capture(image, IDC_CTT_OPAQUE));
            const InkTankLayout tank = TankOf(probe.Item(IDC_CTT_OPAQUE));
            EXPECT_EQ(kBlack, image.At(0, 0));
            EXPECT_EQ(kBlack, image.At(tank.nLeft + 3, tank.rcBody.bottom - 3));
            EXPECT_EQ(kWhite, image.At(tank.nLeft + 3, tank.rcBody.top + 3));
            // The third tick (index 2), just inside the area, is drawn in white because the back
            // is black.
            EXPECT_EQ(kWhite, image.At(tank.rcArea.left + 2, tank.anScaleY[2])) << "the scale in white on black";
        }
        // Closing with OK ends the modal loop, which is what run.result records.
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

TEST_F(InkMeterWindowTest, MarksAndTextComeAndGoWithTheStyle)
{
    const DialogRun run = Run(L"InkMeters_Marks", [&](CWindowProbe& probe) {
        HWND meter = probe.Item(IDC_CTT_TANK);
        // The state pointer is read again after each command, so the fields checked below always
        // reflect the most recent style.
        const InkMeterState* state = InkMeterStateOf(meter);
        CCapturedImage image;
        const RECT all = {0, 0, state->rcClient.right, state->rcClient.bottom};

        // Style 11 at 8 % chooses the warning mark and text under the cap. The mark is searched
        // for in the square at the body's right edge, starting at nMarkY.
        ShowTank(meter, kInkCyan, 8, 11);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(kInkMarkWarningId, state->nMarkBitmapId);
        const InkTankLayout tank = TankOf(meter);
        const RECT mark = {tank.rcBody.right - state->nMarkWidth, state->nMarkY, tank.rcBody.right,
                           state->nMarkY + state->nMarkWidth};
        EXPECT_GT(CountNear(image, mark, kMarkYellow), state->nMarkWidth) << "the warning mark";
        // The text strip runs 15 pixels down from 2 below the body top and stops short of the
        // front face. It must contain both black text and its white background.
        const RECT strip = {7, tank.rcBody.top + 2, tank.rcBody.right - tank.nUnit + 1, tank.rcBody.top + 17};
        EXPECT_EQ(kTextUnderCap, state->nPlacement);
        EXPECT_GT(image.Count(strip, kBlack), 5) << "the percentage text in its white strip";
        EXPECT_GT(image.Count(strip, kWhite), 5);
        probe.Screenshot(L"warning");

        // Style 10 at the same level clears the mark id, and no warning yellow remains anywhere.
        ShowTank(meter, kInkCyan, 8, 10);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(0, state->nMarkBitmapId);
        EXPECT_EQ(0, CountNear(image, all, kMarkYellow)) << "no mark in the level style";

        // Style 12 at 0 % chooses the error mark.
        ShowTank(meter, kInkCyan, 0, 12);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(kInkMarkErrorId, state->nMarkBitmapId);
        EXPECT_GT(CountNear(image, all, kMarkRed), state->nMarkWidth) << "the error mark";

        // Without the mark module the mark is left out.
        InkMeterParam param = {};
        param.anValue[kParamKind] = kInkCyan;
        // Style 9 is sent again without a mark module. Style 12 with no block keeps the error
        // style, but there is no bitmap to draw.
        Send(meter, 9, &param);
        Send(meter, 12);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(0, CountNear(image, all, kMarkRed));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(InkMeterWindowTest, DisablingEmptiesTheMeterUntilTheOwnerSendsLevelsAgain)
{
    const DialogRun run = Run(L"InkMeters_Disabled", [&](CWindowProbe& probe) {
        HWND meter = probe.Item(IDC_CTT_TANK);
        CCapturedImage image;
        // The sample point sits inside the cyan ink at 8 %, near the bottom of the body.
        ShowTank(meter, kInkCyan, 8, 11);
        Settle(probe);
        const InkTankLayout tank = TankOf(meter);
        const int x = tank.nLeft + 3;
        const int y = tank.rcBody.bottom - 3;
        const RECT all = {0, 0, tank.rcArea.right, tank.rcArea.bottom};

        EnableWindow(meter, FALSE);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(x, y)) << "a disabled meter has no ink colour";
        EXPECT_EQ(0, CountNear(image, all, kCyan));
        EXPECT_EQ(0, CountNear(image, all, kMarkYellow)) << "nor a mark";
        probe.Screenshot(L"off");
        // Disabling clears every stored level, not just the picture.
        for (int level : InkMeterStateOf(meter)->anLevel)
            EXPECT_EQ(0, level);

        EnableWindow(meter, TRUE);
        // Enabling again draws from the zeroed levels, so the tank shows empty until the owner
        // sends them again.
        Send(meter, 10); // redraw in the level style: no block, no level
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(kWhite, image.At(x, y)) << "enabled again: an empty tank";

        ShowTank(meter, kInkCyan, 8, 10);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_TANK));
        EXPECT_EQ(kCyan, image.At(x, y)) << "the owner's levels are back";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(InkMeterWindowTest, RepaintsOnlyWhenAMessageChangesWhatItDraws)
{
    const DialogRun run = Run(L"InkMeters_Repaint", [&](CWindowProbe& probe) {
        // Transparent (the parent's area under it is repainted) and opaque.
        for (int id : {IDC_CTT_TANK, IDC_CTT_OPAQUE}) {
            SCOPED_TRACE(id);
            HWND meter = probe.Item(id);
            if (id == IDC_CTT_OPAQUE) {
                InkMeterParam back = {};
                back.anValue[kParamKind] = static_cast<int>(kWhite);
                Send(meter, 26, &back);
            }
            ShowTank(meter, kInkCyan, 50);
            Settle(probe);
            // After settling, neither the meter nor the dialog has anything left to paint. That is
            // the baseline for the checks below.
            ASSERT_FALSE(GetUpdateRect(meter, nullptr, FALSE));
            ASSERT_FALSE(GetUpdateRect(probe.Window(), nullptr, FALSE));

            InkMeterParam param = {};
            // Resending level 50, and sending WM_ENABLE TRUE to a meter that is already enabled,
            // change nothing, so neither window may gain an update region.
            param.anValue[kInkCyan] = 50;
            Send(meter, 10, &param);
            SendMessageA(meter, WM_ENABLE, TRUE, 0);
            EXPECT_FALSE(GetUpdateRect(meter, nullptr, FALSE)) << "the same level again";
            EXPECT_FALSE(GetUpdateRect(probe.Window(), nullptr, FALSE));

            // A new level, a new style, disabling and enabling each invalidate the meter. A settle
            // between them clears the region, so each check stands alone.
            param.anValue[kInkCyan] = 40;
            Send(meter, 10, &param);
            EXPECT_TRUE(GetUpdateRect(meter, nullptr, FALSE)) << "another level";
            Settle(probe);
            Send(meter, 11, &param);
            EXPECT_TRUE(GetUpdateRect(meter, nullptr, FALSE)) << "another style";
            Settle(probe);
            EnableWindow(meter, FALSE);
            EXPECT_TRUE(GetUpdateRect(meter, nullptr, FALSE)) << "disabled";
            Settle(probe);
            EnableWindow(meter, TRUE);
            EXPECT_TRUE(GetUpdateRect(meter, nullptr, FALSE)) << "enabled again";
            Settle(probe);
        }
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(InkMeterWindowTest, ClicksReachTheParentOnlyWithAClickId)
{
    const DialogRun run = Run(L"InkMeters_Click", [&](CWindowProbe& probe) {
        HWND scaled = probe.Item(IDC_CTT_SCALED);
        InkMeterParam param = {};
        param.anValue[kParamKind] = kInkCyan;
        param.anValue[kParamSelected] = kInkCyan;
        param.anValue[kParamHeightPercent] = 100;
        // In style 13 the extra slot holds the click id. A button-down is then expected to send
        // WM_COMMAND at once, with that id and notification code 0 in wParam and the meter in
        // lParam.
        param.anValue[kParamExtra] = IDC_CTT_CLICK;
        Send(scaled, 13, &param);
        SendMessageA(scaled, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ASSERT_EQ(1u, m_clicks.size()) << "sent, not posted: there before the click returns";
        EXPECT_EQ(static_cast<WPARAM>(IDC_CTT_CLICK), m_clicks[0].first) << "the id, notification code 0";
        EXPECT_EQ(reinterpret_cast<LPARAM>(scaled), m_clicks[0].second);

        // A plain tank, and the scaled tank after the id has been reset to -1, are both clicked.
        // The pump flushes any posted message before the count is checked again.
        ShowTank(probe.Item(IDC_CTT_TANK), kInkCyan, 50);
        SendMessageA(probe.Item(IDC_CTT_TANK), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        param.anValue[kParamExtra] = -1;
        Send(scaled, 13, &param);
        SendMessageA(scaled, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        probe.Pump(30);
        EXPECT_EQ(1u, m_clicks.size()) << "click id -1 sends nothing";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(InkMeterWindowTest, OptionStylesAfterTheDrawingStyleLeaveTheBackground)
{
    const DialogRun run = Run(L"InkMeters_Background", [&](CWindowProbe& probe) {
        HWND meter = probe.Item(IDC_CTT_OPAQUE);
        // Style 26 arrives after the drawing style and replaces it, so every pixel of the capture
        // is the red back colour.
        ShowTank(meter, kInkCyan, 50);
        InkMeterParam param = {};
        param.anValue[kParamKind] = static_cast<int>(RGB(200, 0, 0));
        Send(meter, 26, &param);
        Settle(probe);
        CCapturedImage image;
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_OPAQUE));
        const RECT all = {0, 0, image.width, image.height};
        EXPECT_EQ(image.width * image.height, image.Count(all, RGB(200, 0, 0))) << "only the background";

        ShowTank(meter, kInkCyan, 50);
        // Style 31, sent after drawing, leaves the same result.
        Send(meter, 31);
        Settle(probe);
        ASSERT_TRUE(probe.Capture(image, IDC_CTT_OPAQUE));
        EXPECT_EQ(image.width * image.height, image.Count(all, RGB(200, 0, 0))) << "a style above 27 draws nothing";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

// The percentage text is set in "Arial"; the test prefix must have a face
// with its metrics, or the shrink-to-fit loop behaves differently.
TEST(InkMeterFontTest, ArialHasAFaceWithItsMetrics)
{
    // A 12-pixel Arial is selected into the screen DC to read the face it resolves to and the
    // width of "100%". All the GDI objects are released before the checks.
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, LF_FACESIZE, face);
    SIZE size = {};
    GetTextExtentPoint32A(dc, "100%", 4, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(std::string(face) == "Arial" || std::string(face) == "Liberation Sans") << face;
    EXPECT_EQ(32, size.cx) << "\"100%\" at 12 pixels";
}

// One window with every style at a few levels, for a reviewer to look at.
class CStyleSheet
{
public:
    // Each 146-pixel row holds a 28-pixel label, a 2-pixel gap, a 110-pixel meter and 6 pixels of
    // spacing.
    static constexpr int kRows = 6;
    static constexpr int kRowHeight = 146;
    static constexpr int kLabelHeight = 28; // two lines
    static constexpr int kMeterHeight = 110;

    CStyleSheet(HINSTANCE module, HMODULE marks) : m_module(module), m_marks(marks)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = module;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = L"IkwInkMeterSheet";
        RegisterClassW(&windowClass);
        // The window is six rows tall plus 36 pixels for the caption and margins.
        m_window = CreateWindowExW(0, L"IkwInkMeterSheet", L"Ink meter styles", WS_POPUP | WS_CAPTION, 0, 0, 1060,
                                   kRows * kRowHeight + 36, nullptr, nullptr, module, nullptr);
        m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    ~CStyleSheet()
    {
        // The window is destroyed, taking its child meters with it, before the class is
        // unregistered.
        if (m_window)
            DestroyWindow(m_window);
        UnregisterClassW(L"IkwInkMeterSheet", m_module);
    }
    CStyleSheet(const CStyleSheet&) = delete;
    CStyleSheet& operator=(const CStyleSheet&) = delete;

    HWND Window() const { return m_window; }

    // A meter in the next cell of row, labelled, configured by setup.
    void Add(int row, const char* label, int width, const std::function<void(HWND, HMODULE)>& setup)
    {
        // Each row keeps its own running x. A cell advances it by its width plus 8, and the label
        // extends 4 pixels past the meter on each side.
        int& column = m_columns[row];
        const int x = 8 + column;
        const int y = 6 + row * kRowHeight;
        column += width + 8;
        HWND text = CreateWindowExA(0, "STATIC", label, WS_CHILD | WS_VISIBLE | SS_CENTER, x - 4, y, width + 8,
                                    kLabelHeight, m_window, nullptr, m_module, nullptr);
        SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        HWND meter = CreateWindowExA(0, kInkMeterClassName, "", WS_CHILD | WS_VISIBLE, x, y + kLabelHeight + 2, width,
                                     kMeterHeight, m_window, nullptr, m_module, nullptr);
        // The meter is configured only after it has been created inside the sheet.
        setup(meter, m_marks);
    }

private:
    HINSTANCE m_module;
    HMODULE m_marks;
    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    int m_columns[kRows] = {};
};

// How a sheet meter is set up: the option styles first (an opaque back
// colour, the alternate black), then the set-up style with its block, then
// the drawing style with its block.
struct SheetSetup
{
    // CLR_INVALID means no back colour is sent, so the meter stays transparent.
    COLORREF back = CLR_INVALID;
    bool alternateBlack = false;
    int setupStyle = 9;
    InkMeterParam setup = {};
    int style = 10;
    InkMeterParam draw = {};
    bool disabled = false;
};

// The lambda holds a const copy of sheet. It copies it again because SetInkMeterParamModule writes
// the module into the setup block, at a slot that varies by style family.
std::function<void(HWND, HMODULE)> Configure(const SheetSetup& sheet, int moduleIndex)
{
    return [=](HWND meter, HMODULE marks) {
        SheetSetup copy = sheet;
        if (copy.back != CLR_INVALID) {
            InkMeterParam param = {};
            param.anValue[kParamKind] = static_cast<int>(copy.back);
            Send(meter, 26, &param);
        }
        // Style 27 takes no block.
        if (copy.alternateBlack)
            Send(meter, 27);
        SetInkMeterParamModule(copy.setup, moduleIndex, marks);
        Send(meter, copy.setupStyle, &copy.setup);
        Send(meter, copy.style, &copy.draw);
        if (copy.disabled)
            EnableWindow(meter, FALSE);
    };
}

// mark: 0 none, 1 warning, 2 error (the styles with a mark flag).
void SetMark(InkMeterParam& param, int mark)
{
    // Mark 0 clears the flag and sets the kind to -1. Mark 1 sets the flag with kind 0, which is
    // the warning. Mark 2 sets it with kind 1, which is the error.
    param.anValue[kParamFlag] = mark ? 1 : 0;
    param.anValue[kParamExtra] = mark - 1;
}

// A flat tank: set up with style 9 and the kind, drawn with the given style and the level stored
// at the kind's index.
std::function<void(HWND, HMODULE)> Tank(int kind, int level, int style = 10, bool disabled = false)
{
    SheetSetup sheet;
    sheet.setup.anValue[kParamKind] = kind;
    sheet.style = style;
    sheet.draw.anValue[kind] = level;
    sheet.disabled = disabled;
    return Configure(sheet, kParamMarkModule);
}

// A single black tank: set up with style 0, with an optional mark and back colour.
std::function<void(HWND, HMODULE)> Single(int level, int style, int mark = 0, COLORREF back = CLR_INVALID)
{
    SheetSetup sheet;
    sheet.back = back;
    sheet.setupStyle = 0;
    sheet.setup.anValue[kParamKind] = kInkBlack;
    sheet.style = style;
    sheet.draw.anValue[kInkBlack] = level;
    SetMark(sheet.draw, mark);
    return Configure(sheet, kParamMarkModule);
}

// Cartridge set up with style 5. The levels are stored at indices 2 onward in stripe order, and an
// empty list leaves every level at 0.
std::function<void(HWND, HMODULE)> Cartridge(int set, const std::vector<int>& levels, int style = 6, int mark = 0,
                                             COLORREF back = CLR_INVALID)
{
    SheetSetup sheet;
    sheet.back = back;
    sheet.setupStyle = 5;
    sheet.setup.anValue[kParamKind] = set;
    sheet.style = style;
    for (size_t i = 0; i < levels.size(); ++i)
        sheet.draw.anValue[2 + i] = levels[i];
    SetMark(sheet.draw, mark);
    return Configure(sheet, kParamMarkModule);
}

// The scaled and isometric styles; flag is the style's own (text flag or
// mark flag), markKind its mark kind.
std::function<void(HWND, HMODULE)> Scaled(int kind, int level, int height, bool anchored, int style, int flag = 1,
                                          int markKind = 0, COLORREF back = CLR_INVALID, bool alternate = false)
{
    SheetSetup sheet;
    sheet.back = back;
    sheet.alternateBlack = alternate;
    // Styles from 21 upward are isometric and use set-up style 21. Lower styles are scaled tanks
    // and use style 13. Both kinds take their marks from the tank mark module slot.
    sheet.setupStyle = style >= 21 ? 21 : 13;
    sheet.setup.anValue[kParamKind] = kind;
    sheet.setup.anValue[kParamSelected] = kind;
    sheet.setup.anValue[kParamHeightPercent] = height;
    sheet.setup.anValue[kParamFlag] = anchored ? 1 : 0;
    sheet.setup.anValue[kParamExtra] = -1;
    sheet.style = style;
    sheet.draw.anValue[kind] = level;
    sheet.draw.anValue[kParamFlag] = flag;
    sheet.draw.anValue[kParamExtra] = markKind;
    return Configure(sheet, kParamTankMarkModule);
}

TEST(InkMeterSheetTest, EveryStyleAtAFewLevels)
{
    // The classes are registered in the test executable's own module, because the sheet and its
    // meters are created there.
    CRegisteredControls controls(GetModuleHandleW(nullptr));
    ASSERT_TRUE(controls.Ok());
    HMODULE bitmaps = LoadLibraryW((ProgramFolder() + L"\\IKWBMP.DLL").c_str());
    ASSERT_NE(nullptr, bitmaps);
    {
        CStyleSheet sheet(GetModuleHandleW(nullptr), bitmaps);
        ASSERT_NE(nullptr, sheet.Window());
        const COLORREF black = RGB(0, 0, 0);
        // Row 0: one black tank in the middle half (0 to 3, 19).
        for (int level : {100, 60, 20, 0})
            sheet.Add(0, ("1: " + std::to_string(level) + "%").c_str(), 50, Single(level, 1));
        sheet.Add(0, "2: warning", 50, Single(0, 2));
        sheet.Add(0, "3: error", 50, Single(0, 3));
        sheet.Add(0, "19: 70% on black", 50, Single(70, 19, 0, black));
        sheet.Add(0, "19: warning on black", 50, Single(40, 19, 1, black));
        sheet.Add(0, "19: error on black", 50, Single(0, 19, 2, black));
        // Row 1: every kind in its colour (10).
        const char* kinds[] = {"black",     "cyan", "magenta", "yellow", "lt cyan", "lt magenta",
                               "dk yellow", "grey", "red",     "blue",   "silver",  "lt grey"};
        // Each kind gets a different level, 20 + 6 x kind, so kind 1 shows 26 % and kind 12 shows
        // 92 %.
        for (int kind = 1; kind <= 12; ++kind)
            sheet.Add(1, (std::string("10: ") + kinds[kind - 1]).c_str(), 44, Tank(kind, 20 + 6 * kind));
        // Row 2: levels, warning with text, error, disabled (10 to 12).
        for (int level : {100, 50, 10, 0})
            sheet.Add(2, ("10: " + std::to_string(level) + "%").c_str(), 44, Tank(kInkCyan, level));
        sheet.Add(2, "11: 8% text", 54, Tank(kInkYellow, 8, 11));
        sheet.Add(2, "11: 4% text", 44, Tank(kInkMagenta, 4, 11));
        sheet.Add(2, "12: error", 44, Tank(kInkBlack, 0, 12));
        sheet.Add(2, "10: disabled", 44, Tank(kInkCyan, 60, 10, true));
        // Row 3: cartridge sets (5 to 8, 20).
        for (int set = 2; set <= 8; ++set)
            sheet.Add(3, ("6: set " + std::to_string(set)).c_str(), 58, Cartridge(set, {90, 75, 60, 85, 70, 95}));
        sheet.Add(3, "7: set 2 text", 58, Cartridge(2, {6, 9, 0, 8}, 7));
        sheet.Add(3, "7: set 5", 58, Cartridge(5, {}, 7));
        sheet.Add(3, "8: set 4", 58, Cartridge(4, {}, 8));
        sheet.Add(3, "20: set 8 mark", 58, Cartridge(8, {40, 30, 60, 50}, 20, 1, black));
        sheet.Add(3, "6: set 9", 58, Cartridge(9, {50, 50, 50}));
        // Row 4: scaled tanks (13 to 16, 18).
        sheet.Add(4, "14: 60% high", 44, Scaled(kInkCyan, 70, 60, false, 14));
        sheet.Add(4, "14: at bottom", 44, Scaled(kInkMagenta, 70, 60, true, 14));
        sheet.Add(4, "15: 7% text", 54, Scaled(kInkYellow, 7, 100, false, 15));
        sheet.Add(4, "15: 50% high", 54, Scaled(kInkCyan, 9, 50, false, 15));
        sheet.Add(4, "15: bottom", 54, Scaled(kInkRed, 100, 50, true, 15));
        sheet.Add(4, "16: error", 44, Scaled(kInkBlue, 0, 80, true, 16));
        sheet.Add(4, "14: silver", 44, Scaled(kInkSilver, 80, 100, false, 14));
        sheet.Add(4, "18: black", 44, Scaled(kInkBlack, 60, 100, false, 18, 0, 0, black));
        sheet.Add(4, "18: alt mark", 44, Scaled(kInkBlack, 30, 100, false, 18, 1, 0, black, true));
        sheet.Add(4, "18: error", 44, Scaled(kInkCyan, 0, 100, false, 18, 1, 1, black));
        // Row 5: isometric tanks (21 to 25).
        int column = 0;
        for (int kind : {kInkCyan, kInkMagenta, kInkYellow, kInkBlack}) {
            // The four isometric tanks step down from 100 % by 30: 100, 70, 40 and 10.
            const int level = 100 - 30 * column++;
            sheet.Add(5, ("22: " + std::to_string(level) + "%").c_str(), 60, Scaled(kind, level, 100, false, 22));
        }
        sheet.Add(5, "22: 0%", 60, Scaled(kInkRed, 0, 100, false, 22));
        sheet.Add(5, "23: warning", 60, Scaled(kInkYellow, 8, 100, false, 23));
        sheet.Add(5, "24: error", 60, Scaled(kInkCyan, 0, 100, false, 24));
        sheet.Add(5, "25: muted", 60, Scaled(kInkMagenta, 60, 100, false, 25, 1, 0));
        sheet.Add(5, "22: wide", 100, Scaled(kInkBlue, 50, 100, false, 22));

        ShowWindow(sheet.Window(), SW_SHOWNOACTIVATE);
        // Painting is forced before saving, so the PNG shows drawn meters rather than an empty
        // window.
        UpdateWindow(sheet.Window());
        EXPECT_TRUE(SaveWindowPng(sheet.Window(), L"InkMeterStyles"));
    }
    FreeLibrary(bitmaps);
}

} // namespace
