// Windows port: tables are resources of the host's module.
#include <windows.h>

#include "LvPort.h"

// Returns false with out left null and zero if finding, loading or locking the resource fails.
bool LvPortLoadTable(void* module, uint16_t type, uint16_t id, LvTableBytes* out)
{
    out->data = nullptr;
    out->size = 0;
    HMODULE mod = static_cast<HMODULE>(module);
    HRSRC res = FindResourceW(mod, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (!res)
        return false;
    const DWORD size = SizeofResource(mod, res);
    HGLOBAL loaded = LoadResource(mod, res);
    if (!loaded)
        return false;
    const void* data = LockResource(loaded);
    if (!data)
        return false;
    out->data = static_cast<const uint8_t*>(data);
    out->size = size;
    return true;
}

void* LvPortAlloc(size_t size)
{
    // GPTR gives fixed, zero-filled memory, so the handle is itself a usable pointer.
    return GlobalAlloc(GPTR, size);
}

void LvPortFree(void* block)
{
    GlobalFree(block);
}

uint64_t LvPortTotalMemory()
{
    MEMORYSTATUSEX status;
    // dwLength must be set before the call; if the query fails, 0 is returned.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}
