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
//                      "script reads <n>"        (install-script files
//                       read so far, before each "notify add" and "menu")
//                      "menu <first item text>"  (no menu is shown), then
//                      one line per item of the menu:
//                      "item <position> separator"
//                      "item <position> string|owner id=<id> state=<hex>
//                       type=<hex> text=<text>" (an owner-drawn item's text
//                       is the frame's copy), and "items end" after them
//                       (and after the lines of /drawmenu)
//                      "start <application> | <command line>" (each program
//                                                start, which then runs)
//                      "shell <operation> <file> | <parameters>" (each shell
//                       call; only an existing program is then started, no
//                       document or address is ever opened)
//                      "exit <code>"
//   /openerror=NAME  opening a printer fails with the error in the DWORD
//                    HKEY_CURRENT_USER\Software\IKWSim\TrayHost\NAME while
//                    that is not 0 (read at every opening)
//   /keysheld        Ctrl, Shift and Space count as held down
//   /failstart       every program start fails (ERROR_FILE_NOT_FOUND) after
//                    its "start" line
//   /drawmenu=NAME   the menu's owner-drawn items are also measured and drawn
//                    by the frame into a bitmap of kDrawWidth pixels, plain
//                    and selected, one line each:
//                      "measure <id> <width> <height>"
//                      "draw <id> plain|selected back=<ok|bad>
//                       bitmap=<x|none> whole=<0|1> ink=<left>-<right>|none"
//                       shield=<x>,<y>|none left=<0|1>"
//                    (bitmap: where the item's picture's top left 5 x 5
//                    pixels were found; whole: all of it, nothing drawn over
//                    it; ink: what differs from the back colour outside the
//                    picture; shield: the top left of the stock shield icon,
//                    which the host gives as a 16 x 16 square of
//                    kShieldColour; left: a shield icon handed out during
//                    the draw is still a valid icon), and the sheet of all of
//                    them is saved as the screenshot NAME
//   /showmenu=NAME   the menu is really shown; once it is on the screen it
//                    is saved as the screenshot NAME, the width of each item
//                    is recorded ("shown <position> <width>"), then "shown
//                    NAME <ok>", and the menu is closed
#include "InstallScript.h"
#include "MainFrame.h"
#include "RecordFile.h"
#include "ScreenShot.h"
#include "SystemCalls.h"
#include "TrayHostRecord.h"
#include "TrayIconApp.h"
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring g_recordPath;
std::wstring g_openErrorValue;
bool g_failStart = false;
std::wstring g_drawMenuName;
std::wstring g_showMenuName;

// Width of the bitmap the items are drawn into.
constexpr int kDrawWidth = 260;
// The shell's shield icon as the host gives it (Wine gives none).
const COLORREF kShieldColour = RGB(200, 0, 200);
HICON g_lastShield = nullptr;

void Record(const std::wstring& line)
{
    AppendRecordLine(g_recordPath, line);
}

int IconIndex(HICON icon)
{
    for (int i = 0; g_pMainFrame && i < kTrayIconCount; ++i)
        if (icon && g_pMainFrame->GetIcon(i) == icon)
            return i;
    return -1;
}

void RecordScriptReads()
{
    Record(L"script reads " + std::to_wstring(GetInstallScriptReadCount()));
}

BOOL WINAPI RecordingNotifyIcon(DWORD message, PNOTIFYICONDATAW data)
{
    if (message == NIM_ADD)
        RecordScriptReads();
    const BOOL ok = Shell_NotifyIconW(message, data);
    const wchar_t* name = message == NIM_ADD      ? L"add"
                          : message == NIM_MODIFY ? L"modify"
                          : message == NIM_DELETE ? L"delete"
                                                  : L"other";
    Record(std::wstring(L"notify ") + name + L" " + std::to_wstring(ok ? 1 : 0) + L" icon " +
           std::to_wstring(IconIndex(data->hIcon)) + L" tip " + data->szTip);
    return ok;
}

int WINAPI RecordingMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    Record(std::wstring(L"message ") + (text ? text : L""));
    return IDOK;
}

