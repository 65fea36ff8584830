// The status window's view on the status window's template of the stand-in
// libraries, with the real ink meters: which panes each dialog type shows and
// enables and where their controls end up, the window's height, the button
// captions and the close item, the title, the status-message pane per status
// and type, the support and button panes, and screenshots of the assembled
// window.
#include "DialogView.h"
#include "BaseInfo.h"
#include "ControlLibrary.h"
#include "DriverFixture.h"
#include "InkMeter.h"
#include "FrameworkTestSupport.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ViewTestSupport.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace {

// Trace labels for the panes, indexed like CDialogView::Pane(i); kPaneProbes and each row's
// visible and enabled arrays must keep this same order.
const char* const kPaneNames[CDialogView::kPaneCount] = {"status message", "job progress", "support", "ink",
                                                         "buttons",        "tips"};
// A control of each pane, in pane order, whose place tells where the pane went.
const int kPaneProbes[CDialogView::kPaneCount] = {
    IDC_MAIN_MESSAGE, IDC_PRNSTOP_BTN, IDC_SUPPORT_BTN, IDC_INK_LABEL_0, IDOK, IDC_TIP_BTN};

// Replies of the local channel.
const char kReady[] = "010104 0F0D03 030150 040240 050330 010020";
// Each reply goes through StatusReply and MakeStatus; the tests depend only on the conditions
// these produce, as their rows expect: the eject condition for the jam and cancel-and-return for
// paper out.
const char kPaperJam[] = "010100 020104 0F0D03 030150 040240 050330 010020";
const char kPaperOut[] = "010100 020106 0F0D03 030150 040240 050330 010020";
const char kInkLow[] = "010104 040112 0F0D03 030150 040240 050308 010020";
// A two-field reply with no ink fields; the button rows expect the stop/reset condition from it in
// the pop-up and a plain close in the detail window.
const char kServiceCall[] = "010100 020101";

// The per-user key that SetDisplayTips writes and points g_BaseInfo at; TearDownTestSuite deletes
// it as a tree under Software\Torva\IKW3 by the matching relative path.
const wchar_t kTestKey[] = L"Software\\Torva\\IKW3\\IKWTest\\DialogViewTest";

