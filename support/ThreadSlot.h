#pragma once
// One pointer per thread, in a slot that the system hands out (TlsAlloc)
// when the library loads and takes back (TlsFree) when it unloads. The
// compiler's thread_local would go through the thread run-time's emulation,
// which keeps a slot and handles at every load of a library that a host
// loads and frees many times; these slots leave nothing behind.
//
// Namespace-scope objects only. Before construction (static storage is
// zero) and when the system had no slot left, Get answers null and Set does
// nothing.
#include <windows.h>

class CThreadSlot
{
public:
    CThreadSlot();
    ~CThreadSlot();
    CThreadSlot(const CThreadSlot&) = delete;
    CThreadSlot& operator=(const CThreadSlot&) = delete;

    // The calling thread's value; null when none was set.
    void* Get() const;
    // Sets the calling thread's value; returns the one it replaces.
    void* Exchange(void* value) const;

private:
    DWORD m_slotPlusOne; // the slot + 1; 0 when there is none
};
