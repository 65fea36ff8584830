// The one-shot status exports end to end: the real ikwmon library against the
// simulated printer, loaded afresh for each test. Every result code of the
// read, the exact model check, the channel preference, the library loaded
// and freed within each call (and only from the driver's install folder),
// the failure builds of the library, the reply block (freed on failure,
// clamped to its size), the genuine byte of PrGetPrinterStatus2, and two
// callers at once.
#include "GetPrinterStatus.h"
#include "MonitorExports.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

// Tag that parameterises CQbDriverSuite; its only member is the static Variant name, which sets
// this suite apart from suites built on other tags.
struct StatusReadExportsTestTag
{
    static const wchar_t* Variant() { return L"StatRead"; }
};

// The 15 bytes every successful read in the base scenario must return. The length is passed
// explicitly because the literal holds a zero byte, where the plain const char* constructor would
// stop. The cases' expected result of 15 is this size.
const std::string kReply = std::string("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15);
// kDevice, kChannel and kStatus are scenario lines. Joined in that order they form the base
// printer, in which the read succeeds, and each case swaps or appends lines to reach one result.
const char kDevice[] = "deviceid \"MFG:Sim;MDL:IKWTEST;CMD:BDC;\"\n";
const char kChannel[] = "channel 0x10000005 0x0007\n";
const char kStatus[] = "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n";

std::string CartridgeReply(long long logo)
{
    // Only logoResult is set and the rest keeps its defaults. The same call builds both the
    // scenario and the expected bytes, so the expectations follow whatever QbSimStatusReply
    // produces.
    QbSimCartridgeStatus status;
    status.logoResult = logo;
    return QbSimStatusReply(status);
}

std::string CartridgeStatus(long long logo)
{
    // Puts the reply on channel 0x10000005, the channel kChannel lists, so the base device and
    // channel lines lead to it.
    return QbSimStatusLine(0x10000005, CartridgeReply(logo));
}

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    // Goes through the generic function pointer type void (*)(), so the cast from GetProcAddress's
    // result to the export's type stays a function-pointer conversion. A missing export gives
    // null, which SetUp asserts against.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// Fixture sharing one suite-wide set of installed drivers, while each test loads its own copy of
// ikwmon and binds the three exports.
class StatusReadExportsTest : public CQbDriverSuite<StatusReadExportsTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        // The base suite runs first because everything below uses s_driver and its fixture. A
        // failed ASSERT here only leaves this function.
        CQbDriverSuite::SetUpTestSuite();
        ASSERT_NE(nullptr, s_driver);
        // The genuine check's resource and bitmap libraries.
        CDriverFixture& fixture = s_driver->Fixture();
        // An empty returned path counts as a failure to place the file.
        ASSERT_FALSE(fixture.AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL").empty());
        ASSERT_FALSE(fixture.AddProgramFile(L"B.DLL", L"IKWBMP.DLL").empty());
        // A second printer, C, for the genuine case whose device ID gives the model in other
        // letter case.
        s_caseModel = fixture.InstallPrinter(L"C");
        ASSERT_FALSE(s_caseModel.empty()) << fixture.Error();
        // Three extra drivers that differ in their communication library: one named
        // qbapi_nodevid.dll, one named qbapi_initfail.dll and one with none.
        // TheLibraryOfEachDriverFromItsInstallFolderOnly expects -54, -3 and -53 from them.
        s_noDeviceId.reset(new CQbTestDriver(L"StatReadNoDev", QbLibraryPlacement::NamedByValue, L"qbapi_nodevid.dll"));
        s_initFails.reset(new CQbTestDriver(L"StatReadInit", QbLibraryPlacement::NamedByValue, L"qbapi_initfail.dll"));
        s_noLibrary.reset(new CQbTestDriver(L"StatReadNone", QbLibraryPlacement::Absent));
        // Each driver must install, and the first failure stops the loop with that driver's error.
        for (CQbTestDriver* driver : {s_noDeviceId.get(), s_initFails.get(), s_noLibrary.get()})
            ASSERT_TRUE(driver->Install()) << driver->Error();
    }
    static void TearDownTestSuite()
    {
        // The extra drivers go before the base teardown, the reverse of their setup order.
        s_noDeviceId.reset();
        s_initFails.reset();
        s_noLibrary.reset();
        CQbDriverSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        // Picks the build that matches this process, e.g. 8-byte pointers load ikwmon64.dll,
        // because a process can load only a library of its own bitness.
        const std::wstring path =
            CDriverFixture::ProgramDir() + (sizeof(void*) == 8 ? L"\\ikwmon64.dll" : L"\\ikwmon32.dll");
        m_library = LoadLibraryW(path.c_str());
        ASSERT_NE(nullptr, m_library);
        read = Bind<PFN_PrGetPrinterStatus>(m_library, "PrGetPrinterStatus");
        read2 = Bind<PFN_PrGetPrinterStatus2>(m_library, "PrGetPrinterStatus2");
        release = Bind<PFN_PrReleasePrinterStatus>(m_library, "PrReleasePrinterStatus");
        // All three exports must resolve before any test calls through them.
        ASSERT_TRUE(read && read2 && release);
    }
    void TearDown() override
    {
        // m_library stays null when SetUp's assertion failed, and then nothing is freed. Freeing
        // before the base teardown leaves no loaded copy behind it.
        if (m_library)
            FreeLibrary(m_library);
        CQbDriverSuite::TearDown();
    }
    // Narrow form of the printer name for read, the char export; read2 takes the wide name
    // directly.
    static std::string Printer() { return Narrow(s_driver->Printer()); }

    static std::wstring s_caseModel;
    static std::unique_ptr<CQbTestDriver> s_noDeviceId;
    static std::unique_ptr<CQbTestDriver> s_initFails;
    static std::unique_ptr<CQbTestDriver> s_noLibrary;
    HMODULE m_library = nullptr;
    PFN_PrGetPrinterStatus read = nullptr;
    PFN_PrGetPrinterStatus2 read2 = nullptr;
    PFN_PrReleasePrinterStatus release = nullptr;
};

