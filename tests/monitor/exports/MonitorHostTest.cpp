// The monitor library as a driver's program hosts it: loaded by its full path
// from the test program's folder, against a simulated driver whose install
// folder holds the stand-in communication library and a language library
// whose status window holds ink meters and a track bar of the control
// library. The host shows the status window, closes it and frees the library
// a few hundred times: the control classes go with it every time, and no
// thread-local slot or handle is left behind. And the host serves three
// printers from three threads at once: a driver's polling run, one-shot
// reads with the genuine check (of a printer of a second driver, whose
// language library is Japanese), and the status window; each thread sees
// only its own printer's names and texts, and every call ends in its bound.
#include "DriverFiles.h"
#include "MonitorExports.h"
#include "ProcessFootprint.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "RegistryKey.h"
#include "SimControls.h"
#include "TargetEntry.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct MonitorHostTestTag
{
    static const wchar_t* Variant() { return L"Host"; }
};

const char kModel[] = "IKWTEST";
// The status window's detail view (PrStartView's view type 2).
constexpr int kDetailView = 2;
const wchar_t kPort[] = L"FILE:";

// How often the host loads the library, shows the window and frees it.
constexpr int kReloads = 200;
// Well within the shortest bound that the end of a status window may wait
// for one of its workers (3 s).
constexpr DWORD kPromptMs = 2000;

std::wstring MonitorLibrary()
{
    return CDriverFixture::ProgramDir() + (sizeof(void*) == 8 ? L"\\ikwmon64.dll" : L"\\ikwmon32.dll");
}

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

bool ClassRegistered(HMODULE module, const char* name)
{
    WNDCLASSEXA info = {};
    info.cbSize = sizeof(info);
    return GetClassInfoExA(module, name, &info) != FALSE;
}

// The printer's per-user entry (made when missing).
std::wstring Entry(const std::wstring& printer)
{
    WCHAR path[kPathChars] = L"";
    if (FindTargetEntry(printer.c_str(), false, path, kPathChars) != 0)
        CreateTargetEntry(printer.c_str(), false, path);
    return path;
}

// Whether the printer's notifications pop up (every class the status rows use).
void SetPopUps(const std::wstring& printer, DWORD on)
{
    CRegistryKey notify(HKEY_CURRENT_USER, (Entry(printer) + L"\\Notify").c_str(), true);
    for (const wchar_t* name : {L"009", L"011", L"012", L"501"})
        notify.SetDword(name, on);
}

