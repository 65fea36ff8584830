// One channel of a printer: selection from the channel list by id and mode
// bits, opening, closing, and what the library's handles mean.
#include "QbApiChannel.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "TestProcess.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// kUsb has two entries in the scenario with different modes; kNet has one.
const DWORD kUsb = 0x10000005;
const DWORD kNet = 4;

struct QbApiChannelTestTag
{
    static const wchar_t* Variant() { return L"QbChannel"; }
};

class QbApiChannelTest : public CQbDriverSuite<QbApiChannelTestTag>
{
protected:
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        ASSERT_TRUE(Scenario(""));
    }

    // Channel 0x10000005 first without, then with the network bit; channel 4 a
    // network status channel; channel 0x02000001 with no mode bits at all.
    static bool Scenario(const std::string& extra)
    {
        // Entries keep this order, so the 0x0007 entry of 0x10000005 comes before its 0x8007 twin.
        // extra adds further script lines.
        return PrinterSim().StartScenario("printer \"" + Narrow(s_driver->Printer()) +
                                          "\"\nchannel 0x10000005 0x0007\nchannel 0x10000005 0x8007\n"
                                          "channel 4 0x8004\nchannel 0x02000001 0\n" +
                                          extra);
    }
    static LPCWSTR Printer() { return s_driver->Printer().c_str(); }
};

// Expected SelectChannel outcome: 1 found, 0 not found. selectedMode is the chosen entry's mode,
// or 0 when none is chosen.
struct SelectCase
{
    const char* name;
    DWORD channel;
    WORD mask;
    int result;
    WORD selectedMode;
};

TEST_F(QbApiChannelTest, SelectionTakesTheFirstEntryWithTheIdAndNeedsEveryMaskBit)
{
    // kUsb with kQbModeNetwork gives 0 although the second kUsb entry has 0x8007. Only the first
    // entry with that id is tried, and its 0x0007 lacks the bit. The mode-0 entry matches only an
    // empty mask.
    const SelectCase cases[] = {
        {"status bit of the first entry", kUsb, kQbModeStatus, 1, 0x0007},
        {"no mask", kUsb, 0, 1, 0x0007},
        {"network bit only in a later entry", kUsb, kQbModeNetwork, 0, 0},
        {"network status channel", kNet, kQbModeStatus | kQbModeNetwork, 1, 0x8004},
        {"entry without mode bits, no mask", 0x02000001, 0, 1, 0},
        {"entry without mode bits, status mask", 0x02000001, kQbModeStatus, 0, 0},
        {"id not in the list", 0x10010003, 0, 0, 0},
    };
    for (const SelectCase& c : cases) {
        // Constructed with id 0 and mask 0, so nothing is selected before SelectChannel.
        CQbApiChannel channel(kQbNameKindPrinter, Printer(), 0, 0);
        EXPECT_EQ(c.result, channel.SelectChannel(c.channel, c.mask)) << c.name;
        EXPECT_EQ(c.result == 1, channel.IsSelected()) << c.name;
        // After a failed selection, the selected entry reads as zeros.
        EXPECT_EQ(c.result == 1 ? c.channel : 0u, channel.SelectedEntry().dwChannel) << c.name;
        EXPECT_EQ(c.selectedMode, channel.SelectedEntry().wMode) << c.name;
    }
}

TEST_F(QbApiChannelTest, ChannelIdZeroIsNeverSelected)
{
    CQbApiChannel channel(kQbNameKindPrinter, Printer(), 0, 0);
    // Id 0 is refused even with no mask. OpenChannel then answers 0 without a library call.
    EXPECT_EQ(0, channel.SelectChannel(0, 0));
    EXPECT_FALSE(channel.IsSelected());
    EXPECT_EQ(0, channel.OpenChannel()) << "nothing selected, nothing opened";
    EXPECT_TRUE(PrinterSim().Calls("QBOpenChannel").empty());
}

