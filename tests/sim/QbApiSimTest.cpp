// The stand-in communication library, used as the monitor uses it: loaded by
// file name, its functions found by name, driven by a scenario file in the
// Wine prefix, checked through its call log.
#include "QbSimApi.h"
#include "SimControls.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <thread>

namespace {

// Every function the library exports by name; the build test expects each one in every build
// except the one named as missing for that build.
const char* const g_allFunctions[] = {
    "QBInitialize",   "QBRelease",   "QBGetDeviceID", "QBGetAvailableChannel", "QBOpenChannel",
    "QBCloseChannel", "QBSetOption", "QBGetOption",   "QBReceiveCancel",       "QBGetStatus",
    "QBReceive",      "QBSend",      "QBGetEnvInfo",
};

// Calls of kind 1 pass this printer name, and the scenarios that name "Sim A" answer only to it.
const char g_printer[] = "Sim A";
// Channel ids as the scenarios list them; Open passes them unchanged, and the expected list bytes
// and log details echo them.
const DWORD g_usb = 0x10000005;
const DWORD g_net = 4;

// Turns bytes into a std::string so that EXPECT_EQ can compare them with text and print them when
// they differ.
std::string Bytes(const std::vector<BYTE>& v)
{
    return std::string(v.begin(), v.end());
}

// The two-call size protocol as the monitor runs it; the bytes read, and the
// results of both calls.
template <class Call>
int TwoCalls(Call call, std::vector<BYTE>& bytes, int* first = nullptr)
{
    // The first call passes a null buffer, so the library only reports the size. A result of -4
    // means the size was written and a second call with a buffer follows; any other result, or a
    // negative size, is returned as it is with bytes left empty.
    bytes.clear();
    int size = 0;
    int r = call(nullptr, &size);
    // first lets a test check the result of the size query apart from the final result.
    if (first)
        *first = r;
    if (r != -4 || size < 0)
        return r;
    // The buffer is one zeroed byte longer than announced, so a write past the size shows up as a
    // nonzero last byte; a size of 15 gives 16 bytes and buffer[15] is the byte checked.
    std::vector<BYTE> buffer(size + 1, 0);
    r = call(buffer.data(), &size);
    // Bytes are kept only for a non-negative result; a failed second call leaves bytes empty.
    if (r >= 0) {
        EXPECT_EQ(0, buffer[size]) << "the library wrote past the size it announced";
        // size now holds what the second call wrote back, and only that many bytes are copied.
        bytes.assign(buffer.begin(), buffer.begin() + size);
    }
    return r;
}

// Keeps the trailing backslash so a file name can be appended directly; a path with no backslash
// gives an empty folder.
std::string BinFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Runs qbsimcall with the arguments; its output, "" when it could not run.
std::string RunSecondProcess(const std::string& arguments)
{
    // Inheritable handles, so the child can receive the pipe's write end as its output.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0))
        return "";
    // Only the write end goes to the child; the read end stays in this process alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string command = "\"" + BinFolder() + "qbsimcall.exe\" " + arguments;
    // The command line is "<folder>qbsimcall.exe" in quotes followed by the arguments, and the
    // child inherits handles (TRUE) so that it gets the pipe.
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // Closing this process's copy of the write end leaves the child's copy as the only one, so
    // ReadFile reports the end once the child exits; without this the loop below would never end.
    // It is closed even when the start failed.
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        // A program that does not end within a minute is ended: its pipe then
        // closes and the reading below stops, so the test fails, not hangs.
        std::thread deadline([&pi] {
            // The thread waits on the process itself, not on the pipe, so a child that keeps the
            // pipe open without writing is still ended.
            if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 99);
        });
        char buf[512];
        DWORD got = 0;
        // The loop stops when ReadFile fails or reads 0 bytes, which happens once the child, and
        // with it the last write end, is gone.
        while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got)
            for (DWORD i = 0; i < got; ++i)
                if (buf[i] != '\r') // its standard output is in text mode
                    output += buf[i];
        // Joined before the process handle is closed, since the thread still waits on that handle.
        deadline.join();
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return output;
}

