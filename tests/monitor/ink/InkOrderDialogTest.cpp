// The ink-order dialog through the window test helper, on a simulated driver
// with the stand-in resource libraries and the simulated printer: the levels
// drawn on the meters and the gauge, the messages and heading, the buttons by
// order type, the user's choice stored (remind me later, cancel, close, the
// check box), the buy button's confirmation and address, the printer read
// when no levels were handed over, and the templates of other shapes. Also
// the gauge's geometry as a table.
#include "InkOrderDialog.h"
#include "ControlLibrary.h"
#include "DefaultModules.h"
#include "InkOrderLaunch.h"
#include "InkOrderTestKit.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Tests cover CSectorGraph's gauge geometry and windows, CInkOrderDialog::ButtonStates, and the
// ink-order dialog run modally through RunDialog. A script inspects the dialog's controls with
// CWindowProbe and ends it by a click or WM_CLOSE. One CInkOrderTestDriver is installed for the
// whole suite. Each SetUp resets the order key and the model file's switches, sets the order
// address and remembers the default resource, string and bitmap modules. TearDown checks that
// those modules are back and that the dialog's libraries are unloaded. Outcomes are read from what
// the driver's entry stores afterwards, from the logged message boxes and opened addresses, and
// from counts of coloured pixels in captures of the meters and the gauge.
TEST(SectorGraphGeometry, AnglesAndPointsOfTheLevels)
{
    struct AngleCase
    {
        int level;
        double angle;
    };
    // Levels 0, 25, 50, 99 and 100 lie on a line of 3.6 degrees per percent from -180 (25 gives
    // -90, 99 gives 176.4). Level 1 is expected at -175.5.
    const AngleCase angles[] = {{100, 180.0}, {0, -180.0}, {1, -175.5}, {50, 0.0}, {25, -90.0}, {99, 176.4}};
    for (const AngleCase& c : angles)
        EXPECT_NEAR(c.angle, CSectorGraph::LevelAngle(c.level), 1e-9) << "level " << c.level;

    // The three calls below show 180 pointing toward +x, -180 toward -x, and 0 upward.
    const POINT origin = {0, 0};
    EXPECT_EQ(3, CSectorGraph::PointAt(origin, 180.0, 2.5, 0).x) << "halves away from zero";
    EXPECT_EQ(-3, CSectorGraph::PointAt(origin, -180.0, 2.5, 0).x);
    EXPECT_EQ(-4, CSectorGraph::PointAt(origin, 0.0, 0, 4).y) << "up is negative";

    struct TipCase
    {
        int level;
        POINT tip;
    };
    // For a 200×100 client the centre is (100, 88) with radii 70 and 80. The box spans centre ±
    // radius, with right and bottom one past: 30..171 and 8..169. The tips sit 59 across and 68 up
    // from the centre: level 0 at 100-59=41, level 100 at 100+59=159, and level 50 at 88-68=20.
    const RECT client = {0, 0, 200, 100};
    const TipCase tips[] = {{0, {41, 88}}, {1, {41, 85}}, {25, {58, 40}}, {50, {100, 20}}, {100, {159, 88}}};
    for (const TipCase& c : tips) {
        const SectorGeometry geometry = CSectorGraph::ComputeGeometry(client, c.level);
        EXPECT_EQ(100, geometry.centre.x);
        EXPECT_EQ(88, geometry.centre.y) << "an eighth of the height above the bottom";
        EXPECT_EQ(70, geometry.radiusX);
        EXPECT_EQ(80, geometry.radiusY);
        EXPECT_EQ(30, geometry.box.left);
        EXPECT_EQ(8, geometry.box.top);
        EXPECT_EQ(171, geometry.box.right);
        EXPECT_EQ(169, geometry.box.bottom);
        EXPECT_EQ(30, geometry.left.x);
        EXPECT_EQ(88, geometry.left.y);
        EXPECT_EQ(170, geometry.right.x);
        EXPECT_EQ(c.tip.x, geometry.tip.x) << "level " << c.level;
        EXPECT_EQ(c.tip.y, geometry.tip.y) << "level " << c.level;
    }
}

