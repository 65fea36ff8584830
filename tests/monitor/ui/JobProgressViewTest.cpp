// The job-progress pane: its texts, bar and pause button for a sequence of
// job records as a table (times, sheets, paper and media, progress, paused
// and resumed), the pause button coming back when the job's state flips, the
// progress copy's job only when it is shown, and resource formats that the
// safe formatter fills.
#include "JobProgressView.h"
#include "BaseInfo.h"
#include "DriverFixture.h"
#include "ControlLibrary.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "ViewTestSupport.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

class JobProgressViewTest : public ::testing::Test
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
        // The window is gone: the classes go with their registration.
        UnregisterControlClasses(m_modules.Resources());
        // Resets the global port name so that a later test does not inherit the FILE: port from
        // this one.
        g_BaseInfo.PortName = L"";
    }

    // The host in the progress type; the script inside its loop.
    void Run(const std::wstring& name, const std::function<void(CWindowProbe&, CDialogView&)>& script)
    {
        // The host switches its embedded view to the progress dialog type during its init
        // callback, before the script sees the window.
        CViewHost host;
        host.onInit = [&](CViewHost& h) { h.view.ChangeDialogType(IKW_DLGTYPE_PROGRESS); };
        // RunDialog starts the modal loop through the first lambda and runs the second once the
        // window named by name appears. The script must end the loop itself, which the posted
        // kEndHostMessage does.
        const DialogRun run = RunDialog(
            name, [&] { return host.DoModal(); },
            [&](CWindowProbe& probe) {
                // 1 is what the host recorded as the result of its init; the script's checks mean
                // nothing if init failed.
                EXPECT_EQ(1, host.initResult);
                script(probe, host.view);
                PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
            });
        // found means the named window appeared; forced means the helper had to end the loop
        // itself because the script's end message did not.
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }

    // Loaded once per test; SetUp takes the control classes from its resources and TearDown gives
    // them back.
    CStandInModules m_modules;
};

// One expected state of the pane after applying a row's change to the running job record.
struct JobRow
{
    const char* name;
    // The record: changes to the one of the row before.
    std::function<void(PMJobInfo&)> change;
    // The expected texts of the pages, time and paper controls, the bar's maximum and value, and
    // the pause button's caption.
    const wchar_t* pages;
    const wchar_t* time;
    const wchar_t* paper;
    int barMaximum;
    int barValue;
    const wchar_t* pauseCaption;
    int overlay; // icon over the printing animation, 0 none
};

// Two lines, media type then paper size, each ending in CRLF. The same layout with the photo texts
// is expected once the property codes change.
const wchar_t kPaper[] = L"Media type : Plain paper\r\nPaper size : A4 210 x 297 mm\r\n";
const wchar_t kPhotoPaper[] = L"Media type : Photo paper\r\nPaper size : 10 x 15 cm\r\n";

