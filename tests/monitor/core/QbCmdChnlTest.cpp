// The command channel: its records and queues, then its worker against the
// simulated printer with the timing setting shortened: commands sent one per
// cycle with their results posted to a real window or given to a call-back,
// channel lists, the tunnel chosen by the printer, and an end that keeps its
// bound while the library hangs.
#include "QbCmdChnl.h"
#include "GuardedReply.h"
#include "ProcessFootprint.h"
#include "QbTestDriver.h"
#include "ResultWindow.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>

namespace {

const DWORD kUsb = 0x10000005;
const DWORD kNet = 4;

// Points at the literal's bytes; callers pass the length without the terminator.
const BYTE* Data(const char* text)
{
    return reinterpret_cast<const BYTE*>(text);
}

// A null pointer reads as an empty string, so a missing reply compares equal to "".
std::string Text(const BYTE* bytes, int count)
{
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), count) : std::string();
}

// ---------------------------------------------------------------------------
// Records and queues

TEST(CmdSendRevData, CopiesAreDeepAndZeroTerminated)
{
    // The source points at string literals it does not own; the copy gets blocks of its own with a
    // zero byte after each, which is why pRequest[2] and pReply[6] can be read.
    CmdSendRevData source;
    source.pRequest = const_cast<BYTE*>(Data("pj"));
    source.nRequestLength = 2;
    source.pReply = const_cast<BYTE*>(Data("pj:01;"));
    source.nReplyLength = 6;
    source.nResult = 6;
    CmdSendRevData copy;
    ASSERT_TRUE(CopyCmdSendRevData(&copy, source));
    EXPECT_NE(source.pRequest, copy.pRequest);
    EXPECT_EQ("pj", Text(copy.pRequest, copy.nRequestLength));
    EXPECT_EQ(0, copy.pRequest[2]);
    EXPECT_EQ("pj:01;", Text(copy.pReply, copy.nReplyLength));
    EXPECT_EQ(0, copy.pReply[6]);
    EXPECT_EQ(6, copy.nResult);

    // A record without a reply leaves none behind in the destination.
    CmdSendRevData noReply;
    noReply.pRequest = const_cast<BYTE*>(Data("rs"));
    noReply.nRequestLength = 2;
    ASSERT_TRUE(CopyCmdSendRevData(&copy, noReply));
    EXPECT_EQ("rs", Text(copy.pRequest, copy.nRequestLength));
    EXPECT_EQ(nullptr, copy.pReply);
    EXPECT_EQ(0, copy.nReplyLength);
    EXPECT_EQ(0, copy.nResult);

    // Free releases both blocks and resets pointers and lengths; a null record is accepted.
    FreeCmdSendRevData(&copy);
    EXPECT_EQ(nullptr, copy.pRequest);
    EXPECT_EQ(0, copy.nRequestLength);
    FreeCmdSendRevData(nullptr);
}

TEST(CmdQueue, FirstInFirstOutAndDropByName)
{
    CmdQueue queue;
    CmdSendRevData record;
    record.nRequestLength = 1;
    const char* const texts[] = {"a", "b", "c"};
    DWORD serials[3] = {};
    // Each Append takes a copy and hands back a serial, so one record reused with another pointer
    // queues three entries.
    for (int i = 0; i < 3; ++i) {
        record.pRequest = const_cast<BYTE*>(Data(texts[i]));
        ASSERT_TRUE(queue.Append(record, &serials[i]));
    }
    EXPECT_EQ(3, queue.Count());
    CmdSendRevData head;
    DWORD serial = 0;
    ASSERT_TRUE(queue.CopyHead(&head, &serial));
    EXPECT_EQ("a", Text(head.pRequest, head.nRequestLength));
    EXPECT_EQ(serials[0], serial);
    ASSERT_TRUE(queue.CopyHead(&head)) << "copying leaves the record queued";
    EXPECT_EQ("a", Text(head.pRequest, head.nRequestLength));

    // Emptied and filled again while a record was out: dropping "the one just
    // sent" must not drop the new one.
    queue.Empty();
    record.pRequest = const_cast<BYTE*>(Data("d"));
    ASSERT_TRUE(queue.Append(record));
    // serials[0] names the head copied before Empty; the new head has another serial, so
    // DropHeadIf leaves it, and only the serial read from the new head drops it.
    queue.DropHeadIf(serials[0]);
    EXPECT_EQ(1, queue.Count());
    ASSERT_TRUE(queue.CopyHead(&head, &serial));
    EXPECT_EQ("d", Text(head.pRequest, head.nRequestLength));
    queue.DropHeadIf(serial);
    EXPECT_EQ(0, queue.Count());
    EXPECT_FALSE(queue.CopyHead(&head)) << "empty";
    EXPECT_EQ(nullptr, head.pRequest) << "nothing of the last copy stays";
}

