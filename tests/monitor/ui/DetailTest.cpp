// The status window against the simulated printer, the stand-in progress
// library and the stand-in resource libraries, run through the window test
// helper with recorded message boxes, sounds, shell, help and program starts:
// its start for each view type, its placement, the status road (stored and
// read statuses, results of every reason, the condition table live, sounds),
// its commands with their packets and calls, and its end from each path.
#include "Detail.h"
#include "BaseInfo.h"
#include "DefaultModules.h"
#include "DetailQbStatus.h"
#include "DetailTestSupport.h"
#include "MapFile.h"
#include "ModelSettings.h"
#include "MonitorGlobals.h"
#include "PrinterContext.h"
#include "QbCmdChnl.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace {

class DetailTest : public CDetailSuite
{
protected:
    // Runs once before the suite's first test and is undone after its last, so every test of the
    // suite shares the one driver it installs; per-test setup and cleanup come from CDetailSuite.
    static void SetUpTestSuite() { InstallDriver(L"DetailWin"); }
    static void TearDownTestSuite() { RemoveDriver(); }
};

std::wstring Title(HWND window)
{
    // At most 255 characters of the caption are read, so a longer title comes back cut; a failed
    // read leaves the empty string from the initializer.
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    // The size check comes first so that text.size() - end.size() cannot wrap below zero for a
    // short text; for example, a caption "Status : P1" ends with " : P1".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

RECT WindowRect(HWND window)
{
    // Zeroed first: if GetWindowRect fails, the placement checks compare against 0 rather than
    // against stack garbage.
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

DWORD EntryDword(const std::wstring& printer, LPCWSTR name, DWORD defaultValue)
{
    // Opens the printer's per-user entry key read-only; defaultValue is handed to GetDword as its
    // fallback, which the tests use to tell a stored value from one that is not there.
    CRegistryKey key(HKEY_CURRENT_USER, EntryPath(printer).c_str(), false, KEY_READ);
    return key.GetDword(name, defaultValue);
}

void SetEntryDword(const std::wstring& printer, LPCWSTR name, DWORD value)
{
    // Opened with full access so that a test can seed entries such as PopupPOSX and PopupPOSY
    // before a window reads them at its start.
    CRegistryKey key(HKEY_CURRENT_USER, EntryPath(printer).c_str(), false, KEY_ALL_ACCESS);
    key.SetDword(name, value);
}

// ---------------------------------------------------------------------------
// Start

TEST_F(DetailTest, OpensForTheUserAsTheDetailWindowAndReadsThePrinter)
{
    CDetail window;
    // RunWindow runs the window in the detail view; the callback gets a probe of the shown window
    // and has to end it, here by clicking IDOK.
    const DialogRun run = RunWindow(L"StatusWindow-idle", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        EXPECT_EQ(IKW_DLGTYPE_DETAIL, window.View().GetDialogType());
        EXPECT_EQ(0, window.OpenedAutomatically());
        EXPECT_EQ(0, window.PopupMode());
        EXPECT_TRUE(EndsWith(Title(probe.Window()), L" : " + s_printer)) << Narrow(Title(probe.Window()));
        // The first status is the search; the thread's read follows.
        ASSERT_TRUE(WaitForStatus(probe, window, 1));
        probe.Pump(300);
        EXPECT_EQ(std::wstring(L"Ready"), probe.Text(IDC_MAIN_MESSAGE));
        EXPECT_EQ(std::wstring(L"The printer is ready to print."), probe.Text(IDC_DETAIL_MESSAGE));
        HMENU menu = GetSystemMenu(probe.Window(), FALSE);
        // GetMenuState returns -1 for an item the menu does not hold: the version entry must be in
        // the system menu, while sizing and maximising must be gone.
        EXPECT_NE(static_cast<UINT>(-1), GetMenuState(menu, CDetail::kVersionMenuItem, MF_BYCOMMAND));
        EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(menu, SC_SIZE, MF_BYCOMMAND));
        EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND));
        EXPECT_NE(0, SendMessageW(probe.Window(), WM_GETICON, ICON_SMALL, 0));
        // Centred on the screen.
        const RECT rect = WindowRect(probe.Window());
        // Centred horizontally within one pixel. For example, a 1920-pixel screen and a 400-pixel
        // window put the left edge at (1920 - 400) / 2 = 760.
        EXPECT_NEAR((GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2, rect.left, 1);
        EXPECT_EQ(1u, EntryDword(s_printer, L"Timer", 0)) << "the local period is stored";
        // The period stored under "Timer" is the one the status thread actually uses.
        EXPECT_EQ(1u, window.StatusThread()->LocalInterval());
        EXPECT_TRUE(window.StatusThread()->IsRunning());
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // The main button ends with kDetailClosedByMainButton rather than kDetailEnded; quitPending is
    // false when no WM_QUIT is left over for the caller's loop.
    EXPECT_EQ(kDetailClosedByMainButton, run.result);
    EXPECT_FALSE(run.quitPending);
}

TEST_F(DetailTest, EachViewTypeStartsAsItsTypeSays)
{
    // One row per requested view type: the dialog type, pop-up mode and automatic flag the window
    // must start with, and whether it is shown. A progress view without a job block starts as the
    // hidden progress view.
    struct Case
    {
        const char* name;
        int viewType;
        int dialogType;
        int popupMode;
        int automatic;
        bool visible;
    } const cases[] = {
        {"pop-up", IKW_DLGTYPE_POPUP, IKW_DLGTYPE_DETAIL, 1, 1, true},
        {"detail", IKW_DLGTYPE_DETAIL, IKW_DLGTYPE_DETAIL, 0, 0, true},
        {"progress without a job block", IKW_DLGTYPE_PROGRESS, IKW_DLGTYPE_HIDEPROGRESS, 1, 1, false},
        {"hidden progress", IKW_DLGTYPE_HIDEPROGRESS, IKW_DLGTYPE_HIDEPROGRESS, 1, 1, false},
    };
    // A printer that reports nothing: the window stays as it started.
    SetScenario({}, "status 0x10000005 none\n");
    // Every row gets a fresh CDetail, and SCOPED_TRACE names the row in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDetail window;
        bool visible = false;
        const DialogRun run = RunWindow(
            L"StatusWindow-type", window, c.viewType,
            [&](CWindowProbe& probe) {
                visible = IsWindowVisible(probe.Window()) != FALSE;
                // WM_ENDSESSION with TRUE is the end path these tests expect to yield
                // kDetailEnded.
                SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
            },
            c.visible);
        // A hidden window without a job closes at the printer's first answer,
        // maybe before it is found: what it started as stays readable.
        if (c.visible) {
            EXPECT_TRUE(run.found);
            EXPECT_TRUE(visible);
        } else {
            EXPECT_FALSE(visible);
        }
        // Checked after the run because the object keeps its view type and flags once the window
        // has ended, even when a hidden window was never found.
        EXPECT_EQ(c.dialogType, window.View().GetDialogType());
        EXPECT_EQ(c.popupMode, window.PopupMode());
        EXPECT_EQ(c.automatic, window.OpenedAutomatically());
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(kDetailEnded, run.result);
    }
}