std::wstring Hex(UINT value)
{
    wchar_t text[16];
    swprintf(text, 16, L"%x", value);
    return text;
}

void RecordMenuItems(HMENU menu)
{
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        WCHAR text[260] = L"";
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = ARRAYSIZE(text);
        if (!GetMenuItemInfoW(menu, position, TRUE, &item))
            continue;
        std::wstring line = L"item " + std::to_wstring(position);
        if (item.fType & MFT_SEPARATOR) {
            Record(line + L" separator");
            continue;
        }
        const bool owner = (item.fType & MFT_OWNERDRAW) != 0;
        const CExMenuItem* exItem = owner && g_pMainFrame ? g_pMainFrame->FindExMenuItem(item.wID) : nullptr;
        Record(line + (owner ? L" owner" : L" string") + L" id=" + std::to_wstring(item.wID) + L" state=" +
               Hex(item.fState) + L" type=" + Hex(item.fType) + L" text=" +
               (owner ? (exItem ? exItem->m_szText : L"") : text));
    }
}

// The pixels of a 32-bit top-down DIB section as an image.
CCapturedImage ImageOf(const void* bits, int width, int height)
{
    CCapturedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    const BYTE* bgra = static_cast<const BYTE*>(bits);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = RGB(bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4 + 0]);
    return image;
}

// A bitmap's pixels as an image (null: empty image).
CCapturedImage PictureOf(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info))
        return CCapturedImage();
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    std::vector<BYTE> bits(static_cast<size_t>(info.bmWidth) * info.bmHeight * 4);
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, info.bmHeight, bits.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == info.bmHeight ? ImageOf(bits.data(), info.bmWidth, info.bmHeight) : CCapturedImage();
}

bool MatchesAt(const CCapturedImage& image, const CCapturedImage& picture, int x, int y, int width, int height)
{
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (image.At(x + column, y + row) != picture.At(column, row))
                return false;
    return true;
}

