// Workers that their owners can always end: a normal end, an end that gives
// up a worker blocked outside (which then never touches its owner again),
// messages sent to the owner's thread while it waits, and an end called by
// the worker itself.
#include "WorkerThread.h"
#include "ResultWindow.h"
#include "SystemCalls.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace {

struct Owner
{
    CWorkerThread worker;
    std::atomic<int> steps{0};
    std::atomic<bool>* blockedCallDone = nullptr; // kept by the test, not the owner
    DWORD blockFor = 0;
    HANDLE release = nullptr; // when set, ends the blocking call (else blockFor does)
    DWORD threadId = 0;       // the worker's, once it is in its blocking call
    HWND window = nullptr;
    HANDLE inside = nullptr; // set when the worker is in its blocking call
    bool stopOwnThread = false;
    bool ownStopResult = true;
};

class WorkerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { SystemCalls().waitDivisor = 10; } // the end waits 300 ms
    void TearDown() override { RestoreSystemCalls(); }
};

// Steps until stopped, one per 10 ms, each under the lock.
void Stepping(void* p)
{
    Owner& owner = *static_cast<Owner*>(p);
    CWorkerLink* link = owner.worker.Link();
    while (!link->WaitForStop(10))
        ++owner.steps;
}

TEST_F(WorkerThreadTest, StartsStepsAndEnds)
{
    Owner owner;
    ASSERT_TRUE(owner.worker.Start(Stepping, &owner, false));
    EXPECT_FALSE(owner.worker.Start(Stepping, &owner, false)) << "one worker at a time";
    EXPECT_TRUE(owner.worker.HasThread());
    EXPECT_TRUE(WaitUntil([&] { return owner.steps >= 3; })) << "the worker stepped";
    EXPECT_TRUE(owner.worker.Stop(true));
    EXPECT_FALSE(owner.worker.HasThread());
    EXPECT_EQ(nullptr, owner.worker.Link());
    const int steps = owner.steps;
    Sleep(50);
    EXPECT_EQ(steps, owner.steps.load());
    EXPECT_TRUE(owner.worker.Stop(true)) << "nothing left to end";
}

// One blocking call with the lock given back, then one more step.
void BlockOnce(void* p)
{
    Owner& owner = *static_cast<Owner*>(p);
    CWorkerLink* link = owner.worker.Link();
    const DWORD blockFor = owner.blockFor;
    const HANDLE release = owner.release;
    const HANDLE inside = owner.inside;
    std::atomic<bool>* done = owner.blockedCallDone;
    owner.threadId = GetCurrentThreadId();
    link->Unlocked([&] {
        SetEvent(inside);
        if (release)
            WaitForSingleObject(release, blockFor);
        else
            Sleep(blockFor);
        *done = true;
        return 0;
    });
    ++owner.steps; // never reached when the owner gave the worker up
}

TEST_F(WorkerThreadTest, AWorkerBlockedOutsideIsGivenUpAndItsOwnerMayGo)
{
    std::atomic<bool> done{false};
    const HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The blocked call comes back when the test lets it (10 s at most), so
    // the end's bound cannot race it.
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Owner* owner = new Owner;
    owner->blockFor = 10000;
    owner->release = release;
    owner->inside = inside;
    owner->blockedCallDone = &done;
    ASSERT_TRUE(owner->worker.Start(BlockOnce, owner, false));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside, 5000));
    const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, owner->threadId);
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(owner->worker.Stop(true)) << "given up after its bound";
    EXPECT_FALSE(done) << "the end did not wait for the blocked call";
    // The owner goes while the worker is still out; its memory is filled
    // again, so a worker that came back to it would step on a live object.
    delete owner;
    std::unique_ptr<Owner> other(new Owner);
    SetEvent(release);
    // The worker's thread has ended: whatever it did after its call is done.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    EXPECT_TRUE(done);
    EXPECT_EQ(0, other->steps.load());
    CloseHandle(thread);
    CloseHandle(release);
    CloseHandle(inside);
}

TEST_F(WorkerThreadTest, AGivenUpWorkerDoesNoFurtherStep)
{
    std::atomic<bool> done{false};
    Owner owner;
    owner.blockFor = 10000;
    owner.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    owner.inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    owner.blockedCallDone = &done;
    ASSERT_TRUE(owner.worker.Start(BlockOnce, &owner, false));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner.inside, 5000));
    const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, owner.threadId);
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(owner.worker.Stop(true));
    SetEvent(owner.release);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "the worker's thread ended";
    EXPECT_TRUE(done);
    EXPECT_EQ(0, owner.steps.load()) << "after its blocked call it left at once";
    CloseHandle(thread);
    CloseHandle(owner.release);
    CloseHandle(owner.inside);
}

// Sends a message to the owner's window with the lock given back.
void SendToOwner(void* p)
{
    Owner& owner = *static_cast<Owner*>(p);
    CWorkerLink* link = owner.worker.Link();
    const HWND window = owner.window;
    const HANDLE inside = owner.inside;
    link->WaitForStop(30000);
    const LRESULT sent = link->Unlocked([&] {
        SetEvent(inside);
        return SendMessageW(window, WM_APP + 1, 7, 0);
    });
    if (sent == 0)
        ++owner.steps;
}

TEST_F(WorkerThreadTest, MessagesSentToTheOwnerAreHandledWhileItWaits)
{
    CResultWindow window(WM_APP + 1, WM_APP + 1);
    Owner owner;
    owner.window = window.Handle();
    owner.inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(owner.worker.Start(SendToOwner, &owner, false));
    // The worker sends only once the end is asked for, while the owner waits.
    EXPECT_TRUE(owner.worker.Stop(true)) << "the worker's message was handled, so it ended in time";
    ASSERT_EQ(1u, window.Messages().size());
    EXPECT_TRUE(window.Messages()[0].sent);
    EXPECT_EQ(7u, window.Messages()[0].wParam);
    EXPECT_EQ(1, owner.steps.load());
    CloseHandle(owner.inside);
}

void StopItself(void* p)
{
    Owner& owner = *static_cast<Owner*>(p);
    owner.ownStopResult = owner.worker.Stop(true);
    owner.stopOwnThread = owner.worker.Link() != nullptr && owner.worker.Link()->StopRequested();
}

TEST_F(WorkerThreadTest, AnEndCalledOnTheWorkerOnlyAsks)
{
    Owner owner;
    ASSERT_TRUE(owner.worker.Start(StopItself, &owner, false));
    ASSERT_TRUE(WaitUntil([&] { return owner.worker.Link() && owner.worker.Link()->StopRequested(); }))
        << "the worker asked for its own end";
    EXPECT_TRUE(owner.worker.Stop(true)) << "the owner joins the worker that ended itself";
    EXPECT_FALSE(owner.ownStopResult) << "no wait on its own thread";
    EXPECT_TRUE(owner.stopOwnThread);
}

} // namespace
