#pragma once
// Bounded waits of test programs: a product that does not do what it should
// fails the test instead of hanging it.
#include <windows.h>

// Polls the condition until it holds or patience (ms) has passed; its last
// answer.
template <class F>
bool WaitUntil(F condition, DWORD patience = 10000)
{
    const DWORD start = GetTickCount();
    while (!condition() && GetTickCount() - start < patience)
        Sleep(5);
    return condition();
}

// Runs the call on a thread of its own: false when it did not come back
// within patience (ms). A call that never comes back keeps its copy of the
// callable, so the test can go on.
template <class F>
bool ComesBack(F call, DWORD patience = 20000)
{
    struct Holder
    {
        F call;
        static DWORD WINAPI Run(void* self)
        {
            static_cast<Holder*>(self)->call();
            return 0;
        }
    };
    Holder* holder = new Holder{call};
    const HANDLE thread = CreateThread(nullptr, 0, Holder::Run, holder, 0, nullptr);
    if (!thread) {
        delete holder;
        return false;
    }
    const bool back = WaitForSingleObject(thread, patience) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (back)
        delete holder;
    return back;
}
