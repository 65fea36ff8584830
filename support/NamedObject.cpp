/*
 * Builds kernel-object names with backslashes turned into slashes, and creates the single-instance
 * mutex while telling whether it already existed.
 */
#include "NamedObject.h"

CWideString MakeObjectName(LPCWSTR prefix, LPCWSTR name)
{
    CWideString result(prefix ? prefix : L"");
    CWideString tail(name ? name : L"");
    const int length = tail.GetLength();
    if (length > 0) {
        LPWSTR chars = tail.GetBuffer(length);
        // A failed buffer gives an empty name, not the prefix alone.
        if (!chars)
            return CWideString();
        for (int i = 0; i < length; ++i) {
            if (chars[i] == L'\\')
                chars[i] = L'/';
        }
        tail.ReleaseBuffer(length);
    }
    result += tail;
    return result;
}

HANDLE CreateInstanceMutex(LPCWSTR name, bool* alreadyExisted)
{
    if (alreadyExisted)
        *alreadyExisted = false;
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    // Cleared first so that the error read right after the call comes from this call alone.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    const DWORD error = GetLastError();
    if (mutex && alreadyExisted)
        *alreadyExisted = error == ERROR_ALREADY_EXISTS;
    return mutex;
}
