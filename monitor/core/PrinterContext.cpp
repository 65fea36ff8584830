/*
 * Keeps each thread's innermost CPrinterContext in a thread slot; the accessors return its
 * members, else the process's globals.
 */
#include "PrinterContext.h"
#include "ThreadSlot.h"

namespace {

// The calling thread's innermost context, or null.
CThreadSlot g_threadContext;

CPrinterContext* OwnContext()
{
    return static_cast<CPrinterContext*>(g_threadContext.Get());
}

} // namespace

CBaseInfo& CurrentBaseInfo()
{
    CPrinterContext* own = OwnContext();
    return own ? own->Info : g_BaseInfo;
}

CModelSettings& CurrentModelSettings()
{
    CPrinterContext* own = OwnContext();
    return own ? own->Settings : g_ModelSettings;
}

// Exchange stores this and returns the old top, which the destructor puts back, so contexts must
// end in reverse order.
CPrinterContext::CPrinterContext() : m_pPrevious(static_cast<CPrinterContext*>(g_threadContext.Exchange(this))) {}

CPrinterContext::~CPrinterContext()
{
    g_threadContext.Exchange(m_pPrevious);
}
