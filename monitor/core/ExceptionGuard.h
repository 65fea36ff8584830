#pragma once
// The catch-all guard around calls into outside libraries: an exception that
// the called code raises (a hardware fault such as an access violation, or
// RaiseException) ends the call with -99 and the line
// "Exception Error : <name>\n" in the caller's trace scope instead of ending
// the process.
//
// GCC has no __try/__except and its catch (...) does not see these
// exceptions, so the guard is a vectored exception handler that, on a thread
// inside a guarded call, resumes the thread at the guard's jump point. It acts
// only on exceptions of error severity (the two top bits of the code set):
// every hardware fault and every failing RaiseException; debug output, thread
// naming and other informational or warning codes go on to their normal
// handlers. Guards nest and every thread has its own.
//
// A vectored handler runs before the frame-based handlers: an exception that
// the guarded library would catch itself is taken by the guard first.
#include "TraceScope.h"
#include <type_traits>

class CExceptionGuard
{
public:
    // The result of a guarded call that raised.
    static const int ResultException = -99;

    typedef int (*PFN_GUARDED)(void* context);

    // Runs pfn(context) on the calling thread and returns its result, or
    // ResultException when it raised; then the trace gets the line with the
    // name (for example "QBGetDeviceID(2nd)"). The guarded code must own no
    // objects with destructors between here and the library: a caught
    // exception leaves its frames without unwinding them.
    static int Call(CTraceScope& trace, LPCWSTR name, PFN_GUARDED pfn, void* context);

    // The same for a callable returning an integer, for example a lambda
    // that makes one library call through a function pointer.
    template <class F>
    static int Run(CTraceScope& trace, LPCWSTR name, F&& call)
    {
        return Call(trace, name, Invoke<F>, const_cast<void*>(static_cast<const void*>(&call)));
    }

    // The same for a call through the remote procedure call run-time, which
    // raises its failures (server unavailable, a fault sent back by the
    // server) as bare status numbers without severity bits: the guard ends
    // the call on those too (codes 1 to 0xFFFF). As always nothing is
    // unwound: the run-time's state of the raised call (its connection to the
    // server) stays as it was.
    template <class F>
    static int RunRemote(CTraceScope& trace, LPCWSTR name, F&& call)
    {
        return CallRemote(trace, name, Invoke<F>, const_cast<void*>(static_cast<const void*>(&call)));
    }
    static int CallRemote(CTraceScope& trace, LPCWSTR name, PFN_GUARDED pfn, void* context);

    // Exception code that ended the last guarded call of this thread; 0 when
    // it returned normally.
    static DWORD LastExceptionCode();

private:
    // Calls the callable that p points at.
    template <class F>
    static int Invoke(void* p)
    {
        return static_cast<int>((*static_cast<typename std::remove_reference<F>::type*>(p))());
    }
};
