// The non-genuine cartridge warning in its four variants, shown from the
// stand-in language libraries through the window test helper: texts, names
// of the flagged cartridges, the help and purchase-link buttons, the icon and
// colours each variant's strings give, the result of each way out, the
// fallback to the first variant, and a progress meter's job ending the
// warning. Screenshots ZunaWarn1 to ZunaWarn4 show the variants.
#include "ZunaWarnDlg.h"
#include "DriverFiles.h"
#include "DriverSuite.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "ProgressMeter.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include "WaitingMeter.h"
#include "WindowTest.h"
#include "ZunaTestPrinter.h"
#include <gtest/gtest.h>
#include <htmlhelp.h>
#include <string>
#include <vector>

namespace {

// Each test loads a resource library, then `RunDialog` opens the warning through `Warn` and runs a
// script on the shown window through a `CWindowProbe`. The script checks texts, visibility, pixels
// or recorded calls, then leaves by a button or a posted message. After that the test checks the
// returned `DialogRun` for found, forced, result and pending quit. `SetUp` points the help and
// shell entries of `SystemCalls()` at fakes that record into `g_calls`, and creates a hidden
// notice window whose procedure records `WM_PROGRESSIF_WAIT` into `g_notice`. `SetUpTestSuite`
// must register that window class before any `SetUp` creates the window; `TearDown` deletes help
// files, destroys the window, then restores the calls.
const wchar_t kCaption[] = L"Ink cartridge warning";
// The purchase-link test compares this in full with the file the fake shell call receives, so the
// resource string must match character for character.
const wchar_t kBuyLink[] = L"https://www.example.com/torva/ink";

// Names of the slots' cartridges for the fixture's driver (no yellow type).
const wchar_t kCyan[] = L"Cyan ink cartridge T0712/Cyan/Large";
// The expected line is the colour text plus the value after '=' in the fixture's ink info:
// `MA=T0713` gives this name with nothing after the number.
const wchar_t kMagenta[] = L"Magenta ink cartridge T0713";
// Built the same way: `BK=T0711/Black` becomes "Black ink cartridge T0711/Black", slash and all.
const wchar_t kBlack[] = L"Black ink cartridge T0711/Black";

// What the replaced shell and help calls were asked.
struct ShellCalls
{
    // One counter per fake; the tests expect each to be exactly 0 or 1, so a second call is a
    // failure.
    int htmlHelp = 0, winHelp = 0, shell = 0;
    // Shared by the help and shell fakes, so it holds whichever call came last.
    std::wstring file;
    UINT command = 0;
    HWND owner = nullptr;
    std::wstring verb;
    INT show = 0;
};
// Reset in `SetUp` and again before each help case, so counts never carry over between runs.
ShellCalls g_calls;

// Records the caller and turns a null file into an empty string so later comparisons never read a
// null pointer; returns null as if no help window opened.
HWND WINAPI FakeHtmlHelp(HWND caller, LPCWSTR file, UINT command, DWORD_PTR)
{
    ++g_calls.htmlHelp;
    g_calls.owner = caller;
    g_calls.file = file ? file : L"";
    g_calls.command = command;
    return nullptr;
}

// Same recording as `FakeHtmlHelp`; returns `TRUE` so the caller sees success.
BOOL WINAPI FakeWinHelp(HWND owner, LPCWSTR file, UINT command, ULONG_PTR)
{
    ++g_calls.winHelp;
    g_calls.owner = owner;
    g_calls.file = file ? file : L"";
    g_calls.command = command;
    return TRUE;
}

// Returns 33 because `ShellExecute` treats any value above 32 as success; the support tests use
// values of 32 or less to force the failure path.
HINSTANCE WINAPI FakeShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT show)
{
    ++g_calls.shell;
    g_calls.owner = owner;
    g_calls.verb = verb ? verb : L"";
    g_calls.file = file ? file : L"";
    g_calls.show = show;
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

// A window that counts the WM_PROGRESSIF_WAIT it gets.
struct NoticeLog
{
    // The tests expect one forwarded wait, and `wParam` and `lParam` arriving unchanged.
    int waits = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
NoticeLog g_notice;

// Records only `WM_PROGRESSIF_WAIT` and passes every message on to `DefWindowProcW`, so creating
// and destroying the window behave normally.
LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROGRESSIF_WAIT) {
        ++g_notice.waits;
        g_notice.wParam = wParam;
        g_notice.lParam = lParam;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives `CDriverSuite` the fixture's variant name and options; the suite's printer and driver come
// from these.
struct ZunaWarnDlgTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"ZunaWarn"; }
    static DriverFixtureOptions Options()
    {
        DriverFixtureOptions options;
        // CR LF separated `colour=name` lines for cyan, magenta and black only; slot 2 has no
        // entry, which is why no case ever shows a fourth name line.
        options.inkInfo = "BK=T0711/Black\r\nCY=T0712/Cyan/Large\r\nMA=T0713\r\n";
        return options;
    }
};

