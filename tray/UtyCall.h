#pragma once
// Calls into the printer's maintenance utility library, one at a time per
// printer across all processes of the user: a named semaphore (count 1) is
// held while a call runs on its worker thread. The frame's timers and its
// printer-presence check stand still while it is held, and the frame's end
// waits for it. This object makes the semaphore at its first call; until
// then no call runs.
//
// A utility item of the menu has a "Menu" value of the form
// "<library> /U<id>", where the library is the model's "UTILITY" library and
// the id selects its function (kUtilityFunctions in UtyCall.cpp); only the
// nozzle check (1), head cleaning (2), head alignment (3) and automatic head
// cleaning (11) are called, each with the printer's name and three empty
// texts.
#include "BoundedWorker.h"
#include "DriverFiles.h"
#include "UniqueHandle.h"
#include <windows.h>

// Prefix of the per-printer semaphore's name (MakeObjectName).
extern const wchar_t kUtyCallSemaphorePrefix[]; // "IKW_UtyCall_OBJ_"

class CUtyCall
{
public:
    CUtyCall() = default;
    // Closes the semaphore; a worker still running goes on with its own
    // copies.
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    // 1 when the menu value names the model's utility library (the
    // "UTILITY" entry of the [model ID] section of the model data file, found
    // as GetProfilePath finds it, is part of it), else 0; 0 also when driver,
    // model ID or value is empty.
    static int IsUtyCallMenu(LPCWSTR driver, LPCWSTR printer, LPCWSTR modelId, LPCWSTR menuValue);

    // Starts the call the menu value names on a worker thread, unless a
    // utility call of this printer runs already (in any process). The
    // library is loaded by full path only: a value that names a bare file
    // name takes it from installFolder (the driver's install folder, ending
    // in a backslash; may be null or empty, and then such a value is
    // dropped). A call that cannot start is dropped silently (log lines
    // only), and the semaphore is given back at once.
    void StartUtyCall(LPCWSTR printer, LPCWSTR menuValue, LPCWSTR installFolder);

    // True while a utility call of this printer runs: the semaphore exists
    // and a wait of 0 times out. Otherwise the count taken is given back at
    // once.
    bool CheckUtyCall();
    // Returns when no utility call of this program runs any more (the program
    // does not end in the middle of a maintenance function): it takes the
    // semaphore and gives it back at once, or sees that this program's last
    // worker has ended (a call of another process is not waited for). While
    // it waits, messages sent to this thread are handled, so a utility that
    // sends to the program's windows (a broadcast) cannot hang the two.
    void WaitUtyCall();

private:
    void GiveBack();

    CKernelHandle m_hSemaphore; // per printer, made at the first call
    CBoundedWorker m_worker;    // of the last call
};
