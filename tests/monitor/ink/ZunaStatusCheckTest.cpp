// The status half of the chip checks against the simulated printer, each
// case run in the hidden dialog and again without a window (no resource
// library): the per-slot flags from the logo result and the RC code (always
// through the slot mask), every failure result, a status that never comes
// ending within its bound, and a quit of an outer loop passed on.
#include "ZunaStatusCheck.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Gives the timed driver suite this suite's variant name and a wait divisor of 20; the bound test
// sets SystemCalls().waitDivisor to 100 itself.
struct ZunaStatusCheckTestTag
{
    static const wchar_t* Variant() { return L"ZunaStat"; }
    static const DWORD kWaitDivisor = 20;
};

// A device ID with the BDC command set and the status channel 0x10000005 with flags 0x0007; the
// no-status-channel case drops both the CMD entry and flag bit 0x0004, and gets -61.
const char kChannels[] = "deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC;\"\nchannel 0x10000005 0x0007\n";

std::string StatusLine(const QbSimCartridgeStatus& status)
{
    return QbSimStatusLine(0x10000005, QbSimStatusReply(status));
}

// Takes the logo first and the RC code second, the reverse of ZunaStatusLine; -1 leaves the value
// out of the reply.
QbSimCartridgeStatus Status(long long logo, long long rc)
{
    QbSimCartridgeStatus status;
    status.logoResult = logo;
    status.rcCode = rc;
    return status;
}

// A well-formed reply with the wrong ink count: both three and six inks end in -63 with no flags,
// though logo result 1 is still read from the kept status object.
QbSimCartridgeStatus Inks(int count)
{
    QbSimCartridgeStatus status = Status(0x01, -1);
    status.inks.assign(count, QbSimInk{1, 0, 50});
    return status;
}

class ZunaStatusCheckTest : public CQbTimedDriverSuite<ZunaStatusCheckTestTag>
{
protected:
    // Waits until a worker left behind has let the library go.
    static void WaitForLibraryFreed()
    {
        // Polls at most 200 times 50 ms, about ten seconds, and returns even if the library is
        // still loaded.
        for (int i = 0; i < 200 && s_driver->LibraryLoaded(); ++i)
            Sleep(50);
    }
};

// useRc is the check's second argument; error, flags, rc and logo are what CheckPrnStatus,
// GetFlags, GetRCCode and GetLogoResult should give.
struct StatusCase
{
    const char* name;
    std::string scenario;
    int useRc;
    int error;
    int flags[kZunaSlotCount];
    int rc;
    int logo;
};

TEST_F(ZunaStatusCheckTest, FlagsAndResultsWithAndWithoutAWindow)
{
    // Without the RC flag the logo result counts over every slot even when an RC code is present;
    // with it, the RC code read through the slot mask picks the slots, so 0x31 keeps slot 0 only
    // and a missing code clears every flag. Channel failures give -61 and unusable replies -63.
    const StatusCase cases[] = {
        {"logo result over every slot", kChannels + StatusLine(Status(0x02, -1)), 0, 0, {0, 1, 0, 0}, -1, 2},
        {"without the RC flag the RC code does not restrict",
         kChannels + StatusLine(Status(0x0A, 0x02)),
         0,
         0,
         {0, 1, 0, 1},
         2,
         0x0A},
        {"RC code selects slots 0 and 1", kChannels + StatusLine(Status(0x0F, 0x03)), 1, 0, {1, 1, 0, 0}, 3, 0x0F},
        {"RC code 0 selects every slot", kChannels + StatusLine(Status(0x05, 0)), 1, 0, {1, 0, 1, 0}, 0, 5},
        {"RC bits above the slots select nothing",
         kChannels + StatusLine(Status(0x0F, 0x31)),
         1,
         0,
         {1, 0, 0, 0},
         0x31,
         0x0F},
        {"RC code of two bytes",
         kChannels + StatusLine([] {
             // Two RC bytes carry 0x0104; through the slot mask that is 0x04, so only slot 2 is
             // flagged.
             QbSimCartridgeStatus s = Status(0x0F, 0x0104);
             s.rcBytes = 2;
             return s;
         }()),
         1,
         0,
         {0, 0, 1, 0},
         0x0104,
         0x0F},
        {"no RC code leaves every flag clear", kChannels + StatusLine(Status(0x0F, -1)), 1, 0, {0, 0, 0, 0}, -1, 0x0F},
        {"no logo result computes no flags", kChannels + StatusLine(Status(-1, 0)), 0, 0, {0, 0, 0, 0}, 0, -1},
        {"three inks", kChannels + StatusLine(Inks(3)), 0, -63, {0, 0, 0, 0}, -1, 1},
        {"six inks", kChannels + StatusLine(Inks(6)), 0, -63, {0, 0, 0, 0}, -1, 1},
        {"no status channel", "deviceid \"MDL:SM-1;\"\nchannel 0x10000005 0x0003\n", 0, -61, {0, 0, 0, 0}, -1, -1},
        {"the status channel does not open",
         kChannels + StatusLine(Status(1, -1)) + "return QBOpenChannel -7\n",
         0,
         -61,
         {0, 0, 0, 0},
         -1,
         -1},
        {"the printer is busy", std::string(kChannels) + "status 0x10000005 busy\n", 0, -63, {0, 0, 0, 0}, -1, -1},
        {"no status yet", std::string(kChannels) + "status 0x10000005 none\n", 0, -63, {0, 0, 0, 0}, -1, -1},
        {"a reply of 10 bytes",
         std::string(kChannels) + "status 0x10000005 \"@BDC ST2\\r\\n\"\n",
         0,
         -63,
         {0, 0, 0, 0},
         -1,
         -1},
        {"a reply that does not decode",
         std::string(kChannels) + "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 0F0103\n",
         0,
         -63,
         {0, 0, 0, 0},
         -1,
         -1},
    };
    // Each case runs with the resource library loaded and then without it, where the check must
    // report that it ran without a window.
    for (bool window : {true, false}) {
        const std::unique_ptr<CStandInModules> modules = StandInModulesFor(window);
        ASSERT_TRUE(!window || modules->Loaded());
        for (const StatusCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (window ? " (window)" : " (no window)"));
            PrinterScenario(c.scenario);
            ZunaStatusCheck check;
            EXPECT_EQ(c.error, check.CheckPrnStatus(NewPrinter().c_str(), c.useRc));
            EXPECT_EQ(!window, check.RanWithoutWindow());
            for (int slot = 0; slot < kZunaSlotCount; ++slot)
                EXPECT_EQ(c.flags[slot], check.GetFlags()[slot]) << "slot " << slot;
            // RC code and logo result are compared only when the check succeeded or kept a status
            // object; otherwise both getters give -1.
            if (c.error == 0 || check.GetStatusObject()) {
                EXPECT_EQ(c.rc, check.GetRCCode());
                EXPECT_EQ(c.logo, check.GetLogoResult());
            } else {
                EXPECT_EQ(-1, check.GetRCCode()) << "no status object";
                EXPECT_EQ(-1, check.GetLogoResult()) << "no status object";
            }
        }
    }
}

