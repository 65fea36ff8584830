// The window test helper and the screenshots: a window is read from its own
// device context even when another window lies above it, screenshots are PNG
// files of the window's size, and RunDialog finds, drives and (at its
// deadline) ends a dialog of an in-memory template.
#include "ScreenShot.h"
#include "Waits.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const COLORREF kRed = RGB(220, 20, 20);

// Passes every message to DefWindowProcW, so the only thing drawn is the class brush on erase.
// That is why every client pixel of the window is kRed.
LRESULT CALLBACK RedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window painted in one colour by its class brush.
class CRedWindow
{
public:
    // The brush is created before RegisterClassW because hbrBackground is read at registration.
    // WS_VISIBLE and UpdateWindow let the window paint at once, so a test can capture it without
    // pumping messages first.
    CRedWindow()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RedProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"IkwTestRedWindow";
        m_brush = CreateSolidBrush(kRed);
        windowClass.hbrBackground = m_brush;
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"IkwTestRedWindow", L"Red window", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 100,
                                   100, 240, 140, nullptr, nullptr, windowClass.hInstance, nullptr);
        // UpdateWindow sends WM_PAINT directly, so the red pixels exist before the constructor
        // returns.
        UpdateWindow(m_window);
    }
    // The window is destroyed before the class is unregistered, because UnregisterClassW fails
    // while a window of the class still exists.
    ~CRedWindow()
    {
        DestroyWindow(m_window);
        UnregisterClassW(L"IkwTestRedWindow", GetModuleHandleW(nullptr));
        DeleteObject(m_brush);
    }
    CRedWindow(const CRedWindow&) = delete;
    CRedWindow& operator=(const CRedWindow&) = delete;

    HWND Get() const { return m_window; }

private:
    HBRUSH m_brush;
    HWND m_window;
};

// A topmost popup covers part of the red window. CaptureWindow must still return only red, because
// it reads the window's own contents, not the screen.
TEST(WindowTestKitTest, CaptureReadsTheWindowItselfEvenWhenCovered)
{
    CRedWindow red;
    RECT rect = {};
    GetWindowRect(red.Get(), &rect);
    // The cover sits 20 and 30 pixels inside the window's top-left corner, is 120 by 60, and
    // overlaps the client area.
    HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE | WS_BORDER, rect.left + 20,
                                 rect.top + 30, 120, 60, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(cover);
    CCapturedImage client;
    ASSERT_TRUE(CaptureWindow(red.Get(), client, true));
    RECT clientRect = {};
    GetClientRect(red.Get(), &clientRect);
    EXPECT_EQ(clientRect.right, client.width);
    EXPECT_EQ(clientRect.bottom, client.height);
    // The rectangle spans the whole image, so Count must equal width times height. A single pixel
    // of the cover's border or text would lower it.
    const RECT all = {0, 0, client.width, client.height};
    EXPECT_EQ(client.width * client.height, client.Count(all, kRed));

    CCapturedImage whole;
    // The default capture includes the frame. Its width matches the window rectangle, and its
    // height exceeds the client height by the caption and borders.
    ASSERT_TRUE(CaptureWindow(red.Get(), whole));
    EXPECT_EQ(rect.right - rect.left, whole.width) << "frame included";
    EXPECT_GT(whole.height, client.height);
    DestroyWindow(cover);
    EXPECT_FALSE(CaptureWindow(nullptr, whole));
}

TEST(WindowTestKitTest, SaveWindowPngWritesAPictureOfTheWindowsSize)
{
    CRedWindow red;
    const std::wstring path = ScreenshotDir() + L"\\WindowTestKit_RedWindow.png";
    // The old file is deleted first, so a file left from an earlier run cannot pass the checks.
    DeleteFileW(path.c_str());
    ASSERT_TRUE(SaveWindowPng(red.Get(), L"WindowTestKit_RedWindow"));
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    // A PNG file starts with the byte 0x89 followed by "PNG".
    EXPECT_EQ(0x89, bytes[0]);
    EXPECT_EQ('P', bytes[1]);
    // Reads a big-endian 32-bit value. The IHDR width starts at byte 16: an 8-byte signature, a
    // 4-byte chunk length and a 4-byte chunk type. The height follows at byte 20.
    const auto big = [&](size_t at) {
        return static_cast<LONG>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
    };
    RECT rect = {};
    GetWindowRect(red.Get(), &rect);
    EXPECT_EQ(rect.right - rect.left, big(16));
    EXPECT_EQ(rect.bottom - rect.top, big(20));
    ShowWindow(red.Get(), SW_HIDE);
    EXPECT_FALSE(SaveWindowPng(red.Get(), L"WindowTestKit_Hidden")) << "a hidden window is not saved";
}

