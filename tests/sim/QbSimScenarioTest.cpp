/*
 * Table-driven checks of the scenario reader and the call-log reader. ParseBytes turns a range of
 * tokens (quoted strings with escapes, and hex groups) into one byte string. Parse reads a whole
 * scenario text, line by line, into a device ID, channels, status queues per channel id, reply
 * rules and per-function actions, which the accessors then hand back. Any refused line yields an
 * error that begins with "line N:". ParseLogLine splits one logged call into process and thread
 * ids, function, arguments and result.
 */
#include "SimControl.h"
#include "QbSimScenario.h"
#include <gtest/gtest.h>

namespace {

// Builds a token vector from a braced list so each case can write its tokens inline; an empty list
// gives an empty vector, which the "nothing" case relies on.
std::vector<std::string> Tokens(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(QbSimScenario, BytesFromQuotedTextAndHexGroups)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> tokens;
        std::string expected;
    };
    // Expected values holding zero bytes use the length-taking string constructor, since a plain
    // literal would end at the first zero; the quoted header gives 10 bytes and the hex groups
    // 0300, 01, 01, 04 give 5 more, so 15.
    const Case cases[] = {
        {"ST2 header and fields", Tokens({"\"@BDC ST2\\r\\n\"", "0300", "01", "01", "04"}),
         std::string("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15)},
        {"escapes", Tokens({"\"a\\tb\\\\c\\\"d\\0\\x0C\""}), std::string("a\tb\\c\"d\0\x0C", 9)},
        {"upper and lower hex", Tokens({"FFfe", "0c"}), "\xFF\xFE\x0C"},
        {"blank inside quotes", Tokens({"\"MDL:PX 1;\""}), "MDL:PX 1;"},
        {"nothing", Tokens({}), ""},
    };
    for (const Case& c : cases) {
        std::string bytes, error;
        // The whole token range, from 0 to size, is parsed; the error text is streamed so a
        // failing case shows why it was refused.
        EXPECT_TRUE(CQbSimScenario::ParseBytes(c.tokens, 0, c.tokens.size(), bytes, error)) << c.name << ": " << error;
        EXPECT_EQ(c.expected, bytes) << c.name;
    }
}

TEST(QbSimScenario, BadBytesAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> tokens;
    };
    // Each case breaks one rule: a hex group needs an even number of digits, only hex digits, only
    // known escapes, and \x needs two digits.
    const Case cases[] = {
        {"odd hex group", Tokens({"123"})},
        {"not hex", Tokens({"0G"})},
        {"unknown escape", Tokens({"\"\\q\""})},
        {"short \\x", Tokens({"\"\\x4\""})},
    };
    for (const Case& c : cases) {
        std::string bytes, error;
        EXPECT_FALSE(CQbSimScenario::ParseBytes(c.tokens, 0, c.tokens.size(), bytes, error)) << c.name;
        // A refusal must also fill the error text, not only return false.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(QbSimScenario, ReadsEveryDirective)
{
    CQbSimScenario s;
    ASSERT_TRUE(s.Parse("# a printer on USB and network\n"
                        "printer \"Sim A\"\n"
                        "deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC,D4;\"   # trailing comment\n"
                        "channel 0x10000005 0x0007\n"
                        "channel 4 0x8007 9\n"
                        "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n"
                        "status 0x10000005 busy\n"
                        "status 4 none\n"
                        "status 4 error -5\n"
                        "reply * \"ii\" => \"@BDC PS\\r\\n\"\n"
                        "reply 4 \"rs\" => timeout\n"
                        "return QBOpenChannel -7 times=2\n"
                        "return QBGetDeviceID(1st) -4 size=0\n"
                        "raise QBGetStatus(2nd) access times=1\n"
                        "raise QBSend exception 0xE0000042 noncontinuable\n"
                        "delay QBReceive 250\r\n"))
        << s.Error();
    EXPECT_EQ("MFG:Sim;MDL:SM-1;CMD:BDC,D4;", s.DeviceId());
    // The printer directive's name comes back for 1 and an empty string for 0.
    EXPECT_EQ("Sim A", s.RequiredName(1));
    EXPECT_EQ("", s.RequiredName(0));
    // Channels keep file order; only the second channel line has a third number, which lands in
    // reserved.
    ASSERT_EQ(2u, s.Channels().size());
    EXPECT_EQ(0x10000005u, s.Channels()[0].id);
    EXPECT_EQ(0x0007, s.Channels()[0].mode);
    EXPECT_EQ(4u, s.Channels()[1].id);
    EXPECT_EQ(0x8007, s.Channels()[1].mode);
    EXPECT_EQ(9, s.Channels()[1].reserved);

    // Status lines append to a queue per channel id in file order; one line's quoted text and hex
    // groups join into a single Bytes entry, and an id with no status lines gives an empty queue.
    const std::vector<QbSimStatus> usb = s.StatusQueue(0x10000005);
    ASSERT_EQ(2u, usb.size());
    EXPECT_EQ(QbSimStatus::Bytes, usb[0].kind);
    EXPECT_EQ(std::string("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15), usb[0].bytes);
    EXPECT_EQ(QbSimStatus::Busy, usb[1].kind);
    const std::vector<QbSimStatus> net = s.StatusQueue(4);
    ASSERT_EQ(2u, net.size());
    EXPECT_EQ(QbSimStatus::None, net[0].kind);
    EXPECT_EQ(QbSimStatus::Error, net[1].kind);
    EXPECT_EQ(-5, net[1].code);
    EXPECT_TRUE(s.StatusQueue(0x02000001).empty());

    // The rule's quoted bytes begin the sent data here; a rule bound to channel 4 is not found for
    // another channel, while * fits any.
    const QbSimReplyRule* ii = s.FindReply(0x10000005, std::string("ii\x02\x00\x01\x03", 6));
    ASSERT_NE(nullptr, ii);
    EXPECT_EQ("@BDC PS\r\n", ii->reply);
    const QbSimReplyRule* rs = s.FindReply(4, std::string("rs\x01\x00\x01", 5));
    ASSERT_NE(nullptr, rs);
    EXPECT_TRUE(rs->timeout);
    EXPECT_EQ(nullptr, s.FindReply(0x10000005, std::string("rs\x01\x00\x01", 5))) << "rule of another channel";

    // Actions filters by kind, function and stage; an action written without a stage is found here
    // for stage 0 and below for stage 1, while one written with (1st) is found for stage 1 only.
    auto open = s.Actions(QbSimAction::Return, "QBOpenChannel", 0);
    ASSERT_EQ(1u, open.size());
    EXPECT_EQ(-7, open[0]->code);
    EXPECT_EQ(2, open[0]->times);
    // line holds the 1-based scenario line the action came from.
    EXPECT_EQ(12, open[0]->line);
    EXPECT_EQ(1u, s.Actions(QbSimAction::Return, "QBGetDeviceID", 1).size());
    EXPECT_TRUE(s.Actions(QbSimAction::Return, "QBGetDeviceID", 2).empty()) << "first stage only";
    // hasSize is set by size= even when its value is 0.
    EXPECT_TRUE(s.Actions(QbSimAction::Return, "QBGetDeviceID", 1)[0]->hasSize);
    auto raise = s.Actions(QbSimAction::Raise, "QBGetStatus", 2);
    ASSERT_EQ(1u, raise.size());
    EXPECT_TRUE(raise[0]->access);
    auto send = s.Actions(QbSimAction::Raise, "QBSend", 0);
    ASSERT_EQ(1u, send.size());
    EXPECT_EQ(0xE0000042u, send[0]->exceptionCode);
    EXPECT_TRUE(send[0]->noncontinuable);
    auto delay = s.Actions(QbSimAction::Delay, "QBReceive", 1);
    ASSERT_EQ(1u, delay.size());
    EXPECT_EQ(250u, delay[0]->milliseconds);
}

TEST(QbSimScenario, BadLinesNameTheirLine)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"unknown directive", "deviceid \"x\"\nprinters \"A\"\n", "line 2: unknown directive"},
        {"unknown function", "return QBOpen 1\n", "line 1: unknown function"},
        {"stage on a one-call function", "raise QBSend(2nd) access\n", "line 1: QBSend has no stages"},
        {"bad stage", "return QBGetStatus(3rd) 0\n", "line 1: stage"},
        {"reply without arrow", "reply * \"ii\" \"x\"\n", "line 1: reply"},
        {"status error not negative", "status 4 error 3\n", "line 1: error needs a negative code"},
        {"empty status", "status 4 \"\"\n", "line 1: empty status reply"},
        {"channel mode too wide", "channel 4 0x10000\n", "line 1: bad mode"},
        {"unterminated string", "deviceid \"MDL:X;\n", "line 1: unterminated string"},
        {"times zero", "return QBRelease 1 times=0\n", "line 1: unexpected"},
        {"size on raise", "raise QBRelease access size=2\n", "line 1: unexpected"},
        {"raise kind", "raise QBRelease crash\n", "line 1: raise"},
    };
    for (const Case& c : cases) {
        CQbSimScenario s;
        EXPECT_FALSE(s.Parse(c.text)) << c.name;
        // A find result of 0 checks only the prefix, so the message may carry more detail after
        // it.
        EXPECT_EQ(0u, s.Error().find(c.error)) << c.name << ": " << s.Error();
    }
}

TEST(QbSimScenario, ReplyOptions)
{
    CQbSimScenario s;
    // Options sit between => and the reply bytes; error=, index= and bindings= follow snmp.
    ASSERT_TRUE(s.Parse("reply 4 \"ii\" => after=300 times=2 snmp error=2 index=1 bindings=3 \"v\"\n"
                        "reply * \"ex\" => snmp\n"
                        "reply * \"rj\" => times=1 \"rj:BUSY;\"\n"
                        "reply * \"rj\" => \"rj:OK;\"\n"
                        "delay QBGetStatus 100 times=1\n"))
        << s.Error();
    // "xxii" shows the rule's bytes need not start the sent data.
    const QbSimReplyRule* ii = s.FindReply(4, "xxii");
    ASSERT_NE(nullptr, ii);
    EXPECT_EQ(300u, ii->after);
    EXPECT_EQ(2, ii->times);
    EXPECT_TRUE(ii->snmp);
    EXPECT_EQ(2, ii->errorStatus);
    EXPECT_EQ(1, ii->errorIndex);
    EXPECT_EQ(3, ii->bindings);
    EXPECT_EQ("v", ii->reply);
    EXPECT_EQ(1, ii->line);
    // The * rule fits a channel never named in the text; an snmp rule with no bytes gets an empty
    // value and one binding.
    const QbSimReplyRule* ex = s.FindReply(0x10000005, "ex");
    ASSERT_NE(nullptr, ex);
    EXPECT_TRUE(ex->snmp);
    EXPECT_EQ("", ex->reply) << "an empty value";
    EXPECT_EQ(1, ex->bindings);
    // FindReplies returns every fitting rule in file order, so the times=1 rule comes before the
    // unlimited one.
    const std::vector<const QbSimReplyRule*> rj = s.FindReplies(4, "rj");
    ASSERT_EQ(2u, rj.size()) << "every rule that fits, in file order";
    EXPECT_EQ("rj:BUSY;", rj[0]->reply);
    EXPECT_EQ(1, rj[0]->times);
    EXPECT_EQ("rj:OK;", rj[1]->reply);
    auto delay = s.Actions(QbSimAction::Delay, "QBGetStatus", 1);
    ASSERT_EQ(1u, delay.size());
    EXPECT_EQ(1, delay[0]->times);
}

TEST(QbSimScenario, BadReplyOptionsNameTheirLine)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* error;
    };
    // Each case breaks one option rule: snmp options need snmp first, 128 is refused for error=,
    // after= must not be negative, times= must not be 0, options need bytes or timeout after them,
    // and snmp rules cannot time out.
    const Case cases[] = {
        {"snmp option without snmp", "reply * \"ii\" => error=2 \"x\"\n", "line 1: bad snmp option"},
        {"error too big", "reply * \"ii\" => snmp error=128 \"x\"\n", "line 1: bad snmp option"},
        {"negative after", "reply * \"ii\" => after=-1 \"x\"\n", "line 1: bad after"},
        {"times zero", "reply * \"ii\" => times=0 \"x\"\n", "line 1: bad times"},
        {"options without bytes", "reply * \"ii\" => after=5\n", "line 1: reply bytes missing"},
        {"snmp timeout", "reply * \"ii\" => snmp timeout\n", "line 1: snmp replies cannot time out"},
    };
    for (const Case& c : cases) {
        CQbSimScenario s;
        EXPECT_FALSE(s.Parse(c.text)) << c.name;
        EXPECT_EQ(0u, s.Error().find(c.error)) << c.name << ": " << s.Error();
    }
}

