// Saves the desktop it runs on as a PNG file: started on a Wine virtual
// desktop, it shows what a user of that desktop sees (taskbar, notification
// area, windows of other processes there).
//
//   DesktopShot.exe <name or path> [delay in ms]
//
// A bare name goes into the build's screenshots folder. Exit code 0 when
// the file was written.
#include "ScreenShot.h"
#include <cwchar>
#include <cstdlib>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    if (argc > 2)
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    return SaveDesktopPng(argv[1]) ? 0 : 1;
}