// An in-memory dialog template: caption, a check box, a disabled and a
// hidden button, OK.
class CMemoryTemplate
{
public:
    // Builds a DLGTEMPLATE word by word in this order: style, extended style, item count, x, y,
    // cx, cy, menu, class and title. DS_SETFONT adds a point size and a font name, and the items
    // follow.
    CMemoryTemplate()
    {
        Dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
        Dword(0);
        // The item count must match the number of Item calls below, which is four.
        m_words.push_back(4); // items
        for (short value : {10, 10, 160, 80})
            m_words.push_back(static_cast<WORD>(value));
        // A zero menu and a zero class mean no menu and the default dialog class.
        m_words.push_back(0); // menu
        m_words.push_back(0); // class
        Text(L"Helper test");
        // Point size of the font. It is present only because the style has DS_SETFONT.
        m_words.push_back(8);
        Text(L"MS Sans Serif");
        Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 12, 101, L"Check me");
        Item(BS_PUSHBUTTON | WS_DISABLED, 10, 30, 60, 14, 102, L"Disabled");
        Item(BS_PUSHBUTTON, 80, 30, 60, 14, 103, L"Hidden", false);
        Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 58, 50, 14, IDOK, L"OK");
    }
    // The template is read from the vector's storage, so this object must outlive the
    // DialogBoxIndirectParamW call that uses it.
    LPCDLGTEMPLATEW Get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data()); }

private:
    // Low word first: this is a DWORD laid out in little-endian order.
    void Dword(DWORD value)
    {
        m_words.push_back(LOWORD(value));
        m_words.push_back(HIWORD(value));
    }
    // Copies the characters and then the terminating zero.
    void Text(const wchar_t* text)
    {
        while (*text)
            m_words.push_back(*text++);
        m_words.push_back(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* text, bool visible = true)
    {
        // Each item template must start on a DWORD boundary. The vector counts WORDs, so an odd
        // count gets one padding word.
        if (m_words.size() % 2)
            m_words.push_back(0);
        // WS_CHILD is always added. WS_VISIBLE is left out for the hidden button (103).
        Dword(style | WS_CHILD | (visible ? WS_VISIBLE : 0));
        Dword(0);
        for (short value : {x, y, cx, cy})
            m_words.push_back(static_cast<WORD>(value));
        m_words.push_back(id);
        // 0xFFFF means an ordinal of a predefined class follows instead of a class name.
        m_words.push_back(0xFFFF);
        m_words.push_back(0x0080); // button
        Text(text);
        // Zero bytes of creation data.
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
};

// Control ids of every WM_COMMAND the dialog received, in order. Each test that checks it clears
// it first.
std::vector<int> g_commands;
// When false, OK does not end the dialog, so only RunDialog's deadline can end it.
bool g_endOnOk = true;

// Returns TRUE on WM_INITDIALOG so the system sets the default focus. It records each command, and
// on OK (when allowed) ends with 77, a value no other path yields.
INT_PTR CALLBACK HelperDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        g_commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK && g_endOnOk)
            EndDialog(window, 77);
        return TRUE;
    }
    return FALSE;
}