class MonitorHostTest : public CQbDriverSuite<MonitorHostTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        CQbDriverSuite::SetUpTestSuite();
        ASSERT_NE(nullptr, s_driver);
        CDriverFixture& fixture = s_driver->Fixture();
        ASSERT_FALSE(fixture.AddProgramFile(L"R.DLL", L"IKWRES_TRK.DLL").empty());
        ASSERT_FALSE(fixture.AddProgramFile(L"B.DLL", L"IKWBMP.DLL").empty());
        // The libraries the monitor library imports or loads, held by the
        // host as a driver's program holds them: each cycle loads and frees
        // the monitor library alone.
        for (const wchar_t* name : {L"comctl32.dll", L"rpcrt4.dll", L"version.dll", L"winmm.dll", L"riched32.dll",
                                    L"riched20.dll", L"uxtheme.dll", L"hhctrl.ocx"})
            s_held.push_back(LoadLibraryW(name));
        // The polling run's printer, beside the window's, of the same driver.
        s_polled = fixture.InstallPrinter(L"A");
        ASSERT_FALSE(s_polled.empty()) << fixture.Error();
        // The genuine check's printer: another driver, whose language library
        // is the Japanese one.
        s_other = new CQbTestDriver(L"HostJpn", QbLibraryPlacement::NamedByValue);
        ASSERT_TRUE(s_other->Install()) << s_other->Error();
        CDriverFixture& other = s_other->Fixture();
        ASSERT_FALSE(other.AddProgramFile(L"R.DLL", L"IKWRES_JPN.DLL").empty());
        ASSERT_FALSE(other.AddProgramFile(L"B.DLL", L"IKWBMP.DLL").empty());
    }
    static void TearDownTestSuite()
    {
        for (HMODULE module : s_held)
            if (module)
                FreeLibrary(module);
        s_held.clear();
        for (const std::wstring& printer : {s_polled, s_driver ? s_driver->Printer() : std::wstring(),
                                            s_other ? s_other->Printer() : std::wstring()}) {
            WCHAR path[kPathChars];
            if (!printer.empty() && FindTargetEntry(printer.c_str(), false, path, kPathChars) == 0)
                DeleteTargetKeyTree(path);
        }
        delete s_other;
        s_other = nullptr;
        CQbDriverSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        ASSERT_TRUE(PrinterSim().SetScenario(std::string("deviceid \"MFG:Sim;MDL:") + kModel +
                                             ";CMD:BDC;\"\nchannel 0x10000005 0x0007\n" +
                                             QbSimStatusLine(0x10000005, QbSimStatusReply(QbSimCartridgeStatus()))));
    }
    void TearDown() override
    {
        CQbDriverSuite::TearDown();
        EXPECT_FALSE(s_other->LibraryLoaded());
    }

    // What one cycle saw of the window.
    struct Cycle
    {
        bool shown = false;
        HMODULE classModule = nullptr; // the module the meters' class is registered in
        bool trackBar = false;
    };

    // The status window of the suite's printer through PrStartView, on the
    // calling thread; script runs inside its loop and must end it.
    static DialogRun ShowStatusWindow(PFN_PrStartView startView, const std::wstring& name, DWORD timeoutMs,
                                      const std::function<void(CWindowProbe&)>& script)
    {
        const std::wstring printer = s_driver->Printer(), driver = s_driver->Fixture().DriverName();
        const std::wstring model(kModel, kModel + sizeof(kModel) - 1);
        DialogRunOptions options;
        options.timeoutMs = timeoutMs;
        return RunDialog(
            name,
            [&] {
                return static_cast<INT_PTR>(startView(kDetailView, printer.c_str(), driver.c_str(), kPort,
                                                      model.c_str(), L"", L"", nullptr, 0));
            },
            script, options);
    }

    // Loads the library, shows the printer's status window, closes it as soon
    // as it shows, and frees the library.
    static Cycle ShowAndFree()
    {
        Cycle cycle;
        const HMODULE library = LoadLibraryW(MonitorLibrary().c_str());
        EXPECT_NE(nullptr, library);
        if (!library)
            return cycle;
        const DialogRun run = ShowStatusWindow(
            Bind<PFN_PrStartView>(library, "PrStartView"), L"MonitorHost-status", 20000, [&](CWindowProbe& probe) {
                const HWND meter = probe.Item(IDC_INK_METER_0);
                cycle.classModule = meter ? reinterpret_cast<HMODULE>(GetClassLongPtrW(meter, GCLP_HMODULE)) : nullptr;
                cycle.trackBar = FindWindowExA(probe.Window(), nullptr, "TVTrackBarLIB", nullptr) != nullptr;
                PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
            });
        EXPECT_FALSE(run.forced) << "the status window ends when closed";
        cycle.shown = run.found;
        FreeLibrary(library);
        EXPECT_EQ(nullptr, GetModuleHandleW(MonitorLibrary().c_str())) << "the library is gone";
        return cycle;
    }

    static std::vector<HMODULE> s_held;
    static std::wstring s_polled;
    static CQbTestDriver* s_other;
};

std::vector<HMODULE> MonitorHostTest::s_held;
std::wstring MonitorHostTest::s_polled;
CQbTestDriver* MonitorHostTest::s_other = nullptr;

