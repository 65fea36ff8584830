// The tips pane: the tips read from the resource library (with the error
// tip, capped, or none at all), the rotation driven by the tip timer's
// messages, a job near its end keeping its tip, a new job's tip, the error
// tip coming and going with the printer's ink warnings, and showing, hiding
// and the user's choice.
#include "TipView.h"
#include "BaseInfo.h"
#include "ControlLibrary.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "ViewTestSupport.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

const char kNoWarnings[] = "010104 0F0D03 030150 040240 050330 010020";
const char kInkWarning[] = "010104 040110 0F0D03 030105 040240 050330 010020";
const char kOtherWarning[] = "010104 040130 0F0D03 030150 040240 050330 010020";

class TipViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_modules.Loaded());
        ASSERT_EQ(1, RegisterControlClasses(m_modules.Resources()));
        g_BaseInfo.PortName = L"FILE:";
    }
    void TearDown() override
    {
        UnregisterControlClasses(m_modules.Resources());
        RestoreSystemCalls();
        g_BaseInfo.PortName = L"";
    }

    // The view in the progress type (tips shown); the script inside its loop.
    void Run(const std::function<void(CWindowProbe&, CDialogView&)>& script)
    {
        CViewHost host;
        host.onInit = [&](CViewHost& h) { h.view.ChangeDialogType(IKW_DLGTYPE_PROGRESS); };
        const DialogRun run = RunDialog(
            L"StatusWindow-tips", [&] { return host.DoModal(); },
            [&](CWindowProbe& probe) {
                EXPECT_EQ(1, host.initResult);
                script(probe, host.view);
                PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
            });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }

    // A tip pane of its own on the status window's template, reading its
    // strings from module.
    void RunOwnPane(HMODULE module, const std::function<void(CWindowProbe&, CTipView&)>& script)
    {
        CViewHost host;
        host.initView = false;
        CTipView pane;
        host.onInit = [&](CViewHost& h) {
            EXPECT_EQ(1, pane.Initialize(h.GetHwnd(), module, &h.data));
            pane.SetVisible(1);
            pane.SetEnabled(1);
            ShowWindow(h.GetHwnd(), SW_SHOWNA);
        };
        const DialogRun run = RunDialog(
            L"StatusWindow-owntips", [&] { return host.DoModal(); },
            [&](CWindowProbe& probe) {
                script(probe, pane);
                pane.Terminate();
                PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
            });
        EXPECT_TRUE(run.found);
    }

    // One tick of the tip timer, as the system sends it to the tip text.
    static void Tick(CWindowProbe& probe, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            SendMessageW(probe.Item(IDC_TIP_TEXT), WM_TIMER, CTipView::kTipTimer, 0);
    }

    CStandInModules m_modules;
};

const wchar_t kTip0[] = L"For photos, choose photo paper in the printer settings and load it with the glossy side up.";
const wchar_t kTip1[] = L"Printing a nozzle check pattern tells whether the print head needs cleaning.";
const wchar_t kTip3[] = L"Draft quality prints faster and uses less ink.";
const wchar_t kErrorTip[] =
    L"An ink cartridge is running low. Have a new one ready so that printing is not interrupted.";

TEST_F(TipViewTest, TipsOfTheResourceLibrary)
{
    Run([&](CWindowProbe& probe, CDialogView& view) {
        CTipView& tips = view.Tips();
        // Count 5 with the error tip: four ordinary tips.
        ASSERT_EQ(4u, tips.Tips().size());
        for (UINT k = 0; k < 4; ++k) {
            EXPECT_EQ(IDS_TIP_TEXT + k, tips.Tips()[k].uTextId);
            EXPECT_EQ(IDS_TIP_HELP + k, tips.Tips()[k].uHelpId);
        }
        EXPECT_EQ(0, tips.GetIndex());
        EXPECT_EQ(kTip0, probe.Text(IDC_TIP_TEXT));
        EXPECT_EQ(static_cast<UINT>(IDS_TIP_HELP), tips.GetHelpId());
        EXPECT_TRUE(tips.IsTimerRunning());
        probe.Screenshot();
    });
}

