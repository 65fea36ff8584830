#pragma once
// Drives the driver's status-agent control library: installs, starts, checks
// and uninstalls the status agent for a driver, inline or on a worker thread
// that reports the outcome to a window by a posted message.
//
// The library is loaded from the full path that the driver value
// "SKeeperControlDll" gives (only when "SKeeperType" is 1) and stays loaded
// for the object's life. One request at a time is inside the library, in the
// whole process: an inline call or a new request waits for the one inside
// up to the bound below, and is refused (-1) when it is still inside then
// (a worker that was given up). The library is shared with the workers by
// reference: ending the object waits for a running worker only up to the
// bound, and a worker left behind still finds it until it has left.
#include "BoundedWorker.h"
#include "ObjectBase.h"
#include <windows.h>

class CSKeeperLibrary;

// Requests of RunAsync.
enum SKeeperRequest : int
{
    kSKeeperInstall = 1,         // install the agent
    kSKeeperInstallAndStart = 2, // install it, and start it when it does not run
    kSKeeperUninstall = 3,       // uninstall it
};

// How long ending the object, a new request or an inline call waits for the
// request inside the library (divided by the timing setting); a worker still
// running then is left to finish on its own.
constexpr DWORD kSKeeperWorkerWaitMs = 30000;

class CSKeeperControl : public CObjectBase
{
public:
    // Empty and not ready.
    CSKeeperControl();
    // Waits for a running worker (bounded, see above), then gives up the
    // library.
    ~CSKeeperControl() override;
    CSKeeperControl(const CSKeeperControl&) = delete;
    CSKeeperControl& operator=(const CSKeeperControl&) = delete;

    // 1 ready, 0 not. Loads the library when none is loaded yet: the printer
    // name must not be empty, the driver value "SKeeperType" must be 1 and
    // "SKeeperControlDll" must be a full path of at most 259 characters of a
    // library that exports all four functions. A library once loaded stays
    // for later calls. The driver name (at most 259 characters) is kept.
    int Initialize(LPCWSTR driver, LPCWSTR printer);
    bool IsReady() const { return m_bReady != 0; }

    // -1 not ready. Without a window or a message the request runs on the
    // caller's thread and the result is 1 (whatever the request gave; -1
    // when another request stayed inside the library). Otherwise the
    // previous worker is joined first, a worker runs the request and posts
    // message to window with wParam = type and lParam = the request's
    // result, and the result is 0 (-1 when no thread could be started or
    // another request stayed inside the library).
    int RunAsync(int type, HWND window, UINT message);

    // InstallSKeeper's result; -1 when not ready or another request stayed
    // inside the library.
    int Install();
    // CheckSKeeper's result, *state set to 0 before the library is asked;
    // -1 (state 0) as Install.
    int Check(DWORD* state);

    // The request body: 1 install (0); 2 install, then start when the check
    // succeeds with state 0 (the start's result, else 0); 3 uninstall (its
    // result); others 0. -1 as Install.
    int RunRequest(int type);

    // True while a worker is held (started and not yet joined).
    bool HasWorker() const { return m_worker.HasThread(); }

private:
    // Joins the previous worker up to the bound; the handle is closed either way.
    void JoinWorker();

    WCHAR m_szDriverName[MAX_PATH]; // empty until Initialize succeeds
    int m_bReady;
    CBoundedWorker m_worker; // the last asynchronous request's
    int m_nRequestType;      // the pending asynchronous request
    HWND m_hRequestWnd;      // not owned
    UINT m_uRequestMsg;
    CSKeeperLibrary* m_pLibrary; // one reference; null until loaded
};