// An empty or null printer name gives -51 and an unknown driver gives -62, and the empty simulator
// log shows neither reached the printer.
TEST_F(ZunaStatusCheckTest, RefusedBeforeAnyChannel)
{
    PrinterScenario(kChannels + StatusLine(Status(1, -1)));
    {
        ZunaStatusCheck check;
        EXPECT_EQ(-51, check.CheckPrnStatus(L"", 0));
        EXPECT_EQ(-51, check.CheckPrnStatus(nullptr, 0));
    }
    // Kept so the driver name can be put back for later tests.
    const CWideString driver = g_BaseInfo.DriverName;
    g_BaseInfo.DriverName = L"No Such Driver";
    {
        ZunaStatusCheck check;
        EXPECT_EQ(-62, check.CheckPrnStatus(NewPrinter().c_str(), 0)) << "no communication library";
    }
    g_BaseInfo.DriverName = driver;
    EXPECT_TRUE(PrinterSim().ReadLog().empty());
}

TEST_F(ZunaStatusCheckTest, AStatusThatNeverComesEndsWithinItsBound)
{
    // Bound 30000 / 100 = 300 ms; the worker that hangs in the library is
    // given up after 3000 / 100 = 30 ms. The library holds the status for a
    // minute: a check that waited for it takes six times the limit below,
    // which is itself many times what the bound takes on a busy machine.
    SystemCalls().waitDivisor = 100;
    for (bool window : {true, false}) {
        SCOPED_TRACE(window ? "window" : "no window");
        const std::unique_ptr<CStandInModules> modules = StandInModulesFor(window);
        // The first QBGetStatus is held for 60000 ms.
        PrinterScenario(kChannels + StatusLine(Status(1, -1)) + "delay QBGetStatus 60000 times=1 cut\n");
        const DWORD start = GetTickCount();
        {
            ZunaStatusCheck check;
            EXPECT_EQ(-63, check.CheckPrnStatus(NewPrinter().c_str(), 0));
            EXPECT_EQ(nullptr, check.GetStatusObject());
        }
        // Unsigned subtraction of tick counts stays right across a wrap of GetTickCount.
        EXPECT_LT(GetTickCount() - start, 10000u) << "ended by the bound, not by the library";
        // The next scenario lets the hanging call go.
        PrinterScenario(kChannels + StatusLine(Status(1, -1)));
        // Waits for the abandoned worker to free the library before the next round loads its
        // modules.
        WaitForLibraryFreed();
    }
}

TEST_F(ZunaStatusCheckTest, AQuitOfAnOuterLoopEndsTheCheckAndIsPassedOn)
{
    for (bool window : {true, false}) {
        SCOPED_TRACE(window ? "window" : "no window");
        const std::unique_ptr<CStandInModules> modules = StandInModulesFor(window);
        PrinterScenario(kChannels + StatusLine(Status(1, -1)));
        ZunaStatusCheck check;
        // The quit is already queued when the check starts; the check ends with -99 and leaves a
        // quit with the same code behind.
        PostQuitMessage(7);
        EXPECT_EQ(-99, check.CheckPrnStatus(NewPrinter().c_str(), 0));
        MSG message;
        // Removing the quit here also keeps it from reaching the next round or later tests.
        ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is passed on";
        EXPECT_EQ(7, static_cast<int>(message.wParam));
    }
}

} // namespace
