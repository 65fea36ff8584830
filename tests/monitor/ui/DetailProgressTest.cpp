// The status window following print jobs through its progress meter and the
// stand-in progress library: the progress window of a job handed over in a
// job block, a job that ends or is replaced, each wait reason with its
// dialog and answers (two-sided printing, platen gap, the cartridge check),
// an error status meanwhile, wait notices inside a nested loop, an end while
// a wait dialog runs, and the job reset that a busy network printer gets
// again.
#include "Detail.h"
#include "BaseInfo.h"
#include "DetailQbStatus.h"
#include "DetailTestSupport.h"
#include "JobBlockMaker.h"
#include "ModelSettings.h"
#include "QbCmdChnl.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

const DWORD kJob = 0x21;
const DWORD kInterfaceJob = 7;

class DetailProgressTest : public CDetailSuite
{
protected:
    static void SetUpTestSuite() { InstallDriver(L"DetailJob"); }
    static void TearDownTestSuite() { RemoveDriver(); }
    void SetUp() override
    {
        CDetailSuite::SetUp();
        CDetailRecorder::SetExistingJobs({kJob, 0x22});
    }

    // The job of the block: Windows job 0x21 whose progress is shown.
    static std::vector<BYTE> JobBlock() { return MakeBlock({{10, L"33"}, {11, L"1"}}, {}); }
    // Starts the job with the extra lines (wait flags...).
    static void StartJob(const std::string& extra = "")
    {
        ASSERT_TRUE(ProgressSim().SetScenario(JobScenario(kJob, extra)));
    }
    // Waits until the window shows the job's progress.
    static bool WaitForProgress(CWindowProbe& probe, CDetail& window)
    {
        return probe.WaitFor(
            [&] { return window.View().GetDialogType() == IKW_DLGTYPE_PROGRESS && IsWindowVisible(probe.Window()); },
            5000);
    }
};

DetailReply PaperOut()
{
    DetailReply reply;
    reply.status = 0;
    reply.error = 6;
    return reply;
}

DWORD WaitReason(CDetail& window)
{
    DWORD reason = 0;
    return window.Meter().GetWaitReason(&reason) ? reason : 0;
}

// The wait dialog that the window opens by itself while the test pumps:
// found inside its own loop and driven by script. The pumping ends once the
// dialog is gone and done says so (or after the time given).
DialogRun DriveWaitDialog(const std::wstring& name, const wchar_t* title, const std::function<bool()>& done,
                          const std::function<void(CWindowProbe&)>& script, DWORD ms = 6000)
{
    DialogRunOptions options;
    options.timeoutMs = ms;
    // An end of the status window meanwhile leaves its quit for its loop.
    options.removeQuit = false;
    options.match = [title](HWND window) {
        wchar_t text[128] = L"";
        GetWindowTextW(window, text, 128);
        return std::wstring(text) == title;
    };
    HWND dialog = nullptr;
    return RunDialog(
        name,
        [&] {
            const DWORD start = GetTickCount();
            while (!(dialog && !IsWindow(dialog) && done()) && GetTickCount() - start < ms)
                PumpMessages(20);
            return static_cast<INT_PTR>(0);
        },
        [&](CWindowProbe& probe) {
            dialog = probe.Window();
            script(probe);
        },
        options);
}

const wchar_t kTwoSided[] = L"Two-Sided Printing";
const wchar_t kPlatenGap[] = L"Paper Thickness Lever";

// ---------------------------------------------------------------------------
// Job progress