TEST(WindowTestKitTest, RunDialogDrivesADialogThroughMessages)
{
    CMemoryTemplate dialogTemplate;
    g_commands.clear();
    g_endOnOk = true;
    const DialogRun run = RunDialog(
        L"WindowTestKit_Helper",
        [&] { return DialogBoxIndirectParamW(nullptr, dialogTemplate.Get(), nullptr, HelperDialogProc, 0); },
        [&](CWindowProbe& probe) {
            EXPECT_EQ(L"Helper test", probe.Text());
            EXPECT_EQ(L"Check me", probe.Text(101));
            EXPECT_EQ(BST_UNCHECKED, probe.Checked(101));
            // BM_CLICK on an auto check box toggles it and sends WM_COMMAND to the dialog, so 101
            // is recorded.
            EXPECT_TRUE(probe.Click(101));
            EXPECT_EQ(BST_CHECKED, probe.Checked(101));
            EXPECT_FALSE(probe.IsEnabled(102));
            // Disabled and hidden buttons are refused before any message is sent, so neither 102
            // nor 103 shows up in g_commands.
            EXPECT_FALSE(probe.Click(102));
            EXPECT_FALSE(probe.IsVisible(103));
            EXPECT_FALSE(probe.Click(103));
            // Id 999 does not exist: Checked returns -1 and Text returns an empty string.
            EXPECT_EQ(-1, probe.Checked(999));
            EXPECT_EQ(L"", probe.Text(999));
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // 77 comes from EndDialog, through DialogBoxIndirectParamW, into run.result.
    EXPECT_EQ(77, run.result);
    EXPECT_EQ((std::vector<int>{101, IDOK}), g_commands) << "only the enabled, visible buttons were pressed";
}

// With OK ignored, the dialog stays open until the 300 ms deadline. RunDialog then ends it with
// kForcedEndCode and reports forced.
TEST(WindowTestKitTest, RunDialogEndsADialogLeftOpenAtItsDeadline)
{
    CMemoryTemplate dialogTemplate;
    g_endOnOk = false;
    DialogRunOptions options;
    options.timeoutMs = 300;
    const DialogRun run = RunDialog(
        L"WindowTestKit_LeftOpen",
        [&] { return DialogBoxIndirectParamW(nullptr, dialogTemplate.Get(), nullptr, HelperDialogProc, 0); },
        [&](CWindowProbe& probe) { probe.Click(IDOK); }, options);
    EXPECT_TRUE(run.found);
    EXPECT_TRUE(run.forced);
    EXPECT_EQ(kForcedEndCode, run.result);
    MSG msg;
    // A forced end must leave no WM_QUIT in this thread's queue for the next test to meet.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit is left behind";
}

// show returns without creating a window. Nothing is found, the script never runs, and show's
// value 5 passes through unchanged.
TEST(WindowTestKitTest, RunDialogWithoutAWindowJustReturns)
{
    bool scriptRan = false;
    const DialogRun run = RunDialog(
        L"WindowTestKit_None", [] { return INT_PTR(5); }, [&](CWindowProbe&) { scriptRan = true; });
    EXPECT_FALSE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(5, run.result);
    EXPECT_FALSE(scriptRan);
}

TEST(WindowTestKitTest, WaitForWindowFindsAWindowByClassAndTitle)
{
    CRedWindow red;
    EXPECT_EQ(red.Get(), WaitForWindow(L"IkwTestRedWindow", L"Red window", 1000));
    // No window has this title, so the 50 ms wait runs out and returns null.
    EXPECT_EQ(nullptr, WaitForWindow(L"IkwTestRedWindow", L"No such title", 50));
}

TEST(WindowTestKitTest, MessageTallyCountsWhatWasTakenAndSentOnce)
{
    CRedWindow red;
    // Pumping first lets the new window's first paints finish before any tally exists, so they are
    // not counted.
    PumpMessages(50);
    HWND other = nullptr;
    {
        CMessageTally tally;
        ASSERT_TRUE(tally.Installed());
        CMessageTally second;
        // A tally of this thread is already active, so the second one installs no hooks.
        EXPECT_FALSE(second.Installed()) << "one at a time";
        // SetWindowTextW sends WM_SETTEXT. The send hook counts it once.
        SetWindowTextW(red.Get(), L"Sent");
        PostMessageW(red.Get(), WM_APP, 7, 0);
        PostMessageW(red.Get(), WM_APP, 8, 0);
        MSG msg;
        // A look with PM_NOREMOVE must not count. Only the two posts taken later by the pump do,
        // so the count is 2, not 3.
        PeekMessageW(&msg, red.Get(), WM_APP, WM_APP, PM_NOREMOVE);
        // Invalidating guarantees at least one WM_PAINT during the pump.
        InvalidateRect(red.Get(), nullptr, TRUE);
        PumpMessages(50);
        EXPECT_EQ(1, tally.Count(WM_SETTEXT));
        EXPECT_EQ(2, tally.CountFor(WM_APP, red.Get())) << "a look without removing does not count";
        // The filter receives each message's wParam; only the message posted with 8 matches.
        EXPECT_EQ(1, tally.Count(WM_APP, [](HWND, WPARAM wParam) { return wParam == 8; }));
        EXPECT_EQ(0, tally.CountFor(WM_APP, other));
        EXPECT_GE(tally.CountFor(WM_PAINT, red.Get()), 1);
        // Clear empties the record but keeps the hooks, so counting goes on from zero.
        tally.Clear();
        EXPECT_EQ(0, tally.Count(WM_APP));
    }
    {
        // A control's own paints count unless its window painted as well.
        HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, red.Get(), nullptr,
                                     nullptr, nullptr);
        // Lets the child's first paint happen before the tally starts.
        PumpMessages(50);
        CMessageTally tally;
        // Only the child is invalid, so it paints on its own: one own paint.
        InvalidateRect(child, nullptr, TRUE);
        PumpMessages(50);
        EXPECT_EQ(1, tally.OwnPaints(child));
        // RDW_ALLCHILDREN repaints the parent and the child together. The child now has two paints
        // in all, but because its window painted as well, none count as its own.
        RedrawWindow(red.Get(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        PumpMessages(50);
        EXPECT_EQ(2, tally.CountFor(WM_PAINT, child));
        EXPECT_EQ(0, tally.OwnPaints(child)) << "the window painted too: uncovered";
        DestroyWindow(child);
    }
    // Gone: a message after it is counted by nobody, and a new tally starts at 0.
    SetWindowTextW(red.Get(), L"Later");
    CMessageTally tally;
    EXPECT_TRUE(tally.Installed());
    EXPECT_EQ(0, tally.Count(WM_SETTEXT));
}

// One tally per thread: a window thread of its own counts its windows' messages
// while this thread's tally counts this thread's.
TEST(WindowTestKitTest, MessageTalliesOfTwoThreadsCountTheirOwnThreadsMessages)
{
    CRedWindow red;
    PumpMessages(50);
    CMessageTally tally;
    ASSERT_TRUE(tally.Installed());
    bool installed = false;
    int theirs = -1, ours = -1;
    // The lambda's tally is created on another thread while this thread's tally lives. Its results
    // are read only after back shows that it ended.
    const bool back = ComesBack(
        [&] {
            HWND own = CreateWindowExW(0, L"STATIC", L"own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr);
            CMessageTally ownTally;
            installed = ownTally.Installed();
            SetWindowTextW(own, L"Theirs");
            theirs = ownTally.CountFor(WM_SETTEXT, own);
            // The red window belongs to this thread, so the other thread's tally sees none of its
            // messages.
            ours = ownTally.CountFor(WM_SETTEXT, red.Get());
            DestroyWindow(own);
        },
        10000);
    ASSERT_TRUE(back);
    // Sent after the other thread is done; it is the only WM_SETTEXT this thread's tally should
    // hold.
    SetWindowTextW(red.Get(), L"Ours");
    EXPECT_TRUE(installed) << "a tally on another thread while this one lives";
    EXPECT_EQ(1, theirs);
    EXPECT_EQ(0, ours);
    EXPECT_EQ(1, tally.CountFor(WM_SETTEXT, red.Get()));
    EXPECT_EQ(0, tally.Count(WM_SETTEXT, [&](HWND w, WPARAM) { return w != red.Get(); }))
        << "nothing of the other thread";
}

} // namespace