// ---------------------------------------------------------------------------
// The worker against the simulated printer

struct QbCmdChnlTestTag
{
    static const wchar_t* Variant() { return L"QbCmdChnl"; }
    // Cycles of 100 ms (50 with a call-back), time-outs of 500 and 200 ms.
    static const DWORD kWaitDivisor = 10;
};

// Channel lists end with 0 and are tried in order: kResetList puts the network channel first, and
// kNotOffered names a channel no scenario offers.
const DWORD kLocalList[] = {kUsb, 0};
const DWORD kResetList[] = {kNet, kUsb, 0};
const DWORD kNotOffered[] = {0x10010003, 0};

class QbCmdChnlTest : public CQbTimedDriverSuite<QbCmdChnlTestTag>
{
protected:
    // The defaults give a device ID listing D4 and both a local and a network channel.
    static void Scenario(const std::string& lines, const char* deviceId = "MFG:Sim;MDL:SM-1;CMD:BDC,D4;",
                         const char* channels = "channel 0x10000005 0x0007\nchannel 4 0x8007\n")
    {
        ASSERT_TRUE(PrinterSim().StartScenario(std::string("deviceid \"") + deviceId + "\"\n" + channels + lines));
    }
    // Waits (pumping) until the condition holds; false after the time.
    template <class F>
    static bool Until(CResultWindow& window, F condition, DWORD milliseconds = 5000)
    {
        // Unsigned subtraction of tick counts keeps the elapsed time right across a wrap of
        // GetTickCount.
        const DWORD start = GetTickCount();
        while (!condition()) {
            if (GetTickCount() - start > milliseconds)
                return false;
            // Pumping lets posted results reach the window while the test waits.
            window.Pump(10);
        }
        return true;
    }
    static std::vector<std::string> SentData()
    {
        std::vector<std::string> data;
        for (const QbSimCall& c : PrinterSim().Calls("QBSend"))
            data.push_back(c.Arg("data"));
        return data;
    }
};