class ZunaWarnDlgTest : public CDriverSuite<ZunaWarnDlgTestTag>
{
protected:
    // Asserts the suite's printer exists before registering the notice class; the class is
    // registered once per suite and each `SetUp` creates a window from it.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = NoticeProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZunaWarnDlgTestNotice";
        RegisterClassW(&wc);
    }
    // Each test starts with empty call and notice logs and with the fakes installed, before any
    // warning can call help or the shell.
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_fixture);
        g_calls = ShellCalls();
        g_notice = NoticeLog();
        SystemCalls().pfnHtmlHelpW = FakeHtmlHelp;
        SystemCalls().pfnWinHelpW = FakeWinHelp;
        SystemCalls().pfnShellExecuteW = FakeShellExecute;
        SystemCalls().waitDivisor = 100;
        // Style 0 without `WS_VISIBLE` keeps this 10x10 window hidden; it serves only as the
        // notify target and as the meter's own notice window.
        m_notify = CreateWindowW(L"ZunaWarnDlgTestNotice", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_notify);
    }
    // The warning for the test's printer, with its driver's key.
    static INT_PTR Warn(int variant, HWND notify, int helpFlag, const int flags[kZunaSlotCount], CProgressMeter* meter)
    {
        const std::wstring driverKey = L"software\\Torva\\IKW3\\Driver\\" + s_fixture->DriverName();
        return ShowZunaWarning(variant, notify, helpFlag, flags, meter, s_printer.c_str(), driverKey.c_str());
    }
    // Help files are deleted first and the system calls are restored last, so the fakes stay in
    // place until everything the test made is gone.
    void TearDown() override
    {
        for (const std::wstring& file : m_helpFiles)
            DeleteFileW(file.c_str());
        DestroyWindow(m_notify);
        RestoreSystemCalls();
    }
    // A help file of that name in the driver's install folder.
    void AddHelpFile(const wchar_t* name)
    {
        const std::wstring path = s_fixture->DriverDir() + L"\\" + name;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
        m_helpFiles.push_back(path);
    }

    HWND m_notify = nullptr;
    std::vector<std::wstring> m_helpFiles;
};

// The four ways out of the warning; `Ok` gives `IDOK` and the other three give `IDCANCEL` in the
// cases below.
enum class Leave
{
    Ok,
    Cancel,
    Close,
    Escape,
};

// Escape and Close are posted rather than sent, so the script returns first and the warning's own
// loop handles them; Escape goes to the focused OK button, not to the dialog.
void LeaveBy(CWindowProbe& probe, Leave leave)
{
    switch (leave) {
    case Leave::Ok:
        EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
        break;
    case Leave::Cancel:
        EXPECT_TRUE(probe.Click(IDCANCEL));
        break;
    case Leave::Close:
        PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
        break;
    case Leave::Escape:
        PostMessageW(probe.Item(IDC_ZUNAWARN_OK), WM_KEYDOWN, VK_ESCAPE, 0);
        break;
    }
}

