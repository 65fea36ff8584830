// The worker that its owner waits for within a bound and may give up: work
// that ends in time is joined, the bound is kept, a given-up worker keeps its
// task (buffers) and its library until its work ends, and many give-ups in a
// row leave no thread or handle behind. Every wait of the tests is bounded.
#include "BoundedWorker.h"
#include "ProcessFootprint.h"
#include "SystemCalls.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <atomic>
#include <string>

namespace {

// What happened to the tasks of a test, kept by the test.
struct Record
{
    // The worker thread updates these as well as the test thread, hence the atomics.
    std::atomic<int> runs{0};
    std::atomic<int> ended{0};
    std::atomic<int> givenUp{0};
    std::atomic<int> freed{0};
};

// Sleeps, or waits for the test's release (at most 20 s).
class CTestTask : public CWorkerTask
{
public:
    CTestTask(Record& record, HANDLE release, DWORD sleepMs = 0)
        : m_record(record), m_hRelease(release), m_dwSleep(sleepMs)
    {
    }
    // When set, Run joins this worker from the worker's own thread and stores the result in
    // bJoinedItself.
    CBoundedWorker* pJoinItself = nullptr; // the worker joins its own owner side
    bool bJoinedItself = true;

private:
    // Private, so the task goes only through its last Release, and that is counted in freed.
    ~CTestTask() override { ++m_record.freed; }
    void Run() override
    {
        ++m_record.runs;
        if (pJoinItself)
            bJoinedItself = pJoinItself->Join(3000, WorkerWait::Plain);
        if (m_hRelease)
            WaitForSingleObject(m_hRelease, 20000);
        else
            Sleep(m_dwSleep);
        ++m_record.ended;
    }
    // Counted when the owner gives up a worker that may still be running.
    void OnGivenUp() override { ++m_record.givenUp; }

    Record& m_record;
    HANDLE m_hRelease;
    DWORD m_dwSleep;
};

class BoundedWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The divisor scales every bound given to Join: 3000 becomes 300 ms, which the limits at
        // 515 and 516 check.
        SystemCalls().waitDivisor = 10; // a bound of 3000 waits 300 ms
        m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, m_release);
    }
    void TearDown() override
    {
        // Setting the event first lets any given-up task still waiting on it end before the handle
        // is closed.
        SetEvent(m_release);
        CloseHandle(m_release);
        RestoreSystemCalls();
    }

    HANDLE m_release = nullptr;
};

// Starts a new task on the worker, which holds it from then on with its
// thread.
bool StartTask(CBoundedWorker& worker, Record& record, HANDLE release, DWORD sleepMs = 0)
{
    // Release drops the creator's reference; the worker keeps the task alive through its own,
    // until the thread is done with it.
    CTestTask* task = new CTestTask(record, release, sleepMs);
    const bool started = worker.Start(task);
    task->Release();
    return started;
}

// Counts the threads of this process in a Toolhelp snapshot. Returns -1 when the snapshot cannot
// be taken.
int ThreadsOfThisProcess()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    CloseHandle(snapshot);
    return count;
}

TEST_F(BoundedWorkerTest, WorkThatEndsInTimeIsNotGivenUp)
{
    Record record;
    CTestTask* task = new CTestTask(record, nullptr, 20);
    CBoundedWorker worker;
    ASSERT_TRUE(worker.Start(task));
    EXPECT_FALSE(worker.Start(task)) << "one worker at a time";
    EXPECT_TRUE(worker.HasThread());
    EXPECT_EQ(task, worker.Task());
    // From here on only the worker's reference keeps the task alive, so freed becomes 1 no sooner
    // than Join.
    task->Release();
    EXPECT_TRUE(worker.Join(3000, WorkerWait::Plain));
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(nullptr, worker.Task());
    EXPECT_EQ(1, record.ended.load());
    EXPECT_EQ(0, record.givenUp.load());
    EXPECT_EQ(1, record.freed.load()) << "the task went with the last reference";
    EXPECT_TRUE(worker.Join(3000, WorkerWait::Plain)) << "nothing left to wait for";
}

TEST_F(BoundedWorkerTest, TheBoundIsKeptAndTheWorkerFinishesOnItsOwn)
{
    // Both wait modes must keep the same scaled bound and give up in the same way.
    for (WorkerWait how : {WorkerWait::Plain, WorkerWait::HandlingSentMessages}) {
        SCOPED_TRACE(how == WorkerWait::Plain ? "plain" : "handling sent messages");
        ResetEvent(m_release);
        Record record;
        CBoundedWorker worker;
        ASSERT_TRUE(StartTask(worker, record, m_release));
        const DWORD start = GetTickCount();
        EXPECT_FALSE(worker.Join(3000, how)) << "given up";
        const DWORD waited = GetTickCount() - start;
        EXPECT_GE(waited, 250u);
        EXPECT_LT(waited, 2000u) << "the bound is the scaled one";
        EXPECT_FALSE(worker.HasThread());
        EXPECT_EQ(1, record.givenUp.load());
        EXPECT_EQ(0, record.ended.load());
        EXPECT_EQ(0, record.freed.load()) << "the given-up worker keeps its task";
        SetEvent(m_release);
        // The task is freed on the worker thread after its work ends, so the test polls for it.
        EXPECT_TRUE(WaitUntil([&] { return record.freed == 1; }, 5000)) << "freed when its work ended";
        EXPECT_EQ(1, record.ended.load());
    }
}