TEST_F(DetailProgressTest, ProgressWindowFollowsTheJobAndClosesAfterIt)
{
    StartJob();
    CDetail window;
    bool completeShown = false;
    const DialogRun run = RunWindow(
        L"StatusWindow-printing", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            EXPECT_EQ(1, window.OpenedAutomatically());
            ASSERT_TRUE(WaitForProgress(probe, window));
            ASSERT_TRUE(probe.WaitFor([&] { return probe.Text(IDC_JOB_PAGES) == L"Sheet 1 of 3"; }, 3000));
            EXPECT_EQ(std::wstring(L"Quarterly report.doc"), probe.Text(IDC_JOB_DOCUMENT));
            EXPECT_EQ(40, window.View().JobProgress().ProgressBar().m_nValue);
            EXPECT_EQ(100, window.View().JobProgress().ProgressBar().m_nMaximum);
            probe.Pump(200);
            probe.Screenshot();
            // The printer stops with an error while printing: the pop-up.
            SetScenario({PaperOut()});
            EXPECT_TRUE(probe.WaitFor([&] { return window.View().GetDialogType() == IKW_DLGTYPE_POPUP; }, 3000));
            SetScenario({DetailReply()});
            EXPECT_TRUE(probe.WaitFor([&] { return window.View().GetDialogType() == IKW_DLGTYPE_PROGRESS; }, 3000));
            // The job ends: shown complete once, then the window closes.
            const CAfterEachMessage look([&] {
                PMJobInfo job;
                if (window.JobCompleted() && window.Progress().GetProgressData(&job, 1) && job.dwProgress[0] == 100 &&
                    job.dwProgress[1] == 100)
                    completeShown = true;
            });
            ASSERT_TRUE(look.Installed());
            CDetailRecorder::SetExistingJobs({});
            StartJob("job 7 0x21 gone\n");
            EXPECT_TRUE(probe.WaitFor([&] { return window.IsEnding() != 0; }, 5000));
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_TRUE(completeShown);
    EXPECT_EQ(kDetailEnded, run.result);
}

// The pause button of the progress window: a running job is paused, a
// paused one resumed (command 1 or 2 to the progress library's job).
TEST_F(DetailProgressTest, PauseAndResumeAsATable)
{
    const struct
    {
        const char* name;
        DWORD jobStatus;
        DWORD command;
    } cases[] = {
        {"a running job is paused", 0, 1},
        {"a paused job is resumed", 0x10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char status[48];
        snprintf(status, sizeof(status), "info 7 101 dword 0x%lx\n", static_cast<unsigned long>(c.jobStatus));
        std::string scenario = JobScenario(kJob);
        scenario.replace(scenario.find("info 7 101 dword 0\n"), 19, status);
        ASSERT_TRUE(ProgressSim().SetScenario(scenario));
        CDetail window;
        const DialogRun run = RunWindow(
            L"StatusWindow-pause", window, IKW_DLGTYPE_PROGRESS,
            [&](CWindowProbe& probe) {
                ASSERT_TRUE(WaitForProgress(probe, window));
                ASSERT_TRUE(probe.WaitFor([&] { return probe.IsEnabled(IDC_PRNPAUSE_BTN); }, 3000));
                EXPECT_TRUE(probe.Click(IDC_PRNPAUSE_BTN));
                EXPECT_FALSE(probe.IsEnabled(IDC_PRNPAUSE_BTN)) << "one answer per press";
                EXPECT_TRUE(probe.WaitFor([&] { return ProgressSim().StateOf(201, kInterfaceJob) == c.command; }, 5000))
                    << "command " << c.command;
                EXPECT_EQ(0u, ProgressSim().StateOf(202, kInterfaceJob)) << "the job goes on";
                SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
            },
            false, JobBlock());
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }
}

TEST_F(DetailProgressTest, AReplacedJobIsShownCompleteOnceThenTheNextOne)
{
    StartJob();
    CDetail window;
    std::vector<DWORD> shown; // job ids as the copy changed, 0x80000000 | id when complete
    const DialogRun run = RunWindow(
        L"StatusWindow-replaced", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            // Looked at after each of the window's messages: the complete
            // state lasts one timer period.
            const CAfterEachMessage look([&] {
                PMJobInfo job;
                if (window.Progress().GetProgressData(&job, 1)) {
                    const DWORD seen = job.dwJobId | (window.JobCompleted() ? 0x80000000 : 0);
                    if (shown.empty() || shown.back() != seen)
                        shown.push_back(seen);
                }
            });
            ASSERT_TRUE(look.Installed());
            SendMessageW(probe.Window(), WM_USERADDJOB, 1, 0x22);
            // The interface moves on to the next job.
            ASSERT_TRUE(ProgressSim().SetScenario("printer \"" + Narrow(s_printer) +
                                                  "\"\njob 8 0x22\ncurrent 8\ninfo 8 23 text \"Second.doc\"\n"
                                                  "info 8 101 dword 0\ninfo 8 102 dword 1 1\ninfo 8 103 dword 5 10\n"
                                                  "info 8 4 bytes 04 01 \"JOB2\"\ninfo 8 203 dword 0\n"
                                                  "job 7 0x21 gone\n"));
            EXPECT_TRUE(probe.WaitFor([&] { return !shown.empty() && shown.back() == 0x22; }, 5000));
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
    EXPECT_EQ((std::vector<DWORD>{kJob, 0x80000000 | kJob, 0x22}), shown);
}

TEST_F(DetailProgressTest, AJobBlockClaimingMoreThanWasHandedInIsNotRead)
{
    StartJob();
    std::vector<BYTE> block = JobBlock();
    // Its own size claims four bytes more than the caller hands in.
    const DWORD claimed = static_cast<DWORD>(block.size()) + 4;
    memcpy(block.data(), &claimed, sizeof(claimed));
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-oversize", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            EXPECT_EQ(0, window.Meter().GetJobCount()) << "no job from the block";
            // Without a job the hidden window closes at the first status.
            EXPECT_TRUE(probe.WaitFor([&] { return window.IsEnding() != 0; }, 3000));
        },
        false, block);
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
}

// ---------------------------------------------------------------------------
// Wait reasons

TEST_F(DetailProgressTest, TwoSidedWaitOpensItsDialogAndContinueSettlesTheReason)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-twosided", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            StartJob("info 7 203 dword 4\n");
            const DialogRun dialog = DriveWaitDialog(
                L"StatusWindow-wait", kTwoSided, [&] { return ProgressSim().StateOf(203, kInterfaceJob) == 4; },
                [&](CWindowProbe& wait) {
                    EXPECT_EQ(wait.Window(), window.WaitDialog()) << "registered with the window";
                    EXPECT_FALSE(IsWindowVisible(probe.Window())) << "the window hides meanwhile";
                    wait.Pump(200);
                    wait.Screenshot();
                    EXPECT_TRUE(wait.Click(IDC_DS_CONTINUE));
                });
            EXPECT_TRUE(dialog.found);
            EXPECT_EQ(4u, ProgressSim().StateOf(203, kInterfaceJob)) << "the interface is told";
            EXPECT_EQ(nullptr, window.WaitDialog());
            EXPECT_TRUE(probe.WaitFor([&] { return IsWindowVisible(probe.Window()) != FALSE; }, 2000));
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
}