TEST_F(QbCmdChnlTest, CommandsAreSentOnePerCycleAndReportedToTheWindow)
{
    Scenario("reply * \"ii\" => \"ii:01;\"\nreply * \"pj\" => timeout\n");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Cmd", 0);
    // The owner passes channel 0; the worker opens the first channel of kLocalList that works.
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList));
    EXPECT_EQ(0, channel.StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList))
        << "a second start while running changes nothing";
    BYTE ii[6];
    ASSERT_EQ(6, BuildInkInfoCommand(0, ii));
    ASSERT_TRUE(channel.AddSendData(ii, 6));
    ASSERT_TRUE(channel.AddSendData(kCommandDischargePaper, 5));

    // Each command gives one WM_RESULT_QBSENDREV with the channel handle in wParam and the result,
    // the reply length, in lParam: 6 for "ii:01;", 0 for the pj that times out.
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSENDREV, 2, 5000));
    const std::vector<ReceivedMessage> results = window.Of(WM_RESULT_QBSENDREV);
    ASSERT_TRUE(channel.IsOpen());
    EXPECT_EQ(static_cast<WPARAM>(channel.ChannelHandle()), results[0].wParam);
    EXPECT_EQ(6, static_cast<int>(results[0].lParam));
    EXPECT_EQ(0, static_cast<int>(results[1].lParam)) << "no reply in time";
    EXPECT_FALSE(results[0].sent) << "posted, not sent";

    CmdSendRevData record;
    // The receive queue holds a record per command in order and copies the head to the caller each
    // time; RemoveReceiveData takes the head off.
    ASSERT_TRUE(channel.GetReceiveData(&record));
    EXPECT_EQ(HexOf(ii, 6), HexOf(record.pRequest, record.nRequestLength));
    EXPECT_EQ("ii:01;", Text(record.pReply, record.nReplyLength));
    EXPECT_EQ(6, record.nResult);
    ASSERT_TRUE(channel.GetReceiveData(&record)) << "the record stays until removed";
    EXPECT_EQ(6, record.nResult);
    channel.RemoveReceiveData();
    // The same record again: the old reply must not stay beside the new result.
    ASSERT_TRUE(channel.GetReceiveData(&record));
    EXPECT_EQ("pj", Text(record.pRequest, 2));
    EXPECT_EQ(nullptr, record.pReply);
    EXPECT_EQ(0, record.nResult);
    channel.RemoveReceiveData();
    EXPECT_FALSE(channel.GetReceiveData(&record));
    EXPECT_EQ(nullptr, record.pRequest);
    EXPECT_EQ(0, channel.SendQueueCount());

    // One command per cycle: each send is followed by its own receive.
    std::vector<std::string> order;
    for (const QbSimCall& c : PrinterSim().ReadLog())
        if (c.function == "QBSend" || (c.function == "QBReceive" && c.Arg("buffer") == "null"))
            order.push_back(c.function);
    const std::vector<std::string> expected = {"QBSend", "QBReceive", "QBSend", "QBReceive"};
    EXPECT_EQ(expected, order);
    // Ending with 1 waits for the worker within its bound, so IsRunning is false right after.
    channel.EndBlockingThread(1);
    EXPECT_FALSE(channel.IsRunning());
}

TEST_F(QbCmdChnlTest, ChannelListTriesTheNetworkFirstAndChecksTheTunnel)
{
    struct Case
    {
        const char* name;
        const char* channels;
        const char* probe;
        DWORD opened;
        int type;
    };
    // The worker opens kNet when it is offered as 0x8007 and then probes with st: an answer gives
    // type 1, none gives 0. Without kNet, or with kNet offered as 0x8005, it opens kUsb and the
    // type stays -1.
    const Case cases[] = {
        {"network with the tunnel", "channel 0x10000005 0x0007\nchannel 4 0x8007\n", "snmp 00 \"st\"", kNet, 1},
        {"network without an answer to the probe", "channel 0x10000005 0x0007\nchannel 4 0x8007\n", "timeout", kNet, 0},
        {"no network channel", "channel 0x10000005 0x0007\n", "snmp 00 \"st\"", kUsb, -1},
        {"network channel without both mode bits", "channel 4 0x8005\nchannel 0x10000005 0x0007\n", "snmp 00 \"st\"",
         kUsb, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        Scenario(std::string("reply 4 \"st\" => ") + c.probe + "\n", "MFG:Sim;MDL:SM-1;CMD:BDC,D4;", c.channels);
        CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
        // A name per case: channel lists and device IDs are kept per name.
        const std::wstring name = L"Sim List " + std::to_wstring(++n);
        CQbCmdChnl channel(kQbNameKindPrinter, name.c_str(), 0);
        ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kResetList, sizeof kResetList)) << c.name;
        // The owner reads the worker's choice once it is made.
        EXPECT_TRUE(Until(window, [&] { return channel.ChosenState().bOpen; })) << c.name;
        EXPECT_EQ(c.opened, channel.ChosenState().selected.dwChannel) << c.name;
        EXPECT_EQ(c.type, channel.ChosenState().nPrintServerType) << c.name;
        channel.EndBlockingThread(1);
        EXPECT_EQ(c.opened, channel.SelectedEntry().dwChannel) << c.name;
        EXPECT_EQ(c.type, channel.GetPrintServerType()) << c.name;
    }
}

struct WrapCase
{
    const char* name;
    const char* deviceId;
    const char* probe;
    int type;
};

