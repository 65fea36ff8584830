// The catch-all guard: exceptions raised inside a guarded call, by test code
// and by the stand-in communication library, on one thread and on two at
// the same time.
#include "ExceptionGuard.h"
#include "QbSimApi.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture turns on trace capture and opens one trace scope per test, so each guard's log line
// can be read back through Lines() and matched exactly.
class ExceptionGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capture is made before the scope, so the scope opens with the trace already on.
        m_capture.reset(new CTraceCapture(L"ikwguard"));
        m_trace.reset(new CTraceScope(L"ExceptionGuardTest::Run"));
    }
    void TearDown() override
    {
        // The scope ends before the capture that records it, the reverse of SetUp.
        m_trace.reset();
        m_capture.reset();
    }
    // Called before each case so that Lines() holds only that case's output and an exact vector
    // comparison works.
    void ClearLines() { m_capture->Clear(); }
    // The guard's lines of the trace log, without their time prefix.
    std::vector<std::wstring> Lines() const { return m_capture->LinesWith(L"Exception Error : "); }

    // The scope of the calling thread's operation; opened once the trace is on.
    CTraceScope& Trace() { return *m_trace; }

    // Held through unique_ptr so that SetUp and TearDown, rather than the fixture's constructor
    // and destructor, decide when both are created and destroyed, and in what order.
    std::unique_ptr<CTraceCapture> m_capture;
    std::unique_ptr<CTraceScope> m_trace;
};

int AccessViolation(void*)
{
    // Both the pointee and the pointer are volatile, so the compiler must really perform the store
    // through null and cannot drop it; the fault is EXCEPTION_ACCESS_VIOLATION and the return
    // below is never reached.
    volatile int* volatile target = nullptr;
    *target = 1;
    return 1;
}

int ReadFromBadAddress(void*)
{
    // A read, not a write, from an address in the lowest page, which Windows keeps unmapped, so
    // the access violation comes from a load.
    volatile int* volatile source = reinterpret_cast<int*>(static_cast<ULONG_PTR>(0x10));
    return *source;
}

int DivideByZero(void*)
{
    // Volatile operands force the division to happen at run time, where an integer divide by zero
    // raises EXCEPTION_INT_DIVIDE_BY_ZERO.
    volatile int zero = 0;
    volatile int one = 1;
    return one / zero;
}

int SoftwareException(void*)
{
    // A software exception with no arguments and the continuable flag clear; the case table
    // expects exactly this code back from LastExceptionCode.
    RaiseException(0xE0001234, 0, 0, nullptr);
    return 1;
}

int NoncontinuableException(void*)
{
    const ULONG_PTR argument = 7;
    // Noncontinuable, with one argument, so a guard that tried to resume execution would get a
    // second exception instead of returning -99.
    RaiseException(0xE0004321, EXCEPTION_NONCONTINUABLE, 1, &argument);
    return 1;
}

// Volatile so the compiler cannot see that the recursion never stops and turn it into a loop; the
// limit is far beyond any stack, so Recurse always overflows.
volatile int g_depthLimit = 0x7FFFFFFF;

int Recurse(int depth)
{
    // Each frame holds a 4096-byte array, so a 1 MB stack runs out after roughly 256 frames.
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    if (depth > g_depthLimit)
        return 0;
    // Adding pad[0] after the call keeps it from being a tail call, so every level keeps its frame
    // on the stack.
    return Recurse(depth + 1) + pad[0];
}

int StackOverflow(void*)
{
    return Recurse(0);
}

int ReturnsValue(void* context)
{
    // Returns the int that the context points to, so tests can choose exactly what the guarded
    // call returns.
    return *static_cast<int*>(context);
}