TEST_F(DetailProgressTest, AWaitDuringAMoveOfTheWindowComesAfterIt)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-moving", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            // The user drags the window while the job starts to wait.
            SendMessageW(probe.Window(), WM_ENTERSIZEMOVE, 0, 0);
            CMessageTally tally;
            StartJob("info 7 203 dword 4\n");
            EXPECT_TRUE(probe.WaitFor(
                [&] { return WaitReason(window) == 4 && tally.CountFor(WM_PROGRESSIF_WAIT, probe.Window()) > 0; },
                3000))
                << "the window has the notice";
            // It keeps it while the move lasts: the pause covers many rounds of
            // its wait timer (10 ms here).
            probe.Pump(300);
            EXPECT_EQ(nullptr, FindWindowW(nullptr, kTwoSided)) << "no dialog during the move";
            SendMessageW(probe.Window(), WM_EXITSIZEMOVE, 0, 0);
            const DialogRun dialog = DriveWaitDialog(
                L"StatusWindow-moving-wait", kTwoSided, [&] { return ProgressSim().StateOf(203, kInterfaceJob) == 4; },
                [&](CWindowProbe& wait) { EXPECT_TRUE(wait.Click(IDC_DS_CONTINUE)); });
            EXPECT_TRUE(dialog.found) << "the kept notice comes after the move";
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

