// The one-shot status reader against the simulated printer: the reply
// reported to a real window or a call-back, the status channels it tries,
// the library's answers, and an end that keeps its bound while the library
// hangs.
#include "QbStatChannel.h"
#include "QbTestDriver.h"
#include "ResultWindow.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>

namespace {

struct QbStatChannelTestTag
{
    static const wchar_t* Variant() { return L"QbStat"; }
    static const DWORD kWaitDivisor = 10;
};

const char kReply[] = "@BDC ST2\\r\\n\" 0300 010104";

// wParam carries a signed result, so it goes through INT_PTR before narrowing to int. Negative
// codes such as -17 or -5 then come back negative rather than as large unsigned values.
int Result(const ReceivedMessage& m)
{
    return static_cast<int>(static_cast<INT_PTR>(m.wParam));
}

class QbStatChannelTest : public CQbTimedDriverSuite<QbStatChannelTestTag>
{
protected:
    static void Scenario(const std::string& lines)
    {
        ASSERT_TRUE(PrinterSim().StartScenario("deviceid \"MDL:SM-1;\"\n" + lines));
    }
    // Runs one worker to its report; the messages it posted.
    static std::vector<ReceivedMessage> RunOnce(CQbStatChannel& channel)
    {
        CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
        // The window is given with no call-back and no user value, so the report can only arrive
        // as a window message.
        EXPECT_EQ(1, channel.StartStatusThread(window.Handle(), nullptr, 0));
        // The channel cases report on either WM_RESULT_QBSTATUS or WM_RESULT_QBSTCHANNEL, so the
        // wait names no particular message.
        window.WaitFor(0, 1, 5000);
        window.Pump(300); // nothing more comes: the worker reports once and ends
        // The worker is ended before returning, so the next case's channel starts with no worker
        // of this one still running.
        channel.EndStatusThread(1);
        return window.Messages();
    }
};

const std::string kStatusLines = std::string("status 0x10000005 \"") + kReply + "\n";

TEST_F(QbStatChannelTest, OneReplyReportedToTheWindow)
{
    Scenario("channel 0x10000005 0x0007\n" + kStatusLines);
    CQbStatChannel channel(kQbNameKindPrinter, L"Sim Stat");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    ASSERT_EQ(1, channel.StartStatusThread(window.Handle(), nullptr, 0));
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSTATUS, 1, 5000));
    window.Pump(300); // time for a second report that must not come
    // Counting after the extra pump shows the worker reported exactly once rather than repeating
    // its read.
    ASSERT_EQ(1u, window.Messages().size()) << "one report, then the worker ends";
    EXPECT_EQ(1, Result(window.Messages()[0]));
    EXPECT_EQ(0, window.Messages()[0].lParam);
    // The 15 bytes are the scenario's status reply. Reply() holds one more byte, checked to be
    // zero below.
    ASSERT_EQ(15, channel.ReplyLength());
    EXPECT_EQ(std::string("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15),
              std::string(reinterpret_cast<const char*>(channel.Reply()), 15));
    EXPECT_EQ(0, channel.Reply()[15]) << "a zero byte follows the reply";
    EXPECT_EQ(0x10000005u, channel.SelectedEntry().dwChannel);

    // The first worker has already reported, yet a start is still refused (0) until
    // EndStatusThread runs.
    EXPECT_EQ(0, channel.StartStatusThread(window.Handle(), nullptr, 0)) << "no second start before the end";
    channel.EndStatusThread(1);
    EXPECT_EQ(1, channel.StartStatusThread(window.Handle(), nullptr, 0));
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSTATUS, 2, 5000)) << "the open channel is read again";
    channel.EndStatusThread(1);
    // Two runs produced a single QBOpenChannel call, so the channel stayed open between them.
    EXPECT_EQ(1u, PrinterSim().Calls("QBOpenChannel").size());
    channel.CloseChannel();
}

// One row of the channel table: the report message and wParam result expected, and the dwChannel
// left in SelectedEntry().
struct ChannelCase
{
    const char* name;
    std::string lines;
    UINT message;
    int result;
    DWORD selected;
};