TEST_F(ExceptionGuard, ExceptionsBecomeMinus99WithTheirLogLine)
{
    struct Case
    {
        const wchar_t* name;
        CExceptionGuard::PFN_GUARDED call;
        DWORD code;
    };
    // The names are only labels for the log line. The second overflow expects the same code, so
    // after the first one the thread's stack guard page must be in place again.
    const Case cases[] = {
        {L"QBGetDeviceID(2nd)", AccessViolation, EXCEPTION_ACCESS_VIOLATION},
        {L"QBGetStatus", ReadFromBadAddress, EXCEPTION_ACCESS_VIOLATION},
        {L"QBOpenChannel", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {L"QBInitialize", SoftwareException, 0xE0001234},
        {L"QBRelease", NoncontinuableException, 0xE0004321},
        {L"QBReceive", StackOverflow, EXCEPTION_STACK_OVERFLOW},
        {L"QBSend", StackOverflow, EXCEPTION_STACK_OVERFLOW}, // the guard page is back
    };
    for (const Case& c : cases) {
        ClearLines();
        EXPECT_EQ(-99, CExceptionGuard::Call(Trace(), c.name, c.call, nullptr)) << c.name;
        // The code of the exception that the last catch on this thread ended on.
        EXPECT_EQ(c.code, CExceptionGuard::LastExceptionCode()) << c.name;
        const std::vector<std::wstring> expected = {std::wstring(L"Exception Error : ") + c.name};
        EXPECT_EQ(expected, Lines()) << c.name;
    }
}

TEST_F(ExceptionGuard, ResultsPassThroughUntouched)
{
    // -99 is included: a guarded call that merely returns -99 passes it through with
    // LastExceptionCode 0, so only the code tells a real catch apart from that result.
    for (int value : {0, 1, -4, -17, -99, 0x7FFFFFFF}) {
        EXPECT_EQ(value, CExceptionGuard::Call(Trace(), L"QBSend", ReturnsValue, &value));
        EXPECT_EQ(0u, CExceptionGuard::LastExceptionCode());
    }
    int calls = 0;
    // Run takes a callable; the counter shows that it runs exactly once, giving 1 + 4 = 5.
    EXPECT_EQ(5, CExceptionGuard::Run(Trace(), L"QBReceive", [&] { return ++calls + 4; }));
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(Lines().empty());
}

// The remote procedure call run-time raises bare status numbers; only the
// guard of a remote call ends on them, besides every error it ends on.
TEST_F(ExceptionGuard, RemoteCallGuardEndsOnRunTimeStatus)
{
    struct Case
    {
        const wchar_t* name;
        CExceptionGuard::PFN_GUARDED call;
        DWORD code;
    };
    const Case cases[] = {
        {L"TvmaRpcLoad",
         [](void*) {
             // A bare status number used as the exception code.
             RaiseException(RPC_S_SERVER_UNAVAILABLE, 0, 0, nullptr);
             return 1;
         },
         RPC_S_SERVER_UNAVAILABLE},
        {L"TvmaRpcTest",
         [](void*) {
             RaiseException(ERROR_ACCESS_DENIED, EXCEPTION_NONCONTINUABLE, 0, nullptr);
             return 1;
         },
         ERROR_ACCESS_DENIED},
        {L"TvmaRpcOpen", AccessViolation, EXCEPTION_ACCESS_VIOLATION},
    };
    for (const Case& c : cases) {
        ClearLines();
        // c is captured by reference, which holds because the lambda runs within this iteration.
        EXPECT_EQ(-99, CExceptionGuard::RunRemote(Trace(), c.name, [&c] { return c.call(nullptr); })) << c.name;
        EXPECT_EQ(c.code, CExceptionGuard::LastExceptionCode()) << c.name;
        const std::vector<std::wstring> expected = {std::wstring(L"Exception Error : ") + c.name};
        EXPECT_EQ(expected, Lines()) << c.name;
    }
    int value = 12;
    // A normal result passes through the remote guard and resets the code to 0.
    EXPECT_EQ(12, CExceptionGuard::RunRemote(Trace(), L"TvmaRpcTest", [&value] { return value; }));
    EXPECT_EQ(0u, CExceptionGuard::LastExceptionCode());
}

TEST_F(ExceptionGuard, DebugOutputInsideAGuardIsNoException)
{
    // Debug output is itself an exception (informational) that the system
    // handles; the guard must leave it alone.
    EXPECT_EQ(3, CExceptionGuard::Run(Trace(), L"QBGetEnvInfo", [] {
                  OutputDebugStringW(L"inside the guard\n");
                  // Both the wide and the narrow entry points are exercised.
                  OutputDebugStringA("inside the guard\n");
                  return 3;
              }));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ExceptionGuard, NestedGuardsEachCatchTheirOwn)
{
    int inner = 0;
    // The inner guard catches its own access violation, so the outer body goes on and returns 11
    // normally.
    const int outer = CExceptionGuard::Run(Trace(), L"outer", [&] {
        inner = CExceptionGuard::Call(Trace(), L"inner", AccessViolation, nullptr);
        return 11;
    });
    EXPECT_EQ(-99, inner);
    EXPECT_EQ(11, outer);
    // Here the inner call succeeds and the outer body raises afterwards; the outer guard must
    // catch it, which shows that the inner guard stopped handling once it returned.
    EXPECT_EQ(-99, CExceptionGuard::Run(Trace(), L"outer", [this] {
        int ok = 1;
        CExceptionGuard::Call(Trace(), L"inner", ReturnsValue, &ok);
        return SoftwareException(nullptr); // after the inner guard has ended
    }));
    // Only one line per catch: the successful calls in each half write nothing.
    const std::vector<std::wstring> expected = {L"Exception Error : inner", L"Exception Error : outer"};
    EXPECT_EQ(expected, Lines());
}

TEST_F(ExceptionGuard, CallersOwnCppExceptionPassesThrough)
{
    // A C++ exception is not turned into -99; it reaches the caller as itself.
    EXPECT_THROW(CExceptionGuard::Run(Trace(), L"QBSend", []() -> int { throw std::runtime_error("own"); }),
                 std::runtime_error);
    // The guard that the exception left is no longer active: a fault now
    // goes to the next guard, not to the abandoned one.
    EXPECT_EQ(-99, CExceptionGuard::Call(Trace(), L"QBReceive", AccessViolation, nullptr));
    const std::vector<std::wstring> expected = {L"Exception Error : QBReceive"};
    EXPECT_EQ(expected, Lines());
}

TEST_F(ExceptionGuard, ManyCatchesInARow)
{
    // Two hundred catches of both kinds, alternating; the plain call afterwards must still return
    // its value of 8.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(-99,
                  CExceptionGuard::Call(Trace(), L"QBGetStatus", i % 2 ? AccessViolation : SoftwareException, nullptr))
            << i;
    int value = 8;
    EXPECT_EQ(8, CExceptionGuard::Call(Trace(), L"QBGetStatus", ReturnsValue, &value));
}

