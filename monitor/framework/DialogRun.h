#pragma once
// The dialogs that each thread runs, one inside the other, and how their
// loops learn that they must end.
//
// A thread holds one pending quit, carrying the last code posted: two ends
// posted before a loop reads them arrive as one, and a loop cannot tell
// whose end it got. So no dialog ends by a quit: each running dialog has a
// run here with an end of its own, and its loop leaves when its run has
// ended. WM_QUIT is left to the thread's real end.
//
// - A dialog that ends itself ends its run with its code. Every run inside
//   it on its thread (started later, still running) ends from outside with
//   that code: a modeless loop leaves at its next look, a modal dialog (the
//   system's dialog-box loop) is given EndDialog with the code. A dialog
//   around it keeps running.
// - The thread's quit (WM_QUIT taken off the queue by a loop) ends every run
//   of the thread from outside with the quit's code. The loop that took it
//   posts it again after itself, so the loops outside and the thread's own
//   loop see it too.
// - The first end of a run stands; later ends change nothing.
// - A run that starts while a run around it has ended is ended from outside
//   at once (a handler that goes on after its window's end shows nothing).
//   So is one that starts while the thread's quit is pending (a loop passed
//   it on, or the thread was handed it): the thread is ending, no dialog of
//   it is made, and the quit stays for the loops outside and the thread.
// - An end posts WM_NULL to the dialog's window: a loop that waits in
//   GetMessage while a message sent from another thread (WM_ENDSESSION,
//   WM_POWERBROADCAST) ends its dialog wakes at once, without relying on
//   what EndDialog posts.
//
// All of it happens on the dialog's own thread; the list of all threads'
// runs has a lock of its own.
#include <windows.h>

class CDialogBase;

class CDialogRun
{
public:
    // Enters the calling thread's runs as the innermost one. modal: the
    // system's dialog-box loop runs the dialog (not owned).
    CDialogRun(CDialogBase* dialog, bool modal);
    // Leaves the runs.
    ~CDialogRun();
    CDialogRun(const CDialogRun&) = delete;
    CDialogRun& operator=(const CDialogRun&) = delete;

    // The dialog ends itself with code; the runs inside it end from outside.
    void End(int code);
    // The thread's quit with code reached a loop of the calling thread.
    static void EndThread(int code);
    // Whether the calling thread's quit waits in its queue (it stays there),
    // with its code. The look handles messages sent to the thread.
    static bool QuitPending(int& code);
    // After the dialog's WM_INITDIALOG: a modal dialog whose run has ended
    // meanwhile is ended (it had no window to end before).
    void WindowMade(HWND window);

    bool HasEnded() const;
    bool EndedFromOutside() const;
    // The code of the end (its own or the one from outside); 0 before.
    int Code() const;

private:
    // Marks the runs of this thread after first (all when first is null)
    // that have not ended as ended from outside, then ends their dialogs.
    static void EndRunsInside(const CDialogRun* first, int code);

    CDialogBase* m_pDialog; // not owned
    bool m_bModal;
    DWORD m_dwThread;
    bool m_bEnded = false;
    bool m_bFromOutside = false;
    int m_nCode = 0;
    CDialogRun* m_pPrevious = nullptr; // the list of all threads' runs
    CDialogRun* m_pNext = nullptr;
};