struct VariantCase
{
    const char* name;
    int variant; // asked for
    const wchar_t* library;
    // Nonzero marks a flagged slot. Slots run cyan, magenta, (nameless), black, and names fill the
    // lines from the top: {0,1,0,1} gives magenta then black; {1,1,1,1} gives three names because
    // slot 2 has none.
    int flags[kZunaSlotCount];
    // 0 where the variant is -1, is 4, or has no template in the library; 3 for the ZW library,
    // which has the fourth template but no link.
    int shown;                            // the variant whose template and strings appear
    const wchar_t* lines[kZunaSlotCount]; // null: the cyan cartridge in another language
    bool buy;                             // the purchase-link button is shown
    Leave leave;
    INT_PTR result;
    const wchar_t* screenshot; // null: none
};

TEST_F(ZunaWarnDlgTest, EachVariantShowsItsTextsAndEndsAsLeft)
{
    // Each case lists what it asks for, which library is loaded, what appears, and how the warning
    // is left with its expected result; only the first four cases take screenshots.
    const VariantCase cases[] = {
        {"first variant, slots 1 and 3",
         0,
         L"IKWRES_ENU.DLL",
         {0, 1, 0, 1},
         0,
         {kMagenta, kBlack, L"", L""},
         false,
         Leave::Ok,
         IDOK,
         L"ZunaWarn1"},
        {"second variant, every slot, a name missing",
         1,
         L"IKWRES_ENU.DLL",
         {1, 1, 1, 1},
         1,
         {kCyan, kMagenta, kBlack, L""},
         false,
         Leave::Cancel,
         IDCANCEL,
         L"ZunaWarn2"},
        {"third variant",
         2,
         L"IKWRES_ENU.DLL",
         {1, 0, 0, 0},
         2,
         {kCyan, L"", L"", L""},
         false,
         Leave::Close,
         IDCANCEL,
         L"ZunaWarn3"},
        {"fourth variant",
         3,
         L"IKWRES_ENU.DLL",
         {0, 0, 0, 1},
         3,
         {kBlack, L"", L"", L""},
         true,
         Leave::Escape,
         IDCANCEL,
         L"ZunaWarn4"},
        {"no region (-1)",
         -1,
         L"IKWRES_ENU.DLL",
         {1, 0, 0, 0},
         0,
         {kCyan, L"", L"", L""},
         false,
         Leave::Ok,
         IDOK,
         nullptr},
        {"a variant beyond the four",
         4,
         L"IKWRES_ENU.DLL",
         {1, 0, 0, 0},
         0,
         {kCyan, L"", L"", L""},
         false,
         Leave::Ok,
         IDOK,
         nullptr},
        // The Japanese names end in the same type text.
        {"fourth variant without its template",
         3,
         L"IKWRES_JPN.DLL",
         {1, 0, 0, 0},
         0,
         {nullptr, L"", L"", L""},
         false,
         Leave::Ok,
         IDOK,
         nullptr},
        // This library has no cartridge names: no line is filled.
        {"second variant without its template",
         1,
         L"IKWRES_ZW.DLL",
         {1, 0, 0, 0},
         0,
         {L"", L"", L"", L""},
         false,
         Leave::Ok,
         IDOK,
         nullptr},
        {"fourth variant without a purchase link",
         3,
         L"IKWRES_ZW.DLL",
         {1, 0, 0, 0},
         3,
         {L"", L"", L"", L""},
         false,
         Leave::Cancel,
         IDCANCEL,
         nullptr},
    };
    // `modules` lives for one iteration, so each case's library is loaded before its warning and
    // unloaded before the next.
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStandInModules modules(c.library);
        ASSERT_TRUE(modules.Loaded());
        // Only the Japanese library skips the caption and title checks; the ZW library's texts are
        // compared as English.
        const bool english = lstrcmpW(c.library, L"IKWRES_JPN.DLL") != 0;
        const DialogRun run = RunDialog(
            c.screenshot ? c.screenshot : L"ZunaWarnCase",
            [&] { return Warn(c.variant, m_notify, 0, c.flags, nullptr); },
            [&](CWindowProbe& probe) {
                if (english) {
                    EXPECT_EQ(kCaption, probe.Text());
                    // The title must match the variant actually shown, so a fallback case expects
                    // the first variant's title even when it asked for another.
                    EXPECT_EQ(kZunaWarnTitles[c.shown], probe.Text(IDC_ZUNAWARN_TITLE));
                }
                EXPECT_TRUE(probe.IsVisible(IDC_ZUNAWARN_TITLE));
                // Never visible in any case.
                EXPECT_FALSE(probe.IsVisible(IDC_ZUNAWARN_SECOND));
                for (int line = 0; line < kZunaSlotCount; ++line) {
                    const std::wstring text = probe.Text(IDC_ZUNAWARN_LINE0 + line);
                    // A null line means a translated name: only its last 17 characters, "
                    // T0712/Cyan/Large", are compared. A text shorter than 17 is compared whole
                    // and fails unless it is exactly that.
                    if (c.lines[line])
                        EXPECT_EQ(c.lines[line], text) << "line " << line;
                    else
                        EXPECT_EQ(L" T0712/Cyan/Large", text.substr(text.size() > 17 ? text.size() - 17 : 0));
                    // All four line controls stay visible even when empty.
                    EXPECT_TRUE(probe.IsVisible(IDC_ZUNAWARN_LINE0 + line)) << "line " << line;
                }
                for (int id : {IDC_ZUNAWARN_TEXT1, IDC_ZUNAWARN_TEXT2, IDC_ZUNAWARN_TEXT3}) {
                    EXPECT_TRUE(probe.IsVisible(id)) << id;
                    EXPECT_FALSE(probe.Text(id).empty()) << id;
                }
                // The fourth text shows only for the third and fourth variants; for shown 0 or 1
                // it is hidden.
                EXPECT_EQ(c.shown >= 2, probe.IsVisible(IDC_ZUNAWARN_TEXT4)) << "the extra text line";
                EXPECT_EQ(c.buy, probe.IsVisible(IDC_ZUNAWARN_BUY));
                // Every case passes help flag 0.
                EXPECT_FALSE(probe.IsVisible(IDC_ZUNAWARN_HELP)) << "help flag 0";
                EXPECT_TRUE(probe.IsVisible(IDC_ZUNAWARN_OK));
                EXPECT_TRUE(probe.IsVisible(IDCANCEL));
                // Test programs share one screen: another one's window may be active.
                if (GetForegroundWindow() == probe.Window()) {
                    EXPECT_EQ(probe.Item(IDC_ZUNAWARN_OK), GetFocus()) << "OK has the focus";
                }
                if (c.screenshot) {
                    EXPECT_TRUE(probe.Screenshot());
                }
                LeaveBy(probe, c.leave);
            });
        // The warning must appear, close by itself without being forced, return the case's result,
        // and leave no `WM_QUIT` behind.
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(c.result, run.result);
        EXPECT_FALSE(run.quitPending);
    }
}