TEST_F(TipViewTest, RotationByTheTimer)
{
    Run([&](CWindowProbe& probe, CDialogView& view) {
        CTipView& tips = view.Tips();
        const struct
        {
            const char* name;
            int ticks;
            int index;
            int countdown;
            const wchar_t* text;
        } steps[] = {
            {"four ticks keep the tip", 4, 0, 1, kTip0},
            {"the fifth shows the next", 1, 1, 5, kTip1},
            {"fifteen seconds later", 5, 2, 5, nullptr},
            {"past the last tip: the first", 10, 0, 5, kTip0},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            Tick(probe, step.ticks);
            EXPECT_EQ(step.index, tips.GetIndex());
            EXPECT_EQ(step.countdown, tips.GetCountdown());
            if (step.text) {
                EXPECT_EQ(step.text, probe.Text(IDC_TIP_TEXT));
            }
        }
        // Another timer of the control is not the tip timer.
        SendMessageW(probe.Item(IDC_TIP_TEXT), WM_TIMER, 7, 0);
        EXPECT_EQ(5, tips.GetCountdown());
    });
}

TEST_F(TipViewTest, JobsNearTheirEndAndNewJobs)
{
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply(kNoWarnings));
    ASSERT_NE(nullptr, status);
    Run([&](CWindowProbe& probe, CDialogView& view) {
        CTipView& tips = view.Tips();
        CProgressInfo progress;
        PMJobInfo job = MakeJob(0x21, L"Letter", 9, 10);
        job.dwInfo104 = 10;
        progress.SetProgressData(job);
        tips.SetViewStatus(status.get(), &progress);
        EXPECT_EQ(0, tips.GetIndex()) << "the first job changes nothing";
        Tick(probe, 5);
        EXPECT_EQ(0, tips.GetIndex()) << "10 seconds before the end the tip stays";
        EXPECT_EQ(5, tips.GetCountdown());
        job.dwInfo104 = 14;
        progress.SetProgressData(job);
        tips.SetViewStatus(status.get(), &progress);
        Tick(probe, 5);
        EXPECT_EQ(0, tips.GetIndex());
        job.dwInfo104 = 15;
        progress.SetProgressData(job);
        tips.SetViewStatus(status.get(), &progress);
        Tick(probe, 5);
        EXPECT_EQ(1, tips.GetIndex());
        // A new job: its own tip at once, shown for the full time.
        Tick(probe, 2);
        progress.SetProgressData(MakeJob(0x22, L"Next", 0, 10));
        tips.SetViewStatus(status.get(), &progress);
        EXPECT_EQ(2, tips.GetIndex());
        EXPECT_EQ(5, tips.GetCountdown());
        // Without a job or without a reply nothing is taken.
        tips.SetViewStatus(status.get(), nullptr);
        const std::unique_ptr<CPrinterStatus> noReply = MakeForcedStatus(21);
        progress.SetProgressData(MakeJob(0x23, L"Third", 0, 10));
        tips.SetViewStatus(noReply.get(), &progress);
        EXPECT_EQ(2, tips.GetIndex());
    });
}

TEST_F(TipViewTest, TheErrorTipFollowsTheInkWarnings)
{
    const std::unique_ptr<CPrinterStatus> warning = MakeStatus(StatusReply(kInkWarning));
    const std::unique_ptr<CPrinterStatus> other = MakeStatus(StatusReply(kOtherWarning));
    const std::unique_ptr<CPrinterStatus> clean = MakeStatus(StatusReply(kNoWarnings));
    ASSERT_TRUE(warning && other && clean);
    Run([&](CWindowProbe& probe, CDialogView& view) {
        CTipView& tips = view.Tips();
        CProgressInfo progress;
        progress.SetProgressData(MakeJob(0x21, L"Letter", 1, 10));
        tips.SetViewStatus(warning.get(), &progress);
        ASSERT_EQ(5u, tips.Tips().size());
        EXPECT_EQ(static_cast<UINT>(IDS_ERROR_TIP_TEXT), tips.Tips()[4].uTextId);
        EXPECT_EQ(static_cast<UINT>(IDS_ERROR_TIP_HELP), tips.Tips()[4].uHelpId);
        tips.SetViewStatus(warning.get(), &progress);
        EXPECT_EQ(5u, tips.Tips().size()) << "once";
        // Rotate to the error tip.
        Tick(probe, 4 * CTipView::kTipTicks);
        EXPECT_EQ(4, tips.GetIndex());
        EXPECT_EQ(kErrorTip, probe.Text(IDC_TIP_TEXT));
        probe.Screenshot(L"errortip");
        // A warning of another kind keeps it; no warning at all removes it,
        // and the index steps back onto the list.
        tips.SetViewStatus(other.get(), &progress);
        EXPECT_EQ(5u, tips.Tips().size());
        tips.SetViewStatus(clean.get(), &progress);
        ASSERT_EQ(4u, tips.Tips().size());
        EXPECT_EQ(3, tips.GetIndex());
        EXPECT_EQ(kTip3, std::wstring(tips.GetTipText()));
        Tick(probe, CTipView::kTipTicks);
        EXPECT_EQ(0, tips.GetIndex());
    });
}

