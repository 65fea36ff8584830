// Timings of the support library that no test may assert: what a trace line
// costs while another holds the log file, and what splitting a long
// install-script value costs. Each case runs several times; the median and
// the spread go to the standard output. The trace case writes the trace log
// of the Wine prefix it runs in.
//
//   SupportBench.exe trace [runs]   20 lines from one thread, the file held
//   SupportBench.exe split [runs]   one value holding a field of 80,000 characters
#include "InstallScript.h"
#include "TraceScope.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class F>
double TimeOf(F work)
{
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    work();
    QueryPerformanceCounter(&to);
    return Milliseconds(from, to);
}

void Report(const char* name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    printf("%s: median %.3f ms (min %.3f, max %.3f, %u runs)\n", name, times[times.size() / 2], times.front(),
           times.back(), static_cast<unsigned>(times.size()));
}

int TraceHeld(int runs)
{
    // The trace log of the prefix it runs in: run it in a test prefix.
    const CWideString file = PrepareLogFilePath(L"IKW4.LOG");
    g_bTraceLog = true;
    std::vector<double> times;
    {
        CTraceScope scope(L"CBench::TraceHeld");
        // An editor holding the file: reading shared, writing not.
        const HANDLE holder = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (holder == INVALID_HANDLE_VALUE) {
            printf("the log file could not be held\n");
            return 1;
        }
        for (int run = 0; run < runs; ++run)
            times.push_back(TimeOf([&] {
                for (int line = 0; line < 20; ++line)
                    scope.Write(L"line %d\n", line);
            }));
        CloseHandle(holder);
    }
    g_bTraceLog = false;
    Report("20 trace lines, file held", times);
    return 0;
}

int SplitLong(int runs)
{
    const std::wstring value = L"DRV,\"Long\",\"" + std::wstring(80000 - 2, L'x') + L"\"";
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        CWideString fields[4];
        times.push_back(TimeOf([&] { SplitInstallScriptFields(value.c_str(), fields, 4); }));
        if (fields[2].GetLength() != 80000) {
            printf("wrong split: %d characters\n", fields[2].GetLength());
            return 1;
        }
    }
    Report("split of an 80,000-character field", times);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring what = argc > 1 ? argv[1] : L"";
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    if (what == L"trace")
        return TraceHeld(runs);
    if (what == L"split")
        return SplitLong(runs);
    printf("usage: SupportBench trace|split [runs]\n");
    return 2;
}