// Two gauges in one window: the one attached last paints; the other still
// ends every paint, so the system does not ask it again and again.
TEST(SectorGraphWindows, OnlyTheCurrentGaugePaintsAndEveryPaintEnds)
{
    // Two STATIC children with ids 1 and 2 act as placeholders; id 3 does not exist, so attaching
    // to it must fail.
    HWND parent =
        CreateWindowExW(0, L"STATIC", L"gauges", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 200, 0, 200, 100, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(2)), nullptr, nullptr);
    // The parent is shown without activation so the gauges get real paint passes.
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    const HINSTANCE module = GetModuleHandleW(nullptr);
    {
        CSectorGraph first;
        CSectorGraph second;
        // Attach puts a gauge over the placeholder with the given id, and Current follows the most
        // recent successful Attach.
        ASSERT_TRUE(first.Attach(parent, 1, module));
        EXPECT_EQ(&first, CSectorGraph::Current());
        ASSERT_TRUE(second.Attach(parent, 2, module));
        EXPECT_EQ(&second, CSectorGraph::Current()) << "the last one attached";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(parent, 1))) << "the placeholder is hidden";
        EXPECT_FALSE(second.Attach(parent, 3, module)) << "no placeholder";
        // After UpdateWindow no update region may remain for either gauge, the non-current one
        // included.
        for (HWND gauge : {first.GetHwnd(), second.GetHwnd()}) {
            InvalidateRect(gauge, nullptr, TRUE);
            UpdateWindow(gauge);
            RECT pending;
            EXPECT_FALSE(GetUpdateRect(gauge, &pending, FALSE)) << "the paint was ended";
        }
        // The first gauge takes its 200-wide placeholder's size, so its geometry is centred at x
        // 100.
        EXPECT_EQ(200, first.GetClientRectangle().right);
        EXPECT_EQ(100, first.GetGeometry().centre.x);
    }
    // Leaving the block destroys both graphs, and with them the current pointer and the window
    // class.
    EXPECT_EQ(nullptr, CSectorGraph::Current()) << "gone with its gauge";
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetClassInfoExW(module, CSectorGraph::kClassName, &info)) << "the class is removed with the gauges";
    DestroyWindow(parent);
}

TEST(InkOrderButtons, EnabledByOrderType)
{
    struct ButtonCase
    {
        int type;
        bool buy, remind, cancel;
    };
    // Types 3 and 7 give buy and cancel only, 4 to 6 give all three buttons, and 8 and 0 give
    // none.
    const ButtonCase cases[] = {{3, true, false, true},  {4, true, true, true},  {5, true, true, true},
                                {6, true, true, true},   {7, true, false, true}, {8, false, false, false},
                                {0, false, false, false}};
    for (const ButtonCase& c : cases) {
        // Every state starts true, so a false result shows ButtonStates wrote it.
        bool states[3] = {true, true, true};
        CInkOrderDialog::ButtonStates(c.type, states);
        EXPECT_EQ(c.buy, states[0]) << "type " << c.type;
        EXPECT_EQ(c.remind, states[1]) << "type " << c.type;
        EXPECT_EQ(c.cancel, states[2]) << "type " << c.type;
    }
}

// ---- The dialog live --------------------------------------------------------

const wchar_t kOrderAddress[] = L"https://shop.example.test/order?p=7";

bool Near(COLORREF pixel, int r, int g, int b, int tolerance)
{
    // Each channel may differ from the wanted one by up to tolerance.
    return abs(GetRValue(pixel) - r) <= tolerance && abs(GetGValue(pixel) - g) <= tolerance &&
           abs(GetBValue(pixel) - b) <= tolerance;
}

int CountWhere(const CCapturedImage& image, const std::function<bool(COLORREF)>& test)
{
    int count = 0;
    for (COLORREF pixel : image.pixels)
        count += test(pixel) ? 1 : 0;
    return count;
}

// These predicates accept a range around each pure ink colour rather than one exact value.
bool IsCyan(COLORREF p)
{
    return GetRValue(p) < 100 && GetGValue(p) > 200 && GetBValue(p) > 200;
}
bool IsMagenta(COLORREF p)
{
    return GetRValue(p) > 200 && GetGValue(p) < 100 && GetBValue(p) > 200;
}
bool IsYellow(COLORREF p)
{
    return GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) < 100;
}
bool IsBlack(COLORREF p)
{
    return GetRValue(p) < 50 && GetGValue(p) < 50 && GetBValue(p) < 50;
}
bool IsMarkRed(COLORREF p)
{
    return GetRValue(p) > 180 && GetGValue(p) < 80 && GetBValue(p) < 80;
}

