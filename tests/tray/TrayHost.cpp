// Test host of the tray program: runs the product's own entry (TrayMain) in
// a process of its own with shortened waits and a few replaced calls, and
// records what the notification area, message boxes and menus were given.
//
//   TrayHost.exe [options] -- <the tray program's command line>
//
//   /divisor=N       waits of the product divided by N
//   /record=PATH     lines of what happened, appended (UTF-8):
//                      "started <pid>"
//                      "notify add|modify|delete <ok> icon <index> tip <tip>"
//                      "message <text>"          (no box is shown)
//                      "menu <first item text>"  (no menu is shown)
//                      "exit <code>"
//   /openerror=NAME  opening a printer fails with the error in the DWORD
//                    HKEY_CURRENT_USER\Software\IKWSim\TrayHost\NAME while
//                    that is not 0 (read at every opening)
//   /keysheld        Ctrl, Shift and Space count as held down
#include "MainFrame.h"
#include "SystemCalls.h"
#include "TrayHostRecord.h"
#include "TrayIconApp.h"
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring g_recordPath;
std::wstring g_openErrorValue;

void Record(const std::wstring& line)
{
    if (g_recordPath.empty())
        return;
    FILE* file = _wfopen(g_recordPath.c_str(), L"ab");
    if (!file)
        return;
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    text += "\n";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

int IconIndex(HICON icon)
{
    for (int i = 0; g_pMainFrame && i < kTrayIconCount; ++i)
        if (icon && g_pMainFrame->GetIcon(i) == icon)
            return i;
    return -1;
}

BOOL WINAPI RecordingNotifyIcon(DWORD message, PNOTIFYICONDATAW data)
{
    const BOOL ok = Shell_NotifyIconW(message, data);
    const wchar_t* name = message == NIM_ADD ? L"add" : message == NIM_MODIFY ? L"modify"
                          : message == NIM_DELETE ? L"delete" : L"other";
    Record(std::wstring(L"notify ") + name + L" " + std::to_wstring(ok ? 1 : 0) + L" icon " +
           std::to_wstring(IconIndex(data->hIcon)) + L" tip " + data->szTip);
    return ok;
}

int WINAPI RecordingMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    Record(std::wstring(L"message ") + (text ? text : L""));
    return IDOK;
}

BOOL WINAPI RecordingTrackPopupMenu(HMENU menu, UINT, int, int, int, HWND, const RECT*)
{
    WCHAR text[260] = L"";
    GetMenuStringW(menu, 0, text, ARRAYSIZE(text), MF_BYPOSITION);
    Record(std::wstring(L"menu ") + text);
    return FALSE;
}

SHORT WINAPI KeysHeld(int key)
{
    return key == VK_CONTROL || key == VK_SHIFT || key == VK_SPACE ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI OpenPrinterMaybeFailing(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    DWORD error = 0, size = sizeof(error);
    if (RegGetValueW(HKEY_CURRENT_USER, kTrayHostKey, g_openErrorValue.c_str(), RRF_RT_REG_DWORD, nullptr, &error,
                     &size) == ERROR_SUCCESS &&
        error != 0) {
        *handle = nullptr;
        SetLastError(error);
        return FALSE;
    }
    return OpenPrinterW(name, handle, defaults);
}

bool StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    SystemCalls().pfnShell_NotifyIconW = RecordingNotifyIcon;
    SystemCalls().pfnMessageBoxW = RecordingMessageBox;
    SystemCalls().pfnTrackPopupMenu = RecordingTrackPopupMenu;
    int i = 1;
    for (; i < argc && wcscmp(argv[i], L"--") != 0; ++i) {
        const wchar_t* option = argv[i];
        if (StartsWith(option, L"/divisor="))
            SystemCalls().waitDivisor = static_cast<DWORD>(_wtoi(option + 9));
        else if (StartsWith(option, L"/record="))
            g_recordPath = option + 8;
        else if (StartsWith(option, L"/openerror=")) {
            g_openErrorValue = option + 11;
            SystemCalls().pfnOpenPrinterW = OpenPrinterMaybeFailing;
        } else if (wcscmp(option, L"/keysheld") == 0)
            SystemCalls().pfnGetAsyncKeyState = KeysHeld;
    }
    Record(L"started " + std::to_wstring(GetCurrentProcessId()));
    // The tray program's command line: what follows " -- " in ours, as typed.
    LPCWSTR whole = GetCommandLineW();
    LPCWSTR tail = wcsstr(whole, L" -- ");
    const int code = TrayMain(GetModuleHandleW(nullptr), tail ? tail + 4 : L"");
    Record(L"exit " + std::to_wstring(code));
    return code;
}
