/*
 * Reads a file's ProductVersion string through the version API, using the first translation listed
 * in VarFileInfo. version is emptied first and stays empty on every failure.
 */
#include "FileVersion.h"
#include <vector>

namespace {

constexpr int kVersionChars = 260;

} // namespace

int GetFileProductVersion(LPCWSTR path, CWideString& version)
{
    version.Empty();
    if (!path || !path[0])
        return 0;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return 0;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return 0;
    struct Translation
    {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT translationBytes = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &translationBytes) ||
        !translations || translationBytes < sizeof(Translation))
        return 0;
    CWideString subBlock;
    // Example: language 0x0409 and code page 0x04B0 give
    // "\StringFileInfo\040904B0\ProductVersion".
    subBlock.Format(L"\\StringFileInfo\\%04X%04X\\ProductVersion", translations[0].language, translations[0].codePage);
    LPCWSTR text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), subBlock, reinterpret_cast<void**>(const_cast<LPWSTR*>(&text)), &length) || !text)
        return 0;
    const int count = lstrlenW(text);
    // Empty strings and strings longer than kVersionChars characters are rejected.
    if (count == 0 || count > kVersionChars)
        return 0;
    version = text;
    return 1;
}
