// Demo host of what a user sees of one printer, started in a Wine virtual
// desktop by `make demo`: the printer's tray program with its icon, the
// status window that PrStartView opens, following the simulated printer
// through a print job with its progress, paper out (the window pops up), an
// ink running low and idle again, and the ink information dialog. Each step
// saves the desktop as a PNG file and prints one line; everything installed
// is removed at the end.
//
//   SystemDemo.exe <output folder> [<the folder as the user names it>]
#include "DriverFiles.h"
#include "MonitorExports.h"
#include "PgSimControl.h"
#include "QbSimCartridge.h"
#include "SimControl.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ScreenShot.h"
#include "TargetEntry.h"
#include "TrayTestKit.h"
#include "WindowTest.h"
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kPort[] = L"FILE:";
// The Windows job the demo prints, and the progress library's job for it.
constexpr DWORD kWindowsJob = 0x21;
constexpr int kProgressJob = 7;
// The window reads the printer's status every 5 s: a new reply shows within this.
constexpr DWORD kStatusPeriodMs = 6500;

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The model's cartridges by the codes their chips report (chip IC1, IC2, name).
std::string CartridgeNames()
{
    return "\r\n[ZUNA]\r\nBLACK00=" + QbSimBytes("6699,1,TX-711 Black") +
           "\r\nCOLOR00=" + QbSimBytes("8192,3,TX-712 Cyan") + "\r\nCOLOR01=" + QbSimBytes("8192,4,TX-713 Magenta") +
           "\r\nCOLOR02=" + QbSimBytes("8192,5,TX-714 Yellow") + "\r\n";
}

// The chip codes of the slots (cyan, magenta, yellow, black).
const int kChipCodes[4][2] = {{8192, 3}, {8192, 4}, {8192, 5}, {6699, 1}};

// A reply of the simulated printer: status code (4 idle, 3 printing), error
// field (-1 none, 6 paper out), warnings and the four levels (black, cyan,
// magenta, yellow).
std::string Scenario(const std::wstring& model, BYTE status, int error, const std::vector<BYTE>& warnings, BYTE black,
                     BYTE cyan, BYTE magenta, BYTE yellow)
{
    QbSimCartridgeStatus reply;
    reply.statusCode = status;
    reply.errorCode = error;
    reply.warnings = warnings;
    // The model's slots: cyan, magenta, yellow, black.
    reply.inks = {{3, 0, cyan}, {4, 1, magenta}, {5, 2, yellow}, {1, 3, black}};
    std::string text = "deviceid \"MFG:Sim;MDL:" + Narrow(model) + ";CMD:BDC;\"\n";
    text += "channel 0x10000005 0x0007\n";
    // Each cartridge's chip answers the ink information dialog: genuine ones.
    for (int slot = 0; slot < 4; ++slot) {
        QbSimChip chip;
        chip.year = 0x16;
        chip.month = 3 + slot;
        chip.ic1 = kChipCodes[slot][0];
        chip.ic2 = kChipCodes[slot][1];
        chip.hasLogo = true;
        chip.logo = "TORVA";
        text += QbSimChipReplyLine("0x10000005", slot, QbSimChipReply(chip), false);
    }
    return text + QbSimStatusLine(0x10000005, QbSimStatusReply(reply));
}

// The progress library's view of the job: its document, pages and sheets.
std::string JobScenario(int sheet)
{
    const int job = kProgressJob;
    char text[1024];
    snprintf(text, sizeof(text),
             "current %d\njob %d 0x%X\ninfo %d 23 text \"Quarterly report.pdf\"\n"
             "info %d 21 word 1 2 3\ninfo %d 24 text \"Sheet feeder\"\ninfo %d 25 text \"Plain paper\"\n"
             "info %d 26 text \"A4 210 x 297 mm\"\ninfo %d 101 dword 0\ninfo %d 102 dword %d 4\n"
             "info %d 103 dword %d 100\ninfo %d 104 dword %d\ninfo %d 203 dword 0\n",
             job, job, static_cast<unsigned>(kWindowsJob), job, job, job, job, job, job, job, sheet, job, sheet * 25,
             job, (4 - sheet) * 45, job);
    return text;
}

// The visible status window of the printer (any process), null when none.
HWND FindStatusWindow(const std::wstring& printer)
{
    return FindWindowByTitleEnd(L" : " + printer);
}

HWND WaitForStatusWindow(const std::wstring& printer, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindStatusWindow(printer))
            return window;
        if (GetTickCount() - start >= milliseconds)
            return nullptr;
        Sleep(100);
    }
}