TEST_F(JobProgressViewTest, TextsAndBarForASequenceOfRecords)
{
    // Each row's change mutates the same job, so effects carry forward. After "time unknown"
    // clears nInfo104Result, every later row expects an empty time text. Paper stays kPaper after
    // szMediaType becomes "Photo paper" until wProperty[1] changes. The 59/60 pair checks the
    // boundary: 59 shows "About 59 sec. left" and 60 rounds up to "About 1 min. left".
    const JobRow rows[] = {
        {"first record", [](PMJobInfo&) {}, L"Sheet 2 of 5", L"About 2 min. left", kPaper, 10, 3, L"Pause", 0},
        {"59 seconds", [](PMJobInfo& j) { j.dwInfo104 = 59; }, L"Sheet 2 of 5", L"About 59 sec. left", kPaper, 10, 3,
         L"Pause", 0},
        {"60 seconds", [](PMJobInfo& j) { j.dwInfo104 = 60; }, L"Sheet 2 of 5", L"About 1 min. left", kPaper, 10, 3,
         L"Pause", 0},
        {"time unknown", [](PMJobInfo& j) { j.nInfo104Result = 0; }, L"Sheet 2 of 5", L"", kPaper, 10, 3, L"Pause", 0},
        {"next sheet",
         [](PMJobInfo& j) {
             // Sheet 3 and done 6 of the record's total of 10 give "Sheet 3 of 5" and a bar value
             // of 6.
             j.dwSheets[0] = 3;
             j.dwProgress[0] = 6;
         },
         L"Sheet 3 of 5", L"", kPaper, 10, 6, L"Pause", 0},
        {"media text changes under the same codes", [](PMJobInfo& j) { wcscpy(j.szMediaType, L"Photo paper"); },
         L"Sheet 3 of 5", L"", kPaper, 10, 6, L"Pause", 0},
        {"new property codes",
         [](PMJobInfo& j) {
             // A new property code makes the pane rebuild the paper text, now from both the
             // earlier szMediaType and this paper size, giving kPhotoPaper.
             j.wProperty[1] = 7;
             wcscpy(j.szPaperSize, L"10 x 15 cm");
         },
         L"Sheet 3 of 5", L"", kPhotoPaper, 10, 6, L"Pause", 0},
        {"paused", [](PMJobInfo& j) { j.dwJobStatus = 0x10; }, L"Sheet 3 of 5", L"", kPhotoPaper, 10, 6, L"Resume",
         IDI_PAUSED},
        {"a negative done keeps the bar", [](PMJobInfo& j) { j.dwProgress[0] = 0xFFFFFFFF; }, L"Sheet 3 of 5", L"",
         kPhotoPaper, 10, 6, L"Resume", IDI_PAUSED},
        {"resumed",
         [](PMJobInfo& j) {
             // Status 0 after 0x10 brings the caption back to "Pause" and removes the overlay,
             // while the new done of 8 reaches the bar.
             j.dwJobStatus = 0;
             j.dwProgress[0] = 8;
         },
         L"Sheet 3 of 5", L"", kPhotoPaper, 10, 8, L"Pause", 0},
        {"no total", [](PMJobInfo& j) { j.dwProgress[1] = 0; }, L"Sheet 3 of 5", L"", kPhotoPaper, 100, 0, L"Pause", 0},
        {"a total beyond 31 bits counts as none", [](PMJobInfo& j) { j.dwProgress[1] = 0x80000000; }, L"Sheet 3 of 5",
         L"", kPhotoPaper, 100, 0, L"Pause", 0},
        {"done past the total",
         [](PMJobInfo& j) {
             // 12 done of 10 keeps the maximum at 10 and stores the value 12 unchanged.
             j.dwProgress[0] = 12;
             j.dwProgress[1] = 10;
         },
         L"Sheet 3 of 5", L"", kPhotoPaper, 10, 12, L"Pause", 0},
    };
    // The script runs inside the host's modal loop, so every UpdateJob acts on live child
    // controls.
    Run(L"StatusWindow-jobprogress", [&](CWindowProbe& probe, CDialogView& view) {
        CJobProgressView& pane = view.JobProgress();
        // Job 0x21 with 3 done of 10; the first row checks this state unchanged.
        PMJobInfo job = MakeJob(0x21, L"Holiday photos", 3, 10);
        for (const JobRow& row : rows) {
            SCOPED_TRACE(row.name);
            // The change is applied before the update, so the row shows the record after its own
            // change and every earlier one.
            row.change(job);
            pane.UpdateJob(job);
            EXPECT_EQ(L"Holiday photos", probe.Text(IDC_JOB_DOCUMENT));
            EXPECT_EQ(row.pages, probe.Text(IDC_JOB_PAGES));
            EXPECT_EQ(row.time, probe.Text(IDC_JOB_TIME));
            EXPECT_EQ(row.paper, probe.Text(IDC_JOB_PAPER));
            // The bar's fields are read directly because the probe can only read the texts of
            // controls.
            EXPECT_EQ(row.barMaximum, pane.ProgressBar().m_nMaximum);
            EXPECT_EQ(row.barValue, pane.ProgressBar().m_nValue);
            EXPECT_EQ(row.pauseCaption, probe.Text(IDC_PRNPAUSE_BTN));
            EXPECT_EQ(row.overlay, pane.Animation().GetOverlay().nIconId);
            // Position and blinking are checked only when an overlay is expected; with 0 the other
            // fields are not looked at.
            if (row.overlay) {
                EXPECT_NE(0, pane.Animation().GetOverlay().bBlink);
                EXPECT_EQ(32, pane.Animation().GetOverlay().x);
                EXPECT_EQ(32, pane.Animation().GetOverlay().cx);
            }
            if (std::string(row.name) == "paused")
                probe.Screenshot(L"paused");
        }
        // Checked after all rows, whether paused or not, so the animation keeps its 3 frames
        // across pause and resume.
        EXPECT_EQ(3u, pane.Animation().GetFrameCount()) << "the printing animation runs";
    });
}