class InkOrderDialogTest : public ::testing::Test
{
protected:
    // One driver serves the whole suite; it is installed once and deleted after the last test.
    static void SetUpTestSuite()
    {
        s_driver = new CInkOrderTestDriver(L"IODlg");
        s_driver->Install();
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        // If installation failed there is no printer, and every test stops here with the driver's
        // error.
        ASSERT_TRUE(s_driver && !s_driver->Printer().empty()) << (s_driver ? s_driver->Error() : "");
        s_driver->RemoveOrderKey();
        ASSERT_TRUE(s_driver->SetOrderString(L"INK_OrderURL", kOrderAddress));
        s_driver->UseForBaseInfo();
        s_driver->ClearOrderValues();
        // A null value removes the key from the model file, so these three switches are unset at
        // the start of every test.
        SetModelValue(L"BuyInkMsgDlg", nullptr);
        SetModelValue(L"EnableStatUrl", nullptr);
        SetModelValue(L"ShutOffDefON", nullptr);
        RecordUserCalls();
        // Remembered so TearDown can check that each dialog puts the default modules back.
        m_resources = ResourceModule();
        m_strings = DefaultStringModule();
        m_bitmaps = BitmapModule();
    }
    void TearDown() override
    {
        EXPECT_EQ(m_resources, ResourceModule()) << "the default modules are back";
        EXPECT_EQ(m_strings, DefaultStringModule());
        EXPECT_EQ(m_bitmaps, BitmapModule());
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->ResourcePath().c_str())) << "the resource library is freed";
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->BitmapPath().c_str())) << "the bitmap library is freed";
        RestoreSystemCalls();
    }

    static void SetModelValue(const wchar_t* key, const wchar_t* value)
    {
        // The section is the model's id inside the model file. Passing null as the value deletes
        // the key.
        WritePrivateProfileStringW(s_driver->ModelId().c_str(), key, value,
                                   s_driver->Fixture().ModelFilePath().c_str());
    }

    static DialogRun Show(const std::wstring& name, CInkOrderRecord& record,
                          const std::function<void(CWindowProbe&)>& script)
    {
        // RunDialog runs the lambda as the dialog and the script against its window. The result is
        // DoModal's return, given the resource library's path and the record.
        return RunDialog(
            name,
            [&] {
                return static_cast<INT_PTR>(CInkOrderDlgCall::DoModal(s_driver->ResourcePath().c_str(), record.Get()));
            },
            script);
    }
    // A dialog of another template, shown the way ExpInkOrderDoModal shows 140.
    static DialogRun ShowTemplate(const std::wstring& name, int templateId, CInkOrderRecord& record,
                                  const std::function<void(CWindowProbe&)>& script)
    {
        // The library stays loaded and its control classes stay registered for the dialog's whole
        // life. The inner block ends the dialog and the module scope before the classes are
        // unregistered and the library freed, as TearDown's unload check needs.
        return RunDialog(
            name,
            [&]() -> INT_PTR {
                HMODULE module = LoadLibraryW(s_driver->ResourcePath().c_str());
                RegisterControlClassesFor(module, true);
                INT_PTR result = -1;
                {
                    const CDefaultModulesScope modules(module, module, nullptr);
                    CInkOrderDialog dialog(templateId);
                    // If the order info cannot be built, no dialog is shown and the run returns
                    // -1.
                    if (dialog.Info().ReBuildOrderInfo(module, record.Get()))
                        result = dialog.DoModal();
                }
                RegisterControlClassesFor(module, false);
                FreeLibrary(module);
                return result;
            },
            script);
    }
    static void RegisterControlClassesFor(HMODULE module, bool on);

    static std::vector<DWORD> StoredBorders()
    {
        // One value per ink, 1 to 4. 0xFFFFFFFF means no border was stored.
        std::vector<DWORD> values;
        for (int ink = 1; ink <= 4; ++ink)
            values.push_back(s_driver->EntryDword(InkOrderLevelValue(ink), 0xFFFFFFFF));
        return values;
    }
    static HWND GaugeWindow(CWindowProbe& probe)
    {
        return FindWindowExW(probe.Window(), nullptr, CSectorGraph::kClassName, nullptr);
    }
    static CCapturedImage Meter(CWindowProbe& probe, int ink)
    {
        CCapturedImage image;
        // Meters are numbered from 0, each at IDC_INKORDER_METER_FIRST plus its index.
        probe.Capture(image, IDC_INKORDER_METER_FIRST + ink);
        return image;
    }

    static CInkOrderTestDriver* s_driver;
    HMODULE m_resources = nullptr;
    HMODULE m_strings = nullptr;
    HMODULE m_bitmaps = nullptr;
};