// Two lowercase hex digits per byte, high nibble first, so "pj" becomes "706a"; log data and the
// helper program's output are compared in this form.
std::string HexText(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// Each reply is the quoted text of its scenario line followed by its hex bytes, built with
// explicit lengths because it holds zero bytes. The 10-character text plus 5 bytes gives 15; the
// 9-character prefix plus 24 characters plus 0C gives 34.
const std::string g_st2Idle("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15);
const std::string g_st2Printing("@BDC ST2\r\n\x03\x00\x01\x01\x03", 15);
const std::string g_stInkOut("@BDC ST\r\nST:00;ER:05;IQ:00505050;\x0C", 34);

// Each test starts with an empty call log and the library loaded by file name, and unloads the
// library at its end.
class QbApiSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is cleared first, so that Calls and ReadLog see only this test's calls.
        PrinterSim().ClearLog();
        ASSERT_TRUE(api.Load(L"QBAPI.DLL"));
    }
    void TearDown() override { api.Unload(); }

    // Use may come again in the middle of a test; later calls follow the new scenario, and open
    // handles stay valid.
    void Use(const std::string& scenario) { ASSERT_TRUE(PrinterSim().SetScenario(scenario)); }
    void UseAndInitialize(const std::string& scenario)
    {
        Use(scenario);
        // Initialize comes after the scenario because Initialize checks it, as the bad-scenario
        // test shows.
        ASSERT_EQ(0, api.Initialize());
    }
    // Opens with kind 1 and the test printer name, the same pair GetDeviceID takes.
    int Open(DWORD channel) { return api.OpenChannel(1, g_printer, channel); }
    int ReadStatus(int handle, std::vector<BYTE>& bytes, int* first = nullptr)
    {
        return TwoCalls([&](BYTE* b, int* s) { return api.GetStatus(handle, b, s); }, bytes, first);
    }
    int ReadReply(int handle, std::vector<BYTE>& bytes)
    {
        // A 5000 ms receive, which appears as the logged "timeout" argument in CommandsAndReplies.
        return TwoCalls([&](BYTE* b, int* s) { return api.Receive(handle, b, s, 5000); }, bytes);
    }
    int ReadReplyWithin(int handle, int timeout, std::vector<BYTE>& bytes)
    {
        return TwoCalls([&](BYTE* b, int* s) { return api.Receive(handle, b, s, timeout); }, bytes);
    }
    int SendText(int handle, const std::string& bytes)
    {
        // Send returns the number of bytes sent, and the tests compare that with the length of the
        // command.
        return api.Send(handle, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    CQbSimApi api;
};

TEST(QbApiSimBuilds, EachBuildExportsItsFunctionsByName)
{
    struct Case
    {
        const wchar_t* file;
        const char* missing;
    };
    const Case cases[] = {
        {L"QBAPI.DLL", nullptr},
        {L"qbapi_nosend.dll", "QBSend"},
        {L"qbapi_noenv.dll", "QBGetEnvInfo"},
        {L"qbapi_initfail.dll", nullptr},
    };
    for (const Case& c : cases) {
        HMODULE module = LoadLibraryW(c.file);
        ASSERT_NE(nullptr, module) << c.file;
        for (const char* function : g_allFunctions) {
            // True unless this function is the one this build leaves out.
            const bool expected = !c.missing || std::string(c.missing) != function;
            EXPECT_EQ(expected, GetProcAddress(module, function) != nullptr) << function;
        }
        // Released so that the next build in the list can load under its own file name.
        FreeLibrary(module);
    }
}

TEST(QbApiSimBuilds, FailingBuildRefusesInitialisationAndStaysUnusable)
{
    PrinterSim().ClearLog();
    ASSERT_TRUE(PrinterSim().SetScenario("deviceid \"MDL:SM-1;\"\n"));
    CQbSimApi api;
    ASSERT_TRUE(api.Load(L"qbapi_initfail.dll"));
    // The initfail build answers Initialize with 1 even though the scenario has a device id, and
    // later calls still report QBSIM_NOT_INITIALIZED.
    EXPECT_EQ(1, api.Initialize());
    int size = 0;
    EXPECT_EQ(QBSIM_NOT_INITIALIZED, api.GetDeviceID(1, g_printer, nullptr, &size));
    api.Unload();
}

TEST_F(QbApiSim, DeviceIdInTwoCalls)
{
    UseAndInitialize("deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC,D4;\"\n");
    std::vector<BYTE> id;
    int first = 0;
    // The device id text is 28 bytes and no terminator is counted, so both the size and the result
    // of the read are 28.
    EXPECT_EQ(28, TwoCalls([&](BYTE* b, int* s) { return api.GetDeviceID(1, g_printer, b, s); }, id, &first));
    EXPECT_EQ(-4, first);
    EXPECT_EQ("MFG:Sim;MDL:SM-1;CMD:BDC,D4;", Bytes(id));

    // The log shows the first call with a null buffer and size detail 28, and the second with a
    // buffer the caller had zeroed.
    const std::vector<QbSimCall> calls = PrinterSim().Calls("QBGetDeviceID");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("null", calls[0].Arg("buffer"));
    EXPECT_EQ("28", calls[0].Detail("size"));
    EXPECT_EQ("zeroed", calls[1].Arg("buffer"));
    EXPECT_EQ("Sim A", calls[1].Arg("name"));
    EXPECT_EQ("1", calls[1].Arg("kind"));
}

TEST_F(QbApiSim, BufferThatIsTooSmallOrDirty)
{
    UseAndInitialize("deviceid \"MDL:SM-1;\"\n");
    // Filled with 0xAA so that the log calls the buffer dirty and any byte the library writes
    // stands out.
    BYTE buffer[32];
    memset(buffer, 0xAA, sizeof buffer);
    // 4 is less than the 9 bytes of "MDL:SM-1;", so the call returns -4, sets size to 9 and writes
    // nothing.
    int size = 4;
    EXPECT_EQ(-4, api.GetDeviceID(1, g_printer, buffer, &size)) << "too small: size again";
    EXPECT_EQ(9, size);
    EXPECT_EQ(0xAA, buffer[0]) << "nothing written";
    // With size 9 the text fits, and the result is the number of bytes written.
    EXPECT_EQ(9, api.GetDeviceID(1, g_printer, buffer, &size));
    EXPECT_EQ(0, memcmp(buffer, "MDL:SM-1;", 9));
    EXPECT_EQ(0xAA, buffer[9]) << "no terminator: the caller's zeroed extra byte ends the text";
    const std::vector<QbSimCall> calls = PrinterSim().Calls("QBGetDeviceID");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("dirty", calls[1].Arg("buffer")) << "a caller that did not zero its buffer shows in the log";
}

TEST_F(QbApiSim, NamesAndKinds)
{
    UseAndInitialize("printer \"Sim A\"\ndeviceid \"MDL:SM-1;\"\n");
    struct Case
    {
        const char* name;
        int kind;
        const char* printer;
        int expected;
    };
    // Kind 1 needs the scenario's printer name, while kind 0 takes any name, such as a port. Kind
    // 2 and a null or empty name are refused.
    const Case cases[] = {
        {"the scenario's printer", 1, "Sim A", -4},
        {"another printer", 1, "Sim B", QBSIM_BAD_ARGUMENT},
        {"any port", 0, "USB001", -4},
        {"unknown kind", 2, "Sim A", QBSIM_BAD_ARGUMENT},
        {"no name", 1, nullptr, QBSIM_BAD_ARGUMENT},
        {"empty name", 1, "", QBSIM_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        int size = 0;
        EXPECT_EQ(c.expected, api.GetDeviceID(c.kind, c.printer, nullptr, &size)) << c.name;
    }
}

TEST_F(QbApiSim, DeviceIdMissingOrEmpty)
{
    // Without a deviceid line no printer answers; a deviceid line with no text answers the size
    // query with -4 and size 0.
    UseAndInitialize("");
    int size = 0;
    EXPECT_EQ(QBSIM_BAD_ARGUMENT, api.GetDeviceID(1, g_printer, nullptr, &size)) << "no printer answers";
    Use("deviceid\n");
    // Size is set to 7 first, which shows that the library writes 0 back.
    size = 7;
    EXPECT_EQ(-4, api.GetDeviceID(1, g_printer, nullptr, &size));
    EXPECT_EQ(0, size);
}

TEST_F(QbApiSim, ChannelListEntriesWithModeBits)
{
    // Each channel line gives an id and a mode, and the list holds 8 bytes per channel: the 32-bit
    // id, then the mode, both little-endian. An extra value fills the mode's high half, so 0x8004
    // 0x1234 gives 04 80 34 12. The result is the channel count, 3.
    UseAndInitialize("channel 0x10000005 0x0007\nchannel 4 0x8004 0x1234\nchannel 0x02000001 0x0004\n");
    std::vector<BYTE> list;
    int first = 0;
    EXPECT_EQ(3, TwoCalls([&](BYTE* b, int* s) { return api.GetAvailableChannel(1, g_printer, b, s); }, list, &first));
    EXPECT_EQ(-4, first);
    const BYTE expected[24] = {0x05, 0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, //
                               0x04, 0x00, 0x00, 0x00, 0x04, 0x80, 0x34, 0x12, //
                               0x01, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0x00};
    ASSERT_EQ(24u, list.size());
    EXPECT_EQ(0, memcmp(expected, list.data(), 24));

    Use("");
    int size = 5;
    // With no channels the size query returns 0 and size 0, so TwoCalls would not make a second
    // call.
    EXPECT_EQ(0, api.GetAvailableChannel(1, g_printer, nullptr, &size)) << "no channels: none to fetch";
    EXPECT_EQ(0, size);
}

TEST_F(QbApiSim, OpeningAndClosingChannels)
{
    UseAndInitialize("channel 0x10000005 0x0007\nchannel 4 0x8007\n");
    const int usb = Open(g_usb);
    const int net = Open(g_net);
    EXPECT_GT(usb, 0);
    EXPECT_GT(net, 0);
    EXPECT_NE(usb, net);
    // Only channels that the scenario lists can be opened.
    EXPECT_EQ(QBSIM_NO_CHANNEL, Open(0x10010003)) << "not in the list";
    EXPECT_EQ(0, api.CloseChannel(usb));
    EXPECT_EQ(QBSIM_BAD_ARGUMENT, api.CloseChannel(usb)) << "closed twice";
    int size = 0;
    EXPECT_EQ(QBSIM_BAD_ARGUMENT, api.GetStatus(usb, nullptr, &size)) << "status of a closed handle";
    const std::vector<QbSimCall> opens = PrinterSim().Calls("QBOpenChannel");
    // The refused open is logged too, so three opens are recorded.
    ASSERT_EQ(3u, opens.size());
    EXPECT_EQ("0x10000005", opens[0].Arg("channel"));
}

TEST_F(QbApiSim, StatusQueuePerChannel)
{
    // Status lines queue per channel in their order: a reply, busy, none and an error code. Each
    // read takes the head of the queue, and the last entry stays and repeats, including the single
    // entry of channel 4.
    UseAndInitialize("channel 0x10000005 0x0007\nchannel 4 0x8007\n"
                     "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n"
                     "status 0x10000005 busy\n"
                     "status 0x10000005 none\n"
                     "status 0x10000005 error -5\n"
                     "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010103\n"
                     "status 4 \"@BDC ST\\r\\nST:00;ER:05;IQ:00505050;\" 0C\n");
    const int usb = Open(g_usb);
    const int net = Open(g_net);
    struct Step
    {
        const char* name;
        int handle;
        int result;
        std::string bytes;
    };
    // Expected results: busy gives -17, none gives 0 with no bytes, and "error -5" gives -5.
    const Step steps[] = {
        {"first reply", usb, 15, g_st2Idle},
        {"other channel, own queue", net, 34, g_stInkOut},
        {"busy", usb, -17, ""},
        {"no status yet", usb, 0, ""},
        {"failure", usb, -5, ""},
        {"last reply", usb, 15, g_st2Printing},
        {"last reply stays", usb, 15, g_st2Printing},
        {"single reply stays", net, 34, g_stInkOut},
    };
    for (const Step& s : steps) {
        std::vector<BYTE> bytes;
        EXPECT_EQ(s.result, ReadStatus(s.handle, bytes)) << s.name;
        EXPECT_EQ(s.bytes, Bytes(bytes)) << s.name;
    }
}

// A size query leaves the head of the queue in place: after two size-only calls, a full read still
// gets the first reply, not the second.
TEST_F(QbApiSim, SizeQueryDoesNotTakeTheReply)
{
    UseAndInitialize("channel 0x10000005 0x0007\n"
                     "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n"
                     "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010103\n");
    const int usb = Open(g_usb);
    int size = 0;
    EXPECT_EQ(-4, api.GetStatus(usb, nullptr, &size));
    EXPECT_EQ(-4, api.GetStatus(usb, nullptr, &size));
    std::vector<BYTE> bytes;
    EXPECT_EQ(15, ReadStatus(usb, bytes));
    EXPECT_EQ(g_st2Idle, Bytes(bytes));
}

// A rewritten scenario replaces the queue, so the next read gets the new reply rather than the old
// last entry that would have repeated.
TEST_F(QbApiSim, RewrittenScenarioIsTheNewCurrentValue)
{
    UseAndInitialize("channel 0x10000005 0x0007\nstatus 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n");
    const int usb = Open(g_usb);
    std::vector<BYTE> bytes;
    EXPECT_EQ(15, ReadStatus(usb, bytes));
    EXPECT_EQ(g_st2Idle, Bytes(bytes));
    Use("channel 0x10000005 0x0007\nstatus 0x10000005 \"@BDC ST2\\r\\n\" 0300 010103\n");
    EXPECT_EQ(15, ReadStatus(usb, bytes)) << "the open handle stays valid";
    EXPECT_EQ(g_st2Printing, Bytes(bytes));
}

TEST_F(QbApiSim, CommandsAndReplies)
{
    // Reply rules name a channel or *, then the bytes a command must match, then the reply after
    // =>. The ii rule must match all of "ii" 02 00 01 03, so a different last byte finds no rule.
    // "timeout" sends no reply at all.
    UseAndInitialize("channel 0x10000005 0x0007\nchannel 4 0x8007\n"
                     "reply * 6969 020001 03 => \"@BDC PS\\r\\nii:01;\" 0C\n"
                     "reply 4 \"pe\" => 0102\n"
                     "reply * \"rs\" => timeout\n");
    const int usb = Open(g_usb);
    const int net = Open(g_net);
    const std::string ii("ii\x02\x00\x01\x03", 6);
    struct Case
    {
        const char* name;
        int handle;
        std::string sent;
        int result;
        std::string reply;
    };
    // The expected reply is the 9-byte "@BDC PS\r\n" plus the 6-byte "ii:01;" plus 0C, which makes
    // 16. A command wrapped in the tunnel packet still matches the ii rule.
    const Case cases[] = {
        {"ii for slot 3", usb, ii, 16, std::string("@BDC PS\r\nii:01;\x0C", 16)},
        {"ii inside a tunnel packet", net, std::string("\x30\x33\x02\x01\x00", 5) + ii + std::string("\x05\x00", 2), 16,
         std::string("@BDC PS\r\nii:01;\x0C", 16)},
        {"rule of the network channel", net, std::string("pe\x01\x00\x01", 5), 2, "\x01\x02"},
        {"that rule is not the USB channel's", usb, std::string("pe\x01\x00\x01", 5), -10, ""},
        {"printer stays silent", usb, std::string("rs\x01\x00\x01", 5), -10, ""},
        {"ii for another slot", usb, std::string("ii\x02\x00\x01\x01", 6), -10, ""},
    };
    for (const Case& c : cases) {
        // After each send exactly one read succeeds, and the next read of the same handle returns
        // -10.
        EXPECT_EQ(static_cast<int>(c.sent.size()), SendText(c.handle, c.sent)) << c.name;
        std::vector<BYTE> reply;
        EXPECT_EQ(c.result, ReadReply(c.handle, reply)) << c.name;
        EXPECT_EQ(c.reply, Bytes(reply)) << c.name;
        EXPECT_EQ(-10, ReadReply(c.handle, reply)) << c.name << ": one reply per command";
    }
    // All six sends are logged, their data written as hex; the channel detail is written with
    // eight hex digits.
    const std::vector<QbSimCall> sends = PrinterSim().Calls("QBSend");
    ASSERT_EQ(6u, sends.size());
    EXPECT_EQ(HexText(ii), sends[0].Arg("data"));
    EXPECT_EQ("0x00000004", sends[1].Detail("channel"));
    const std::vector<QbSimCall> receives = PrinterSim().Calls("QBReceive");
    ASSERT_FALSE(receives.empty());
    EXPECT_EQ("5000", receives[0].Arg("timeout"));
}

// Short-form BER element, for the expected packets.
std::string Tlv(unsigned char tag, const std::string& contents)
{
    // Builds a tag, a single length byte and the contents; in short form the length byte can hold
    // only lengths up to 127.
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(contents.size()) + contents;
}

// The tunnel's GetRequest for "ii" slot 3 (community "zokmar", enterprise
// number 129).
const std::string g_iiOid("\x2B\x06\x01\x04\x01\x81\x01\x01\x02\x02\x2C\x01\x01\x02\x01"
                          "ii\x02\x00\x01\x03",
                          21);
// A sequence made of a zero integer, the community, and a GetRequest (tag 0xA0) holding request id
// 1, two zero integers and one binding of the OID with a null value; the test asserts its total of
// 53 bytes.
const std::string g_iiRequest =
    Tlv(0x30, Tlv(0x02, std::string(1, '\0')) + Tlv(0x04, "zokmar") +
                  Tlv(0xA0, Tlv(0x02, "\x01") + Tlv(0x02, std::string(1, '\0')) + Tlv(0x02, std::string(1, '\0')) +
                                Tlv(0x30, Tlv(0x30, Tlv(0x06, g_iiOid) + Tlv(0x05, "")))));

// Builds the GetResponse (tag 0xA2) a rule should produce: the same community, request id and OID
// as the request, the error status and index given, and bindings copies of an octet-string value.
std::string Response(int status, int index, int bindings, const std::string& value)
{
    std::string list;
    for (int i = 0; i < bindings; ++i)
        list += Tlv(0x30, Tlv(0x06, g_iiOid) + Tlv(0x04, value));
    return Tlv(0x30, Tlv(0x02, std::string(1, '\0')) + Tlv(0x04, "zokmar") +
                         Tlv(0xA2, Tlv(0x02, "\x01") + Tlv(0x02, std::string(1, static_cast<char>(status))) +
                                       Tlv(0x02, std::string(1, static_cast<char>(index))) + Tlv(0x30, list)));
}

TEST_F(QbApiSim, SnmpRulesAnswerAGetRequestWithAGetResponse)
{
    ASSERT_EQ(53u, g_iiRequest.size());
    // Each times=1 rule answers one request in turn, and the last rule answers every request after
    // them. error=, index= and bindings= set those fields, and the bytes after snmp are the value,
    // so a rule with none gives an empty value.
    UseAndInitialize("channel 4 0x8007\n"
                     "reply 4 \"ii\" => times=1 snmp 00 \"ii:01;\"\n"
                     "reply 4 \"ii\" => times=1 snmp error=2 index=1 00 \"ii:01;\"\n"
                     "reply 4 \"ii\" => times=1 snmp bindings=2 00\n"
                     "reply 4 \"ii\" => snmp\n");
    const int net = Open(g_net);
    struct Case
    {
        const char* name;
        std::string reply;
    };
    const Case cases[] = {
        {"value", Response(0, 0, 1, std::string("\0ii:01;", 7))},
        {"error status and index", Response(2, 1, 1, std::string("\0ii:01;", 7))},
        {"two bindings", Response(0, 0, 2, std::string(1, '\0'))},
        {"empty value", Response(0, 0, 1, "")},
    };
    for (const Case& c : cases) {
        // The same 53-byte request goes out each time; only the rule whose turn it is changes the
        // answer.
        EXPECT_EQ(53, SendText(net, g_iiRequest)) << c.name;
        std::vector<BYTE> reply;
        EXPECT_EQ(static_cast<int>(c.reply.size()), ReadReply(net, reply)) << c.name;
        // Compared as hex so that a mismatch prints readable bytes.
        EXPECT_EQ(HexText(c.reply), HexText(Bytes(reply))) << c.name;
    }
}

TEST_F(QbApiSim, SnmpRulesIgnoreCommandsSentWithoutAGetRequest)
{
    UseAndInitialize("channel 4 0x8007\n"
                     "reply 4 \"pj\" => snmp 00 \"pj:01;\"\n"
                     "reply 4 \"pe\" => \"pe:01;\"\n");
    const int net = Open(g_net);
    std::vector<BYTE> reply;
    EXPECT_EQ(5, SendText(net, std::string("pj\x01\x00\x01", 5)));
    EXPECT_EQ(-10, ReadReply(net, reply)) << "the printer's SNMP agent drops what is not SNMP";
    // The dropped command is still logged, with its reply detail "ignored".
    EXPECT_EQ("ignored", PrinterSim().Calls("QBSend").back().Detail("reply"));
    EXPECT_EQ(5, SendText(net, std::string("pe\x01\x00\x01", 5)));
    EXPECT_EQ(6, ReadReply(net, reply)) << "a raw rule answers as it is, on any channel";
    EXPECT_EQ("pe:01;", Bytes(reply));
}

TEST_F(QbApiSim, ScriptedRepliesTakeTheirTurns)
{
    // The times=2 rule answers twice, then the next rule for the same command takes over and keeps
    // answering.
    UseAndInitialize("channel 0x10000005 0x0007\n"
                     "reply * \"rj\" => times=2 \"rj:BUSY;\"\n"
                     "reply * \"rj\" => \"rj:OK;\"\n");
    const int usb = Open(g_usb);
    const std::string rj("rj\x06\x00\x00\x01\x05\x00\x00\x00", 10);
    const char* const expected[] = {"rj:BUSY;", "rj:BUSY;", "rj:OK;", "rj:OK;"};
    for (const char* e : expected) {
        ASSERT_EQ(10, SendText(usb, rj));
        std::vector<BYTE> reply;
        ReadReply(usb, reply);
        EXPECT_EQ(e, Bytes(reply));
    }
}

TEST_F(QbApiSim, LateReplyMissesAShortReceiveAndCanStillBeRead)
{
    // after=300 makes the reply come 300 ms after the send.
    UseAndInitialize("channel 0x10000005 0x0007\nreply * \"ex\" => after=300 \"ex:OK;\"\n");
    const int usb = Open(g_usb);
    const std::string ex("ex\x06\x00\x00\x00\x00\x00\x19\x00", 10);
    ASSERT_EQ(10, SendText(usb, ex));
    std::vector<BYTE> reply;
    // A 20 ms receive misses the reply, and the log marks the call late; the reply is kept for the
    // next receive.
    EXPECT_EQ(-10, ReadReplyWithin(usb, 20, reply)) << "the receive gives up before the reply is there";
    EXPECT_EQ("1", PrinterSim().Calls("QBReceive").back().Detail("late"));
    EXPECT_EQ(6, ReadReplyWithin(usb, 5000, reply)) << "a longer receive waits for it";
    EXPECT_EQ("ex:OK;", Bytes(reply));

    ASSERT_EQ(10, SendText(usb, ex));
    // A zero timeout misses the reply as well. The next command then discards it, and since pj has
    // no rule here, even a 5000 ms receive returns -10.
    EXPECT_EQ(-10, ReadReplyWithin(usb, 0, reply));
    ASSERT_EQ(5, SendText(usb, std::string("pj\x01\x00\x01", 5)));
    EXPECT_EQ(-10, ReadReplyWithin(usb, 5000, reply)) << "a new command drops the late reply of the last one";
}

TEST_F(QbApiSim, CancelEndsAWaitingReceive)
{
    // The reply would come at 3000 ms, inside the 5000 ms receive, so only the cancel can end that
    // receive early with -10.
    UseAndInitialize("channel 0x10000005 0x0007\nreply * \"ex\" => after=3000 \"ex:OK;\"\n");
    const int usb = Open(g_usb);
    ASSERT_EQ(10, SendText(usb, std::string("ex\x06\x00\x00\x00\x00\x00\x19\x00", 10)));
    int result = 0;
    // The receive runs on its own thread because it blocks; result is written before the join and
    // read only after it.
    std::thread receiver([&] {
        int size = 0;
        result = api.Receive(usb, nullptr, &size, 5000);
    });
    // Time for the receive to wait (the sim shows nothing of it before it
    // ends); a cancel that comes first ends it all the same.
    Sleep(200);
    EXPECT_EQ(0, api.ReceiveCancel(usb));
    receiver.join();
    EXPECT_EQ(-10, result) << "the reply would have come within the receive's time";
    const std::vector<QbSimCall> receives = PrinterSim().Calls("QBReceive");
    // Only the one receive is logged, and its cancelled detail is 1.
    ASSERT_EQ(1u, receives.size());
    EXPECT_EQ("1", receives[0].Detail("cancelled"));
}

TEST_F(QbApiSim, ReceiveCancelDropsTheWaitingReply)
{
    // The reply is immediate, yet a cancel issued before any receive still discards it.
    UseAndInitialize("channel 0x10000005 0x0007\nreply * \"ex\" => 00\n");
    const int usb = Open(g_usb);
    EXPECT_EQ(10, SendText(usb, std::string("ex\x06\x00\x00\x00\x00\x00\x19\x00", 10)));
    EXPECT_EQ(0, api.ReceiveCancel(usb));
    std::vector<BYTE> reply;
    EXPECT_EQ(-10, ReadReply(usb, reply));
}

TEST_F(QbApiSim, ReturnActionsCountedAndByStage)
{
    // Return lines replace a function's result: times=2 applies to two calls, (1st) applies to the
    // size query and (2nd) to the call with a buffer, and size=0 is written back as the size.
    UseAndInitialize("channel 0x10000005 0x0007\ndeviceid \"MDL:SM-1;\"\n"
                     "return QBOpenChannel -7 times=2\n"
                     "return QBGetDeviceID(1st) -4 size=0\n"
                     "return QBGetDeviceID(2nd) -6\n");
    EXPECT_EQ(-7, Open(g_usb));
    EXPECT_EQ(-7, Open(g_usb));
    EXPECT_GT(Open(g_usb), 0) << "after two uses the channel opens";
    // size is 12 before the call, so reading 0 after it shows the write-back.
    int size = 12;
    EXPECT_EQ(-4, api.GetDeviceID(1, g_printer, nullptr, &size));
    EXPECT_EQ(0, size) << "size written back";
    BYTE buffer[16] = {};
    size = 9;
    // The size query returned size 0 although the device id has 9 bytes; the call with a 9-byte
    // size and a buffer gets the -6 of its stage.
    EXPECT_EQ(-6, api.GetDeviceID(1, g_printer, buffer, &size));
}

TEST_F(QbApiSim, DelayedCallDoesNotHoldOthersUp)
{
    // The 1000 ms delay applies only to GetDeviceID, which runs on another thread while
    // GetAvailableChannel runs here.
    UseAndInitialize("deviceid \"MDL:SM-1;\"\nchannel 0x10000005 0x0007\ndelay QBGetDeviceID 1000\n");
    int size = 0;
    std::thread slow([&] { api.GetDeviceID(1, g_printer, nullptr, &size); });
    int channelSize = 0;
    EXPECT_EQ(-4, api.GetAvailableChannel(1, g_printer, nullptr, &channelSize));
    slow.join();
    const std::vector<QbSimCall> log = PrinterSim().ReadLog();
    std::vector<std::string> order;
    for (const QbSimCall& c : log)
        if (c.function != "QBInitialize")
            order.push_back(c.function);
    // The delayed call is logged after the one that ran meanwhile, so the delay held up only its
    // own call.
    const std::vector<std::string> expected = {"QBGetAvailableChannel", "QBGetDeviceID"};
    EXPECT_EQ(expected, order);
    // The delayed call still returns its full answer, the 9-byte size.
    EXPECT_EQ(9, size);
}

// A call left hanging far beyond any bound is let go by the next scenario;
// a delay without "cut" keeps its whole length.
TEST_F(QbApiSim, ACutDelayEndsWithTheNextScenario)
{
    const std::string printer = "deviceid \"MDL:SM-1;\"\nchannel 0x10000005 0x0007\n";
    for (bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "not cut");
        // With cut, a 60000 ms delay should end at the next scenario rewrite; without cut, the
        // 5000 ms delay runs to its end.
        const std::string delayed = printer + "delay QBGetDeviceID " + (cut ? "60000 times=1 cut" : "5000 times=1") + "\n";
        UseAndInitialize(delayed);
        // A manual-reset event that the thread sets when the delayed call returns.
        const HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, ended);
        int size = 0;
        std::thread slow([&] {
            api.GetDeviceID(1, g_printer, nullptr, &size);
            SetEvent(ended);
        });
        EXPECT_TRUE(WaitUntil([] { return PrinterSim().UsesOfLine(3) == 1; })) << "the delay has begun";
        // The rewrite leaves out the delay line.
        Use(printer);
        if (cut) {
            // A third of the delay: many times the stand-in's look at the scenario.
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended, 20000)) << "let go";
        } else {
            // The rewrite came within a small part of the 5 s.
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ended, 200)) << "still in its delay";
        }
        // In the not-cut pass this join waits out the rest of the 5 s.
        slow.join();
        CloseHandle(ended);
        EXPECT_EQ(9, size);
        // Matches this pass's Initialize, so the next pass starts from no user.
        EXPECT_EQ(0, api.Release());
    }
}

