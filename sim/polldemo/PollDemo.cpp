// Demo host: what a printer driver sees when it polls a printer through
// ikwmon. It installs a simulated driver and printer in the demo prefix,
// walks the printer through a day's states and polls after each one, then
// removes what it installed.
#include "DriverFiles.h"
#include "MonitorExports.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "StatusInfo.h"
#include "TargetEntry.h"
#include <cstdio>
#include <memory>
#include <string>

namespace {

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The "@BDC ST2" reply of a step on channel 4: status code, optional error
// and warning codes, and four ink levels (black, cyan, magenta, yellow).
std::string StatusLine(int status, int error, int warning, const int (&levels)[4])
{
    QbSimCartridgeStatus reply;
    reply.statusCode = static_cast<BYTE>(status);
    reply.errorCode = error;
    if (warning >= 0)
        reply.warnings = {static_cast<BYTE>(warning)};
    reply.inks = {{1, 0, static_cast<BYTE>(levels[0])},
                  {3, 1, static_cast<BYTE>(levels[1])},
                  {4, 2, static_cast<BYTE>(levels[2])},
                  {5, 3, static_cast<BYTE>(levels[3])}};
    return QbSimStatusLine(4, QbSimStatusReply(reply));
}

struct Step
{
    const char* name;
    int status, error, warning;
    int levels[4];
};

const Step kSteps[] = {
    {"idle", 4, -1, -1, {80, 70, 65, 60}},
    {"printing", 3, -1, -1, {79, 69, 64, 59}},
    {"paper out (error 06)", 0, 6, -1, {79, 69, 64, 59}},
    {"printing, cyan running low (warning 0x11)", 3, -1, 0x11, {78, 8, 63, 58}},
    {"paper jam (error 04)", 0, 4, -1, {78, 8, 63, 58}},
    {"idle again", 4, -1, -1, {78, 8, 63, 58}},
};

// Ink levels of the reply that the last poll stored in the printer's entry.
std::string StoredInkLevels(LPCWSTR printer)
{
    wchar_t entry[kPathChars] = L"";
    if (FindTargetEntry(printer, false, entry, kPathChars) != 0)
        return "no entry";
    CRegistryKey key(HKEY_CURRENT_USER, entry, false, KEY_READ);
    DWORD size = 0;
    std::unique_ptr<BYTE[]> reply(key.GetStatusBlock(&size));
    StatusBuffer buffer;
    if (!reply || !CStatusInfo::ConvertStatusInfo(reply.get(), static_cast<int>(size), buffer))
        return "none stored";
    static const char* const kNames[] = {"K", "C", "M", "Y"};
    std::string text;
    for (int i = 0; i < buffer.bInkCount && i < 4; ++i) {
        char item[32];
        snprintf(item, sizeof(item), "%s%s %3u%%", i ? "  " : "", kNames[i], buffer.bInkLevel[i]);
        text += item;
    }
    return text;
}

// The user's choice in the monitoring settings: pop up, with a sound, for
// the notify class of the printer's errors (12).
void EnableErrorNotification(LPCWSTR printer)
{
    wchar_t entry[kPathChars] = L"";
    if (FindTargetEntry(printer, false, entry, kPathChars) != 0)
        return;
    CRegistryKey key(HKEY_CURRENT_USER, entry, true);
    key.SetDword(L"SoundNotifyEnable", 1);
    CRegistryKey notify(HKEY_CURRENT_USER, (std::wstring(entry) + L"\\Notify").c_str(), true);
    notify.SetDword(L"012", 1);
}

} // namespace

int main()
{
    CSimControl sim = CSimControl::ForThisProcess(kQbSimFile, L"PollDemo");
    CQbTestDriver driver(L"PollDemo", QbLibraryPlacement::NamedByValue);
    if (!driver.Install()) {
        printf("cannot install the simulated driver: %s\n", driver.Error().c_str());
        return 1;
    }
    const std::wstring printer = driver.Printer();
    CDriverFixture& fixture = driver.Fixture();
    // The language resource library gives the default polling period.
    fixture.AddDriverFile(L"R.DLL", ReadWholeFile(CDriverFixture::ProgramDir() + L"\\IKWRES_ENU.DLL"));
    printf("printer \"%s\", driver \"%s\", model %s\n", Narrow(printer).c_str(), Narrow(fixture.DriverName()).c_str(),
           Narrow(fixture.ModelId()).c_str());

    HMODULE monitor = LoadLibraryW((CDriverFixture::ProgramDir() + L"\\ikwmon64.dll").c_str());
    const auto start = Bind<PFN_PrMonitoringStart>(monitor, "PrMonitoringStart");
    const auto getChannel = Bind<PFN_PrGetChannel>(monitor, "PrGetChannel");
    const auto getTimer = Bind<PFN_PrGetTimerValue>(monitor, "PrGetTimerValue");
    const auto getStatus = Bind<PFN_PrGetStatus>(monitor, "PrGetStatus");
    const auto end = Bind<PFN_PrMonitoringEnd>(monitor, "PrMonitoringEnd");
    if (!start || !getChannel || !getTimer || !getStatus || !end) {
        printf("ikwmon64.dll or its polling exports are missing\n");
        return 1;
    }

    const std::string head = "printer \"" + Narrow(printer) +
                             "\"\ndeviceid \"MFG:Sim;MDL:" + Narrow(fixture.ModelId()) +
                             ";CMD:BDC;\"\nchannel 4 0x0004\n";
    sim.SetScenario(head + StatusLine(4, -1, -1, kSteps[0].levels));

    if (start(nullptr, printer.c_str(), fixture.DriverName().c_str(), L"FILE:", fixture.ModelId().c_str(), nullptr,
              nullptr, nullptr) != 0) {
        printf("PrMonitoringStart failed\n");
        return 1;
    }
    EnableErrorNotification(printer.c_str());
    DWORD channel = 0;
    const int opened = getChannel(&channel);
    BOOL network = FALSE;
    const int period = getTimer(channel, &network);
    printf("status channel 0x%lX (%s), polling every %d s\n\n", static_cast<unsigned long>(channel),
           opened == 0 ? "open" : "not open", period);
    printf("%-44s %4s %6s %8s %6s %5s  %s\n", "printer state", "real", "simple", "printing", "pop-up", "sound",
           "ink levels");

    int failures = 0;
    for (const Step& step : kSteps) {
        sim.SetScenario(head + StatusLine(step.status, step.error, step.warning, step.levels));
        int popUp = 0, sound = 0, printing = 0, real = 0, simple = 0;
        const int got = getStatus(1, &popUp, &sound, &printing, &real, &simple);
        if (got != 1)
            ++failures;
        printf("%-44s %4d %6d %8d %6s %5s  %s\n", step.name, real, simple, printing, popUp ? "yes" : "no",
               sound ? "yes" : "no", got == 1 ? StoredInkLevels(printer.c_str()).c_str() : "(no status)");
    }

    end();
    FreeLibrary(monitor);
    // Leave no per-user entry behind for the printer that is removed now.
    wchar_t entry[kPathChars] = L"";
    if (FindTargetEntry(printer.c_str(), false, entry, kPathChars) == 0)
        DeleteTargetKeyTree(entry);
    return failures ? 1 : 0;
}
