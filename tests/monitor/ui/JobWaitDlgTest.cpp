// The print-job wait dialogs through the window test helper, with a real
// progress meter following a job of the stand-in progress library that waits
// for the user, and an owner window that records what reaches it: answers,
// cancel (reported by the meter, or never), an error status, the first end
// standing, wait notices arriving meanwhile, an outer quit, the platen-gap
// texts and pictures, and a right-to-left text.
#include "DoubleSidesDlg.h"
#include "PGapDlg.h"
#include "BaseInfo.h"
#include "DriverFixture.h"
#include "FrameworkTestSupport.h"
#include "ProgressMeter.h"
#include "ResourceIds.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "ViewTestSupport.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <richedit.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// kJob is the printer's job id that the meter follows. kInterfaceJob is the scenario's own id for
// it, under which the simulated interface keeps its state.
const DWORD kJob = 0x21;
const DWORD kInterfaceJob = 7;
// The status window's auto-clear mask: every wait bit but the dialogs'.
const DWORD kWindowAutoClear = 0xFFFFF77A;

// Installed as GetJobW. For kJob it reports a need of 120 bytes with ERROR_INSUFFICIENT_BUFFER;
// for any other id it reports ERROR_INVALID_PARAMETER. It returns FALSE in both cases and never
// writes the buffer.
BOOL WINAPI FakeGetJob(HANDLE, DWORD jobId, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    *needed = jobId == kJob ? 120 : 0;
    SetLastError(jobId == kJob ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
}

// What reached the owner window.
struct OwnerMessage
{
    UINT message;
    LPARAM lParam;
    bool duringDialog; // while a wait dialog's loop ran
};
// Cleared in SetUp, after StartWaiting and in some table loops, so each check sees only the
// messages from its own step.
std::vector<OwnerMessage> g_owner;
// Set by RunWait just around DoModal; OwnerProc copies it into each record.
bool g_inDialog = false;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the wait, status and dialog-registration messages are recorded. Everything else goes
    // through untouched.
    if (message == WM_USERWAITDLG || message == WM_PROGRESSIF_WAIT || message == WM_PROGRESSIF_STATUS)
        g_owner.push_back({message, lParam, g_inDialog});
    return DefWindowProcW(window, message, wParam, lParam);
}

// The lParam of each recorded message of one kind, in arrival order, so tests can compare whole
// sequences.
std::vector<LPARAM> OwnerParams(UINT message)
{
    std::vector<LPARAM> params;
    for (const OwnerMessage& m : g_owner)
        if (m.message == message)
            params.push_back(m.lParam);
    return params;
}

// Records dialogs shown on this thread (WM_SHOWWINDOW with TRUE).
class CShowRecorder
{
public:
    // A thread hook, so only windows on the test's thread are counted. The static counter restarts
    // with each recorder, so the count belongs to the newest one.
    CShowRecorder() : m_hook(SetWindowsHookExW(WH_CALLWNDPROC, Proc, nullptr, GetCurrentThreadId())) { s_shown = 0; }
    ~CShowRecorder() { UnhookWindowsHookEx(m_hook); }
    int Shown() const { return s_shown; }

private:
    // Counts WM_SHOWWINDOW with a nonzero wParam sent to windows of the standard dialog class
    // "#32770". Hides and other classes are ignored.
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // Sixteen characters hold "#32770" and its terminator. A longer class name is cut and can
        // never compare equal.
        WCHAR name[16] = L"";
        if (code == HC_ACTION && call->message == WM_SHOWWINDOW && call->wParam &&
            GetClassNameW(call->hwnd, name, 16) && wcscmp(name, L"#32770") == 0)
            ++s_shown;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK m_hook;
    static int s_shown;
};
int CShowRecorder::s_shown = 0;

