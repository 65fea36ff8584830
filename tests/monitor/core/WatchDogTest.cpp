// The watchdog with its periods shortened through the timing setting: its
// emergency procedure after a period without a kick, never with kicks, at
// once when another process sets its named event, a period change that only
// restarts the wait, a prompt shutdown (also while the procedure needs the
// owner's thread or hangs), and the sleeping mode without an event.
#include "WatchDog.h"
#include "DriverFixture.h"
#include "NamedObject.h"
#include "ResultWindow.h"
#include "SystemCalls.h"
#include "TestProcess.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>

namespace {

// What the emergency procedures saw; reset by each test.
std::atomic<int> g_fires{0};
DWORD g_firstFire = 0;
HWND g_owner = nullptr;
HANDLE g_inside = nullptr;
std::atomic<bool> g_hungDone{false};
std::atomic<DWORD> g_hungThread{0}; // the thread that called HangForAWhile

// The contexts the procedure was called with, by the watchdog that called it.
std::atomic<int> g_contextFires[2];

void CountContext(void* context)
{
    ++g_contextFires[*static_cast<const int*>(context)];
}

void CountFire(void*)
{
    if (g_fires++ == 0)
        g_firstFire = GetTickCount();
}

// Hands its work to the owner's window by SendMessage, as a procedure that
// updates a window directly would.
void SendToOwner(void*)
{
    SetEvent(g_inside);
    SendMessageW(g_owner, WM_APP + 2, 0, 0);
    ++g_fires;
}

void HangForAWhile(void*)
{
    ++g_fires;
    g_hungThread = GetCurrentThreadId();
    SetEvent(g_inside);
    Sleep(1500);
    g_hungDone = true;
}

// Runs set-named-event.exe in a second process; its exit code (-1 when it
// did not run).
int SetEventFromAnotherProcess(const std::wstring& name)
{
    std::wstring command = L"\"" + CDriverFixture::ProgramDir() + L"\\set-named-event.exe\" \"" + name + L"\"";
    const HANDLE process = StartTestProcess(nullptr, command);
    if (!process)
        return -1;
    WaitForSingleObject(process, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return static_cast<int>(code);
}

class WatchDogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One second of the watchdog is 10 ms: 45 s are 450 ms.
        SystemCalls().waitDivisor = 100;
        g_fires = 0;
        g_firstFire = 0;
        g_hungDone = false;
        g_inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        CloseHandle(g_inside);
        RestoreSystemCalls();
    }
    // A name of this test program's own.
    static std::wstring Name(const wchar_t* suffix)
    {
        return L"WatchDogTest " + std::to_wstring(GetCurrentProcessId()) + L" " + suffix;
    }
    static void WaitFires(int count, DWORD milliseconds)
    {
        const DWORD start = GetTickCount();
        while (g_fires < count && GetTickCount() - start < milliseconds)
            Sleep(5);
    }
};

TEST_F(WatchDogTest, ConstructedStateAndShutdownOfOneNeverWoken)
{
    CWatchDog dog;
    EXPECT_EQ(180, dog.Period());
    EXPECT_FALSE(dog.HasThread());
    dog.SetPeriodSecond(45);
    EXPECT_EQ(45, dog.Period());
    dog.Shutdown();
    EXPECT_EQ(180, dog.Period()) << "back to the constructed state";
    EXPECT_FALSE(dog.HasEvent());
}

TEST_F(WatchDogTest, EventNameOfANetworkPrinter)
{
    CWatchDog dog;
    dog.Wakeup(L"\\\\server\\share", CountFire, nullptr);
    EXPECT_EQ(std::wstring(L"WatchDogPeriodEvent_//server/share"), static_cast<LPCWSTR>(dog.EventName()));
    EXPECT_TRUE(dog.HasEvent());
    EXPECT_TRUE(dog.HasThread());
    dog.Shutdown();
}

