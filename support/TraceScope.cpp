#include "TraceScope.h"
#include "RegistryKey.h"
#include "SrwExclusive.h"
#include "SystemCalls.h"
#include "UniqueHandle.h"
#include <share.h>
#include <shlobj.h>
#include <cstdio>
#include <new>

bool g_bTraceLog = false;
bool g_bAppLog = false;
WCHAR g_szAppLogPath[MAX_PATH] = L"";

namespace {

// Interlocked, so scopes closing on several threads cannot leave it off for
// good; the indentation still adds up over all threads.
LONG g_nTraceNesting = 0;

// One line at a time within the process, so threads of one process never
// lose each other's lines. The lock covers one attempt to open and write, and
// nothing else: a file that another holds (an editor, a viewer, a copy,
// another process's line) loses the line at once, so no thread of the host
// waits for a log that cannot be written, nor for another thread's retries.
SRWLOCK g_traceWriteLock = SRWLOCK_INIT;
LONG g_nTraceOpenAttempts = 0;

// Appends a formatted line; a new (empty) file gets the byte-order mark first.
void AppendTraceLine(LPCWSTR path, const CWideString& line)
{
    CSrwExclusive one(g_traceWriteLock);
    InterlockedIncrement(&g_nTraceOpenAttempts);
    // Read sharing only: the line is written whole or not at all.
    const CKernelHandle file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file)
        return;
    DWORD written = 0;
    DWORD sizeHigh = 0;
    // Both halves: a file of a multiple of 4 GiB is not new.
    if (GetFileSize(file.Get(), &sizeHigh) == 0 && sizeHigh == 0) {
        static const BYTE kByteOrderMark[2] = {0xFF, 0xFE};
        WriteFile(file.Get(), kByteOrderMark, sizeof(kByteOrderMark), &written, NULL);
    }
    LARGE_INTEGER zero = {};
    if (SetFilePointerEx(file.Get(), zero, NULL, FILE_END))
        WriteFile(file.Get(), static_cast<LPCWSTR>(line), line.GetLength() * sizeof(WCHAR), &written, NULL);
}

// " mmmmm:ss.mmm; " of the tick count; minutes do not wrap at 60.
void AppendTickTime(CWideString& line)
{
    const DWORD ticks = SystemCalls().pfnGetTickCount();
    CWideString time;
    time.Format(L"%5u:%02u.%03u; ", ticks / 60000, ticks / 1000 % 60, ticks % 1000);
    line += time;
}

// The line as narrow text in the system code page with CR LF line ends (the
// form of a text-mode stream); what the code page cannot show is
// substituted, so a printer name in another script cannot end the line
// early. Null when no memory could be had; delete[] it.
char* ToLogBytes(const CWideString& line, int* size)
{
    const int length = line.GetLength();
    int feeds = 0;
    for (int i = 0; i < length; ++i)
        feeds += static_cast<LPCWSTR>(line)[i] == L'\n';
    WCHAR* wide = new (std::nothrow) WCHAR[length + feeds + 1];
    if (!wide)
        return nullptr;
    int at = 0;
    for (int i = 0; i < length; ++i) {
        const WCHAR c = static_cast<LPCWSTR>(line)[i];
        if (c == L'\n')
            wide[at++] = L'\r';
        wide[at++] = c;
    }
    *size = at > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, at, nullptr, 0, nullptr, nullptr) : 0;
    char* bytes = new (std::nothrow) char[*size > 0 ? *size : 1];
    if (bytes && *size > 0 && WideCharToMultiByte(CP_ACP, 0, wide, at, bytes, *size, nullptr, nullptr) != *size) {
        delete[] bytes;
        bytes = nullptr;
    }
    delete[] wide;
    return bytes;
}

int AppendLogLine(LPCWSTR format, ...)
{
    if (!g_bAppLog)
        return 0;
    CWideString line;
    line.Format(L"%04X;", GetCurrentProcessId());
    AppendTickTime(line);
    CWideString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    line += text;

    int size = 0;
    char* bytes = ToLogBytes(line, &size);
    if (!bytes)
        return 0;
    FILE* file = _wfsopen(g_szAppLogPath, L"ab", _SH_DENYNO);
    if (!file) {
        delete[] bytes;
        return 0;
    }
    // A line that did not go out whole is reported as lost.
    const bool written = fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    const bool closed = fclose(file) == 0;
    delete[] bytes;
    return written && closed ? 1 : 0;
}

} // namespace