CInkOrderTestDriver* InkOrderDialogTest::s_driver = nullptr;

void InkOrderDialogTest::RegisterControlClassesFor(HMODULE module, bool on)
{
    if (on)
        RegisterControlClasses(module);
    else
        UnregisterControlClasses(module);
}

TEST_F(InkOrderDialogTest, ShowsLevelsMessagesAndTheGaugeAndRemindLaterMovesTheBorder)
{
    s_driver->SetEntryDword(L"IoEnablePopup", 1);
    CInkOrderRecord record(*s_driver, kInkOrderAuto20);
    const DialogRun run = Show(L"InkOrderDialog", record, [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Ink Order", probe.Text());
        EXPECT_EQ(L"Ink cartridges are running low", probe.Text(IDC_INKORDER_HEADING));
        EXPECT_EQ(L"These ink cartridges are running low:\r\nCyan T0712\r\nYellow T0714\r\nClick Buy Now to order "
                  L"them for " +
                      s_driver->Printer() + L" online, or Remind Me Later to be reminded at the next level.",
                  probe.Text(IDC_INKORDER_MESSAGE))
            << "with the details the template has labels for";
        const wchar_t* names[4] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(names[i], probe.Text(IDC_INKORDER_CARTRIDGE_FIRST + i)) << i;
        EXPECT_EQ(L"T0712", probe.Text(IDC_INKORDER_DETAIL_FIRST));
        EXPECT_EQ(L"T0711\r\nXL", probe.Text(IDC_INKORDER_DETAIL_FIRST + 3)) << "one line per part";
        EXPECT_EQ(L"Cyan", probe.Text(IDC_INKORDER_NAME_COLOR)) << "the gauge's label: ink 1";
        EXPECT_EQ(L"Empty", probe.Text(IDC_INKORDER_GAUGE_LEFT));
        EXPECT_EQ(L"Full", probe.Text(IDC_INKORDER_GAUGE_RIGHT));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_INKORDER_POPUP));
        EXPECT_TRUE(probe.IsEnabled(IDC_INKORDER_BUY));
        EXPECT_TRUE(probe.IsEnabled(IDC_INKORDER_REMIND));
        EXPECT_TRUE(probe.IsEnabled(IDC_INKORDER_CANCEL));
        // Focus starts on cancel, not on buy.
        EXPECT_EQ(probe.Item(IDC_INKORDER_CANCEL), GetFocus()) << "cancel has the focus";

        // The gauge over its hidden placeholder: grey half ellipse, the
        // needle at the empty end, the knob at the centre.
        EXPECT_FALSE(probe.IsVisible(IDC_INKORDER_GAUGE)) << "the placeholder";
        HWND gauge = GaugeWindow(probe);
        ASSERT_NE(nullptr, gauge);
        // The gauge window takes the placeholder's screen position and width.
        RECT placeholder = probe.ScreenRect(IDC_INKORDER_GAUGE);
        RECT gaugeRect;
        GetWindowRect(gauge, &gaugeRect);
        EXPECT_EQ(placeholder.left, gaugeRect.left);
        EXPECT_EQ(placeholder.top, gaugeRect.top);
        EXPECT_EQ(placeholder.right - placeholder.left, gaugeRect.right - gaugeRect.left);
        CWindowProbe gaugeProbe(gauge, L"InkOrderGauge");
        CCapturedImage image;
        ASSERT_TRUE(gaugeProbe.Capture(image));
        // Geometry for the captured size at level 0 gives the points the gauge should have drawn:
        // half the y radius above the centre lies inside the grey area, and a tenth of it plus 8
        // below lies outside.
        const SectorGeometry geometry = CSectorGraph::ComputeGeometry(RECT{0, 0, image.width, image.height}, 0);
        EXPECT_TRUE(Near(image.At(geometry.centre.x, geometry.centre.y - geometry.radiusY / 2), 153, 153, 153, 8))
            << "grey above the centre";
        EXPECT_TRUE(Near(image.At(geometry.centre.x, geometry.centre.y + geometry.radiusY / 10 + 8), 255, 255, 255, 8))
            << "white below the half ellipse";
        EXPECT_TRUE(IsBlack(image.At(geometry.centre.x, geometry.centre.y))) << "the knob";
        // The midpoint between the centre and the level-0 tip, one pixel up, must be on the
        // needle.
        EXPECT_TRUE(IsBlack(image.At((geometry.centre.x + geometry.tip.x) / 2, geometry.centre.y - 1)))
            << "the needle points at the empty end";
        EXPECT_FALSE(IsBlack(image.At(geometry.centre.x, geometry.centre.y - geometry.radiusY / 2)))
            << "no needle upwards";

        // Meters: cyan at 15 % (and its warning), magenta at 60 %, yellow
        // empty, black at 80 %.
        EXPECT_GT(CountWhere(Meter(probe, 0), IsCyan), 10);
        EXPECT_GT(CountWhere(Meter(probe, 1), IsMagenta), 10);
        // The meters are compared by relative pixel counts rather than exact numbers.
        EXPECT_GT(CountWhere(Meter(probe, 1), IsMagenta), CountWhere(Meter(probe, 0), IsCyan))
            << "more ink at 60 % than at 15 %";
        EXPECT_LT(CountWhere(Meter(probe, 2), IsYellow), CountWhere(Meter(probe, 3), IsBlack) / 4)
            << "no yellow ink left but the filler opening";
        EXPECT_GT(CountWhere(Meter(probe, 2), IsMarkRed), 10) << "the empty cartridge's error mark";
        EXPECT_GT(CountWhere(Meter(probe, 3), IsBlack), 10);
        probe.Screenshot();
        // The box is unticked first, then Remind ends the dialog with IDCANCEL.
        EXPECT_TRUE(probe.Click(IDC_INKORDER_POPUP));
        EXPECT_TRUE(probe.Click(IDC_INKORDER_REMIND));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_FALSE(run.quitPending);
    // Remind stores the same border for all four inks.
    EXPECT_EQ(std::vector<DWORD>({10, 10, 10, 10}), StoredBorders()) << "the next offer at border 2";
    EXPECT_EQ(0u, s_driver->EntryDword(L"IoEnablePopup", 9)) << "the untick is saved";
    EXPECT_EQ(0xFFFFFFFFu, s_driver->EntryDword(L"InkOrderDisable", 0xFFFFFFFF)) << "not disabled";
    // Nothing is opened because buy was never pressed.
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(InkOrderDialogTest, HeadingButtonsAndWhatEachEndStores)
{
    // With borders 25,12,6,0, a remind at border 2 stores 6 (the third entry) and a remind at
    // border 3 stores 0 (the fourth).
    ASSERT_TRUE(s_driver->SetOrderString(L"BorderLine", L"25,12,6,0"));
    struct TypeCase
    {
        const char* name;
        int type;
        const wchar_t* heading;
        bool buy, remind, cancel;
        const char* end; // "remind", "cancel", "close"
        std::vector<DWORD> bordersAfter;
        DWORD disableAfter;
    };
    // Nothing stored for any ink.
    const std::vector<DWORD> none = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const TypeCase cases[] = {
        {"menu: no heading, no reminder", kInkOrderMenu, L"", true, false, true, "cancel", none, 1},
        {"border 2: remind at border 3",
         kInkOrderAuto10,
         L"Ink cartridges are running low",
         true,
         true,
         true,
         "remind",
         {6, 6, 6, 6},
         0xFFFFFFFF},
        {"border 3: remind at border 4",
         kInkOrderAuto05,
         L"Ink cartridges are running low",
         true,
         true,
         true,
         "remind",
         {0, 0, 0, 0},
         0xFFFFFFFF},
        {"empty: closed with the close box", kInkOrderAuto00, L"Ink cartridges are expended", true, false, true,
         "close", none, 1},
        {"an unknown type: nothing to press", 8, L"", false, false, false, "close", none, 1},
    };
    for (const TypeCase& c : cases) {
        s_driver->ClearOrderValues();
        // The box starts unticked and is ticked in each case, whatever then ends the dialog.
        s_driver->SetEntryDword(L"IoEnablePopup", 0);
        CInkOrderRecord record(*s_driver, c.type, L"0F3C0550");
        const DialogRun run = Show(L"InkOrderType", record, [&](CWindowProbe& probe) {
            EXPECT_EQ(c.heading, probe.Text(IDC_INKORDER_HEADING)) << c.name;
            EXPECT_EQ(c.buy, probe.IsEnabled(IDC_INKORDER_BUY)) << c.name;
            EXPECT_EQ(c.remind, probe.IsEnabled(IDC_INKORDER_REMIND)) << c.name;
            EXPECT_EQ(c.cancel, probe.IsEnabled(IDC_INKORDER_CANCEL)) << c.name;
            EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_INKORDER_POPUP)) << c.name;
            EXPECT_TRUE(probe.Click(IDC_INKORDER_POPUP)) << c.name;
            if (std::string(c.end) == "remind")
                EXPECT_TRUE(probe.Click(IDC_INKORDER_REMIND)) << c.name;
            else if (std::string(c.end) == "cancel")
                EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL)) << c.name;
            else
                PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
        });
        EXPECT_TRUE(run.found) << c.name;
        EXPECT_FALSE(run.forced) << c.name;
        EXPECT_EQ(IDCANCEL, run.result) << c.name;
        EXPECT_EQ(c.bordersAfter, StoredBorders()) << c.name;
        // Cancel and close store 1, and remind leaves the value unset.
        EXPECT_EQ(c.disableAfter, s_driver->EntryDword(L"InkOrderDisable", 0xFFFFFFFF)) << c.name;
        EXPECT_EQ(1u, s_driver->EntryDword(L"IoEnablePopup", 9)) << c.name << ": the tick is saved on every end";
    }
}

