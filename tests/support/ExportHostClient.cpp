/*
 * Starts the host program that sits beside the tests and collects its exit code; CMutexPeer also
 * drives it as a mutex holder. Each CMutexPeer makes two manual-reset events whose names are
 * unique to this process and peer, and starts the host with /hold and those names. It then waits
 * for the ready event or the host's end, and signals release and waits for the exit. After the
 * first Release the process handle is null, so later calls, including the destructor's, return the
 * stored exit code.
 */
#include "ExportHostClient.h"
#include "DriverFixture.h"
#include "TestProcess.h"

namespace {

// Numbers the peers so that their event names differ; the interlocked increment keeps the numbers
// unique when peers are made on several threads.
LONG g_holders = 0;

std::wstring EventName(const wchar_t* kind, LONG number)
{
    // Example: kind "Ready", process 1234, number 2 gives IkwExportHostReady1234_2.
    return L"IkwExportHost" + std::wstring(kind) + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(number);
}

} // namespace

std::wstring ExportHostPath()
{
    return CDriverFixture::ProgramDir() + L"\\ExportHost.exe";
}

std::wstring MonitorLibraryPath()
{
    // The pointer size picks the library build that matches this process: 8 bytes picks the 64-bit
    // one.
    return CDriverFixture::ProgramDir() + (sizeof(void*) == 8 ? L"\\ikwmon64.dll" : L"\\ikwmon32.dll");
}

HANDLE StartExportHost(const std::wstring& program, const std::wstring& arguments)
{
    // The quoted program path is the first argument, so the host sees its own path as argv[0] and
    // its arguments from argv[1] on.
    return StartTestProcess(program.c_str(), L"\"" + program + L"\" " + arguments);
}

int WaitForExportHost(HANDLE process, DWORD timeoutMs)
{
    if (!process)
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    // On a timeout the host is ended with exit code -1 and waited for up to 10 s more. The caller
    // then gets -1.
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        // A host that hangs must not outlive the test that started it.
        TerminateProcess(process, code);
        WaitForSingleObject(process, 10000);
    } else if (!GetExitCodeProcess(process, &code)) {
        code = static_cast<DWORD>(-1);
    }
    CloseHandle(process);
    return static_cast<int>(code);
}

CMutexPeer::CMutexPeer(const std::wstring& mutexName, bool abandon) : m_abandon(abandon)
{
    const LONG number = InterlockedIncrement(&g_holders);
    const std::wstring ready = EventName(L"Ready", number);
    const std::wstring release = EventName(L"Release", number);
    m_ready = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
    m_release = CreateEventW(nullptr, TRUE, FALSE, release.c_str());
    m_process = StartExportHost(ExportHostPath(), L"/hold \"" + mutexName + L"\" " + ready + L" " + release +
                                                      (abandon ? L" abandon" : L""));
}

CMutexPeer::~CMutexPeer()
{
    Release();
    if (m_ready)
        CloseHandle(m_ready);
    if (m_release)
        CloseHandle(m_release);
}

bool CMutexPeer::WaitOwned()
{
    if (!m_process || !m_ready)
        return false;
    const HANDLE both[] = {m_ready, m_process};
    // Only the ready event gives WAIT_OBJECT_0. If the host ends first (WAIT_OBJECT_0 + 1), it
    // could not own the mutex.
    if (WaitForMultipleObjects(2, both, FALSE, 10000) != WAIT_OBJECT_0)
        return false;
    if (!m_abandon)
        return true;
    // With abandon, the host exits right after it signals ready. Release waits for that exit and
    // checks that its code is 0.
    return Release() == 0;
}

int CMutexPeer::Release()
{
    if (!m_process)
        return m_exitCode;
    if (m_release)
        SetEvent(m_release);
    m_exitCode = WaitForExportHost(m_process, 10000);
    m_process = nullptr;
    return m_exitCode;
}
