#include "DriverRegMode.h"
#include "RegModuleSet.h"

namespace {

// Guards the counts and the loading and release of the library.
SRWLOCK g_lock = SRWLOCK_INIT;
LONG g_enables = 0; // enables in force: the mode is on while above 0
LONG g_holds = 0;   // keys open through the library

CRegModuleSet& Modules()
{
    static CRegModuleSet modules;
    return modules;
}

class CExclusive
{
public:
    CExclusive() { AcquireSRWLockExclusive(&g_lock); }
    ~CExclusive() { ReleaseSRWLockExclusive(&g_lock); }
    CExclusive(const CExclusive&) = delete;
    CExclusive& operator=(const CExclusive&) = delete;
};

// Under the lock: frees the library once nobody uses it.
void ReleaseIfUnused()
{
    if (g_enables == 0 && g_holds == 0)
        Modules().Release();
}

} // namespace

int EnableDriverRegModule(int type, LPCWSTR name)
{
    CExclusive lock;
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
        const auto kind = type == kDriverRegByPrinter ? CRegModuleSet::NameKind::Printer : CRegModuleSet::NameKind::Driver;
        if (!Modules().Load(kind, name))
            return -1;
    }
    g_enables = 1;
    return 1;
}

void DisableDriverRegModule()
{
    CExclusive lock;
    if (g_enables == 0)
        return;
    --g_enables;
    ReleaseIfUnused();
}

bool IsDriverRegModeOn()
{
    CExclusive lock;
    return g_enables > 0;
}

bool AcquireDriverRegModule()
{
    CExclusive lock;
    if (g_enables == 0)
        return false;
    ++g_holds;
    return true;
}

void ReleaseDriverRegModule()
{
    CExclusive lock;
    if (g_holds == 0)
        return;
    --g_holds;
    ReleaseIfUnused();
}

LONG RegModuleOpenKey(LPCWSTR subkey, REGSAM access, PHKEY result)
{
    return Modules().OpenKey(subkey, access, result);
}

LONG RegModuleQueryValue(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size)
{
    return Modules().QueryValue(key, name, data, size);
}

bool RegModuleCloseKey(HKEY key)
{
    return Modules().CloseKey(key);
}