// One printer serves every test of the suite: it is installed before the first test and removed
// after the last.
class DialogViewTest : public CPrinterTest
{
protected:
    static void SetUpTestSuite() { InstallPrinter(L"DialogView"); }
    static void TearDownTestSuite()
    {
        // The printer goes first, then the test's registry tree, so no later run finds a stale
        // DisplayTips value.
        RemovePrinter();
        CRegistryKey root(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3", false, KEY_ALL_ACCESS);
        root.DeleteKeyTree(L"IKWTest\\DialogViewTest");
    }
    void SetUp() override
    {
        // The base fixture runs first; if it failed fatally, the globals and control classes are
        // left untouched.
        CPrinterTest::SetUp();
        if (HasFatalFailure())
            return;
        // Cleared so that a tips choice from an earlier test is only seen when SetDisplayTips sets
        // the key again.
        g_BaseInfo.CurrentUserKey = L"";
        ASSERT_EQ(1, RegisterControlClasses(m_modules.Resources()));
    }
    void TearDown() override
    {
        // This mirrors SetUp: classes are unregistered and the user key is cleared before the base
        // teardown.
        UnregisterControlClasses(m_modules.Resources());
        g_BaseInfo.CurrentUserKey = L"";
        CPrinterTest::TearDown();
    }

    // The user's tips choice under a per-user key of the test's own.
    static void SetDisplayTips(DWORD value)
    {
        // The key is opened with creation allowed. If the write fails, the assert returns early
        // and CurrentUserKey stays as it was.
        CRegistryKey key(HKEY_CURRENT_USER, kTestKey, true);
        ASSERT_TRUE(key.SetDword(L"DisplayTips", value));
        // From here the view looks for the tips choice under the test's own key rather than a real
        // user's.
        g_BaseInfo.CurrentUserKey = kTestKey;
    }

    // Runs the host with the view laid out as the status window does at its
    // start: status shown, type set while nothing may be shown, then shown.
    DialogRun Run(const std::wstring& name, CViewHost& host, const CPrinterStatus* status, CProgressInfo* progress,
                  int type, const std::function<void(CWindowProbe&)>& script, bool visible = true)
    {
        // The caller's own onInit is kept and called inside the new one. It runs after the support
        // flags but before any status or type is applied, so it sees the controls where the
        // template put them.
        auto previous = host.onInit;
        // The lambda captures by value: status, progress, type and the earlier hook. The objects
        // they point to live in the caller, which outlasts the modal run inside RunDialog.
        host.onInit = [=](CViewHost& h) {
            // Both flags are set, so the support button is shown and enabled.
            // ControlStatesOnlyWithinThePane clears one or the other to see it hidden or disabled.
            h.view.SetSupportFlags(1, 1);
            if (previous)
                previous(h);
            // Showing is held back while the status and type are set, then allowed again, the same
            // order the status window uses at its start.
            h.view.SetShowAllowed(0);
            h.view.SetViewStatus(status, progress);
            h.view.ChangeDialogType(type);
            h.view.SetShowAllowed(1);
            // The hidden progress type leaves the window hidden. Any other type is shown with
            // SW_SHOWNA, which does not activate it, so the test run does not take the focus.
            ShowWindow(h.GetHwnd(), type == IKW_DLGTYPE_HIDEPROGRESS ? SW_HIDE : SW_SHOWNA);
            // Pane visibility is applied only now that showing is allowed.
            h.view.ShowByType();
            // The next status update, with every pane enabled as its type says.
            h.view.SetViewStatus(status, progress);
        };
        // With visible false, RunDialog may also find a hidden window; the hidden progress row
        // needs this.
        DialogRunOptions options;
        options.visibleOnly = visible;
        // DoModal runs inside RunDialog and the script runs inside its loop. The run's result is
        // the value posted with kEndHostMessage.
        return RunDialog(
            name, [&] { return host.DoModal(); }, script, options);
    }
};

// A null control counts as lacking the style, and every bit of style must be set.
bool HasStyle(HWND control, LONG style)
{
    return control && (GetWindowLongW(control, GWL_STYLE) & style) == style;
}

// This reads the control's own WS_VISIBLE bit, not IsWindowVisible. A control in a hidden or
// minimised window therefore still counts as shown, which the hidden progress row relies on.
bool Shown(CWindowProbe& probe, int id)
{
    return HasStyle(probe.Item(id), WS_VISIBLE);
}

// The window's current system menu is read without resetting it; callers test MF_GRAYED in the
// returned flags.
UINT CloseItemState(HWND window)
{
    return GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
}

// The client rectangle starts at 0, so its bottom is the client height.
int ClientHeight(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    return client.bottom;
}

// ---------------------------------------------------------------------------
// Layout by dialog type

struct LayoutRow
{
    // displayTips is the DisplayTips value written before the row runs; windowShown says whether
    // the window itself should be visible.
    const char* name;
    int type;
    DWORD displayTips;
    bool visible[CDialogView::kPaneCount]; // in pane order
    bool enabled[CDialogView::kPaneCount];
    bool windowShown;
};

TEST_F(DialogViewTest, PanesAndPlacesByDialogType)
{
    // The hidden progress row lays out the same panes as progress but enables none of them and
    // keeps the window hidden. Type 7, which no constant names, gets the pop-up's panes.
    const LayoutRow rows[] = {
        {"popup", IKW_DLGTYPE_POPUP, 1, {1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, true},
        {"detail", IKW_DLGTYPE_DETAIL, 1, {1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, true},
        {"progress", IKW_DLGTYPE_PROGRESS, 1, {0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1}, true},
        {"progress-notips", IKW_DLGTYPE_PROGRESS, 0, {0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1}, true},
        {"hiddenprogress", IKW_DLGTYPE_HIDEPROGRESS, 1, {0, 1, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0}, false},
        {"othertype", 7, 1, {1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, true},
    };
    // One ready status serves every row; the view only reads it.
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(kReady));
    ASSERT_NE(nullptr, status);
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        // DisplayTips is set before the host exists, so the view finds the row's value when it is
        // created.
        SetDisplayTips(row.displayTips);
        CProgressInfo progress;
        // A job gives the job progress pane something to show in the progress types.
        progress.SetProgressData(MakeJob(0x21, L"Quarterly report.doc", 3, 10));
        CViewHost host;
        // Where each probe control sits in its band of the template.
        int offsets[CDialogView::kPaneCount] = {};
        host.onInit = [&](CViewHost& h) {
            for (int i = 0; i < CDialogView::kPaneCount; ++i)
                offsets[i] = ClientRectOf(GetDlgItem(h.GetHwnd(), kPaneProbes[i])).top - h.view.Pane(i)->GetTop();
        };
        // The screenshot name is the row name widened character by character, which works because
        // the names are ASCII.
        const DialogRun run = Run(
            L"StatusWindow-" + std::wstring(row.name, row.name + strlen(row.name)), host, status.get(), &progress,
            row.type,
            [&](CWindowProbe& probe) {
                CDialogView& view = host.view;
                EXPECT_EQ(1, host.initResult);
                EXPECT_EQ(row.type, view.GetDialogType());
                EXPECT_EQ(row.windowShown, IsWindowVisible(probe.Window()) != FALSE);
                // y collects the heights of the visible panes so far; each visible pane must start
                // where the previous one ended.
                int y = 0;
                for (int i = 0; i < CDialogView::kPaneCount; ++i) {
                    SCOPED_TRACE(kPaneNames[i]);
                    CViewPart* pane = view.Pane(i);
                    EXPECT_EQ(row.visible[i], pane->IsVisible() != 0);
                    // Hidden panes are checked for their enabled state too, before being skipped.
                    EXPECT_EQ(row.enabled[i], pane->IsEnabled() != 0);
                    HWND probeControl = probe.Item(kPaneProbes[i]);
                    EXPECT_EQ(row.visible[i], HasStyle(probeControl, WS_VISIBLE));
                    // A hidden pane takes up no height, so it does not advance y.
                    if (!row.visible[i])
                        continue;
                    EXPECT_EQ(row.enabled[i], IsWindowEnabled(probeControl) != FALSE);
                    // Stacked in pane order from the client top, each
                    // control moved with its pane.
                    EXPECT_EQ(y, pane->GetY());
                    EXPECT_EQ(pane->GetY() + offsets[i], ClientRectOf(probeControl).top);
                    int width = 0;
                    int height = 0;
                    pane->GetSize(&width, &height);
                    EXPECT_GT(height, 0);
                    y += height;
                }
                // The client height must equal the sum of the visible panes, with no gap and no
                // overlap.
                EXPECT_EQ(y, ClientHeight(probe.Window())) << "the window fits the visible panes";
                RECT window;
                GetWindowRect(probe.Window(), &window);
                // GetHeight is compared with the outer window rectangle, frame and caption
                // included.
                EXPECT_EQ(window.bottom - window.top, view.GetHeight());
                // Controls that only some types show.
                const bool buttonTypes = row.visible[0];
                EXPECT_EQ(buttonTypes, Shown(probe, IDC_DETAIL_MESSAGE));
                EXPECT_EQ(row.type == IKW_DLGTYPE_POPUP, Shown(probe, IDC_STATUS_DOCUMENT));
                // Detail-like here means every button type except the pop-up, so type 7 counts as
                // detail.
                const bool detail = row.type != IKW_DLGTYPE_POPUP && buttonTypes;
                EXPECT_EQ(detail, Shown(probe, IDC_ZUNAINFO_BTN));
                EXPECT_EQ(detail, Shown(probe, IDC_INK_REMAIN));
                // The ink note takes the place of the remaining-ink text in the pop-up and the
                // progress types.
                EXPECT_EQ(!detail, Shown(probe, IDC_INK_NOTE));
                // The tips text shows only in the progress types with DisplayTips 1. The hidden
                // progress row still expects the style to be set.
                EXPECT_EQ(!buttonTypes && row.displayTips, Shown(probe, IDC_TIP_TEXT));
                EXPECT_EQ(!buttonTypes, Shown(probe, IDC_JOB_PROGRESS));
                // The close and minimise items.
                const UINT minimise = GetMenuState(GetSystemMenu(probe.Window(), FALSE), SC_MINIMIZE, MF_BYCOMMAND);
                EXPECT_EQ(buttonTypes, (minimise & MF_GRAYED) != 0);
                EXPECT_EQ(!buttonTypes, (CloseItemState(probe.Window()) & MF_GRAYED) != 0);
                EXPECT_EQ(!buttonTypes, HasStyle(probe.Window(), WS_MINIMIZEBOX));
                // Only a window that is on screen is captured.
                if (row.windowShown)
                    probe.Screenshot();
                // The value 7 ends the modal loop and comes back as run.result.
                PostMessageW(probe.Window(), kEndHostMessage, 7, 0);
            },
            row.windowShown);
        // forced being false means the script's message ended the run, not the timeout.
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(7, run.result);
    }
}

TEST_F(DialogViewTest, DetailRowAndTipsChangeThePanesHeights)
{
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(kReady));
    CViewHost host;
    Run(L"StatusWindow-heights", host, status.get(), nullptr, IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe) {
        CDialogView& view = host.view;
        int width = 0;
        int popUpInk = 0;
        // This is the ink pane's height in the pop-up, before the detail row is added.
        view.InkTank().GetSize(&width, &popUpInk);
        const int popUpHeight = ClientHeight(probe.Window());
        // Switching to detail must grow the window by exactly the ink pane's growth, so no other
        // pane changes height.
        view.ChangeDialogType(IKW_DLGTYPE_DETAIL);
        int detailInk = 0;
        view.InkTank().GetSize(&width, &detailInk);
        EXPECT_GT(detailInk, popUpInk) << "the detail row belongs to the ink pane";
        EXPECT_EQ(popUpHeight + detailInk - popUpInk, ClientHeight(probe.Window()));
        // The buttons moved below the detail row.
        EXPECT_GE(ClientRectOf(probe.Item(IDOK)).top, ClientRectOf(probe.Item(IDC_ZUNAINFO_BTN)).bottom);

        view.ChangeDialogType(IKW_DLGTYPE_PROGRESS);
        int tipsFull = 0;
        view.Tips().GetSize(&width, &tipsFull);
        const int withTips = ClientHeight(probe.Window());
        // ChangeDialogSize follows so the window is laid out again with the shorter tips pane.
        view.Tips().SetTipsShown(0);
        view.ChangeDialogSize();
        int tipsShort = 0;
        view.Tips().GetSize(&width, &tipsShort);
        EXPECT_LT(tipsShort, tipsFull);
        EXPECT_EQ(withTips - (tipsFull - tipsShort), ClientHeight(probe.Window()));
        EXPECT_FALSE(Shown(probe, IDC_TIP_TEXT));
        // The tips button stays visible after the tips text is hidden.
        EXPECT_TRUE(Shown(probe, IDC_TIP_BTN));
        PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
    });
}