TEST_F(WatchDogTest, FiresAfterEachPeriodWithoutAKick)
{
    CWatchDog dog;
    dog.SetPeriodSecond(45);
    const DWORD start = GetTickCount();
    dog.Wakeup(Name(L"period").c_str(), CountFire, nullptr);
    WaitFires(2, 5000);
    dog.Shutdown();
    EXPECT_GE(g_fires.load(), 2) << "once per period";
    EXPECT_GE(g_firstFire - start, 450u * 9 / 10) << "not before a whole period";
}

TEST_F(WatchDogTest, KicksKeepItQuiet)
{
    CWatchDog dog;
    dog.SetPeriodSecond(45);
    dog.Wakeup(Name(L"kicks").c_str(), CountFire, nullptr);
    // A kick every 2 s (20 ms) for over three periods: a period holds many
    // kicks even when a busy machine holds this thread up.
    for (int i = 0; i < 75; ++i) {
        Sleep(20);
        dog.IncrementCounter();
    }
    dog.Shutdown();
    EXPECT_EQ(0, g_fires.load());
}

// Kicks as fast as they come, and 1 ms apart, with a period far longer than
// the loop: every fire would be false. A kick that lands while the watchdog
// starts a wait (resets the event, takes its snapshot) must restart the
// period, never wake it with the kick already counted.
// Two watchdogs of two owners: the one whose owner stops kicking it calls
// its procedure with its own owner's context, the other never.
TEST_F(WatchDogTest, EachCallsItsProcedureWithItsOwnContext)
{
    static const int owners[2] = {0, 1};
    g_contextFires[0] = 0;
    g_contextFires[1] = 0;
    CWatchDog kicked, silent;
    kicked.SetPeriodSecond(45);
    silent.SetPeriodSecond(45);
    kicked.Wakeup(Name(L"kicked").c_str(), CountContext, const_cast<int*>(&owners[0]));
    silent.Wakeup(Name(L"silent").c_str(), CountContext, const_cast<int*>(&owners[1]));
    // A kick every 2 s (20 ms) of the one for over four periods.
    for (int i = 0; i < 100; ++i) {
        Sleep(20);
        kicked.IncrementCounter();
    }
    kicked.Shutdown();
    silent.Shutdown();
    EXPECT_EQ(0, g_contextFires[0].load()) << "the kicked one's owner is told nothing";
    EXPECT_LE(2, g_contextFires[1].load()) << "the silent one's owner, once per period";
}

TEST_F(WatchDogTest, KicksNeverFireItWhateverTheirTiming)
{
    SystemCalls().waitDivisor = 1; // the period in full: 60 s
    CWatchDog dog;
    dog.SetPeriodSecond(60);
    dog.Wakeup(Name(L"stress").c_str(), CountFire, nullptr);
    int kicks = 0;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 1500) {
        dog.IncrementCounter();
        ++kicks;
    }
    start = GetTickCount();
    while (GetTickCount() - start < 1500) {
        dog.IncrementCounter();
        ++kicks;
        Sleep(1);
    }
    dog.Shutdown();
    EXPECT_EQ(0, g_fires.load()) << "false fires in " << kicks << " kicks";
}

TEST_F(WatchDogTest, AnotherProcessSettingTheEventFiresAtOnce)
{
    CWatchDog dog;
    dog.SetPeriodSecond(600); // 6 s: far beyond this test's waits
    const std::wstring name = Name(L"outside");
    dog.Wakeup(name.c_str(), CountFire, nullptr);
    Sleep(50);
    ASSERT_EQ(0,
              SetEventFromAnotherProcess(static_cast<LPCWSTR>(MakeObjectName(L"WatchDogPeriodEvent_", name.c_str()))));
    WaitFires(1, 2000);
    EXPECT_EQ(1, g_fires.load()) << "once, at once, long before the period";
    dog.Shutdown();
}

