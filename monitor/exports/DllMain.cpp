// The attach handler of ikwmon: keeps the module handle for resource look-ups
// and tells the globals' clean-up whether the process is ending.
#include "ControlLibrary.h"
#include "MonitorGlobals.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_hOwnModule = module;
        g_hResourceModule = module;
        SetDefaultStringModule(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        // A reserved argument means process exit: other libraries may already
        // be gone. Runs before the globals' destructors.
        SetProcessEnding(reserved != nullptr);
        SetControlLibraryProcessEnding(reserved != nullptr);
    }
    return TRUE;
}
