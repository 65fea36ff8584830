#pragma once
// What a process holds of the resources that a library can leave behind when
// it is loaded and freed: thread-local-storage slots, kernel handles and heap
// blocks. Both slots and handles are handed out lowest free first, so the
// next free one moves up by exactly what was left behind.
#include <windows.h>

struct ProcessFootprint
{
    DWORD nextTlsSlot;    // the slot TlsAlloc would give now
    ULONG_PTR nextHandle; // the handle value a new kernel object would get now
    SIZE_T heapBytes;     // bytes in use in all heaps of the process

    static ProcessFootprint Take();
};