TEST_F(DetailTest, WithoutDriverKeyWarnsAndDoesNotStart)
{
    // An empty driver key makes DoModal return kDetailEnded at once, with no window run and
    // exactly one recorded message box.
    g_BaseInfo.IkwDriverKey = L"";
    CDetail window;
    const INT_PTR result = window.DoModal(s_printer.c_str(), L"FILE:", L"IKWTEST", g_BaseInfo.DatFileName, 0,
                                          IKW_DLGTYPE_DETAIL, nullptr, 0, m_modules.Resources());
    EXPECT_EQ(kDetailEnded, result);
    const DetailCalls calls = CDetailRecorder::Calls();
    ASSERT_EQ(1u, calls.messages.size());
    EXPECT_NE(std::wstring::npos, calls.messages[0].find(L"not installed correctly")) << Narrow(calls.messages[0]);
    // Only the icon bits of the style are compared, through MB_ICONMASK, so the button flags may
    // be anything.
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), calls.messageStyles[0] & MB_ICONMASK);
}

TEST_F(DetailTest, PopUpTakesTheStoredStateAndIsPlacedFromItsStoredPosition)
{
    struct Case
    {
        const char* name;
        DWORD comStatus;
        int statusNo;
    };
    // Each stored communication state becomes the status number the pop-up starts with: no channel
    // gives 16, read failed 22, offline 59 and taken 21.
    const Case cases[] = {{"no channel", kComStatusNoChannel, 16},
                          {"read failed", kComStatusReadFailed2, 22},
                          {"offline", kComStatusOffline, 59},
                          {"taken", kComStatusTaken, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the calls recorded by the previous row so that each row starts from nothing.
        CDetailRecorder::Reset();
        // A printer that answers nothing: the stored state stays what is shown.
        SetScenario({}, "status 0x10000005 none\n");
        // Written before the window starts, since the pop-up takes the stored state at its start
        // and the silent printer never replaces it.
        WriteComStatus(s_printer.c_str(), L"FILE:", c.comStatus);
        SetEntryDword(s_printer, L"PopupPOSX", 120);
        SetEntryDword(s_printer, L"PopupPOSY", 90);
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-stored", window, IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe) {
            EXPECT_EQ(1, window.PopupMode());
            EXPECT_EQ(1, window.OpenedAutomatically());
            ASSERT_NE(nullptr, window.CurrentStatus());
            EXPECT_EQ(c.statusNo, window.CurrentStatus()->GetRealStatusNo());
            const RECT rect = WindowRect(probe.Window());
            // The stored position is used exactly as given when it lies on the screen.
            EXPECT_EQ(120, rect.left);
            EXPECT_EQ(90, rect.top);
            probe.PostCommand(IDOK);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }
}

TEST_F(DetailTest, PopUpPositionsOffTheScreenTakeTheFallbackAndAreStoredBack)
{
    struct Case
    {
        const char* name;
        int viewType;
        DWORD x;
        DWORD y;
        bool corner; // bottom-right corner, else the centre
    };
    // The positions are written raw as DWORDs; "far left" stores -3000 cast to DWORD, which the
    // checks below read back as a negative int.
    const Case cases[] = {
        {"never stored", IKW_DLGTYPE_POPUP, 0x70000000, 0x70000000, false},
        {"far right", IKW_DLGTYPE_POPUP, 5000, 50, false},
        {"far left", IKW_DLGTYPE_POPUP, static_cast<DWORD>(-3000), 50, false},
        {"progress below", IKW_DLGTYPE_PROGRESS, 40, 9000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEntryDword(s_printer, L"PopupPOSX", c.x);
        SetEntryDword(s_printer, L"PopupPOSY", c.y);
        CDetail window;
        RECT placed = {};
        const DialogRun run = RunWindow(
            L"StatusWindow-placed", window, c.viewType,
            [&](CWindowProbe& probe) {
                placed = WindowRect(probe.Window());
                probe.PostCommand(IDOK);
                SendMessageW(probe.Window(), WM_CLOSE, 0, 0);
            },
            c.viewType != IKW_DLGTYPE_PROGRESS);
        EXPECT_TRUE(run.found);
        const int width = placed.right - placed.left;
        const int height = placed.bottom - placed.top;
        // The full-screen area within the work area.
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // The usable width is the full-screen client width clipped to the right edge of the work
        // area; the height adds SM_CYCAPTION back, because SM_CYFULLSCREEN leaves out the caption.
        const int fullWidth = std::min<int>(GetSystemMetrics(SM_CXFULLSCREEN), work.right);
        const int fullHeight =
            std::min<int>(GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION), work.bottom);
        // The fallback is the centre, or the bottom-right corner for the progress row. For
        // example, fullWidth 1920 with a 400-wide window gives a centre x of 760.
        const int expectX = c.corner ? fullWidth - width : (fullWidth - width) / 2;
        const int expectY = c.corner ? fullHeight - height : (fullHeight - height) / 2;
        // X is kept only below the never-stored value and within 0..fullWidth. "far right" at 5000
        // lies past any usual width and is centred; "far left" reads as -3000 and is centred too.
        if (c.x < 0x70000000 && static_cast<int>(c.x) >= 0 && static_cast<int>(c.x) <= fullWidth)
            EXPECT_EQ(static_cast<int>(c.x), placed.left);
        else
            EXPECT_EQ(expectX, placed.left);
        // Y is only range-checked: 0x70000000 read as an int is positive and larger than any full
        // height, so the never-stored row falls back as well. "progress below" keeps x 40 but gets
        // y = fullHeight - height.
        if (static_cast<int>(c.y) >= 0 && static_cast<int>(c.y) <= fullHeight)
            EXPECT_EQ(static_cast<int>(c.y), placed.top);
        else
            EXPECT_EQ(expectY, placed.top);
        // Whatever position was used is written back, so a fallback replaces the bad stored value.
        EXPECT_EQ(static_cast<DWORD>(placed.left), EntryDword(s_printer, L"PopupPOSX", 0));
        EXPECT_EQ(static_cast<DWORD>(placed.top), EntryDword(s_printer, L"PopupPOSY", 0));
    }
}

// ---------------------------------------------------------------------------
// End

TEST_F(DetailTest, EndsInOrderWithItsThreadsStoppedAndItsMapSlotFree)
{
    CTraceCapture capture(L"DetailTestEnd");
    CDetail window;
    DWORD endStart = 0;
    const DialogRun run = RunWindow(L"StatusWindow-end", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 1));
        // Cleared after the first status, so that the lines checked below come from the end path
        // alone.
        capture.Clear();
        endStart = GetTickCount();
        SendMessageW(probe.Window(), WM_CLOSE, 0, 0);
    });
    // Taken after RunWindow returns, so it covers the whole end path from WM_CLOSE to the loop's
    // exit.
    const DWORD took = GetTickCount() - endStart;
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_LT(took, 3000u) << "every thread ends within its bound";
    // Each part the window owned is released and its pointer reset, and the watchdog has no thread
    // left.
    EXPECT_EQ(nullptr, window.StatusThread());
    EXPECT_EQ(nullptr, window.CommandChannel());
    EXPECT_EQ(nullptr, window.RemainChannel());
    EXPECT_EQ(nullptr, window.ResetChannel());
    EXPECT_FALSE(window.WatchDog().HasThread());
    EXPECT_EQ(nullptr, window.CurrentStatus());
    // The steps in their order.
    const wchar_t* steps[] = {L"watchdog",      L"panes",  L"shared map",    L"sound",
                              L"status thread", L"timers", L"status object", L"command channels"};
    // The eight step names must appear as a subsequence of the trace: other lines may fall between
    // them, but next only advances on the step it expects, so a step out of order leaves next
    // below eight.
    size_t next = 0;
    for (const std::wstring& line : capture.Lines())
        if (next < sizeof(steps) / sizeof(steps[0]) && line == steps[next])
            ++next;
    EXPECT_EQ(sizeof(steps) / sizeof(steps[0]), next) << "end steps in order";
    // The printer's slot of the shared map is free again.
    HANDLE mapping = nullptr;
    HWND live = nullptr;
    // A throwaway one-pixel STATIC window, used only as the window handed to the map check.
    HWND probeWindow = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MapCheckStored,
              MultiExecuteCheck(s_printer.c_str(), L"FILE:", MapKindStatus, probeWindow, &live, &mapping));
    ReleaseMapPrinter(mapping, s_printer.c_str(), L"FILE:", MapKindStatus);
    if (mapping)
        CloseHandle(mapping);
    DestroyWindow(probeWindow);
}

