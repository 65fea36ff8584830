/*
 * Starts programs, tests help-file names and right-to-left text, compares narrow text and pins
 * libraries. Both ways of starting a program give CreateProcessW a private writable copy of the
 * line, then close the handles or pass the process handle on. Process starts, the version query
 * and message boxes go through the SystemCalls() table; the other calls go to the system directly.
 */
#include "Utilities.h"
#include "SystemCalls.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include <string>
#include <vector>

namespace {

// Longest command line CreateProcessW takes, with its terminator.
constexpr size_t kCommandLineMax = 32767;

bool IsBlank(WCHAR c)
{
    return c == L' ' || c == L'\t';
}

// The text in the system code page as wide characters; empty for null.
std::vector<WCHAR> Widen(LPCSTR text)
{
    // Starts as a single terminator, so every failure path hands back an empty string that still
    // ends in zero.
    std::vector<WCHAR> wide(1, 0);
    if (!text || !text[0])
        return wide;
    // With -1 the length counts the terminator, so the filled vector ends in one zero.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return wide;
    wide.assign(length, 0);
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length))
        wide.assign(1, 0);
    return wide;
}

} // namespace

bool IsWindowsNT()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    // Only the platform id is read; the version numbers are not looked at.
    return SystemCalls().pfnGetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

CWideString QuoteProgramPath(LPCWSTR commandLine)
{
    if (!commandLine)
        return CWideString();
    LPCWSTR start = commandLine;
    while (IsBlank(*start))
        ++start;
    // A line that already starts with a quote is taken as quoted and goes out unchanged.
    if (*start == L'"')
        return CWideString(commandLine);
    // The program path ends at the first ".exe" that a blank or the end follows.
    for (LPCWSTR c = start; *c; ++c) {
        // Only a ".exe" followed by a blank or the end counts. In "C:\My App\a.exe -x" the match
        // at "\a.exe" ends the path just after its 'e'.
        if (CompareStringOrdinal(c, 4, L".exe", 4, TRUE) != CSTR_EQUAL || (c[4] && !IsBlank(c[4])))
            continue;
        LPCWSTR end = c + 4;
        bool blank = false;
        // A quote anywhere in the path means part of it is already quoted, so the line is left as
        // it is.
        for (LPCWSTR p = start; p < end; ++p) {
            if (*p == L'"')
                return CWideString(commandLine);
            blank = blank || IsBlank(*p);
        }
        // The first matching ".exe" settles it: a path without blanks needs no quotes, and later
        // ".exe" words are never looked at.
        if (!blank)
            break;
        // Leading blanks are dropped. "C:\Program Files\x.exe /s" becomes "\"C:\Program
        // Files\x.exe\" /s".
        CWideString quoted(L"\"");
        quoted.AppendChars(start, static_cast<int>(end - start));
        quoted += L"\"";
        quoted += end;
        return quoted;
    }
    return CWideString(commandLine);
}

int RunProgram(LPCWSTR commandLine)
{
    // Opened before the checks, so a refused line still writes its scope lines when tracing is on.
    CTraceScope trace(L"RunProgram");
    if (!commandLine || !commandLine[0])
        return 0;
    const CWideString quoted = QuoteProgramPath(commandLine);
    const LPCWSTR text = quoted;
    const size_t length = static_cast<size_t>(quoted.GetLength());
    // The limit includes the terminator, so a line of 32767 characters is refused.
    if (length == 0 || length >= kCommandLineMax)
        return 0;
    // CreateProcessW may write into the line, so it gets a copy of its own.
    std::vector<WCHAR> line(text, text + length + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!SystemCalls().pfnCreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                         &process)) {
        trace.Write(L"CreateProcess failed : %u\n", GetLastError());
        return 0;
    }
    // Nothing waits for the program: its handles are not kept.
    const CKernelHandle thread(process.hThread);
    const CKernelHandle child(process.hProcess);
    return 1;
}