TEST_F(QbApiSim, BadScenarioFailsEveryCallAndSaysWhy)
{
    Use("deviceid \"MDL:SM-1;\"\nchanel 4 0x8007\n");
    EXPECT_EQ(QBSIM_BAD_SCENARIO, api.Initialize());
    const std::vector<QbSimCall> calls = PrinterSim().Calls("QBInitialize");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("line 2: unknown directive: chanel", calls[0].Detail("scenario"));
}

TEST_F(QbApiSim, CallsNeedInitialisation)
{
    // Initialize counts users: two Initialize calls need two Release calls, and calls work as long
    // as one user is left. After the last Release, calls fail and channel handles are dropped, so
    // they stay unknown after a new Initialize.
    Use("channel 0x10000005 0x0007\ndeviceid \"MDL:SM-1;\"\n");
    int size = 0;
    EXPECT_EQ(QBSIM_NOT_INITIALIZED, api.GetDeviceID(1, g_printer, nullptr, &size));
    EXPECT_EQ(QBSIM_NOT_INITIALIZED, api.Release());
    EXPECT_EQ(0, api.Initialize());
    EXPECT_EQ(0, api.Initialize()) << "a second user in the process";
    const int usb = Open(g_usb);
    EXPECT_EQ(0, api.Release());
    EXPECT_EQ(-4, api.GetDeviceID(1, g_printer, nullptr, &size)) << "one user left";
    EXPECT_EQ(0, api.Release());
    EXPECT_EQ(QBSIM_NOT_INITIALIZED, api.GetStatus(usb, nullptr, &size));
    EXPECT_EQ(0, api.Initialize());
    EXPECT_EQ(QBSIM_BAD_ARGUMENT, api.GetStatus(usb, nullptr, &size)) << "released channels are gone";
}