TEST_F(DialogViewTest, EachMeterInTheColourOfItsCartridge)
{
    // Cyan, magenta, yellow and black cartridges in slots 0 to 3, then black
    // and cyan swapped.
    const struct
    {
        const char* name;
        const char* reply;
        // kinds[k] is the cartridge kind whose colour meter k should be filled with.
        int kinds[4];
    } rows[] = {
        {"default slots", kReady, {kInkCyan, kInkMagenta, kInkYellow, kInkBlack}},
        {"black first", "010104 0F0D03 010050 040240 050330 030120", {kInkBlack, kInkMagenta, kInkYellow, kInkCyan}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(row.reply));
        ASSERT_NE(nullptr, status);
        CViewHost host;
        Run(L"StatusWindow-meters", host, status.get(), nullptr, IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe) {
            // The wait lets the meters paint before they are captured.
            probe.Pump(50);
            for (int k = 0; k < 4; ++k) {
                CCapturedImage image;
                ASSERT_TRUE(probe.Capture(image, IDC_INK_METER_0 + k));
                const RECT all = {0, 0, image.width, image.height};
                // Black is not counted: a meter expecting black passes when none of the three
                // colours appear in it.
                for (int kind : {kInkCyan, kInkMagenta, kInkYellow}) {
                    const int count = image.Count(all, InkKindColor(kind, false));
                    // The meter's own colour must cover more than 20 pixels, and each of the other
                    // two colours none at all.
                    if (kind == row.kinds[k])
                        EXPECT_GT(count, 20) << "meter " << k << " kind " << kind;
                    else
                        EXPECT_EQ(0, count) << "meter " << k << " kind " << kind;
                }
            }
            PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
        });
    }
}

