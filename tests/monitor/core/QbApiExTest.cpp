// Remote commands and the SNMP tunnel: the packet builders as tables of byte
// strings (the worked examples among them), then sends and replies through
// the real binding against the simulated printer, local and network, with
// replies that are late, missing, malformed or hostile.
#include "QbCmdChnl.h"
#include "GuardedReply.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Channel numbers matching the three channel lines of kChannels: the replacement reset goes out
// bare on kUsb, is refused on kOtherLocal, and goes through the tunnel on kNet once the tunnel is
// known.
const DWORD kUsb = 0x10000005;
const DWORD kNet = 4;
const DWORD kOtherLocal = 0x10010003;

// Gives the string's bytes as they are, embedded zero bytes included, which the Hex strings carry;
// the pointer is valid only while the string lives unchanged.
const BYTE* Data(const std::string& bytes)
{
    return reinterpret_cast<const BYTE*>(bytes.data());
}

// The fixed part of every tunnel packet: version, community "zokmar",
// GetRequest-PDU header (its length at the end: fill it in), request id 1,
// error status and index 0.
const std::string kCommunity = Hex("04 06 7A6F6B6D6172");
const std::string kIds = Hex("020101 020100 020100");
// 1.3.6.1.4.1, the default enterprise number (11101: D6 5D).
const std::string kPrivate = Hex("2B 06 01 04 01 D6 5D");

// ---------------------------------------------------------------------------
// Packets

TEST(RemoteCommandPackets, FixedCommandsAndInkInfo)
{
    // The fixed commands are compared as lowercase hex over their exact lengths, 10 bytes for the
    // replacement reset and 5 for the others; these are the lengths the later tests pass when they
    // send or wrap them.
    EXPECT_EQ("65780600000000001900", HexOf(kCommandZunaReset, 10));
    EXPECT_EQ("7374010001", HexOf(kCommandStatusProbe, 5));
    EXPECT_EQ("7065010001", HexOf(kCommandInkReturn, 5));
    EXPECT_EQ("706a010001", HexOf(kCommandDischargePaper, 5));
    EXPECT_EQ("7273010001", HexOf(kCommandReset, 5));
    struct Case
    {
        const char* name;
        int slot;
        int length;
        const char* bytes;
    };
    // Valid slots are 0 to 3 and the last byte carries the slot plus one (slot 2 gives 03); a slot
    // outside that range builds nothing and returns 0, so the hex over zero bytes is empty.
    const Case cases[] = {
        {"first slot", 0, 6, "696902000101"},
        {"slot index 2", 2, 6, "696902000103"},
        {"last slot", 3, 6, "696902000104"},
        {"below", -1, 0, ""},
        {"above", 4, 0, ""},
    };
    for (const Case& c : cases) {
        BYTE out[6] = {};
        EXPECT_EQ(c.length, BuildInkInfoCommand(c.slot, out)) << c.name;
        EXPECT_EQ(c.bytes, HexOf(out, c.length)) << c.name;
    }
}

TEST(RemoteCommandPackets, TunnelEscaping)
{
    struct Case
    {
        const char* name;
        std::string in;
        std::string out;
    };
    // Bytes below 0x80 are copied; each byte from 0x80 up becomes 0x81 followed by the byte less
    // 0x80, so 0x85 gives 81 05 and 0xFF gives 81 7F, and the output can reach twice the input.
    const Case cases[] = {
        {"below 0x80 as it is", Hex("00 01 7F"), Hex("00 01 7F")},
        {"0x80 and above in two bytes", Hex("80 85 FF"), Hex("8100 8105 817F")},
        {"mixed", Hex("72 85 00"), Hex("72 8105 00")},
    };
    for (const Case& c : cases) {
        BYTE out[16] = {};
        const int count = EscapeTunnelBytes(Data(c.in), static_cast<int>(c.in.size()), out, sizeof out);
        EXPECT_EQ(HexOf(c.out), HexOf(out, count)) << c.name;
    }
    // Input 01 80 needs three output bytes (01, 81 00) but the stated room is two, so the call
    // returns -1 rather than a count, though the array itself holds three.
    BYTE small[3];
    EXPECT_EQ(-1, EscapeTunnelBytes(Data(Hex("01 80")), 2, small, 2)) << "does not fit";
}

