// Memory port: the host's module is a CLvTableSet; memory from the C heap.
#include <cstdint>
#include <cstdlib>

#include "CLvTableSet.h"
#include "LvPort.h"

bool LvPortLoadTable(void* module, uint16_t type, uint16_t id, LvTableBytes* out)
{
    out->data = nullptr;
    out->size = 0;
    const std::vector<uint8_t>* bytes = static_cast<const CLvTableSet*>(module)->Find(type, id);
    if (!bytes)
        return false;
    // An empty table still exists; give it a valid pointer.
    static const uint8_t kEmpty[2] = {0, 0};
    out->data = bytes->empty() ? kEmpty : bytes->data();
    out->size = bytes->size();
    return true;
}

// Each block carries its size in front, so the port can tell the memory the
// engine holds (the benchmark reports its peak).
constexpr size_t kLvHeader = 16;
static uint64_t g_heldBytes = 0, g_peakBytes = 0; // this port's own counters

void* LvPortAlloc(size_t size)
{
    if (size == 0 || size > SIZE_MAX - kLvHeader)
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, size + kLvHeader));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    g_heldBytes += size;
    g_peakBytes = g_heldBytes > g_peakBytes ? g_heldBytes : g_peakBytes;
    return block + kLvHeader;
}

void LvPortFree(void* block)
{
    if (!block)
        return;
    uint8_t* start = static_cast<uint8_t*>(block) - kLvHeader;
    g_heldBytes -= *reinterpret_cast<size_t*>(start);
    std::free(start);
}

uint64_t LvPortMemPeakBytes()
{
    return g_peakBytes;
}

void LvPortMemResetPeak()
{
    g_peakBytes = g_heldBytes;
}

static uint64_t g_totalMemory = 0; // test setting of this port only

void LvPortMemSetTotalMemory(uint64_t bytes)
{
    g_totalMemory = bytes;
}

uint64_t LvPortTotalMemory()
{
    if (g_totalMemory)
        return g_totalMemory;
    return 8ull << 30;
}