TEST_F(ZunaWarnDlgTest, IconAndColoursComeFromTheVariantsStrings)
{
    // Pixel positions and size of the icon in client coordinates, plus the colour expected inside
    // it and the background of the dialog and its labels.
    struct ColourCase
    {
        const char* name;
        int variant;
        const wchar_t* library;
        int iconX, iconY, iconSize;
        COLORREF iconColour; // inside the picture
        COLORREF back;       // of the dialog and its labels
    };
    // Expected icon pixels: red from the language library's icon, yellow from the bitmap library's
    // icon when the language library has none.
    const COLORREF red = RGB(210, 20, 20);
    const COLORREF yellow = RGB(255, 210, 0);
    const ColourCase cases[] = {
        {"first variant: default size, its own position, system colours", 0, L"IKWRES_ENU.DLL", 16, 18, 32, red,
         GetSysColor(COLOR_BTNFACE)},
        {"second variant: white", 1, L"IKWRES_ENU.DLL", 14, 16, 48, red, RGB(255, 255, 255)},
        {"third variant: light yellow", 2, L"IKWRES_ENU.DLL", 14, 16, 48, red, RGB(255, 250, 225)},
        {"fourth variant: light blue", 3, L"IKWRES_ENU.DLL", 14, 16, 48, red, RGB(232, 242, 255)},
        {"no icon in the language library: the bitmap library's", 3, L"IKWRES_ZW.DLL", 14, 16, 48, yellow,
         RGB(232, 242, 255)},
    };
    // One flagged slot is enough; these cases look only at pixels.
    const int flags[kZunaSlotCount] = {1, 0, 0, 0};
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStandInModules modules(c.library);
        ASSERT_TRUE(modules.Loaded());
        const DialogRun run = RunDialog(
            L"ZunaWarnColours", [&] { return Warn(c.variant, m_notify, 0, flags, nullptr); },
            [&](CWindowProbe& probe) {
                CCapturedImage client;
                ASSERT_TRUE(probe.Capture(client));
                // Inside both pictures, off their marks.
                EXPECT_EQ(c.iconColour, client.At(c.iconX + c.iconSize * 35 / 100, c.iconY + c.iconSize * 3 / 4))
                    << "icon";
                // Below and right of the icon: for size 48 at (14,16) this is (66,124), a point
                // with neither icon nor text.
                EXPECT_EQ(c.back, client.At(c.iconX + c.iconSize + 4, c.iconY + c.iconSize + 60))
                    << "outside the icon, left of the texts";
                EXPECT_EQ(c.back, client.At(c.iconX - 4, c.iconY - 4)) << "above the icon";
                // The last text label is short: most of it is background.
                CCapturedImage label;
                ASSERT_TRUE(probe.Capture(label, IDC_ZUNAWARN_TEXT3));
                const RECT all = {0, 0, label.width, label.height};
                // Strictly more than half of the label's pixels must be the background, so a label
                // still painted in the system colour fails for the coloured variants.
                EXPECT_GT(label.Count(all, c.back), label.width * label.height / 2) << "label background";
                EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
            });
        EXPECT_TRUE(run.found);
        EXPECT_EQ(IDOK, run.result);
    }
}

