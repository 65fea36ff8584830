// The bidirectional-module check: the library generation from the driver
// values, the shared-port test of the request router and the monitoring
// permission per generation, against the real registry, the driver's
// install script and the stand-in agent control library.
#include "AgentSimScenario.h"
#include "SimControl.h"
#include "AgentTestDriver.h"
#include "CheckBid.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// One driver install serves the whole suite: the static pointer is set before Install runs, and
// TearDownTestSuite frees it. Each test then gets its driver and printer names from it.
class CheckBidTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CAgentTestDriver(L"CheckBid");
        // Error() carries the reason for a failed install into the failure message.
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override { ASSERT_NE(nullptr, s_driver); }

    static CAgentTestDriver* s_driver;
};

CAgentTestDriver* CheckBidTest::s_driver = nullptr;

// Each row sets the driver's version field and an optional QBAPI32 library line, and gives the
// generation CCheckBid must derive from them.
struct GenerationCase
{
    const char* name;
    const char* version; // QBAPI_VERSION field, "" for none
    const char* library; // QBAPI32 text, null for none
    int generation;
};

// A nonzero version decides alone: "7" gives 4, "0x4" is read as hex and gives 4, and "1" gives 1
// even with QBAPI4.DLL named. A version of "0" or none falls back to the library name. A leading
// directory still matches ("C:\\Drivers\\QBAPI3.DLL" gives 3). The match is case-sensitive
// ("qbapi3.dll" gives 1), and an unknown or absent library gives 1.
const GenerationCase kGenerationCases[] = {
    {"VersionSevenIsFour", "7", nullptr, 4},
    {"VersionFour", "0x4", "QBAPI2.DLL", 4},
    {"VersionThree", "3", nullptr, 3},
    {"VersionTwo", "2", nullptr, 2},
    {"VersionOne", "1", "QBAPI4.DLL", 1},
    {"ZeroWithQbapi3", "0", "C:\\Drivers\\QBAPI3.DLL", 3},
    {"MissingWithQbapi4", "", "QBAPI4.DLL", 4},
    {"MissingWithQbapi2", "", "QBAPI2.DLL", 2},
    {"CaseCounts", "", "qbapi3.dll", 1},
    {"OtherLibrary", "", "QBAPI.DLL", 1},
    {"BothMissing", "", nullptr, 1},
};

TEST_F(CheckBidTest, GenerationFromTheDriverValues)
{
    for (const GenerationCase& c : kGenerationCases) {
        SCOPED_TRACE(c.name);
        // One REGENTER line registers QBAPI32 under DRV. With no library the line list is empty,
        // so the value does not exist at all.
        const std::string lines = c.library ? "REGENTER=DRV,\"QBAPI32\",\"" + std::string(c.library) + "\"" : "";
        ASSERT_TRUE(s_driver->SetDriverValues(lines, c.version)) << s_driver->Error();
        // A fresh CCheckBid per row reads the values exactly as this row set them.
        EXPECT_EQ(c.generation, CCheckBid(s_driver->Driver().c_str(), s_driver->Printer().c_str()).Generation());
    }
    // Version 7 gives 4 when both names are present, so the two checks below show that an empty
    // printer or driver name alone drops the result to 1.
    ASSERT_TRUE(s_driver->SetDriverValues("", "7"));
    EXPECT_EQ(1, CCheckBid(s_driver->Driver().c_str(), L"").Generation()) << "no printer name";
    EXPECT_EQ(1, CCheckBid(L"", s_driver->Printer().c_str()).Generation()) << "no driver name";
}

struct RouterValue
{
    const wchar_t* name;
    const wchar_t* data;
};

// Each row lists the values written under the request router key, and whether IsSharedPort must
// find a shared port among them.
struct SharedPortCase
{
    const char* name;
    std::vector<RouterValue> values; // empty: no router key at all
    bool shared;
};

// A value name that starts with QBP but is far longer than the QBP-and-two-digits names. It is
// placed first, so the check must go past it to the QBP05 value that follows.
const std::wstring kLongName = L"QBPortOfAVeryLongName01";

TEST_F(CheckBidTest, SharedPortOfTheRequestRouter)
{
    // A value counts only when its name is QBP at the start followed by two digits, and it is
    // shared when its data is SHARE in any case. One such value among several is enough.
    const std::vector<SharedPortCase> cases = {
        {"NoKey", {}, false},
        {"ShareInLowerCase", {{L"QBP01", L"share"}}, true},
        {"OtherData", {{L"QBP02", L"LOCAL"}}, false},
        {"OneDigit", {{L"QBP1", L"SHARE"}}, false},
        {"LetterBefore", {{L"XQBP1", L"SHARE"}, {L"AQBP01", L"SHARE"}}, false},
        {"LetterAfterDigits", {{L"QBP0A", L"SHARE"}}, false},
        {"SecondOfSeveral", {{L"QBP01", L"LOCAL"}, {L"QBP07", L"Share"}}, true},
        {"AfterALongName", {{kLongName.c_str(), L"LOCAL"}, {L"QBP05", L"SHARE"}}, true},
    };
    for (const SharedPortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the key the previous row left, so that "NoKey" really runs without one.
        DeleteMachineKey(kRequestRouterKey);
        // Holds the key until the check below has run.
        std::unique_ptr<CScopedMachineKey> router;
        if (!c.values.empty()) {
            router.reset(new CScopedMachineKey(kRequestRouterKey));
            for (const RouterValue& value : c.values)
                ASSERT_TRUE(router->SetString(value.name, value.data));
        }
        // IsSharedPort returns a BOOL, so the expectation is given as TRUE or FALSE rather than
        // bool.
        EXPECT_EQ(c.shared ? TRUE : FALSE,
                  CCheckBid(s_driver->Driver().c_str(), s_driver->Printer().c_str()).IsSharedPort());
    }
}

