// A second process for the map file tests (and the program that the
// RunProgram test starts). It runs the steps of its command line in order and
// appends one line per answer to the out= file (UTF-16):
//   out=<file>  map=<name>      where answers go; the map's name
//   create                      CreateMapFile(map), kept open to the end
//   window                      a hidden window of this process, used as "mine"
//   check <printer> <kind>      "check <result> <live window in hex>"
//   multi <printer> <kind>      MultiExecuteCheck (its map kept in place of
//                               create's): "multi <result> <live> map|nomap"
//   release <printer> <kind>    ReleaseMapPrinter
//   many <prefix> <first> <count> <kind>
//                               check for <prefix><n>, n = first..first+count-1:
//                               "many <stored> <live> <failed>"
//   signal <event>, wait <event>  set, or wait for, a named event of the test
//   whoami                      "whoami <this program's path>"
// Unknown steps are answered "unknown <step>" and skipped. The exit code is 0,
// or 1 when an event cannot be set or waited for.
#include "MapFile.h"
#include <string>

namespace {

std::wstring g_outPath;

void Answer(const std::wstring& line)
{
    HANDLE file = CreateFileW(g_outPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::wstring text = line + L"\n";
    DWORD written = 0;
    WriteFile(file, text.c_str(), static_cast<DWORD>(text.size() * sizeof(WCHAR)), &written, nullptr);
    CloseHandle(file);
}

std::wstring Hex(HWND window)
{
    WCHAR text[32];
    wsprintfW(text, L"%IX", reinterpret_cast<ULONG_PTR>(window));
    return text;
}

bool WaitForEvent(LPCWSTR name, bool set)
{
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
    if (!event)
        return false;
    const bool done = set ? SetEvent(event) != FALSE : WaitForSingleObject(event, 60000) == WAIT_OBJECT_0;
    CloseHandle(event);
    return done;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring mapName;
    HANDLE mapping = nullptr;
    HWND mine = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        const int left = argc - i - 1;
        if (step.compare(0, 4, L"out=") == 0) {
            g_outPath = step.substr(4);
        } else if (step.compare(0, 4, L"map=") == 0) {
            mapName = step.substr(4);
        } else if (step == L"create") {
            mapping = CreateMapFile(mapName.c_str());
            Answer(std::wstring(L"create ") + (mapping ? L"1" : L"0"));
        } else if (step == L"window") {
            mine = CreateWindowExW(0, L"STATIC", L"MapFilePeer", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr,
                                   nullptr);
        } else if (step == L"check" && left >= 2) {
            HWND live = nullptr;
            const int result = CheckMapPrinter(mapping, argv[i + 1], _wtoi(argv[i + 2]), mine, &live);
            Answer(L"check " + std::to_wstring(result) + L" " + Hex(live));
            i += 2;
        } else if (step == L"multi" && left >= 2) {
            HWND live = nullptr;
            if (mapping)
                CloseHandle(mapping);
            const int result = MultiExecuteCheck(argv[i + 1], L"", _wtoi(argv[i + 2]), mine, &live, &mapping);
            Answer(L"multi " + std::to_wstring(result) + L" " + Hex(live) + (mapping ? L" map" : L" nomap"));
            i += 2;
        } else if (step == L"release" && left >= 2) {
            ReleaseMapPrinter(mapping, argv[i + 1], L"", _wtoi(argv[i + 2]));
            i += 2;
        } else if (step == L"many" && left >= 4) {
            const int first = _wtoi(argv[i + 2]);
            const int count = _wtoi(argv[i + 3]);
            const int kind = _wtoi(argv[i + 4]);
            int results[3] = {};
            for (int n = first; n < first + count; ++n) {
                HANDLE held = mapping;
                const std::wstring name = argv[i + 1] + std::to_wstring(n);
                const int result = CheckMapPrinter(held, name.c_str(), kind, mine, nullptr);
                if (result >= 0 && result <= 2)
                    ++results[result];
                if (!held)
                    mapping = CreateMapFile(mapName.c_str()); // a failed check closes the map
            }
            Answer(L"many " + std::to_wstring(results[0]) + L" " + std::to_wstring(results[1]) + L" " +
                   std::to_wstring(results[2]));
            i += 4;
        } else if ((step == L"signal" || step == L"wait") && left >= 1) {
            if (!WaitForEvent(argv[i + 1], step == L"signal"))
                return 1;
            i += 1;
        } else if (step == L"whoami") {
            WCHAR path[MAX_PATH] = {};
            GetModuleFileNameW(nullptr, path, MAX_PATH);
            Answer(std::wstring(L"whoami ") + path);
        } else {
            // Answered, not refused: a test waiting for a later signal must not hang.
            Answer(L"unknown " + step);
        }
    }
    if (mapping)
        CloseHandle(mapping);
    return 0;
}