// Measures and draws each owner-drawn item through the owner, as the menu
// does, and records what came out; the items stack up in one sheet.
void DrawMenuItems(HMENU menu, HWND owner)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    const HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
    CCapturedImage sheet;
    sheet.width = 2 * kDrawWidth + 8;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
        if (!GetMenuItemInfoW(menu, position, TRUE, &item) || !(item.fType & MFT_OWNERDRAW))
            continue;
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, item.wID, 0, 0, item.dwItemData};
        SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
        Record(L"measure " + std::to_wstring(item.wID) + L" " + std::to_wstring(measure.itemWidth) + L" " +
               std::to_wstring(measure.itemHeight));
        const int height = measure.itemHeight > 0 ? static_cast<int>(measure.itemHeight) : 20;
        const CExMenuItem* exItem = g_pMainFrame ? g_pMainFrame->FindExMenuItem(item.wID) : nullptr;
        const CCapturedImage picture = PictureOf(exItem ? exItem->m_hBitmap.Get() : nullptr);
        std::vector<COLORREF> rows(static_cast<size_t>(sheet.width) * height, RGB(255, 255, 255));
        for (int selected = 0; selected < 2; ++selected) {
            BITMAPINFO header = {};
            header.bmiHeader.biSize = sizeof(header.bmiHeader);
            header.bmiHeader.biWidth = kDrawWidth;
            header.bmiHeader.biHeight = -height;
            header.bmiHeader.biPlanes = 1;
            header.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            const HDC dc = CreateCompatibleDC(nullptr);
            const HBITMAP target = CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
            const HGDIOBJ oldBitmap = SelectObject(dc, target);
            const HGDIOBJ oldFont = SelectObject(dc, font);
            g_lastShield = nullptr;
            DRAWITEMSTRUCT draw = {ODT_MENU,
                                   0,
                                   item.wID,
                                   ODA_DRAWENTIRE,
                                   static_cast<UINT>(selected ? ODS_SELECTED : 0),
                                   reinterpret_cast<HWND>(menu),
                                   dc,
                                   {0, 0, kDrawWidth, height},
                                   item.dwItemData};
            SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
            GdiFlush();
            const CCapturedImage image = ImageOf(bits, kDrawWidth, height);
            SelectObject(dc, oldFont);
            SelectObject(dc, oldBitmap);
            DeleteObject(target);
            DeleteDC(dc);

            const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
            std::wstring where = L"none";
            bool whole = false;
            RECT pictureRect = {0, 0, 0, 0};
            if (picture.width > 0) {
                const int y = (height - picture.height) / 2;
                for (int x = 0; x + picture.width <= kDrawWidth; ++x) {
                    if (MatchesAt(image, picture, x, y, 5, 5)) {
                        where = std::to_wstring(x);
                        whole = MatchesAt(image, picture, x, y, picture.width, picture.height);
                        pictureRect = {x, y, x + picture.width + 1, y + picture.height + 1};
                        break;
                    }
                }
            }
            std::wstring shield = L"none";
            for (int y = 0; y < height && shield == L"none"; ++y)
                for (int x = 0; x < kDrawWidth && shield == L"none"; ++x)
                    if (image.At(x, y) == kShieldColour)
                        shield = std::to_wstring(x) + L"," + std::to_wstring(y);
            ICONINFO still = {};
            const bool shieldLeft = g_lastShield && GetIconInfo(g_lastShield, &still);
            if (shieldLeft) {
                DeleteObject(still.hbmMask);
                DeleteObject(still.hbmColor);
            }
            int left = -1, right = -1;
            for (int x = 0; x < kDrawWidth; ++x)
                for (int y = 0; y < height; ++y) {
                    const POINT point = {x, y};
                    if (image.At(x, y) != back && !PtInRect(&pictureRect, point)) {
                        left = left < 0 ? x : left;
                        right = x;
                    }
                }
            Record(L"draw " + std::to_wstring(item.wID) + (selected ? L" selected" : L" plain") + L" back=" +
                   (image.At(1, 1) == back ? L"ok" : L"bad") + L" bitmap=" + where + L" whole=" +
                   (whole ? L"1" : L"0") + L" ink=" +
                   (left < 0 ? std::wstring(L"none") : std::to_wstring(left) + L"-" + std::to_wstring(right)) +
                   L" shield=" + shield + L" left=" + (shieldLeft ? L"1" : L"0"));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < kDrawWidth; ++x)
                    rows[static_cast<size_t>(y) * sheet.width + selected * (kDrawWidth + 8) + x] = image.At(x, y);
        }
        sheet.pixels.insert(sheet.pixels.end(), rows.begin(), rows.end());
        sheet.height += height;
    }
    DeleteObject(font);
    if (sheet.height > 0)
        SaveImagePng(sheet, g_drawMenuName);
}

