/*
 * Wraps the port allocator: a zero size gives null without calling it, freeing null returns 0, and
 * a copy is made only into a granted block.
 */
#include "LvMemory.h"

#include <cstdint>
#include <cstring>

#include "LvPort.h"

void* LvAlloc(size_t size)
{
    return size == 0 ? nullptr : LvPortAlloc(size);
}

int LvFree(void* block)
{
    if (!block)
        return 0;
    LvPortFree(block);
    return 1;
}

void* LvAllocCopy(const void* source, size_t size)
{
    uint8_t* block = static_cast<uint8_t*>(LvAlloc(size));
    if (block)
        std::memcpy(block, source, size);
    return block;
}