TEST_F(QbApiChannelTest, ConstructionWithAChannelSelectsIt)
{
    // The constructor fetches the list and selects: the count is 4 (every scenario entry), the
    // first entry is kUsb, and Name gives the printer.
    CQbApiChannel channel(kQbNameKindPrinter, Printer(), kNet, kQbModeStatus);
    EXPECT_TRUE(channel.IsSelected());
    EXPECT_EQ(4, channel.ChannelCount());
    ASSERT_NE(nullptr, channel.ChannelList());
    EXPECT_EQ(kUsb, channel.ChannelList()[0].dwChannel);
    EXPECT_EQ(0, lstrcmpW(Printer(), channel.Name()));
}

TEST_F(QbApiChannelTest, OpenCloseAndSelectingWhileOpen)
{
    CQbApiChannel channel(kQbNameKindPrinter, Printer(), kUsb, kQbModeStatus);
    ASSERT_TRUE(channel.IsSelected());
    // The handle comes from the library. While it is open, SelectChannel returns -1. After
    // closing, the handle reads -1 and the one close carried that handle. A second close makes no
    // call.
    const int handle = channel.OpenChannel();
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_EQ(handle, channel.ChannelHandle());
    EXPECT_EQ(-1, channel.SelectChannel(kNet, 0)) << "no selection while a channel is open";
    channel.CloseChannel();
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(-1, channel.ChannelHandle());
    const auto closes = PrinterSim().Calls("QBCloseChannel");
    ASSERT_EQ(1u, closes.size());
    EXPECT_EQ(std::to_string(handle), closes[0].Arg("handle"));
    EXPECT_EQ(1, channel.SelectChannel(kNet, 0));
    channel.CloseChannel();
    EXPECT_EQ(1u, PrinterSim().Calls("QBCloseChannel").size()) << "a closed channel is not closed again";
}

struct OpenCase
{
    const char* name;
    const char* directive;
    int result;
};

TEST_F(QbApiChannelTest, OnlyAHandleAboveZeroIsAnOpenChannel)
{
    // Handle 0, a negative code and an exception each leave the channel closed. OpenChannel
    // returns the value as is, and CloseChannel makes no library call.
    const OpenCase cases[] = {
        {"handle 0 from the library", "return QBOpenChannel 0", 0},
        {"library error", "return QBOpenChannel -7", -7},
        {"exception inside the library", "raise QBOpenChannel access", kQbException},
    };
    for (const OpenCase& c : cases) {
        // Each case restarts the scenario with its directive appended.
        ASSERT_TRUE(Scenario(std::string(c.directive) + "\n")) << c.name;
        CQbApiChannel channel(kQbNameKindPrinter, Printer(), kUsb, 0);
        ASSERT_TRUE(channel.IsSelected()) << c.name;
        EXPECT_EQ(c.result, channel.OpenChannel()) << c.name;
        EXPECT_FALSE(channel.IsOpen()) << c.name;
        EXPECT_EQ(1, channel.SelectChannel(kNet, 0)) << c.name << ": a failed open leaves the channel closed";
        channel.CloseChannel();
        EXPECT_TRUE(PrinterSim().Calls("QBCloseChannel").empty()) << c.name;
    }
}

TEST_F(QbApiChannelTest, WithoutAChannelListNothingIsSelected)
{
    // A printer with no channels: the query answers 0, ChannelCount stays -1, and selection
    // answers -1.
    ASSERT_TRUE(PrinterSim().SetScenario("printer \"" + Narrow(s_driver->Printer()) + "\"\n"));
    CQbApiChannel channel(kQbNameKindPrinter, Printer(), 0, 0);
    EXPECT_EQ(0, channel.QBGetAvailableChannel());
    EXPECT_EQ(-1, channel.ChannelCount());
    EXPECT_EQ(-1, channel.SelectChannel(kUsb, 0));
}

