// The status window's polling thread against the simulated printer and the
// real per-user entry, with the timing setting shortened (a tick of 100 ms):
// its reads and the replies it stores, the model check, the stored replies
// while the print side's mapping exists, its periods, and an end that keeps
// its bound while the library hangs.
#include "DetailQbStatus.h"
#include "DriverFiles.h"
#include "NamedObject.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "ResultWindow.h"
#include "SimControls.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include <gtest/gtest.h>
#include <sddl.h>
#include <string>

namespace {

// Interval settings are in seconds of the thread, and each one lasts one tick here: a local
// interval of 4 means checks about 400 ms apart.
const DWORD kTick = 100; // one second of the thread, divided by 10

// Selects the QbDetail driver variant and a wait divisor of 10, the same scale as kTick.
struct DetailQbStatusTestTag
{
    static const wchar_t* Variant() { return L"QbDetail"; }
    static const DWORD kWaitDivisor = 10;
};

// The length 15 is given because the reply holds a zero byte: 8 for "@BDC ST2", 2 for CR LF, 5
// trailing bytes.
const std::string kReply("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15);
// One status line for channel 0x10000005 and one for channel 4. Both give kReply's text and
// trailing bytes, so either channel reads kReply.
const char kStatusLine[] =
    "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\nstatus 4 \"@BDC ST2\\r\\n\" 0300 010104\n";

// Results travel in wParam. Going through INT_PTR keeps the sign of negative results such as -2.
int Result(const ReceivedMessage& m)
{
    return static_cast<int>(static_cast<INT_PTR>(m.wParam));
}

// The print side's mark: the file mapping "T_IKWS_" + name.
class CPrintingMark
{
public:
    // A 4096-byte pagefile-backed mapping under the print side's name. On failure the handle is
    // null, which IsMade reports. The security attributes are only needed to build a mapping that
    // nobody may open.
    explicit CPrintingMark(LPCWSTR name, LPSECURITY_ATTRIBUTES security = nullptr)
    {
        m_handle = CreateFileMappingW(INVALID_HANDLE_VALUE, security, PAGE_READWRITE, 0, 4096,
                                      MakeObjectName(L"T_IKWS_", name));
    }
    ~CPrintingMark()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    bool IsMade() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

class DetailQbStatusTest : public CQbTimedDriverSuite<DetailQbStatusTestTag>
{
protected:
    // The per-user entry is removed before and after each test, so no stored reply or state
    // carries over.
    void SetUp() override
    {
        CQbTimedDriverSuite::SetUp();
        DeleteEntry();
    }
    void TearDown() override
    {
        DeleteEntry();
        CQbTimedDriverSuite::TearDown();
    }
    static LPCWSTR Printer() { return s_driver->Printer().c_str(); }
    // The device ID line comes first, and its default model matches the fixture's. Then come the
    // channels, both status lines and any extra directives.
    static void Scenario(const std::string& channels, const std::string& extra = "",
                         const char* deviceId = "MFG:Sim;MDL:ikwtest;")
    {
        ASSERT_TRUE(PrinterSim().StartScenario(std::string("deviceid \"") + deviceId + "\"\n" + channels + kStatusLine +
                                               extra));
    }
    // The path stays empty when no entry is found, and DeleteEntry relies on that.
    static std::wstring EntryPath()
    {
        wchar_t path[kPathChars] = L"";
        FindTargetEntry(Printer(), false, path, kPathChars);
        return path;
    }
    static void DeleteEntry()
    {
        const std::wstring path = EntryPath();
        if (!path.empty())
            DeleteTargetKeyTree(path.c_str());
    }
    // An entry holding a stored reply and a communication state.
    static void StoreReply(DWORD state, bool withReply = true)
    {
        // Creates the entry if needed, then writes kReply for channel 0x10000005 unless withReply
        // is false, and last sets the state. A reply-less entry thus holds only the state.
        wchar_t path[kPathChars] = L"";
        FindOrCreateTargetEntry(Printer(), L"FILE:", s_driver->Fixture().ModelId().c_str(), nullptr, path, nullptr);
        ASSERT_NE(L'\0', path[0]);
        if (withReply) {
            ASSERT_EQ(0, WriteStatusValue(Printer(), L"FILE:", reinterpret_cast<const BYTE*>(kReply.data()),
                                          static_cast<DWORD>(kReply.size()), 0x10000005));
        }
        WriteComStatus(Printer(), L"FILE:", state);
    }
    // A polling object for the installed printer (or name), started.
    static std::unique_ptr<CDetailQbStatus> Start(CResultWindow& window, LPCWSTR name = nullptr, DWORD local = 5,
                                                  DWORD network = 30)
    {
        // The intervals are set before the thread starts, so its first period already uses them.
        // Initialize and StartStatusThread must each return 1.
        LPCWSTR printer = name ? name : Printer();
        std::unique_ptr<CDetailQbStatus> status(new CDetailQbStatus(kQbNameKindPrinter, printer));
        EXPECT_EQ(1, status->Initialize(printer, L"FILE:", s_driver->Fixture().ModelId().c_str(), printer));
        status->SetLocalInterval(local);
        status->SetNetworkInterval(network);
        EXPECT_EQ(1, status->StartStatusThread(window.Handle(), nullptr, 0));
        return status;
    }
    static void Stop(CDetailQbStatus& status)
    {
        // Ends the thread before the channel is closed.
        status.EndStatusThread(1);
        status.CloseChannel();
    }
    // Gaps between the arrivals of a message, in milliseconds.
    static std::vector<DWORD> Gaps(const CResultWindow& window, UINT message)
    {
        const std::vector<ReceivedMessage> m = window.Of(message);
        std::vector<DWORD> gaps;
        // n arrivals give n-1 gaps, so a caller needs n messages for n-1 periods.
        for (size_t i = 1; i < m.size(); ++i)
            gaps.push_back(m[i].tick - m[i - 1].tick);
        return gaps;
    }
};

TEST_F(DetailQbStatusTest, ReadsThePrinterAndStoresTheReplyInItsEntry)
{
    Scenario("channel 0x10000005 0x0007\n");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    std::unique_ptr<CDetailQbStatus> status = Start(window);
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSTATUS, 1, 5000));
    Stop(*status);
    // The thread is stopped right after the first status, so only that one message may have
    // arrived.
    ASSERT_EQ(1u, window.Messages().size());
    EXPECT_EQ(1, Result(window.Messages()[0]));
    EXPECT_FALSE(status->IsPrinting());
    CRegistryKey entry(HKEY_CURRENT_USER, EntryPath().c_str(), false);
    ASSERT_TRUE(entry.IsOpen()) << "the entry was made for the reply";
    DWORD size = 0;
    BYTE* stored = entry.GetStatusBlock(&size);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(kReply, std::string(reinterpret_cast<const char*>(stored), size));
    delete[] stored;
    EXPECT_EQ(0x10000005u, entry.GetDword(L"Channel", 0));
    // Every QBGetStatus call that passed a buffer must have passed a zeroed one.
    for (const QbSimCall& c : PrinterSim().Calls("QBGetStatus")) {
        if (c.Arg("buffer") != "null") {
            EXPECT_EQ("zeroed", c.Arg("buffer"));
        }
    }
}

struct ModelCase
{
    const char* name;
    const char* deviceIdLine;
    int result;
};

TEST_F(DetailQbStatusTest, ModelCheckedAtEveryCheckUntilItMatches)
{
    // Another model gives -2. A missing model field, one without a closing ;, or no device ID at
    // all gives -1.
    const ModelCase cases[] = {
        {"another model", "deviceid \"MDL:OTHER;\"\n", -2},
        {"no model field", "deviceid \"MFG:Sim;CMD:BDC;\"\n", -1},
        {"model without a following ;", "deviceid \"MDL:IKWTEST\"\n", -1},
        {"no device ID", "", -1},
    };
    int n = 0;
    for (const ModelCase& c : cases) {
        ASSERT_TRUE(
            PrinterSim().StartScenario(std::string(c.deviceIdLine) + "channel 0x10000005 0x0007\n" + kStatusLine));
        CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
        // A name per case: the binding keeps one device ID per name.
        const std::wstring name = L"Sim Model " + std::to_wstring(++n);
        // A local interval of 1 checks every tick, so three reports fit well inside the wait.
        std::unique_ptr<CDetailQbStatus> status = Start(window, name.c_str(), 1);
        EXPECT_TRUE(window.WaitFor(WM_RESULT_QBDEVICEID, 3, 5000)) << c.name;
        Stop(*status);
        for (const ReceivedMessage& m : window.Messages()) {
            EXPECT_EQ(static_cast<UINT>(WM_RESULT_QBDEVICEID), m.message) << c.name;
            EXPECT_EQ(c.result, Result(m)) << c.name;
        }
        // A model mismatch must stop the check before any channel is opened.
        EXPECT_TRUE(PrinterSim().Calls("QBOpenChannel").empty()) << c.name << ": no read for another model";
    }
}

TEST_F(DetailQbStatusTest, AHandleOfZeroIsOpenedAgainAtTheNextCheck)
{
    // The first QBOpenChannel returns handle 0. That check reports WM_RESULT_QBSTCHANNEL with
    // result 1, and the next check opens the channel again, so there are two opens in all,
    // followed by a status.
    Scenario("channel 0x10000005 0x0007\n", "return QBOpenChannel 0 times=1\n");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    std::unique_ptr<CDetailQbStatus> status = Start(window, nullptr, 1);
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSTATUS, 1, 5000));
    Stop(*status);
    ASSERT_GE(window.Messages().size(), 2u);
    EXPECT_EQ(static_cast<UINT>(WM_RESULT_QBSTCHANNEL), window.Messages()[0].message);
    EXPECT_EQ(1, Result(window.Messages()[0])) << "the result of the check";
    EXPECT_EQ(static_cast<UINT>(WM_RESULT_QBSTATUS), window.Messages()[1].message);
    EXPECT_EQ(2u, PrinterSim().Calls("QBOpenChannel").size());
}