// Totals of tens of millions (bytes of a large job): the bar is filled in
// proportion, as for small ones.
TEST_F(JobProgressViewTest, LargeTotalsFillTheBarInProportion)
{
    Run(L"StatusWindow-jobprogress-large", [&](CWindowProbe& probe, CDialogView& view) {
        CJobProgressView& pane = view.JobProgress();
        // The last row's product 1500000000 × (width − 1) far exceeds 32 bits. This is why the
        // expected value is computed in long long.
        const struct
        {
            DWORD done;
            DWORD total;
        } rows[] = {{5, 20}, {15000000, 60000000}, {1500000000, 2000000000}};
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(row.done) + " of " + std::to_string(row.total));
            pane.UpdateJob(MakeJob(0x21, L"Poster", row.done, row.total));
            // Lets the bar repaint before its filled rectangle is read.
            probe.Pump(50);
            const CLevelBar& bar = pane.ProgressBar();
            const RECT& client = bar.GetClientRectangle();
            const int width = client.right - client.left;
            ASSERT_GT(width, 10);
            // A fill starting one pixel inside the client edge. For example, width 200 with 5 of
            // 20 gives 5 × 199 / 20 = 49, so right is left + 50. 15000000 of 60000000 gives the
            // same quarter.
            const LONG expected =
                client.left + static_cast<LONG>(static_cast<long long>(row.done) * (width - 1) / row.total) + 1;
            EXPECT_EQ(expected, bar.GetFilledRect().right);
            EXPECT_FALSE(bar.IsEmpty());
        }
        probe.Screenshot(L"large");
    });
}

TEST_F(JobProgressViewTest, ThePauseButtonComesBackWhenTheJobFlips)
{
    Run(L"StatusWindow-pause", [&](CWindowProbe& probe, CDialogView& view) {
        CJobProgressView& pane = view.JobProgress();
        // One done of two, status 0: the pane shows a running job with the pause button enabled.
        PMJobInfo job = MakeJob(0x21, L"Letter", 1, 2);
        pane.UpdateJob(job);
        // The user pressed pause: the window disabled the button.
        view.DisablePauseButton();
        // Updating with an unchanged job must not undo the window's disabling.
        pane.UpdateJob(job);
        EXPECT_FALSE(probe.IsEnabled(IDC_PRNPAUSE_BTN)) << "not before the job is paused";
        // 0x10 is the status that the progress table's "paused" row uses.
        job.dwJobStatus = 0x10;
        pane.UpdateJob(job);
        // The flip to paused re-enables the button and hands it focus, so the user can resume at
        // once.
        EXPECT_TRUE(probe.IsEnabled(IDC_PRNPAUSE_BTN));
        EXPECT_EQ(probe.Item(IDC_PRNPAUSE_BTN), GetFocus());
        // After a stop both stay disabled, whatever the job does.
        view.DisableStopButton();
        view.DisablePauseButton();
        // The job flips back to running, yet neither disabled button comes back.
        job.dwJobStatus = 0;
        pane.UpdateJob(job);
        EXPECT_FALSE(probe.IsEnabled(IDC_PRNPAUSE_BTN));
        EXPECT_FALSE(probe.IsEnabled(IDC_PRNSTOP_BTN));
    });
}

