#include "ScreenShot.h"
#include "PngWriter.h"
#include <vector>

namespace {

std::wstring FullPath(const std::wstring& name)
{
    std::wstring path = name;
    if (path.find_first_of(L"\\/:") == std::wstring::npos)
        path = ScreenshotDir() + L"\\" + path;
    if (path.size() < 4 || _wcsicmp(path.c_str() + path.size() - 4, L".png") != 0)
        path += L".png";
    return path;
}

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Lets the windows of this thread paint before the screen is read.
void Pump()
{
    MSG msg;
    for (int i = 0; i < 20 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

std::wstring ScreenshotDir()
{
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring dir(module);
    for (int up = 0; up < 2; ++up) {
        const size_t slash = dir.find_last_of(L'\\');
        if (slash != std::wstring::npos)
            dir.resize(slash);
    }
    dir += L"\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool SaveScreenRectPng(const RECT& rect, const std::wstring& path)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
        GdiFlush();
        SelectObject(memory, old);
        if (ok) {
            const uint8_t* bgra = static_cast<const uint8_t*>(bits);
            std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
            for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
                rgb[i * 3 + 0] = bgra[i * 4 + 2];
                rgb[i * 3 + 1] = bgra[i * 4 + 1];
                rgb[i * 3 + 2] = bgra[i * 4 + 0];
            }
            ok = WriteFileBytes(path, EncodePng(width, height, rgb.data()));
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

bool SaveWindowPng(HWND window, const std::wstring& name)
{
    if (!IsWindow(window) || !IsWindowVisible(window))
        return false;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    Sleep(50);
    Pump();
    RECT rect = {};
    GetWindowRect(window, &rect);
    // Only what lies on the screen can be read.
    RECT screen = {0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    IntersectRect(&rect, &rect, &screen);
    return SaveScreenRectPng(rect, FullPath(name));
}

bool SaveDesktopPng(const std::wstring& name)
{
    Pump();
    RECT rect = {0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return SaveScreenRectPng(rect, FullPath(name));
}