// A visible dialog of another title that belongs to the window's thread.
HWND WaitForDialogOf(HWND owner, DWORD milliseconds)
{
    const DWORD thread = GetWindowThreadProcessId(owner, nullptr);
    const DWORD start = GetTickCount();
    for (;;) {
        struct Search
        {
            HWND owner;
            HWND found;
        } search = {owner, nullptr};
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM parameter) -> BOOL {
                Search& s = *reinterpret_cast<Search*>(parameter);
                if (window != s.owner && IsWindowVisible(window)) {
                    s.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount() - start >= milliseconds)
            return search.found;
        Sleep(100);
    }
}

struct StatusWindowRun
{
    PFN_PrStartView startView = nullptr;
    int viewType = 2;
    std::wstring printer, driver, model;
    std::vector<BYTE> jobBlock;
    int result = -1;
};

DWORD WINAPI RunStatusWindow(void* parameter)
{
    StatusWindowRun& run = *static_cast<StatusWindowRun*>(parameter);
    run.result =
        run.startView(run.viewType, run.printer.c_str(), run.driver.c_str(), kPort, run.model.c_str(), L"", L"",
                      run.jobBlock.empty() ? nullptr : run.jobBlock.data(), static_cast<DWORD>(run.jobBlock.size()));
    return 0;
}

class CDemo
{
public:
    CDemo(const std::wstring& folder, const std::wstring& shownFolder) : m_folder(folder), m_shown(shownFolder) {}