std::string Hex(DWORD value)
{
    char text[16];
    // Eight hex digits with a 0x prefix, e.g. 0x4 becomes 0x00000004. This matches the dword lines
    // of the scenario text.
    snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

class JobWaitDlgTest : public CPrinterTest
{
protected:
    // The printer and the owner's window class exist once for the whole suite, shared by all its
    // tests.
    static void SetUpTestSuite()
    {
        InstallPrinter(L"JobWait");
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"JobWaitDlgTestOwner";
        RegisterClassW(&wc);
    }
    static void TearDownTestSuite() { RemovePrinter(); }
    void SetUp() override
    {
        CPrinterTest::SetUp();
        if (HasFatalFailure())
            return;
        // Applied before the meter exists, so every wait the meter and dialogs make uses this
        // divisor. The cancel test lowers it to 10 before starting.
        SystemCalls().waitDivisor = 100;
        // Every job query of the meter goes through FakeGetJob until TearDown restores the system
        // calls.
        SystemCalls().pfnGetJobW = FakeGetJob;
        g_owner.clear();
        g_inDialog = false;
        // A visible, captioned popup at 120,80. Placement and enabling checks compare against it,
        // and OwnerProc records what reaches it.
        m_owner = CreateWindowExW(0, L"JobWaitDlgTestOwner", L"Status window", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120,
                                  80, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_owner);
        m_meter.reset(new CProgressMeter);
        ASSERT_EQ(1, m_meter->Initialize(s_printer.c_str(), L"FILE:"));
        // Info 1 is the window the meter reports to; NoticeWindow reads it back. Info 2 is the
        // auto-clear mask the status window would set.
        m_meter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_owner));
        m_meter->SetInfo(2, kWindowAutoClear);
    }
    void TearDown() override
    {
        // A started job is cleared of all wait reasons and made to leave before the meter goes.
        // The meter is reset before the owner window is destroyed.
        if (m_started) {
            m_meter->ClearWaitReason(0xFFFFFFFF);
            EndJob();
        }
        m_meter.reset();
        DestroyWindow(m_owner);
        // Undoes the fakes and the divisor, so the next test starts with plain system calls.
        RestoreSystemCalls();
        CPrinterTest::TearDown();
    }

    // The meter follows job 0x21, which waits with these flags; true once the
    // meter told the owner.
    bool StartWaiting(DWORD flags)
    {
        // The scenario puts job 7, printer id 0x21, as current. Its info 203 carries the wait
        // flags, e.g. flags 0x4 give the line "info 7 203 dword 0x00000004". m_scenario keeps it
        // so EndJob and the cancel test can append to it.
        const std::string scenario = "printer \"" + Narrow(s_printer) +
                                     "\"\njob 7 0x21\ncurrent 7\ninfo 7 23 text \"Report\"\n"
                                     "info 7 101 dword 0\ninfo 7 102 dword 1 2\ninfo 7 103 dword 3 4\n"
                                     "info 7 203 dword " +
                                     Hex(flags) + "\n";
        m_scenario = scenario;
        if (!ProgressSim().SetScenario(scenario))
            return false;
        ProgressSim().ClearLog();
        // Set before AddPMJob, so TearDown still ends the job if adding it fails.
        m_started = true;
        if (m_meter->AddPMJob(kJob, 1) != 1)
            return false;
        CWindowProbe owner(m_owner);
        DWORD reason = 0;
        // True only if, within 10 s, the owner got a wait notice and the meter holds a wait
        // reason. Either alone is not enough.
        const bool told = owner.WaitFor(
            [&] { return !OwnerParams(WM_PROGRESSIF_WAIT).empty() && m_meter->GetWaitReason(&reason); }, 10000);
        // Drops the start-up notices, so each test's owner checks begin empty.
        g_owner.clear();
        return told;
    }
    // The job leaves the interface.
    void EndJob()
    {
        // The appended line makes job 7 leave the interface. The wait ends once the meter no
        // longer counts any job, or after 10 s.
        ProgressSim().UpdateScenario(m_scenario + "job 7 0x21 gone\n");
        CWindowProbe(m_owner).WaitFor([&] { return m_meter->GetJobCount() == 0; }, 10000);
    }
    HWND NoticeWindow()
    {
        ULONG_PTR window = 0;
        m_meter->GetInfo(1, &window);
        return reinterpret_cast<HWND>(window);
    }

    template <class Dialog>
    DialogRun RunWait(const std::wstring& name, Dialog& dialog, DWORD reason,
                      const std::function<void(CWindowProbe&)>& script, bool removeQuit = true)
    {
        // The dialog takes m_owner as its owner, the same window the meter reports to until the
        // dialog takes over.
        dialog.SetOwner(m_owner);
        DialogRunOptions options;
        // With removeQuit false, a WM_QUIT left by the dialog stays in the queue, so
        // run.quitPending and run.quitCode can report it.
        options.removeQuit = removeQuit;
        return RunDialog(
            name,
            [&] {
                // OwnerProc marks every message that arrives while this flag is set, which lets
                // tests tell notices handled inside the dialog's loop from those after it.
                g_inDialog = true;
                // Arguments are the wait reason, the meter, 1, the printer name and the job id.
                // MissingArgumentsAnswerOneWithoutAWindow varies all but the reason and 1.
                const INT_PTR result = dialog.DoModal(reason, m_meter.get(), 1, s_printer.c_str(), kJob);
                g_inDialog = false;
                return result;
            },
            script, options);
    }

    HWND m_owner = nullptr;
    std::unique_ptr<CProgressMeter> m_meter;
    std::string m_scenario;
    bool m_started = false;
};

