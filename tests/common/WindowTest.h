#pragma once
// Window tests: show a dialog on the test's own thread, let its loop run, find
// it, read its controls and press its buttons through real window messages,
// end it, and save screenshots named after it. Nobody has to be at the screen:
// a thread timer finds the dialog from inside its loop and runs the test's
// script there; a dialog still up at the deadline is ended by force.
//
//   #include "WindowTest.h"
//
//   CMyDialog dialog;                                   // a CDialogBase or CModelessDlgBase
//   const DialogRun run = RunDialog(L"MyDialog",        // names the screenshots
//       [&] { return dialog.DoModal(); },               // shows it and runs its loop
//       [&](CWindowProbe& probe) {                      // runs inside that loop
//           EXPECT_EQ(L"Ready", probe.Text(IDC_STATE));
//           EXPECT_FALSE(probe.IsEnabled(IDC_RETRY));
//           EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_SOUND));
//           probe.Screenshot();                         // screenshots\MyDialog.png
//           EXPECT_TRUE(probe.Click(IDOK));             // the dialog ends itself
//       });
//   EXPECT_TRUE(run.found);
//   EXPECT_FALSE(run.forced);                           // it ended by its own code
//   EXPECT_EQ(IDOK, run.result);                        // what show returned
//   EXPECT_FALSE(run.quitPending);                      // no stray WM_QUIT left behind
//
// Rules of thumb:
// - The script must end the dialog (a button, a posted command, a message
//   the dialog acts on); RunDialog only forces an end at the deadline and
//   then reports forced.
// - probe.Pump(ms) and probe.WaitFor(...) let the dialog's loop and timers
//   run while the script waits; they never take a WM_QUIT away.
// - A dialog shown from inside a script (a button that opens another one) is
//   driven by a nested RunDialog in that script, in the same way.
// - A dialog is found once it is visible (modeless dialogs show themselves);
//   an invisible one is found with options.visibleOnly = false.
// - probe.Capture(image, id) reads what a control painted, for pixel checks
//   (CCapturedImage::At, Count); probe.Screenshot(suffix) saves
//   <build>\screenshots\<name>[-<suffix>].png. Look at the screenshots.
// - Windows of other processes (a status window started as its own program)
//   are found with WaitForWindow and read with a CWindowProbe on their handle;
//   every message to them is sent with a time limit.
#include "ScreenShot.h"
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// Runs this thread's messages for the time given. A WM_QUIT met on the way is
// posted again and ends the pumping, so the loop it belongs to still gets it.
void PumpMessages(DWORD milliseconds);

// Reads and drives one window (usually a dialog) and its controls by id, all
// through window messages. Id 0 means the window itself.
class CWindowProbe
{
public:
    // name: the screenshots' name (may be empty: then the window's title).
    explicit CWindowProbe(HWND window, const std::wstring& name = L"");

    HWND Window() const { return m_window; }
    // The control (GetDlgItem), or the window for id 0; null when missing.
    HWND Item(int id) const;

    // WM_GETTEXTLENGTH / WM_GETTEXT; empty when the control is missing.
    std::wstring Text(int id = 0) const;
    bool IsEnabled(int id = 0) const;
    bool IsVisible(int id = 0) const;
    // BM_GETCHECK: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; -1 when
    // the control is missing.
    int Checked(int id) const;
    // The font the control was given (WM_GETFONT); null: the system font.
    HFONT Font(int id = 0) const;
    // Rectangle of the control in screen coordinates (empty when missing).
    RECT ScreenRect(int id = 0) const;

    // Presses a button as a user would (BM_CLICK); false, sending nothing,
    // when the control is missing, hidden or disabled (a user could not
    // press it).
    bool Click(int id);
    // Posts WM_COMMAND (code, id) with the control's handle to the window.
    void PostCommand(int id, WORD code = BN_CLICKED);
    // Sends (with a time limit) a message to the control or the window.
    LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // The control that has the keyboard focus in the window (GetFocus). All
    // test programs share one screen, so another program's window may have
    // taken the activation meanwhile: the window keeps the control that had
    // the focus and gives it back when it is active again, so it is made
    // active again before the focus is read. Null when no control of the
    // window has it.
    HWND Focus();