TEST_F(QbCmdChnlTest, CommandsAreWrappedByWhatTheNetworkPrinterOffers)
{
    // Type 1 sends ii and ex wrapped by MakeSnmpPacket and the reset job by
    // BuildNetWkRJcommandMibD4; type 0 sends ii and ex bare and the reset in the plain network
    // form; type -1 sends all three as on a local channel.
    const WrapCase cases[] = {
        {"tunnel", "MDL:SM-1;CMD:D4;", "snmp 00 \"st\"", 1},
        {"no tunnel", "MDL:SM-1;CMD:D4;", "timeout", 0},
        {"not known", "MDL:SM-1;CMD:BDC;", "snmp 00 \"st\"", -1},
    };
    const BYTE name[] = {'d', 'o', 'c'};
    int n = 0;
    for (const WrapCase& c : cases) {
        Scenario(std::string("reply 4 \"st\" => ") + c.probe + "\n", c.deviceId);
        CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
        const std::wstring printer = L"Sim Wrap " + std::to_wstring(++n);
        CQbCmdChnl channel(kQbNameKindPrinter, printer.c_str(), 0);
        ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kResetList, sizeof kResetList));
        // Waiting for the type as well as the open makes sure the probe is over before the log is
        // cleared.
        ASSERT_TRUE(Until(window, [&] { return channel.IsOpen() && channel.GetPrintServerType() == c.type; }))
            << c.name;
        ASSERT_EQ(c.type, channel.GetPrintServerType()) << c.name;
        // Clearing the log drops the st probe, so SentData holds only the three commands.
        PrinterSim().ClearLog();

        channel.RequestInkInfo(0, 2);
        channel.ZunaReplacementReset();
        channel.ResetPrinterRJ(0x85, 1, name, 3);
        ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSENDREV, 3, 5000)) << c.name;
        channel.EndBlockingThread(1);

        // The expected bytes come from the same builders the packet tests pin down.
        BYTE ii[6];
        BuildInkInfoCommand(2, ii);
        BYTE expected[3][kRemotePacketSize];
        int lengths[3];
        int rj = 0;
        if (c.type == 1) {
            lengths[0] = CQbApiEx2::MakeSnmpPacket(ii, 6, expected[0]);
            lengths[1] = CQbApiEx2::MakeSnmpPacket(kCommandZunaReset, 10, expected[1]);
            lengths[2] = CQbApiEx2::BuildNetWkRJcommandMibD4(0x85, 1, name, 3, expected[2], &rj);
        } else {
            CopyMemory(expected[0], ii, 6);
            lengths[0] = 6;
            CopyMemory(expected[1], kCommandZunaReset, 10);
            lengths[1] = 10;
            lengths[2] = c.type == 0 ? CQbApiEx2::BuildNetWkRJcommand(0x85, 1, name, 3, expected[2], &rj)
                                     : CQbApiEx2::BuildLocalRJcommand(0x85, 1, name, 3, expected[2], &rj);
        }
        const std::vector<std::string> sent = SentData();
        ASSERT_EQ(3u, sent.size()) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(HexOf(expected[i], lengths[i]), sent[i]) << c.name << ", command " << i;
    }
}

