// The status window against the simulated printer, the stand-in progress
// library and the stand-in resource libraries, run through the window test
// helper with recorded message boxes, sounds, shell, help and program starts:
// its start for each view type, its placement, the status road (stored and
// read statuses, results of every reason, the condition table live, sounds),
// its commands with their packets and calls, and its end from each path.
#include "Detail.h"
#include "BaseInfo.h"
#include "DetailQbStatus.h"
#include "DetailTestSupport.h"
#include "MapFile.h"
#include "ModelSettings.h"
#include "MonitorGlobals.h"
#include "QbCmdChnl.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <string>

namespace {

class DetailTest : public CDetailSuite
{
protected:
    static void SetUpTestSuite() { InstallDriver(L"DetailWin"); }
    static void TearDownTestSuite() { RemoveDriver(); }
};

std::wstring Title(HWND window)
{
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

DWORD EntryDword(const std::wstring& printer, LPCWSTR name, DWORD defaultValue)
{
    CRegistryKey key(HKEY_CURRENT_USER, EntryPath(printer).c_str(), false, KEY_READ);
    return key.GetDword(name, defaultValue);
}

void SetEntryDword(const std::wstring& printer, LPCWSTR name, DWORD value)
{
    CRegistryKey key(HKEY_CURRENT_USER, EntryPath(printer).c_str(), false, KEY_ALL_ACCESS);
    key.SetDword(name, value);
}

// ---------------------------------------------------------------------------
// Start

TEST_F(DetailTest, OpensForTheUserAsTheDetailWindowAndReadsThePrinter)
{
    CDetail window;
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
        EXPECT_NE(static_cast<UINT>(-1), GetMenuState(menu, CDetail::kVersionMenuItem, MF_BYCOMMAND));
        EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(menu, SC_SIZE, MF_BYCOMMAND));
        EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND));
        EXPECT_NE(0, SendMessageW(probe.Window(), WM_GETICON, ICON_SMALL, 0));
        // Centred on the screen.
        const RECT rect = WindowRect(probe.Window());
        EXPECT_NEAR((GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2, rect.left, 1);
        EXPECT_EQ(1u, EntryDword(s_printer, L"Timer", 0)) << "the local period is stored";
        EXPECT_EQ(1u, window.StatusThread()->LocalInterval());
        EXPECT_TRUE(window.StatusThread()->IsRunning());
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailClosedByMainButton, run.result);
    EXPECT_FALSE(run.quitPending);
}

TEST_F(DetailTest, WithoutDriverKeyWarnsAndDoesNotStart)
{
    g_BaseInfo.IkwDriverKey = L"";
    CDetail window;
    const INT_PTR result = window.DoModal(s_printer.c_str(), L"FILE:", L"IKWTEST", g_BaseInfo.DatFileName, 0,
                                          IKW_DLGTYPE_DETAIL, nullptr, 0, m_modules.Resources());
    EXPECT_EQ(kDetailEnded, result);
    const DetailCalls calls = CDetailRecorder::Calls();
    ASSERT_EQ(1u, calls.messages.size());
    EXPECT_NE(std::wstring::npos, calls.messages[0].find(L"not installed correctly")) << Narrow(calls.messages[0]);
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
    const Case cases[] = {{"no channel", kComStatusNoChannel, 16}, {"read failed", kComStatusReadFailed2, 22},
                          {"offline", kComStatusOffline, 59}, {"taken", kComStatusTaken, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDetailRecorder::Reset();
        // A printer that answers nothing: the stored state stays what is shown.
        SetScenario({}, "status 0x10000005 none\n");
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
        const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
        const int fullHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
        const int expectX = c.corner ? fullWidth - width : (fullWidth - width) / 2;
        const int expectY = c.corner ? fullHeight - height : (fullHeight - height) / 2;
        if (c.x < 0x70000000 && static_cast<int>(c.x) >= 0 && static_cast<int>(c.x) <= fullWidth)
            EXPECT_EQ(static_cast<int>(c.x), placed.left);
        else
            EXPECT_EQ(expectX, placed.left);
        if (static_cast<int>(c.y) >= 0 && static_cast<int>(c.y) <= fullHeight)
            EXPECT_EQ(static_cast<int>(c.y), placed.top);
        else
            EXPECT_EQ(expectY, placed.top);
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
        capture.Clear();
        endStart = GetTickCount();
        SendMessageW(probe.Window(), WM_CLOSE, 0, 0);
    });
    const DWORD took = GetTickCount() - endStart;
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_LT(took, 3000u) << "every thread ends within its bound";
    EXPECT_EQ(nullptr, window.StatusThread());
    EXPECT_EQ(nullptr, window.CommandChannel());
    EXPECT_EQ(nullptr, window.RemainChannel());
    EXPECT_EQ(nullptr, window.ResetChannel());
    EXPECT_FALSE(window.WatchDog().HasThread());
    EXPECT_EQ(nullptr, window.CurrentStatus());
    // The steps in their order.
    const wchar_t* steps[] = {L"watchdog", L"panes", L"shared map", L"sound", L"status thread", L"timers",
                              L"status object", L"command channels"};
    size_t next = 0;
    for (const std::wstring& line : capture.Lines())
        if (next < sizeof(steps) / sizeof(steps[0]) && line == steps[next])
            ++next;
    EXPECT_EQ(sizeof(steps) / sizeof(steps[0]), next) << "end steps in order";
    // The printer's slot of the shared map is free again.
    HANDLE mapping = nullptr;
    HWND live = nullptr;
    HWND probeWindow = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MapCheckStored,
              MultiExecuteCheck(s_printer.c_str(), L"FILE:", MapKindStatus, probeWindow, &live, &mapping));
    ReleaseMapPrinter(mapping, s_printer.c_str(), L"FILE:", MapKindStatus);
    if (mapping)
        CloseHandle(mapping);
    DestroyWindow(probeWindow);
}

} // namespace
