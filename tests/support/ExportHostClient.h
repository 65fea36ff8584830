#pragma once
// The export tests' driver-side host program (ExportHost.exe, beside the
// test program; see ExportHost.cpp): a second process that calls an export
// of ikwmon, or owns a named mutex while a test runs.
#include <windows.h>
#include <string>

// Exit code of the host when the library or the export is missing.
constexpr int kExportHostMissing = -100;
// Exit codes of its polling threads (/poll): a result outside the export's
// codes (or a thread that did not end), or the last run alone read no status.
constexpr int kPollHostOddResult = 1;
constexpr int kPollHostLastRunFailed = 2;
// Exit code of a host without dialogs (/nodialogs) whose export asked for none.
constexpr int kExportHostNoDialog = -101;

// ExportHost.exe beside the test program, and the monitor library there.
std::wstring ExportHostPath();
std::wstring MonitorLibraryPath();

// Starts program (a copy of the host) with the arguments; the process
// handle (the caller closes it), null when it did not start.
HANDLE StartExportHost(const std::wstring& program, const std::wstring& arguments);
// The exit code of a started host, waited for at most timeoutMs; -1 when it
// did not end by then (then it is ended). Closes the handle.
int WaitForExportHost(HANDLE process, DWORD timeoutMs);

// A second process that owns a named mutex, as another caller of an export
// would while it runs.
class CMutexPeer
{
public:
    // abandon: the holder ends as soon as it owns the mutex, without
    // releasing it.
    explicit CMutexPeer(const std::wstring& mutexName, bool abandon = false);
    // Release() and the holder's end.
    ~CMutexPeer();
    CMutexPeer(const CMutexPeer&) = delete;
    CMutexPeer& operator=(const CMutexPeer&) = delete;

    // Waits (10 s at most) until the holder owns the mutex (and, with
    // abandon, has ended); false when it did not get there.
    bool WaitOwned();
    // Lets the holder release the mutex and end; its exit code (0: it had
    // owned the mutex), -1 when it did not end within 10 s.
    int Release();

private:
    HANDLE m_process = nullptr; // owned
    HANDLE m_ready = nullptr;   // owned
    HANDLE m_release = nullptr; // owned
    bool m_abandon;
    int m_exitCode = -1;
};
