#pragma once
// Screenshots taken inside a Windows program (under Wine: of the Xvfb screen
// or the virtual desktop), saved as PNG. Window tests save what they show so a
// reviewer can look at it.
#include <windows.h>
#include <string>

// The folder screenshots go to: "screenshots" in the build folder (beside the
// folder of the running program), created when missing. Ends without a
// backslash.
std::wstring ScreenshotDir();

// Copies the screen rectangle (screen coordinates) into a PNG file; false
// when the rectangle is empty or the file cannot be written.
bool SaveScreenRectPng(const RECT& rect, const std::wstring& path);

// The window as it is on the screen, frame included: it is brought to the
// top and painted first. A bare name (no folder) goes into ScreenshotDir()
// with ".png" added when missing. False when the window is not visible.
bool SaveWindowPng(HWND window, const std::wstring& name);

// The whole screen (or the virtual desktop that the program runs in).
bool SaveDesktopPng(const std::wstring& name);