// Two threads inside their guards at the same time, both raising.
TEST_F(ExceptionGuard, TwoThreadsAtTheSameTime)
{
    std::atomic<int> inside(0);
    // Each thread counts itself in, then spins until both are inside their guards or 10 s pass, so
    // the two raises overlap without the test hanging if one thread never arrives. Unsigned
    // subtraction of tick counts stays correct across a wrap.
    auto meet = [&inside] {
        ++inside;
        const DWORD start = GetTickCount();
        while (inside.load() < 2 && GetTickCount() - start < 10000)
            Sleep(0);
    };
    struct Outcome
    {
        int result = 0;
        DWORD code = 0;
    };
    Outcome second;
    std::thread other([&] {
        // The worker opens its own scope, because Trace() is the scope of the main thread's
        // operation.
        CTraceScope ownTrace(L"ExceptionGuardTest::Other");
        second.result = CExceptionGuard::Run(ownTrace, L"second", [&] {
            meet();
            return AccessViolation(nullptr);
        });
        // Read on the worker's own thread; the expectations need each thread to see its own code,
        // not the other's.
        second.code = CExceptionGuard::LastExceptionCode();
    });
    Outcome first;
    first.result = CExceptionGuard::Run(Trace(), L"first", [&] {
        meet();
        return SoftwareException(nullptr);
    });
    first.code = CExceptionGuard::LastExceptionCode();
    other.join();

    EXPECT_EQ(-99, first.result);
    EXPECT_EQ(0xE0001234u, first.code);
    EXPECT_EQ(-99, second.result);
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), second.code);
    // The trace log drops a line that two threads write at the same instant,
    // so only the lines that were written are checked.
    const std::vector<std::wstring> lines = Lines();
    EXPECT_FALSE(lines.empty());
    for (const std::wstring& line : lines)
        EXPECT_TRUE(line == L"Exception Error : first" || line == L"Exception Error : second");
}

// The stand-in library raising on request.
class ExceptionGuardWithStandIn : public ExceptionGuard
{
protected:
    void SetUp() override
    {
        ExceptionGuard::SetUp();
        // The log of calls is cleared so that Calls() counts only this test's calls.
        sim = &PrinterSim();
        sim->ClearLog();
        ASSERT_TRUE(api.Load(L"QBAPI.DLL"));
    }
    void TearDown() override
    {
        api.Unload();
        ExceptionGuard::TearDown();
    }
    int GuardedDeviceId(CTraceScope& trace, LPCWSTR name, BYTE* buffer, int* size)
    {
        // The function pointer and the arguments are copied into the lambda, so the lambda does
        // not depend on the fixture when it runs on another thread.
        PFN_QBQUERY call = api.GetDeviceID;
        return CExceptionGuard::Run(trace, name, [=] { return call(1, "Sim A", buffer, size); });
    }

