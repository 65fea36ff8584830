/*
 * Provides a progress meter whose print job is held in a chosen wait state, so tests can drive the
 * job-wait check against it. Start swaps the spooler's GetJobW for JobExists, writes a scenario
 * through m_sim, creates and initializes a CProgressMeter on job 0x21 and pumps this thread's
 * messages until the meter reports the state. EndJob rewrites the scenario so that the job is
 * gone. The destructor ends the meter before it puts the real GetJobW back.
 */
#include "WaitingMeter.h"
#include "SystemCalls.h"

namespace {

// The spooler has job 0x21 (Wine's keeps none).
BOOL WINAPI JobExists(HANDLE, DWORD jobId, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    // A size query for an existing job fails with ERROR_INSUFFICIENT_BUFFER and a needed size. Any
    // other id fails as an invalid parameter, so only job 0x21 reads as present.
    const bool exists = jobId == 0x21;
    *needed = exists ? 120 : 0;
    SetLastError(exists ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
}

std::string Scenario(DWORD waitFlags, bool gone)
{
    char flags[32];
    // The flags are written in hex. For example, waitFlags 1 gives the last line "info 7 203 dword
    // 0x1".
    snprintf(flags, sizeof(flags), "0x%lx", static_cast<unsigned long>(waitFlags));
    return std::string("job 7 0x21") + (gone ? " gone" : "") +
           "\ncurrent 7\ninfo 7 23 text \"Report\"\ninfo 7 21 word 1 2 3\n"
           "info 7 101 dword 0\ninfo 7 102 dword 1 2\ninfo 7 103 dword 3 4\n"
           "info 7 203 dword " +
           flags + "\n";
}

// Runs the thread's messages until the condition holds (10 s at most).
template <class Condition>
bool WaitUntil(Condition condition)
{
    // The tick difference is unsigned, so it stays correct when GetTickCount wraps past zero.
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > 10000)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The quit is posted again so that the caller's own message loop still sees it.
                // The condition is checked once more before giving up.
                PostQuitMessage(static_cast<int>(message.wParam));
                return condition();
            }
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    return true;
}

} // namespace

CWaitingMeter::CWaitingMeter(const std::wstring& simName) : m_sim(CSimControl::ForThisProcess(kPgSimFile, simName)) {}

CWaitingMeter::~CWaitingMeter()
{
    m_meter.reset();
    // The meter is reset first, so none of its workers is still running when the real spooler call
    // comes back.
    SystemCalls().pfnGetJobW = ::GetJobW;
}

bool CWaitingMeter::Start(const std::wstring& printer, DWORD waitFlags, HWND notice)
{
    // The old meter first: its end stops every worker of the process.
    m_meter.reset();
    // GetJobW is replaced before the meter exists, so the meter's first query already sees job
    // 0x21.
    SystemCalls().pfnGetJobW = JobExists;
    if (!m_sim.SetScenario(Scenario(waitFlags, false)))
        return false;
    m_meter.reset(new CProgressMeter);
    if (m_meter->Initialize(printer.c_str(), L"FILE:") != 1)
        return false;
    if (m_meter->AddPMJob(0x21, 1) != 1)
        return false;
    CProgressMeter* meter = m_meter.get();
    PMJobInfo info;
    // A nonzero flag set waits for a wait reason to be reported. Zero waits until job status can
    // be read at all.
    const bool started = waitFlags ? WaitUntil([meter] { return meter->GetWaitReason(nullptr) != FALSE; })
                                   : WaitUntil([meter, &info] { return meter->GetJobStatus(&info) != FALSE; });
    // Only now: the wait reason's own notice went to no window.
    m_meter->SetInfo(1, reinterpret_cast<ULONG_PTR>(notice));
    return started;
}

void CWaitingMeter::EndJob()
{
    m_sim.UpdateScenario(Scenario(0, true));
}

HWND CWaitingMeter::NoticeWindow()
{
    ULONG_PTR window = 0;
    if (m_meter)
        m_meter->GetInfo(1, &window);
    // With no meter the result stays 0, which is a null HWND.
    return reinterpret_cast<HWND>(window);
}
