/*
 * Window procedure and geometry of a horizontal track bar control. Positions are kept relative to
 * a base value, with the minimum at 0; only WM_USER commands and notifications add the base back.
 * TrackBarLayout turns the range and the client width into steps and periods that
 * TrackBarPositionX and TrackBarPositionAt use to convert between positions and pixels, and it
 * must run again whenever the range or width changes. Arrow keys go through a small state machine
 * with a repeat timer; a per-thread message filter hook forwards them to the control while a
 * dialog's loop runs, and the focus handlers keep the dialog from taking the focus away on them.
 */
#include "TrackBar.h"
#include "ControlLibrary.h"
#include "TrackBarPaint.h"
#include "SrwExclusive.h"
#include <windowsx.h>
#include <vector>

namespace {

// One hook per thread for all its track bars: with a hook per track bar,
// every hook in the chain would forward the same key again. Kept in a table
// of the process under a lock, not in thread-local variables: the run-time
// emulates those with a slot and handles that a library loaded and freed
// many times would leave behind at every load.
struct ThreadHook
{
    DWORD threadId;
    HHOOK hook;
    // Number of track bars on this thread that share the hook; the hook is removed when it drops
    // to zero.
    int users;
};
SRWLOCK g_hookLock = SRWLOCK_INIT;
// Guarded by g_hookLock; at namespace scope, built when the library loads.
std::vector<ThreadHook> g_threadHooks;

// The caller must hold g_hookLock; the pointer returned is only valid until the vector next grows
// or shrinks.
ThreadHook* HookOfThread(DWORD threadId)
{
    for (ThreadHook& entry : g_threadHooks)
        if (entry.threadId == threadId)
            return &entry;
    return nullptr;
}

bool IsArrowKey(WPARAM key)
{
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

// Left and up lower the position; right and down raise it.
bool TowardsMinimum(int key)
{
    return key == VK_LEFT || key == VK_UP;
}

int Clamp(const TrackBarState& state, int position)
{
    if (position < state.nMinimum)
        return state.nMinimum;
    if (position > state.nMaximum)
        return state.nMaximum;
    return position;
}

// The first track bar of a thread installs the hook; later ones only add to the count. If
// SetWindowsHookExA fails, nothing is counted and hHook stays null, so RemoveHookUser does nothing
// for this control.
void AddHookUser(TrackBarState& state)
{
    const DWORD thread = GetCurrentThreadId();
    const CSrwExclusive lock(g_hookLock);
    ThreadHook* entry = HookOfThread(thread);
    if (!entry) {
        // The procedure is this module's code and the thread this process's
        // own: the hook needs no module.
        const HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, TrackBarMsgFilterHook, nullptr, thread);
        if (hook) {
            g_threadHooks.push_back(ThreadHook{thread, hook, 0});
            entry = &g_threadHooks.back();
        }
    }
    if (entry)
        ++entry->users;
    state.hHook = entry ? entry->hook : nullptr;
}

void RemoveHookUser(TrackBarState& state)
{
    if (!state.hHook)
        return;
    const CSrwExclusive lock(g_hookLock);
    ThreadHook* entry = HookOfThread(GetCurrentThreadId());
    // Only the last user on the thread unhooks, and its entry is then erased; the index is worked
    // out from the entry's place in the vector's storage.
    if (entry && entry->hook == state.hHook && --entry->users == 0) {
        UnhookWindowsHookEx(entry->hook);
        g_threadHooks.erase(g_threadHooks.begin() + (entry - g_threadHooks.data()));
    }
    state.hHook = nullptr;
}

int ClientWidth(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    return client.right - client.left;
}

// Redraws, at once, the strip of the control between two thumb positions:
// the parent paints its background there first, then the control.
void RedrawStrip(HWND window, const TrackBarState& state, int x0, int x1)
{
    RECT client = {};
    GetClientRect(window, &client);
    // Half the thumb plus 2 pixels on each side of both thumb positions, plus 1 on the right
    // because RECT's right edge is exclusive.
    const int half = state.nThumbWidth / 2 + 2;
    RECT strip = {(x0 < x1 ? x0 : x1) - half, client.top, (x0 > x1 ? x0 : x1) + half + 1, client.bottom};
    HWND parent = GetParent(window);
    if (!parent) {
        RedrawWindow(window, &strip, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return;
    }
    // Painting the parent with RDW_ALLCHILDREN lets the parent draw its background under the strip
    // before the control draws on top; RDW_UPDATENOW paints before returning.
    MapWindowPoints(window, parent, reinterpret_cast<POINT*>(&strip), 2);
    RedrawWindow(parent, &strip, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The parent receives base + position, cut to 16 bits: with base 10 and position 5 it gets 15. In
// mode 1, wParam carries the value in its low word and 8 in its high word, and lParam carries the
// window. Otherwise wParam is SB_LINELEFT and lParam packs the value with the low 16 bits of the
// window handle.
void Notify(HWND window, const TrackBarState& state)
{
    const int value = state.nBase + state.nPosition;
    HWND parent = GetParent(window);
    if (!parent)
        return;
    if (state.nNotifyMode == 1)
        SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(value & 0xFFFF, 8), reinterpret_cast<LPARAM>(window));
    else
        SendMessageA(parent, WM_HSCROLL, SB_LINELEFT,
                     MAKELPARAM(value & 0xFFFF, reinterpret_cast<ULONG_PTR>(window) & 0xFFFF));
}

// Moves to position (clamped) and, when it changed, redraws the strip and
// tells the parent.
void MoveTo(HWND window, TrackBarState& state, int position)
{
    position = Clamp(state, position);
    if (position == state.nPosition)
        return;
    const int oldX = state.nThumbX;
    state.nPreviousPosition = state.nPosition;
    state.nPosition = position;
    // The new thumb x is worked out before the redraw, so the strip covers both the old and the
    // new thumb.
    state.nThumbX = TrackBarPositionX(state, position);
    RedrawStrip(window, state, oldX, state.nThumbX);
    Notify(window, state);
}

void StepTowards(HWND window, TrackBarState& state, int key)
{
    MoveTo(window, state, state.nPosition + (TowardsMinimum(key) ? -1 : 1));
}

// After a range change: the layout again, the position kept inside the
// range.
void Relayout(HWND window, TrackBarState& state)
{
    TrackBarLayout(state, ClientWidth(window));
    state.nPosition = Clamp(state, state.nPosition);
    state.nThumbX = TrackBarPositionX(state, state.nPosition);
    // A mark past the new maximum is dropped (-1 means no mark).
    if (state.nMark > state.nMaximum)
        state.nMark = -1;
    InvalidateParentArea(window);
}

void StopRepeat(HWND window, TrackBarState& state)
{
    KillTimer(window, kTrackRepeatTimer);
    state.nKeyState = kKeyIdle;
    state.bKeyFlag = 0;
}

// For every arrow key press, bKeyFlag is set so the focus handlers can recognise it. When idle,
// only a fresh press (not an autorepeat) steps once and stores the key in both slots. In the down
// state, the first autorepeat of that same key starts the repeat timer. During repeat, a different
// arrow key goes into slot 1, and the timer then steps in its direction.
void OnArrowDown(HWND window, TrackBarState& state, int key, bool repeat)
{
    state.bKeyFlag = 1;
    switch (state.nKeyState) {
    case kKeyIdle:
        if (!repeat) {
            state.anKeyCode[0] = state.anKeyCode[1] = key;
            state.nKeyState = kKeyDown;
            StepTowards(window, state, key);
        }
        break;
    case kKeyDown:
        if (repeat && key == state.anKeyCode[0]) {
            state.nKeyState = kKeyRepeat;
            SetTimer(window, kTrackRepeatTimer, kTrackRepeatPeriod, nullptr);
        }
        break;
    case kKeyRepeat:
        if (key != state.anKeyCode[0]) {
            state.nKeyState = kKeyOtherDuringRepeat;
            state.anKeyCode[1] = key;
        }
        break;
    default:
        break;
    }
}

// Releasing the key of a single press returns to idle. During repeat, releasing the first key
// stops everything. While another key overrides it, releasing that other key goes back to
// repeating in the first key's direction.
void OnKeyUp(HWND window, TrackBarState& state, int key)
{
    switch (state.nKeyState) {
    case kKeyDown:
        state.nKeyState = kKeyIdle;
        state.bKeyFlag = 0;
        break;
    case kKeyRepeat:
        if (key == state.anKeyCode[0])
            StopRepeat(window, state);
        break;
    case kKeyOtherDuringRepeat:
        if (key == state.anKeyCode[0]) {
            StopRepeat(window, state);
        } else if (key == state.anKeyCode[1]) {
            state.nKeyState = kKeyRepeat;
            state.anKeyCode[1] = state.anKeyCode[0];
        }
        break;
    default:
        state.bKeyFlag = 0;
        break;
    }
}

// Page keys move one page step, but while dragging they move to the position nearest one pixel
// left or right of the thumb. For arrows, bit 30 of the key flags is the previous key state, which
// is set on autorepeat.
void OnKeyDown(HWND window, TrackBarState& state, WPARAM key, LPARAM flags)
{
    switch (key) {
    case VK_PRIOR:
        MoveTo(window, state,
               state.bDragging ? TrackBarPositionAt(state, state.nThumbX - 1) : state.nPosition - state.nPageStep);
        break;
    case VK_NEXT:
        MoveTo(window, state,
               state.bDragging ? TrackBarPositionAt(state, state.nThumbX + 1) : state.nPosition + state.nPageStep);
        break;
    case VK_END:
        MoveTo(window, state, state.nMaximum);
        break;
    case VK_HOME:
        MoveTo(window, state, state.nMinimum);
        break;
    default:
        if (IsArrowKey(key))
            OnArrowDown(window, state, static_cast<int>(key), (flags & (1 << 30)) != 0);
        break;
    }
}

// Hit box around the thumb: x from thumbX - 5 to thumbX + 5, narrowed by reduction 0 on each side;
// y from nBaseY - 8 to nBaseY + 12, narrowed by reduction 1 at the top and reduction 2 at the
// bottom. In the small geometry (2, 3, 4, base 7) that is thumbX - 3 to thumbX + 3 and y 2 to 15.
bool InThumb(const TrackBarState& state, int x, int y)
{
    const int left = state.nThumbX + state.anReduction[0] - 5;
    const int top = state.nBaseY + state.anReduction[1] - 8;
    const int right = state.nThumbX - state.anReduction[0] + 5;
    const int bottom = state.nBaseY - state.anReduction[2] + 12;
    return x >= left && x <= right && y >= top && y <= bottom;
}

void OnButtonDown(HWND window, TrackBarState& state, int x, int y)
{
    // A press on the thumb starts a drag with mouse capture; a press beside it pages towards the
    // press unless the thumb is already at that end.
    if (InThumb(state, x, y)) {
        SetCapture(window);
        state.bDragging = 1;
        RedrawStrip(window, state, state.nThumbX, state.nThumbX);
    } else if (x < state.nThumbX) {
        if (state.nPosition > state.nMinimum)
            MoveTo(window, state, state.nPosition - state.nPageStep);
    } else if (state.nPosition < state.nMaximum) {
        MoveTo(window, state, state.nPosition + state.nPageStep);
    }
    if (GetFocus() != window)
        SetFocus(window);
}

LRESULT OnCommand(HWND window, TrackBarState& state, WPARAM command, LPARAM value)
{
    const int number = static_cast<int>(value);
    switch (command) {
    case kTrackSetRange: {
        // Both ends are unsigned 16-bit words. For 30 and 10 the result is base 10, minimum 0 and
        // maximum 20; equal ends become 0 to 1 regardless of their value.
        int low = LOWORD(value);
        int high = HIWORD(value);
        // A reversed range is taken in order.
        if (low > high) {
            const int swap = low;
            low = high;
            high = swap;
        }
        if (low == high) {
            low = 0;
            high = 1;
        }
        state.nBase = low;
        state.nMinimum = 0;
        state.nMaximum = high - low;
        Relayout(window, state);
        return 0;
    }
    case kTrackSetPageStep:
        state.nPageStep = number;
        return 0;
    case kTrackSetPosition:
        // A value outside base + minimum to base + maximum puts the thumb at the minimum.
        state.nPosition = number >= state.nBase + state.nMinimum && number <= state.nBase + state.nMaximum
                              ? number - state.nBase
                              : state.nMinimum;
        state.nThumbX = TrackBarPositionX(state, state.nPosition);
        InvalidateParentArea(window);
        return 0;
    case kTrackGetPosition:
        return state.nBase + state.nPosition;
    case kTrackSetTicks:
        state.bTicks = number;
        InvalidateParentArea(window);
        return 0;
    case kTrackSetMark:
        // Returns 1 when the mark lies in the range, and 0 with the mark removed otherwise.
        state.nMark = number - state.nBase;
        if (state.nMark < state.nMinimum || state.nMark > state.nMaximum) {
            state.nMark = -1;
            InvalidateParentArea(window);
            return 0;
        }
        InvalidateParentArea(window);
        return 1;
    case kTrackSetTickFrequency:
        state.nTickFrequency = number;
        InvalidateParentArea(window);
        return 0;
    case kTrackStep:
        // Only 0 (one step down) and 1 (one step up) are acted on; any other value is ignored.
        if (number == 0 || number == 1)
            MoveTo(window, state, state.nPosition + (number == 0 ? -1 : 1));
        return 0;
    case kTrackSetMaximum: {
        // A value of the range, like every other: the base and the minimum
        // stay; a maximum below the minimum is refused.
        int maximum = number - state.nBase;
        if (maximum < state.nMinimum)
            return 0;
        // A maximum equal to the minimum is raised by one, so the range never has zero width.
        if (maximum == state.nMinimum)
            maximum = state.nMinimum + 1;
        state.nMaximum = maximum;
        Relayout(window, state);
        return 0;
    }
    case kTrackGetMaximum:
        return state.nBase + state.nMaximum;
    case kTrackNotifyMode:
        // Switches to the mode-1 notification layout whatever lParam holds; none of the commands
        // here switch back.
        state.nNotifyMode = 1;
        return 0;
    default: // 10 and above 11
        return 0;
    }
}

} // namespace

void TrackBarInitState(TrackBarState& state, int clientHeight)
{
    // Controls 22 pixels high or less get the small geometry: a smaller thumb, narrower margins
    // and a reduced hit box.
    const bool small = clientHeight <= 22;
    state.nBaseY = small ? 7 : 10;
    state.nMaximum = 1;
    state.nMinimum = 0;
    state.nPageStep = 1;
    state.nMark = 0;
    state.nTickFrequency = 1;
    state.anReduction[0] = small ? 2 : 0;
    state.anReduction[1] = small ? 3 : 0;
    state.anReduction[2] = small ? 4 : 0;
    state.nThumbWidth = small ? 8 : 14;
    state.nRightMargin = small ? 6 : 10;
    state.nLeftMargin = small ? 7 : 12;
    state.nThumbX = state.nLeftMargin;
    state.bEnabled = 1;
}

// The usable width is the client width minus the thumb and the right margin. If it is at least the
// range, each step gets width / range pixels; otherwise the smallest number of positions per pixel
// whose quotient fits the width is chosen. Example: width 100, range 30 gives 3 pixels per step
// and 10 left over; round 0 picks period 3 (30 / 3 = 10), so x = margin + 3i + i / 3, and i = 30
// lands at 100. Width 40 with range 100 gives 3 per pixel (33 pixels), 7 left, and period 14.
void TrackBarLayout(TrackBarState& state, int clientWidth)
{
    const int range = state.nMaximum - state.nMinimum;
    int width = clientWidth - state.nThumbWidth - state.nRightMargin;
    state.bCompressed = 0;
    state.nPixelsPerStep = 0;
    state.anPeriod[0] = state.anPeriod[1] = state.anPeriod[2] = 0;
    state.nRemainder = 0;
    // Narrower than thumb and margins: every position at the left margin.
    if (width <= 0 || range <= 0) {
        state.nUsableWidth = width > 0 ? width : 0;
        return;
    }
    state.nUsableWidth = width;
    int left = 0;
    if (width >= range) {
        state.nPixelsPerStep = width / range;
        left = width % range;
    } else {
        // The fewest positions per pixel that fit the range into the width.
        int perPixel = range / width;
        if (perPixel < 1)
            perPixel = 1;
        while (range / perPixel > width)
            ++perPixel;
        state.bCompressed = 1;
        state.nPixelsPerStep = perPixel;
        left = width - range / perPixel;
    }
    // Left-over pixels go one each to every n-th position, in up to three
    // rounds; none left (a width that is a multiple of the range) spreads
    // nothing, and a last single pixel is not spread.
    for (int round = 0; round < 3 && left > 1; ++round) {
        int period = range / left;
        if (period < 1)
            period = 1;
        while (range / period > left)
            ++period;
        state.anPeriod[round] = period;
        left -= range / period;
    }
    state.nRemainder = left;
}

int TrackBarPositionX(const TrackBarState& state, int position)
{
    const int i = position - state.nMinimum;
    // Positions at or below the minimum, and layouts with no usable width, all sit at the left
    // margin.
    if (i <= 0 || state.nPixelsPerStep <= 0)
        return state.nLeftMargin;
    int x = state.nLeftMargin + (state.bCompressed ? i / state.nPixelsPerStep : i * state.nPixelsPerStep);
    for (int period : state.anPeriod)
        if (period > 0)
            x += i / period;
    return x;
}

// Walks from the current position towards x until x lies between two neighbouring pixel positions,
// then takes the neighbour only if it is strictly closer; a tie keeps the position the walk
// stopped at. The cost grows with the distance walked.
int TrackBarPositionAt(const TrackBarState& state, int x)
{
    int position = Clamp(state, state.nPosition);
    if (x >= TrackBarPositionX(state, position)) {
        while (position < state.nMaximum && TrackBarPositionX(state, position + 1) <= x)
            ++position;
        if (position < state.nMaximum &&
            TrackBarPositionX(state, position + 1) - x < x - TrackBarPositionX(state, position))
            ++position;
    } else {
        while (position > state.nMinimum && TrackBarPositionX(state, position - 1) >= x)
            --position;
        if (position > state.nMinimum &&
            x - TrackBarPositionX(state, position - 1) < TrackBarPositionX(state, position) - x)
            --position;
    }
    return position;
}

TrackBarState* TrackBarStateOf(HWND window)
{
    return static_cast<TrackBarState*>(ControlState(window));
}

LRESULT CALLBACK TrackBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TrackBarState* state = TrackBarStateOf(window);
    if (message == WM_CREATE) {
        // Returning -1 from WM_CREATE makes the window creation fail when the state cannot be
        // allocated.
        state = static_cast<TrackBarState*>(CreateControlState(window, sizeof(TrackBarState)));
        if (!state)
            return -1;
        RECT client = {};
        GetClientRect(window, &client);
        TrackBarInitState(*state, client.bottom - client.top);
        TrackBarLayout(*state, client.right - client.left);
        state->nThumbX = TrackBarPositionX(*state, state->nPosition);
        AddHookUser(*state);
        return 0;
    }
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        // The timer, the capture and the hook are released before the state they depend on is
        // freed.
        KillTimer(window, kTrackRepeatTimer);
        if (state->bDragging) {
            state->bDragging = 0;
            ReleaseCapture();
        }
        RemoveHookUser(*state);
        DestroyControlState(window);
        return 0;
    case WM_USER:
        return OnCommand(window, *state, wParam, lParam);
    case WM_PAINT:
        TrackBarPaint(window, *state);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(window, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        // Dragging only follows the mouse while the left button is held; moves that land on the
        // same position do nothing.
        if (state->bDragging && (wParam & MK_LBUTTON)) {
            const int position = TrackBarPositionAt(*state, GET_X_LPARAM(lParam));
            if (position != state->nPosition)
                MoveTo(window, *state, position);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->bDragging) {
            state->bDragging = 0;
            ReleaseCapture();
            InvalidateParentArea(window);
        }
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(window, *state, wParam, lParam);
        return 0;
    case WM_KEYUP:
        if (IsArrowKey(wParam))
            OnKeyUp(window, *state, static_cast<int>(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kTrackRepeatTimer &&
            (state->nKeyState == kKeyRepeat || state->nKeyState == kKeyOtherDuringRepeat))
            StepTowards(window, *state, state->anKeyCode[1]);
        return 0;
    case WM_SETFOCUS:
        // When focus comes back after an arrow key, it is only acknowledged; the focus look is not
        // set or repainted again.
        if (state->bKeyFlag) {
            state->bKeyFlag = 0;
        } else {
            state->bFocused = 1;
            InvalidateParentArea(window);
        }
        return 0;
    case WM_KILLFOCUS:
        if (state->bKeyFlag) {
            // The dialog moved the focus on an arrow key meant for us.
            SetFocus(window);
            return 0;
        }
        KillTimer(window, kTrackRepeatTimer);
        state->nKeyState = kKeyIdle;
        if (state->bDragging) {
            state->bDragging = 0;
            ReleaseCapture();
        }
        state->bFocused = 0;
        InvalidateParentArea(window);
        return 0;
    case WM_ENABLE:
        state->bEnabled = wParam ? 1 : 0;
        InvalidateParentArea(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK TrackBarMsgFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        char name[32] = {};
        // In a dialog's or menu's modal loop, an arrow key-down aimed at a window of the track bar
        // class (compared without case, names cut at 31 characters) is sent straight to it. The
        // message is still passed on down the chain.
        if (msg && msg->message == WM_KEYDOWN && IsArrowKey(msg->wParam) && msg->hwnd &&
            GetClassNameA(msg->hwnd, name, sizeof(name)) && lstrcmpiA(name, kTrackBarClassName) == 0)
            SendMessageA(msg->hwnd, WM_KEYDOWN, msg->wParam, msg->lParam);
    }
    // The shared lock is enough to read this thread's hook handle for CallNextHookEx.
    AcquireSRWLockShared(&g_hookLock);
    const ThreadHook* entry = HookOfThread(GetCurrentThreadId());
    const HHOOK hook = entry ? entry->hook : nullptr;
    ReleaseSRWLockShared(&g_hookLock);
    return CallNextHookEx(hook, code, wParam, lParam);
}