std::wstring StatusReadExportsTest::s_caseModel;
std::unique_ptr<CQbTestDriver> StatusReadExportsTest::s_noDeviceId;
std::unique_ptr<CQbTestDriver> StatusReadExportsTest::s_initFails;
std::unique_ptr<CQbTestDriver> StatusReadExportsTest::s_noLibrary;

// A non-null value put in the out pointer before a call, so the test can see that a failing call
// writes null rather than leaving the caller's value.
const void* const kStale = reinterpret_cast<void*>(static_cast<INT_PTR>(0x5A5A));

// One row of the read table: a trace name, the full scenario text, the expected result and the
// channel expected in QBOpenChannel's argument.
struct ReadCase
{
    const char* name;
    std::string scenario;
    int result;
    const char* opened; // channel opened, null: none
};

TEST_F(StatusReadExportsTest, EveryResultOfTheRead)
{
    const std::string base = std::string(kDevice) + kChannel;
    // Each row names the outcome it provokes. It takes the base scenario with one line added or
    // swapped, such as a scripted return or raise for the named call.
    const ReadCase cases[] = {
        {"a reply", base + kStatus, 15, "0x10000005"},
        {"no status yet", base + "status 0x10000005 none\n", 0, "0x10000005"},
        {"busy", base + "status 0x10000005 busy\n", -17, "0x10000005"},
        {"the library's failure", base + "status 0x10000005 error -5\n", -5, "0x10000005"},
        {"the second read fails", base + kStatus + "return QBGetStatus(2nd) -6\n", -6, "0x10000005"},
        {"the status read raises", base + kStatus + "raise QBGetStatus access\n", -99, "0x10000005"},
        {"another model", std::string("deviceid \"MDL:OTHER;\"\n") + kChannel + kStatus, -57, nullptr},
        {"the model in other letter case", std::string("deviceid \"MDL:ikwtest;\"\n") + kChannel + kStatus, -57,
         nullptr},
        {"a device ID without a model", std::string("deviceid \"MFG:Sim;\"\n") + kChannel + kStatus, -57, nullptr},
        {"no device ID", std::string(kChannel) + kStatus, -1, nullptr},
        {"a device-ID size of 0", base + kStatus + "return QBGetDeviceID(1st) -4 size=0\n", -4, nullptr},
        {"no device ID to check: the read goes on", base + kStatus + "return QBGetDeviceID(1st) 0\n", 15, "0x10000005"},
        {"the device-ID read raises", base + kStatus + "raise QBGetDeviceID(2nd) access\n", -99, nullptr},
        {"no status channel", std::string(kDevice) + "channel 0x10000005 0x0003\nchannel 4 0x8003\n" + kStatus, -55,
         nullptr},
        {"no channel list", base + kStatus + "return QBGetAvailableChannel(1st) 0\n", 0, nullptr},
        {"an empty channel list", std::string(kDevice) + kStatus + "return QBGetAvailableChannel(1st) -4 size=0\n", 0,
         nullptr},
        {"a reply length at once, with its size", base + kStatus + "return QBGetStatus(1st) 15 size=15\n", 15,
         "0x10000005"},
        {"a reply length at once, without a size", base + kStatus + "return QBGetStatus(1st) 15\n", 0, "0x10000005"},
        {"the channel does not open", base + kStatus + "return QBOpenChannel -7\n", -7, "0x10000005"},
        {"a status size beyond any reply", base + kStatus + "return QBGetStatus(1st) -4 size=2147483647\n", -56,
         "0x10000005"},
        {"a device-ID size beyond any device ID", base + kStatus + "return QBGetDeviceID(1st) -4 size=100000000\n",
         -56, nullptr},
        {"a channel-list size beyond any list",
         base + kStatus + "return QBGetAvailableChannel(1st) -4 size=100000000\n", -56, nullptr},
        {"the first status channel of the preference",
         std::string(kDevice) + "channel 4 0x0003\nchannel 0x02000001 0x0004\nchannel 0x10000005 0x0004\n" +
             "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n",
         15, "0x10000005"},
        {"the network channel first",
         std::string(kDevice) + "channel 0x10000005 0x0004\nchannel 4 0x8004\n" +
             "status 4 \"@BDC ST2\\r\\n\" 0300 010104\n",
         15, "0x00000004"},
        {"the last of the preference",
         std::string(kDevice) + "channel 0x02000001 0x0004\n" + "status 0x02000001 \"@BDC ST2\\r\\n\" 0300 010104\n",
         15, "0x02000001"},
    };
    for (const ReadCase& c : cases) {
        // Names the row in any failure message, since the loop runs many rows inside one test.
        SCOPED_TRACE(c.name);
        PrinterScenario(c.scenario);
        void* status = const_cast<void*>(kStale);
        const int result = read(Printer().c_str(), &status);
        EXPECT_EQ(c.result, result);
        // A positive result is the reply length. The block must hold the reply plus a terminating
        // zero, e.g. 15 needs at least 16 bytes, and its bytes must equal kReply.
        if (result > 0) {
            ASSERT_NE(nullptr, status);
            EXPECT_GE(GlobalSize(status), static_cast<SIZE_T>(result) + 1);
            EXPECT_EQ(kReply, std::string(static_cast<const char*>(status), result));
            EXPECT_EQ(0, static_cast<const char*>(status)[result]) << "a zero byte after the reply";
            // Each returned block goes back through the library's own release export.
            release(status);
        } else {
            EXPECT_EQ(nullptr, status) << "no block to free";
        }
        // At most one channel is opened per call. When a row names a channel, that text must match
        // the first open's argument.
        const auto opens = PrinterSim().Calls("QBOpenChannel");
        EXPECT_EQ(c.opened ? 1u : 0u, opens.size());
        if (c.opened && !opens.empty()) {
            EXPECT_EQ(c.opened, opens[0].Arg("channel"));
        }
        // Loaded, initialised, released and freed within the call.
        EXPECT_EQ(1u, PrinterSim().Calls("QBInitialize").size());
        EXPECT_EQ(1u, PrinterSim().Calls("QBRelease").size());
        // A close is expected only after an open that answered positive, e.g. the row where
        // QBOpenChannel returns -7 expects no close.
        EXPECT_EQ(opens.size() && opens[0].Result() > 0 ? 1u : 0u, PrinterSim().Calls("QBCloseChannel").size());
        // Once the call has returned, the driver's library must no longer be loaded.
        EXPECT_FALSE(s_driver->LibraryLoaded());
    }
}

