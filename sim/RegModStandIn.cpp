// Stand-in for the driver's registry-access library: open (4), query (11) and
// close (7) work over the real registry; the other ordinals of its two function
// tables exist and answer ERROR_CALL_NOT_IMPLEMENTED. Every call is counted.
#include "RegModStandIn.h"
#include "RegModuleSet.h"
#include <string>
#include <type_traits>

namespace {

// One counter per ordinal, indexed directly by ordinal number from 1 to 20. Slot 0 is never
// incremented, and all updates go through Interlocked calls.
volatile LONG g_calls[kRegModOrdinalCount + 1];

// The armed change of SimRegModChangeBeforeRead; guarded by g_changeLock.
CRITICAL_SECTION g_changeLock;
bool g_changeArmed = false;
bool g_changeDeletes = false;
std::wstring g_changeSubkey;
std::wstring g_changeValue;
std::wstring g_changeText;

void Count(UINT ordinal)
{
    InterlockedIncrement(&g_calls[ordinal]);
}

// Runs the armed change at most once. The flag is cleared before the key is opened, so a failed
// open also disarms it.
void ApplyArmedChange()
{
    EnterCriticalSection(&g_changeLock);
    if (g_changeArmed) {
        g_changeArmed = false;
        HKEY key = nullptr;
        // Only keys under HKEY_LOCAL_MACHINE are changed, opened with set-value access alone.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, g_changeSubkey.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            if (g_changeDeletes)
                RegDeleteValueW(key, g_changeValue.c_str());
            else
                RegSetValueExW(key, g_changeValue.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(g_changeText.c_str()),
                               static_cast<DWORD>((g_changeText.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    LeaveCriticalSection(&g_changeLock);
}

} // namespace

extern "C" {

// The lock exists only between process attach and detach, which is the span in which the hooks and
// queries use it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_changeLock);
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&g_changeLock);
    return TRUE;
}

LONG WINAPI RegModOpenKey(HKEY root, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result)
{
    Count(kRegModOrdinalOpenKey);
    return RegOpenKeyExW(root, subkey, options, access, result);
}

LONG WINAPI RegModQueryValue(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    Count(kRegModOrdinalQueryValue);
    // Only the data read, which passes a buffer, triggers the change. A size query with null data
    // still sees the old value.
    if (data)
        ApplyArmedChange();
    return RegQueryValueExW(key, name, reserved, type, data, size);
}

LONG WINAPI RegModCloseKey(HKEY key)
{
    Count(kRegModOrdinalCloseKey);
    return RegCloseKey(key);
}

// The product calls these through its own types: they must agree.
static_assert(std::is_same<decltype(&RegModOpenKey), RegModOpenKeyProc>::value, "open key");
static_assert(std::is_same<decltype(&RegModQueryValue), RegModQueryValueProc>::value, "query value");
static_assert(std::is_same<decltype(&RegModCloseKey), RegModCloseKeyProc>::value, "close key");

// The rest of the library's tables: present, never called by the product.
#define REGMOD_UNUSED(n)                                                                                               \
    LONG WINAPI RegModUnused##n()                                                                                      \
    {                                                                                                                  \
        Count(n);                                                                                                      \
        return ERROR_CALL_NOT_IMPLEMENTED;                                                                             \
    }
// Each line expands to a function RegModUnused<n> that counts ordinal n and fails. Ordinals 4, 7
// and 11 are skipped because they are implemented above.
REGMOD_UNUSED(1)
REGMOD_UNUSED(2)
REGMOD_UNUSED(3)
REGMOD_UNUSED(5)
REGMOD_UNUSED(6)
REGMOD_UNUSED(8)
REGMOD_UNUSED(9)
REGMOD_UNUSED(10)
REGMOD_UNUSED(12)
REGMOD_UNUSED(13)
REGMOD_UNUSED(14)
REGMOD_UNUSED(15)
REGMOD_UNUSED(16)
REGMOD_UNUSED(17)
REGMOD_UNUSED(18)
REGMOD_UNUSED(19)
REGMOD_UNUSED(20)
#undef REGMOD_UNUSED

LONG WINAPI SimRegModCallCount(UINT ordinal)
{
    // Ordinals above 20 answer 0 instead of reading past the array.
    if (ordinal > kRegModOrdinalCount)
        return 0;
    if (ordinal != 0)
        return g_calls[ordinal];
    // Ordinal 0 sums ordinals 1 to 20. Each counter is read separately, not as one snapshot.
    LONG total = 0;
    for (UINT i = 1; i <= kRegModOrdinalCount; ++i)
        total += g_calls[i];
    return total;
}

void WINAPI SimRegModResetCounts()
{
    // Slot 0 is cleared as well, although nothing ever increments it.
    for (UINT i = 0; i <= kRegModOrdinalCount; ++i)
        InterlockedExchange(&g_calls[i], 0);
}

BOOL WINAPI SimRegModChangeBeforeRead(LPCWSTR subkey, LPCWSTR value, LPCWSTR text)
{
    // A null subkey or value arms nothing. A new arm replaces an earlier one that has not yet run.
    if (!subkey || !value)
        return FALSE;
    EnterCriticalSection(&g_changeLock);
    g_changeSubkey = subkey;
    g_changeValue = value;
    // A null text means delete, while an empty text writes an empty string.
    g_changeDeletes = text == nullptr;
    g_changeText = text ? text : L"";
    g_changeArmed = true;
    LeaveCriticalSection(&g_changeLock);
    return TRUE;
}

} // extern "C"