// ---------------------------------------------------------------------------
// Status road

DetailReply PaperOut()
{
    DetailReply reply;
    // Paper out: status 0 with error 6, which the window shows as status number 5.
    reply.status = 0;
    reply.error = 6;
    return reply;
}

DetailReply InkLow()
{
    // Warning 0x12 with the third ink at level 8, which the window shows as status number 20.
    DetailReply reply;
    reply.warnings = {0x12};
    reply.inks[2].level = 8;
    return reply;
}

// A printer that answers no status: only what a test sends reaches the window.
const char kSilent[] = "status 0x10000005 none\n";

int StatusOf(CDetail& window)
{
    // -1 when there is no status object, so a comparison with a real status number fails visibly.
    return window.CurrentStatus() ? window.CurrentStatus()->GetRealStatusNo() : -1;
}

TEST_F(DetailTest, AWindowOpenedAutomaticallyShowsTheErrorAndClosesWhenItIsFixed)
{
    // The pop-up starts from the stored reply; the printer then reports
    // paper out twice more and is ready again.
    StoreReply(s_printer, PaperOut());
    // Three paper-out replies and then ready: the automatic window has to stay for the error and
    // end on ready.
    SetScenario({PaperOut(), PaperOut(), PaperOut(), DetailReply()});
    CDetail window;
    bool shown = false;
    const DialogRun run = RunWindow(L"StatusWindow-paperout", window, IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe) {
        EXPECT_EQ(5, StatusOf(window));
        EXPECT_EQ(IKW_DLGTYPE_DETAIL, window.View().GetDialogType());
        // In this error state the main button reads Cancel and the sub button reads Ink Return.
        EXPECT_EQ(std::wstring(L"Cancel"), probe.Text(IDOK));
        EXPECT_EQ(std::wstring(L"Ink Return"), probe.Text(IDC_SUB_BTN));
        probe.Screenshot();
        shown = true;
        EXPECT_TRUE(probe.WaitFor([&] { return window.IsEnding() != 0; }, 5000)) << "closes once the printer is ready";
    });
    EXPECT_TRUE(run.found);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
}