TEST_F(QbStatChannelTest, StatusChannelsAndTheLibrarysAnswers)
{
    // In the first row, channel 4 is chosen although it is listed after 0x10000005. In the second
    // row, channel 4's flags 0x8003 lack the 0x0004 bit that 0x0007, 0x0004 and 0x8004 carry, so
    // 0x10010003 is used. Failures to find a channel report -1 on WM_RESULT_QBSTCHANNEL with
    // nothing selected. A failed open reports 0 with the channel still selected. Status answers
    // pass through as they are: none 0, busy -17, error -5.
    const ChannelCase cases[] = {
        {"network channel first", "channel 0x10000005 0x0007\nchannel 4 0x8004\nstatus 4 \"net\"\n", WM_RESULT_QBSTATUS,
         1, 4},
        {"a channel without the status bit is passed over",
         "channel 4 0x8003\nchannel 0x10010003 0x0004\nstatus 0x10010003 \"remote\"\n", WM_RESULT_QBSTATUS, 1,
         0x10010003},
        {"none of the three ids", "channel 0x02000001 0x0007\nchannel 0x10000003 0x0007\n", WM_RESULT_QBSTCHANNEL, -1,
         0},
        {"no channel list", "", WM_RESULT_QBSTCHANNEL, -1, 0},
        {"the open fails", "channel 0x10000005 0x0007\nreturn QBOpenChannel -7\n", WM_RESULT_QBSTCHANNEL, 0,
         0x10000005},
        {"a handle of 0 is no open channel", "channel 0x10000005 0x0007\nreturn QBOpenChannel 0\n",
         WM_RESULT_QBSTCHANNEL, 0, 0x10000005},
        {"no status yet", "channel 0x10000005 0x0007\nstatus 0x10000005 none\n", WM_RESULT_QBSTATUS, 0, 0x10000005},
        {"busy", "channel 0x10000005 0x0007\nstatus 0x10000005 busy\n", WM_RESULT_QBSTATUS, -17, 0x10000005},
        {"an error", "channel 0x10000005 0x0007\nstatus 0x10000005 error -5\n", WM_RESULT_QBSTATUS, -5, 0x10000005},
        {"the second call fails", "channel 0x10000005 0x0007\n" + kStatusLines + "return QBGetStatus(2nd) -6\n",
         WM_RESULT_QBSTATUS, -6, 0x10000005},
    };
    int n = 0;
    for (const ChannelCase& c : cases) {
        Scenario(c.lines);
        // A name per case: the binding keeps one channel list per name.
        const std::wstring name = L"Sim Stat " + std::to_wstring(++n);
        CQbStatChannel channel(kQbNameKindPrinter, name.c_str());
        const std::vector<ReceivedMessage> messages = RunOnce(channel);
        ASSERT_EQ(1u, messages.size()) << c.name;
        EXPECT_EQ(c.message, messages[0].message) << c.name;
        EXPECT_EQ(c.result, Result(messages[0])) << c.name;
        EXPECT_EQ(c.selected, channel.SelectedEntry().dwChannel) << c.name;
        // A reply buffer exists exactly when the result is 1. Every failing or empty answer leaves
        // Reply() null.
        EXPECT_EQ(c.result == 1, channel.Reply() != nullptr) << c.name;
        channel.CloseChannel();
    }
}

TEST_F(QbStatChannelTest, ALongerSizeWrittenBackIsClamped)
{
    // The second QBGetStatus call writes back a size of 100000. The buffer was sized from the
    // first call's 15, so ReplyLength must stay 15.
    Scenario("channel 0x10000005 0x0007\n" + kStatusLines + "return QBGetStatus(2nd) 1 size=100000\n");
    CQbStatChannel channel(kQbNameKindPrinter, L"Sim Stat");
    const std::vector<ReceivedMessage> messages = RunOnce(channel);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(1, Result(messages[0]));
    EXPECT_EQ(15, channel.ReplyLength()) << "never more than was allocated";
    channel.CloseChannel();
}

struct CallbackLog
{
    // calls is atomic because the worker increments it while the test thread polls it. The plain
    // fields are written before the increment, so they are settled once calls is seen non-zero.
    std::atomic<int> calls{0};
    DWORD thread = 0;
    UINT message = 0;
    int result = 0;
};

void CALLBACK Record(LONG_PTR user, UINT message, WPARAM wParam, LPARAM)
{
    // The user value is the CallbackLog address the test passed to StartStatusThread.
    CallbackLog& log = *reinterpret_cast<CallbackLog*>(user);
    log.thread = GetCurrentThreadId();
    log.message = message;
    log.result = static_cast<int>(static_cast<INT_PTR>(wParam));
    ++log.calls;
}

