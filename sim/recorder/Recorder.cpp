// The recording program: stands in for a program that the package starts.
// It appends one record of its start (its path, its command line, and the
// argument file named with /FU, byte for byte) to its log, then behaves as
// its settings say. Settings and log are chosen per copy by the copy's file
// name, so one build serves as every program (see RecorderLog.h, README.md).
#include "RecorderLog.h"
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    RecorderRecord record = RecordOwnStart();
    const std::wstring settings = RecorderSettingsName(record.program);
    if (record.argBytes >= 0 && GetRecorderDword(settings, kRecorderDeleteValue, 0) == 1)
        record.argDeleted = DeleteFileW(record.argPath.c_str()) != FALSE;
    AppendRecorderLog(RecorderLogPath(settings, record.program), FormatRecorderRecord(record));
    const DWORD stayMs = GetRecorderDword(settings, kRecorderStayValue, 0);
    if (stayMs)
        Sleep(stayMs);
    return static_cast<int>(GetRecorderDword(settings, kRecorderExitCodeValue, 0));
}