TEST_F(DetailTest, AWindowOpenedByTheUserStaysThroughErrorAndReady)
{
    SetScenario({PaperOut(), PaperOut(), DetailReply()});
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-user", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        // Error 5 and then ready 1: a window the user opened changes neither its view nor its
        // ending on the way.
        EXPECT_TRUE(WaitForStatus(probe, window, 5));
        EXPECT_EQ(IKW_DLGTYPE_DETAIL, window.View().GetDialogType());
        EXPECT_TRUE(WaitForStatus(probe, window, 1));
        probe.Pump(200);
        EXPECT_EQ(IKW_DLGTYPE_DETAIL, window.View().GetDialogType());
        EXPECT_FALSE(window.IsEnding());
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(kDetailClosedByMainButton, run.result);
}

struct ResultCase
{
    // A result message, the result it carries in wParam, and the status number it must leave; -1
    // keeps whatever the previous row left.
    const char* name;
    UINT message;
    int result;
    int statusNo; // -1: unchanged
};

TEST_F(DetailTest, ResultsOfEveryReasonGiveTheirStatus)
{
    SetScenario({}, kSilent);
    const wchar_t kCommonKey[] = L"Software\\Torva\\IKW3\\IKWCommon";
    {
        // Machine-wide flags read at the communication set-up; with these three values the run
        // records exactly the two messages checked below.
        CRegistryKey common(HKEY_LOCAL_MACHINE, kCommonKey, true);
        common.SetDword(L"RST_FREPLACE", 1);
        common.SetDword(L"ERR_QBAPIINUSE", 0);
        common.SetDword(L"ERR_OTHERS", 1);
    }
    const ResultCase cases[] = {
        {"model check: another model", WM_RESULT_QBDEVICEID, -2, 16},
        {"model check: read failed", WM_RESULT_QBDEVICEID, -3, 22},
        {"model check: offline", WM_RESULT_QBDEVICEID, -4, 59},
        {"model check: no model", WM_RESULT_QBDEVICEID, -1, 21},
        {"status: busy", WM_RESULT_QBSTATUS, -2, -1},
        {"no channel", WM_RESULT_QBSTCHANNEL, -1, 21},
        {"channel: in use", WM_RESULT_QBSTCHANNEL, -2, 16},
        {"status: no reply yet", WM_RESULT_QBSTATUS, 0, -1},
        {"channel: open failed", WM_RESULT_QBSTCHANNEL, 0, 21},
        {"status: failure", WM_RESULT_QBSTATUS, -1, 21},
    };
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-results", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        probe.Pump(200);
        for (const ResultCase& c : cases) {
            SCOPED_TRACE(c.name);
            const int before = StatusOf(window);
            // Widened through INT_PTR so that a negative result such as -2 arrives sign-extended
            // in the pointer-sized wParam.
            SendMessageW(probe.Window(), c.message, static_cast<WPARAM>(static_cast<INT_PTR>(c.result)), 0);
            // For example, "status: busy" follows "no model" and must keep its 21, and "status: no
            // reply yet" keeps the 16 left by "channel: in use".
            EXPECT_EQ(c.statusNo == -1 ? before : c.statusNo, StatusOf(window));
            EXPECT_FALSE(window.IsEnding());
        }
        probe.PostCommand(IDOK);
    });
    EXPECT_TRUE(run.found);
    // The messages of the communication set-up, once per window.
    const DetailCalls calls = CDetailRecorder::Calls();
    // Several rows fail the channel, yet exactly two messages come up, in this order.
    ASSERT_EQ(2u, calls.messages.size());
    EXPECT_NE(std::wstring::npos, calls.messages[0].find(L"was reset")) << Narrow(calls.messages[0]);
    EXPECT_NE(std::wstring::npos, calls.messages[1].find(L"cannot be reached")) << Narrow(calls.messages[1]);
    // Removes the common key tree so that later tests do not see these flags.
    CRegistryKey software(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3", false, KEY_ALL_ACCESS);
    software.DeleteKeyTree(L"IKWCommon");
}