struct PacketCase
{
    const char* name;
    std::string command;
    std::string expected;
};

TEST(RemoteCommandPackets, TunnelPacketsOfTheCommands)
{
    const std::string tunnelArcs = Hex("01 02 02 2C 01 01 02 01");
    // Builds the expected packet from the inside out, each length a single byte taken from the
    // part it covers. For the 6-byte ii command: identifier 7 + 8 + 6 = 21 (0x15), binding 2 + 21
    // + 2 = 25, list 27, PDU 9 + 2 + 27 = 38 (0x26), message 3 + 8 + 2 + 38 = 51 (0x33), packet
    // 53.
    auto tunnel = [&](const std::string& command) {
        const std::string oid = kPrivate + tunnelArcs + command;
        const std::string binding = Hex("06") + static_cast<char>(oid.size()) + oid + Hex("0500");
        const std::string list = Hex("30") + static_cast<char>(binding.size()) + binding;
        const std::string pdu = kIds + Hex("30") + static_cast<char>(list.size()) + list;
        const std::string message = Hex("020100") + kCommunity + Hex("A0") + static_cast<char>(pdu.size()) + pdu;
        return Hex("30") + static_cast<char>(message.size()) + message;
    };
    const PacketCase cases[] = {
        {"ii for slot index 2", Hex("696902000103"), tunnel(Hex("696902000103"))},
        {"ex", Hex("65780600000000001900"), tunnel(Hex("65780600000000001900"))},
        {"st", Hex("7374010001"), tunnel(Hex("7374010001"))},
    };
    for (const PacketCase& c : cases) {
        BYTE out[kRemotePacketSize];
        const int length = CQbApiEx2::MakeSnmpPacket(Data(c.command), static_cast<int>(c.command.size()), out);
        // The wrapping adds a fixed 47 bytes as long as every length fits in one byte, so ii gives
        // 53, ex 57 and st 52.
        EXPECT_EQ(static_cast<int>(c.command.size()) + 47, length) << c.name;
        EXPECT_EQ(HexOf(c.expected), HexOf(out, length)) << c.name;
        // The whole kRemotePacketSize buffer is written, zeros after the packet, so the
        // uninitialised out array is checked in full.
        EXPECT_EQ(std::string(kRemotePacketSize - length, '\0'),
                  std::string(reinterpret_cast<const char*>(out) + length, kRemotePacketSize - length))
            << c.name << ": the rest zero-filled";
    }
    // The worked example: 53 bytes, message length 0x33.
    BYTE out[kRemotePacketSize];
    ASSERT_EQ(53, CQbApiEx2::MakeSnmpPacket(Data(Hex("696902000103")), 6, out));
    EXPECT_EQ(0x30, out[0]);
    EXPECT_EQ(0x33, out[1]);
}