// ---------------------------------------------------------------------------
// Button captions, close item, title

TEST_F(DialogViewTest, ButtonCaptionsByStatusAndType)
{
    // A condition of 0 means none. closeEnabled is whether the system menu's close item is left
    // ungreyed.
    const struct
    {
        const char* name;
        const char* reply;
        int type;
        int mainCondition;
        const wchar_t* mainCaption; // null: hidden
        int subCondition;
        const wchar_t* subCaption;
        bool closeEnabled;
    } rows[] = {
        {"ready, detail", kReady, IKW_DLGTYPE_DETAIL, 1600, L"Close", 0, nullptr, true},
        {"stop/reset in the pop-up", kServiceCall, IKW_DLGTYPE_POPUP, 1612, L"Stop/Reset", 0, nullptr, false},
        {"stop/reset is closing in the detail window", kServiceCall, IKW_DLGTYPE_DETAIL, 1600, L"Close", 0, nullptr,
         true},
        {"eject paper in the detail window", kPaperJam, IKW_DLGTYPE_DETAIL, 1605, L"Eject Paper", 0, nullptr, false},
        {"paper out: cancel and return", kPaperOut, IKW_DLGTYPE_POPUP, 1606, L"Cancel", 1608, L"Ink Return", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(row.reply));
        ASSERT_NE(nullptr, status);
        CViewHost host;
        Run(L"StatusWindow-buttons", host, status.get(), nullptr, row.type, [&](CWindowProbe& probe) {
            // A second status sets the conditions in the type now shown.
            host.view.SetViewStatus(status.get(), nullptr);
            EXPECT_EQ(row.mainCondition, host.view.GetMainCondition());
            EXPECT_EQ(row.subCondition, host.view.GetSubCondition());
            EXPECT_EQ(row.mainCaption != nullptr, Shown(probe, IDOK));
            if (row.mainCaption) {
                // Captions are compared as whole strings, so any change to the resource text fails
                // the row.
                EXPECT_EQ(row.mainCaption, probe.Text(IDOK));
                EXPECT_TRUE(probe.IsEnabled(IDOK));
            }
            EXPECT_EQ(row.subCaption != nullptr, Shown(probe, IDC_SUB_BTN));
            if (row.subCaption) {
                EXPECT_EQ(row.subCaption, probe.Text(IDC_SUB_BTN));
            }
            EXPECT_EQ(row.closeEnabled, (CloseItemState(probe.Window()) & MF_GRAYED) == 0);
            // Only the paper-out row has a sub button, so it alone is captured under a fixed name.
            if (row.subCaption)
                probe.Screenshot(L"popup-paperout");
            PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
        });
    }
}