TEST_F(DetailTest, CommunicationErrorsShowTheSearchDuringTheGraceTime)
{
    SetScenario({}, kSilent);
    // A grace time of 3000: during it a failed status shows the search (1000), and once it is over
    // the same failure shows 21.
    g_ModelSettings.CommErrDisableTime = 3000;
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-grace", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        EXPECT_EQ(0, window.GraceOver());
        SendMessageW(probe.Window(), WM_RESULT_QBSTATUS, static_cast<WPARAM>(-1), 0);
        EXPECT_EQ(1000, StatusOf(window));
        EXPECT_TRUE(probe.WaitFor([&] { return window.GraceOver() != 0; }, 2000)) << "timer 11 ends the grace";
        SendMessageW(probe.Window(), WM_RESULT_QBSTATUS, static_cast<WPARAM>(-1), 0);
        EXPECT_EQ(21, StatusOf(window));
        probe.PostCommand(IDOK);
    });
    // Reset after the run so that later tests run without a grace time.
    g_ModelSettings.CommErrDisableTime = 0;
    EXPECT_TRUE(run.found);
}

TEST_F(DetailTest, FailedReadsShowOfflineOrTheModelsErrorStatus)
{
    SetScenario({}, kSilent);
    // With this model extra, a failed read shows status 22 instead of the default.
    ASSERT_TRUE(s_driver->WriteModelExtra("EnableGetStatusErr=1\r\n"));
    {
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-error22", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            SendMessageW(probe.Window(), WM_RESULT_QBSTATUS, static_cast<WPARAM>(-1), 0);
            EXPECT_EQ(22, StatusOf(window));
            probe.PostCommand(IDOK);
        });
        EXPECT_TRUE(run.found);
    }
    // Cleared before the offline part so that its 59 comes from the printer working offline, not
    // from the model extra.
    ASSERT_TRUE(s_driver->WriteModelExtra(""));
    ASSERT_TRUE(SetPrinterWorkOffline(s_printer, true));
    // A job waits in the queue: the offline status offers to cancel it.
    CDetailRecorder::SetSpoolerJobs({0x31});
    {
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-offline", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            // The status row of the open local channel gives the buttons.
            ASSERT_TRUE(probe.WaitFor([&] { return window.StatusThread()->IsOpen(); }, 3000));
            SendMessageW(probe.Window(), WM_RESULT_QBSTATUS, static_cast<WPARAM>(-1), 0);
            EXPECT_EQ(59, StatusOf(window));
            EXPECT_EQ(std::wstring(L"Cancel Printing"), probe.Text(IDC_SUB_BTN));
            probe.PostCommand(IDOK);
        });
        EXPECT_TRUE(run.found);
    }
    // The printer is put back online for later tests.
    EXPECT_TRUE(SetPrinterWorkOffline(s_printer, false));
}