TEST(RemoteCommandPackets, EnterpriseNumbersOfOtherLengthsShiftTheLayout)
{
    struct Case
    {
        const char* name;
        DWORD enterprise;
        std::string arc;
    };
    // Enterprise numbers are written base 128 with the high bit set on all but the last byte: 200
    // = 1*128 + 72 gives 81 48, and 20000 = 1*16384 + 28*128 + 32 gives 81 9C 20. The shift is
    // counted from the default's two bytes, so a one-byte arc moves every length down by one.
    const Case cases[] = {
        {"one byte", 5, Hex("05")},
        {"two bytes", 200, Hex("81 48")},
        {"three bytes", 20000, Hex("81 9C 20")},
    };
    const std::string ii = Hex("696902000103");
    for (const Case& c : cases) {
        const SnmpTunnelSettings settings = {"public", c.enterprise};
        BYTE out[kRemotePacketSize];
        const int length = CQbApiEx2::MakeSnmpPacket(Data(ii), 6, out, settings);
        const int shift = static_cast<int>(c.arc.size()) - 2;
        EXPECT_EQ(53 + shift, length) << c.name;
        // Offsets of the example: out[14] is the PDU length after the 2-byte header, 3-byte
        // version, 8-byte community and A0; out[29] is the identifier length after the 9 bytes of
        // ids and three headers; the arc starts at 35, after 06 and the five bytes 2B 06 01 04 01.
        EXPECT_EQ(0x33 + shift, out[1]) << c.name << ": message length";
        EXPECT_EQ(0x26 + shift, out[14]) << c.name << ": PDU length";
        EXPECT_EQ(0x15 + shift, out[29]) << c.name << ": object identifier length";
        // "public" has as many bytes as the default community, so only the arc moves the lengths;
        // the community value starts at out[7].
        EXPECT_EQ("public", std::string(reinterpret_cast<const char*>(out) + 7, 6)) << c.name;
        EXPECT_EQ(HexOf(c.arc), HexOf(out + 35, static_cast<int>(c.arc.size()))) << c.name;
        // Whatever the arc's length, the packet ends with the command and the empty value 05 00.
        EXPECT_EQ(HexOf(ii + Hex("0500")), HexOf(out + length - 8, 8)) << c.name;
    }
}

TEST(RemoteCommandPackets, ResetJobInThreeForms)
{
    // Job 0x85, type 1, a name of three letters: the low job-id byte escapes to 81 05.
    const std::string name = "abc";
    const std::string plain = Hex("72 6A 09 00 00 01 85 00 00 00") + name;
    const std::string escaped = Hex("72 6A 09 00 00 01 8105 00 00 00") + name;
    BYTE out[kRemotePacketSize];
    int length = -1;

    // The local form is the 10 header bytes plus the name, unescaped: 10 + 3 = 13, returned and
    // also written to length.
    EXPECT_EQ(13, CQbApiEx2::BuildLocalRJcommand(0x85, 1, Data(name), 3, out, &length));
    EXPECT_EQ(13, length);
    EXPECT_EQ(HexOf(plain), HexOf(out, length));

    // The tunnel form wraps the escaped command, 14 bytes with 81 05 for the job byte, so 14 + 47
    // = 61; its last 16 bytes, from out + 45, are that command and 05 00.
    EXPECT_EQ(61, CQbApiEx2::BuildNetWkRJcommandMibD4(0x85, 1, Data(name), 3, out, &length));
    EXPECT_EQ(61, length);
    EXPECT_EQ(0x3B, out[1]) << "message length m + 45 with m = 14";
    EXPECT_EQ(HexOf(escaped + Hex("0500")), HexOf(out + 45, 16));

    // The plain network form puts the escaped command in an identifier of its own after other arcs
    // and four more bytes: identifier 7 + 7 + 4 + 14 = 32 (0x20), binding 36, list 38, PDU 49
    // (0x31), message 62 (0x3E), packet 64.
    EXPECT_EQ(64, CQbApiEx2::BuildNetWkRJcommand(0x85, 1, Data(name), 3, out, &length));
    EXPECT_EQ(64, length);
    const std::string oid = kPrivate + Hex("01 02 02 28 01 01 02") + Hex("10 08 00 0D") + escaped;
    const std::string expected =
        Hex("30 3E 020100") + kCommunity + Hex("A0 31") + kIds + Hex("30 26 30 24 06 20") + oid + Hex("0500");
    EXPECT_EQ(HexOf(expected), HexOf(out, length));
}