TEST_F(DialogViewTest, ButtonsHeldDisabledUntilTheWindowOrANewConditionLetsThemGo)
{
    const std::unique_ptr<CPrinterStatus> paperOut = MakeStatus(StatusReply(kPaperOut));
    const std::unique_ptr<CPrinterStatus> ready = MakeStatus(StatusReply(kReady));
    CProgressInfo progress;
    progress.SetProgressData(MakeJob(0x21, L"Letter", 1, 2));
    CViewHost host;
    Run(L"StatusWindow-held", host, paperOut.get(), &progress, IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe) {
        CDialogView& view = host.view;
        // The status as the pop-up shows it: cancel and return.
        ASSERT_EQ(1606, view.GetMainCondition());
        // EnableButton returns 1 when one of the panes holds the button.
        EXPECT_EQ(1, view.EnableButton(IDOK, 0));
        EXPECT_EQ(1, view.EnableButton(IDC_SUB_BTN, 0));
        EXPECT_FALSE(probe.IsEnabled(IDOK));
        EXPECT_FALSE(probe.IsEnabled(IDC_SUB_BTN));
        EXPECT_TRUE(Shown(probe, IDOK)) << "held buttons stay visible";
        // The same condition again keeps them held; a type change too.
        view.SetViewStatus(paperOut.get(), &progress);
        view.ChangeDialogType(IKW_DLGTYPE_DETAIL);
        view.ChangeDialogType(IKW_DLGTYPE_POPUP);
        EXPECT_FALSE(probe.IsEnabled(IDOK));
        // The window lets the sub button go.
        EXPECT_EQ(1, view.EnableButton(IDC_SUB_BTN, 1));
        EXPECT_TRUE(probe.IsEnabled(IDC_SUB_BTN));
        // A new main condition is a new action: its button is not held.
        view.SetViewStatus(ready.get(), &progress);
        EXPECT_EQ(L"Close", probe.Text(IDOK));
        EXPECT_TRUE(probe.IsEnabled(IDOK));
        EXPECT_FALSE(Shown(probe, IDC_SUB_BTN));

        // The job buttons of the progress pane.
        view.ChangeDialogType(IKW_DLGTYPE_PROGRESS);
        // Each job button goes disabled and then enabled again through EnableButton, and stays
        // visible while disabled.
        for (int id : {IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN, IDC_PRNCANCEL_BTN}) {
            EXPECT_TRUE(probe.IsEnabled(id)) << id;
            EXPECT_EQ(1, view.EnableButton(id, 0)) << id;
            EXPECT_FALSE(probe.IsEnabled(id)) << id;
            EXPECT_TRUE(Shown(probe, id)) << id;
            EXPECT_EQ(1, view.EnableButton(id, 1)) << id;
            EXPECT_TRUE(probe.IsEnabled(id)) << id;
        }
        // The dedicated calls disable the stop and pause buttons but keep them visible.
        view.DisableStopButton();
        view.DisablePauseButton();
        EXPECT_FALSE(probe.IsEnabled(IDC_PRNSTOP_BTN));
        EXPECT_FALSE(probe.IsEnabled(IDC_PRNPAUSE_BTN));
        EXPECT_TRUE(Shown(probe, IDC_PRNSTOP_BTN));
        EXPECT_EQ(0, view.EnableButton(IDC_SUPPORT_BTN, 0)) << "no pane holds that one";
        // In the hidden progress type a request cannot enable a button of
        // the disabled pane.
        view.ChangeDialogType(IKW_DLGTYPE_HIDEPROGRESS);
        // The return value is ignored; only the control's state matters, and it stays disabled
        // while its pane is.
        view.EnableButton(IDC_PRNCANCEL_BTN, 1);
        EXPECT_FALSE(IsWindowEnabled(probe.Item(IDC_PRNCANCEL_BTN)));
        PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
    });
}

