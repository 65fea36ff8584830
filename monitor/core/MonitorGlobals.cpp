// The library's globals, constructed at load in this order and destroyed in
// the reverse order at unload.
#include "MonitorGlobals.h"
#include "TraceScope.h"

CWideString g_strDriverKey;

MonitorBuffer* pMonitorBuffer = nullptr;
HMODULE g_hOwnModule = nullptr;
HMODULE g_hResourceModule = nullptr;
HMODULE g_hBitmapModule = nullptr;
CDetail* g_pDetail = nullptr;
CBaseInfo g_BaseInfo;
CModelSettings g_ModelSettings;

namespace {

// Read once: the trace switch holds for the library's life.
[[maybe_unused]] const bool g_bTraceLogRead = (g_bTraceLog = ReadTraceLogSwitch(), true);

} // namespace

CQbApiBase g_QbApiBase;


void SetProcessEnding(bool ending)
{
    CQbApiBase::SetProcessEnding(ending);
    CBaseInfo::SetProcessEnding(ending);
}