TEST_F(DetailQbStatusTest, NoStatusChannelIsReportedAtEveryCheck)
{
    // 0x02000002 offers no status channel, so each check reports -1 and nothing is read.
    Scenario("channel 0x02000002 0x0007\n");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    std::unique_ptr<CDetailQbStatus> status = Start(window, nullptr, 1);
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSTCHANNEL, 2, 5000));
    Stop(*status);
    for (const ReceivedMessage& m : window.Messages())
        EXPECT_EQ(-1, Result(m));
}

struct StoredCase
{
    const char* name;
    DWORD state;
    bool withReply;
    UINT message; // 0: none
    int result;
    DWORD stateAfter;
};

TEST_F(DetailQbStatusTest, WhilePrintingTheStoredReplyIsTaken)
{
    // The mark lives for the whole test, so every row below runs as printing.
    CPrintingMark mark(Printer());
    ASSERT_TRUE(mark.IsMade());
    // A fresh state yields a status message, with 1 or, lacking a reply, -1, and turns the state
    // to taken. A taken state yields nothing. Each error state yields a device-ID message with its
    // own negative code at every check and stays as it was.
    const StoredCase cases[] = {
        {"fresh reply", kComStatusFresh, true, WM_RESULT_QBSTATUS, 1, kComStatusTaken},
        {"fresh state without a reply", kComStatusFresh, false, WM_RESULT_QBSTATUS, -1, kComStatusTaken},
        {"taken already", kComStatusTaken, true, 0, 0, kComStatusTaken},
        {"read failed (21)", kComStatusReadFailed, true, WM_RESULT_QBDEVICEID, -1, kComStatusReadFailed},
        {"no channel (16)", kComStatusNoChannel, true, WM_RESULT_QBDEVICEID, -2, kComStatusNoChannel},
        {"read failed (22)", kComStatusReadFailed2, true, WM_RESULT_QBDEVICEID, -3, kComStatusReadFailed2},
        {"offline (59)", kComStatusOffline, true, WM_RESULT_QBDEVICEID, -4, kComStatusOffline},
    };
    for (const StoredCase& c : cases) {
        Scenario("channel 0x10000005 0x0007\n");
        DeleteEntry();
        StoreReply(c.state, c.withReply);
        CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
        std::unique_ptr<CDetailQbStatus> status = Start(window);
        // About eight checks at one per tick, enough for the three repeated error reports counted
        // below.
        window.Pump(8 * kTick); // checks every tick while printing
        Stop(*status);
        EXPECT_TRUE(status->IsPrinting()) << c.name;
        EXPECT_EQ(c.stateAfter, GetComStatus(Printer(), L"FILE:")) << c.name;
        if (c.message == 0) {
            EXPECT_TRUE(window.Messages().empty()) << c.name;
            continue;
        }
        const std::vector<ReceivedMessage> m = window.Of(c.message);
        ASSERT_FALSE(m.empty()) << c.name;
        EXPECT_EQ(c.result, Result(m[0])) << c.name;
        if (c.message == WM_RESULT_QBDEVICEID) {
            EXPECT_GE(m.size(), 3u) << c.name << ": reported at every check";
        } else {
            EXPECT_EQ(1u, window.Messages().size()) << c.name << ": once; then the state says taken";
        }
        // While printing, only the stored reply is used; the printer itself is never read.
        EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty()) << c.name << ": the printer is not read while printing";
    }
}