TEST_F(DialogViewTest, TitlesAndAMinimisedProgressWindow)
{
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(kReady));
    CProgressInfo progress;
    progress.SetProgressData(MakeJob(0x21, L"Letter", 1, 4));
    CViewHost host;
    Run(L"StatusWindow-title", host, status.get(), &progress, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        CDialogView& view = host.view;
        // In the detail type the title is the fixed prefix followed by the printer name.
        EXPECT_EQ(L"Printer Status : " + s_printer, probe.Text());
        // With an empty printer name the title falls back to "FILE:". The name is put back right
        // away so later checks see the printer again.
        g_BaseInfo.PrinterName = L"";
        EXPECT_EQ(L"Printer Status : FILE:", std::wstring(view.GetTitle()));
        g_BaseInfo.PrinterName = s_printer.c_str();

        // Switching to the progress type while minimised restores the
        // window, which grows by the job and tips panes.
        ShowWindow(probe.Window(), SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(probe.Window()));
        // ChangeDialogType returns the type that was set before the call.
        EXPECT_EQ(IKW_DLGTYPE_DETAIL, view.ChangeDialogType(IKW_DLGTYPE_PROGRESS));
        EXPECT_FALSE(IsIconic(probe.Window()));
        EXPECT_EQ(s_printer + L" - FILE:", probe.Text());
        int width = 0;
        int job = 0;
        int tips = 0;
        int ink = 0;
        int support = 0;
        view.JobProgress().GetSize(&width, &job);
        view.Tips().GetSize(&width, &tips);
        view.InkTank().GetSize(&width, &ink);
        view.Support().GetSize(&width, &support);
        // The status-message and buttons panes are hidden in the progress type, so these four
        // heights fill the whole client area.
        EXPECT_EQ(job + support + ink + tips, ClientHeight(probe.Window()));
        EXPECT_TRUE(Shown(probe, IDC_JOB_DOCUMENT));
        EXPECT_TRUE(Shown(probe, IDC_TIP_TEXT));

        // Minimised, the title carries the job's percentage.
        ShowWindow(probe.Window(), SW_MINIMIZE);
        view.SetViewStatus(status.get(), &progress);
        // The job is at 1 of 4, so a minimised window's title starts with "(25%) ".
        EXPECT_EQ(L"(25%) " + s_printer + L" - FILE:", probe.Text());
        // Without a total, no percentage.
        CProgressInfo noTotal;
        // With a total of 0 no percentage is formed and the title keeps its plain form.
        noTotal.SetProgressData(MakeJob(0x21, L"Letter", 1, 0));
        view.SetViewStatus(status.get(), &noTotal);
        EXPECT_EQ(s_printer + L" - FILE:", probe.Text());
        // The window is restored before the run ends.
        ShowWindow(probe.Window(), SW_RESTORE);
        PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
    });
}

// ---------------------------------------------------------------------------
// Status-message pane