    // One line per step: its name, what came of it, the picture.
    void Step(const char* name, bool shown, const std::wstring& picture, const std::string& note = "")
    {
        const bool saved = shown && SaveDesktopPng(m_folder + L"\\" + picture);
        ++m_step;
        if (!saved)
            ++m_failures;
        printf("step %d  %-40s %s%s\n", m_step, name, saved ? Narrow(m_shown + L"/" + picture).c_str() : "NOT SHOWN",
               note.empty() ? "" : ("  " + note).c_str());
        fflush(stdout);
    }
    int Failures() const { return m_failures; }

private:
    std::wstring m_folder;
    std::wstring m_shown;
    int m_step = 0;
    int m_failures = 0;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        printf("usage: SystemDemo.exe <output folder>\n");
        return 2;
    }
    CSimControl printerSim = CSimControl::ForThisProcess(kQbSimFile, L"SystemDemo");
    CPgSimControl progressSim(CSimControl::ForThisProcess(kPgSimFile, L"SystemDemo"));
    CTrayDriver driver(L"SysDemo", "TrayIconEnable=1\r\nTrayIconSelected=0\r\nSoundNotifyEnable=0\r\n"
                                   "ITEMNUM=2\r\nITEM012=1\r\nITEM009=1\r\nINKCOLORNUM=4\r\n" +
                                       CartridgeNames());
    const std::wstring bin = CDriverFixture::ProgramDir();
    if (!driver.Install() || driver.Fixture().AddDriverFile(L"Q.DLL", ReadWholeFile(bin + L"\\QBAPI.DLL")).empty() ||
        !driver.SetInstallLines("", "REGENTER=DRV,\"QBAPI32\",\"" + driver.FileName("Q.DLL") + "\"\r\n")) {
        printf("cannot install the simulated driver: %s\n", driver.Error().c_str());
        return 1;
    }
    CDriverFixture& fixture = driver.Fixture();
    const std::wstring printer = fixture.InstallPrinter(L"Office");
    const std::wstring model = fixture.ModelId();
    if (printer.empty()) {
        printf("cannot install the printer: %s\n", fixture.Error().c_str());
        return 1;
    }
    // Jobs of the demo are the progress library's alone: the spooler is not
    // asked whether they exist.
    CRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3\\Debug", true).SetDword(L"EnableProgress", 1);
    printerSim.SetScenario(Scenario(model, 4, -1, {}, 80, 70, 65, 60));
    progressSim.SetScenario("");
    WCHAR entry[kPathChars] = L"";
    FindOrCreateTargetEntry(printer.c_str(), kPort, model.c_str(), nullptr, entry, nullptr);
    printf("printer \"%s\", driver \"%s\", model %s\n", Narrow(printer).c_str(), Narrow(fixture.DriverName()).c_str(),
           Narrow(model).c_str());

    CDemo demo(argv[1], argc > 2 ? argv[2] : argv[1]);
    // The tray program of the printer, as its start-up entry starts it.
    CTrayProcess tray =
        CTrayProcess::Program(L"", bin + L"\\ikwtray64.exe", L"/P \"" + printer + L"\" /M \"" + model + L"\"");
    HWND trayWindow = nullptr;
    const bool trayShown = WaitForTrayWindow(printer, &trayWindow);
    Sleep(1000);
    demo.Step("tray icon of the printer", trayShown, L"system-tray-icon.png");

    // The status window, opened by PrStartView as the driver's programs open
    // it, on a thread of its own: it runs there until it ends.
    const HMODULE monitor = LoadLibraryW((bin + L"\\ikwmon64.dll").c_str());
    StatusWindowRun run;
    run.startView = monitor ? Bind<PFN_PrStartView>(monitor, "PrStartView") : nullptr;
    run.printer = printer;
    run.driver = fixture.DriverName();
    run.model = model;
    HANDLE windowThread = run.startView ? CreateThread(nullptr, 0, RunStatusWindow, &run, 0, nullptr) : nullptr;
    HWND window = windowThread ? WaitForStatusWindow(printer, 20000) : nullptr;
    Sleep(1500);
    demo.Step("status window opened by PrStartView", window != nullptr, L"system-status-idle.png");

    if (window) {
        // A job prints: the printer reports printing, the progress library
        // the job's sheets; the printing side tells the window of the job.
        printerSim.SetScenario(Scenario(model, 3, -1, {}, 79, 69, 64, 59));
        progressSim.SetScenario(JobScenario(1));
        // Option 1: the window shows the job's progress.
        PostMessageW(window, WM_USER + 5, 1, static_cast<LPARAM>(kWindowsJob));
        Sleep(3000);
        progressSim.SetScenario(JobScenario(2));
        Sleep(2000);
        // The progress window is the same window under the title "printer - port".
        wchar_t title[512] = L"";
        GetWindowTextW(window, title, 512);
        const bool progressShown = IsWindowVisible(window) && std::wstring(title) == printer + L" - " + kPort;
        demo.Step("printing with the job's progress", progressShown, L"system-status-printing.png");

        // Paper out while the window is in the background: it pops up.
        ShowWindow(window, SW_MINIMIZE);
        printerSim.SetScenario(Scenario(model, 0, 6, {}, 79, 69, 64, 59));
        Sleep(kStatusPeriodMs);
        window = WaitForStatusWindow(printer, 10000);
        demo.Step("paper out: the window pops up", window != nullptr && !IsIconic(window),
                  L"system-status-paper-out.png");

        // Paper loaded again; cyan runs low.
        printerSim.SetScenario(Scenario(model, 3, -1, {0x10}, 78, 8, 63, 58));
        Sleep(kStatusPeriodMs);
        demo.Step("cyan ink running low", FindStatusWindow(printer) != nullptr, L"system-status-ink-low.png");

        // The job ends; the printer is idle again.
        progressSim.SetScenario("");
        printerSim.SetScenario(Scenario(model, 4, -1, {}, 78, 8, 63, 58));
        Sleep(kStatusPeriodMs);
        window = WaitForStatusWindow(printer, 5000);
        demo.Step("idle again", window != nullptr, L"system-status-idle-again.png");

        // The ink information dialog from the window's button.
        HWND inkDialog = nullptr;
        if (window) {
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_ZUNAINFO_BTN, BN_CLICKED), 0);
            inkDialog = WaitForDialogOf(window, 10000);
            // The chips answer one after another; the colour marks come
            // with the window's next status.
            Sleep(kStatusPeriodMs);
        }
        demo.Step("ink information dialog", inkDialog != nullptr, L"system-ink-information.png");
        if (inkDialog)
            PostMessageW(inkDialog, WM_COMMAND, IDOK, 0);
        Sleep(500);
        if ((window = FindStatusWindow(printer)) != nullptr)
            PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (windowThread) {
        if (WaitForSingleObject(windowThread, 20000) != WAIT_OBJECT_0)
            printf("the status window did not end\n");
        CloseHandle(windowThread);
    }

    // The tray program goes with a remove request.
    CTrayProcess remove =
        CTrayProcess::Program(L"", bin + L"\\ikwtray64.exe", L"/P \"" + printer + L"\" /M \"" + model + L"\" /R");
    remove.WaitForExit();
    tray.WaitForExit();
    if (monitor)
        FreeLibrary(monitor);
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3\\Debug", L"EnableProgress");
    const std::wstring path = TargetEntryPath(printer);
    if (!path.empty())
        DeleteTargetKeyTree(path.c_str());
    return demo.Failures() ? 1 : 0;
}