TEST_F(DetailQbStatusTest, MappingNameOfANetworkPrinter)
{
    Scenario("channel 0x10000005 0x0007\n");
    const wchar_t shared[] = L"\\\\server\\queue";
    CDetailQbStatus status(kQbNameKindPrinter, shared);
    ASSERT_EQ(1, status.Initialize(shared, nullptr, L"IKWTEST", shared));
    // The backslashes of the share name become forward slashes in the mapping name.
    EXPECT_EQ(std::wstring(L"T_IKWS_//server/queue"), static_cast<LPCWSTR>(status.MappingName()));
    CPrintingMark mark(shared);
    ASSERT_TRUE(mark.IsMade());
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    ASSERT_EQ(1, status.StartStatusThread(window.Handle(), nullptr, 0));
    ASSERT_TRUE(window.WaitFor(0, 1, 5000));
    // A second Initialize returns 0 while the thread runs.
    EXPECT_EQ(0, status.Initialize(L"x", nullptr, nullptr, nullptr)) << "refused while running";
    Stop(status);
    EXPECT_TRUE(status.IsPrinting());
}

TEST_F(DetailQbStatusTest, AMappingThatCannotBeOpenedStillMeansPrinting)
{
    // Everyone denied every access: the print side's mapping exists, but this
    // user may not open it.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    // Passed to CreateFileMapping, which takes the descriptor into the new object, so it can be
    // freed right after.
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    const wchar_t name[] = L"Sim Denied";
    CPrintingMark mark(name, &security);
    LocalFree(descriptor);
    ASSERT_TRUE(mark.IsMade());
    // If this user can open the mapping anyway, the case cannot be shown here, and the test is
    // skipped.
    const HANDLE probe = OpenFileMappingW(FILE_MAP_READ, FALSE, MakeObjectName(L"T_IKWS_", name));
    if (probe) {
        CloseHandle(probe);
        GTEST_SKIP() << "this system does not deny the access";
    }
    // The mapping exists but cannot be opened. The polling must still count this as printing,
    // unlike a mapping that does not exist.
    ASSERT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    Scenario("channel 0x10000005 0x0007\n");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    std::unique_ptr<CDetailQbStatus> status = Start(window, name);
    ASSERT_TRUE(window.WaitFor(0, 1, 5000));
    Stop(*status);
    EXPECT_TRUE(status->IsPrinting());
}