TEST_F(DialogViewTest, StatusMessagePaneByStatus)
{
    // A nonzero forced value builds the status through MakeForcedStatus and leaves reply unused.
    // blinkIcon 0 means no blinking icon, and trouble says whether the trouble-shooting button and
    // icon show.
    const struct
    {
        const char* name;
        std::string reply;
        int forced;
        int picture;
        int blinkIcon;
        const wchar_t* mainMessage;
        const wchar_t* detailStart;
        bool trouble;
    } rows[] = {
        {"ready", StatusReply(kReady), 0, IDB_STATUS_READY, 0, L"Ready", L"The printer is ready", false},
        {"paper jam", StatusReply(kPaperJam), 0, IDB_STATUS_PAPER, 0, L"Paper jam", L"Paper is jammed", true},
        {"paper out", StatusReply(kPaperOut), 0, IDB_STATUS_WARNING, IDI_STATUS_BLINK_INK, L"Paper out",
         L"The paper has run out", false},
        {"ink low", StatusReply(kInkLow), 0, IDB_STATUS_INK, 0, L"Ink low",
         L"These ink cartridges are running low:\r\nYellow: T0714/Yellow\r\n", true},
        {"communication error", "", 21, IDB_STATUS_COMM_ERROR, 0, L"Communication error",
         L"The printer does not answer", false},
        {"searching", "", 1000, IDB_STATUS_READY, 0, L"Checking status", L"Looking for the printer", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CPrinterStatus> status =
            row.forced ? MakeForcedStatus(row.forced) : MakeStatus(row.reply);
        ASSERT_NE(nullptr, status);
        // Each status is checked in both the pop-up and the detail window.
        for (int type : {IKW_DLGTYPE_POPUP, IKW_DLGTYPE_DETAIL}) {
            SCOPED_TRACE(type);
            CProgressInfo progress;
            progress.SetProgressData(
                MakeJob(0x21, L"A very long document name that will never fit on the line.docx", 1, 2));
            CViewHost host;
            std::string name = row.name;
            // Spaces become dashes so that the row name can serve as a screenshot name.
            std::replace(name.begin(), name.end(), ' ', '-');
            Run(L"StatusWindow-" + std::wstring(type == 1 ? L"popup-" : L"detail-") +
                    std::wstring(name.begin(), name.end()),
                host, status.get(), &progress, type, [&](CWindowProbe& probe) {
                    const CStatusMessageView& pane = host.view.StatusMessage();
                    EXPECT_EQ(row.picture, pane.Picture().GetBitmapId());
                    EXPECT_EQ(row.blinkIcon, pane.Picture().GetBlinkIconId());
                    EXPECT_EQ(row.mainMessage, probe.Text(IDC_MAIN_MESSAGE));
                    // find returning 0 means the detail text begins with the expected start; the
                    // whole text is printed when it does not.
                    EXPECT_EQ(0u, probe.Text(IDC_DETAIL_MESSAGE).find(row.detailStart))
                        << Narrow(probe.Text(IDC_DETAIL_MESSAGE));
                    EXPECT_EQ(row.trouble, Shown(probe, IDC_TROUBLE_SHOOT_BTN));
                    EXPECT_EQ(row.trouble, Shown(probe, IDC_TROUBLE_ICON));
                    // The main message's font is 12 points.
                    LOGFONTW font = {};
                    ASSERT_TRUE(GetObjectW(probe.Font(IDC_MAIN_MESSAGE), sizeof(font), &font));
                    HDC dc = GetDC(probe.Window());
                    // A negative lfHeight gives the character height in pixels: 12 points at 96
                    // dpi is MulDiv(12, 96, 72) = 16, so -16.
                    EXPECT_EQ(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), font.lfHeight);
                    ReleaseDC(probe.Window(), dc);
                    const RECT detail = ClientRectOf(probe.Item(IDC_DETAIL_MESSAGE));
                    const RECT picture = ClientRectOf(probe.Item(IDC_STATUS_PICTURE));
                    const RECT document = ClientRectOf(probe.Item(IDC_STATUS_DOCUMENT));
                    if (type == IKW_DLGTYPE_POPUP) {
                        EXPECT_TRUE(Shown(probe, IDC_STATUS_DOCUMENT));
                        const std::wstring shown = probe.Text(IDC_STATUS_DOCUMENT);
                        EXPECT_EQ(0u, shown.find(L"A very long")) << Narrow(shown);
                        // "..." must sit in the last three characters: the document name was
                        // shortened to fit the line.
                        EXPECT_EQ(shown.size() - 3, shown.rfind(L"...")) << "fitted to the line";
                        // In the pop-up the detail message begins below the document line.
                        EXPECT_GE(detail.top, document.bottom);
                    } else {
                        EXPECT_FALSE(Shown(probe, IDC_STATUS_DOCUMENT));
                        EXPECT_EQ(picture.top, detail.top) << "the detail message reaches up to the picture";
                    }
                    // Forced statuses are captured in the detail window only.
                    if (row.forced == 0 || type == IKW_DLGTYPE_DETAIL)
                        probe.Screenshot();
                    PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
                });
        }
    }
}

TEST_F(DialogViewTest, AStatusTheWindowShowsAlreadyReachesNoControl)
{
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(kReady));
    // Another object of the same reply, and one whose yellow level dropped.
    const std::unique_ptr<CPrinterStatus> same = MakeStatus(StatusReply(kReady));
    // This reply differs from kReady in one field only, 050330 against 050320, so only meter 2's
    // level changes.
    const std::unique_ptr<CPrinterStatus> lower = MakeStatus(StatusReply("010104 0F0D03 030150 040240 050320 010020"));
    ASSERT_TRUE(status && same && lower);
    CViewHost host;
    Run(L"StatusWindow-unchanged", host, status.get(), nullptr, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        HWND window = probe.Window();
        // Only messages to the window itself or to its direct children are counted.
        const auto toControls = [window](HWND w, WPARAM) { return w == window || GetParent(w) == window; };
        CDialogView& view = host.view;
        // Pending paints are finished first, so the tally sees only what the repeated status
        // causes.
        UpdateWindow(window);
        probe.Pump(100);
        {
            CMessageTally tally;
            ASSERT_TRUE(tally.Installed());
            view.SetViewStatus(same.get(), nullptr);
            probe.Pump(50);
            // Meters receive their levels as WM_USER; an equal status must send none.
            EXPECT_EQ(0, tally.Count(WM_USER, toControls)) << "no meter is sent its level again";
            EXPECT_EQ(0, tally.Count(WM_SETTEXT, toControls)) << "no text is set again";
            int paints = 0;
            for (HWND control = GetWindow(window, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
                paints += tally.OwnPaints(control);
            EXPECT_EQ(0, paints) << "nothing paints again";
        }
        {
            CMessageTally tally;
            view.SetViewStatus(lower.get(), nullptr);
            // The level is counted before any pumping, so it is sent during SetViewStatus itself;
            // the paint follows once messages are pumped.
            EXPECT_GE(tally.CountFor(WM_USER, probe.Item(IDC_INK_METER_2)), 1) << "a new level is sent";
            EXPECT_EQ(32, InkMeterLevel(*InkMeterStateOf(probe.Item(IDC_INK_METER_2)), 3));
            probe.Pump(50);
            EXPECT_GE(tally.CountFor(WM_PAINT, probe.Item(IDC_INK_METER_2)), 1);
            // Meter 0's level did not change, so it must not paint again.
            EXPECT_EQ(0, tally.OwnPaints(probe.Item(IDC_INK_METER_0))) << "its level stayed";
        }
        {
            // After a type change the same status is shown in full again.
            view.ChangeDialogType(IKW_DLGTYPE_POPUP);
            CMessageTally tally;
            view.SetViewStatus(lower.get(), nullptr);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(1, tally.CountFor(WM_USER, probe.Item(IDC_INK_METER_0 + k))) << k;
        }
        PostMessageW(window, kEndHostMessage, 1, 0);
    });
}

