/*
 * Reads pixels from a device context into CCapturedImage and saves images as PNG.
 * CaptureScreenRect and CaptureWindow pass a screen or window DC to CaptureDc, which copies it
 * through a 32-bit DIB section into COLORREF pixels. SaveImagePng turns those into RGB bytes for
 * EncodePng and writes them under a path from FullPath. SaveWindowPng raises and repaints the
 * window and pumps this thread's messages before capturing.
 */
#include "ScreenShot.h"
#include "PngWriter.h"

namespace {

// A name with no backslash, slash or colon goes into ScreenshotDir(), and .png is added unless the
// name ends in it in any case: "dialog" becomes <dir>\dialog.png.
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

// Lets the windows of this thread paint before they are read.
void Pump()
{
    MSG msg;
    // At most 20 messages per call; a WM_QUIT is posted again so the loop that owns it still ends.
    for (int i = 0; i < 20 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Copies width x height at (x, y) of source into the image.
bool CaptureDc(HDC source, int x, int y, int width, int height, CCapturedImage& image)
{
    // Emptied first, so a failure leaves no earlier picture behind.
    image = CCapturedImage();
    if (!source || width <= 0 || height <= 0)
        return false;
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY) != FALSE;
        // GdiFlush lets the BitBlt reach the DIB bits before they are read; each pixel is stored
        // blue, green, red, unused, and RGB() reorders it.
        GdiFlush();
        SelectObject(memory, old);
        if (ok) {
            const uint8_t* bgra = static_cast<const uint8_t*>(bits);
            image.width = width;
            image.height = height;
            image.pixels.resize(static_cast<size_t>(width) * height);
            for (size_t i = 0; i < image.pixels.size(); ++i)
                image.pixels[i] = RGB(bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4 + 0]);
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    return ok;
}

} // namespace

COLORREF CCapturedImage::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    return pixels[static_cast<size_t>(y) * width + x];
}

int CCapturedImage::Count(const RECT& rect, COLORREF color) const
{
    int count = 0;
    // Both ranges start at 0 and stop at the image's edge, so only the part inside counts; an
    // empty or outside rectangle gives 0.
    for (int y = rect.top < 0 ? 0 : rect.top; y < rect.bottom && y < height; ++y)
        for (int x = rect.left < 0 ? 0 : rect.left; x < rect.right && x < width; ++x)
            count += At(x, y) == color ? 1 : 0;
    return count;
}

std::wstring ScreenshotDir()
{
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring dir(module);
    // Cuts two path parts: C:\build\bin\test.exe gives C:\build, so pictures go to
    // C:\build\screenshots; an existing folder makes CreateDirectoryW fail harmlessly.
    for (int up = 0; up < 2; ++up) {
        const size_t slash = dir.find_last_of(L'\\');
        if (slash != std::wstring::npos)
            dir.resize(slash);
    }
    dir += L"\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool CaptureScreenRect(const RECT& rect, CCapturedImage& image)
{
    HDC screen = GetDC(nullptr);
    const bool ok = CaptureDc(screen, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, image);
    if (screen)
        ReleaseDC(nullptr, screen);
    return ok;
}

bool CaptureWindow(HWND window, CCapturedImage& image, bool clientOnly)
{
    image = CCapturedImage();
    if (!IsWindow(window))
        return false;
    // UpdateWindow sends a pending WM_PAINT at once; the window DC includes the frame, while the
    // client DC starts at the client area's corner.
    UpdateWindow(window);
    RECT rect = {};
    if (clientOnly)
        GetClientRect(window, &rect);
    else
        GetWindowRect(window, &rect);
    HDC dc = clientOnly ? GetDC(window) : GetWindowDC(window);
    const bool ok = CaptureDc(dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, image);
    if (dc)
        ReleaseDC(window, dc);
    return ok;
}

bool SaveImagePng(const CCapturedImage& image, const std::wstring& name)
{
    if (image.width <= 0 || image.height <= 0)
        return false;
    std::vector<uint8_t> rgb(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[i * 3 + 0] = GetRValue(image.pixels[i]);
        rgb[i * 3 + 1] = GetGValue(image.pixels[i]);
        rgb[i * 3 + 2] = GetBValue(image.pixels[i]);
    }
    return WriteFileBytes(FullPath(name), EncodePng(image.width, image.height, rgb.data()));
}

bool SaveScreenRectPng(const RECT& rect, const std::wstring& path)
{
    CCapturedImage image;
    return CaptureScreenRect(rect, image) && SaveImagePng(image, path);
}

bool SaveWindowPng(HWND window, const std::wstring& name)
{
    if (!IsWindow(window) || !IsWindowVisible(window))
        return false;
    // Raised without activation, then repainted with frame and children; the pumps around the 50
    // ms sleep let this thread's queued paints run first.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    Sleep(50);
    Pump();
    CCapturedImage image;
    return CaptureWindow(window, image) && SaveImagePng(image, name);
}

bool SaveDesktopPng(const std::wstring& name)
{
    Pump();
    RECT rect = {0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // SaveImagePng applies FullPath again, which then changes nothing: the path already has a
    // folder and ends in .png.
    return SaveScreenRectPng(rect, FullPath(name));
}
