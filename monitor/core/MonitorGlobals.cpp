// The library's globals, constructed at load in this order and destroyed in
// the reverse order at unload.
#include "MonitorGlobals.h"
#include "ThreadSlot.h"
#include "TraceScope.h"

MonitorBuffer* pMonitorBuffer = nullptr;
HMODULE g_hOwnModule = nullptr;
HMODULE g_hResourceModule = nullptr;
HMODULE g_hBitmapModule = nullptr;
CBaseInfo g_BaseInfo;
CModelSettings g_ModelSettings;

namespace {

// Read once: the trace switch holds for the library's life.
[[maybe_unused]] const bool g_bTraceLogRead = (g_bTraceLog = ReadTraceLogSwitch(), true);

} // namespace

CQbApiBase g_QbApiBase;

namespace {

// The calling thread's own modules: a const ThreadModules* or null.
CThreadSlot g_threadModules;

const ThreadModules* OwnModules()
{
    return static_cast<const ThreadModules*>(g_threadModules.Get());
}

} // namespace

HMODULE ResourceModule()
{
    const ThreadModules* own = OwnModules();
    return own ? own->hResources : g_hResourceModule;
}

HMODULE BitmapModule()
{
    const ThreadModules* own = OwnModules();
    return own ? own->hBitmaps : g_hBitmapModule;
}

const ThreadModules* SetThreadModules(const ThreadModules* modules)
{
    return static_cast<const ThreadModules*>(g_threadModules.Exchange(const_cast<ThreadModules*>(modules)));
}

void SetProcessEnding(bool ending)
{
    CQbApiBase::SetProcessEnding(ending);
    CBaseInfo::SetProcessEnding(ending);
}