// Commands queued before the worker has chosen its channel and asked the
// printer for the tunnel: the worker wraps each by what it found when it
// sends it, never by what the owner saw when it queued it.
TEST_F(QbCmdChnlTest, CommandsQueuedBeforeTheChannelIsChosenAreWrappedWhenSent)
{
    // The printer's agent answers only what comes in a GetRequest.
    Scenario("reply 4 \"st\" => snmp 00 \"st\"\nreply 4 \"ii\" => snmp 00 \"ii:01;\"\n"
             "reply 4 \"ex\" => snmp 00 \"ex:OK;\"\nreply 4 \"rj\" => snmp 00 \"rj:OK;\"\n",
             "MDL:SM-1;CMD:D4;");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Wrap early", 0);
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kResetList, sizeof kResetList));
    // The worker waits a moment before its first cycle: nothing is chosen yet.
    const BYTE name[] = {'d', 'o', 'c'};
    ASSERT_EQ(1, channel.RequestInkInfo(0, 2));
    channel.ZunaReplacementReset();
    channel.ResetPrinterRJ(0x85, 1, name, 3);
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSENDREV, 3, 5000));
    channel.EndBlockingThread(1);
    EXPECT_EQ(1, channel.GetPrintServerType());
    EXPECT_EQ(kNet, channel.SelectedEntry().dwChannel);

    BYTE ii[6];
    BuildInkInfoCommand(2, ii);
    BYTE expected[3][kRemotePacketSize];
    int lengths[3];
    int rj = 0;
    lengths[0] = CQbApiEx2::MakeSnmpPacket(ii, 6, expected[0]);
    lengths[1] = CQbApiEx2::MakeSnmpPacket(kCommandZunaReset, 10, expected[1]);
    lengths[2] = CQbApiEx2::BuildNetWkRJcommandMibD4(0x85, 1, name, 3, expected[2], &rj);
    const std::vector<std::string> sent = SentData();
    // sent[0] is the st probe, so the commands are compared from sent[1]; a positive lParam for
    // each shows the agent took all three as GetRequests.
    ASSERT_EQ(4u, sent.size()) << "the tunnel probe, then the three commands";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HexOf(expected[i], lengths[i]), sent[i + 1]) << "command " << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(0, static_cast<int>(window.Messages()[i].lParam)) << "command " << i << " was answered";
}

TEST_F(QbCmdChnlTest, NoChannelThatOpensKeepsCommandsQueued)
{
    CTraceCapture capture(L"QbCmdChnlList");
    Scenario("");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Cmd", 0);
    // The only channel in the list is not offered, so each cycle logs a channel select error and
    // sends nothing; three such lines show several cycles passed with the command still queued.
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kNotOffered, sizeof kNotOffered));
    ASSERT_TRUE(channel.AddSendData(kCommandReset, 5));
    EXPECT_TRUE(Until(window, [&] { return capture.LinesWith(L"Channel select error").size() >= 3; }));
    EXPECT_EQ(1, channel.SendQueueCount());
    EXPECT_TRUE(PrinterSim().Calls("QBSend").empty());
    EXPECT_TRUE(window.Messages().empty());
    channel.EndBlockingThread(1);
    EXPECT_EQ(0, channel.SendQueueCount()) << "ending empties the queues";
}

TEST_F(QbCmdChnlTest, WithoutAChannelListTheOwnerOpens)
{
    CTraceCapture capture(L"QbCmdChnlNoList");
    Scenario("reply * \"rs\" => \"rs:01;\"\n");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Cmd", 0);
    // Without a channel list the worker opens nothing itself, and the owner has not opened the
    // channel, so each cycle logs that the table is NULL and the command stays queued.
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), 500, nullptr, 0));
    ASSERT_TRUE(channel.AddSendData(kCommandReset, 5));
    EXPECT_TRUE(Until(window, [&] { return capture.LinesWith(L"Channel selected table NULL").size() >= 2; }));
    EXPECT_EQ(1, channel.SendQueueCount());
    channel.EndBlockingThread(1);
}

struct CallbackLog
{
    // calls is atomic because the worker writes it while the test thread polls it; the other
    // fields are read only after calls has turned non-zero.
    std::atomic<int> calls{0};
    DWORD thread = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CQbCmdChnl* channel = nullptr;
    bool gotRecord = false;
};

// Runs on the worker for a result in place of a posted message: it reads and removes that result's
// record, frees its copy and ends the worker from the worker itself, so the second queued command
// is never sent.
void CALLBACK RecordResult(LONG_PTR user, UINT message, WPARAM wParam, LPARAM lParam)
{
    CallbackLog& log = *reinterpret_cast<CallbackLog*>(user);
    log.thread = GetCurrentThreadId();
    log.message = message;
    log.wParam = wParam;
    log.lParam = lParam;
    // The receiver takes the record here, on the worker, and may end the
    // worker without waiting.
    CmdSendRevData record;
    // gotRecord holds only when the head record's result equals lParam, so record and call-back
    // agree.
    log.gotRecord = log.channel->GetReceiveData(&record) && record.nResult == static_cast<int>(lParam);
    log.channel->RemoveReceiveData();
    FreeCmdSendRevData(&record);
    log.channel->EndBlockingThread(1);
    ++log.calls;
}

