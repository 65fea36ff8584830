// Zero-filled blocks of the engine; every owned buffer of an instance is one.
#pragma once
#include <cstddef>

void* LvAlloc(size_t size); // null for 0 or when refused
int LvFree(void* block);    // 1 when a block was freed
// A new block holding a copy of size bytes of source; null when refused.
void* LvAllocCopy(const void* source, size_t size);
