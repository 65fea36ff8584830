// The monitor library as a driver's program hosts it: loaded by its full path
// from the test program's folder, against a simulated driver whose install
// folder holds the stand-in communication library and a language library
// whose status window holds ink meters and a track bar of the control
// library. The host shows the status window, closes it and frees the library
// a few hundred times: the control classes go with it every time, and no
// thread-local slot or handle is left behind.
#include "MonitorExports.h"
#include "ProcessFootprint.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

CQbSimControl& Sim()
{
    static CQbSimControl control = CQbSimControl::ForThisProcess(L"MonitorHostTest");
    return control;
}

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

std::wstring MonitorLibrary()
{
    return CDriverFixture::ProgramDir() + (sizeof(void*) == 8 ? L"\\ikwmon64.dll" : L"\\ikwmon32.dll");
}

template <class PFN> PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

bool ClassRegistered(HMODULE module, const char* name)
{
    WNDCLASSEXA info = {};
    info.cbSize = sizeof(info);
    return GetClassInfoExA(module, name, &info) != FALSE;
}

class MonitorHostTest : public CQbDriverSuite<MonitorHostTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        CQbDriverSuite::SetUpTestSuite();
        ASSERT_NE(nullptr, s_driver);
        CDriverFixture& fixture = s_driver->Fixture();
        const std::wstring dir = CDriverFixture::ProgramDir() + L"\\";
        ASSERT_FALSE(fixture.AddDriverFile(L"R.DLL", ReadWholeFile(dir + L"IKWRES_TRK.DLL")).empty());
        ASSERT_FALSE(fixture.AddDriverFile(L"B.DLL", ReadWholeFile(dir + L"IKWBMP.DLL")).empty());
        // The libraries the monitor library imports or loads, held by the
        // host as a driver's program holds them: each cycle loads and frees
        // the monitor library alone.
        for (const wchar_t* name : {L"comctl32.dll", L"rpcrt4.dll", L"version.dll", L"winmm.dll",
                                    L"riched32.dll", L"riched20.dll", L"uxtheme.dll", L"hhctrl.ocx"})
            s_held.push_back(LoadLibraryW(name));
    }
    static void TearDownTestSuite()
    {
        for (HMODULE module : s_held)
            if (module)
                FreeLibrary(module);
        s_held.clear();
        CQbDriverSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        ASSERT_TRUE(Sim().SetScenario(std::string("deviceid \"MFG:Sim;MDL:") + kModel +
                                      ";CMD:BDC;\"\nchannel 0x10000005 0x0007\n" +
                                      QbSimStatusLine(0x10000005, QbSimStatusReply(QbSimCartridgeStatus()))));
    }

    // What one cycle saw of the window.
    struct Cycle
    {
        bool shown = false;
        HMODULE classModule = nullptr; // the module the meters' class is registered in
        bool trackBar = false;
    };

    // Loads the library, shows the printer's status window, closes it as soon
    // as it shows, and frees the library.
    static Cycle ShowAndFree()
    {
        Cycle cycle;
        const HMODULE library = LoadLibraryW(MonitorLibrary().c_str());
        EXPECT_NE(nullptr, library);
        if (!library)
            return cycle;
        const auto startView = Bind<PFN_PrStartView>(library, "PrStartView");
        const std::wstring printer = s_driver->Printer(), driver = s_driver->Fixture().DriverName();
        const std::wstring model(kModel, kModel + sizeof(kModel) - 1);
        DialogRunOptions options;
        options.timeoutMs = 20000;
        const DialogRun run = RunDialog(
            L"MonitorHost-status",
            [&] {
                return static_cast<INT_PTR>(startView(kDetailView, printer.c_str(), driver.c_str(), kPort,
                                                      model.c_str(), L"", L"", nullptr, 0));
            },
            [&](CWindowProbe& probe) {
                const HWND meter = probe.Item(IDC_INK_METER_0);
                cycle.classModule = meter ? reinterpret_cast<HMODULE>(GetClassLongPtrW(meter, GCLP_HMODULE)) : nullptr;
                cycle.trackBar = FindWindowExA(probe.Window(), nullptr, "TVTrackBarLIB", nullptr) != nullptr;
                PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
            },
            options);
        EXPECT_FALSE(run.forced) << "the status window ends when closed";
        cycle.shown = run.found;
        FreeLibrary(library);
        EXPECT_EQ(nullptr, GetModuleHandleW(MonitorLibrary().c_str())) << "the library is gone";
        return cycle;
    }

    static std::vector<HMODULE> s_held;
};

std::vector<HMODULE> MonitorHostTest::s_held;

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

} // namespace