TEST_F(QbStatChannelTest, CallBackWithoutAWindow)
{
    Scenario("channel 0x10000005 0x0007\n" + kStatusLines);
    CQbStatChannel channel(kQbNameKindPrinter, L"Sim Stat");
    // The test opens the channel itself, so the worker must use that open channel instead of
    // opening another.
    ASSERT_EQ(1, channel.OpenStatusChannel()) << "the owner may open the channel itself";
    CallbackLog log;
    ASSERT_EQ(1, channel.StartStatusThread(nullptr, Record, reinterpret_cast<LONG_PTR>(&log)));
    const DWORD start = GetTickCount();
    // Unsigned subtraction of GetTickCount values keeps the 5000 ms bound correct even across a
    // tick-count wrap.
    while (log.calls == 0 && GetTickCount() - start < 5000)
        Sleep(10);
    channel.EndStatusThread(1);
    EXPECT_EQ(1, log.calls.load());
    // The call-back runs on the worker's thread, not on the thread that started it.
    EXPECT_NE(GetCurrentThreadId(), log.thread);
    EXPECT_EQ(static_cast<UINT>(WM_RESULT_QBSTATUS), log.message);
    EXPECT_EQ(1, log.result);
    EXPECT_EQ(1u, PrinterSim().Calls("QBOpenChannel").size()) << "an open channel is not opened again";
    channel.CloseChannel();
}

TEST_F(QbStatChannelTest, AnEndBeforeTheReportReportsNothing)
{
    // The worker's first wait in full (500 ms), far more than a busy machine
    // may hold this thread between the two calls.
    SystemCalls().waitDivisor = 1;
    Scenario("channel 0x10000005 0x0007\n" + kStatusLines);
    CQbStatChannel channel(kQbNameKindPrinter, L"Sim Stat");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    ASSERT_EQ(1, channel.StartStatusThread(window.Handle(), nullptr, 0));
    // Called at once, EndStatusThread lands inside the worker's first 500 ms wait, before any
    // read.
    channel.EndStatusThread(1); // during the worker's first half second
    window.Pump(300); // a worker that went on would read and report within this
    EXPECT_TRUE(window.Messages().empty());
    // No QBGetStatus call at all shows the worker stopped before reading, not just before
    // reporting.
    EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty());
}

TEST_F(QbStatChannelTest, EndKeepsItsBoundWhileTheLibraryHangs)
{
    // Only the first QBGetStatus is held for 3000 ms, which is far longer than EndStatusThread may
    // take.
    Scenario("channel 0x10000005 0x0007\n" + kStatusLines + "delay QBGetStatus 3000 times=1\n");
    CResultWindow window(WM_RESULT_QBDEVICEID, WM_RESULT_QBSTATUS);
    // The channel is on the heap so it can be deleted while its given-up worker is still inside
    // the delayed call.
    CQbStatChannel* channel = new CQbStatChannel(kQbNameKindPrinter, L"Sim Stat");
    ASSERT_EQ(1, channel->StartStatusThread(window.Handle(), nullptr, 0));
    const DWORD start = GetTickCount();
    // The worker is in QBGetStatus (line 4 of the scenario).
    while (PrinterSim().UsesOfLine(4) == 0 && GetTickCount() - start < 5000)
        window.Pump(10);
    ASSERT_EQ(1, PrinterSim().UsesOfLine(4));
    channel->EndStatusThread(1);
    // Calls lists only calls that have returned, so an empty list means EndStatusThread came back
    // while QBGetStatus was still delayed.
    EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty()) << "the end did not wait for the hanging call";
    channel->CloseChannel();
    delete channel;
    // Both waits are bounded at 10 s from the start: first for the delayed call to return, then
    // for the library to be released.
    while (PrinterSim().Calls("QBGetStatus").empty() && GetTickCount() - start < 10000)
        window.Pump(20);
    while (s_driver->LibraryLoaded() && GetTickCount() - start < 10000)
        window.Pump(20);
    EXPECT_FALSE(s_driver->LibraryLoaded()) << "the given-up worker let the library go once it came back";
    EXPECT_EQ(1u, PrinterSim().Calls("QBGetStatus").size()) << "a given-up worker reads nothing more";
    EXPECT_TRUE(window.Messages().empty()) << "nor does it report";
}

} // namespace