TEST(RemoteCommandPackets, ResetJobLimits)
{
    const std::string longName(33, 'n');
    BYTE out[kRemotePacketSize];
    int length = -1;
    struct Case
    {
        const char* name;
        int k;
        int local;
        int tunnel;
        int plainNet;
    };
    // k is the name length. With job 7, which needs no escape, the local form is 10 + k, the
    // tunnel form 57 + k and the plain network form 60 + k; a length of 33 or a negative one is
    // refused with 0 by all three.
    const Case cases[] = {
        {"empty name", 0, 10, 57, 60},
        {"32 bytes, the longest", 32, 42, 89, 92},
        {"33 bytes refused", 33, 0, 0, 0},
        {"negative refused", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.local, CQbApiEx2::BuildLocalRJcommand(7, 1, Data(longName), c.k, out, &length)) << c.name;
        EXPECT_EQ(c.local, length) << c.name;
        EXPECT_EQ(c.tunnel, CQbApiEx2::BuildNetWkRJcommandMibD4(7, 1, Data(longName), c.k, out, &length)) << c.name;
        EXPECT_EQ(c.plainNet, CQbApiEx2::BuildNetWkRJcommand(7, 1, Data(longName), c.k, out, &length)) << c.name;
        EXPECT_EQ(c.plainNet, length) << c.name;
    }
    length = -1;
    // Without a buffer the plain network builder returns 0 and still writes 0 to length.
    EXPECT_EQ(0, CQbApiEx2::BuildNetWkRJcommand(7, 1, Data(longName), 3, nullptr, &length)) << "no buffer";
    EXPECT_EQ(0, length);
    // A job id and type all 0x80 and above: every such byte escaped, the
    // message length still one short-form byte.
    const std::string high(32, '\xFF');
    // Four job-id bytes, the type and all 32 name bytes are 0x80 or above and each gains a byte:
    // 10 + 5 + 64 = 79 command bytes, packet 79 + 47 = 126, message 124 (0x7C), still below the
    // 128 that one length byte cannot hold.
    EXPECT_EQ(47 + 10 + 5 + 32 * 2,
              CQbApiEx2::BuildNetWkRJcommandMibD4(0x80808080, 0x90, Data(high), 32, out, &length));
    EXPECT_EQ(0x7C, out[1]);
}

TEST(RemoteCommandPackets, CommandsTooLongForShortLengthsAreRefused)
{
    const std::string bytes(83, 'x');
    BYTE out[kRemotePacketSize];
    // 82 command bytes make a message of 82 + 45 = 127, the largest one length byte holds; 83
    // would need 128 and is refused with 0, and the refused call leaves the whole buffer zero, the
    // earlier packet included.
    EXPECT_EQ(82 + 47, CQbApiEx2::MakeSnmpPacket(Data(bytes), 82, out)) << "message length 127";
    EXPECT_EQ(0x7F, out[1]);
    EXPECT_EQ(0, CQbApiEx2::MakeSnmpPacket(Data(bytes), 83, out));
    EXPECT_EQ(std::string(kRemotePacketSize, '\0'), std::string(reinterpret_cast<const char*>(out), kRemotePacketSize));
}

// ---------------------------------------------------------------------------
// Sends and replies against the simulated printer

struct QbApiExTestTag
{
    static const wchar_t* Variant() { return L"QbApiEx"; }
    // A divisor of 1 keeps the receive time-outs at the full 5000 ms locally and 2000 ms on the
    // network channel, as the cases below read back; one test sets 10 through SystemCalls instead.
    static const DWORD kWaitDivisor = 1;
};

// Any name is accepted: each case may use a printer name of its own, since
// the binding keeps one device ID per name.
const char kChannels[] = "channel 0x10000005 0x0007\nchannel 4 0x8007\nchannel 0x10010003 0x0007\n";

