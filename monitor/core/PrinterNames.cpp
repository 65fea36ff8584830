/*
 * Resolves printer names through the spooler and takes apart printer option text.
 * SplitPrinterFriendlyName cuts the option down to its name part. GetRealFriendlyName asks the
 * spooler, through SpoolerName, for the level-2 printer name, first under the given name and then
 * under the part after its last backslash. The driver-name query and the WOW64 check are thin
 * wrappers over system calls.
 */
#include "PrinterNames.h"
#include "DriverFiles.h"
#include "TraceScope.h"
#include <winspool.h>

namespace {

// pPrinterName of the printer opened by name; empty on failure.
CWideString SpoolerName(LPCWSTR name, CTraceScope& trace)
{
    CPrinterHandle printer(name);
    if (!printer.Get()) {
        trace.Write(L"Error OpenPrinter, LastError = %d\n", GetLastError());
        return CWideString();
    }
    CSpoolerBuffer info;
    if (!info.FetchPrinterInfo2(printer.Get())) {
        trace.Write(L"Error GetPrinter, LastError = %d\n", GetLastError());
        return CWideString();
    }
    return CWideString(reinterpret_cast<const PRINTER_INFO_2W*>(info.Data())->pPrinterName);
}

} // namespace

int SplitPrinterFriendlyName(LPCWSTR source, CWideString& output)
{
    CTraceScope trace(L"SplitPrinterFriendlyName");
    const CWideString text(source ? source : L"");
    trace.Write(L"Src name = \"%s\"\n", static_cast<LPCWSTR>(text));
    LPCWSTR comma = wcschr(text, L',');
    // Used only when a comma was found; the -1 exists for the trace.
    const int commaIndex = comma ? static_cast<int>(comma - static_cast<LPCWSTR>(text)) : -1;
    trace.Write(L"comma index = %d\n", commaIndex);
    CWideString name = comma ? text.Left(commaIndex) : text;
    trace.Write(L"Temp name = \"%s\"\n", static_cast<LPCWSTR>(name));
    const int length = name.GetLength();
    trace.Write(L"Name length = %d\n", length);
    if (length > 0) {
        const WCHAR last = static_cast<LPCWSTR>(name)[length - 1];
        trace.Write(L"Last charactor = \"%c\"\n", last);
        // Only one trailing character is dropped: "Name  ,x" gives "Name  ", which is trimmed to
        // "Name " and keeps one space.
        if (last <= L' ') {
            trace.Write(L"del Last charactor\n");
            name = name.Left(length - 1);
        }
    }
    trace.Write(L"Dest name = \"%s\"\n", static_cast<LPCWSTR>(name));
    output = name;
    return 1;
}

CWideString GetRealFriendlyName(LPCWSTR name)
{
    CTraceScope trace(L"GetRealFriendlyName");
    if (!name || !name[0])
        return CWideString();
    CWideString real = SpoolerName(name, trace);
    if (!real.IsEmpty())
        return real;
    // Fallback for a name with a server part: "\\srv\queue" is retried as "queue"; a name without
    // a backslash gets no second try.
    LPCWSTR slash = wcsrchr(name, L'\\');
    if (!slash)
        return CWideString();
    const CWideString tail(slash + 1);
    trace.Write(L"strPrinter = %s\n", static_cast<LPCWSTR>(tail));
    return SpoolerName(tail, trace);
}

BOOL QueryPrinterDriverName(LPCWSTR printer, LPWSTR output)
{
    return GetPrinterDriverName(printer, output) ? TRUE : FALSE;
}

BOOL IsWow64()
{
    typedef BOOL(WINAPI * PFN_IsWow64Process)(HANDLE process, PBOOL wow64);
    const HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (!kernel)
        return FALSE;
    // Through the one function type the compiler accepts as generic.
    const auto isWow64Process =
        reinterpret_cast<PFN_IsWow64Process>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    // FALSE when kernel32 has no IsWow64Process or the call fails; wow64 is only read after a
    // successful call.
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64 ? TRUE : FALSE;
}
