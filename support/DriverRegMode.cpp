#include "DriverRegMode.h"
#include "RegModuleSet.h"
#include "SrwExclusive.h"

namespace {

// Guards the counts and the loading and release of the library.
SRWLOCK g_lock = SRWLOCK_INIT;
LONG g_enables = 0; // enables in force: the mode is on while above 0
LONG g_holds = 0;   // keys open through the library

bool g_bHeapSet = false;             // the tray program's mode
CRegModuleSet* g_pHeapSet = nullptr; // its heap instance, owned by the tray program
// The library's own binding (no function-local static: see SystemCalls.cpp).
CRegModuleSet g_modules;

// The binding in use; null only in the tray program before it made its own.
CRegModuleSet* Modules()
{
    return g_bHeapSet ? g_pHeapSet : &g_modules;
}

// Under the lock: frees the library once nobody uses it.
void ReleaseIfUnused()
{
    if (g_enables == 0 && g_holds == 0 && Modules())
        Modules()->Release();
}

} // namespace

int EnableDriverRegModule(int type, LPCWSTR name)
{
    const CSrwExclusive lock(g_lock);
    if (g_enables > 0) {
        ++g_enables;
        return 1;
    }
    if (!IsNT5OrLater())
        return 0;
    if ((type != kDriverRegByPrinter && type != kDriverRegByDriver) || !name || !name[0])
        return -1;
    // Keys still open from an earlier enable keep their library loaded.
    if (!CRegModuleBase::IsLoaded()) {
        const auto kind =
            type == kDriverRegByPrinter ? CRegModuleSet::NameKind::Printer : CRegModuleSet::NameKind::Driver;
        if (!Modules() || !Modules()->Load(kind, name))
            return -1;
    }
    g_enables = 1;
    return 1;
}

void DisableDriverRegModule()
{
    const CSrwExclusive lock(g_lock);
    if (g_enables == 0)
        return;
    --g_enables;
    ReleaseIfUnused();
}

bool IsDriverRegModeOn()
{
    const CSrwExclusive lock(g_lock);
    return g_enables > 0;
}

bool AcquireDriverRegModule()
{
    const CSrwExclusive lock(g_lock);
    if (g_enables == 0)
        return false;
    ++g_holds;
    return true;
}

void ReleaseDriverRegModule()
{
    const CSrwExclusive lock(g_lock);
    if (g_holds == 0)
        return;
    --g_holds;
    ReleaseIfUnused();
}

void UseHeapRegModuleSet(CRegModuleSet* set)
{
    const CSrwExclusive lock(g_lock);
    g_bHeapSet = true;
    g_pHeapSet = set;
}

bool IsHeapRegModuleSetInUse()
{
    const CSrwExclusive lock(g_lock);
    return g_bHeapSet;
}

LONG RegModuleOpenKey(LPCWSTR subkey, REGSAM access, PHKEY result)
{
    const CRegModuleSet* modules = Modules();
    return modules ? modules->OpenKey(subkey, access, result) : kRegModuleUnbound;
}

LONG RegModuleQueryValue(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size)
{
    const CRegModuleSet* modules = Modules();
    return modules ? modules->QueryValue(key, name, data, size) : kRegModuleUnbound;
}

bool RegModuleCloseKey(HKEY key)
{
    const CRegModuleSet* modules = Modules();
    return modules ? modules->CloseKey(key) : false;
}