class QbApiExTest : public CQbTimedDriverSuite<QbApiExTestTag>
{
protected:
    // Every scenario starts with a device ID listing D4 and the three channels, so the cases add
    // only their reply rules and directives.
    static void Scenario(const std::string& lines)
    {
        ASSERT_TRUE(
            PrinterSim().StartScenario(std::string("deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC,D4;\"\n") + kChannels + lines));
    }
    // A command channel (no worker) with the channel open.
    static std::unique_ptr<CQbCmdChnl> Open(DWORD channel, LPCWSTR name = L"Sim Ex")
    {
        std::unique_ptr<CQbCmdChnl> c(new CQbCmdChnl(kQbNameKindPrinter, name, channel));
        EXPECT_GT(c->OpenChannel(), 0);
        return c;
    }
    struct Sent
    {
        int result;
        std::string reply;
        bool terminated;
    };
    static Sent Send(CQbCmdChnl& c, const std::string& bytes)
    {
        // reply starts as a non-null value that is no real block, so each case relies on
        // CommonQBSend writing the pointer, null or a new block, on every path it takes.
        BYTE* reply = reinterpret_cast<BYTE*>(1);
        const int result = c.CommonQBSend(Data(bytes), static_cast<int>(bytes.size()), &reply);
        Sent sent = {result, std::string(), true};
        if (reply) {
            sent.reply.assign(reinterpret_cast<const char*>(reply), result > 0 ? result : 0);
            // A block with result 0 or below counts as unterminated, so a case expecting result 0
            // and terminated also expects no block at all; with a positive result the byte after
            // the reply must be zero.
            sent.terminated = result > 0 && reply[result] == 0;
            delete[] reply;
        }
        return sent;
    }
    static std::string Tunnel(const std::string& command)
    {
        BYTE packet[kRemotePacketSize];
        const int length = CQbApiEx2::MakeSnmpPacket(Data(command), static_cast<int>(command.size()), packet);
        return std::string(reinterpret_cast<const char*>(packet), length);
    }
};

// The ink-info command for slot index 2, matched by the reply rules as "ii".
const std::string kIi = Hex("696902000103");

TEST_F(QbApiExTest, NothingIsSentWithoutAnOpenChannel)
{
    Scenario("");
    CQbCmdChnl c(kQbNameKindPrinter, L"Sim Ex", kUsb);
    // Without an open channel both calls return -16 before anything reaches the library, and the
    // reset leaves reply null.
    EXPECT_EQ(-16, Send(c, kIi).result);
    BYTE* reply = nullptr;
    EXPECT_EQ(-16, c.GetZunaReplacementReset(&reply));
    EXPECT_EQ(nullptr, reply);
    EXPECT_TRUE(PrinterSim().Calls("QBSend").empty());
}

struct LocalCase
{
    const char* name;
    const char* lines;
    int result;
    std::string reply;
};

TEST_F(QbApiExTest, LocalRepliesInTwoCalls)
{
    // The binding receives twice: first with a null buffer for the size, then into a zeroed block.
    // Failures of the send or of either receive pass through as the result, except -10 in the
    // second call, which counts as no reply; otherwise the result is the reply's length, 15 for
    // the first case.
    const LocalCase cases[] = {
        {"reply", "reply * \"ii\" => \"@BDC PS\\r\\nii:01;\"\n", 15, "@BDC PS\r\nii:01;"},
        {"no reply", "reply * \"ii\" => timeout\n", 0, ""},
        {"no rule", "", 0, ""},
        {"receive fails at once", "reply * \"ii\" => \"x\"\nreturn QBReceive(1st) -7\n", -7, ""},
        {"receive fails with the buffer", "reply * \"ii\" => \"x\"\nreturn QBReceive(2nd) -8\n", -8, ""},
        {"nothing in the second call", "reply * \"ii\" => \"xy\"\nreturn QBReceive(2nd) -10\n", 0, ""},
        {"send fails", "reply * \"ii\" => \"x\"\nreturn QBSend -9\n", -9, ""},
        {"a longer size written back is clamped", "reply * \"ii\" => \"abc\"\nreturn QBReceive(2nd) 3 size=5000\n", 3,
         std::string(3, '\0')},
        {"an empty reply", "return QBReceive(1st) 0 size=0\n", 0, ""},
    };
    for (const LocalCase& c : cases) {
        Scenario(c.lines);
        std::unique_ptr<CQbCmdChnl> channel = Open(kUsb);
        const Sent sent = Send(*channel, kIi);
        EXPECT_EQ(c.result, sent.result) << c.name;
        EXPECT_EQ(c.reply, sent.reply) << c.name;
        EXPECT_TRUE(sent.terminated) << c.name << ": a zero byte follows the reply";
        const std::vector<QbSimCall> receives = PrinterSim().Calls("QBReceive");
        if (!receives.empty()) {
            // The first receive is the size query; its time-out is the local 5000 ms at divisor 1.
            EXPECT_EQ("5000", receives[0].Arg("timeout")) << c.name;
        }
        if (c.result == -9) {
            EXPECT_TRUE(receives.empty()) << c.name << ": nothing read after a failed send";
        }
        for (const QbSimCall& r : receives) {
            if (r.Arg("buffer") != "null") {
                EXPECT_EQ("zeroed", r.Arg("buffer")) << c.name;
            }
        }
    }
}