TEST_F(DetailTest, WatchdogUpdateShowsTheSearchAndNeverClosesTheWindow)
{
    // Communication errors pop up: the stored error keeps the pop-up open.
    SetNotify(s_printer, {{11, 1}}, 1);
    SetScenario({}, kSilent);
    // The stored taken state makes the pop-up start at status 21.
    WriteComStatus(s_printer.c_str(), L"FILE:", kComStatusTaken);
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-watchdog", window, IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe) {
        EXPECT_EQ(21, StatusOf(window));
        const std::wstring errorShown = probe.Text(IDC_DETAIL_MESSAGE);
        // Only the watchdog reports from now on.
        window.StatusThread()->EndStatusThread(1);
        // Another process wakes the watchdog: its update comes at once.
        const std::wstring name = L"WatchDogPeriodEvent_" + s_printer;
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
        // The named event exists only once the window's watchdog has made it, so a null handle
        // stops the test here.
        ASSERT_NE(nullptr, event);
        SetEvent(event);
        CloseHandle(event);
        // Waits up to 3000 ms for status 1000, the search.
        EXPECT_TRUE(WaitForStatus(probe, window, 1000, 3000));
        // Ready and normal in a window opened automatically would close it;
        // the watchdog's update does not, and the window shows the search.
        probe.Pump(300);
        CWideString searching;
        window.CurrentStatus()->GetDetailMessage(searching);
        // The text shown matches the status object's own detail message.
        EXPECT_EQ(std::wstring(searching), probe.Text(IDC_DETAIL_MESSAGE));
        EXPECT_NE(errorShown, probe.Text(IDC_DETAIL_MESSAGE)) << "the error is no longer shown";
        probe.Screenshot();
        EXPECT_FALSE(window.IsEnding());
        EXPECT_TRUE(IsWindowVisible(probe.Window()));
        SendMessageW(probe.Window(), WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
}

// A status window of a printer run as PrStartView runs it (RunStatusWindow,
// with a printer context of its own) on a thread of its own, until it is
// told to close; counts the watchdog updates that reach it.
class CWindowThread
{
public:
    CWindowThread(const std::wstring& name, const std::wstring& printer, CDetailDriver& driver,
                  const CStandInModules& modules)
        : m_shown(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_close(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // The names are copied before the thread starts, so the thread never reads the driver
        // object; modules is captured by reference and must outlive the thread.
        const std::wstring driverName = driver.Fixture().DriverName(), model = driver.Fixture().ModelId();
        m_thread = std::thread([=, &modules] { Run(name, printer, driverName, model, modules); });
    }
    ~CWindowThread()
    {
        // Joins the thread before closing the handles it waits on and sets.
        Close();
        CloseHandle(m_shown);
        CloseHandle(m_close);
    }
    // The window showed the printer's first answer (Ready).
    bool WaitShown(DWORD ms) { return WaitForSingleObject(m_shown, ms) == WAIT_OBJECT_0 && m_ready; }
    int Updates() const { return m_updates; }
    HWND Window() const { return m_window; }
    // Closes the window and ends the thread; false when the window did not
    // end when closed.
    bool Close()
    {
        // Calling it twice (here and in the destructor) is harmless: joinable is false after the
        // first join, and a manual-reset event may be set again.
        SetEvent(m_close);
        if (m_thread.joinable())
            m_thread.join();
        // True only when the window was found and ended without being forced.
        return m_run.found && !m_run.forced;
    }

private:
    static LRESULT CALLBACK CountUpdates(int code, WPARAM wParam, LPARAM lParam)
    {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        // Counts WM_USEREMERGENCY only when it is removed from the queue, so a message that is
        // peeked and then fetched is counted once.
        if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_USEREMERGENCY && t_updates)
            ++*t_updates;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Run(const std::wstring& name, const std::wstring& printer, const std::wstring& driver,
             const std::wstring& model, const CStandInModules& modules)
    {
        // A printer context of the thread's own, filled the way RunStatusWindow's caller would
        // fill it, so the two windows share no printer state.
        CPrinterContext context;
        context.Info.SetPrinterInformation(printer.c_str(), driver.c_str(), L"FILE:", model.c_str(), nullptr,
                                           CDetailDriver::ResourceLibrary().c_str());
        context.Settings.ReadModelSettings(model.c_str(), context.Info.DatFileName);
        // Sets the default resource and bitmap modules for the lifetime of this scope on this
        // thread.
        const CDefaultModulesScope defaults(modules.Resources(), modules.Bitmaps());
        // t_updates is thread_local: the hook, which runs on this thread, counts into this
        // object's counter and into no other.
        t_updates = &m_updates;
        // The hook covers this thread's queue only, so updates to the other window's thread are
        // not counted here.
        const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CountUpdates, nullptr, GetCurrentThreadId());
        DialogRunOptions options;
        options.timeoutMs = 60000;
        m_run = RunDialog(
            name,
            [&] {
                return RunStatusWindow(IKW_DLGTYPE_DETAIL, printer.c_str(), L"FILE:", model.c_str(),
                                       context.Info.DatFileName, nullptr, 0, modules.Resources());
            },
            [&](CWindowProbe& probe) {
                m_window = probe.Window();
                // Waits up to 10 s for Ready before signalling; a timeout still signals, with
                // m_ready left false.
                m_ready = probe.WaitFor([&] { return probe.Text(IDC_MAIN_MESSAGE) == L"Ready"; }, 10000);
                SetEvent(m_shown);
                // Keeps the window's messages flowing in 20 ms slices until Close sets the event,
                // then posts WM_CLOSE so the window ends from its own loop.
                while (WaitForSingleObject(m_close, 0) != WAIT_OBJECT_0)
                    probe.Pump(20);
                PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
            },
            options);
        // Unhooked and the pointer cleared before m_shown is set, so no count reaches an object
        // that is about to go.
        if (hook)
            UnhookWindowsHookEx(hook);
        t_updates = nullptr;
        SetEvent(m_shown);
    }

    static thread_local std::atomic<int>* t_updates;
    HANDLE m_shown;
    HANDLE m_close;
    std::atomic<int> m_updates{0};
    std::atomic<HWND> m_window{nullptr};
    std::atomic<bool> m_ready{false};
    DialogRun m_run;
    std::thread m_thread;
};

// Definition of the per-thread counter pointer; it stays null on every thread that runs no window.
thread_local std::atomic<int>* CWindowThread::t_updates = nullptr;

// Two status windows of two printers on two threads of one host. The
// printer of the first stops answering (its printing side stores no reply
// any more): its watchdog's update reaches that window and no other, also
// once the other window has closed.
TEST_F(DetailTest, WatchdogUpdateReachesTheWindowWhosePrinterStoppedAnswering)
{
    // The watchdog's 45 s are 3 s; the other window reads its printer every
    // 333 ms, each answer a kick.
    SystemCalls().waitDivisor = 15;
    // kWatchDogPeriod is in seconds; multiplied by 1000 and scaled by the divisor, it gives the
    // period the waits below use.
    const DWORD period = ScaledWait(CDetail::kWatchDogPeriod * 1000);
    // Static, so the second printer is installed once per process and kept across repeated runs of
    // this test.
    static const std::wstring other = s_driver->InstallPrinter(L"W");
    ASSERT_FALSE(other.empty()) << s_driver->Fixture().Error();
    // The silent printer prints: the window takes what the printing side
    // stored, once, and nothing after.
    CPrintingMark printing(s_printer);
    ASSERT_TRUE(printing.IsMade());
    StoreReply(s_printer, DetailReply());

    CWindowThread silent(L"StatusWindow-silent", s_printer, *s_driver, m_modules);
    ASSERT_TRUE(silent.WaitShown(20000)) << "the silent printer's window";
    CWindowThread answering(L"StatusWindow-answering", other, *s_driver, m_modules);
    ASSERT_TRUE(answering.WaitShown(20000)) << "the answering printer's window";

    // Waits up to four periods for the first update to either window, then half a period more, so
    // that a late update to the other window would also be counted.
    WaitUntil([&] { return silent.Updates() + answering.Updates() > 0; }, 4 * period);
    Sleep(period / 2);
    EXPECT_LE(1, silent.Updates()) << "the window whose printer stopped answering is told";
    EXPECT_EQ(0, answering.Updates()) << "the other window is not";
    CWindowProbe probe(silent.Window());
    EXPECT_TRUE(WaitUntil([&] { return probe.Text(IDC_MAIN_MESSAGE) != L"Ready"; }, period))
        << "the update shows the search";

    EXPECT_TRUE(answering.Close()) << "the other window ends when closed";
    // Counts from here, so that only updates arriving after the other window has ended can pass.
    const int before = silent.Updates();
    EXPECT_TRUE(WaitUntil([&] { return silent.Updates() > before; }, 3 * period))
        << "the window is still told after the other has gone";
    EXPECT_TRUE(silent.Close()) << "and ends when closed";
}

TEST_F(DetailTest, SoundsPlayOnlyWhilePrintingAndOnANewStatus)
{
    CPrintingMark printing(s_printer);
    ASSERT_TRUE(printing.IsMade());
    StoreReply(s_printer, InkLow());
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-inklow", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        // The stored ink-low reply shows as status 20 and plays sound 16007 once.
        ASSERT_TRUE(WaitForStatus(probe, window, 20));
        probe.Pump(200);
        EXPECT_EQ(std::vector<int>{16007}, CDetailRecorder::Calls().sounds);
        probe.Screenshot();
        // The same status again: no second sound.
        StoreReply(s_printer, InkLow());
        // Waits for ComStatus to read kComStatusTaken before checking, so the repeated reply has
        // had its chance to play a sound.
        EXPECT_TRUE(probe.WaitFor([&] { return EntryDword(s_printer, L"ComStatus", 0) == kComStatusTaken; }, 3000));
        probe.Pump(200);
        EXPECT_EQ(std::vector<int>{16007}, CDetailRecorder::Calls().sounds);
        StoreReply(s_printer, PaperOut());
        ASSERT_TRUE(WaitForStatus(probe, window, 5));
        probe.Pump(100);
        // A new status (paper out, 5) adds its own sound 16001 after the first.
        EXPECT_EQ((std::vector<int>{16007, 16001}), CDetailRecorder::Calls().sounds);
        SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
    });
    EXPECT_TRUE(run.found);
}