TEST_F(TipViewTest, ShowingHidingAndTheUsersChoice)
{
    SystemCalls().waitDivisor = 100;
    Run([&](CWindowProbe& probe, CDialogView& view) {
        CTipView& tips = view.Tips();
        // The real timer ticks (30 ms here).
        ASSERT_TRUE(probe.WaitFor([&] { return tips.GetCountdown() < CTipView::kTipTicks; }, 5000));
        tips.SetTipsShown(0);
        EXPECT_FALSE(probe.IsVisible(IDC_TIP_TEXT));
        EXPECT_FALSE(probe.IsVisible(IDC_HELP_BTN));
        EXPECT_FALSE(probe.IsVisible(IDC_TIP_ICON));
        EXPECT_TRUE(probe.IsVisible(IDC_TIP_BTN));
        tips.SetTipsShown(1);
        EXPECT_TRUE(probe.IsVisible(IDC_TIP_TEXT));
        EXPECT_TRUE(probe.IsEnabled(IDC_HELP_BTN));
        // Hidden: no timer, no current tip (the help is the first tip's).
        view.ChangeDialogType(IKW_DLGTYPE_DETAIL);
        EXPECT_FALSE(tips.IsTimerRunning());
        EXPECT_EQ(-1, tips.GetIndex());
        EXPECT_EQ(static_cast<UINT>(IDS_TIP_HELP), tips.GetHelpId());
        EXPECT_FALSE(probe.IsVisible(IDC_TIP_BTN));
        view.ChangeDialogType(IKW_DLGTYPE_HIDEPROGRESS);
        EXPECT_TRUE(tips.IsTimerRunning());
        EXPECT_FALSE(probe.IsEnabled(IDC_TIP_BTN));
        EXPECT_FALSE(probe.IsEnabled(IDC_TIP_TEXT));
        view.ChangeDialogType(IKW_DLGTYPE_PROGRESS);
        EXPECT_EQ(probe.Item(IDC_TIP_BTN), GetFocus());
    });
}

TEST_F(TipViewTest, AtMostAHundredTips)
{
    // This program's strings: a count of 150, the error tip, and texts and
    // help strings from 2300 to 2549.
    RunOwnPane(GetModuleHandleW(nullptr), [&](CWindowProbe&, CTipView& tips) {
        ASSERT_EQ(99u, tips.Tips().size()) << "100 with the error tip";
        EXPECT_EQ(2398u, tips.Tips().back().uTextId);
        EXPECT_EQ(2498u, tips.Tips().back().uHelpId);
        for (const CTipView::Tip& tip : tips.Tips())
            EXPECT_LT(tip.uTextId, static_cast<UINT>(IDS_TIP_HELP)) << "no help string is a tip";
    });
}

TEST_F(TipViewTest, ALibraryWithoutTips)
{
    RunOwnPane(m_modules.Bitmaps(), [&](CWindowProbe& probe, CTipView& tips) {
        EXPECT_TRUE(tips.Tips().empty());
        EXPECT_EQ(-1, tips.GetIndex());
        EXPECT_EQ(L"", probe.Text(IDC_TIP_TEXT));
        Tick(probe, 3 * CTipView::kTipTicks);
        EXPECT_EQ(-1, tips.GetIndex());
        EXPECT_EQ(L"", probe.Text(IDC_TIP_TEXT));
        EXPECT_EQ(0u, tips.GetHelpId());
        tips.SetErrorTip(1);
        EXPECT_TRUE(tips.Tips().empty()) << "no error tip without its strings";
    });
}

} // namespace