bool ReadTraceLogSwitch()
{
    const CRegistryKey key(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3", false, KEY_QUERY_VALUE);
    if (!key.IsOpen())
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExW(key.Handle(), L"log", NULL, &type, reinterpret_cast<BYTE*>(&value), &size);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value != 0;
}

namespace {

const wchar_t kLogFallbackFolder[] = L"C:\\";

// "<common application data>\Torva" and "...\Torva\IKW3\"; false when the
// common application data folder cannot be had.
bool LogFolders(CWideString& parent, CWideString& folder)
{
    WCHAR appData[MAX_PATH] = L"";
    if (SystemCalls().pfnGetSpecialFolderPathW(NULL, appData, CSIDL_COMMON_APPDATA, FALSE) != TRUE)
        return false;
    parent = appData;
    parent += L"\\Torva";
    folder = parent + L"\\IKW3\\";
    return true;
}

bool IsFolder(LPCWSTR path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

CWideString GetLogFilePath(LPCWSTR fileName)
{
    CWideString parent, folder;
    if (!LogFolders(parent, folder))
        folder = kLogFallbackFolder;
    return folder + fileName;
}

CWideString PrepareLogFilePath(LPCWSTR fileName)
{
    CWideString parent, folder;
    if (!LogFolders(parent, folder))
        return CWideString(kLogFallbackFolder) + fileName;
    if (!IsFolder(folder)) {
        CreateDirectoryW(parent, NULL);
        CreateDirectoryW(folder, NULL);
    }
    return (IsFolder(folder) ? folder : CWideString(kLogFallbackFolder)) + fileName;
}

bool SetAppLogPath(LPCWSTR path)
{
    const int length = path ? lstrlenW(path) : 0;
    if (length >= MAX_PATH) {
        g_szAppLogPath[0] = L'\0';
        return false;
    }
    memcpy(g_szAppLogPath, path, length * sizeof(WCHAR));
    g_szAppLogPath[length] = L'\0';
    return true;
}

int GetTraceNesting()
{
    return g_nTraceNesting;
}

LONG GetTraceOpenAttempts()
{
    return g_nTraceOpenAttempts;
}

CTraceScope::CTraceScope(LPCWSTR name) : m_dwProcessId(0), m_dwThreadId(0)
{
    if (!g_bTraceLog)
        return;
    // Its folder is made when missing (a new machine, or a folder deleted
    // while the program runs).
    m_strPath = PrepareLogFilePath(L"IKW4.LOG");
    m_dwProcessId = GetCurrentProcessId();
    m_dwThreadId = GetCurrentThreadId();
    Write(L"\n");
    Write(L"---\n");
    if (name)
        Write(L"%s\n", name);
    InterlockedIncrement(&g_nTraceNesting);
}

CTraceScope::~CTraceScope()
{
    // Only a scope that was counted is taken off again.
    if (!m_strPath.IsEmpty())
        InterlockedDecrement(&g_nTraceNesting);
}

void CTraceScope::Write(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(format, args);
    va_end(args);
}

void CTraceScope::WriteV(LPCWSTR format, va_list args)
{
    if (!g_bTraceLog)
        return;
    // Formatted before the file is taken: the lock covers the write only.
    CWideString line;
    line.Format(L"%04X;%04X;", m_dwProcessId, m_dwThreadId);
    AppendTickTime(line);
    for (LONG level = g_nTraceNesting; level > 0; --level)
        line += L"  ";
    CWideString text;
    text.FormatV(format, args);
    line += text;
    AppendTraceLine(m_strPath, line);
}

void CTraceScope::WriteHex(const BYTE* bytes, int count, LPCWSTR label)
{
    if (!g_bTraceLog || !bytes || count <= 0 || !label || !*label)
        return;
    static const WCHAR kDigits[] = L"0123456789ABCDEF";
    const int labelLength = lstrlenW(label);
    CWideString text;
    // Label, "XX" per byte, blanks between them, line feed.
    LPWSTR out = text.GetBuffer(labelLength + count * 3);
    if (!out)
        return;
    memcpy(out, label, labelLength * sizeof(WCHAR));
    out += labelLength;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            *out++ = L' ';
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0x0F];
    }
    *out++ = L'\n';
    *out = L'\0';
    text.ReleaseBuffer();
    // As plain text: a percent sign in the label stays as it is.
    Write(L"%s", static_cast<LPCWSTR>(text));
}

int AppendLog(LPCWSTR text)
{
    return text ? AppendLogLine(L"%s\n", text) : 0;
}

int AppendLogPair(LPCWSTR label, LPCWSTR text)
{
    return label && text ? AppendLogLine(L"%s : %s\n", label, text) : 0;
}

int AppendLogQbApiVersion(int version, LPCWSTR label)
{
    return label ? AppendLogLine(L"%s : %d\n", label, version) : 0;
}
