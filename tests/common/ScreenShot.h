#pragma once
// Screenshots taken inside a Windows program (under Wine: of the Xvfb screen
// or the virtual desktop), saved as PNG. Window tests save what they show so a
// reviewer can look at it, and read pixels to check what a control drew.
//
// Windows are read from their own device context, not from the screen: the
// test programs of one run share one Xvfb screen, and a window of another
// program lying above ours must not end up in our picture. Xvfb runs no
// window manager, so the test prefix has Wine draw frames and title bars
// itself (tools/wine-prefix.sh) with Wine's own fonts.
#include <windows.h>
#include <string>
#include <vector>

// Pixels read from the screen or a window, top row first, as COLORREF
// (compare with RGB()).
struct CCapturedImage
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    // The pixel at (x, y); CLR_INVALID outside the image.
    COLORREF At(int x, int y) const;
    // Pixels of the rectangle (image coordinates, clipped) equal to color.
    int Count(const RECT& rect, COLORREF color) const;
};

// The folder screenshots go to: "screenshots" in the build folder (beside the
// folder of the running program), created when missing. Ends without a
// backslash.
std::wstring ScreenshotDir();

// Reads the screen rectangle (screen coordinates); false when it is empty or
// cannot be read.
bool CaptureScreenRect(const RECT& rect, CCapturedImage& image);
// Reads what the window painted, frame included (clientOnly: its client
// area only), from its own device context; child windows are part of it.
// Pending paints of this thread are done first. False when the window does
// not exist or cannot be read.
bool CaptureWindow(HWND window, CCapturedImage& image, bool clientOnly = false);

// Writes the image as PNG. A bare name (no folder) goes into ScreenshotDir()
// with ".png" added when missing.
bool SaveImagePng(const CCapturedImage& image, const std::wstring& name);

// Copies the screen rectangle (screen coordinates) into a PNG file; false
// when the rectangle is empty or the file cannot be written.
bool SaveScreenRectPng(const RECT& rect, const std::wstring& path);

// The window as it painted itself, frame included (CaptureWindow), saved
// under name as SaveImagePng does. It is brought to the top and repainted
// first. False when the window is not visible.
bool SaveWindowPng(HWND window, const std::wstring& name);

// The whole screen (or the virtual desktop that the program runs in).
bool SaveDesktopPng(const std::wstring& name);
