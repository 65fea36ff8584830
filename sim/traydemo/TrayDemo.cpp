// Demo host of the tray program: started in a Wine virtual desktop, it
// installs a simulated driver with three printers and a menu of maintenance
// utilities, programs and addresses, starts ikwtray64.exe for each (one icon
// per printer, each with another of the three icons), saves the desktop with
// the icons in the notification area as a PNG file, opens the first
// printer's menu as a right click on its icon does and saves that too, then
// closes the tray programs with a remove request and removes what it
// installed.
//
//   TrayDemo.exe <output folder>
#include "MainFrame.h"
#include "ScreenShot.h"
#include "TargetEntry.h"
#include "TrayTestKit.h"
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The driver's menu: the four maintenance utilities, a separator, the driver
// update, a program and two addresses (the driver's "Menu" values).
std::string DemoMenu(const CTrayDriver& driver)
{
    std::string lines;
    const int utilities[][2] = {{920, 1}, {921, 2}, {922, 3}, {923, 11}};
    for (const auto& u : utilities)
        lines += "REGENTER=MNU,\"" + std::to_string(u[0]) + "\",DRIVERDIR+\"\\" + driver.FileName("U.DLL") + " /U" +
                 std::to_string(u[1]) + "\"\r\n";
    lines += "REGENTER=MNU,\"925\",\"%sIKWUPD.EXE /AUTO\"\r\n";
    lines += "REGENTER=DRV,\"DriverUpdateName\",\"C:\\Program Files\\Torva\\Update\\IKWUPD.EXE\"\r\n";
    lines += "REGENTER=MNU,\"927\",\"C:\\Torva\\TOOL.EXE /TOOL\"\r\n";
    lines += "REGENTER=MNU,\"950\",\"C:\\Torva\\Manual.pdf\"\r\n";
    lines += "REGENTER=MNU,\"951\",\"https://support.example.com/|\"\r\n";
    lines += "REGENTER=MNU,\"Separators\",\"5\"\r\n";
    return lines;
}

// Opens the printer's menu at the icons' corner as a right click on its icon
// does, saves the desktop while it is open, then closes it.
bool SaveOpenMenu(const std::wstring& printer, const std::wstring& picture)
{
    const HWND tray = TrayWindowOf(printer);
    if (!tray)
        return false;
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 120, GetSystemMetrics(SM_CYSCREEN) - 20);
    if (!PostMessageW(tray, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN))
        return false;
    // Time for the menu to open and paint.
    Sleep(1500);
    const bool saved = SaveDesktopPng(picture);
    PostMessageW(tray, WM_CANCELMODE, 0, 0);
    Sleep(300);
    return saved;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        printf("usage: TrayDemo.exe <output folder>\n");
        return 2;
    }
    const std::wstring picture = std::wstring(argv[1]) + L"\\tray-icons.png";
    const std::wstring pictureCorner = std::wstring(argv[1]) + L"\\tray-notification-area.png";
    const std::wstring pictureMenu = std::wstring(argv[1]) + L"\\tray-menu.png";
    CTrayDriver driver(L"TrayDemo", "TrayIconEnable=1\r\nTrayIconSelected=0\r\nITEMNUM=1\r\nITEM001=1\r\n"
                                    "UTILITY=IKWTTrayDemoU.DLL\r\n");
    if (!driver.Install() || !driver.SetInstallLines("", DemoMenu(driver))) {
        printf("cannot install the simulated driver: %s\n", driver.Error().c_str());
        return 1;
    }
    const std::wstring model = driver.Fixture().ModelId();
    const std::wstring program = CDriverFixture::ProgramDir() + L"\\ikwtray64.exe";
    const wchar_t* const names[] = {L"Office", L"Photo", L"Labels"};
    std::vector<std::wstring> printers;
    std::vector<CTrayProcess> trays;
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        const std::wstring printer = driver.Fixture().InstallPrinter(names[i]);
        if (printer.empty()) {
            printf("cannot install a printer: %s\n", driver.Fixture().Error().c_str());
            return 1;
        }
        printers.push_back(printer);
        // The user's choice of icon, as the monitoring settings keep it.
        WCHAR entry[MAX_PATH];
        FindOrCreateTargetEntry(printer.c_str(), L"FILE:", model.c_str(), nullptr, entry, nullptr);
        SetEntryValue(printer, L"TrayIconSelected", static_cast<DWORD>(i));
        trays.push_back(CTrayProcess::Program(L"", program, L"/P \"" + printer + L"\" /M \"" + model + L"\""));
    }
    for (size_t i = 0; i < printers.size(); ++i) {
        HWND window = nullptr;
        const bool running = WaitForTrayWindow(printers[i], &window);
        failures += running ? 0 : 1;
        printf("ikwtray64.exe for \"%s\": %s, icon %u\n", Narrow(printers[i]).c_str(),
               running ? "icon shown" : "NOT RUNNING", static_cast<unsigned>(i));
    }
    // Time for the taskbar to paint the icons.
    Sleep(1000);
    const bool saved = SaveDesktopPng(picture);
    printf("desktop with the notification area: %s%s\n", Narrow(picture).c_str(), saved ? "" : " NOT WRITTEN");
    // The right end of the taskbar alone, where the icons are.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const RECT corner = {width - 240, height - 48, width, height};
    const bool cornerSaved = SaveScreenRectPng(corner, pictureCorner);
    printf("the notification area alone: %s%s\n", Narrow(pictureCorner).c_str(), cornerSaved ? "" : " NOT WRITTEN");
    failures += saved && cornerSaved ? 0 : 1;
    const bool menuSaved = SaveOpenMenu(printers[0], pictureMenu);
    printf("the menu of \"%s\": %s%s\n", Narrow(printers[0]).c_str(), Narrow(pictureMenu).c_str(),
           menuSaved ? "" : " NOT WRITTEN");
    failures += menuSaved ? 0 : 1;
    for (size_t i = 0; i < printers.size(); ++i) {
        CTrayProcess remove =
            CTrayProcess::Program(L"", program, L"/P \"" + printers[i] + L"\" /M \"" + model + L"\" /R");
        const bool ended = remove.WaitForExit() && trays[i].WaitForExit();
        failures += ended ? 0 : 1;
        printf("remove request for \"%s\": %s\n", Narrow(printers[i]).c_str(), ended ? "ended" : "STILL RUNNING");
        const std::wstring entry = TargetEntryPath(printers[i]);
        if (!entry.empty())
            DeleteTargetKeyTree(entry.c_str());
    }
    return failures ? 1 : 0;
}