TEST_F(QbCmdChnlTest, CallBackOnTheWorkerWhenNoWindowIsGiven)
{
    Scenario("reply * \"pe\" => \"pe:01;\"\n");
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Cmd", kUsb);
    // With a call-back and no window the owner opens the channel, and StartBlockingThread takes
    // the call-back and its user value in place of a channel list.
    ASSERT_GT(channel.OpenChannel(), 0) << "the owner opens the channel";
    CallbackLog log;
    log.channel = &channel;
    ASSERT_EQ(1, channel.StartBlockingThread(nullptr, 500, RecordResult, reinterpret_cast<LONG_PTR>(&log)));
    ASSERT_TRUE(channel.AddSendData(kCommandInkReturn, 5));
    ASSERT_TRUE(channel.AddSendData(kCommandInkReturn, 5));
    const DWORD start = GetTickCount();
    // Sleep without pumping is enough here: the call-back needs no message loop.
    while (log.calls == 0 && GetTickCount() - start < 5000)
        Sleep(10);
    ASSERT_EQ(1, log.calls.load());
    EXPECT_NE(GetCurrentThreadId(), log.thread);
    EXPECT_EQ(static_cast<UINT>(WM_RESULT_QBSENDREV), log.message);
    EXPECT_EQ(static_cast<WPARAM>(channel.ChannelHandle()), log.wParam);
    EXPECT_EQ(6, static_cast<int>(log.lParam));
    EXPECT_TRUE(log.gotRecord);
    channel.EndBlockingThread(1);
    EXPECT_EQ(1u, PrinterSim().Calls("QBSend").size()) << "the call-back ended the worker after the first command";
    channel.CloseChannel();
}

TEST_F(QbCmdChnlTest, EndWithoutWaitingEmptiesTheQueuesAtOnce)
{
    Scenario("reply * \"pe\" => \"pe:01;\"\n");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Cmd", 0);
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList));
    ASSERT_TRUE(channel.AddSendData(kCommandInkReturn, 5));
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSENDREV, 1, 5000));
    ASSERT_TRUE(channel.AddSendData(kCommandInkReturn, 5));
    // Ending with 0 returns without waiting and empties both queues at once, so the second command
    // is dropped.
    channel.EndBlockingThread(0);
    EXPECT_FALSE(channel.IsRunning());
    EXPECT_EQ(0, channel.SendQueueCount());
    EXPECT_EQ(0, channel.ReceiveQueueCount());
    // A new start joins the old worker first; commands queued meanwhile go.
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList));
    ASSERT_TRUE(channel.AddSendData(kCommandInkReturn, 5));
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSENDREV, 2, 5000));
    channel.EndBlockingThread(1);
}

TEST_F(QbCmdChnlTest, TheOwnerCancelsAWaitingReceive)
{
    SystemCalls().waitDivisor = 1; // the receive would wait 5 s; the reply comes after 3
    Scenario("reply * \"pe\" => after=3000 \"pe:01;\"\n");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl channel(kQbNameKindPrinter, L"Sim Cmd", 0);
    // -16 without an open channel, as for a send.
    EXPECT_EQ(-16, channel.QBReceiveCancel()) << "no channel open";
    ASSERT_EQ(1, channel.StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList));
    ASSERT_TRUE(channel.AddSendData(kCommandInkReturn, 5));
    ASSERT_TRUE(Until(window, [] { return !PrinterSim().Calls("QBSend").empty(); }));
    // Time for the worker to wait in the receive; a cancel that comes before
    // it cancels the receive all the same.
    window.Pump(100);
    EXPECT_EQ(0, channel.QBReceiveCancel());
    ASSERT_TRUE(window.WaitFor(WM_RESULT_QBSENDREV, 1, 10000));
    // The cancel ends the wait early: the reply due at 3000 ms is not read, the result is 0, and
    // the simulated library marks the receive cancelled.
    EXPECT_EQ(0, static_cast<int>(window.Messages()[0].lParam)) << "cancelled: no reply";
    EXPECT_EQ("1", PrinterSim().Calls("QBReceive")[0].Detail("cancelled"));
    channel.EndBlockingThread(1);
}