TEST_F(WatchDogTest, ChangingThePeriodRestartsTheWait)
{
    CWatchDog dog;
    dog.SetPeriodSecond(300); // 3 s
    dog.Wakeup(Name(L"restart").c_str(), CountFire, nullptr);
    Sleep(1000);
    ASSERT_EQ(0, g_fires.load()) << "this thread was held up for a whole period";
    const DWORD changed = GetTickCount();
    dog.SetPeriodSecond(300);
    WaitFires(1, 20000);
    dog.Shutdown();
    ASSERT_EQ(1, g_fires.load());
    // The first wait would have ended 2 s after the change: a fire that came
    // no sooner than a whole period after it was not counted as a missing kick.
    EXPECT_GE(g_firstFire - changed, 3000u * 9 / 10) << "a whole new period after the change";
}

TEST_F(WatchDogTest, ShutdownIsPrompt)
{
    CWatchDog dog;
    dog.SetPeriodSecond(3000); // 30 s even divided
    dog.Wakeup(Name(L"prompt").c_str(), CountFire, nullptr);
    Sleep(50);
    const DWORD start = GetTickCount();
    dog.Shutdown();
    EXPECT_LT(GetTickCount() - start, 2000u) << "the wait is cut short";
    EXPECT_FALSE(dog.HasThread());
    EXPECT_EQ(180, dog.Period());
    EXPECT_EQ(0, g_fires.load());
}

TEST_F(WatchDogTest, ShutdownHandlesWhatTheProcedureSendsToTheOwner)
{
    SystemCalls().waitDivisor = 10; // the end waits up to 300 ms, a period is 1 s
    CResultWindow window(WM_APP + 2, WM_APP + 2);
    g_owner = window.Handle();
    CWatchDog dog;
    dog.SetPeriodSecond(1);
    dog.Wakeup(Name(L"send").c_str(), SendToOwner, nullptr);
    // The owner does not pump: the procedure's message waits for it.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_inside, 5000));
    dog.Shutdown();
    ASSERT_EQ(1u, window.Messages().size()) << "handled during the shutdown, not after it";
    EXPECT_TRUE(window.Messages()[0].sent);
    EXPECT_EQ(1, g_fires.load()) << "the procedure went on and the thread ended";
}

TEST_F(WatchDogTest, ShutdownGivesUpAHangingProcedure)
{
    std::unique_ptr<CWatchDog> dog(new CWatchDog);
    dog->SetPeriodSecond(1);
    dog->Wakeup(Name(L"hang").c_str(), HangForAWhile, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_inside, 5000));
    dog->Shutdown();
    EXPECT_FALSE(g_hungDone) << "the shutdown did not wait for the procedure";
    EXPECT_FALSE(dog->HasThread());
    const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, g_hungThread);
    ASSERT_NE(nullptr, thread);
    dog.reset();
    // Once the given-up thread has ended, whatever it did after the procedure is done.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_TRUE(g_hungDone);
    EXPECT_EQ(1, g_fires.load()) << "the given-up thread left without another round";
}

TEST_F(WatchDogTest, WithoutItsEventItSleepsOutEachPeriod)
{
    // A mutex of the event's name: the event cannot be made.
    const std::wstring name = Name(L"noevent");
    const HANDLE squatter = CreateMutexW(nullptr, FALSE, MakeObjectName(L"WatchDogPeriodEvent_", name.c_str()));
    ASSERT_NE(nullptr, squatter);
    CWatchDog dog;
    dog.SetPeriodSecond(20); // 200 ms in steps of 10 ms
    const DWORD start = GetTickCount();
    dog.Wakeup(name.c_str(), CountFire, nullptr);
    EXPECT_FALSE(dog.HasEvent());
    EXPECT_TRUE(dog.HasThread());
    WaitFires(1, 5000);
    EXPECT_EQ(1, g_fires.load());
    EXPECT_GE(g_firstFire - start, 200u * 9 / 10);
    // Kicks cannot cut the sleep short, but they still keep it quiet.
    for (int i = 0; i < 6; ++i) {
        Sleep(50);
        dog.IncrementCounter();
    }
    const int fires = g_fires;
    const DWORD before = GetTickCount();
    dog.Shutdown();
    EXPECT_LT(GetTickCount() - before, 2000u);
    EXPECT_LE(g_fires.load(), fires + 1);
    CloseHandle(squatter);
}

} // namespace