TEST_F(DetailQbStatusTest, PeriodsOfLocalAndNetworkChannelsAndWhilePrinting)
{
    struct Case
    {
        const char* name;
        const char* channels;
        DWORD local;
        DWORD network;
        bool printing;
        DWORD period; // in ticks
    };
    // A local channel waits the local interval, and channel 4 with 0x8007 waits the network
    // interval. While printing the period is one tick, despite intervals of 30.
    const Case cases[] = {
        {"local channel", "channel 0x10000005 0x0007\n", 4, 1, false, 4},
        {"network channel", "channel 4 0x8007\n", 1, 4, false, 4},
        {"printing", "channel 0x10000005 0x0007\n", 30, 30, true, 1},
    };
    for (const Case& c : cases) {
        Scenario(c.channels);
        DeleteEntry();
        std::unique_ptr<CPrintingMark> mark;
        if (c.printing) {
            mark.reset(new CPrintingMark(Printer()));
            StoreReply(kComStatusFresh);
        }
        CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
        // While printing, every stored reply is fresh again once taken.
        window.onMessage = [&](const ReceivedMessage&) {
            if (c.printing)
                WriteComStatus(Printer(), L"FILE:", kComStatusFresh);
        };
        std::unique_ptr<CDetailQbStatus> status = Start(window, nullptr, c.local, c.network);
        // Five status messages give the four gaps checked below.
        EXPECT_TRUE(window.WaitFor(WM_RESULT_QBSTATUS, 5, 10000)) << c.name;
        Stop(*status);
        const std::vector<DWORD> gaps = Gaps(window, WM_RESULT_QBSTATUS);
        ASSERT_GE(gaps.size(), 4u) << c.name;
        DWORD sum = 0;
        for (DWORD gap : gaps) {
            // Never sooner than the period (the timer's grain allowed for).
            EXPECT_GE(gap, c.period * kTick * 9 / 10) << c.name;
            sum += gap;
        }
        if (c.printing) {
            // One tick against the 30 of the periods when not printing: the
            // limit is many ticks, and still a third of those periods.
            EXPECT_LT(sum / gaps.size(), 10 * kTick) << c.name << ": about one tick, far below the other periods";
        }
        for (const ReceivedMessage& m : window.Messages())
            EXPECT_EQ(1, Result(m)) << c.name;
    }
}