    // PumpMessages: lets the dialog's loop and timers run meanwhile.
    void Pump(DWORD milliseconds) { PumpMessages(milliseconds); }
    // Pumps until condition holds (checked every few milliseconds) or the
    // time is over; the condition's last result.
    bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds);

    // Saves the window as <name>.png, or <name>-<suffix>.png, in
    // ScreenshotDir(); false when it is not visible or cannot be written.
    bool Screenshot(const std::wstring& suffix = L"");
    // What the window (or one control) painted, for pixel checks.
    bool Capture(CCapturedImage& image, int id = 0, bool clientOnly = true) const;

private:
    HWND m_window;
    std::wstring m_name;
};

struct DialogRunOptions
{
    // From the start of show to the forced end.
    DWORD timeoutMs = 15000;
    // Only a visible window counts as found (invisible dialogs: false).
    bool visibleOnly = true;
    // Window class of the dialog; null: any top-level window of the thread.
    const wchar_t* className = L"#32770";
    // Further test on a candidate window (null: none).
    std::function<bool(HWND)> match;
    // Take a WM_QUIT left in the queue after show returned off the queue (it
    // is reported in quitPending either way). Tests of nested loops that
    // expect a quit to be passed on to an outer loop set it to false.
    bool removeQuit = true;
};

struct DialogRun
{
    INT_PTR result = 0;       // what show returned
    bool found = false;       // the dialog was found and the script ran
    bool forced = false;      // the deadline ended the dialog (or the loop)
    bool quitPending = false; // a WM_QUIT was waiting after show returned
    int quitCode = 0;         // its code
};

// The result RunDialog forces a dialog to end with at its deadline.
constexpr int kForcedEndCode = -7007;

// Calls show on this thread and, once a new top-level window of this thread
// that fits the options is there, calls script with a probe on it from inside
// the dialog's loop. name names the screenshots.
DialogRun RunDialog(const std::wstring& name, const std::function<INT_PTR()>& show,
                    const std::function<void(CWindowProbe&)>& script, const DialogRunOptions& options = {});

// Counts the messages that reach the windows of this thread while it lives:
// those its message loops take from the queue (WM_PAINT, WM_TIMER, posted
// messages) and those sent to them (WM_SETTEXT, ...). One at a time per
// thread.
//
//   CMessageTally tally;
//   probe.Pump(1000);
//   EXPECT_EQ(0, tally.Count(WM_PAINT, [](HWND w, WPARAM) { return IsMeter(w); }));
class CMessageTally
{
public:
    CMessageTally();
    ~CMessageTally();
    CMessageTally(const CMessageTally&) = delete;
    CMessageTally& operator=(const CMessageTally&) = delete;
    bool Installed() const { return m_getHook && m_sendHook; }

    // How often message reached a window for which which (null: any window)
    // holds, given the window and the message's wParam.
    int Count(UINT message, const std::function<bool(HWND, WPARAM)>& which = nullptr) const;
    // The same for the one window given.
    int CountFor(UINT message, HWND window) const;
    // Starts counting again.
    void Clear() { m_seen.clear(); }
    // WM_PAINT of control that its own invalidation caused: all test programs
    // share one screen, and a window of another one that uncovers control's
    // window makes that window and its controls paint, so while the window
    // (control's parent) painted too, none count.
    int OwnPaints(HWND control) const;

private:
    struct Seen
    {
        HWND window;
        UINT message;
        WPARAM wParam;
    };
    static LRESULT CALLBACK GetHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SendHook(int code, WPARAM wParam, LPARAM lParam);
    static thread_local CMessageTally* s_active; // this thread's tally
    std::vector<Seen> m_seen;
    HHOOK m_getHook = nullptr;
    HHOOK m_sendHook = nullptr;
};

// A top-level window of any process with the class and title given (either
// may be null), waited for up to the time given while this thread's messages
// run; null when none came.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD milliseconds);

// While it lives, no dialog (window class "#32770", message boxes too) can
// be made on the thread that made it: a CBT hook of that thread refuses
// them, as a system out of window resources or a desktop a program may not
// use would. Windows of other classes and other threads are made as usual.
class CDialogRefusal
{
public:
    CDialogRefusal();
    ~CDialogRefusal();
    CDialogRefusal(const CDialogRefusal&) = delete;
    CDialogRefusal& operator=(const CDialogRefusal&) = delete;

    bool Installed() const { return m_hook != nullptr; }
    // Dialogs refused so far.
    int Refused() const;

private:
    HHOOK m_hook;
};

// The visible top-level window whose title ends with the text given (a
// status window's title ends with " : " and its printer), of the process
// given or of any when pid is 0; null when there is none.
HWND FindWindowByTitleEnd(const std::wstring& titleEnd, DWORD pid = 0);