TEST_F(QbApiExTest, ReplyTimeOutsFollowTheTimingSetting)
{
    // At divisor 10 the time-outs become 5000 / 10 = 500 ms locally and 2000 / 10 = 200 ms on the
    // network, both shorter than the 1500 ms the replies wait.
    SystemCalls().waitDivisor = 10;
    Scenario("reply 0x10000005 \"ii\" => after=1500 \"late\"\n"
             "reply 4 \"ii\" => after=1500 snmp 00 \"late\"\n");
    std::unique_ptr<CQbCmdChnl> usb = Open(kUsb);
    EXPECT_EQ(0, Send(*usb, kIi).result) << "the reply comes after the receive gave up";
    EXPECT_EQ("500", PrinterSim().Calls("QBReceive")[0].Arg("timeout"));
    usb->CloseChannel();
    // Cleared so that the first QBReceive read below belongs to the network channel.
    PrinterSim().ClearLog();
    std::unique_ptr<CQbCmdChnl> net = Open(kNet);
    EXPECT_EQ(0, Send(*net, Tunnel(kIi)).result);
    EXPECT_EQ("200", PrinterSim().Calls("QBReceive")[0].Arg("timeout"));
}

struct SnmpCase
{
    const char* name;
    const char* rule; // the reply rule for "ii" on the network channel
    int result;
    std::string reply;
};

TEST_F(QbApiExTest, NetworkRepliesAreReadAsSnmp)
{
    // A binding with only its name, a primitive binding, and garbage, as raw replies.
    const SnmpCase cases[] = {
        {"value without its first byte", "snmp 00 \"ii:01;\"", 6, "ii:01;"},
        {"two-byte value", "snmp 05 41", 1, "A"},
        {"one-byte value", "snmp 00", 0, ""},
        {"empty value", "snmp", 0, ""},
        {"error status", "snmp error=2 00 \"ii:01;\"", 0, ""},
        {"error index", "snmp index=1 00 \"ii:01;\"", 0, ""},
        {"two bindings", "snmp bindings=2 00 \"ii:01;\"", 0, ""},
        {"no binding", "snmp bindings=0 00 \"ii:01;\"", 0, ""},
        {"binding without children", "30 1A 020100 04067A6F6B6D6172 A2 0D 020101 020100 020100 30 02 30 00", 0, ""},
        {"binding with only its name", "30 1D 020100 04067A6F6B6D6172 A2 10 020101 020100 020100 30 05 30 03 060101", 0,
         ""},
        {"primitive binding", "30 1D 020100 04067A6F6B6D6172 A2 10 020101 020100 020100 30 05 04 03 000102", 0, ""},
        {"not SNMP", "\"@BDC PS\\r\\nii:01;\"", 0, ""},
        {"indefinite length", "30 80 020100 0000", 0, ""},
        {"length near 4 GB", "30 84 FFFFFFFF 020100", 0, ""},
        {"no reply", "timeout", 0, ""},
    };
    // The result is the length of the single binding's value less its first byte: 00 then "ii:01;"
    // is 7 bytes and gives 6, 05 41 gives 1. A non-zero error status or index, a binding count
    // other than one, a malformed binding or no reply gives 0 and an empty string.
    for (const SnmpCase& c : cases) {
        Scenario(std::string("reply 4 \"ii\" => ") + c.rule + "\n");
        std::unique_ptr<CQbCmdChnl> channel = Open(kNet);
        const Sent sent = Send(*channel, Tunnel(kIi));
        EXPECT_EQ(c.result, sent.result) << c.name;
        EXPECT_EQ(c.reply, sent.reply) << c.name;
        EXPECT_TRUE(sent.terminated) << c.name;
        const std::vector<QbSimCall> receives = PrinterSim().Calls("QBReceive");
        ASSERT_FALSE(receives.empty()) << c.name;
        // On the network channel the first receive waits 2000 ms at divisor 1, whatever comes
        // back.
        EXPECT_EQ("2000", receives[0].Arg("timeout")) << c.name;
    }
}