TEST_F(BoundedWorkerTest, LettingGoTellsOnlyAWorkerThatMayStillRun)
{
    Record record;
    {
        CBoundedWorker worker;
        ASSERT_TRUE(StartTask(worker, record, m_release));
    } // let go by the destructor, without waiting
    EXPECT_EQ(1, record.givenUp.load());
    EXPECT_EQ(0, record.freed.load());
    SetEvent(m_release);
    ASSERT_TRUE(WaitUntil([&] { return record.freed == 1; }, 5000));

    CBoundedWorker worker;
    ASSERT_TRUE(StartTask(worker, record, m_release));
    // The record is shared with the first round, so 2 means that this task has ended. The short
    // sleep lets the thread leave Run, so LetGo finds it ended and givenUp stays at the first
    // round's 1.
    ASSERT_TRUE(WaitUntil([&] { return record.ended == 2; }, 5000));
    Sleep(50);
    worker.LetGo();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(1, record.givenUp.load()) << "an ended worker is not told";
    EXPECT_TRUE(WaitUntil([&] { return record.freed == 2; }, 5000));
}

TEST_F(BoundedWorkerTest, AWorkerNeverWaitsForItself)
{
    Record record;
    CTestTask* task = new CTestTask(record, nullptr, 0);
    CBoundedWorker worker;
    task->pJoinItself = &worker;
    // An extra reference keeps the task readable after the worker has released it.
    task->AddRef(); // the test reads the task after the worker
    ASSERT_TRUE(worker.Start(task));
    ASSERT_TRUE(WaitUntil([&] { return record.ended == 1; }, 5000));
    // Join called from the worker's own thread returns false instead of waiting for itself, and it
    // does not count as a give-up.
    EXPECT_FALSE(task->bJoinedItself);
    EXPECT_EQ(0, record.givenUp.load());
    EXPECT_TRUE(worker.Join(3000, WorkerWait::Plain)) << "the owner joins it";
    // One Release for the creation reference and one for the AddRef at 555; only then is the task
    // freed.
    task->Release();
    task->Release();
    EXPECT_EQ(1, record.freed.load());
}

TEST_F(BoundedWorkerTest, AGivenUpWorkerKeepsItsLibraryAndBufferUntilItsWorkEnds)
{
    WCHAR path[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, path, MAX_PATH));
    std::wstring library(path);
    library = library.substr(0, library.rfind(L'\\') + 1) + L"BoundedWorkerProbe.dll";
    // The probe library is expected beside the test executable.
    const HMODULE probe = LoadLibraryW(library.c_str());
    ASSERT_NE(nullptr, probe);
    using StartProbe = int(__cdecl*)(HANDLE, DWORD, volatile LONG*, volatile LONG*);
    // GetProcAddress returns a generic function pointer; it is cast first to void(*)() and then to
    // the probe's own signature.
    const auto start =
        reinterpret_cast<StartProbe>(reinterpret_cast<void (*)()>(GetProcAddress(probe, "StartProbeWorker")));
    ASSERT_NE(nullptr, start);
    volatile LONG whole = -1;
    volatile LONG freed = 0;
    // The bound of 100 is scaled down to 10 ms, and the probe waits for the release, which is not
    // set yet, so the worker is given up and the probe returns 1.
    EXPECT_EQ(1, start(m_release, 100, &whole, &freed)) << "given up after its bound";
    FreeLibrary(probe);
    // The test's FreeLibrary does not unload the module, because the given-up worker still holds
    // its library.
    EXPECT_EQ(probe, GetModuleHandleW(library.c_str())) << "the given-up worker keeps its library";
    EXPECT_EQ(0, freed) << "and its task";
    SetEvent(m_release);
    // The probe's task destructor sets freed, and the module goes after that, once the work has
    // ended.
    EXPECT_TRUE(WaitUntil([&] { return freed == 1 && !GetModuleHandleW(library.c_str()); }, 5000))
        << "both go when its work ends";
    EXPECT_EQ(1, whole) << "its buffer was whole to the end of the work";
}

TEST_F(BoundedWorkerTest, ManyGiveUpsInARowLeaveNoThreadOrHandle)
{
    // One round first, so that what the first thread start makes once is there.
    {
        Record record;
        CBoundedWorker worker;
        ASSERT_TRUE(StartTask(worker, record, nullptr, 0));
        ASSERT_TRUE(worker.Join(3000, WorkerWait::Plain));
    }
    // The thread count and handle footprint are taken after the warm-up round, so only the fifty
    // rounds below are measured.
    const int threadsBefore = ThreadsOfThisProcess();
    ASSERT_GT(threadsBefore, 0);
    const ProcessFootprint before = ProcessFootprint::Take();

    const int kRounds = 50;
    Record record;
    for (int i = 0; i < kRounds; ++i) {
        CBoundedWorker worker;
        ASSERT_TRUE(StartTask(worker, record, m_release));
        // Every task blocks on the unset release, so each Join gives up after its scaled 10 ms and
        // the worker's destructor does not wait either.
        ASSERT_FALSE(worker.Join(100, WorkerWait::HandlingSentMessages));
    }
    EXPECT_EQ(kRounds, record.givenUp.load());
    // All fifty tasks are still blocked at this point, so at least fifty more threads exist.
    EXPECT_GE(ThreadsOfThisProcess() - threadsBefore, kRounds) << "every given-up worker still runs";
    SetEvent(m_release);
    EXPECT_TRUE(WaitUntil([&] { return record.freed == kRounds; }, 10000)) << "every task freed";
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() == threadsBefore; }, 10000))
        << ThreadsOfThisProcess() - threadsBefore << " threads left";
    const ProcessFootprint after = ProcessFootprint::Take();
    EXPECT_EQ(before.nextHandle, after.nextHandle) << "no handle left";
}

} // namespace