// The second export on its worker: a length only with its block, and the
// empty list's result.
TEST_F(StatusReadExportsTest, TheSecondExportGivesABlockWithEveryLength)
{
    const std::string base = std::string(kDevice) + kChannel;
    // Rows whose result differs from the bare length rule: a length only counts when a block comes
    // with it, and an empty channel list gives 0. Their channel field is not checked here.
    const ReadCase cases[] = {
        {"a reply length at once, with its size", base + kStatus + "return QBGetStatus(1st) 15 size=15\n", 15, nullptr},
        {"a reply length at once, without a size", base + kStatus + "return QBGetStatus(1st) 15\n", 0, nullptr},
        {"an empty channel list", std::string(kDevice) + kStatus + "return QBGetAvailableChannel(1st) -4 size=0\n", 0,
         nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScenario(c.scenario);
        void* status = const_cast<void*>(kStale);
        // The wide export with no genuine byte requested, so only the read runs.
        const int result = read2(s_driver->Printer().c_str(), &status, nullptr);
        EXPECT_EQ(c.result, result);
        if (result > 0) {
            ASSERT_NE(nullptr, status);
            EXPECT_EQ(kReply, std::string(static_cast<const char*>(status), result));
            release(status);
        } else {
            EXPECT_EQ(nullptr, status) << "no block to free";
        }
    }
}

TEST_F(StatusReadExportsTest, AReplyLongerThanItsBlockIsCutToIt)
{
    // The second status read answers 500, more than the block was sized for. The result stays 15,
    // and the zero byte stays at offset 15.
    PrinterScenario(std::string(kDevice) + kChannel + kStatus + "return QBGetStatus(2nd) 500\n");
    void* status = nullptr;
    EXPECT_EQ(15, read(Printer().c_str(), &status));
    ASSERT_NE(nullptr, status);
    EXPECT_GE(GlobalSize(status), 16u);
    EXPECT_EQ(0, static_cast<const char*>(status)[15]);
    release(status);
}

TEST_F(StatusReadExportsTest, RefusedBeforeTheLibraryIsLoaded)
{
    PrinterScenario(std::string(kDevice) + kChannel + kStatus);
    void* status = const_cast<void*>(kStale);
    // An empty name is refused with -50, and the out pointer is cleared.
    EXPECT_EQ(-50, read("", &status));
    EXPECT_EQ(nullptr, status);
    EXPECT_EQ(-50, read(nullptr, &status));
    // A missing out pointer gives -51 even for a known printer.
    EXPECT_EQ(-51, read(Printer().c_str(), nullptr));
    status = const_cast<void*>(kStale);
    EXPECT_EQ(-50, read2(L"", &status, nullptr));
    EXPECT_EQ(nullptr, status);
    EXPECT_EQ(-51, read2(s_driver->Printer().c_str(), nullptr, nullptr));
    // No call reached the printer, so these checks happen before the library is loaded.
    EXPECT_TRUE(PrinterSim().ReadLog().empty());
}

TEST_F(StatusReadExportsTest, TheLibraryOfEachDriverFromItsInstallFolderOnly)
{
    PrinterScenario(std::string(kDevice) + kChannel + kStatus);
    // Each row gives the driver whose printer is read, the expected result and how many
    // QBInitialize and QBRelease calls it leaves.
    const struct
    {
        const char* name;
        CQbTestDriver* driver;
        int result;
        size_t initializes;
    } cases[] = {
        // A QBAPI.DLL lies beside this program: it is never taken instead.
        {"no library in the install folder", s_noLibrary.get(), -53, 0},
        {"a library without QBGetDeviceID", s_noDeviceId.get(), -54, 0},
        // A positive answer does not stop the read; the uninitialised
        // library's next answer (-3) does.
        {"initialisation answers 1", s_initFails.get(), -3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each row so that a row counts only its own calls.
        PrinterSim().ClearLog();
        void* status = const_cast<void*>(kStale);
        EXPECT_EQ(c.result, read(Narrow(c.driver->Printer()).c_str(), &status));
        EXPECT_EQ(nullptr, status);
        EXPECT_EQ(c.initializes, PrinterSim().Calls("QBInitialize").size());
        EXPECT_EQ(c.initializes, PrinterSim().Calls("QBRelease").size());
        // Even a failed load leaves the driver's library unloaded.
        EXPECT_FALSE(c.driver->LibraryLoaded());
    }
    // The driver's library is looked for first: a printer the spooler does
    // not know, or a name too long for it, has none.
    void* status = nullptr;
    // Unknown names and 300-character names all give -53, the same result as finding no library.
    EXPECT_EQ(-53, read("No such printer", &status));
    EXPECT_EQ(-53, read(std::string(300, 'x').c_str(), &status));
    EXPECT_EQ(-53, read2(std::wstring(300, L'x').c_str(), &status, nullptr));
    EXPECT_EQ(nullptr, status);
}

// Row for the genuine byte: the scenario, the printer, the logo value fed to the cartridge reply,
// the expected result and the byte expected in the third argument.
struct GenuineCase
{
    const char* name;
    std::string scenario;
    const std::wstring* printer; // null: the printer "P"
    long long logo;              // of the status reply
    int result;                  // 0: the reply's length
    BYTE genuine;
};

TEST_F(StatusReadExportsTest, TheGenuineByteOfTheSecondRead)
{
    const std::string base = std::string(kDevice) + kChannel;
    const GenuineCase cases[] = {
        {"no cartridge flagged", base + CartridgeStatus(0), nullptr, 0, 0, 2},
        {"a cartridge flagged", base + CartridgeStatus(0x04), nullptr, 0x04, 0, 1},
        {"the check does not succeed (no logo result, no chip data)", base + CartridgeStatus(-1), nullptr, -1, 0, 0},
        // The read's model check is exact, the genuine check's is not.
        {"the read fails, the check still runs",
         std::string("deviceid \"MDL:ikwtest;\"\n") + kChannel + CartridgeStatus(0x01), &s_caseModel, 0x01, -57, 1},
    };
    for (const GenuineCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScenario(c.scenario);
        // A null printer picks s_driver's printer; the last row uses C.
        const std::wstring printer = c.printer ? *c.printer : s_driver->Printer();
        const std::string expected = CartridgeReply(c.logo);
        void* status = const_cast<void*>(kStale);
        // 77 is a sentinel: each row expects 0, 1 or 2, so an untouched byte shows up.
        BYTE genuine = 77;
        const int result = read2(printer.c_str(), &status, &genuine);
        // A result of 0 in the table stands for the length of the expected reply, e.g.
        // CartridgeReply(0x04).size().
        EXPECT_EQ(c.result == 0 ? static_cast<int>(expected.size()) : c.result, result);
        if (result > 0) {
            ASSERT_NE(nullptr, status);
            EXPECT_EQ(expected, std::string(static_cast<const char*>(status), result));
            release(status);
        } else {
            EXPECT_EQ(nullptr, status);
        }
        // The byte is checked even when the read failed, as in the last row with -57.
        EXPECT_EQ(c.genuine, genuine);
        EXPECT_FALSE(s_driver->LibraryLoaded());
        // Without a genuine byte only the read talks to the printer.
        PrinterSim().ClearLog();
        status = nullptr;
        read2(printer.c_str(), &status, nullptr);
        release(status);
        EXPECT_EQ(1u, PrinterSim().Calls("QBInitialize").size()) << "no genuine check";
    }
}

TEST_F(StatusReadExportsTest, TwoCallersAtOnce)
{
    PrinterScenario(std::string(kDevice) + kChannel + CartridgeStatus(0x02));
    // Both callers expect the full reply length and a genuine byte of 1.
    const int length = static_cast<int>(CartridgeReply(0x02).size());
    // Three rounds give the two calls more chances to overlap.
    for (int round = 0; round < 3; ++round) {
        struct Call
        {
            int result = 0;
            void* status = nullptr;
            BYTE genuine = 77;
        } first, second;
        const std::wstring printer = s_driver->Printer();
        // The lambda captures by reference. The join comes before any check, so second is complete
        // when it is read.
        std::thread other([&] { second.result = read2(printer.c_str(), &second.status, &second.genuine); });
        first.result = read2(printer.c_str(), &first.status, &first.genuine);
        other.join();
        for (Call* call : {&first, &second}) {
            EXPECT_EQ(length, call->result) << "round " << round;
            EXPECT_NE(nullptr, call->status) << "round " << round;
            EXPECT_EQ(1, call->genuine) << "round " << round;
            release(call->status);
        }
    }
}

} // namespace