int StartProgram(LPCWSTR program, LPCWSTR arguments, LPCWSTR argumentFile, HANDLE* process)
{
    CTraceScope trace(L"StartProgram");
    // Cleared first, so a caller sees null on every failure.
    if (process)
        *process = nullptr;
    int started = 0;
    // A quote in the path could end the quoted program part early, so such a path is refused.
    if (program && program[0] && !wcschr(program, L'"')) {
        std::wstring line = L"\"";
        line += program;
        line += L"\"";
        if (arguments && arguments[0]) {
            line += L' ';
            line += arguments;
        }
        if (line.size() < kCommandLineMax) {
            // CreateProcessW may write into the line, so it gets a copy of its own.
            std::vector<WCHAR> copy(line.begin(), line.end());
            copy.push_back(L'\0');
            STARTUPINFOW startup = {};
            startup.cb = sizeof(startup);
            PROCESS_INFORMATION info = {};
            if (SystemCalls().pfnCreateProcessW(program, copy.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                                &startup, &info)) {
                started = 1;
                const CKernelHandle thread(info.hThread);
                // Released to the caller only when asked; otherwise it is closed at the end of
                // scope, together with the thread handle.
                CKernelHandle child(info.hProcess);
                if (process)
                    *process = child.Release();
            } else {
                trace.Write(L"CreateProcess failed : %u\n", GetLastError());
            }
        }
    }
    // Reached on every failure, including a refused program or an overlong line, not only a failed
    // CreateProcessW.
    if (!started && argumentFile && CTempFile::IsOwnTempFile(argumentFile))
        DeleteFileW(argumentFile);
    return started;
}

bool IsChmFile(LPCWSTR fileName)
{
    if (!fileName)
        return false;
    LPCWSTR dot = wcsrchr(fileName, L'.');
    // The length test keeps the four-character comparison inside the text. ".chmx" also counts,
    // since only the first four characters from the dot are compared.
    return dot && lstrlenW(dot) >= 4 && CompareStringOrdinal(dot, 4, L".chm", 4, TRUE) == CSTR_EQUAL;
}

int CompareAnsiNoCase(LPCSTR first, LPCSTR second, int count)
{
    if (count <= 0)
        return 0;
    const std::vector<WCHAR> left = Widen(first);
    const std::vector<WCHAR> right = Widen(second);
    // Each side is capped at count wide characters, so "abcd" and "ABCX" with count 3 are equal.
    // CompareStringOrdinal answers 1, 2 or 3, which becomes -1, 0 or 1.
    const int leftLength = static_cast<int>(wcsnlen(left.data(), static_cast<size_t>(count)));
    const int rightLength = static_cast<int>(wcsnlen(right.data(), static_cast<size_t>(count)));
    return CompareStringOrdinal(left.data(), leftLength, right.data(), rightLength, TRUE) - CSTR_EQUAL;
}

bool IsRtlText(LPCWSTR text)
{
    if (!text || !text[0])
        return false;
    const int length = lstrlenW(text);
    // One type word per character; when GetStringTypeExW fails the answer is false.
    std::vector<WORD> types(static_cast<size_t>(length), 0);
    if (!GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE2, text, length, types.data()))
        return false;
    for (WORD type : types)
        if (type == C2_RIGHTTOLEFT)
            return true;
    return false;
}

int MessageBoxRtl(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    // Either text being right-to-left adds both flags; the caller's other style bits stay.
    if (IsRtlText(text) || IsRtlText(caption))
        style |= MB_RTLREADING | MB_RIGHT;
    return SystemCalls().pfnMessageBoxW(owner, text, caption, style);
}

HMODULE PinCodeLibrary(const void* address)
{
    HMODULE module = nullptr;
    // Without the unchanged-refcount flag this call adds a reference to the library, which pinned
    // then owns.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(address), &module))
        return nullptr;
    CModuleHandle pinned(module);
    // A program is never unloaded: its reference is given back.
    return module == GetModuleHandleW(nullptr) ? nullptr : pinned.Release();
}
