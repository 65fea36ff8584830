// The chip-data half of the chip checks against the simulated printer, each
// case run in the hidden dialog and again without a window: which slots are
// asked (the RC code always read through the slot mask), the logo texts
// judged, a slot whose reply does not parse skipped on a local channel and
// asked again on the SNMP tunnel, every failure result, and a request whose
// reply never comes ending within its bound.
#include "ZunaIIStatusCheck.h"
#include "FrameworkTestSupport.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ZunaIIStatusCheckTestTag
{
    static const wchar_t* Variant() { return L"ZunaII"; }
    static const DWORD kWaitDivisor = 20;
};

const char kLocal[] = "deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC;\"\nchannel 0x10000005 0x0007\n";
const char kNetwork[] = "deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC,D4;\"\nchannel 4 0x8007\n";
// The tunnel's probe, after the chip rules (the first rule whose bytes occur
// in a packet answers it).
const char kProbe[] = "reply 4 \"st\" => snmp 00 \"st:01;\"\n";

// A status reply without logo result, with the RC code given (-1: none).
std::string StatusOf(DWORD channel, long long rc)
{
    QbSimCartridgeStatus status;
    status.rcCode = rc;
    return QbSimStatusLine(channel, QbSimStatusReply(status));
}

QbSimChip Chip(int version, const char* logo)
{
    QbSimChip chip;
    chip.version = version;
    chip.year = 0x15;
    chip.month = 3;
    chip.ic1 = 6699;
    chip.ic2 = 1;
    chip.hasLogo = logo != nullptr;
    chip.logo = logo ? logo : "";
    return chip;
}

// Slot 0 genuine, slot 1 another logo, slot 2 another logo without a format
// version (never flagged), slot 3 the long genuine logo.
std::string ChipLines(const std::string& channel, bool snmp)
{
    return QbSimChipReplyLine(channel, 0, QbSimChipReply(Chip(1, "TORVA")), snmp) +
           QbSimChipReplyLine(channel, 1, QbSimChipReply(Chip(1, "REFILL-CO")), snmp) +
           QbSimChipReplyLine(channel, 2, QbSimChipReply(Chip(0, "REFILL-CO")), snmp) +
           QbSimChipReplyLine(channel, 3, QbSimChipReply(Chip(2, "TORVA INKS")), snmp);
}

const std::string kLocalChips = ChipLines("0x10000005", false);
const std::string kBadReply = "@BDC PS\r\nii:01;LOG:TORVA"; // no ';', no terminator

class ZunaIIStatusCheckTest : public CQbTimedDriverSuite<ZunaIIStatusCheckTestTag>
{
protected:
    // The slot numbers of the "ii" requests sent, in order ("1" to "4").
    static std::string Requests()
    {
        std::string slots;
        for (const QbSimCall& call : PrinterSim().Calls("QBSend")) {
            const std::string data = call.Arg("data");
            const size_t at = data.find("6969020001");
            if (at != std::string::npos)
                slots += data.substr(at + 11, 1);
        }
        return slots;
    }
    static void WaitForLibraryFreed()
    {
        for (int i = 0; i < 200 && s_driver->LibraryLoaded(); ++i)
            Sleep(50);
    }
};

struct ChipCase
{
    const char* name;
    std::string scenario;
    int useRc;
    int allowMissingRc;
    int error;
    const char* requests;
    int flags[kZunaSlotCount];
};

