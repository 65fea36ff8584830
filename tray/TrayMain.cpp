// ikwtray: one notification-area program per monitored printer.
#include "TrayIconApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    return TrayMain(instance, commandLine);
}
