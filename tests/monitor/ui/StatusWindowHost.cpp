// Test host of the status window: runs the window's entry (RunStatusWindow,
// what PrStartView runs) in a process of its own, with shortened waits and
// recorded message boxes, sounds, shell calls and program starts, so that
// several windows for several printers run in several processes.
//
//   StatusWindowHost.exe /printer=NAME /driver=NAME /model=ID [options]
//
//   /type=N          view type (2 when not given)
//   /job=N           a job block for view type 3 with Windows job N
//   /divisor=N       waits of the product divided by N
//   /record=PATH     lines of what happened, appended (UTF-8):
//                      "started <pid>"
//                      "message <caption>|<text>" (no box is shown)
//                      "result <code>"
//
// The language and bitmap libraries are the stand-ins beside the program;
// the simulated printer and progress library are the test's (their
// scenario paths come in the environment).
#include "Detail.h"
#include "BaseInfo.h"
#include "DefaultModules.h"
#include "JobBlockMaker.h"
#include "ModelSettings.h"
#include "MonitorGlobals.h"
#include "RecordFile.h"
#include "SystemCalls.h"
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring g_recordPath;

void Record(const std::wstring& line)
{
    AppendRecordLine(g_recordPath, line);
}

int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    Record(std::wstring(L"message ") + (caption ? caption : L"") + L"|" + (text ? text : L""));
    return IDOK;
}

BOOL WINAPI NoSound(LPCWSTR, HMODULE, DWORD)
{
    return FALSE;
}

HINSTANCE WINAPI NoShell(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT)
{
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

BOOL WINAPI NoStart(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR,
                    LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

// Every job the meter follows exists at the spooler.
BOOL WINAPI EveryJobExists(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    *needed = 120;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

std::wstring Option(int argc, wchar_t** argv, const wchar_t* name)
{
    const size_t length = wcslen(name);
    for (int i = 1; i < argc; ++i)
        if (wcsncmp(argv[i], name, length) == 0)
            return argv[i] + length;
    return std::wstring();
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    g_recordPath = Option(argc, argv, L"/record=");
    const std::wstring printer = Option(argc, argv, L"/printer=");
    const std::wstring driver = Option(argc, argv, L"/driver=");
    const std::wstring model = Option(argc, argv, L"/model=");
    const std::wstring typeText = Option(argc, argv, L"/type=");
    const std::wstring jobText = Option(argc, argv, L"/job=");
    const std::wstring divisor = Option(argc, argv, L"/divisor=");
    const int viewType = typeText.empty() ? IKW_DLGTYPE_DETAIL : _wtoi(typeText.c_str());

    CSystemCalls& calls = SystemCalls();
    if (!divisor.empty())
        calls.waitDivisor = static_cast<DWORD>(_wtoi(divisor.c_str()));
    calls.pfnMessageBoxW = RecordMessageBox;
    calls.pfnPlaySoundW = NoSound;
    calls.pfnShellExecuteW = NoShell;
    calls.pfnCreateProcessW = NoStart;
    calls.pfnGetJobW = EveryJobExists;
    Record(L"started " + std::to_wstring(GetCurrentProcessId()));

    const std::wstring folder = ProgramFolder();
    const std::wstring resourcePath = folder + L"\\IKWRES_ENU.DLL";
    HMODULE resources = LoadLibraryW(resourcePath.c_str());
    HMODULE bitmaps = LoadLibraryW((folder + L"\\IKWBMP.DLL").c_str());
    INT_PTR result = -1;
    {
        CDefaultModulesScope scope(resources, bitmaps);
        if (resources && g_BaseInfo.SetPrinterInformation(printer.c_str(), driver.c_str(), L"FILE:", model.c_str(),
                                                          nullptr, resourcePath.c_str()) >= 0) {
            g_ModelSettings.ReadModelSettings(model.c_str(), g_BaseInfo.DatFileName);
            std::vector<BYTE> block;
            if (!jobText.empty())
                block = MakeBlock({{10, jobText.c_str()}, {11, L"1"}}, {});
            result =
                RunStatusWindow(viewType, printer.c_str(), L"FILE:", model.c_str(), g_BaseInfo.DatFileName,
                                block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()), resources);
        }
    }
    Record(L"result " + std::to_wstring(static_cast<int>(result)));
    if (bitmaps)
        FreeLibrary(bitmaps);
    if (resources)
        FreeLibrary(resources);
    return static_cast<int>(result);
}
