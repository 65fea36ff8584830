/*
 * Writes a buffer to a new temporary file, reads a file back into memory, and tells whether a path
 * is one of this module's own temporary files. A CTempFile keeps three pieces of state: a file
 * handle, the stored name with its length, and a GlobalAlloc buffer with its size. Write and Read
 * each begin by dropping the handle or name left from an earlier call. On failure they clear the
 * state, and Write also removes the file it made. The names have the form "T_S" plus hexadecimal
 * digits plus ".tmp" and live in the user's temporary folder, which IsOwnTempFile checks.
 */
#include "TempFile.h"
#include "DriverFiles.h"
#include "TraceScope.h"

const wchar_t kTempFilePrefix[] = L"T_S";

void GetTempFolder(LPWSTR folder)
{
    // GetTempPathW returns the needed size when the buffer is too small, so a length that reaches
    // kPathChars means nothing usable was written; the current folder is used instead.
    const DWORD length = GetTempPathW(kPathChars, folder);
    if (length == 0 || length >= static_cast<DWORD>(kPathChars))
        lstrcpyW(folder, L".\\");
}

namespace {

bool SameTextIgnoringCase(LPCWSTR left, int leftLength, LPCWSTR right, int rightLength)
{
    return CompareStringOrdinal(left, leftLength, right, rightLength, TRUE) == CSTR_EQUAL;
}

bool IsHexDigit(WCHAR ch)
{
    return (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
}

// "T_S", 1 to 8 hexadecimal digits, ".tmp": the names GetTempFileNameW gives
// for the prefix.
bool IsTempFileName(LPCWSTR name)
{
    if (lstrlenW(name) < 3 || !SameTextIgnoringCase(name, 3, kTempFilePrefix, 3))
        return false;
    int digits = 0;
    // The terminating null is not a hex digit, so the scan stops at the end. For example,
    // "T_S1A2.tmp" gives 3 digits and leaves ".tmp" to compare.
    while (IsHexDigit(name[3 + digits]))
        ++digits;
    return digits >= 1 && digits <= 8 && SameTextIgnoringCase(name + 3 + digits, -1, L".tmp", -1);
}

// The full, long form of a folder, ending in a backslash, into a kPathChars
// buffer; false when it cannot be had.
bool NormalFolder(LPCWSTR folder, LPWSTR out)
{
    WCHAR full[kPathChars];
    const DWORD length = GetFullPathNameW(folder, kPathChars, full, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(kPathChars))
        return false;
    // Both folders in IsOwnTempFile go through this, so that a short (8.3) form and the long form
    // of one folder compare alike.
    const DWORD longLength = GetLongPathNameW(full, out, kPathChars);
    if (longLength == 0 || longLength >= static_cast<DWORD>(kPathChars))
        lstrcpyW(out, full);
    const int end = lstrlenW(out);
    if (end == 0 || out[end - 1] != L'\\') {
        if (end + 1 >= kPathChars)
            return false;
        out[end] = L'\\';
        out[end + 1] = L'\0';
    }
    return true;
}

} // namespace

bool CTempFile::SetName(LPCWSTR path)
{
    FreeBuffers();
    if (!m_name.Assign(path))
        return false;
    m_cchName = lstrlenW(path);
    return true;
}

bool CTempFile::CreateName()
{
    WCHAR folder[kPathChars], path[kPathChars];
    GetTempFolder(folder);
    // With 0 as the unique number, GetTempFileNameW creates the empty file itself, which is why a
    // failed SetName deletes it.
    if (!GetTempFileNameW(folder, kTempFilePrefix, 0, path)) {
        FreeBuffers();
        return false;
    }
    if (!SetName(path)) {
        DeleteFileW(path);
        return false;
    }
    return true;
}

bool CTempFile::Write(const void* buffer, DWORD bytes, DWORD* written)
{
    CTraceScope trace(L"CTempFile::Write");
    if (written)
        *written = 0;
    if (bytes == 0 || !buffer)
        return false;
    Close();
    if (!CreateName())
        return false;
    m_hFile.Reset(CreateFileW(GetName(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!m_hFile) {
        trace.Write(L"CreateFile error %u\n", GetLastError());
        // Removes the file GetTempFileNameW already created.
        DeleteFileW(GetName());
        FreeBuffers();
        return false;
    }
    DWORD done = 0;
    const bool ok = WriteFile(m_hFile.Get(), buffer, bytes, &done, nullptr) && done == bytes;
    // Closed at once: the started program opens it sharing reading only,
    // which a handle with write access left open here would refuse.
    Close();
    if (!ok) {
        trace.Write(L"WriteFile error %u\n", GetLastError());
        Delete();
        FreeBuffers();
        return false;
    }
    if (written)
        *written = done;
    return true;
}

bool CTempFile::Read(LPCWSTR fileName, const BYTE** content)
{
    if (content)
        *content = nullptr;
    Cleanup();
    if (!fileName || !*fileName)
        return false;
    m_hFile.Reset(
        CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!m_hFile)
        return false;
    LARGE_INTEGER size;
    DWORD done = 0;
    // SetName frees the name and buffer before storing the new name, so it must run before the
    // buffer is allocated.
    bool ok = GetFileSizeEx(m_hFile.Get(), &size) && size.QuadPart <= kTempFileMaxBytes && SetName(fileName);
    if (ok) {
        const DWORD bytes = static_cast<DWORD>(size.QuadPart);
        // GPTR zero-fills the block, so the two bytes after the data stay zero and end it as a
        // narrow or wide string.
        m_buffer.Reset(GlobalAlloc(GPTR, bytes + 2));
        ok = m_buffer && ReadFile(m_hFile.Get(), Buffer(), bytes, &done, nullptr) && done == bytes;
        // The size is set even when the read fails; Cleanup then resets it to 0.
        if (m_buffer)
            m_cbBuffer = bytes + 2;
    }
    if (!ok) {
        Cleanup();
        return false;
    }
    if (content)
        *content = Buffer();
    return true;
}

void CTempFile::Close()
{
    m_hFile.Reset();
}

bool CTempFile::Delete()
{
    Close();
    // True only when a name is stored, the file still exists and the deletion succeeds.
    return GetName() && FileExists(GetName()) && DeleteFileW(GetName());
}

void CTempFile::FreeBuffers()
{
    m_name.Free();
    m_cchName = 0;
    m_buffer.Reset();
    m_cbBuffer = 0;
}

void CTempFile::Cleanup()
{
    Close();
    FreeBuffers();
}

bool CTempFile::IsOwnTempFile(LPCWSTR path)
{
    if (!path || !*path)
        return false;
    WCHAR full[kPathChars];
    LPWSTR name = nullptr;
    const DWORD length = GetFullPathNameW(path, kPathChars, full, &name);
    if (length == 0 || length >= static_cast<DWORD>(kPathChars) || !name || !IsTempFileName(name))
        return false;
    *name = L'\0';
    WCHAR folder[kPathChars], tempFolder[kPathChars], ownFolder[kPathChars];
    const DWORD tempLength = GetTempPathW(kPathChars, tempFolder);
    if (tempLength == 0 || tempLength >= static_cast<DWORD>(kPathChars))
        return false;
    return NormalFolder(full, folder) && NormalFolder(tempFolder, ownFolder) &&
           SameTextIgnoringCase(folder, -1, ownFolder, -1);
}