TEST_F(CheckBidTest, RouterDataWithoutTerminatorIsReadWhole)
{
    CScopedMachineKey router(kRequestRouterKey);
    // Six characters with no terminating null.
    const wchar_t share[] = {L'S', L'H', L'A', L'R', L'E', L'X'};
    // Stores only the first five characters, 10 bytes and unterminated. The check must go by the
    // stored length and still match SHARE.
    ASSERT_TRUE(router.SetBytes(L"QBP03", share, 5 * sizeof(wchar_t)));
    EXPECT_TRUE(CCheckBid(s_driver->Driver().c_str(), s_driver->Printer().c_str()).IsSharedPort());
    // With all six stored, the data reads "SHAREX", which must not match: the whole stored data is
    // compared, not a prefix.
    ASSERT_TRUE(router.SetBytes(L"QBP03", share, 6 * sizeof(wchar_t)));
    EXPECT_FALSE(CCheckBid(s_driver->Driver().c_str(), s_driver->Printer().c_str()).IsSharedPort());
}

struct AllowedCase
{
    const char* name;
    const char* version;
    int agentLibrary; // 0 none, 1 the full stand-in, 2 the one without CheckSKeeper
    const char* scenario;
    int keeper;  // the SKeeper key: -1 absent, else present
    int keeper2; // AllowMonitoring of SKeeper2: -1 no key
    int keeper4; // AllowMonitoring of SKeeper4: -1 no key
    bool allowed;
};

const AllowedCase kAllowedCases[] = {
    {"OneWithKey", "1", 0, "", 0, -1, -1, true},
    {"OneWithoutKey", "1", 0, "", -1, 1, 1, false},
    {"TwoAllowed", "2", 0, "", 0, 1, -1, true},
    {"TwoNotAllowed", "2", 0, "", 0, 0, 1, false},
    {"TwoWithoutKey", "2", 0, "", 0, -1, 1, false},
    {"ThreeNever", "3", 1, "state 2\n", 0, 1, 1, false},
    {"FourAgentRunning", "4", 1, "state 2\n", -1, -1, 0, true},
    {"FourAgentAllows", "4", 1, "state 1\n", -1, -1, 0, true},
    {"FourAgentStopped", "4", 1, "state 0\n", -1, -1, 1, false},
    {"FourAgentOtherState", "4", 1, "state 3\n", -1, -1, 1, false},
    // The state is cleared before the library is asked; a failed check
    // leaves it so.
    {"FourCheckFails", "4", 1, "state 2\nresult check 5\n", -1, -1, 1, false},
    {"FourNoLibraryValueOne", "4", 0, "", -1, -1, 1, true},
    {"FourNoLibraryValueZero", "4", 0, "", -1, -1, 0, false},
    {"FourNoLibraryNoKey", "4", 0, "", 0, 1, -1, false},
    {"FourLibraryLacksCheck", "4", 2, "state 2\n", -1, -1, 0, false},
};

TEST_F(CheckBidTest, MonitoringAllowedByGeneration)
{
    CSimControl sim = CSimControl::ForThisProcess(kAgentSimFile, L"CheckBidTest");
    for (const AllowedCase& c : kAllowedCases) {
        SCOPED_TRACE(c.name);
        const std::string lines = c.agentLibrary ? s_driver->AgentLines(c.agentLibrary == 2) : "";
        ASSERT_TRUE(s_driver->SetDriverValues(lines, c.version)) << s_driver->Error();
        ASSERT_TRUE(sim.SetScenario(c.scenario));
        // Cleared after the scenario is set, so Calls below counts only this row's calls.
        sim.ClearLog();
        // All three keeper keys are removed first, so only the ones this row asks for exist.
        DeleteMachineKey(kSKeeperKey);
        DeleteMachineKey(kSKeeper2Key);
        DeleteMachineKey(kSKeeper4Key);
        std::unique_ptr<CScopedMachineKey> keeper, keeper2, keeper4;
        if (c.keeper >= 0)
            keeper.reset(new CScopedMachineKey(kSKeeperKey));
        if (c.keeper2 >= 0) {
            keeper2.reset(new CScopedMachineKey(kSKeeper2Key));
            ASSERT_TRUE(keeper2->SetDword(L"AllowMonitoring", static_cast<DWORD>(c.keeper2)));
        }
        if (c.keeper4 >= 0) {
            keeper4.reset(new CScopedMachineKey(kSKeeper4Key));
            ASSERT_TRUE(keeper4->SetDword(L"AllowMonitoring", static_cast<DWORD>(c.keeper4)));
        }
        // A fresh object per row, built after every value and key is in place.
        const CCheckBid bid(s_driver->Driver().c_str(), s_driver->Printer().c_str());
        EXPECT_EQ(c.allowed, bid.IsMonitoringAllowed() != FALSE);
        EXPECT_EQ(c.agentLibrary == 1 && std::string(c.version) == "4" ? 1u : 0u, sim.Calls("CheckSKeeper").size())
            << "the agent is asked only in generation 4 with a usable library";
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->AgentLibrary().c_str())) << "the library is freed at once";
        EXPECT_EQ(nullptr, GetModuleHandleW(s_driver->AgentLibraryWithoutCheck().c_str()));
    }
}

} // namespace