TEST_F(MonitorHostTest, ShowingTheStatusWindowInLoadsOfTheirOwnLeavesNothingBehind)
{
    const Cycle first = ShowAndFree();
    ASSERT_TRUE(first.shown);
    ASSERT_NE(nullptr, first.classModule) << "the window holds ink meters";
    EXPECT_TRUE(first.trackBar) << "and a track bar";
    const ProcessFootprint before = ProcessFootprint::Take();
    int shown = 0, classesLeft = 0;
    for (int i = 0; i < kReloads; ++i) {
        const Cycle cycle = ShowAndFree();
        shown += cycle.shown ? 1 : 0;
        // The classes went with the window, before the module they were
        // registered in was freed: the next load registers them afresh.
        for (const char* name : {"TVInkMeterLIB", "TVTrackBarLIB"})
            classesLeft += cycle.classModule && ClassRegistered(cycle.classModule, name) ? 1 : 0;
        if (HasFailure())
            break;
    }
    const ProcessFootprint after = ProcessFootprint::Take();
    EXPECT_EQ(kReloads, shown);
    EXPECT_EQ(0, classesLeft) << "control classes left registered";
    EXPECT_EQ(before.nextTlsSlot, after.nextTlsSlot) << "thread-local slots left behind";
    EXPECT_EQ(before.nextHandle, after.nextHandle) << "handles left behind";
}

// A pool thread of the host that was handed the quit a loop passed on is
// ending: no window of it can run. PrStartView says so at once and leaves
// the quit for the thread's own loop.
TEST_F(MonitorHostTest, StatusWindowOfAnEndingThreadFailsAtOnce)
{
    const HMODULE library = LoadLibraryW(MonitorLibrary().c_str());
    ASSERT_NE(nullptr, library);
    const auto startView = Bind<PFN_PrStartView>(library, "PrStartView");
    ASSERT_NE(nullptr, startView);
    const std::wstring printer = s_driver->Printer(), driver = s_driver->Fixture().DriverName();
    const std::wstring model(kModel, kModel + sizeof(kModel) - 1);
    struct Outcome
    {
        int result = 99;
        DWORD took = 0;
        bool quitLeft = false;
        int quitCode = -1;
    };
    std::packaged_task<Outcome()> call([&] {
        Outcome outcome;
        PostQuitMessage(7);
        const DWORD begin = GetTickCount();
        outcome.result =
            startView(kDetailView, printer.c_str(), driver.c_str(), kPort, model.c_str(), L"", L"", nullptr, 0);
        outcome.took = GetTickCount() - begin;
        MSG quit;
        outcome.quitLeft = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        outcome.quitCode = outcome.quitLeft ? static_cast<int>(quit.wParam) : -1;
        return outcome;
    });
    std::future<Outcome> done = call.get_future();
    std::thread thread(std::move(call));
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        thread.detach();
        FAIL() << "PrStartView did not come back";
    }
    thread.join();
    const Outcome outcome = done.get();
    FreeLibrary(library);
    EXPECT_EQ(1, outcome.result) << "no window ran";
    EXPECT_GT(kPromptMs, outcome.took) << "nothing waited out a bound";
    EXPECT_TRUE(outcome.quitLeft) << "the quit is the thread's";
    EXPECT_EQ(7, outcome.quitCode);
}