// Saves the menu once it is on the screen, then closes it.
// The visible pop-up menu window ("#32768") of this process.
BOOL CALLBACK FindShownMenu(HWND window, LPARAM param)
{
    WCHAR name[16] = L"";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(window) && GetClassNameW(window, name, 16) &&
        wcscmp(name, L"#32768") == 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

struct ShownMenu
{
    HMENU menu;
    HWND owner;
    HDESK desktop; // the menu's thread's: a new thread of Wine's starts without the process's
};

DWORD WINAPI ShotOfShownMenu(LPVOID param)
{
    const ShownMenu shown = *static_cast<const ShownMenu*>(param);
    const HWND owner = shown.owner;
    SetThreadDesktop(shown.desktop);
    HWND menuWindow = nullptr;
    for (int i = 0; i < 500 && !menuWindow; ++i) {
        Sleep(20);
        EnumWindows(FindShownMenu, reinterpret_cast<LPARAM>(&menuWindow));
    }
    // Time to paint every item.
    Sleep(500);
    CCapturedImage image;
    const bool saved = menuWindow && CaptureWindow(menuWindow, image) && SaveImagePng(image, g_showMenuName);
    for (int position = 0; menuWindow && position < GetMenuItemCount(shown.menu); ++position) {
        RECT rect = {};
        if (GetMenuItemRect(owner, shown.menu, position, &rect))
            Record(L"shown " + std::to_wstring(position) + L" " + std::to_wstring(rect.right - rect.left));
    }
    Record(L"shown " + g_showMenuName + L" " + (saved ? L"1" : L"0"));
    PostMessageW(owner, WM_CANCELMODE, 0, 0);
    return 0;
}

// A new 16 x 16 icon of kShieldColour for each request, as the shell hands
// out a new icon the caller destroys.
HRESULT WINAPI ShieldIcon(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO* info)
{
    if (!info || info->cbSize != sizeof(*info) || id != SIID_SHIELD || !(flags & SHGSI_ICON))
        return E_INVALIDARG;
    const HDC screen = GetDC(nullptr);
    const HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
    const HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(dc, colour);
    const RECT all = {0, 0, 16, 16};
    const HBRUSH brush = CreateSolidBrush(kShieldColour);
    FillRect(dc, &all, brush);
    SelectObject(dc, mask);
    PatBlt(dc, 0, 0, 16, 16, BLACKNESS); // black mask: the whole square is opaque
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ICONINFO icon = {TRUE, 0, 0, mask, colour};
    info->hIcon = CreateIconIndirect(&icon);
    DeleteObject(mask);
    DeleteObject(colour);
    g_lastShield = info->hIcon;
    return info->hIcon ? S_OK : E_FAIL;
}

BOOL WINAPI RecordingTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect)
{
    RecordScriptReads();
    WCHAR text[260] = L"";
    GetMenuStringW(menu, 0, text, ARRAYSIZE(text), MF_BYPOSITION);
    Record(std::wstring(L"menu ") + text);
    RecordMenuItems(menu);
    if (!g_drawMenuName.empty())
        DrawMenuItems(menu, owner);
    Record(L"items end");
    if (g_showMenuName.empty())
        return FALSE;
    ShownMenu shown = {menu, owner, GetThreadDesktop(GetCurrentThreadId())};
    const HANDLE shot = CreateThread(nullptr, 0, ShotOfShownMenu, &shown, 0, nullptr);
    const BOOL result = TrackPopupMenu(menu, flags, x, y, reserved, owner, rect);
    if (shot) {
        WaitForSingleObject(shot, 15000);
        CloseHandle(shot);
    }
    return result;
}

BOOL WINAPI RecordingCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                   LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                                   LPPROCESS_INFORMATION information)
{
    Record(std::wstring(L"start ") + (application ? application : L"") + L" | " + (commandLine ? commandLine : L""));
    if (g_failStart) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return CreateProcessW(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags,
                          environment, directory, startup, information);
}

HINSTANCE WINAPI RecordingShellExecute(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                       LPCWSTR directory, INT show)
{
    Record(std::wstring(L"shell ") + (operation ? operation : L"") + L" " + (file ? file : L"") + L" | " +
           (parameters ? parameters : L""));
    const size_t length = file ? wcslen(file) : 0;
    const bool program =
        length > 4 && _wcsicmp(file + length - 4, L".exe") == 0 && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
    if (!program)
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
    return ShellExecuteW(owner, operation, file, parameters, directory, show);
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
    SystemCalls().pfnCreateProcessW = RecordingCreateProcess;
    SystemCalls().pfnShellExecuteW = RecordingShellExecute;
    SystemCalls().pfnSHGetStockIconInfo = ShieldIcon;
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
        else if (wcscmp(option, L"/failstart") == 0)
            g_failStart = true;
        else if (StartsWith(option, L"/drawmenu="))
            g_drawMenuName = option + 10;
        else if (StartsWith(option, L"/showmenu="))
            g_showMenuName = option + 10;
    }
    Record(L"started " + std::to_wstring(GetCurrentProcessId()));
    // The tray program's command line: what follows " -- " in ours, as typed.
    LPCWSTR whole = GetCommandLineW();
    LPCWSTR tail = wcsstr(whole, L" -- ");
    const int code = TrayMain(GetModuleHandleW(nullptr), tail ? tail + 4 : L"");
    Record(L"exit " + std::to_wstring(code));
    return code;
}
