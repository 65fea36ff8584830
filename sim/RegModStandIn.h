#pragma once
// Test hooks of the stand-in for the driver's registry-access library. The
// library's own functions are exported by ordinal only (1 to 20); these hooks
// are exported by name, outside that range, and exist only in the stand-in.
#include <windows.h>

// Ordinals that the product calls.
enum : WORD
{
    kRegModOrdinalOpenKey = 4,
    kRegModOrdinalCloseKey = 7,
    kRegModOrdinalQueryValue = 11,
    kRegModOrdinalCount = 20,
};

// LONG SimRegModCallCount(UINT ordinal): calls of that ordinal since load or the
// last reset; ordinal 0 gives the calls of all ordinals.
typedef LONG(WINAPI* SimRegModCallCountProc)(UINT ordinal);
#define SIM_REGMOD_CALL_COUNT "SimRegModCallCount"

// void SimRegModResetCounts(): sets every count to 0.
typedef void(WINAPI* SimRegModResetCountsProc)();
#define SIM_REGMOD_RESET_COUNTS "SimRegModResetCounts"

// BOOL SimRegModChangeBeforeRead(subkey, value, text): arms a one-shot change
// that the next data read (query with a buffer) makes before it reads: the
// value under HKEY_LOCAL_MACHINE\subkey is rewritten as REG_SZ text, or deleted
// when text is null. Models a value rewritten between the size and data calls.
typedef BOOL(WINAPI* SimRegModChangeBeforeReadProc)(LPCWSTR subkey, LPCWSTR value, LPCWSTR text);
#define SIM_REGMOD_CHANGE_BEFORE_READ "SimRegModChangeBeforeRead"
