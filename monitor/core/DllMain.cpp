// The attach handler of ikwmon: keeps the module handle for resource look-ups
// (the string and resource look-ups start there).
#include "MonitorGlobals.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_hOwnModule = module;
        SetResourceModules(module, nullptr);
    }
    return TRUE;
}
