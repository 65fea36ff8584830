#pragma once
// The track-bar control ("TVTrackBarLIB"): a horizontal slider with a
// grooved channel, optional ticks, a mark and a five-sided thumb, driven by
// WM_USER commands (wParam the command, lParam its value) and reporting each
// move to its parent with WM_HSCROLL. Registered by RegisterControlClasses
// (ControlLibrary.h); a template that places one gets the range 0 to 1.
//
// Dialog boxes keep the arrow keys for their own navigation, so the track
// bars of a thread share one message-filter hook that forwards an arrow key
// to the track bar it was meant for (once, however many track bars there
// are), and a track bar handling an arrow key takes the focus back when the
// dialog moves it away.
#include <windows.h>

// WM_USER commands.
enum TrackBarCommand
{
    kTrackSetRange = 0, // minimum in the low word, maximum in the high word
    kTrackSetPageStep = 1,
    kTrackSetPosition = 2, // a value of the range; outside it: the minimum
    kTrackGetPosition = 3, // result: the value
    kTrackSetTicks = 4,    // 0 / 1
    kTrackSetMark = 5,     // result 1 when the value lies in the range
    kTrackSetTickFrequency = 6,
    kTrackStep = 7,       // 0: one towards the minimum, 1: towards the maximum
    kTrackSetMaximum = 8, // a value; the minimum stays
    kTrackGetMaximum = 9, // result: the largest value
    kTrackNothing = 10,
    kTrackNotifyMode = 11, // WM_HSCROLL as MAKEWPARAM(value, 8), the window
};

// Timer of the auto-repeat of a held arrow key.
constexpr UINT_PTR kTrackRepeatTimer = 99;
constexpr UINT kTrackRepeatPeriod = 100;

struct TrackBarState
{
    int nThumbX;  // pixel of the thumb's centre
    int nBaseY;   // the channel's line
    int nMaximum; // positions run from the minimum (0) to here
    int nMinimum;
    int nPageStep;
    int bTicks;
    int bFocused;
    int bDragging;
    int nMark; // marked position, -1 = none
    int nTickFrequency;
    int nBase;          // value of position 0
    int bKeyFlag;       // an arrow key is being handled
    HHOOK hHook;        // the thread's shared message-filter hook, not owned
    int nUsableWidth;   // client width less thumb width and right margin
    int nPixelsPerStep; // compressed: positions per pixel
    int anReduction[3]; // thumb size reductions (small layout)
    int nThumbWidth;
    int nRightMargin;
    int nLeftMargin;
    int nPosition;
    int nPreviousPosition;
    int anPeriod[3]; // every n-th position gets an extra pixel (0: none)
    int nRemainder;  // left-over pixels not spread
    int bEnabled;
    int nKeyState;    // a TrackKeyState
    int anKeyCode[2]; // the key held, the key the repeat moves towards
    int bCompressed;  // more positions than pixels
    int nNotifyMode;
};

enum TrackKeyState
{
    kKeyIdle = 0,
    kKeyDown = 1,
    kKeyRepeat = 2,
    kKeyOtherDuringRepeat = 3,
};

// Initial state for a client of that height: range 0 to 1 at position 0,
// the small layout up to 22 pixels.
void TrackBarInitState(TrackBarState& state, int clientHeight);
// Pixels per step and the spreading of left-over pixels for the client
// width and the range; a client narrower than thumb and margins puts every
// position at the left margin.
void TrackBarLayout(TrackBarState& state, int clientWidth);
// Pixel of a position's thumb centre.
int TrackBarPositionX(const TrackBarState& state, int position);
// The position nearest to pixel x, searched from the current position and
// bounded by minimum and maximum.
int TrackBarPositionAt(const TrackBarState& state, int x);

// The window's state (null before WM_CREATE or after WM_DESTROY).
TrackBarState* TrackBarStateOf(HWND window);

LRESULT CALLBACK TrackBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The thread's message-filter hook: an arrow key for a track bar is sent to
// it, then every message goes on down the chain.
LRESULT CALLBACK TrackBarMsgFilterHook(int code, WPARAM wParam, LPARAM lParam);
