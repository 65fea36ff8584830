// The engine's only ways to the outside world. Each build links one port:
// LvPortWin.cpp (resources of a module) or LvPortMem.cpp (CLvTableSet).
#pragma once
#include <cstddef>
#include <cstdint>

struct LvTableBytes
{
    const uint8_t* data; // null when the table is missing
    size_t size;         // bytes the resource really has
};

// Looks a table up in the host's module; false (and data null) when missing.
bool LvPortLoadTable(void* module, uint16_t type, uint16_t id, LvTableBytes* out);
// Zero-filled memory; null for a size of 0 or when refused.
void* LvPortAlloc(size_t size);
void LvPortFree(void* block);
// Total physical memory of the machine in bytes (0 when unknown).
uint64_t LvPortTotalMemory();
