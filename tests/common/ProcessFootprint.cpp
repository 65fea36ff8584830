/*
 * Takes a snapshot of the heap bytes in use, the next TLS slot and the next kernel handle value of
 * the process.
 */
#include "ProcessFootprint.h"
#include <vector>

namespace {

SIZE_T HeapBytesInUse()
{
    // GetProcessHeaps returns the full count even for a small buffer, so a larger buffer is tried
    // once; the loop is bounded by both counts.
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    SIZE_T total = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

} // namespace

ProcessFootprint ProcessFootprint::Take()
{
    ProcessFootprint footprint = {};
    footprint.heapBytes = HeapBytesInUse();
    // The slot and event are given back at once: only the values they got are kept.
    footprint.nextTlsSlot = TlsAlloc();
    if (footprint.nextTlsSlot != TLS_OUT_OF_INDEXES)
        TlsFree(footprint.nextTlsSlot);
    HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    footprint.nextHandle = reinterpret_cast<ULONG_PTR>(probe);
    if (probe)
        CloseHandle(probe);
    return footprint;
}
