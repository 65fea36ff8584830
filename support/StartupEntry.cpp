/*
 * Finds the argument file named in a Run value's command line, and deletes it only when it is one
 * of the package's own temporary files.
 */
#include "StartupEntry.h"
#include "TempFile.h"

const wchar_t kRunKeyPath[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

CWideString GetRunCommandArgFile(LPCWSTR command)
{
    if (!command)
        return CWideString();
    bool inQuotes = false;
    for (LPCWSTR at = command; *at; ++at) {
        if (*at == L'"') {
            inQuotes = !inQuotes;
            continue;
        }
        // Only the two characters "/F" are matched, so "/FU" also passes; for "C:\p t\a.exe" /FU
        // "C:\t\b.txt" the quoted program path is skipped and C:\t\b.txt is returned.
        if (inQuotes || at[0] != L'/' || (at[1] != L'F' && at[1] != L'f'))
            continue;
        LPCWSTR open = wcschr(at + 2, L'"');
        LPCWSTR close = open ? wcschr(open + 1, L'"') : nullptr;
        if (!close)
            return CWideString();
        CWideString path;
        path.AssignChars(open + 1, static_cast<int>(close - open - 1));
        return path;
    }
    return CWideString();
}

bool DeleteRunCommandArgFile(LPCWSTR command)
{
    const CWideString path = GetRunCommandArgFile(command);
    // Only our own hand-over files: a value edited by someone else must not
    // make us delete an arbitrary file.
    return !path.IsEmpty() && CTempFile::IsOwnTempFile(path) && DeleteFileW(path);
}