TEST_F(InkOrderDialogTest, BuyNowAsksOpensTheAddressAndStaysOpen)
{
    // With this switch on, the opened address gets the ink-status query (compare the menu test
    // below, where only the bare address opens).
    SetModelValue(L"EnableStatUrl", L"1");
    ASSERT_TRUE(s_driver->SetOrderString(L"Custom_BtnWhereToBuy", L"Order ink"));
    CInkOrderRecord record(*s_driver, kInkOrderAuto20, L"0F3CFE50");
    const DialogRun run = Show(L"InkOrderBuy", record, [&](CWindowProbe& probe) {
        // The recorded message box answers with g_messageAnswer: IDCANCEL opens nothing, IDOK
        // opens the address.
        g_messageAnswer = IDCANCEL;
        EXPECT_TRUE(probe.Click(IDC_INKORDER_BUY));
        ASSERT_EQ(1u, g_messageBoxes.size());
        EXPECT_EQ(L"Open the online shop to order ink cartridges?", g_messageBoxes[0].text);
        EXPECT_EQ(L"Ink Order", g_messageBoxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION), g_messageBoxes[0].style);
        EXPECT_TRUE(g_opened.empty()) << "the user said no";
        g_messageAnswer = IDOK;
        EXPECT_TRUE(probe.Click(IDC_INKORDER_BUY));
        ASSERT_EQ(1u, g_opened.size());
        EXPECT_EQ(std::wstring(kOrderAddress) + L"&inks=4&bk=15&cy=60&mg=NA&ye=80&x1=NA&x2=NA", g_opened[0])
            << "the levels of the record, the marker not available";
        EXPECT_TRUE(probe.IsVisible()) << "the dialog stays";
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // Ending with cancel stores InkOrderDisable 1 even after a buy.
    EXPECT_EQ(1u, s_driver->EntryDword(L"InkOrderDisable", 0));

    // Not asked; and without an ordering address nothing opens, the user is told.
    SetModelValue(L"BuyInkMsgDlg", L"0");
    g_messageBoxes.clear();
    g_opened.clear();
    CInkOrderRecord second(*s_driver, kInkOrderMenu, L"");
    Show(L"InkOrderBuyNoAsk", second, [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.Click(IDC_INKORDER_BUY));
        EXPECT_TRUE(g_messageBoxes.empty());
        EXPECT_EQ(1u, g_opened.size());
        // The address is read again on each press, so deleting it while the dialog is open changes
        // the next press's outcome.
        s_driver->DeleteOrderValue(L"INK_OrderURL");
        EXPECT_TRUE(probe.Click(IDC_INKORDER_BUY));
        EXPECT_EQ(1u, g_opened.size()) << "no address: nothing opened";
        ASSERT_EQ(1u, g_messageBoxes.size());
        EXPECT_EQ(L"No online shop is set up for this printer. Ask your dealer for ink cartridges.",
                  g_messageBoxes[0].text);
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
}

TEST_F(InkOrderDialogTest, WithoutLevelsTheDialogReadsThePrinter)
{
    ASSERT_TRUE(s_driver->SetPrinterStatus({{3, 70}, {4, 8}, {5, 55}, {1, 30}}));
    CInkOrderRecord record(*s_driver, kInkOrderMenu, L"");
    // Clearing both codes leaves the record with no levels, so the dialog reads the printer
    // instead.
    record.notifyCode.clear();
    record.inkCode.clear();
    const DialogRun run = Show(L"InkOrderMenu", record, [&](CWindowProbe& probe) {
        EXPECT_EQ(L"", probe.Text(IDC_INKORDER_HEADING));
        EXPECT_FALSE(probe.IsEnabled(IDC_INKORDER_REMIND));
        EXPECT_EQ(L"Cyan", probe.Text(IDC_INKORDER_CARTRIDGE_FIRST));
        EXPECT_EQ(L"Black", probe.Text(IDC_INKORDER_CARTRIDGE_FIRST + 3));
        EXPECT_GT(CountWhere(Meter(probe, 0), IsCyan), CountWhere(Meter(probe, 1), IsMagenta))
            << "70 % of cyan, 8 % of magenta, as the printer reports";
        EXPECT_GT(CountWhere(Meter(probe, 1), IsMagenta), 0);
        probe.Screenshot();
        g_messageAnswer = IDOK;
        EXPECT_TRUE(probe.Click(IDC_INKORDER_BUY));
        ASSERT_EQ(1u, g_opened.size());
        EXPECT_EQ(std::wstring(kOrderAddress), g_opened[0]) << "no ink-status part without the model's switch";
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    EXPECT_TRUE(run.found);

    // A printer that reports no inks gives no data: every meter shows the
    // marked form without a level and the message names every cartridge.
    ASSERT_TRUE(s_driver->SetPrinterStatus({}));
    CInkOrderRecord other(*s_driver, kInkOrderAuto00, L"");
    other.notifyCode.clear();
    SetModelValue(L"ShutOffDefON", L"1");
    Show(L"InkOrderNoData", other, [&](CWindowProbe& probe) {
        // Each cartridge gets its own lines, one per part, and the text ends with a line break.
        EXPECT_EQ(L"Click Buy Now to order these expended cartridges:\r\nCyan T0712\r\nMagenta T0713\r\nYellow "
                  L"T0714\r\nBlack T0711\r\nXL\r\n",
                  probe.Text(IDC_INKORDER_MESSAGE));
        for (int i = 0; i < 4; ++i) {
            const CCapturedImage meter = Meter(probe, i);
            EXPECT_LT(CountWhere(meter, IsCyan) + CountWhere(meter, IsMagenta) + CountWhere(meter, IsYellow), 40)
                << "ink " << i + 1 << ": no level shown";
        }
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
}

TEST_F(InkOrderDialogTest, SpecialLevelsShowTheirMark)
{
    CInkOrderRecord record(*s_driver, kInkOrderAuto20, L"FEFDFF50");
    Show(L"InkOrderSpecialLevels", record, [&](CWindowProbe& probe) {
        // Meters 0 and 2 show the red mark and meter 1 shows none.
        EXPECT_GT(CountWhere(Meter(probe, 0), IsMarkRed), 10) << "replace: the error mark";
        EXPECT_EQ(0, CountWhere(Meter(probe, 1), IsMarkRed)) << "check: no mark";
        EXPECT_GT(CountWhere(Meter(probe, 2), IsMarkRed), 10) << "not available: the error mark";
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
}

TEST_F(InkOrderDialogTest, TemplatesOfOtherShapes)
{
    CInkOrderRecord record(*s_driver, kInkOrderAuto20);
    // The shut-off layout: the level bar, its text, no gauge.
    SetModelValue(L"ShutOffDefON", L"1");
    // The same template gives two layouts, chosen by ShutOffDefON: with it set, the level bar and
    // its text show and no gauge is made.
    const DialogRun shutOff = ShowTemplate(L"InkOrderShutOff", IDD_IOT_SHUTOFF, record, [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Remaining ink:", probe.Text(IDC_INKORDER_TEXT));
        EXPECT_TRUE(probe.IsVisible(IDC_INKORDER_LEVEL_BAR));
        EXPECT_FALSE(probe.IsVisible(IDC_INKORDER_GAUGE_LEFT));
        EXPECT_EQ(nullptr, GaugeWindow(probe));
        EXPECT_EQ(L"Cyan", probe.Text(IDC_INKORDER_NAME_COLOR));
        EXPECT_EQ(L"Click Buy Now to order these cartridges, which are running low:\r\nCyan\r\nYellow\r\nClick "
                  L"Remind Me Later to be reminded at the next level.",
                  probe.Text(IDC_INKORDER_MESSAGE));
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    EXPECT_TRUE(shutOff.found);
    EXPECT_FALSE(shutOff.forced);
    // The same template without shut-off: the gauge, no level bar.
    SetModelValue(L"ShutOffDefON", nullptr);
    ShowTemplate(L"InkOrderNoShutOff", IDD_IOT_SHUTOFF, record, [&](CWindowProbe& probe) {
        EXPECT_FALSE(probe.IsVisible(IDC_INKORDER_LEVEL_BAR));
        EXPECT_NE(nullptr, GaugeWindow(probe));
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    // Five per-ink meters and the fixed ones: the fifth has no ink.
    ShowTemplate(L"InkOrderFiveMeters", IDD_IOT_FIVE_METERS, record, [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Cyan", probe.Text(IDC_INKORDER_NAME_BLACK)) << "the fixed meters name inks 1 and 2";
        EXPECT_EQ(L"Magenta", probe.Text(IDC_INKORDER_NAME_COLOR));
        EXPECT_EQ(L"", probe.Text(IDC_INKORDER_CARTRIDGE_FIRST + 4));
        EXPECT_EQ(L"", probe.Text(IDC_INKORDER_DETAIL_FIRST + 4));
        EXPECT_EQ(L"", probe.Text(IDC_INKORDER_DETAIL_FIRST)) << "no detail label in this template";
        const CCapturedImage fifth = Meter(probe, 4);
        EXPECT_LT(CountWhere(fifth, IsCyan) + CountWhere(fifth, IsMagenta) + CountWhere(fifth, IsYellow), 40)
            << "no level for a fifth ink";
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    // Nothing but the buttons: every missing control is passed over.
    const DialogRun bare = ShowTemplate(L"InkOrderBare", IDD_IOT_BARE, record, [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.IsEnabled(IDC_INKORDER_REMIND));
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    EXPECT_TRUE(bare.found);
    EXPECT_FALSE(bare.forced);
    // Cancel in the bare template still stores InkOrderDisable 1.
    EXPECT_EQ(1u, s_driver->EntryDword(L"InkOrderDisable", 0));
}

TEST_F(InkOrderDialogTest, RefusedArgumentsShowNothing)
{
    // Every refused call returns IDCANCEL: a null path and record, a library path where no file
    // exists, and a real path with a null record.
    EXPECT_EQ(IDCANCEL, ExpInkOrderDoModal(nullptr, nullptr));
    EXPECT_EQ(IDCANCEL, CInkOrderDlgCall::DoModal(nullptr, nullptr));
    EXPECT_EQ(IDCANCEL, CInkOrderDlgCall::DoModal((s_driver->Fixture().DriverDir() + L"\\NONE.DLL").c_str(), nullptr));
    EXPECT_EQ(IDCANCEL, CInkOrderDlgCall::DoModal(s_driver->ResourcePath().c_str(), nullptr));
}

} // namespace
