#pragma once
// The two diagnostic logs. The trace log (IKW4.LOG) holds a scope line per
// traced operation, indented by the number of open scopes, followed by the
// operation's own lines; UTF-16LE with byte-order mark, the file opened and
// closed per line so it can be read or deleted while the program runs. The
// simple log (IKWICON.LOG, written by the tray program) is narrow text with
// CR LF line ends, appended per line. Logging never fails an operation nor
// holds it up: a line that cannot be written at once (the file held by
// another, a missing folder) is lost.
#include "WideString.h"

// Trace log switch: set once when the monitor library loads (from
// ReadTraceLogSwitch) and never read again from the registry.
extern bool g_bTraceLog;
// Simple log switch and file: set by the tray program at start, off and empty
// elsewhere.
extern bool g_bAppLog;
extern WCHAR g_szAppLogPath[MAX_PATH];

// True when the per-user DWORD "log" under "Software\Torva\IKW3" is not 0.
bool ReadTraceLogSwitch();
// "<common application data>\Torva\IKW3\<fileName>", or "C:\<fileName>" when
// that folder cannot be had.
CWideString GetLogFilePath(LPCWSTR fileName);
// The same for a log that is switched on: the folder "Torva\IKW3" is made
// below the common application data folder when it is missing, and when it
// can be neither found nor made the file is "C:\<fileName>".
CWideString PrepareLogFilePath(LPCWSTR fileName);
// Sets g_szAppLogPath; false, leaving it empty, when the path does not fit.
bool SetAppLogPath(LPCWSTR path);
// Open trace scopes of the whole process (all threads together).
int GetTraceNesting();
// Times this process has tried to open the trace file (for tests: what a line
// costs while another holds the file).
LONG GetTraceOpenAttempts();

// Opens a scope named after the traced operation ("CClass::Operation") for the
// life of the object. No virtual operations; not copyable.
class CTraceScope
{
public:
    // The name may be null (then only the separator lines are written).
    explicit CTraceScope(LPCWSTR name);
    ~CTraceScope();
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

    // One line (callers end it with "\n"), formatted as CWideString::Format.
    void Write(LPCWSTR format, ...);
    // The label followed by the bytes in upper-case hex separated by blanks.
    void WriteHex(const BYTE* bytes, int count, LPCWSTR label);

private:
    void WriteV(LPCWSTR format, va_list args);

    CWideString m_strPath; // empty when the trace was off at opening
    DWORD m_dwProcessId;
    DWORD m_dwThreadId;
};

// Simple log lines, in the system code page (what it cannot show is
// substituted); 1 when written, 0 when the log is off, an argument is null,
// the file cannot be opened or the line did not go out whole.
int AppendLog(LPCWSTR text);
int AppendLogPair(LPCWSTR label, LPCWSTR text);
int AppendLogQbApiVersion(int version, LPCWSTR label = L"CCheckBid::JudgementBiDirectionalModule : QBAPI Version");
