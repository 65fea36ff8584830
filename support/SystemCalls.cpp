#include "SystemCalls.h"
#include <shellapi.h>
#include <shlobj.h>
#include <mmsystem.h>
#include "UniqueHandle.h"
#include "Utilities.h"
#include <atomic>

namespace {

// The sound library is loaded on the first sound, from the system folder, and
// kept: linked in, every load of a library holding this table would load it
// too, and each of its loads leaves handles of the audio system behind. A
// sound still playing needs it after the call, so it is never freed.
using PlaySoundProc = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
std::atomic<PlaySoundProc> g_playSound{nullptr};

BOOL WINAPI PlaySoundOnDemand(LPCWSTR sound, HMODULE module, DWORD flags)
{
    PlaySoundProc proc = g_playSound.load();
    if (!proc) {
        CModuleHandle winmm(LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        if (!winmm)
            return FALSE;
        proc = GetExportAs<PlaySoundProc>(winmm.Get(), "PlaySoundW");
        if (!proc)
            return FALSE;
        // Another thread may have loaded it meanwhile: one reference is kept.
        PlaySoundProc expected = nullptr;
        if (g_playSound.compare_exchange_strong(expected, proc))
            winmm.Release();
        else
            proc = expected;
    }
    return proc(sound, module, flags);
}

typedef HWND(WINAPI* PFN_HtmlHelpW)(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

// The HTML Help control's HtmlHelpW, from the system folder, loaded once and
// kept for the process (help windows and HH_INITIALIZE's state live in it).
PFN_HtmlHelpW g_pfnHtmlHelpW = nullptr;
INIT_ONCE g_htmlHelpOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK LoadHtmlHelp(PINIT_ONCE, PVOID, PVOID*)
{
    WCHAR path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    static const WCHAR kControl[] = L"\\hhctrl.ocx";
    if (length == 0 || length + ARRAYSIZE(kControl) > MAX_PATH)
        return TRUE;
    lstrcpyW(path + length, kControl);
    if (HMODULE control = LoadLibraryW(path))
        g_pfnHtmlHelpW =
            reinterpret_cast<PFN_HtmlHelpW>(reinterpret_cast<void (*)()>(GetProcAddress(control, "HtmlHelpW")));
    return TRUE;
}

HWND WINAPI HtmlHelpFromControl(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data)
{
    InitOnceExecuteOnce(&g_htmlHelpOnce, LoadHtmlHelp, nullptr, nullptr);
    return g_pfnHtmlHelpW ? g_pfnHtmlHelpW(caller, file, command, data) : nullptr;
}

CSystemCalls RealCalls()
{
    CSystemCalls calls;
    calls.pfnGetTickCount = ::GetTickCount;
    calls.pfnGetSpecialFolderPathW = ::SHGetSpecialFolderPathW;
    calls.pfnOutputDebugStringW = ::OutputDebugStringW;
    calls.pfnMessageBoxW = ::MessageBoxW;
    calls.pfnCreateProcessW = ::CreateProcessW;
    calls.pfnInitializeCriticalSectionAndSpinCount = ::InitializeCriticalSectionAndSpinCount;
    calls.pfnSHInvokePrinterCommandW = ::SHInvokePrinterCommandW;
    calls.pfnGetUserDefaultLangID = ::GetUserDefaultLangID;
    calls.pfnOpenPrinterW = ::OpenPrinterW;
    calls.pfnGetJobW = ::GetJobW;
    calls.pfnRegSetValueExW = ::RegSetValueExW;
    calls.pfnShell_NotifyIconW = ::Shell_NotifyIconW;
    calls.pfnGetAsyncKeyState = ::GetAsyncKeyState;
    calls.pfnTrackPopupMenu = ::TrackPopupMenu;
    calls.pfnPlaySoundW = PlaySoundOnDemand;
    calls.pfnShellExecuteW = ::ShellExecuteW;
    calls.pfnCreateDCW = ::CreateDCW;
    calls.pfnStartDocW = ::StartDocW;
    calls.pfnGetVersionExW = ::GetVersionExW;
    calls.pfnHtmlHelpW = HtmlHelpFromControl;
    calls.pfnGetSystemTime = ::GetSystemTime;
    calls.pfnWinHelpW = ::WinHelpW;
    calls.pfnEnumJobsW = ::EnumJobsW;
    calls.pfnSetJobW = ::SetJobW;
    calls.pfnEnumPrintersW = ::EnumPrintersW;
    calls.pfnDocumentPropertiesW = ::DocumentPropertiesW;
    calls.pfnSetPrinterW = ::SetPrinterW;
    // By name: the function exists from Windows Vista on.
    const HMODULE shell = GetModuleHandleW(L"shell32.dll");
    calls.pfnSHGetStockIconInfo = shell ? reinterpret_cast<decltype(calls.pfnSHGetStockIconInfo)>(
                                              reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetStockIconInfo")))
                                        : nullptr;
    calls.waitDivisor = 1;
    return calls;
}

// Constant-initialised, filled on first use: static initialisers of other
// files (the monitor library's global objects) already make these calls. Not
// a function-local static: its thread-safe guard would go through the
// statically linked thread run-time, which keeps a thread-local slot, an
// event and a thread handle for good each time a library holding it is
// loaded and freed.
CSystemCalls g_calls = {};
INIT_ONCE g_callsOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK FillSystemCalls(PINIT_ONCE, PVOID, PVOID*)
{
    g_calls = RealCalls();
    return TRUE;
}

} // namespace

CSystemCalls& SystemCalls()
{
    InitOnceExecuteOnce(&g_callsOnce, FillSystemCalls, nullptr, nullptr);
    return g_calls;
}

void RestoreSystemCalls()
{
    SystemCalls() = RealCalls();
}

DWORD ScaledWait(DWORD milliseconds)
{
    const DWORD divisor = SystemCalls().waitDivisor ? SystemCalls().waitDivisor : 1;
    if (milliseconds == 0 || milliseconds == INFINITE)
        return milliseconds;
    const DWORD scaled = milliseconds / divisor;
    return scaled ? scaled : 1;
}