TEST_F(QbApiExTest, UnwrappedCommandOnTheNetworkChannelGetsNoReply)
{
    // The network channel's replies are read as SNMP also for commands sent
    // without the tunnel; the simulated printer's SNMP agent ignores them,
    // and a printer that answered with plain bytes would not be understood.
    const char* const rules[] = {"snmp 00 \"pj:01;\"", "\"pj:01;\""};
    for (const char* rule : rules) {
        Scenario(std::string("reply 4 \"pj\" => ") + rule + "\n");
        std::unique_ptr<CQbCmdChnl> channel = Open(kNet);
        const Sent sent = Send(*channel, std::string(reinterpret_cast<const char*>(kCommandDischargePaper), 5));
        EXPECT_EQ(0, sent.result) << rule;
        EXPECT_EQ("", sent.reply) << rule;
    }
    Scenario("reply 4 \"pj\" => snmp 00 \"pj:01;\"\n");
    std::unique_ptr<CQbCmdChnl> channel = Open(kNet);
    Send(*channel, std::string(reinterpret_cast<const char*>(kCommandDischargePaper), 5));
    EXPECT_EQ("ignored", PrinterSim().Calls("QBSend").back().Detail("reply"));
}

struct ServerCase
{
    const char* name;
    const char* deviceId;
    const char* probeRule;
    DWORD channel;
    int result;
    int type;
};

TEST_F(QbApiExTest, PrintServerDetection)
{
    // CheckPrintServer returns the type it sets: 1 when CMD lists D4 before a closing ; on the
    // network channel and the st probe gets a value longer than its first byte, 0 when the probe
    // gets none, and -1 without D4, without CMD or its ;, or off the network channel. Before the
    // check the type reads -1.
    const ServerCase cases[] = {
        {"D4 among the command sets, probe answered", "MDL:SM-1;CMD:BDC,D4,ESCP;", "snmp 00 \"st:01;\"", kNet, 1, 1},
        {"D4, probe unanswered", "MDL:SM-1;CMD:D4;", "timeout", kNet, 0, 0},
        {"D4, probe answered with one byte", "MDL:SM-1;CMD:D4;", "snmp 00", kNet, 0, 0},
        {"CMD without a following ;", "MDL:SM-1;CMD:D4", "snmp 00 \"st\"", kNet, -1, -1},
        {"no CMD", "MDL:SM-1;", "snmp 00 \"st\"", kNet, -1, -1},
        {"no D4", "MDL:SM-1;CMD:BDC,ESCP;", "snmp 00 \"st\"", kNet, -1, -1},
        {"not the network channel", "MDL:SM-1;CMD:D4;", "snmp 00 \"st\"", kUsb, -1, -1},
    };
    int n = 0;
    for (const ServerCase& c : cases) {
        ASSERT_TRUE(PrinterSim().SetScenario(std::string("deviceid \"") + c.deviceId + "\"\n" + kChannels +
                                             "reply 4 \"st\" => " + c.probeRule + "\n"));
        // Each case its own name: the binding keeps one device ID per name.
        const std::wstring name = L"Sim Server " + std::to_wstring(++n);
        std::unique_ptr<CQbCmdChnl> channel = Open(c.channel, name.c_str());
        EXPECT_EQ(-1, channel->GetPrintServerType()) << c.name;
        EXPECT_EQ(c.result, channel->CheckPrintServer()) << c.name;
        EXPECT_EQ(c.type, channel->GetPrintServerType()) << c.name;
    }
}

