#include "ExceptionGuard.h"
#include <initializer_list>
#include <malloc.h>

namespace {

DWORD g_frameSlot = TLS_OUT_OF_INDEXES;
DWORD g_codeSlot = TLS_OUT_OF_INDEXES;
INIT_ONCE g_setupOnce = INIT_ONCE_STATIC_INIT;

// One active guard on a thread's stack; the innermost is in the thread's
// TLS slot and links to the one it nests in.
struct GuardFrame
{
    void* jump[5]; // __builtin_setjmp buffer: no unwinding on the way back
    GuardFrame* outer;
    CTraceScope* trace;
    LPCWSTR name;
    DWORD code;       // the caught exception, 0 while none
    char* deadStack;  // below this the stack is free once the guard resumes
    void* handlers;   // 32-bit: the thread's frame-handler chain at entry
    bool statusCodes; // also ends on the remote call run-time's status codes
};

// Puts the outer guard back in the thread's slot when the guarded call ends,
// also when a C++ exception of the caller's own code passes through.
class CGuardSlotRestore
{
public:
    explicit CGuardSlotRestore(GuardFrame* frame) : m_frame(frame) {}
    ~CGuardSlotRestore() { TlsSetValue(g_frameSlot, m_frame->outer); }
    CGuardSlotRestore(const CGuardSlotRestore&) = delete;
    CGuardSlotRestore& operator=(const CGuardSlotRestore&) = delete;

private:
    GuardFrame* m_frame;
};

#if !defined(_WIN64)
// The head of the 32-bit thread's frame-handler chain (fs:[0]).
void* HandlerChain()
{
    void* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetHandlerChain(void* head)
{
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
#endif

// Entered in place of the faulting code; the guard that caught is still the
// thread's innermost one.
__attribute__((noreturn, noinline)) void ResumeGuard()
{
    GuardFrame* frame = static_cast<GuardFrame*>(TlsGetValue(g_frameSlot));
    __builtin_longjmp(frame->jump, 1);
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info)
{
    GuardFrame* frame = static_cast<GuardFrame*>(TlsGetValue(g_frameSlot));
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    const bool error = (code & 0xC0000000u) == 0xC0000000u;
    const bool status = frame && frame->statusCodes && code != 0 && code <= 0xFFFFu;
    if (!frame || frame->code || !(error || status))
        return EXCEPTION_CONTINUE_SEARCH;
    frame->code = code;

    // Let the system finish dispatching, then continue in ResumeGuard on the
    // dead part of the stack below the guard, as if it had been called there.
    // Nothing is written to that stack here: the dispatcher may still be
    // using it.
    CONTEXT* context = info->ContextRecord;
    const ULONG_PTR top = (reinterpret_cast<ULONG_PTR>(frame->deadStack) - 128) & ~static_cast<ULONG_PTR>(15);
#if defined(_WIN64)
    context->Rsp = top - 8; // where a call leaves its return address
    context->Rip = reinterpret_cast<DWORD64>(&ResumeGuard);
#else
    context->Esp = static_cast<DWORD>(top - 4);
    context->Eip = reinterpret_cast<DWORD>(&ResumeGuard);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

PVOID g_hHandler = nullptr;

BOOL CALLBACK Setup(PINIT_ONCE, PVOID, PVOID*)
{
    g_frameSlot = TlsAlloc();
    g_codeSlot = TlsAlloc();
    if (g_frameSlot == TLS_OUT_OF_INDEXES || g_codeSlot == TLS_OUT_OF_INDEXES)
        return FALSE;
    g_hHandler = AddVectoredExceptionHandler(1, GuardHandler);
    return g_hHandler != nullptr;
}

// A library that holds the guard may be freed while its host goes on: the
// handler must not outlive the code it points at, nor the slots their
// library. Built before and so destroyed after every other object of the
// module, which may still make guarded calls in their destructors (the
// communication library's release).
class CGuardTeardown
{
public:
    CGuardTeardown() = default;
    ~CGuardTeardown()
    {
        if (g_hHandler)
            RemoveVectoredExceptionHandler(g_hHandler);
        g_hHandler = nullptr;
        for (DWORD* slot : {&g_frameSlot, &g_codeSlot}) {
            if (*slot != TLS_OUT_OF_INDEXES)
                TlsFree(*slot);
            *slot = TLS_OUT_OF_INDEXES;
        }
        InitOnceInitialize(&g_setupOnce);
    }
    CGuardTeardown(const CGuardTeardown&) = delete;
    CGuardTeardown& operator=(const CGuardTeardown&) = delete;
};
CGuardTeardown g_guardTeardown __attribute__((init_priority(101)));

// Its own frame, so that everything below the marker is the guarded call's.
__attribute__((noinline, noclone)) int InvokeGuarded(GuardFrame* frame, CExceptionGuard::PFN_GUARDED pfn, void* context)
{
    volatile char marker = 0;
    frame->deadStack = const_cast<char*>(&marker);
    TlsSetValue(g_frameSlot, frame);
    CGuardSlotRestore restore(frame); // skipped, without harm, by a caught exception
    return pfn(context);
}

int GuardedCall(CTraceScope& trace, LPCWSTR name, CExceptionGuard::PFN_GUARDED pfn, void* context, bool statusCodes)
{
    if (!InitOnceExecuteOnce(&g_setupOnce, Setup, nullptr, nullptr))
        return pfn(context); // no handler could be installed: nothing to catch with

    TlsSetValue(g_codeSlot, nullptr);
    GuardFrame frame = {};
    frame.outer = static_cast<GuardFrame*>(TlsGetValue(g_frameSlot));
    frame.trace = &trace;
    frame.name = name;
    frame.statusCodes = statusCodes;
#if !defined(_WIN64)
    frame.handlers = HandlerChain();
#endif
    if (__builtin_setjmp(frame.jump) == 0) {
        // Kept in this frame (no tail call): the jump comes back here.
        volatile int result = InvokeGuarded(&frame, pfn, context);
        return result;
    }

    // Back from ResumeGuard: the guarded frames are gone.
    GuardFrame* caught = &frame;
#if !defined(_WIN64)
    // The chain may still name handler records of the abandoned frames.
    SetHandlerChain(caught->handlers);
#endif
    if (caught->code == EXCEPTION_STACK_OVERFLOW)
        _resetstkoflw(); // the guard page again, for the next overflow
    TlsSetValue(g_frameSlot, caught->outer);
    TlsSetValue(g_codeSlot, reinterpret_cast<void*>(static_cast<ULONG_PTR>(caught->code)));
    caught->trace->Write(L"Exception Error : %s\n", caught->name ? caught->name : L"");
    return CExceptionGuard::ResultException;
}

} // namespace

int CExceptionGuard::Call(CTraceScope& trace, LPCWSTR name, PFN_GUARDED pfn, void* context)
{
    return GuardedCall(trace, name, pfn, context, false);
}

int CExceptionGuard::CallRemote(CTraceScope& trace, LPCWSTR name, PFN_GUARDED pfn, void* context)
{
    return GuardedCall(trace, name, pfn, context, true);
}

DWORD CExceptionGuard::LastExceptionCode()
{
    if (g_codeSlot == TLS_OUT_OF_INDEXES)
        return 0;
    return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(TlsGetValue(g_codeSlot)));
}