// A status that needs one of the window's buttons (a paper jam) disables the
// close box and the window refuses WM_CLOSE. A caller still ends it whatever
// its state: the session's end and a suspend end it with nothing left on the
// thread; the thread's quit ends it too and stays for the thread's own loop.
TEST_F(MonitorHostTest, AStatusWindowThatRefusesItsCloseEndsFromOutside)
{
    QbSimCartridgeStatus jam;
    jam.statusCode = 0;
    jam.errorCode = 4;
    ASSERT_TRUE(PrinterSim().SetScenario(std::string("deviceid \"MFG:Sim;MDL:") + kModel +
                                         ";CMD:BDC;\"\nchannel 0x10000005 0x0007\n" +
                                         QbSimStatusLine(0x10000005, QbSimStatusReply(jam))));
    const HMODULE library = LoadLibraryW(MonitorLibrary().c_str());
    ASSERT_NE(nullptr, library);
    const auto startView = Bind<PFN_PrStartView>(library, "PrStartView");
    ASSERT_NE(nullptr, startView);
    const struct
    {
        const char* name;
        std::function<void(HWND)> end;
        bool quitLeft;
    } cases[] = {
        {"the session ends", [](HWND window) { PostMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP); },
         false},
        {"the system suspends", [](HWND window) { PostMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0); },
         false},
        {"the thread's quit", [](HWND) { PostQuitMessage(5); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = false;
        const DialogRun run = ShowStatusWindow(startView, L"MonitorHost-jam", 30000, [&](CWindowProbe& probe) {
            const HMENU menu = GetSystemMenu(probe.Window(), FALSE);
            ASSERT_TRUE(probe.WaitFor([&] { return (GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0; },
                                      20000))
                << "the close box stays enabled";
            PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
            // Long enough for the window to act on WM_CLOSE had it taken it.
            probe.Pump(500);
            refused = IsWindowVisible(probe.Window()) != FALSE;
            c.end(probe.Window());
        });
        EXPECT_TRUE(run.found);
        EXPECT_TRUE(refused) << "WM_CLOSE ended the window";
        EXPECT_FALSE(run.forced) << "the window did not end";
        EXPECT_EQ(0, run.result);
        EXPECT_EQ(c.quitLeft, run.quitPending);
        if (c.quitLeft) {
            EXPECT_EQ(5, run.quitCode);
        }
    }
    FreeLibrary(library);
}

// The longest any single call of the stress may take: PrGetPrinterStatus2
// waits at most two minutes for its worker; the others answer at once.
constexpr DWORD kCallBoundMs = 120000;

// Three printers served at once from three threads of one host.
TEST_F(MonitorHostTest, ThreePrintersFromThreeThreadsEachSeeTheirOwn)
{
    // Paper out (an error: every poll decides the pop-up anew), no cartridge
    // flagged.
    QbSimCartridgeStatus paperOut;
    paperOut.statusCode = 0;
    paperOut.errorCode = 6;
    paperOut.logoResult = 0;
    ASSERT_TRUE(PrinterSim().SetScenario(std::string("deviceid \"MFG:Sim;MDL:") + kModel +
                                         ";CMD:BDC;\"\nchannel 0x10000005 0x0007\n" +
                                         QbSimStatusLine(0x10000005, QbSimStatusReply(paperOut))));
    const std::wstring windowPrinter = s_driver->Printer(), checked = s_other->Printer();
    const std::wstring driver = s_driver->Fixture().DriverName();
    const std::wstring model(kModel, kModel + sizeof(kModel) - 1);
    // The polled printer's user wants the pop-up, the window's does not.
    SetPopUps(s_polled, 1);
    SetPopUps(windowPrinter, 0);
    for (const std::wstring& printer : {s_polled, windowPrinter, checked})
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Entry(printer).c_str(), L"Status");

    const HMODULE library = LoadLibraryW(MonitorLibrary().c_str());
    ASSERT_NE(nullptr, library);
    const auto start = Bind<PFN_PrMonitoringStart>(library, "PrMonitoringStart");
    const auto getChannel = Bind<PFN_PrGetChannel>(library, "PrGetChannel");
    const auto getStatus = Bind<PFN_PrGetStatus>(library, "PrGetStatus");
    const auto end = Bind<PFN_PrMonitoringEnd>(library, "PrMonitoringEnd");
    const auto readStatus = Bind<PFN_PrGetPrinterStatus2>(library, "PrGetPrinterStatus2");
    const auto release = Bind<PFN_PrReleasePrinterStatus>(library, "PrReleasePrinterStatus");
    const auto startView = Bind<PFN_PrStartView>(library, "PrStartView");
    ASSERT_TRUE(start && getChannel && getStatus && end && readStatus && release && startView);

    // The polling run starts first: the window and the checks come later and
    // must leave it its printer.
    ASSERT_EQ(0, start(nullptr, s_polled.c_str(), driver.c_str(), kPort, model.c_str(), L"", L"", nullptr));
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));

    std::atomic<bool> stop(false);
    std::atomic<DWORD> longest(0);
    auto timed = [&longest](const auto& call) {
        const DWORD begin = GetTickCount();
        const auto result = call();
        const DWORD took = GetTickCount() - begin;
        for (DWORD seen = longest; took > seen && !longest.compare_exchange_weak(seen, took);) {
        }
        return result;
    };

    // The window, on a thread of its own: its detail text as it shows it.
    HANDLE windowReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::wstring firstText;
    std::vector<std::wstring> otherTexts;
    bool windowShown = false, windowForced = true;
    std::thread window([&] {
        const DialogRun run = ShowStatusWindow(startView, L"MonitorHost-three", 60000, [&](CWindowProbe& probe) {
            // The first status shown, before the others begin.
            probe.WaitFor([&] { return probe.Text(IDC_DETAIL_MESSAGE).find(L"paper") != std::wstring::npos; }, 15000);
            firstText = probe.Text(IDC_DETAIL_MESSAGE);
            SetEvent(windowReady);
            while (!stop) {
                probe.Pump(50);
                const std::wstring text = probe.Text(IDC_DETAIL_MESSAGE);
                if (text != firstText)
                    otherTexts.push_back(text);
            }
            // An error status greys the window's close box: the session's end closes it.
            PostMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        });
        windowShown = run.found;
        windowForced = run.forced;
        SetEvent(windowReady);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(windowReady, 30000));

    // The one-shot reads with the genuine check, on a thread of their own.
    int reads = 0, readFailures = 0;
    std::vector<int> verdicts;
    std::thread check([&] {
        while (!stop) {
            void* reply = nullptr;
            BYTE genuine = 77;
            const int length = timed([&] { return readStatus(checked.c_str(), &reply, &genuine); });
            ++reads;
            if (length <= 0 || !reply)
                ++readFailures;
            if (reply)
                release(reply);
            if (genuine != 2)
                verdicts.push_back(genuine);
        }
    });

    // The polling run on this thread: the polled printer's own pop-up choice
    // every time, and its status stored under its own entry.
    int polls = 0, wrongPopUps = 0, failedPolls = 0;
    const DWORD begin = GetTickCount();
    while (GetTickCount() - begin < 8000) {
        int popUp = 7, sound = 7, printing = 7, real = 0, simple = 0;
        const int result = timed([&] { return getStatus(0, &popUp, &sound, &printing, &real, &simple); });
        ++polls;
        if (result != 1 || real == 0)
            ++failedPolls;
        else if (popUp != 1)
            ++wrongPopUps;

        Sleep(20);
    }
    stop = true;
    check.join();
    window.join();
    EXPECT_EQ(0, end());
    CloseHandle(windowReady);
    FreeLibrary(library);

    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(windowForced) << "the window ended when closed";
    EXPECT_EQ(std::wstring::npos,
              firstText.find_first_not_of(L" !\"#%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          L"[\\]^_abcdefghijklmnopqrstuvwxyz\r\n"))
        << "the window's own (English) text: " << Narrow(firstText);
    EXPECT_TRUE(otherTexts.empty()) << otherTexts.size()
                                    << " other texts, first: " << (otherTexts.empty() ? "" : Narrow(otherTexts[0]));
    EXPECT_LT(10, polls);
    EXPECT_EQ(0, failedPolls);
    EXPECT_EQ(0, wrongPopUps) << "polls that read another printer's choices";
    EXPECT_LT(0, reads);
    EXPECT_EQ(0, readFailures);
    EXPECT_TRUE(verdicts.empty()) << verdicts.size() << " checks without the verdict 2";
    EXPECT_GE(kCallBoundMs, longest.load()) << "a call took longer than its bound";
    // The polled printer's status is under its own entry, and nothing of it
    // under the checked printer's (which only the one-shot reads asked).
    EXPECT_NE(0u, CRegistryKey(HKEY_CURRENT_USER, Entry(s_polled).c_str(), false, KEY_READ).GetStatusSize());
    EXPECT_EQ(0u, CRegistryKey(HKEY_CURRENT_USER, Entry(checked).c_str(), false, KEY_READ).GetStatusSize());
}

} // namespace
