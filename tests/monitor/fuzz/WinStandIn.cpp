// The calls of the stand-in <windows.h> for the native fuzz build, and the
// process's table of replaceable calls (which the readers never reach).
#include <windows.h>
#include "SystemCalls.h"
#include <cstdio>
#include <cstdlib>
#include <string>

// The address of a function-local static gives one non-null handle that stays the same for the
// whole process; HeapAlloc and HeapFree ignore it.
HANDLE GetProcessHeap()
{
    static int heap;
    return &heap;
}

// A request for zero bytes gets one byte, so an empty size still returns a block that std::free
// can release.
LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes)
{
    // Exact blocks: the address sanitizer sees every byte read past one.
    return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block)
{
    std::free(block);
    return TRUE;
}

int lstrlenW(LPCWSTR text)
{
    // A null string counts as empty.
    return text ? static_cast<int>(std::wcslen(text)) : 0;
}

int lstrlenA(LPCSTR text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int count, LPWSTR out, int outCount)
{
    if (!text)
        return 0;
    // A negative count means the text ends at its null, which is counted too: "ab" gives 3.
    const int chars = count < 0 ? static_cast<int>(std::strlen(text)) + 1 : count;
    // Without an output buffer, only the needed count is returned, so callers can size their
    // buffer first.
    if (!out || outCount == 0)
        return chars;
    // A buffer that is too small converts nothing and returns 0.
    if (outCount < chars)
        return 0;
    for (int i = 0; i < chars; ++i)
        out[i] = static_cast<WCHAR>(static_cast<BYTE>(text[i]));
    return chars;
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int count, LPSTR out, int outCount, LPCSTR, BOOL* usedDefault)
{
    if (!text)
        return 0;
    const int chars = count < 0 ? static_cast<int>(std::wcslen(text)) + 1 : count;
    if (usedDefault)
        *usedDefault = FALSE;
    if (!out || outCount == 0)
        return chars;
    if (outCount < chars)
        return 0;
    for (int i = 0; i < chars; ++i)
        out[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return chars;
}

namespace {

constexpr DWORD kTlsSlots = 64;
LPVOID g_tlsValues[kTlsSlots];
bool g_tlsUsed[kTlsSlots];
DWORD g_lastError;

} // namespace

DWORD TlsAlloc()
{
    for (DWORD slot = 0; slot < kTlsSlots; ++slot) {
        if (!g_tlsUsed[slot]) {
            g_tlsUsed[slot] = true;
            // The value is reset so that a reused slot starts as null rather than keeping its last
            // owner's value.
            g_tlsValues[slot] = nullptr;
            return slot;
        }
    }
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD slot)
{
    if (slot >= kTlsSlots || !g_tlsUsed[slot])
        return FALSE;
    g_tlsUsed[slot] = false;
    return TRUE;
}

LPVOID TlsGetValue(DWORD slot)
{
    // A slot out of range reads as null.
    return slot < kTlsSlots ? g_tlsValues[slot] : nullptr;
}

BOOL TlsSetValue(DWORD slot, LPVOID value)
{
    if (slot >= kTlsSlots || !g_tlsUsed[slot])
        return FALSE;
    g_tlsValues[slot] = value;
    return TRUE;
}

DWORD GetLastError()
{
    return g_lastError;
}

void SetLastError(DWORD error)
{
    g_lastError = error;
}

int LoadStringW(HINSTANCE, UINT, LPWSTR buffer, int chars)
{
    if (buffer && chars > 0)
        buffer[0] = L'\0';
    return 0;
}

LONG64 InterlockedIncrement64(volatile LONG64* value)
{
    // The GCC builtins return the new value, as the Interlocked calls do.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG64 InterlockedDecrement64(volatile LONG64* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args)
{
    // Microsoft's %s (wide), %hs and %S (narrow) in the C library's terms.
    std::wstring converted;
    // Each character is copied as it comes. After a '%', the flags and width are copied as they
    // are, the size letters are held back, and the conversion is rewritten: %s becomes %ls, %hs
    // becomes %s, %S becomes %s, and %ld stays %ld.
    for (const WCHAR* p = format; *p; ++p) {
        converted += *p;
        if (*p != L'%')
            continue;
        if (p[1] == L'%') {
            converted += *++p;
            continue;
        }
        while (p[1] && std::wcschr(L"-+ #0123456789.*", p[1]))
            converted += *++p;
        std::wstring size;
        while (p[1] && std::wcschr(L"hlLqjzt", p[1]))
            size += *++p;
        // A format that ends inside a conversion stops the scan with what has been copied so far.
        if (!p[1])
            break;
        const WCHAR conversion = *++p;
        if (conversion == L's' || conversion == L'c')
            converted += size == L"h" ? std::wstring(1, conversion) : std::wstring(L"l") + conversion;
        else if (conversion == L'S' || conversion == L'C')
            converted += static_cast<WCHAR>(conversion == L'S' ? L's' : L'c');
        else
            converted += size + conversion;
    }
    const int written = std::vswprintf(buffer, count, converted.c_str(), args);
    // Output that fills or overflows count gives -1: with count 4, "abcd" needs five places
    // including the null, so -1 comes back.
    return written < 0 || static_cast<size_t>(written) >= count ? -1 : written;
}

namespace {

void WINAPI NoDebugOutput(LPCWSTR) {}

} // namespace

CSystemCalls& SystemCalls()
{
    // Built once on first use: every entry starts null, debug output goes to a no-op, and
    // waitDivisor is 1.
    static CSystemCalls calls = [] {
        CSystemCalls table = {};
        table.pfnOutputDebugStringW = NoDebugOutput;
        table.waitDivisor = 1;
        return table;
    }();
    return calls;
}