TEST_F(DetailTest, NoSoundWhileNotPrinting)
{
    SetScenario({InkLow()});
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-quiet", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 20));
        probe.Pump(300); // the sound is chosen with each status: this covers later ones
        // -1 here means that no status sound was ever chosen for this window.
        EXPECT_EQ(-1, window.LastSoundStatus());
        probe.PostCommand(IDOK);
    });
    EXPECT_TRUE(run.found);
    // Only the purge of the end, if anything.
    for (int sound : CDetailRecorder::Calls().sounds)
        EXPECT_EQ(0, sound);
}

TEST_F(DetailTest, InkMonitorBookkeepingStaysUnderThePrinterKey)
{
    SetInkMonitorDefaults(s_driver->Fixture().DriverName());
    DetailReply twelve;
    twelve.inks.clear();
    // Ten inks cycling through four codes and colours at levels 40 to 49, so slot 9 must store 49.
    const BYTE codes[4] = {3, 4, 5, 1};
    const BYTE colours[4] = {1, 2, 3, 0};
    for (int i = 0; i < 10; ++i)
        twelve.inks.push_back({codes[i % 4], colours[i % 4], static_cast<BYTE>(40 + i)});
    SetScenario({DetailReply()});
    const std::wstring slots = EntryPath(s_printer) + L"\\IC_JP\\PopupInk";
    auto slotDword = [&](int slot, LPCWSTR name) {
        wchar_t number[4];
        // Slot keys are named with two digits, so slot 9 reads PopupInk09 and slot 10 reads
        // PopupInk10.
        swprintf(number, 4, L"%02d", slot);
        CRegistryKey key(HKEY_CURRENT_USER, (slots + number).c_str(), false, KEY_READ);
        // 0xFFFF when the value is missing and 0xDEAD when the slot key does not open, so a slot
        // never made can be told apart.
        return key.IsOpen() ? key.GetDword(name, 0xFFFF) : 0xDEADu;
    };
    auto slotColor = [&](int slot) {
        wchar_t number[4];
        swprintf(number, 4, L"%02d", slot);
        CRegistryKey key(HKEY_CURRENT_USER, (slots + number).c_str(), false, KEY_ALL_ACCESS);
        return std::wstring(static_cast<LPCWSTR>(key.QueryString(L"Color", L"")));
    };
    CDetail window;
    const DialogRun run = RunWindow(L"StatusWindow-inkmonitor", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
        ASSERT_TRUE(WaitForStatus(probe, window, 1));
        // Sent directly so the bookkeeping runs at once on the current status, not at some later
        // notice.
        SendMessageW(probe.Window(), WM_PROGRESSIF_STATUS, 0, 0);
        EXPECT_EQ(std::wstring(L"C"), slotColor(0));
        EXPECT_EQ(std::wstring(L"M"), slotColor(1));
        EXPECT_EQ(std::wstring(L"BK"), slotColor(3));
        EXPECT_EQ(70u, slotDword(0, L"InkRemain"));
        EXPECT_EQ(80u, slotDword(3, L"InkRemain"));
        EXPECT_EQ(0xDEADu, slotDword(4, L"InkRemain")) << "the model's four inks only";
        {
            CRegistryKey icJp(HKEY_CURRENT_USER, (EntryPath(s_printer) + L"\\IC_JP").c_str(), false, KEY_READ);
            // Default 9 so that a missing value cannot pass as the expected 0.
            EXPECT_EQ(0u, icJp.GetDword(L"Initialize", 9));
        }
        // A level above the stored one: the cartridge was replaced.
        {
            CRegistryKey slot0(HKEY_CURRENT_USER, (slots + L"00").c_str(), false, KEY_ALL_ACCESS);
            // Slot 0 set below the reported level: the rise counts as a replacement, so Popup is
            // cleared and the level stored again.
            slot0.SetDword(L"InkRemain", 10);
            slot0.SetDword(L"Popup", 1);
            CRegistryKey slot1(HKEY_CURRENT_USER, (slots + L"01").c_str(), false, KEY_ALL_ACCESS);
            // Slot 1 marked BK while the printer reports M for it, so the whole slot is reset: its
            // colour, both flags and its level.
            slot1.SetString(L"Color", L"BK");
            slot1.SetDword(L"Popup", 1);
            slot1.SetDword(L"IsPopup", 1);
        }
        SendMessageW(probe.Window(), WM_PROGRESSIF_STATUS, 0, 0);
        EXPECT_EQ(0u, slotDword(0, L"Popup"));
        EXPECT_EQ(70u, slotDword(0, L"InkRemain"));
        EXPECT_EQ(std::wstring(L"M"), slotColor(1)) << "a new colour resets the slot";
        EXPECT_EQ(0u, slotDword(1, L"Popup"));
        EXPECT_EQ(0u, slotDword(1, L"IsPopup"));
        EXPECT_EQ(60u, slotDword(1, L"InkRemain"));
        // A model with more inks than a reply holds: at most ten slots.
        g_ModelSettings.INKCOLORNUM = 12;
        SetScenario({twelve});
        EXPECT_TRUE(probe.WaitFor(
            [&] {
                StatusBuffer buffer;
                // Waits until the window's status holds the ten-ink reply before the bookkeeping
                // runs on it.
                return window.CurrentStatus() && window.CurrentStatus()->GetStatusBuffer(&buffer) &&
                       buffer.bInkCount == 10;
            },
            3000));
        SendMessageW(probe.Window(), WM_PROGRESSIF_STATUS, 0, 0);
        // Restored right after the send; it is restored again after the run in case an ASSERT
        // returned from the callback early.
        g_ModelSettings.INKCOLORNUM = 4;
        EXPECT_EQ(49u, slotDword(9, L"InkRemain"));
        // Slot 10 was never made, so the sentinel for a missing key comes back.
        EXPECT_EQ(0xDEADu, slotDword(10, L"InkRemain"));
        probe.PostCommand(IDOK);
    });
    g_ModelSettings.INKCOLORNUM = 4;
    EXPECT_TRUE(run.found);
    CRegistryKey software(HKEY_LOCAL_MACHINE, L"software\\Torva", false, KEY_ALL_ACCESS);
    // Removes the machine key named after the driver plus " IC_JP", which SetInkMonitorDefaults
    // set up for this test.
    software.DeleteKeyTree((s_driver->Fixture().DriverName() + L" IC_JP").c_str());
}

} // namespace