TEST_F(ZunaIIStatusCheckTest, SlotsAskedAndLogoTextsJudgedWithAndWithoutAWindow)
{
    const std::string local0 = kLocal + StatusOf(0x10000005, 0);
    const ChipCase cases[] = {
        {"RC code 0: every slot", local0 + kLocalChips, 1, 0, 0, "1234", {0, 1, 0, 0}},
        {"RC code selects slots 1 and 3",
         kLocal + StatusOf(0x10000005, 0x0A) + kLocalChips,
         1,
         0,
         0,
         "24",
         {0, 1, 0, 0}},
        {"RC bits above the slots are dropped",
         kLocal + StatusOf(0x10000005, 0x34) + kLocalChips,
         1,
         0,
         0,
         "3",
         {0, 0, 0, 0}},
        {"RC code without slot bits", kLocal + StatusOf(0x10000005, 0x30) + kLocalChips, 1, 0, -64, "", {0, 0, 0, 0}},
        {"no RC code, allowed: every slot",
         kLocal + StatusOf(0x10000005, -1) + kLocalChips,
         1,
         1,
         0,
         "1234",
         {0, 1, 0, 0}},
        {"no RC code, not allowed", kLocal + StatusOf(0x10000005, -1) + kLocalChips, 1, 0, -64, "", {0, 0, 0, 0}},
        {"without the RC flag the RC code does not restrict",
         kLocal + StatusOf(0x10000005, 0x01) + kLocalChips,
         0,
         0,
         0,
         "1234",
         {0, 1, 0, 0}},
        {"a local reply that does not parse leaves its slot unflagged",
         local0 + QbSimChipReplyLine("0x10000005", 1, kBadReply, false) + kLocalChips,
         1,
         0,
         0,
         "1234",
         {0, 0, 0, 0}},
        {"a slot whose reply never comes",
         local0 + QbSimChipTimeoutLine("0x10000005", 2) + kLocalChips,
         1,
         0,
         -65,
         "123",
         {0, 0, 0, 0}},
        {"network printer through the tunnel",
         kNetwork + StatusOf(4, 0) + ChipLines("4", true) + kProbe,
         1,
         0,
         0,
         "1234",
         {0, 1, 0, 0}},
        {"the tunnel asks a failed slot again",
         kNetwork + StatusOf(4, 0) + QbSimChipReplyLine("4", 1, kBadReply, true, 1) + ChipLines("4", true) + kProbe,
         1,
         0,
         0,
         "12234",
         {0, 1, 0, 0}},
        {"the tunnel gives up after the third request",
         kNetwork + StatusOf(4, 0) + QbSimChipReplyLine("4", 1, kBadReply, true) + ChipLines("4", true) + kProbe,
         1,
         0,
         -66,
         "1222",
         {0, 0, 0, 0}},
        {"a network printer without the tunnel",
         "deviceid \"MDL:SM-1;CMD:BDC;\"\nchannel 4 0x8007\n" + StatusOf(4, 0) + ChipLines("4", true),
         1,
         0,
         -61,
         "",
         {0, 0, 0, 0}},
        {"a local command channel of the network",
         "deviceid \"MDL:SM-1;\"\nchannel 0x10000005 0x8007\n" + StatusOf(0x10000005, 0) + kLocalChips,
         1,
         0,
         -61,
         "",
         {0, 0, 0, 0}},
        {"the status check fails first",
         kLocal + QbSimStatusLine(0x10000005, "@BDC ST2\r\n") + kLocalChips,
         1,
         0,
         -63,
         "",
         {0, 0, 0, 0}},
    };
    for (bool window : {true, false}) {
        const std::unique_ptr<CStandInModules> modules = StandInModulesFor(window);
        ASSERT_TRUE(!window || modules->Loaded());
        for (const ChipCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (window ? " (window)" : " (no window)"));
            PrinterScenario(c.scenario);
            ZunaIIStatusCheck check(L"model.ini");
            EXPECT_EQ(c.error, check.CheckComInkStatus(NewPrinter().c_str(), c.useRc, c.allowMissingRc));
            EXPECT_EQ(c.requests, Requests());
            for (int slot = 0; slot < kZunaSlotCount; ++slot)
                EXPECT_EQ(c.flags[slot], check.GetFlags()[slot]) << "slot " << slot;
            if (c.error == 0 && c.requests == std::string("1234")) {
                EXPECT_STREQ(L"TORVA", check.GetChipInfo(0).strLogo);
                EXPECT_EQ(0, check.GetChipInfo(2).bFormatVersion);
            }
            if (c.error != -63 && c.error != -61) {
                EXPECT_EQ(!window, check.RanWithoutWindow());
            }
        }
    }
}

TEST_F(ZunaIIStatusCheckTest, ARequestWhoseReplyNeverComesEndsWithinItsBound)
{
    // Bound 30000 / 100 = 300 ms; the worker hangs in the library's receive
    // for a minute: a check that waited for it takes six times the limit
    // below, which is itself many times what the bound takes on a busy machine.
    SystemCalls().waitDivisor = 100;
    for (bool window : {true, false}) {
        SCOPED_TRACE(window ? "window" : "no window");
        const std::unique_ptr<CStandInModules> modules = StandInModulesFor(window);
        PrinterScenario(kLocal + StatusOf(0x10000005, 0) + kLocalChips + "delay QBReceive 60000 times=1 cut\n");
        const DWORD start = GetTickCount();
        {
            ZunaIIStatusCheck check;
            EXPECT_EQ(-65, check.CheckComInkStatus(NewPrinter().c_str(), 1, 0));
            EXPECT_EQ(0, check.GetReplyResult(0)) << "no reply was taken";
        }
        EXPECT_LT(GetTickCount() - start, 10000u) << "ended by the bound, not by the library";
        // The next scenario lets the hanging call go.
        PrinterScenario(kLocal + StatusOf(0x10000005, 0) + kLocalChips);
        WaitForLibraryFreed();
    }
}

TEST_F(ZunaIIStatusCheckTest, RefusedBeforeAnyRequest)
{
    PrinterScenario(kLocal + StatusOf(0x10000005, 0) + kLocalChips);
    ZunaIIStatusCheck check;
    EXPECT_EQ(-51, check.CheckComInkStatus(L"", 1, 1)) << "from the status check first";
    EXPECT_EQ("", Requests());
}

} // namespace