bool CloseGrayed(HWND dialog)
{
    // Reads the Close item of the dialog's system menu; the tests use it to see whether closing is
    // offered.
    return (GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// ---------------------------------------------------------------------------
// Without a wait to show

TEST_F(JobWaitDlgTest, MissingArgumentsAnswerOneWithoutAWindow)
{
    // Counts shows across both dialogs and all rows, so one stray window fails the whole test.
    CShowRecorder shows;
    const struct
    {
        const char* name;
        bool meter;
        const wchar_t* printer;
        DWORD job;
    } rows[] = {
        {"no meter", false, L"P", kJob},
        {"no name", true, nullptr, kJob},
        {"empty name", true, L"", kJob},
        {"no job", true, L"P", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CDoubleSidesDlg twoSided;
        twoSided.SetOwner(m_owner);
        // With the meter, the printer name or the job missing, both dialogs return 1 without a
        // window. The owner gets no messages and the meter still reports to m_owner.
        EXPECT_EQ(1, twoSided.DoModal(4, row.meter ? m_meter.get() : nullptr, 1, row.printer, row.job));
        CPGapDlg platen;
        platen.SetOwner(m_owner);
        EXPECT_EQ(1, platen.DoModal(128, row.meter ? m_meter.get() : nullptr, 1, row.printer, row.job));
    }
    EXPECT_EQ(0, shows.Shown());
    EXPECT_TRUE(g_owner.empty());
    EXPECT_EQ(m_owner, NoticeWindow());
}

TEST_F(JobWaitDlgTest, TwoSidedEndsAtOnceWithoutItsWait)
{
    // No job is waiting here. Reason 2 returns 1 at once; reason 4 finds no wait reason in the
    // meter and returns 2.
    const struct
    {
        const char* name;
        DWORD reason;
        int result;
    } rows[] = {
        {"wait reason 2: nothing to turn", 2, 1},
        {"the meter's reason was cleared before", 4, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CShowRecorder shows;
        CDoubleSidesDlg dialog;
        ASSERT_TRUE(dialog.IsRichEditLoaded());
        dialog.SetOwner(m_owner);
        EXPECT_EQ(row.result, dialog.DoModal(row.reason, m_meter.get(), 1, s_printer.c_str(), kJob));
        EXPECT_EQ(0, shows.Shown()) << "never shown";
        EXPECT_TRUE(OwnerParams(WM_USERWAITDLG).empty()) << "never registered";
        EXPECT_EQ(m_owner, NoticeWindow());
        EXPECT_TRUE(IsWindowEnabled(m_owner));
        MSG quit;
        // Any WM_QUIT the dialog used to end must already be gone from the thread's queue.
        EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "its own quit was taken";
    }
}

// ---------------------------------------------------------------------------
// Two-sided printing

TEST_F(JobWaitDlgTest, TwoSidedContinue)
{
    // 0x4 matches the dialog's reason 4; the dialog shows only while that wait stands.
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    const DialogRun run = RunWait(L"DoubleSidesDlg", dialog, 4, [&](CWindowProbe& probe) {
        // On start the dialog registers itself with the owner through WM_USERWAITDLG carrying its
        // own handle, and takes over the meter's reports. The owner is disabled until it ends.
        EXPECT_EQ(std::vector<LPARAM>{reinterpret_cast<LPARAM>(probe.Window())}, OwnerParams(WM_USERWAITDLG));
        EXPECT_EQ(probe.Window(), NoticeWindow()) << "the meter reports to the dialog";
        EXPECT_FALSE(IsWindowEnabled(m_owner));
        EXPECT_TRUE(CloseGrayed(probe.Window()));
        EXPECT_FALSE(dialog.IsRightToLeft());
        EXPECT_EQ(probe.Item(IDC_DS_TEXT), dialog.GetTextControl());
        EXPECT_EQ(0u, probe.Text(IDC_DS_TEXT).find(L"Take the printed sheets out"));
        // Placed at the owner's top-left corner.
        RECT owner;
        GetWindowRect(m_owner, &owner);
        // The dialog opens with its top-left corner at the owner's, here 120,80.
        EXPECT_EQ(owner.left, probe.ScreenRect().left);
        EXPECT_EQ(owner.top, probe.ScreenRect().top);
        probe.Screenshot();
        // A hidden owner follows the dialog's moves; a shown one stays.
        SetWindowPos(probe.Window(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT now;
        GetWindowRect(m_owner, &now);
        EXPECT_EQ(owner.left, now.left);
        ShowWindow(m_owner, SW_HIDE);
        SetWindowPos(probe.Window(), nullptr, 240, 170, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        GetWindowRect(m_owner, &now);
        // With the owner hidden, moving the dialog to 240,170 moves the owner there too. With the
        // owner shown, the earlier move left it where it was.
        EXPECT_EQ(240, now.left);
        EXPECT_EQ(170, now.top);
        ShowWindow(m_owner, SW_SHOWNA);
        // Continue ends the dialog with 1.
        EXPECT_TRUE(probe.Click(IDC_DS_CONTINUE));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(1, run.result);
    EXPECT_FALSE(run.quitPending);
    ASSERT_EQ(2u, OwnerParams(WM_USERWAITDLG).size());
    // The second WM_USERWAITDLG carries 0, undoing the registration made at the start.
    EXPECT_EQ(0, OwnerParams(WM_USERWAITDLG)[1]) << "unregistered at the end";
    EXPECT_EQ(m_owner, NoticeWindow());
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    DWORD reason = 0;
    EXPECT_TRUE(m_meter->GetWaitReason(&reason)) << "the window clears the reason, not the dialog";
}

TEST_F(JobWaitDlgTest, TwoSidedCancelWaitsForTheMeter)
{
    // The close item's bound (3 s) stays far beyond the meter's report, also
    // on a loaded machine.
    SystemCalls().waitDivisor = 10;
    // The lowered divisor is set before the meter starts its wait.
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    const DialogRun run = RunWait(L"DoubleSidesDlg-cancel", dialog, 4, [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.Click(IDC_DS_CANCEL));
        // Once cancel is pressed both buttons stay disabled, and WM_CLOSE is ignored until the
        // meter reports or the bound passes.
        EXPECT_FALSE(probe.IsEnabled(IDC_DS_CANCEL));
        EXPECT_FALSE(probe.IsEnabled(IDC_DS_CONTINUE));
        probe.Send(0, WM_CLOSE);
        EXPECT_FALSE(dialog.HasEnded()) << "no close before the bound";
        // The meter gives the delete to the interface (the reason first, then
        // the command)...
        EXPECT_TRUE(
            probe.WaitFor([] { return ProgressSim().StateOf(202, kInterfaceJob) == kCancelReasonDoubleSides; }, 10000));
        // The wait is not checked itself; the exact value of state 201 is asserted on the next
        // line.
        probe.WaitFor([] { return ProgressSim().StateOf(201, kInterfaceJob) != 0; }, 10000);
        EXPECT_EQ(3u, ProgressSim().StateOf(201, kInterfaceJob));
        probe.Screenshot();
        // ...and ends the dialog once the job is gone.
        ProgressSim().UpdateScenario(m_scenario + "job 7 0x21 gone\n");
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // Cancel ends the dialog with 2 only once the job leaves. The close item stays disabled, since
    // the report came before the bound.
    EXPECT_EQ(2, run.result);
    EXPECT_FALSE(dialog.IsCloseEnabled());
    EXPECT_EQ(m_owner, NoticeWindow());
}

TEST_F(JobWaitDlgTest, TwoSidedCancelWithoutAReportCanBeClosedAfterTheBound)
{
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    const DialogRun run = RunWait(L"DoubleSidesDlg-bound", dialog, 4, [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.Click(IDC_DS_CANCEL));
        // Neither WM_CLOSE nor IDCANCEL ends a dialog that is still waiting for the meter's report
        // after cancel.
        probe.Send(0, WM_CLOSE);
        probe.Send(0, WM_COMMAND, IDCANCEL);
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_TRUE(CloseGrayed(probe.Window()));
        // The interface never reports the job again: after the bound the
        // close item comes back.
        EXPECT_TRUE(probe.WaitFor([&] { return dialog.IsCloseEnabled(); }, 10000));
        EXPECT_FALSE(CloseGrayed(probe.Window()));
        EXPECT_FALSE(dialog.HasEnded());
        // After the bound, WM_CLOSE ends the dialog with 2.
        probe.Send(0, WM_CLOSE);
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(2, run.result);
    // The last registration message carries 0, so the dialog unregistered even though it ended by
    // closing.
    EXPECT_EQ(0, OwnerParams(WM_USERWAITDLG).back());
}

TEST_F(JobWaitDlgTest, TwoSidedEndingMessages)
{
    const struct
    {
        const char* name;
        UINT message;
        LPARAM lParam;
        int result;
        bool passedOn; // a wait notice reaches the owner afterwards
    } rows[] = {
        {"an error status", WM_USERWAITERR, 0, 2, false},
        {"the job's status", WM_PROGRESSIF_STATUS, kJob, 2, false},
        {"another wait", WM_PROGRESSIF_WAIT, 0x77, 2, true},
    };
    // One wait serves every row. Each row's dialog is new, and only a wait notice may reach the
    // owner after it.
    ASSERT_TRUE(StartWaiting(0x4));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_owner.clear();
        CDoubleSidesDlg dialog;
        const DialogRun run = RunWait(L"DoubleSidesDlg-ending", dialog, 4, [&](CWindowProbe& probe) {
            // The posted message alone must end the dialog with 2, without any button.
            PostMessageW(probe.Window(), row.message, 0, row.lParam);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(row.result, run.result);
        CWindowProbe(m_owner).Pump(50);
        const std::vector<LPARAM> waits = OwnerParams(WM_PROGRESSIF_WAIT);
        // Only the "another wait" row hands its notice on to the owner afterwards, and never while
        // the loop runs.
        EXPECT_EQ(row.passedOn ? 1u : 0u, waits.size());
        for (const OwnerMessage& m : g_owner)
            EXPECT_FALSE(m.message == WM_PROGRESSIF_WAIT && m.duringDialog) << "handled inside the dialog's loop";
    }
}

TEST_F(JobWaitDlgTest, TheFirstEndStands)
{
    // The first part runs the two-sided dialog; the second runs the platen-gap dialog on a fresh
    // wait.
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    const DialogRun run = RunWait(L"DoubleSidesDlg-twice", dialog, 4, [&](CWindowProbe& probe) {
        // An error status and the user's continue in one go: the error's end
        // stands, the second end neither changes it nor posts another quit.
        PostMessageW(probe.Window(), WM_USERWAITERR, 0, 0);
        PostMessageW(probe.Window(), WM_COMMAND, MAKEWPARAM(IDC_DS_CONTINUE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(probe.Item(IDC_DS_CONTINUE)));
        PostMessageW(probe.Window(), WM_PROGRESSIF_STATUS, 0, kJob);
    });
    EXPECT_TRUE(run.found);
    // The error comes first, so the result is 2. The continue and status after it change neither
    // the result nor the count of quits or registrations.
    EXPECT_EQ(2, run.result);
    EXPECT_FALSE(run.quitPending) << "one quit only";
    EXPECT_EQ(2, dialog.EndResult());
    EXPECT_EQ(2u, OwnerParams(WM_USERWAITDLG).size()) << "registered and unregistered once";

    CPGapDlg platen;
    // The two-sided wait is cleared and the job ended, so StartWaiting can bring up a new one with
    // flags 0x80.
    m_meter->ClearWaitReason(0xFFFFFFFF);
    EndJob();
    ASSERT_TRUE(StartWaiting(0x80));
    const DialogRun second = RunWait(L"PGapDlg-twice", platen, 128, [&](CWindowProbe& probe) {
        PostMessageW(probe.Window(), WM_COMMAND, MAKEWPARAM(IDC_PG_RESUME, BN_CLICKED), 0);
        PostMessageW(probe.Window(), WM_COMMAND, MAKEWPARAM(IDC_PG_STOP, BN_CLICKED), 0);
    });
    // Resume ends with 1. The stop behind it sends no cancel, so state 202 stays 0.
    EXPECT_EQ(1, second.result);
    EXPECT_FALSE(second.quitPending);
    EXPECT_EQ(0u, ProgressSim().StateOf(202, kInterfaceJob)) << "the stop after the end did not cancel";
}

TEST_F(JobWaitDlgTest, AWaitNoticeMeanwhileIsHandledAfterTheDialog)
{
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    const DialogRun run = RunWait(L"DoubleSidesDlg-notice", dialog, 4, [&](CWindowProbe& probe) {
        // The status window posts itself a wait notice (a second job waits);
        // the dialog's loop meets it before the user's continue.
        PostMessageW(m_owner, WM_PROGRESSIF_WAIT, 0, 0x99);
        PostMessageW(probe.Window(), WM_COMMAND, MAKEWPARAM(IDC_DS_CONTINUE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(probe.Item(IDC_DS_CONTINUE)));
    });
    EXPECT_EQ(1, run.result);
    EXPECT_TRUE(OwnerParams(WM_PROGRESSIF_WAIT).empty()) << "not inside the dialog's loop";
    CWindowProbe(m_owner).Pump(50);
    // One notice with 0x99 after the dialog, delivered when the owner's queue is pumped.
    EXPECT_EQ(std::vector<LPARAM>{0x99}, OwnerParams(WM_PROGRESSIF_WAIT));
    for (const OwnerMessage& m : g_owner)
        EXPECT_FALSE(m.message == WM_PROGRESSIF_WAIT && m.duringDialog);
}

TEST_F(JobWaitDlgTest, EveryWaitNoticeMeanwhileIsHandledAfterTheDialog)
{
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    std::vector<LPARAM> expected;
    const DialogRun run = RunWait(L"DoubleSidesDlg-notices", dialog, 4, [&](CWindowProbe& probe) {
        // More jobs start waiting than a fixed list would keep; one of them
        // twice.
        for (LPARAM job = 0x100; job < 0x100 + 20; ++job) {
            PostMessageW(m_owner, WM_PROGRESSIF_WAIT, 0, job);
            expected.push_back(job);
        }
        PostMessageW(m_owner, WM_PROGRESSIF_WAIT, 0, 0x105);
        PostMessageW(probe.Window(), WM_COMMAND, MAKEWPARAM(IDC_DS_CONTINUE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(probe.Item(IDC_DS_CONTINUE)));
    });
    EXPECT_EQ(1, run.result);
    CWindowProbe(m_owner).Pump(50);
    // The order in which they were posted is kept.
    EXPECT_EQ(expected, OwnerParams(WM_PROGRESSIF_WAIT)) << "each notice once, in order, none lost";
    for (const OwnerMessage& m : g_owner)
        EXPECT_FALSE(m.message == WM_PROGRESSIF_WAIT && m.duringDialog);
}

TEST_F(JobWaitDlgTest, AnOuterQuitEndsTheDialogAndIsPassedOn)
{
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    const DialogRun run = RunWait(
        L"DoubleSidesDlg-quit", dialog, 4, [&](CWindowProbe&) { PostQuitMessage(9); }, false);
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(2, run.result);
    EXPECT_TRUE(run.quitPending);
    EXPECT_EQ(9, run.quitCode);
    MSG quit;
    // Taken off the queue here so that it cannot end a later loop on this thread.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(m_owner, NoticeWindow());
    EXPECT_EQ(0, OwnerParams(WM_USERWAITDLG).back());
}

TEST_F(JobWaitDlgTest, TwoSidedRightToLeft)
{
    ASSERT_TRUE(StartWaiting(0x4));
    CDoubleSidesDlg dialog;
    // This program's template and right-to-left text.
    dialog.SetTemplateModule(GetModuleHandleW(nullptr));
    const DialogRun run = RunWait(L"DoubleSidesDlg-rtl", dialog, 4, [&](CWindowProbe& probe) {
        EXPECT_TRUE(dialog.IsRightToLeft());
        HWND text = probe.Item(IDC_DS_RTL_TEXT);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(text, dialog.GetTextControl());
        // In right-to-left mode the dialog uses the rich-edit control and hides the plain text
        // control.
        EXPECT_FALSE(probe.IsVisible(IDC_DS_TEXT));
        EXPECT_NE(0, GetWindowLongW(text, GWL_EXSTYLE) & WS_EX_RTLREADING);
        EXPECT_EQ(CDoubleSidesDlg::kRtlTextTop, ClientRectOf(text).top);
        WCHAR buffer[256] = L"";
        // Code page 1200 asks for UTF-16; cb is the buffer's size in bytes, 256 × 2.
        GETTEXTEX get = {sizeof(buffer), GT_DEFAULT, 1200, nullptr, nullptr};
        SendMessageW(text, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer));
        CWideString expected;
        expected.LoadString(IDS_DOUBLE_SIDES_TEXT, GetModuleHandleW(nullptr));
        // The rich-edit holds exactly the resource string, unchanged.
        EXPECT_EQ(std::wstring(expected), std::wstring(buffer));
        // In the face of control 390, which has the letters.
        CHARFORMATW format = {};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_ALL;
        SendMessageW(text, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_STREQ(L"DejaVu Sans", format.szFaceName);
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDC_DS_CONTINUE));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(1, run.result);
}

// ---------------------------------------------------------------------------
// Platen gap

TEST_F(JobWaitDlgTest, PlatenGapTextsPicturesAndAnswers)
{
    const struct
    {
        const char* name;
        DWORD reason;
        const wchar_t* text;
        int picture;
        int button;
        int result;
        DWORD cancelReason;
    } rows[] = {
        {"128", 128, L"Set the paper thickness lever to the thick-paper (+) position, then click Resume.",
         IDB_PLATEN_GAP, IDC_PG_RESUME, 1, 0},
        {"2048", 2048,
         L"Printing is finished. Return the paper thickness lever to the normal (-) position, then click Resume.",
         IDB_PLATEN_GAP_RETURN, IDC_PG_STOP, 2, kCancelReasonPlatenGap},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // 0x80 is 128 and 0x800 is 2048, so the job waits with the flag equal to the row's reason.
        ASSERT_TRUE(StartWaiting(row.reason == 128 ? 0x80 : 0x800));
        CPGapDlg dialog;
        const std::string suffix = row.name;
        const DialogRun run = RunWait(
            L"PGapDlg-" + std::wstring(suffix.begin(), suffix.end()), dialog, row.reason, [&](CWindowProbe& probe) {
                EXPECT_EQ(row.text, probe.Text(IDC_PG_TEXT));
                EXPECT_EQ(row.picture, dialog.Picture().GetBitmapId());
                EXPECT_TRUE(probe.IsVisible(IDC_PG_PICTURE));
                // The platen-gap dialog takes over the meter's reports like the two-sided one, but
                // it does not register with the owner.
                EXPECT_EQ(probe.Window(), NoticeWindow());
                EXPECT_TRUE(OwnerParams(WM_USERWAITDLG).empty()) << "only the two-sided dialog registers";
                probe.Screenshot();
                EXPECT_TRUE(probe.Click(row.button));
            });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(row.result, run.result);
        EXPECT_EQ(m_owner, NoticeWindow());
        if (row.cancelReason) {
            // Only the stop row checks state 202. The meter passes the cancel on asynchronously,
            // hence the wait of up to 10 s.
            EXPECT_TRUE(CWindowProbe(m_owner).WaitFor(
                [&] { return ProgressSim().StateOf(202, kInterfaceJob) == row.cancelReason; }, 10000));
        }
        m_meter->ClearWaitReason(0xFFFFFFFF);
        EndJob();
        // The old meter first: its end stops every worker of the process.
        m_meter.reset();
        // A new meter, set up as in SetUp, so the next row starts from a clean wait.
        m_meter.reset(new CProgressMeter);
        ASSERT_EQ(1, m_meter->Initialize(s_printer.c_str(), L"FILE:"));
        m_meter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_owner));
        m_meter->SetInfo(2, kWindowAutoClear);
    }
}

TEST_F(JobWaitDlgTest, PlatenGapEndingMessages)
{
    const struct
    {
        const char* name;
        UINT message;
        int result;
        bool passedOn;
    } rows[] = {
        {"another job waits", WM_PROGRESSIF_WAIT, 1, true},
        {"the job's status", WM_PROGRESSIF_STATUS, 2, false},
    };
    // One wait with flags 0x80 serves both rows, each with a new dialog.
    ASSERT_TRUE(StartWaiting(0x80));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_owner.clear();
        CPGapDlg dialog;
        const DialogRun run = RunWait(L"PGapDlg-ending", dialog, 128,
                                      [&](CWindowProbe& probe) { PostMessageW(probe.Window(), row.message, 0, 0x55); });
        EXPECT_EQ(row.result, run.result);
        CWindowProbe(m_owner).Pump(50);
        // Another job's notice ends the dialog with 1 and reaches the owner afterwards with its
        // lParam 0x55. The job's status ends it with 2 and passes nothing on.
        EXPECT_EQ(row.passedOn ? std::vector<LPARAM>{0x55} : std::vector<LPARAM>{}, OwnerParams(WM_PROGRESSIF_WAIT));
        // Nothing the owner records may have arrived while the dialog's loop ran.
        for (const OwnerMessage& m : g_owner)
            EXPECT_FALSE(m.duringDialog);
    }
}

} // namespace