TEST_F(QbApiChannelTest, ANameKindOtherThanPrinterOrPortKeepsNoName)
{
    // Kind 2 is neither kQbNameKindPrinter nor kQbNameKindPort. No name is kept, and selection
    // answers -1.
    CQbApiChannel channel(2, Printer(), kUsb, 0);
    EXPECT_EQ(nullptr, channel.Name());
    EXPECT_EQ(-1, channel.SelectChannel(kUsb, 0));
}

TEST_F(QbApiChannelTest, TheChannelListStaysValidWhenAnotherPrinterIsAsked)
{
    CQbApiChannel channel(kQbNameKindPrinter, Printer(), kUsb, 0);
    ASSERT_EQ(4, channel.ChannelCount());
    // Asking for another name replaces the binding's kept list.
    EXPECT_EQ(-1, g_QbApiBase.QBGetAvailableChannel(kQbNameKindPrinter, L"Another printer"));
    // The channel's own list is unaffected: its third entry is still kNet, and selection on it
    // still succeeds.
    EXPECT_EQ(kNet, channel.ChannelList()[2].dwChannel);
    EXPECT_EQ(1, channel.SelectChannel(kNet, kQbModeNetwork));
}

// Runs qbsimcall (a second process on the simulated printer); its exit code,
// or -1 when it could not be started.
int RunSecondProcess(const std::wstring& arguments)
{
    // qbsimcall.exe sits in the fixture's program folder. Its path is quoted, so a folder with
    // spaces stays one argument.
    std::wstring command = L"\"" + CDriverFixture::ProgramDir() + L"\\qbsimcall.exe\" " + arguments;
    const HANDLE process = StartTestProcess(nullptr, command);
    if (!process)
        return -1;
    // EndTestProcess is given 60000. Its DWORD result is passed back as an int.
    const DWORD code = EndTestProcess(process, 60000);
    CloseHandle(process);
    return static_cast<int>(code);
}

TEST_F(QbApiChannelTest, AnotherProcessReleasingTheLibraryLeavesThisProcesssChannelOpen)
{
    // Adds a status reply for kUsb. The second process runs init, open, status, close and release
    // on the same library path and printer.
    ASSERT_TRUE(Scenario("status 0x10000005 \"@BDC ST2\\r\\n\" 0300\n"));
    CQbApiChannel channel(kQbNameKindPrinter, Printer(), kUsb, kQbModeStatus);
    const int handle = channel.OpenChannel();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(0, RunSecondProcess(L"--dll \"" + s_driver->LibraryPath() + L"\" --name \"" + s_driver->Printer() +
                                  L"\" init open 0x10000005 status close release"));
    std::vector<DWORD> pids;
    // Each QBRelease log entry carries its caller's process id. There must be exactly one, and not
    // this process's.
    for (const QbSimCall& call : PrinterSim().Calls("QBRelease"))
        pids.push_back(call.pid);
    ASSERT_EQ(1u, pids.size()) << "the second process released its own library";
    EXPECT_NE(GetCurrentProcessId(), pids[0]);

    EXPECT_TRUE(channel.IsEnabled());
    EXPECT_EQ(1, g_QbApiBase.UserCount());
    int size = 0;
    // Two-call status read: the size query answers kQbBufferNeeded and sets size. A zeroed buffer
    // one byte larger then gets a result of 12.
    ASSERT_EQ(kQbBufferNeeded, channel.QBGetStatus(handle, nullptr, &size));
    std::vector<BYTE> reply(size + 1, 0);
    EXPECT_EQ(12, channel.QBGetStatus(handle, reply.data(), &size)) << "this process's channel is still open";
    channel.CloseChannel();
}

TEST(QbApiChannelStatic, StatusChannelKindsInOrder)
{
    // EnumStatusChannel gives five ids in this order, then 0 for indexes 5 and 6 and for -1.
    const DWORD expected[] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], CQbApiChannel::EnumStatusChannel(i)) << "row " << i;
    EXPECT_EQ(0u, CQbApiChannel::EnumStatusChannel(-1));
}

} // namespace