TEST_F(ZunaWarnDlgTest, HelpIsOfferedOnlyWithTheFlagAndAnExistingFile)
{
    struct HelpCase
    {
        const char* name;
        int variant;
        int helpFlag;
        // With false, neither help file is created.
        bool file; // the variant's help file exists
        bool shown;
        // Decides which fake must be called and with which command: `HH_DISPLAY_TOPIC` or
        // `HELP_FORCEFILE`.
        bool html; // HTML help, else WinHelp
        const wchar_t* fileName;
    };
    const HelpCase cases[] = {
        // The first variant's help name is the string after the purchase link.
        {"first variant, HTML help", 0, 1, true, true, true, L"IKWZWARN.CHM"},
        {"second variant, WinHelp", 1, 1, true, true, false, L"IKWZWARN.HLP"},
        {"help flag 0", 0, 0, true, false, true, L"IKWZWARN.CHM"},
        {"the file is missing", 1, 1, false, false, false, L"IKWZWARN.HLP"},
        {"the variant names no help file", 2, 1, true, false, false, L"IKWZWARN.CHM"},
        {"fourth variant", 3, 1, true, true, true, L"IKWZWARN.CHM"},
    };
    // Loaded once for all cases with the default library.
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const int flags[kZunaSlotCount] = {1, 0, 1, 0};
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first removes the previous case's files, so the missing-file case sees none.
        for (const std::wstring& file : m_helpFiles)
            DeleteFileW(file.c_str());
        m_helpFiles.clear();
        if (c.file) {
            // Both names are created, so only the variant's own help name decides which file and
            // which help system are used.
            AddHelpFile(L"IKWZWARN.CHM");
            AddHelpFile(L"IKWZWARN.HLP");
        }
        // Reset per case so each case's counts start at zero.
        g_calls = ShellCalls();
        const DialogRun run = RunDialog(
            L"ZunaWarn4Help", [&] { return Warn(c.variant, m_notify, c.helpFlag, flags, nullptr); },
            [&](CWindowProbe& probe) {
                EXPECT_EQ(c.shown, probe.IsVisible(IDC_ZUNAWARN_HELP));
                // Every button of the last variant at once.
                if (c.shown && c.variant == 3) {
                    EXPECT_TRUE(probe.Screenshot());
                }
                if (c.shown) {
                    EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_HELP));
                    // Pumps 50 ms after the click, then checks that asking for help did not close
                    // the warning.
                    probe.Pump(50);
                    EXPECT_TRUE(IsWindowVisible(probe.Window())) << "the warning stays open";
                }
                EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
            });
        EXPECT_TRUE(run.found);
        EXPECT_EQ(IDOK, run.result);
        // Exactly one of the two help calls happens, and only when the button was shown.
        EXPECT_EQ(c.shown && c.html ? 1 : 0, g_calls.htmlHelp);
        EXPECT_EQ(c.shown && !c.html ? 1 : 0, g_calls.winHelp);
        if (!c.shown)
            continue;
        // The help is owned by the desktop window, not by the warning.
        EXPECT_EQ(GetDesktopWindow(), g_calls.owner);
        EXPECT_EQ(static_cast<UINT>(c.html ? HH_DISPLAY_TOPIC : HELP_FORCEFILE), g_calls.command);
        const std::wstring suffix = std::wstring(L"\\") + c.fileName;
        // The name must be longer than the suffix, which proves a folder precedes it and keeps the
        // following `substr` in range.
        ASSERT_GT(g_calls.file.size(), suffix.size());
        EXPECT_EQ(suffix, g_calls.file.substr(g_calls.file.size() - suffix.size()));
        // The full path must point at a file `AddHelpFile` created, that is, into the driver's
        // install folder.
        EXPECT_TRUE(FileExists(g_calls.file.c_str())) << Narrow(g_calls.file) << ": in the install folder";
    }
}