TEST_F(JobProgressViewTest, TheSameRecordAgainSetsNoTextAndKeepsTheBar)
{
    Run(L"StatusWindow-samejob", [&](CWindowProbe& probe, CDialogView& view) {
        CJobProgressView& pane = view.JobProgress();
        PMJobInfo job = MakeJob(0x21, L"Letter", 1, 4);
        // Two done of four sheets; the pane's first update writes every text.
        pane.UpdateJob(job);
        // Flushes every pending paint, so the later GetUpdateRect calls see only what the next
        // UpdateJob invalidates.
        RedrawWindow(probe.Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        HWND window = probe.Window();
        // The tally counts messages from here on, so the first update's texts are not included.
        CMessageTally tally;
        pane.UpdateJob(job);
        // Only WM_SETTEXT sent to the pane's controls counts, meaning windows whose parent is the
        // dialog.
        EXPECT_EQ(0, tally.Count(WM_SETTEXT, [window](HWND w, WPARAM) { return GetParent(w) == window; }));
        EXPECT_FALSE(GetUpdateRect(probe.Item(IDC_JOB_PROGRESS), nullptr, FALSE)) << "the bar stays as it is";
        // One sheet further: the pages and the bar change, nothing else.
        job.dwSheets[0] = 3;
        // Changing sheets and done together: one text and the bar change, so exactly one
        // WM_SETTEXT is expected and it goes to the pages control.
        job.dwProgress[0] = 2;
        pane.UpdateJob(job);
        EXPECT_EQ(1, tally.Count(WM_SETTEXT, [window](HWND w, WPARAM) { return GetParent(w) == window; }));
        EXPECT_EQ(1, tally.CountFor(WM_SETTEXT, probe.Item(IDC_JOB_PAGES)));
        EXPECT_TRUE(GetUpdateRect(probe.Item(IDC_JOB_PROGRESS), nullptr, FALSE));
        EXPECT_EQ(2, pane.ProgressBar().m_nValue);
    });
}

TEST_F(JobProgressViewTest, OnlyAJobTheWindowShows)
{
    Run(L"StatusWindow-jobcopy", [&](CWindowProbe& probe, CDialogView& view) {
        CProgressInfo progress;
        PMJobInfo hidden = MakeJob(0x21, L"Not shown", 1, 2);
        // A dwParam of 0 marks a record the window does not show, so SetViewStatus must leave the
        // job texts empty.
        hidden.dwParam = 0;
        progress.SetProgressData(hidden);
        // The job comes from a progress copy, not from a direct UpdateJob call.
        view.SetViewStatus(nullptr, &progress);
        EXPECT_EQ(L"", probe.Text(IDC_JOB_DOCUMENT));
        EXPECT_EQ(L"", probe.Text(IDC_JOB_PAGES));
        // Job 0x22 with a nonzero dwParam is shown. Its name is too long for the document line, so
        // the pane cuts it and appends "...".
        progress.SetProgressData(MakeJob(0x22, L"A document with a name far too long for its line of the pane", 1, 2));
        view.SetViewStatus(nullptr, &progress);
        const std::wstring shown = probe.Text(IDC_JOB_DOCUMENT);
        EXPECT_EQ(0u, shown.find(L"A document")) << Narrow(shown);
        // The text starts with the name and ends in the three dots, whatever width the font
        // leaves.
        EXPECT_EQ(shown.size() - 3, shown.rfind(L"...")) << Narrow(shown);
        // A record whose texts fill their fields without a terminator.
        PMJobInfo full = MakeJob(0x23, L"", 1, 2);
        // A property code different from the record's defaults, so the paper text is rebuilt from
        // the unterminated media field.
        full.wProperty[2] = 9;
        for (WCHAR& c : full.szDocument)
            c = L'x';
        for (WCHAR& c : full.szMediaType)
            c = L'm';
        // The texts fill their whole arrays with no terminator. The pane must stop at each field's
        // end and still produce both lines.
        view.JobProgress().UpdateJob(full);
        EXPECT_EQ(0u, probe.Text(IDC_JOB_DOCUMENT).find(L"xxx"));
        // 64 m's followed by the line break show that the media text was cut at its field and the
        // line still ends properly.
        EXPECT_NE(std::wstring::npos, probe.Text(IDC_JOB_PAPER).find(std::wstring(64, L'm') + L"\r\n"));
    });
}

TEST_F(JobProgressViewTest, ResourceFormatsAreFilledSafely)
{
    // This program's own strings: sheets, minutes and seconds formats with
    // conversions the pane does not pass.
    CViewHost host;
    // The host leaves its own view alone, so only this stand-alone pane draws into the host's
    // controls.
    host.initView = false;
    // Initialized on the host's window with this executable's module, so the pane loads its format
    // strings from there.
    CJobProgressView pane;
    host.onInit = [&](CViewHost& h) {
        // Initialize returns 1 on success. The window is shown without activation so the pane's
        // controls are visible to the probe.
        EXPECT_EQ(1, pane.Initialize(h.GetHwnd(), GetModuleHandleW(nullptr), &h.data));
        ShowWindow(h.GetHwnd(), SW_SHOWNA);
    };
    const DialogRun run = RunDialog(
        L"StatusWindow-formats", [&] { return host.DoModal(); },
        [&](CWindowProbe& probe) {
            PMJobInfo job = MakeJob(0x21, L"Letter", 1, 2);
            pane.UpdateJob(job);
            // The resource formats carry %n and %s that the pane passes no arguments for. These
            // come through as literal text with only the numbers filled in.
            EXPECT_EQ(L"%n2/5 %s", probe.Text(IDC_JOB_PAGES));
            EXPECT_EQ(L"%s 2 min.", probe.Text(IDC_JOB_TIME));
            // 7 seconds switches the pane to the seconds format; its stray %S must also appear
            // literally.
            job.dwInfo104 = 7;
            pane.UpdateJob(job);
            EXPECT_EQ(L"7 %S sec.", probe.Text(IDC_JOB_TIME));
            // The pane is ended before the host's loop ends, while its window still exists.
            pane.Terminate();
            PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
        });
    EXPECT_TRUE(run.found);
}

} // namespace