TEST_F(QbApiSim, SecondProcessSharesThePrinter)
{
    // Three queued status replies: this process takes "first", the second process "second" and
    // this process "third", which shows that the queue is shared across processes.
    UseAndInitialize("deviceid \"MDL:SM-1;\"\nchannel 0x10000005 0x0007\n"
                     "status 0x10000005 \"first\"\nstatus 0x10000005 \"second\"\nstatus 0x10000005 \"third\"\n"
                     "reply * \"pj\" => \"done\"\n");
    const int usb = Open(g_usb);
    std::vector<BYTE> bytes;
    EXPECT_EQ(5, ReadStatus(usb, bytes));
    EXPECT_EQ("first", Bytes(bytes));

    // qbsimcall runs each step in order and prints the step's name, its result and, where bytes
    // were read, those bytes in hex.
    const std::string output =
        RunSecondProcess("--name \"Sim A\" init deviceid open 0x10000005 status send 706a010001 close release");
    const std::string expected = "init 0\n"
                                 "deviceid 9 " +
                                 HexText("MDL:SM-1;") +
                                 "\n"
                                 "open 1\n"
                                 "status 6 " +
                                 HexText("second") +
                                 "\n"
                                 "send 4 " +
                                 HexText("done") +
                                 "\n"
                                 "close 0\n"
                                 "release 0\n";
    EXPECT_EQ(expected, output);

    EXPECT_EQ(5, ReadStatus(usb, bytes));
    EXPECT_EQ("third", Bytes(bytes));

    // The GetStatus calls come from two different process ids.
    std::set<DWORD> processes;
    for (const QbSimCall& c : PrinterSim().Calls("QBGetStatus"))
        processes.insert(c.pid);
    EXPECT_EQ(2u, processes.size());
    const std::vector<QbSimCall> sends = PrinterSim().Calls("QBSend");
    ASSERT_EQ(1u, sends.size());
    // The only send came from qbsimcall, and its data is the command given as 706a010001.
    EXPECT_NE(GetCurrentProcessId(), sends[0].pid);
    EXPECT_EQ(HexText(std::string("pj\x01\x00\x01", 5)), sends[0].Arg("data"));
}

} // namespace