TEST_F(DetailProgressTest, CancelInTheTwoSidedDialogCancelsTheJob)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-twosided-cancel", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            StartJob("info 7 203 dword 4\n");
            const DialogRun dialog = DriveWaitDialog(
                L"StatusWindow-wait-cancel", kTwoSided, [] { return true; },
                [&](CWindowProbe& wait) {
                    EXPECT_TRUE(wait.Click(IDC_DS_CANCEL));
                    EXPECT_FALSE(wait.IsEnabled(IDC_DS_CONTINUE));
                    // The dialog stays until the meter reports the job: the
                    // interface deletes it.
                    EXPECT_TRUE(
                        wait.WaitFor([&] { return ProgressSim().StateOf(202, kInterfaceJob) == 0xFFFF0000u; }, 3000))
                        << "the dialog's delete reason";
                    EXPECT_TRUE(IsWindow(wait.Window()));
                    CDetailRecorder::SetExistingJobs({});
                    StartJob("info 7 203 dword 4\njob 7 0x21 gone\n");
                });
            EXPECT_TRUE(dialog.found);
            EXPECT_FALSE(dialog.forced);
            // The cancelled job is not shown complete: the copy is dropped.
            PMJobInfo job;
            EXPECT_EQ(0, window.JobCompleted());
            EXPECT_EQ(0, window.Progress().GetProgressData(&job, 1));
            // No job is left: the window opened for it closes.
            EXPECT_TRUE(probe.WaitFor([&] { return window.IsEnding() != 0; }, 3000));
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

TEST_F(DetailProgressTest, PlatenGapWaitOpensItsDialog)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-platengap", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            StartJob("info 7 203 dword 0x80\n");
            const DialogRun dialog = DriveWaitDialog(
                L"StatusWindow-platengap-dialog", kPlatenGap,
                [&] { return ProgressSim().StateOf(203, kInterfaceJob) == 0x80; },
                [&](CWindowProbe& wait) { EXPECT_TRUE(wait.Click(IDC_PG_RESUME)); });
            EXPECT_TRUE(dialog.found);
            EXPECT_EQ(0x80u, ProgressSim().StateOf(203, kInterfaceJob));
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

TEST_F(DetailProgressTest, CartridgeCheckWaitIsAnsweredWithoutADialog)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-chipcheck", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            StartJob("info 7 203 dword 1\n");
            // Without regional warnings and an RC code the check does nothing
            // (16): the reason is settled, the job goes on.
            EXPECT_TRUE(probe.WaitFor([&] { return ProgressSim().StateOf(203, kInterfaceJob) == 1; }, 5000));
            EXPECT_EQ(1, window.JobSeen());
            EXPECT_FALSE(window.IsEnding());
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

TEST_F(DetailProgressTest, AnErrorStatusEndsTheTwoSidedDialogAndHoldsItBack)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-twosided-error", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            StartJob("info 7 203 dword 4\n");
            int opened = 0;
            const DialogRun first = DriveWaitDialog(
                L"StatusWindow-wait-error", kTwoSided, [] { return true; },
                [&](CWindowProbe&) {
                    ++opened;
                    // The printer runs out of paper: an error that pops up.
                    SetScenario({PaperOut()});
                });
            EXPECT_TRUE(first.found);
            EXPECT_FALSE(first.forced) << "the error ended the dialog";
            EXPECT_EQ(4u, WaitReason(window)) << "the reason stays";
            // While the error lasts the dialog does not come back: the pause
            // covers many rounds of the window's wait timer (10 ms here).
            probe.Pump(400);
            EXPECT_EQ(nullptr, FindWindowW(nullptr, kTwoSided));
            // The error is fixed: the dialog is offered again.
            SetScenario({DetailReply()});
            const DialogRun again = DriveWaitDialog(
                L"StatusWindow-wait-again", kTwoSided, [&] { return ProgressSim().StateOf(203, kInterfaceJob) == 4; },
                [&](CWindowProbe& wait) { EXPECT_TRUE(wait.Click(IDC_DS_CONTINUE)); });
            EXPECT_TRUE(again.found);
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