    CSimControl* sim = nullptr;
    CQbSimApi api;
};

TEST_F(ExceptionGuardWithStandIn, RaisesInsideTheLibrary)
{
    struct Case
    {
        const char* raise;
        DWORD code;
    };
    // Each rule raises on the second QBGetDeviceID call, once: an access violation, a continuable
    // exception and a noncontinuable one.
    const Case cases[] = {
        {"raise QBGetDeviceID(2nd) access times=1", EXCEPTION_ACCESS_VIOLATION},
        {"raise QBGetDeviceID(2nd) exception 0xE0000042 times=1", 0xE0000042},
        {"raise QBGetDeviceID(2nd) exception 0xC0000420 noncontinuable times=1", 0xC0000420},
    };
    for (const Case& c : cases) {
        ClearLines();
        ASSERT_TRUE(sim->SetScenario(std::string("deviceid \"MDL:SM-1;\"\n") + c.raise + "\n"));
        ASSERT_EQ(0, api.Initialize());
        int size = 0;
        // With a null buffer, the first call is a size query: it returns -4 and reports the 9
        // characters of "MDL:SM-1;".
        EXPECT_EQ(-4, GuardedDeviceId(Trace(), L"QBGetDeviceID(1st)", nullptr, &size)) << c.raise;
        ASSERT_EQ(9, size);
        BYTE buffer[16] = {};
        EXPECT_EQ(-99, GuardedDeviceId(Trace(), L"QBGetDeviceID(2nd)", buffer, &size)) << c.raise;
        EXPECT_EQ(c.code, CExceptionGuard::LastExceptionCode()) << c.raise;
        const std::vector<std::wstring> expected = {L"Exception Error : QBGetDeviceID(2nd)"};
        EXPECT_EQ(expected, Lines()) << c.raise;
        // The library is usable afterwards: it raised without holding its lock.
        EXPECT_EQ(9, GuardedDeviceId(Trace(), L"QBGetDeviceID(2nd)", buffer, &size)) << c.raise;
        EXPECT_EQ(0, memcmp(buffer, "MDL:SM-1;", 9)) << c.raise;
        EXPECT_EQ(0, api.Release());
    }
    const std::vector<QbSimCall> calls = sim->Calls("QBGetDeviceID");
    // Three calls per case over three cases make 9; calls[1] is the second call of the first case,
    // the one that raised.
    ASSERT_EQ(9u, calls.size());
    EXPECT_EQ("raise", calls[1].result);
}

TEST_F(ExceptionGuardWithStandIn, RaisesOnTwoThreadsAtOnce)
{
    // Both threads sit in the library's delay, then both raise.
    ASSERT_TRUE(sim->SetScenario("deviceid \"MDL:SM-1;\"\n"
                                 "delay QBGetDeviceID 300\n"
                                 "raise QBGetDeviceID exception 0xE0000042 times=1\n"
                                 "raise QBGetDeviceID access times=1\n"));
    ASSERT_EQ(0, api.Initialize());
    int otherResult = 0, otherSize = 0;
    DWORD otherCode = 0;
    std::thread other([&] {
        CTraceScope ownTrace(L"ExceptionGuardTest::Other");
        otherResult = GuardedDeviceId(ownTrace, L"QBGetDeviceID(1st)", nullptr, &otherSize);
        otherCode = CExceptionGuard::LastExceptionCode();
    });
    int size = 0;
    const int result = GuardedDeviceId(Trace(), L"QBGetDeviceID(1st)", nullptr, &size);
    const DWORD code = CExceptionGuard::LastExceptionCode();
    other.join();

    EXPECT_EQ(-99, result);
    EXPECT_EQ(-99, otherResult);
    // One raised the access violation, the other the software exception.
    EXPECT_EQ(0xE0000042u ^ static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), code ^ otherCode);
    EXPECT_FALSE(Lines().empty());
    // Both rules are spent, so a further call is a plain size query again.
    EXPECT_EQ(-4, GuardedDeviceId(Trace(), L"QBGetDeviceID(1st)", nullptr, &size)) << "both raises used up";
    EXPECT_EQ(0, api.Release());
}

} // namespace
