/*
 * Drives windows that a test shows on its own thread and watches what that thread creates and
 * receives. RunDialog sets a thread timer, then calls show(), whose message loop dispatches
 * RunTimer. RunTimer finds the new window, runs the script on a CWindowProbe while the dialog is
 * up, and ends the dialog at the deadline. CWindowProbe reads and drives controls through timed
 * sends and pumps messages while it waits. CDialogRefusal and CMessageTally install thread hooks
 * that stop dialog creation or record messages.
 */
#include "WindowTest.h"
#include <algorithm>
#include <vector>

namespace {

constexpr UINT kSendTimeout = 5000;
constexpr UINT kPollPeriod = 10;

// One RunDialog call, kept on its stack and listed in t_runs only while show() runs; deadlineTimer
// takes over from findTimer once the window is found.
struct RunState
{
    const std::wstring* name;
    const std::function<void(CWindowProbe&)>* script;
    const DialogRunOptions* options;
    std::vector<HWND> before; // top-level windows of the thread at the start
    UINT_PTR findTimer = 0;
    UINT_PTR deadlineTimer = 0;
    DWORD deadline = 0;
    HWND window = nullptr;
    bool scriptRunning = false;
    DialogRun* result;
};

// Runs of this thread, innermost last (a script may run a nested one).
thread_local std::vector<RunState*> t_runs;

BOOL CALLBACK CollectWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> ThreadWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool Fits(HWND window, const DialogRunOptions& options)
{
    if (options.visibleOnly && !IsWindowVisible(window))
        return false;
    if (options.className) {
        WCHAR name[64] = {};
        GetClassNameW(window, name, 64);
        if (_wcsicmp(name, options.className) != 0)
            return false;
    }
    return !options.match || options.match(window);
}

// EndDialog ends a modal dialog's loop; the quit message ends a modeless one and stays queued,
// which RunDialog reports as quitPending.
void ForceEnd(RunState& run)
{
    run.result->forced = true;
    if (run.window && IsWindow(run.window))
        EndDialog(run.window, kForcedEndCode);
    // A modeless dialog's loop ends only with a quit.
    PostQuitMessage(kForcedEndCode);
}

void StopTimers(RunState& run)
{
    if (run.findTimer)
        KillTimer(nullptr, run.findTimer);
    if (run.deadlineTimer)
        KillTimer(nullptr, run.deadlineTimer);
    run.findTimer = run.deadlineTimer = 0;
}

// Windowless timers are dispatched by whatever loop runs on this thread, the dialog's included;
// matching the id against each run lets nested runs share this callback.
void CALLBACK RunTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    for (RunState* run : t_runs) {
        if (id == run->deadlineTimer) {
            StopTimers(*run);
            ForceEnd(*run);
            return;
        }
        // A running script's own pumping may dispatch this timer again; the check keeps the script
        // from starting twice.
        if (id != run->findTimer || run->scriptRunning)
            continue;
        for (HWND window : ThreadWindows()) {
            if (std::find(run->before.begin(), run->before.end(), window) != run->before.end() ||
                !Fits(window, *run->options))
                continue;
            KillTimer(nullptr, run->findTimer);
            run->findTimer = 0;
            run->window = window;
            run->result->found = true;
            const DWORD now = GetTickCount();
            // The deadline timer gets the time left: deadline at start + 5000 and window found at
            // start + 1200 give 3800 ms, or 1 ms when time is up.
            const DWORD left = run->deadline > now ? run->deadline - now : 1;
            run->deadlineTimer = SetTimer(nullptr, 0, left, RunTimer);
            run->scriptRunning = true;
            // The script runs inside the timer callback while the dialog's loop waits beneath it.
            CWindowProbe probe(window, *run->name);
            (*run->script)(probe);
            run->scriptRunning = false;
            return;
        }
        // The signed difference stays right across the tick counter's wrap.
        if (static_cast<LONG>(GetTickCount() - run->deadline) >= 0) {
            StopTimers(*run);
            ForceEnd(*run);
        }
        return;
    }
}

HWND ItemOf(HWND window, int id)
{
    return id == 0 ? window : GetDlgItem(window, id);
}

} // namespace

CWindowProbe::CWindowProbe(HWND window, const std::wstring& name) : m_window(window), m_name(name)
{
    if (m_name.empty())
        m_name = Text(0);
}