// The remaining-ink text the window finds between two statuses is the ink
// pane's: the next status without levels clears it, even one the window
// shows already.
TEST_F(DialogViewTest, ARemainingInkTextGoesWithTheNextStatusWithoutLevels)
{
    // Per the test's comment, this one-field reply carries no ink levels.
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply("010104"));
    const std::unique_ptr<CPrinterStatus> same = MakeStatus(StatusReply("010104"));
    ASSERT_TRUE(status && same);
    CViewHost host;
    Run(L"StatusWindow-remain", host, status.get(), nullptr, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        CDialogView& view = host.view;
        EXPECT_EQ(L"", probe.Text(IDC_INK_REMAIN));
        // The remaining-ink text is set directly, between two statuses.
        view.SetRemainText(L"About 20 pages left");
        EXPECT_EQ(L"About 20 pages left", probe.Text(IDC_INK_REMAIN));
        // An equal status still clears the text, even though its content is unchanged.
        view.SetViewStatus(same.get(), nullptr);
        EXPECT_EQ(L"", probe.Text(IDC_INK_REMAIN)) << "the status without levels cleared it";
        PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
    });
}

TEST_F(DialogViewTest, ControlStatesOnlyWithinThePane)
{
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(kReady));
    CViewHost host;
    Run(L"StatusWindow-states", host, status.get(), nullptr, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        CStatusMessageView& message = host.view.StatusMessage();
        // The test expects state 0 to hide the control and state 3 to show it again; the call
        // returns 1 for a control of its own pane.
        EXPECT_EQ(1, message.SetControlState(IDC_DETAIL_MESSAGE, 0));
        EXPECT_FALSE(Shown(probe, IDC_DETAIL_MESSAGE));
        EXPECT_EQ(1, message.SetControlState(IDC_DETAIL_MESSAGE, 3));
        EXPECT_TRUE(Shown(probe, IDC_DETAIL_MESSAGE));
        // A control outside the pane gives 0 and is left as it was.
        EXPECT_EQ(0, message.SetControlState(IDC_PRNSTOP_BTN, 3)) << "not a control of the pane";
        // The job pane is hidden and disabled here: a request shows nothing.
        CJobProgressView& job = host.view.JobProgress();
        // The job pane accepts its own control and returns 1, yet the control stays hidden while
        // the pane is hidden. IDC_JOB_LOGO gives 0, so the test treats it as outside the pane.
        EXPECT_EQ(1, job.SetControlState(IDC_JOB_PAGES, 3));
        EXPECT_FALSE(Shown(probe, IDC_JOB_PAGES));
        EXPECT_EQ(0, job.SetControlState(IDC_JOB_LOGO, 3));
        // Support: shown only with a target, enabled only with ".HTM".
        host.view.SetSupportFlags(0, 1);
        EXPECT_TRUE(Shown(probe, IDC_SUPPORT_BTN));
        EXPECT_FALSE(probe.IsEnabled(IDC_SUPPORT_BTN));
        host.view.SetSupportFlags(1, 0);
        EXPECT_FALSE(Shown(probe, IDC_SUPPORT_BTN));
        // Buy-now: only with the window's flag.
        EXPECT_FALSE(Shown(probe, IDC_BUYNOW_BTN));
        // The buy-now button appears only after the flag is set; its caption is kept in the
        // button's m_strText.
        host.view.SetBuyNowFlag(1);
        host.view.SetBuyButtonText(L"Buy Ink");
        EXPECT_TRUE(Shown(probe, IDC_BUYNOW_BTN));
        EXPECT_EQ(L"Buy Ink", std::wstring(host.view.Buttons().BuyNowButton().m_strText));
        // The capture shows the pane with the support button hidden and the buy-now button
        // present.
        probe.Screenshot();
        PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
    });
}

} // namespace