TEST_F(DetailProgressTest, AWaitNoticeInsideANestedLoopWaitsForItsEnd)
{
    StartJob();
    CDetail window;
    const DialogRun run = RunWindow(
        L"StatusWindow-deferred", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            DialogRunOptions nested;
            nested.timeoutMs = 8000;
            const DialogRun version = RunDialog(
                L"StatusWindow-deferred-version",
                [&] { return SendMessageW(probe.Window(), WM_SYSCOMMAND, CDetail::kVersionMenuItem, 0); },
                [&](CWindowProbe& dialog) {
                    // The job starts to wait while the version dialog is up.
                    CMessageTally tally;
                    StartJob("info 7 203 dword 4\n");
                    EXPECT_TRUE(dialog.WaitFor(
                        [&] {
                            return WaitReason(window) == 4 && tally.CountFor(WM_PROGRESSIF_WAIT, probe.Window()) > 0;
                        },
                        3000))
                        << "the status window has the notice";
                    // It keeps it until the loop ends: a window that did not
                    // would open its dialog at once, well within the pause.
                    dialog.Pump(400);
                    EXPECT_EQ(nullptr, FindWindowW(nullptr, kTwoSided)) << "no wait dialog inside another loop";
                    EXPECT_TRUE(dialog.Click(IDOK));
                },
                nested);
            EXPECT_TRUE(version.found);
            const DialogRun wait = DriveWaitDialog(
                L"StatusWindow-deferred-wait", kTwoSided,
                [&] { return ProgressSim().StateOf(203, kInterfaceJob) == 4; },
                [&](CWindowProbe& dialog) { EXPECT_TRUE(dialog.Click(IDC_DS_CONTINUE)); });
            EXPECT_TRUE(wait.found) << "the notice comes back after the loop";
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

TEST_F(DetailProgressTest, AnEndWhileAWaitDialogRunsEndsTheWindowsLoopToo)
{
    StartJob();
    CDetail window;
    HWND statusWindow = nullptr;
    const DialogRun run = RunWindow(
        L"StatusWindow-end-in-wait", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            statusWindow = probe.Window();
            ASSERT_TRUE(WaitForProgress(probe, window));
            StartJob("info 7 203 dword 4\n");
            DialogRunOptions options;
            options.removeQuit = false;
            options.timeoutMs = 6000;
            options.match = [](HWND candidate) {
                wchar_t text[128] = L"";
                GetWindowTextW(candidate, text, 128);
                return std::wstring(text) == kTwoSided;
            };
            const DialogRun dialog = RunDialog(
                L"StatusWindow-end-in-wait-dialog",
                [&] {
                    const DWORD start = GetTickCount();
                    while (!window.IsEnding() && GetTickCount() - start < 6000)
                        PumpMessages(20);
                    return static_cast<INT_PTR>(0);
                },
                [&](CWindowProbe&) { SendMessageW(statusWindow, WM_ENDSESSION, TRUE, 0); }, options);
            EXPECT_TRUE(dialog.found);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_FALSE(run.quitPending);
    EXPECT_FALSE(IsWindow(statusWindow)) << "no window is left behind";
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kTwoSided));
}

// ---------------------------------------------------------------------------
// Job reset

TEST_F(DetailProgressTest, StopSendsTheJobResetThreeTimesToABusyPrinterAtMost)
{
    // A network printer with the tunnel; its reset channel answers busy.
    SetScenario({DetailReply()}, "channel 4 0x8003\nreply 4 \"st\" => snmp 00 \"st\"\n"
                                 "reply 4 \"rj\" => snmp 00 \"rj:BUSY;\"\n");
    StartJob();
    CDetail window;
    auto resets = [] {
        int count = 0;
        for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
            if (call.Detail("channel") == "0x00000004" && call.Arg("data").find("726a") != std::string::npos)
                ++count;
        return count;
    };
    const DialogRun run = RunWindow(
        L"StatusWindow-reset", window, IKW_DLGTYPE_PROGRESS,
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForProgress(probe, window));
            ASSERT_TRUE(probe.WaitFor([&] { return window.ResetChannel()->GetPrintServerType() == 1; }, 3000));
            EXPECT_TRUE(probe.Click(IDC_PRNSTOP_BTN));
            EXPECT_FALSE(probe.IsEnabled(IDC_PRNSTOP_BTN));
            EXPECT_FALSE(probe.IsEnabled(IDC_PRNCANCEL_BTN));
            EXPECT_TRUE(probe.WaitFor([&] { return resets() == 3; }, 4000));
            probe.Pump(500);
            EXPECT_EQ(3, resets()) << "the first send and two resends";
            EXPECT_EQ(0x10000u, ProgressSim().StateOf(202, kInterfaceJob)) << "the window's delete reason";
            // A later stop sends once more, without resends.
            SendMessageW(probe.Window(), WM_COMMAND, IDC_PRNSTOP_BTN, 0);
            EXPECT_TRUE(probe.WaitFor([&] { return resets() == 4; }, 3000));
            probe.Pump(500);
            EXPECT_EQ(4, resets());
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        },
        false, JobBlock());
    EXPECT_TRUE(run.found);
}

} // namespace
