#pragma once
// Calls into the printer's maintenance utility library, one at a time per
// printer across all processes of the user: a named semaphore (count 1) is
// held while a call runs on its worker thread. The frame's timers and its
// printer-presence check stand still while it is held, and the frame's end
// waits for it. This object makes the semaphore at its first call; until
// then no call runs.
#include <windows.h>

class CUtyCall
{
public:
    CUtyCall() = default;
    // Closes the semaphore and the last worker's handle.
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    // True while a utility call of this printer runs: the semaphore exists
    // and a wait of 0 times out. Otherwise the count taken is given back at
    // once.
    bool CheckUtyCall();
    // Returns when no utility call runs any more (the program does not end
    // in the middle of a maintenance function).
    void WaitUtyCall();

private:
    HANDLE m_hSemaphore = nullptr; // owned; per printer, made at the first call
    HANDLE m_hThread = nullptr;    // owned; worker of the last call
};