// HasDeviceId tells an absent deviceid directive from one with no value.
TEST(QbSimScenario, EmptyTextIsAPrinterWithNothing)
{
    CQbSimScenario s;
    ASSERT_TRUE(s.Parse(""));
    EXPECT_FALSE(s.HasDeviceId());
    EXPECT_TRUE(s.Channels().empty());
    ASSERT_TRUE(s.Parse("deviceid\n"));
    EXPECT_TRUE(s.HasDeviceId()) << "an empty device ID is still one";
    EXPECT_EQ("", s.DeviceId());
}

TEST(QbSimControl, LogLinesParse)
{
    struct Case
    {
        const char* name;
        const char* line;
        const char* function;
        const char* result;
    };
    // A log line is process id, thread id, function, key=value arguments, "->", then the result
    // and any key=value details; a quoted value may hold blanks and \x22 escapes.
    const Case cases[] = {
        {"no arguments", "12 34 QBInitialize -> 0", "QBInitialize", "0"},
        {"name with blank", "12 34 QBGetDeviceID kind=1 name=\"Sim A\\x22\" buffer=null size=0 -> -4 size=27",
         "QBGetDeviceID", "-4"},
        {"raise", "12 34 QBGetStatus handle=1 buffer=null size=0 -> raise access", "QBGetStatus", "raise"},
    };
    for (const Case& c : cases) {
        QbSimCall call;
        ASSERT_TRUE(CSimControl::ParseLogLine(c.line, call)) << c.name;
        EXPECT_EQ(12u, call.pid) << c.name;
        EXPECT_EQ(34u, call.tid) << c.name;
        EXPECT_EQ(c.function, call.function) << c.name;
        EXPECT_EQ(c.result, call.result) << c.name;
    }
    QbSimCall call;
    ASSERT_TRUE(CSimControl::ParseLogLine(cases[1].line, call));
    // Arg gives the unescaped value, with \x22 turned into a quote; Detail reads a key=value after
    // the result, and Result converts the result text to a number.
    EXPECT_EQ("Sim A\"", call.Arg("name"));
    EXPECT_EQ("27", call.Detail("size"));
    EXPECT_EQ(-4, call.Result());
    // A line without "->" and a result is refused.
    EXPECT_FALSE(CSimControl::ParseLogLine("12 34 QBInitialize", call));
}

} // namespace
