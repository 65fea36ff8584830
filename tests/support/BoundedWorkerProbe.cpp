// A library that starts a worker of its own and gives it up (BoundedWorkerTest):
// the worker must keep this library loaded, and its buffer alive, until its
// work ends, whatever the host frees meanwhile.
#include "BoundedWorker.h"
#include <cstring>
#include <new>

namespace {

constexpr size_t kBufferBytes = 4096;
constexpr unsigned char kPattern = 0x5A;

// Waits for the host's release, then reports whether its buffer is still
// whole; the report comes from its destructor, after the work.
class CProbeTask : public CWorkerTask
{
public:
    CProbeTask(HANDLE release, volatile LONG* bufferWhole, volatile LONG* freed)
        : m_hRelease(release), m_pBufferWhole(bufferWhole), m_pFreed(freed)
    {
        std::memset(m_buffer, kPattern, sizeof(m_buffer));
    }

private:
    ~CProbeTask() override { InterlockedExchange(m_pFreed, 1); }
    void Run() override
    {
        // Bounded, so that a probe whose test has gone does not stay.
        WaitForSingleObject(m_hRelease, 60000);
        bool whole = true;
        for (unsigned char byte : m_buffer)
            whole = whole && byte == kPattern;
        InterlockedExchange(m_pBufferWhole, whole ? 1 : 0);
    }

    HANDLE m_hRelease; // the host's
    volatile LONG* m_pBufferWhole;
    volatile LONG* m_pFreed;
    unsigned char m_buffer[kBufferBytes];
};

} // namespace

// Starts the probe's worker and waits for it up to boundMs: 1 when it was
// given up, 0 when it ended in time, -1 when it could not start.
extern "C" __declspec(dllexport) int StartProbeWorker(HANDLE release, DWORD boundMs, volatile LONG* bufferWhole,
                                                      volatile LONG* freed)
{
    CProbeTask* task = new (std::nothrow) CProbeTask(release, bufferWhole, freed);
    if (!task)
        return -1;
    CBoundedWorker worker;
    const bool started = worker.Start(task);
    task->Release();
    if (!started)
        return -1;
    return worker.Join(boundMs, WorkerWait::Plain) ? 0 : 1;
}