TEST_F(QbCmdChnlTest, EndKeepsItsBoundWhileTheLibraryHangs)
{
    // The first receive hangs for 3 s; the end waits 300 ms (3000 / 10).
    Scenario("reply * \"pe\" => \"pe:01;\"\ndelay QBReceive 3000 times=1\n");
    CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
    CQbCmdChnl* channel = new CQbCmdChnl(kQbNameKindPrinter, L"Sim Cmd", 0);
    ASSERT_EQ(1, channel->StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList));
    ASSERT_TRUE(channel->AddSendData(kCommandInkReturn, 5));
    // The worker is in the receive (line 5 of the scenario).
    ASSERT_TRUE(Until(window, [] { return PrinterSim().UsesOfLine(5) == 1; }));
    // The end gives up on the held worker and returns while the receive is still delayed, so no
    // receive has been logged yet.
    channel->EndBlockingThread(1);
    EXPECT_TRUE(PrinterSim().Calls("QBReceive").empty()) << "the end did not wait for the hanging receive";
    // The worker was given up: the channel goes while the library still runs.
    delete channel;
    ASSERT_TRUE(Until(
        window, [] { return !PrinterSim().Calls("QBReceive").empty(); }, 10000));
    EXPECT_TRUE(Until(
        window, [] { return !s_driver->LibraryLoaded(); }, 10000))
        << "the given-up worker let the library go once it came back";
    EXPECT_EQ(1u, PrinterSim().Calls("QBReceive").size()) << "a given-up worker reads nothing more";
    EXPECT_TRUE(window.Messages().empty()) << "nor does it report";
}

// A worker given up while the library holds it (a receive that does not come
// back in time) frees what it was sending and receiving when it comes back
// and leaves: the command's copy and the block of a large reply.
TEST_F(QbCmdChnlTest, AGivenUpWorkerFreesItsBuffersWhenItLeaves)
{
    // Each run leaves a worker holding the block of a reply over 64 KiB while its second receive
    // waits 1500 ms, and ends and deletes the channel meanwhile.
    const std::string large(64 * 1024, 'x');
    Scenario("reply * \"pe\" => \"pe:01;" + large + "\"\ndelay QBReceive(2nd) 1500\n");
    auto giveUpOnce = [] {
        CResultWindow window(WM_RESULT_QBSENDREV, WM_RESULT_QBSENDREV);
        CQbCmdChnl* channel = new CQbCmdChnl(kQbNameKindPrinter, L"Sim Given up", 0);
        ASSERT_EQ(1, channel->StartBlockingThread(window.Handle(), kLocalList, sizeof kLocalList));
        PrinterSim().ClearLog();
        ASSERT_TRUE(channel->AddSendData(kCommandInkReturn, 5));
        // The size query came back: the worker holds the reply's block and
        // waits in the second receive.
        ASSERT_TRUE(Until(window, [] { return !PrinterSim().Calls("QBReceive").empty(); }));
        window.Pump(100);
        channel->EndBlockingThread(1);
        delete channel;
        ASSERT_TRUE(Until(
            window, [] { return !s_driver->LibraryLoaded(); }, 10000))
            << "the worker left";
        EXPECT_TRUE(window.Messages().empty());
    };
    // The first run is left out of the measurement; over the four runs after it, heap growth as
    // large as one reply means a block stayed behind.
    giveUpOnce();
    const ProcessFootprint before = ProcessFootprint::Take();
    for (int i = 0; i < 4 && !HasFailure(); ++i)
        giveUpOnce();
    const ProcessFootprint after = ProcessFootprint::Take();
    // Guarded because the sizes are unsigned and the heap may also shrink.
    const SIZE_T grown = after.heapBytes > before.heapBytes ? after.heapBytes - before.heapBytes : 0;
    EXPECT_LT(grown, large.size()) << "left behind: " << grown << " bytes";
}

} // namespace