TEST_F(QbApiExTest, ReplacementResetByChannel)
{
    // ex is answered on every channel and st only on the network one, so the network reset can
    // succeed once CheckPrintServer has found the tunnel.
    Scenario("reply 4 \"ex\" => snmp 00 \"ex:OK;\"\nreply * \"ex\" => \"ex:OK;\"\nreply 4 \"st\" => snmp 00 \"st\"\n");
    BYTE* reply = nullptr;
    {
        std::unique_ptr<CQbCmdChnl> usb = Open(kUsb);
        // 6 is the length of "ex:OK;"; locally the ten bytes go out as they are.
        EXPECT_EQ(6, usb->GetZunaReplacementReset(&reply)) << "local ex on 0x10000005";
        delete[] reply;
        EXPECT_EQ(HexOf(kCommandZunaReset, 10), PrinterSim().Calls("QBSend").back().Arg("data"));
    }
    {
        std::unique_ptr<CQbCmdChnl> other = Open(kOtherLocal);
        PrinterSim().ClearLog();
        EXPECT_EQ(-1, other->GetZunaReplacementReset(&reply)) << "another local channel";
        EXPECT_EQ(nullptr, reply);
        EXPECT_TRUE(PrinterSim().Calls("QBSend").empty());
    }
    {
        std::unique_ptr<CQbCmdChnl> net = Open(kNet, L"Sim Reset Net");
        PrinterSim().ClearLog();
        // Before CheckPrintServer the network type is -1 and the reset is refused with nothing
        // sent; after it returns 1 the same call sends the ten bytes wrapped as MakeSnmpPacket
        // wraps them.
        EXPECT_EQ(-1, net->GetZunaReplacementReset(&reply)) << "network channel, tunnel not known";
        EXPECT_TRUE(PrinterSim().Calls("QBSend").empty());
        ASSERT_EQ(1, net->CheckPrintServer());
        EXPECT_EQ(6, net->GetZunaReplacementReset(&reply)) << "through the tunnel";
        delete[] reply;
        EXPECT_EQ(HexOf(Tunnel(std::string(reinterpret_cast<const char*>(kCommandZunaReset), 10))),
                  PrinterSim().Calls("QBSend").back().Arg("data"));
    }
}

TEST_F(QbApiExTest, TracedSendAndSnmpReply)
{
    CTraceCapture capture(L"QbApiExTrace");
    Scenario("reply 4 \"ii\" => snmp error=2 00\n");
    std::unique_ptr<CQbCmdChnl> channel = Open(kNet);
    Send(*channel, Tunnel(kIi));
    // 53 is the tunnel packet of the 6-byte ii command; -4 is the size query's answer, the value
    // QbApiTest names kQbBufferNeeded; the reply's error status 2 is traced with index 0.
    EXPECT_EQ(1u, capture.LinesWith(L"QBSend : before").size());
    EXPECT_EQ(1u, capture.LinesWith(L"Result : 53").size());
    EXPECT_EQ(1u, capture.LinesWith(L"QBReceive(1st) : iResult = -4").size());
    EXPECT_EQ(1u, capture.LinesWith(L"< REAL DATA >").size());
    EXPECT_EQ(1u, capture.LinesWith(L"Packet error : error status = 2, error index = 0").size());
}

} // namespace