TEST_F(DetailQbStatusTest, CheckIntervalByState)
{
    // Channel 4 is the network channel here.
    Scenario("channel 4 0x8007\n");
    CDetailQbStatus status(kQbNameKindPrinter, Printer());
    status.SetLocalInterval(7);
    status.SetNetworkInterval(11);
    // With no channel open, the local interval applies.
    EXPECT_EQ(7u, status.GetCheckInterval()) << "no channel open";
    ASSERT_EQ(1, status.OpenStatusChannel());
    EXPECT_EQ(11u, status.GetCheckInterval()) << "network channel";
    // Printing overrides both intervals with one tick.
    status.SetPrinting(TRUE);
    EXPECT_EQ(1u, status.GetCheckInterval()) << "printing";
    status.CloseChannel();
}

TEST_F(DetailQbStatusTest, EndKeepsItsBoundWhileTheLibraryHangs)
{
    // Only the first QBGetStatus is held for 3 s.
    Scenario("channel 0x10000005 0x0007\n", "delay QBGetStatus 3000 times=1\n");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    std::unique_ptr<CDetailQbStatus> status = Start(window);
    const DWORD start = GetTickCount();
    // Waits, up to 5 s, until the channel is open.
    while (PrinterSim().Calls("QBOpenChannel").empty() && GetTickCount() - start < 5000)
        window.Pump(10);
    window.Pump(kTick); // the worker is in QBGetStatus now
    status->EndStatusThread(1);
    // The delayed call is logged only once it returns, so an empty log shows that EndStatusThread
    // came back within the delay.
    EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty()) << "the end did not wait for the hanging call";
    status->CloseChannel();
    // The object goes away while its worker is still inside the library.
    status.reset();
    // Waits, up to 10 s from the start, for the held call to return and the library to be
    // unloaded.
    while ((PrinterSim().Calls("QBGetStatus").empty() || s_driver->LibraryLoaded()) && GetTickCount() - start < 10000)
        window.Pump(20);
    EXPECT_FALSE(s_driver->LibraryLoaded()) << "the given-up worker let the library go once it came back";
    // The one logged call is the held one; after it the worker makes no further calls.
    EXPECT_EQ(1u, PrinterSim().Calls("QBGetStatus").size()) << "a given-up worker reads nothing more";
    EXPECT_TRUE(window.Messages().empty()) << "nor does it report";
    EXPECT_TRUE(EntryPath().empty()) << "nor does it store";
}

} // namespace