TEST_F(ZunaWarnDlgTest, ThePurchaseLinkOpensInTheBrowserAndTheWarningStays)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const int flags[kZunaSlotCount] = {1, 1, 0, 0};
    // Captured inside the script because the window is gone by the time the owner is compared.
    HWND warning = nullptr;
    const DialogRun run = RunDialog(
        L"ZunaWarnBuy", [&] { return Warn(3, m_notify, 0, flags, nullptr); },
        [&](CWindowProbe& probe) {
            warning = probe.Window();
            ASSERT_TRUE(probe.Click(IDC_ZUNAWARN_BUY));
            probe.Pump(50);
            EXPECT_TRUE(IsWindowVisible(probe.Window()));
            EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(1, g_calls.shell);
    // Unlike help, the browser call is owned by the warning itself.
    EXPECT_EQ(warning, g_calls.owner);
    EXPECT_EQ(L"open", g_calls.verb);
    EXPECT_EQ(kBuyLink, g_calls.file);
    // The address is opened with the "open" verb and shown normally, exactly once.
    EXPECT_EQ(SW_SHOWNORMAL, g_calls.show);
}

// Readers of the trace log find the button's scope by the fourth variant's
// class name, the only variant with the button.
TEST_F(ZunaWarnDlgTest, ThePurchaseLinkTracesTheFourthVariantsScope)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    // Collects trace lines written while the warning runs.
    CTraceCapture trace(L"ZunaWarnBuyTrace");
    const int flags[kZunaSlotCount] = {1, 0, 0, 0};
    const DialogRun run = RunDialog(
        L"ZunaWarnBuyTrace", [&] { return Warn(3, m_notify, 0, flags, nullptr); },
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(probe.Click(IDC_ZUNAWARN_BUY));
            probe.Pump(50);
            EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(1, g_calls.shell);
    // Exactly one trace line contains "::OnHowToBuyBtn", and that whole line is the scope name.
    EXPECT_EQ(std::vector<std::wstring>{L"CZunaFY06WrDlg4::OnHowToBuyBtn"}, trace.LinesWith(L"::OnHowToBuyBtn"));
}

TEST_F(ZunaWarnDlgTest, AMeterWhoseJobNoLongerWaitsEndsTheWarningUnseen)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    // The meter is started with 0 where the next test passes 1; with this start the warning
    // returns at once.
    CWaitingMeter meter(L"ZunaWarnDlgTest");
    ASSERT_TRUE(meter.Start(s_printer, 0, m_notify));
    const int flags[kZunaSlotCount] = {1, 0, 0, 0};
    const DialogRun run = RunDialog(
        L"ZunaWarnUnseen", [&] { return Warn(1, m_notify, 0, flags, meter.Meter()); },
        [&](CWindowProbe& probe) { ADD_FAILURE() << "shown: " << Narrow(probe.Text()); });
    EXPECT_FALSE(run.found);
    EXPECT_EQ(kZunaWarnJobChanged, run.result);
    // Even when nothing is shown, the meter's notice window goes back to `m_notify`.
    EXPECT_EQ(m_notify, meter.NoticeWindow()) << "the meter's notice window is given back";
}