HWND CWindowProbe::Item(int id) const
{
    return ItemOf(m_window, id);
}

LRESULT CWindowProbe::Send(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    HWND target = Item(id);
    DWORD_PTR answer = 0;
    // No item, a hung window or 5 s without an answer all read as 0, like a real answer of 0.
    if (!target || !SendMessageTimeoutW(target, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeout, &answer))
        return 0;
    return static_cast<LRESULT>(answer);
}

std::wstring CWindowProbe::Text(int id) const
{
    const LRESULT length = Send(id, WM_GETTEXTLENGTH);
    if (length <= 0)
        return std::wstring();
    // One extra character for the terminating null; WM_GETTEXT answers with the count copied
    // without it, which the resize keeps.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = Send(id, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

bool CWindowProbe::IsEnabled(int id) const
{
    HWND item = Item(id);
    return item && IsWindowEnabled(item);
}

bool CWindowProbe::IsVisible(int id) const
{
    HWND item = Item(id);
    return item && IsWindowVisible(item);
}

int CWindowProbe::Checked(int id) const
{
    // -1 tells a missing control apart from BST_UNCHECKED (0).
    if (!Item(id))
        return -1;
    return static_cast<int>(Send(id, BM_GETCHECK));
}

HFONT CWindowProbe::Font(int id) const
{
    return reinterpret_cast<HFONT>(Send(id, WM_GETFONT));
}

RECT CWindowProbe::ScreenRect(int id) const
{
    RECT rect = {};
    HWND item = Item(id);
    if (item)
        GetWindowRect(item, &rect);
    return rect;
}

bool CWindowProbe::Click(int id)
{
    HWND item = Item(id);
    if (!item || !IsWindowVisible(item) || !IsWindowEnabled(item))
        return false;
    Send(id, BM_CLICK);
    return true;
}

void CWindowProbe::PostCommand(int id, WORD code)
{
    // Posted, so the window's loop handles the command after this call returns; lParam is the
    // control's handle, null when id names none.
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
}

void PumpMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        // Drains the queue, then waits for new input up to the time left; a WM_QUIT is posted
        // again and ends the pump early, and zero milliseconds drains once.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_ALLINPUT);
    }
}

HWND CWindowProbe::Focus()
{
    // Up to five tries, each asking for activation and pumping 10 ms; null when the window is
    // active with no focused control or never becomes so.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const HWND focus = GetFocus();
        if (focus && (focus == m_window || IsChild(m_window, focus)))
            return focus;
        if (GetActiveWindow() == m_window && GetForegroundWindow() == m_window)
            return nullptr; // active, and no control of it has the focus
        SetForegroundWindow(m_window);
        SetActiveWindow(m_window);
        PumpMessages(kPollPeriod);
    }
    return nullptr;
}

bool CWindowProbe::WaitFor(const std::function<bool()>& condition, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= milliseconds)
            return condition();
        PumpMessages(kPollPeriod);
    }
}

bool CWindowProbe::Screenshot(const std::wstring& suffix)
{
    std::wstring name = m_name.empty() ? L"window" : m_name;
    if (!suffix.empty())
        name += L"-" + suffix;
    return SaveWindowPng(m_window, name);
}

bool CWindowProbe::Capture(CCapturedImage& image, int id, bool clientOnly) const
{
    return CaptureWindow(Item(id), image, clientOnly);
}

DialogRun RunDialog(const std::wstring& name, const std::function<INT_PTR()>& show,
                    const std::function<void(CWindowProbe&)>& script, const DialogRunOptions& options)
{
    DialogRun result;
    RunState run;
    run.name = &name;
    run.script = &script;
    run.options = &options;
    run.result = &result;
    // Windows existing now are skipped by the search, so only those made afterwards are found.
    run.before = ThreadWindows();
    run.deadline = GetTickCount() + options.timeoutMs;
    run.findTimer = SetTimer(nullptr, 0, kPollPeriod, RunTimer);
    t_runs.push_back(&run);

    result.result = show();

    // Stopped before the run leaves t_runs, so no timer fires for a RunState going out of scope.
    StopTimers(run);
    t_runs.erase(std::find(t_runs.begin(), t_runs.end(), &run));
    MSG msg;
    // A WM_QUIT left by ForceEnd or the dialog is reported, and removed from the queue only when
    // removeQuit is set.
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, options.removeQuit ? PM_REMOVE : PM_NOREMOVE) &&
        msg.message == WM_QUIT) {
        result.quitPending = true;
        result.quitCode = static_cast<int>(msg.wParam);
    }
    return result;
}

HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowW(className, title);
        if (window || GetTickCount() - start >= milliseconds)
            return window;
        PumpMessages(kPollPeriod);
    }
}

namespace {

struct TitleEndSearch
{
    const std::wstring& end;
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchTitleEnd(HWND window, LPARAM parameter)
{
    TitleEndSearch& search = *reinterpret_cast<TitleEndSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    const std::wstring text = title;
    // pid 0 takes any process; the title must be longer than the ending, so ending " - Editor"
    // matches "a.txt - Editor" but not " - Editor" itself.
    if ((search.pid == 0 || owner == search.pid) && IsWindowVisible(window) && text.size() > search.end.size() &&
        text.compare(text.size() - search.end.size(), search.end.size(), search.end) == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindWindowByTitleEnd(const std::wstring& titleEnd, DWORD pid)
{
    TitleEndSearch search = {titleEnd, pid, nullptr};
    EnumWindows(MatchTitleEnd, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {

thread_local int t_refusedDialogs = 0;
// The atom of the dialog class "#32770".
constexpr ULONG_PTR kDialogAtom = 0x8002;

LRESULT CALLBACK RefuseDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        const LPCWSTR className = create && create->lpcs ? create->lpcs->lpszClass : nullptr;
        // The dialog class is given by its atom or by its name.
        const bool dialog =
            className && (IS_INTRESOURCE(className) ? reinterpret_cast<ULONG_PTR>(className) == kDialogAtom
                                                    : _wcsicmp(className, L"#32770") == 0);
        if (dialog) {
            ++t_refusedDialogs;
            // A nonzero answer to HCBT_CREATEWND makes the creation fail, and the per-thread count
            // records it.
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

CDialogRefusal::CDialogRefusal() : m_hook(SetWindowsHookExW(WH_CBT, RefuseDialogs, nullptr, GetCurrentThreadId()))
{
    // The count restarts with each refusal object.
    t_refusedDialogs = 0;
}

CDialogRefusal::~CDialogRefusal()
{
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
}

int CDialogRefusal::Refused() const
{
    return t_refusedDialogs;
}

thread_local CMessageTally* CMessageTally::s_active = nullptr;

CMessageTally::CMessageTally()
{
    // One tally per thread records: a second made while one is active installs no hooks, and its
    // destructor leaves the first alone.
    if (s_active)
        return;
    s_active = this;
    m_getHook = SetWindowsHookExW(WH_GETMESSAGE, GetHook, nullptr, GetCurrentThreadId());
    m_sendHook = SetWindowsHookExW(WH_CALLWNDPROC, SendHook, nullptr, GetCurrentThreadId());
}

CMessageTally::~CMessageTally()
{
    if (s_active != this)
        return;
    if (m_getHook)
        UnhookWindowsHookEx(m_getHook);
    if (m_sendHook)
        UnhookWindowsHookEx(m_sendHook);
    s_active = nullptr;
}

int CMessageTally::Count(UINT message, const std::function<bool(HWND, WPARAM)>& which) const
{
    return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(), [&](const Seen& seen) {
        return seen.message == message && (!which || which(seen.window, seen.wParam));
    }));
}

int CMessageTally::CountFor(UINT message, HWND window) const
{
    return Count(message, [window](HWND seen, WPARAM) { return seen == window; });
}

int CMessageTally::OwnPaints(HWND control) const
{
    // Zero when the parent got any WM_PAINT, otherwise the control's own WM_PAINT count.
    const HWND window = GetParent(control);
    return window && CountFor(WM_PAINT, window) > 0 ? 0 : CountFor(WM_PAINT, control);
}

LRESULT CALLBACK CMessageTally::GetHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Only what the loop takes away: a look without removing comes again.
    if (code == HC_ACTION && wParam == PM_REMOVE && s_active) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        s_active->m_seen.push_back({msg->hwnd, msg->message, msg->wParam});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CMessageTally::SendHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && s_active) {
        const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // WH_CALLWNDPROC records messages sent to this thread's windows, which never pass through
        // the queue that GetHook watches.
        s_active->m_seen.push_back({msg->hwnd, msg->message, msg->wParam});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