TEST_F(ZunaWarnDlgTest, TheMetersJobMessagesEndTheWarning)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const int flags[kZunaSlotCount] = {1, 0, 0, 0};
    // The warning must end on both a job end and a new wait reason.
    for (bool jobEnds : {true, false}) {
        SCOPED_TRACE(jobEnds ? "the job ends" : "a new wait reason");
        CWaitingMeter meter(L"ZunaWarnDlgTest");
        // Started with 1 so the warning does open, in contrast to the test above.
        ASSERT_TRUE(meter.Start(s_printer, 1, m_notify));
        // Cleared after `Start` so only messages sent while the warning runs are counted.
        g_notice = NoticeLog();
        const DialogRun run = RunDialog(
            L"ZunaWarnMeter", [&] { return Warn(2, m_notify, 0, flags, meter.Meter()); },
            [&](CWindowProbe& probe) {
                // While shown, the meter's notices go to the warning instead of `m_notify`.
                EXPECT_EQ(probe.Window(), meter.NoticeWindow()) << "the warning takes the meter's messages";
                if (jobEnds)
                    meter.EndJob();
                else
                    PostMessageW(probe.Window(), WM_PROGRESSIF_WAIT, 5, 0x21);
                // EndDialog hides the warning; its loop ends when this script returns.
                probe.WaitFor([&] { return !IsWindowVisible(probe.Window()); }, 5000);
            });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(kZunaWarnJobChanged, run.result);
        EXPECT_EQ(m_notify, meter.NoticeWindow()) << "the meter's notice window is given back";
        // Pumps this thread's queue so a posted forward reaches `NoticeProc` before `g_notice` is
        // read.
        PumpMessages(50);
        if (!jobEnds) {
            // Exactly one wait reaches the notify window.
            EXPECT_EQ(1, g_notice.waits) << "passed on to the window to notify";
            EXPECT_EQ(5u, g_notice.wParam);
            EXPECT_EQ(0x21, g_notice.lParam);
        }
    }
}

TEST_F(ZunaWarnDlgTest, WithoutAResourceLibraryNothingIsShown)
{
    // With no default modules loaded, the warning cannot build its window.
    const CDefaultModulesScope none(nullptr, nullptr);
    const int flags[kZunaSlotCount] = {1, 0, 0, 0};
    // Returns -1 with no window and no script run.
    EXPECT_EQ(-1, Warn(2, m_notify, 0, flags, nullptr));
}

} // namespace
