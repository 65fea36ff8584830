// The status decoder: replies of the three forms into status objects, the
// status number and row rules, the button adjustments, malformed replies, and
// a mutation loop of replies placed flush against an inaccessible page.
#include "StatusInfo.h"
#include "BaseInfo.h"
#include "DriverSuite.h"
#include "GuardedReply.h"
#include "ExceptionGuard.h"
#include "ModelSettings.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <winspool.h>

namespace {

const DWORD kLocal = 0x10000005;  // reply kind 1, the local channel
const DWORD kRemote = 0x10010003; // reply kind 1
const DWORD kHbm = 0x02000001;    // reply kind 2

// "@BDC ST2\r\n", the declared length of the fields, the fields.
std::string Bin(const std::string& fields)
{
    // The header is ten bytes: "@BDC ST2" followed by CR and LF. The length of the field bytes
    // follows in two bytes, low byte first, and then the fields. For three field bytes the length
    // bytes are 0x03 0x00 and the reply is 10 + 2 + 3 = 15 bytes, which is the size
    // Example_Binary_Status4 asserts.
    std::string reply = "@BDC ST2\r\n";
    // Only the low 16 bits of the size reach the reply, so field strings are kept well under
    // 0xFFFF bytes.
    reply += static_cast<char>(fields.size() & 0xFF);
    reply += static_cast<char>(fields.size() >> 8);
    return reply + fields;
}
std::string BinHex(const char* fields)
{
    // Spaces in the hex text yield no bytes. The trace test dumps BinHex("010100 020106") as
    // exactly six field bytes after the header and the length 06 00.
    return Bin(Hex(fields));
}

// "@BDC ST\r\n", the text, the terminator 0x0C.
std::string Asc(const std::string& text)
{
    // The nine-byte "@BDC ST\r\n" header comes first and the 0x0C terminator last.
    // AsciiTerminatorsAndTags shows that 0xFF also ends the text and that nothing after the
    // terminator is read.
    return "@BDC ST\r\n" + text + "\x0C";
}

const BYTE* Data(const std::string& bytes)
{
    // The pointer views the string's own storage, so the string must outlive every use of it.
    // Callers keep the reply in a named local for as long as the decoder reads it.
    return reinterpret_cast<const BYTE*>(bytes.data());
}
int Size(const std::string& bytes)
{
    // The decoder takes its length as an int, so the size is narrowed here once.
    return static_cast<int>(bytes.size());
}

// Sets the model's ink count for a test and restores it.
class CInkColorNum
{
public:
    // The model's current ink count is kept and then overwritten. Only the lifetime of this object
    // sees the changed value, which is why the ink-count loop can build one per case.
    explicit CInkColorNum(int inks) : m_saved(g_ModelSettings.INKCOLORNUM) { g_ModelSettings.INKCOLORNUM = inks; }
    // Restoring in the destructor also undoes the change when an ASSERT leaves the test early.
    ~CInkColorNum() { g_ModelSettings.INKCOLORNUM = m_saved; }

private:
    // The value of g_ModelSettings.INKCOLORNUM from before the constructor ran.
    int m_saved;
};

// Each call builds a fresh CStatusInfo, so no state carries over between cases.
// Initialize(nullptr) leaves the data-file path empty, as InitializeKeepsThePath checks. The
// caller owns the returned object, and a null result means the reply was refused.
std::unique_ptr<CPrinterStatus> Create(DWORD channel, const std::string& reply, int forced = 0,
                                       BOOL forceButtons = FALSE, DWORD option = 0)
{
    // A stack object is enough here: the status object is returned on its own and outlives it.
    CStatusInfo info;
    info.Initialize(nullptr);
    return std::unique_ptr<CPrinterStatus>(
        info.CreateStatusObject(channel, Data(reply), Size(reply), forced, forceButtons, option));
}

// A null reply of length 0 leaves the row to the channel's reply kind and to the forced number.
// With forced 0 the kind's default row is chosen, for example row 21 for kind 1.
std::unique_ptr<CPrinterStatus> CreateWithoutReply(DWORD channel, int forced, BOOL forceButtons = FALSE,
                                                   DWORD option = 0)
{
    CStatusInfo info;
    info.Initialize(nullptr);
    return std::unique_ptr<CPrinterStatus>(info.CreateStatusObject(channel, nullptr, 0, forced, forceButtons, option));
}

// Row of StatusInfoTable that the object's row was copied from (buttons may differ).
int RowOf(const CPrinterStatus& status)
{
    // The six fields compared here exclude the buttons, because the button adjustments rewrite
    // them on the copy. The first matching row wins.
    const StatusInfoEntry& e = status.GetStatusInfo();
    for (int row = 0; row < StatusInfoTableRows; ++row) {
        const StatusInfoEntry& t = StatusInfoTable[row];
        if (t.nReplyKind == e.nReplyKind && t.nStatusNo == e.nStatusNo && t.nSimpleStatusNo == e.nSimpleStatusNo &&
            t.nMainMsgId == e.nMainMsgId && t.nDetailMsgId == e.nDetailMsgId && t.nCategory == e.nCategory)
            return row;
    }
    // -1 means the object's entry matches no table row, which the guarded tests count as insane.
    return -1;
}

// ---------------------------------------------------------------------------
// Replies → status number and row

struct ReplyCase
{
    const char* name;
    DWORD channel;
    std::string reply;
    // -1 here marks a default row, whose real status number is reported as -1 whatever the reply
    // held.
    int statusNo; // the row's status number
    // The row index differs from the status number. For example, status code 8 gives status number
    // 19 from row 14.
    int row;      // row of StatusInfoTable
    // Only decoded "@BDC ST" and "@BDC ST2" replies leave a buffer. hbm replies and replyless
    // channels do not.
    bool buffer;  // the object holds a StatusBuffer
};

// Each reply is checked for its status number, its table row, whether a buffer is kept, and that
// the simple number, notify class, sound and category all come unchanged from that row.
TEST(StatusInfo, RepliesGiveTheirRows)
{
    // Four inks matter for the error-5 cases. An empty or flagged ink selects its row only when
    // its index is below the model's ink count.
    CInkColorNum inks(4);
    // Case names give the StatusCodeTable row that decides each reply. Several code rows share one
    // info row, for example warnings 0x10 to 0x16 all land on row 15 with status number 20.
    const ReplyCase cases[] = {
        // One case per StatusCodeTable row, in the "@BDC ST" form.
        {"code row 0: status 0, no error, no warning", kLocal, Asc("ST:00;"), 21, 18, true},
        {"code row 1: error 0", kLocal, Asc("ST:00;ER:00;"), 14, 0, true},
        {"code row 2: error 1", kLocal, Asc("ST:00;ER:01;"), 18, 1, true},
        {"code row 3: error 4", kLocal, Asc("ST:00;ER:04;"), 6, 2, true},
        {"code row 4: error 5, ink 0 0xFE", kLocal, Asc("ST:00;ER:05;IQ:RE505050;"), 57, 5, true},
        {"code row 4: error 5, ink 3 WE", kLocal, Asc("ST:00;ER:05;IQ:505050WE;"), 57, 5, true},
        {"code row 5: error 5, ink 1 NA", kLocal, Asc("ST:00;ER:05;IQ:50NA5050;"), 25, 4, true},
        {"code row 6: error 5, ink 2 empty", kLocal, Asc("ST:00;ER:05;IQ:50500050;"), 2, 3, true},
        {"code row 7: error 5, ink 0 CI", kLocal, Asc("ST:00;ER:05;IQ:CI505050;"), 57, 5, true},
        {"code row 8: error 6", kLocal, Asc("ST:00;ER:06;"), 5, 6, true},
        {"code row 9: error 0x10", kLocal, Asc("ST:00;ER:10;"), 31, 7, true},
        {"code row 10: error 0x12", kLocal, Asc("ST:00;ER:12;"), 30, 8, true},
        {"code row 11: error 5 without ink condition", kLocal, Asc("ST:00;ER:05;IQ:50505050;"), 9, 9, true},
        {"code row 11: other error", kLocal, Asc("ST:00;ER:33;"), 9, 9, true},
        {"code row 11: status 0 with warnings", kLocal, Asc("ST:00;WR:10;"), 9, 9, true},
        {"code row 12: status 8", kLocal, Asc("ST:08;"), 19, 14, true},
        {"code row 13: warning 0x10", kLocal, Asc("ST:04;WR:10;"), 20, 15, true},
        {"code row 14: warning 0x11", kLocal, Asc("ST:04;WR:11;"), 20, 15, true},
        {"code row 15: warning 0x12", kLocal, Asc("ST:04;WR:12;"), 20, 15, true},
        {"code row 16: warning 0x13", kLocal, Asc("ST:04;WR:13;"), 20, 15, true},
        {"code row 17: warning 0x14", kLocal, Asc("ST:04;WR:14;"), 20, 15, true},
        {"code row 18: warning 0x15", kLocal, Asc("ST:04;WR:15;"), 20, 15, true},
        {"code row 19: warning 0x16", kLocal, Asc("ST:04;WR:16;"), 20, 15, true},
        {"code row 20: warning 0x20", kLocal, Asc("ST:04;WR:20;"), 32, 16, true},
        {"code row 21: status 1", kLocal, Asc("ST:01;"), 17, 10, true},
        {"code row 22: status 2", kLocal, Asc("ST:02;"), 11, 11, true},
        {"code row 23: status 3", kLocal, Asc("ST:03;"), 11, 11, true},
        {"code row 24: status 4", kLocal, Asc("ST:04;"), 1, 12, true},
        {"code row 25: status 7", kLocal, Asc("ST:07;"), 10, 13, true},
        {"code row 26: any other status", kLocal, Asc("ST:05;"), 21, 18, true},
        {"warning 0x17 has no row of its own", kLocal, Asc("ST:04;WR:17;"), 1, 12, true},
        // The same through the "@BDC ST2" form.
        {"ST2 status 4", kLocal, BinHex("010104"), 1, 12, true},
        {"ST2 error 6", kRemote, BinHex("010100 020106"), 5, 6, true},
        {"ST2 warning 0x20", 4, BinHex("010104 040120"), 32, 16, true},
        {"ST2 ink 1 empty", 0x10000003, BinHex("010100 020105 0F0D 03 030150 010200 020250 000150"), 2, 3, true},
        {"ST2 ink 0 'r'", kLocal, BinHex("010100 020105 0F07 03 0301 72 0102 50"), 57, 5, true},
        {"ST2 ink 0 'n'", kLocal, BinHex("010100 020105 0F07 03 0301 6E 0102 50"), 25, 4, true},
        {"ST2 ink 0 'i'", kLocal, BinHex("010100 020105 0F07 03 0301 69 0102 50"), 57, 5, true},
        // "hbm" form.
        {"hbm number 22", kHbm, "hbm" + Hex("FE0116"), 22, 22, false},
        {"hbm other number: kind 2 default", kHbm, "hbm" + Hex("FE0105"), -1, 23, false},
        {"HBM entries before the status", kHbm, "HBM" + Hex("01020000 0A00 FE0216 00"), 22, 22, false},
        // Channels without a reply form decode nothing.
        {"channel 0: kind 0 default", 0, Asc("ST:04;"), -1, 25, false},
        {"unknown channel: kind 0 default", 0x10000004, "anything", -1, 25, false},
    };
    // The same ink count holds for every case, because the CInkColorNum above lives for the whole
    // loop.
    for (const ReplyCase& c : cases) {
        std::unique_ptr<CPrinterStatus> status = Create(c.channel, c.reply);
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(c.statusNo, status->GetRealStatusNo()) << c.name;
        EXPECT_EQ(c.row, RowOf(*status)) << c.name;
        EXPECT_EQ(c.buffer, status->HasStatusBuffer()) << c.name;
        // Every case row is non-negative, so the table can be indexed directly.
        EXPECT_EQ(StatusInfoTable[c.row].nSimpleStatusNo, status->GetSimpleStatusNo()) << c.name;
        EXPECT_EQ(StatusInfoTable[c.row].nNotifyClass, status->GetNotifyClass()) << c.name;
        EXPECT_EQ(StatusInfoTable[c.row].nSoundId, status->GetSoundId()) << c.name;
        EXPECT_EQ(StatusInfoTable[c.row].nCategory, status->GetCategory().nCategory) << c.name;
        // Decoding a reply never fills in trouble info; its type stays 0 in every case.
        EXPECT_EQ(0u, status->GetTroubleInfo().dwType) << c.name;
        if (c.row >= 0) {
            // Looking up the row's kind with the expected number must land on the same row. This
            // includes the default rows, whose number is -1; for example kind 0 with -1 gives row
            // 25.
            const int row = CStatusInfo::SearchStatusInfo(StatusInfoTable[c.row].nReplyKind, c.statusNo);
            EXPECT_EQ(c.row, row) << c.name;
        }
    }
}

// Every table row is reached by forcing its number on a channel of its kind, and its category
// entry must equal StatusCategoryTable at category minus one, since categories count from 1.
TEST(StatusInfo, CategoryRowIsTheRowsCategory)
{
    for (int row = 0; row < StatusInfoTableRows; ++row) {
        const StatusInfoEntry& entry = StatusInfoTable[row];
        // The array is indexed by the row's reply kind, so this loop relies on every row having
        // kind 0, 1 or 2.
        static const DWORD channelOfKind[] = {0, kLocal, kHbm};
        std::unique_ptr<CPrinterStatus> status =
            entry.nStatusNo == -1 ? CreateWithoutReply(channelOfKind[entry.nReplyKind], 0)
                                  : CreateWithoutReply(channelOfKind[entry.nReplyKind], entry.nStatusNo);
        ASSERT_TRUE(status) << "row " << row;
        EXPECT_EQ(row, RowOf(*status)) << "row " << row;
        const StatusCategoryEntry& category = status->GetCategory();
        ASSERT_EQ(entry.nCategory, category.nCategory) << "row " << row;
        // The category is compared byte by byte with the table entry, so it must be copied whole
        // from the table.
        EXPECT_EQ(0, memcmp(&category, &StatusCategoryTable[entry.nCategory - 1], sizeof(category))) << "row " << row;
    }
}

// ---------------------------------------------------------------------------
// The design's own examples

TEST(StatusInfo, Example_Binary_Status4)
{
    const std::string reply = BinHex("010104");
    ASSERT_EQ(15u, reply.size());
    StatusBuffer buffer;
    // The field 01 01 04 carries id 1, length 1 and value 4. ConvertStatusInfo returns 1 on
    // success and stores 4 as the status code.
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), buffer));
    EXPECT_EQ(4, buffer.bStatusCode);
    // Status code 4 has no error or warning, so it maps to status number 1. That number is table
    // row 12, the same row as "code row 24" in RepliesGiveTheirRows.
    EXPECT_EQ(1, CStatusInfo::GetStatusNo(buffer));
    std::unique_ptr<CPrinterStatus> status = Create(kLocal, reply);
    ASSERT_TRUE(status);
    EXPECT_EQ(12, RowOf(*status));
}

TEST(StatusInfo, Example_BinaryWithoutStatusFieldFails)
{
    // Every field is well formed, but none has id 01, the status field, so decoding returns 0.
    // CreateStatusObject then returns null rather than a default object.
    const std::string reply = BinHex("020100 040110 0F04 03 030150 130181 190700 01000000 4142 0E0101 240101");
    StatusBuffer buffer;
    EXPECT_EQ(0, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), buffer));
    EXPECT_FALSE(Create(kLocal, reply));
}

TEST(StatusInfo, Example_UnknownInkAndColourCodeFails)
{
    // The ink entry 09 07 50 pairs ink code 9 with colour 7, a pair the decoder does not map. The
    // whole reply is refused, even though the status field is valid.
    const std::string reply = BinHex("010104 0F04 03 090750");
    StatusBuffer buffer;
    EXPECT_EQ(0, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), buffer));
    EXPECT_FALSE(Create(kLocal, reply));
}

TEST(StatusInfo, Example_AsciiInk0Empty)
{
    CInkColorNum inks(4);
    // The "@BDC ST" form is written out by hand here; it matches what Asc builds.
    std::string reply = "@BDC ST\r\nST:00;ER:05;IQ:00505050;";
    reply += '\x0C';
    std::unique_ptr<CPrinterStatus> status = Create(kLocal, reply);
    ASSERT_TRUE(status);
    EXPECT_EQ(2, status->GetRealStatusNo());
    StatusBuffer buffer;
    ASSERT_EQ(1, status->GetStatusBuffer(&buffer));
    // Each ink owns four bits, and an empty level sets the lowest of them. Ink 0 at level 00
    // therefore gives 0x1.
    EXPECT_EQ(0x1u, buffer.dwInkConditionMask);
}

// Case names record the priority class of each warning code: class 2 is tried first, then 4, 3 and
// 1, and within a class the earlier code in the reply wins. A chosen code without a row of its own
// yields number 1, the plain status-4 row.
TEST(StatusInfo, Example_WarningPriorities)
{
    struct Case
    {
        const char* name;
        const char* warnings;
        int statusNo;
    } cases[] = {
        {"0x43 and 0x21 select 0x21; it has no row", "43,21", 1},
        {"0x43 and 0x20 select 0x20", "43,20", 32},
        {"0x10 and 0x20 select 0x20 (priority 2 first)", "10,20", 32},
        {"0x20 and 0x10 select 0x20", "20,10", 32},
        {"0x10 and 0x43 select 0x43 (priority 4 before 1)", "10,43", 1},
        {"0x35 and 0x10 select 0x35 (priority 3 before 1)", "10,35", 1},
        {"0x55 and 0x10 select 0x10", "55,10", 20},
        {"0x55 alone: the first code", "55", 1},
        {"0x12 first of priority 1 in reply order", "12,16", 20},
        {"no commas", "5510", 20},
    };
    for (const Case& c : cases) {
        // The codes are joined into one WR tag. The "no commas" case shows that "5510" still
        // splits into 0x55 and 0x10, two hex digits per code.
        const std::string reply = Asc(std::string("ST:04;WR:") + c.warnings + ";");
        StatusBuffer buffer;
        ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), buffer)) << c.name;
        EXPECT_EQ(c.statusNo, CStatusInfo::GetStatusNo(buffer)) << c.name;
    }
}

TEST(StatusInfo, Example_ForcedCommunicationErrorOnChannel0)
{
    // COMMUNICATION_ERROR forced on channel 0 ends on row 25, the kind-0 end row.
    std::unique_ptr<CPrinterStatus> status = CreateWithoutReply(0, CStatusInfo::COMMUNICATION_ERROR);
    ASSERT_TRUE(status);
    EXPECT_EQ(25, RowOf(*status));
    EXPECT_FALSE(status->HasStatusBuffer());
    StatusBuffer buffer;
    // The buffer is filled with 0x5A first so that any write by GetStatusBuffer would show.
    memset(&buffer, 0x5A, sizeof(buffer));
    EXPECT_EQ(0, status->GetStatusBuffer(&buffer));
    EXPECT_EQ(0x5A, buffer.bStatusCode) << "untouched without a buffer";
    // Without a decoded buffer the job id reads as 0.
    EXPECT_EQ(0u, status->GetStatusJobID());
}

// ---------------------------------------------------------------------------
// Forced numbers and button adjustments

struct ButtonCase
{
    const char* name;
    DWORD channel;
    // Status number to force; 0 forces none.
    int forced;
    // Passed as CreateStatusObject's button-forcing flag.
    BOOL forceButtons;
    // Passed through unchanged; GetOptionValue returns it for every case.
    DWORD option;
    int row;
    // The expected button ids after adjustment, not the row's own ids.
    int mainButton, subButton;
};

// The same row can show different buttons by channel, flag and option. Row 2 keeps 1605 on the
// local channel but shows 1601 on a remote one or when buttons are forced. Row 6 on a remote
// channel shows 1601 with option 0 and 1606 with option 7.
TEST(StatusInfo, ForcedNumbersAndButtons)
{
    const ButtonCase cases[] = {
        {"6 on a remote channel, option 0", kRemote, 6, FALSE, 0, 2, 1601, 0},
        {"6 on the local channel keeps 1605", kLocal, 6, FALSE, 0, 2, 1605, 0},
        {"6 on a remote channel, option 1", kRemote, 6, FALSE, 1, 2, 1601, 0},
        {"6 forced buttons on the local channel", kLocal, 6, TRUE, 0, 2, 1601, 0},
        {"5 on a remote channel, option 0", kRemote, 5, FALSE, 0, 6, 1601, 0},
        {"5 on a remote channel, option 7", kRemote, 5, FALSE, 7, 6, 1606, 0},
        {"5 on the local channel", kLocal, 5, FALSE, 0, 6, 1606, 1608},
        {"1 (1600 and 0) is never changed", kRemote, 1, TRUE, 0, 12, 1600, 0},
        {"11 (1600 and 0) is never changed", 4, 11, FALSE, 0, 11, 1600, 0},
        {"18 on a remote channel", kRemote, 18, FALSE, 0, 1, 1601, 0},
        {"18 on a remote channel with an option", kRemote, 18, FALSE, 3, 1, 1612, 0},
        {"1000 on channel 0", 0, 1000, FALSE, 0, 24, 1600, 0},
        {"1000 on a kind-1 channel: kind 1 default", kLocal, 1000, FALSE, 0, 21, 1601, 0},
        {"22 on the hbm channel", kHbm, 22, FALSE, 0, 22, 1601, 0},
        {"kind 0 default forced on channel 0", 0, 0, TRUE, 0, 25, 1600, 0},
        {"kind 1 without reply or number", kLocal, 0, FALSE, 0, 21, 1601, 0},
        {"kind 2 without reply or number", kHbm, 0, FALSE, 0, 23, 1601, 0},
        {"offline, printer not known: keeps its sub button", kLocal, 59, FALSE, 0, 20, 1600, 1614},
        {"offline is not changed as a remote channel", kRemote, 59, TRUE, 0, 20, 1600, 1614},
    };
    for (const ButtonCase& c : cases) {
        // No reply is given, so the forced number and channel alone choose the row, and no buffer
        // is kept.
        std::unique_ptr<CPrinterStatus> status = CreateWithoutReply(c.channel, c.forced, c.forceButtons, c.option);
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(c.row, RowOf(*status)) << c.name;
        EXPECT_EQ(c.mainButton, status->GetMainButtonId()) << c.name;
        EXPECT_EQ(c.subButton, status->GetSubButtonId()) << c.name;
        EXPECT_EQ(c.option, status->GetOptionValue()) << c.name;
        EXPECT_FALSE(status->HasStatusBuffer()) << c.name;
    }
}

TEST(StatusInfo, ForcedNumberReplacesTheRepliesNumber)
{
    // Forcing 22 on a kind-1 channel picks row 19 instead of the reply's row 12. The decoded
    // buffer is still kept with the reply's own status code 4.
    std::unique_ptr<CPrinterStatus> status = Create(kLocal, Asc("ST:04;"), 22);
    ASSERT_TRUE(status);
    EXPECT_EQ(19, RowOf(*status));
    EXPECT_TRUE(status->HasStatusBuffer()) << "the reply was decoded";
    StatusBuffer buffer;
    ASSERT_EQ(1, status->GetStatusBuffer(&buffer));
    EXPECT_EQ(4, buffer.bStatusCode);
}

TEST(StatusInfo, ForcedNumberDoesNotSaveAReplyThatFails)
{
    // A forced number is applied only after a successful decode. A reply without a status tag, or
    // an hbm reply without an FE entry, still returns null.
    EXPECT_FALSE(Create(kLocal, Asc("ER:00;"), 22));
    EXPECT_FALSE(Create(kHbm, "hbm" + Hex("0100"), 22));
}

struct StatusInfoPrinterTag : DriverSuiteTag
{
    // Names the driver-suite variant this fixture installs. s_printer stays empty when no printer
    // is installed.
    static const wchar_t* Variant() { return L"StatusInfo"; }
};

using CStatusInfoPrinter = CDriverSuite<StatusInfoPrinterTag>;

TEST_F(CStatusInfoPrinter, OfflineWithoutJobsLosesTheCancelButton)
{
    ASSERT_FALSE(s_printer.empty()) << "printer not installed";
    CStatusInfo info;
    info.Initialize(nullptr);
    // The global printer name is swapped so the offline check queries the installed printer's
    // queue. It is restored before the later assertions run.
    const CWideString saved = g_BaseInfo.PrinterName;
    g_BaseInfo.PrinterName = s_printer.c_str();
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(kLocal, nullptr, 0, 59, FALSE, 0));
    ASSERT_TRUE(status);
    EXPECT_EQ(20, RowOf(*status));
    EXPECT_EQ(1600, status->GetMainButtonId());
    // With an installed printer whose queue is empty, the sub button 1614 is dropped to 0.
    EXPECT_EQ(0, status->GetSubButtonId()) << "the queue is empty";

    // A printer name that opens no queue leaves the sub button as the row gives it.
    g_BaseInfo.PrinterName = L"No Such Printer For Status";
    status.reset(info.CreateStatusObject(kLocal, nullptr, 0, 59, FALSE, 0));
    g_BaseInfo.PrinterName = saved;
    ASSERT_TRUE(status);
    EXPECT_EQ(1614, status->GetSubButtonId()) << "a queue that cannot be asked keeps the button";
}

TEST_F(CStatusInfoPrinter, CheckPrinterOffline)
{
    ASSERT_FALSE(s_printer.empty()) << "printer not installed";
    // Trace lines written under the given name are captured, so each call's log lines can be
    // counted.
    CTraceCapture trace(L"ikwstatusoffline");
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(s_printer.c_str()));
    // Each check logs the attributes and the status once.
    EXPECT_EQ(1u, trace.LinesWith(L"Printer Attributes : ").size());
    EXPECT_EQ(1u, trace.LinesWith(L"Printer Status : ").size());
    EXPECT_TRUE(trace.LinesWith(L"Printer is Offline !!").empty());

    // The printer is set to work offline only between these two calls, and is set back before the
    // test goes on.
    ASSERT_TRUE(SetPrinterWorkOffline(s_printer, true));
    EXPECT_TRUE(CStatusInfo::CheckPrinterOffline(s_printer.c_str()));
    EXPECT_EQ(1u, trace.LinesWith(L"Printer is Offline !!").size());
    ASSERT_TRUE(SetPrinterWorkOffline(s_printer, false));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(s_printer.c_str()));

    // A name that opens no printer and a null name both answer FALSE rather than failing.
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L"No Such Printer For Status"));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(nullptr));
}

TEST(StatusInfoTrace, CreateStatusObjectLines)
{
    CTraceCapture trace(L"ikwstatustrace");
    std::unique_ptr<CPrinterStatus> status = Create(kRemote, BinHex("010100 020106"));
    ASSERT_TRUE(status);
    EXPECT_EQ(1u, trace.LinesWith(L"Channel : 10010003").size());
    // 18 bytes is the 10-byte header, the 2 length bytes and the 6 field bytes.
    EXPECT_EQ(1u, trace.LinesWith(L"iBuffSize = 18").size());
    EXPECT_EQ(1u, trace.LinesWith(L"Binary Status Reply:40 42 44 43 20 53 54 32 0D 0A 06 00 01 01 00 02 01 06").size());
    // Error 6 is decided by StatusCode row 8 and lands on StatusInfo row 6, the same rows as in
    // RepliesGiveTheirRows.
    EXPECT_EQ(1u, trace.LinesWith(L"StatusCode Table index : 8").size());
    EXPECT_EQ(1u, trace.LinesWith(L"StatusInfo Table index : 6").size());
    // On a remote channel row 6's buttons are rewritten, so the change is logged once.
    EXPECT_EQ(1u, trace.LinesWith(L"Button info changing").size());
    EXPECT_EQ(1u, trace.LinesWith(L"CreateStatusObject success").size());
    // A status number is logged only when one is forced.
    EXPECT_TRUE(trace.LinesWith(L"StatusNo : ").empty());

    trace.Clear();
    // Forced 59 on the local channel logs the number and the offline path but rewrites no buttons.
    status = CreateWithoutReply(kLocal, 59);
    ASSERT_TRUE(status);
    EXPECT_EQ(1u, trace.LinesWith(L"StatusNo : 59").size());
    EXPECT_EQ(1u, trace.LinesWith(L"Status is Offline").size());
    EXPECT_TRUE(trace.LinesWith(L"Button info changing").empty());

    trace.Clear();
    // A reply whose only field is an error field fails to decode, so the success line is missing.
    EXPECT_FALSE(Create(kLocal, BinHex("020100")));
    EXPECT_TRUE(trace.LinesWith(L"CreateStatusObject success").empty());
}

// ---------------------------------------------------------------------------
// Decoded fields

TEST(StatusInfo, BinaryFieldsIntoTheBuffer)
{
    // The ink field 0F0D declares entries of 4 bytes: 1 + 3 × 4 = 13 = 0x0D. The field 0F07
    // declares 3-byte entries: 1 + 2 × 3 = 7. The job field holds 1 type byte, 4 id bytes and a
    // 5-byte name, which is 0x0A.
    const std::string reply = BinHex("010103"                             // status 3
                                     "020100"                             // error 0
                                     "0403 43 21 10"                      // three warnings
                                     "0F0D 04 03010A00 05033201 04026E02" // 4-byte entries: extra bytes
                                     "0F07 03 0900 FF 0A0264" // ink 9 with colour 0 → 1; ink 10 with colour 2 → 4
                                     "130181"                 // cancel request
                                     "190A 02 78563412 4A6F62 2031" // job type 2, id 0x12345678, "Job 1"
                                     "0E03 010203"                  // RC code
                                     "2402 FFFE"                    // logo result
                                     "1F03 AABBCC"                  // chip field
                                     "0602 0102"                    // skipped
                                     "7700");                       // unknown, skipped
    StatusBuffer b;
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b));
    EXPECT_EQ(3, b.bStatusCode);
    EXPECT_EQ(0, b.bErrorCode);
    ASSERT_EQ(3, b.bWarningCount);
    EXPECT_EQ(0x43, b.bWarningCode[0]);
    EXPECT_EQ(0x21, b.bWarningCode[1]);
    EXPECT_EQ(0x10, b.bWarningCode[2]);
    // Both ink fields add to one list, 3 + 2 = 5 entries, and each entry also counts as a
    // cartridge.
    ASSERT_EQ(5, b.bInkCount);
    ASSERT_EQ(5, b.bCartridgeCount);
    const WORD inkCodes[] = {3, 5, 4, 1, 4};
    const WORD colourCodes[] = {1, 3, 2, 0, 2};
    // 'n' (0x6E) reads as 0xFF, a raw 0xFF reads as 100, and 0x64 is 100 itself.
    const BYTE levels[] = {10, 50, 0xFF, 100, 100};
    // 3-byte entries have no extra byte, so their extra stays 0xFF.
    const BYTE extras[] = {0, 1, 2, 0xFF, 0xFF};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(inkCodes[i], b.wCartridgeInkCode[i]) << "entry " << i;
        EXPECT_EQ(colourCodes[i], b.wCartridgeColorCode[i]) << "entry " << i;
        EXPECT_EQ(levels[i], b.bInkLevel[i]) << "entry " << i;
        EXPECT_EQ(extras[i], b.bExtra[i]) << "entry " << i;
    }
    EXPECT_EQ(1u, b.dwCancelRequest);
    // The job id bytes 78 56 34 12 are read low byte first.
    EXPECT_EQ(0x12345678u, b.dwJobID);
    EXPECT_STREQ("Job 1", reinterpret_cast<const char*>(b.szJobName));
    // The RC code and logo bytes are read high byte first: 01 02 03 gives 0x010203 and FF FE gives
    // 0xFFFE.
    EXPECT_EQ(0x010203, b.nRcCode);
    EXPECT_EQ(0xFFFE, b.nLogoResult);
    EXPECT_EQ(3u, b.dwChipFieldLength);
    EXPECT_EQ(0xAA, b.bChipField[0]);
    EXPECT_EQ(0xCC, b.bChipField[2]);
    // Chip bytes past the declared three stay 0xFF.
    EXPECT_EQ(0xFF, b.bChipField[3]);
    EXPECT_EQ(0xFF, b.bRcByte) << "only the ST form has the RC byte";

    std::unique_ptr<CPrinterStatus> status = Create(kLocal, reply);
    ASSERT_TRUE(status);
    EXPECT_EQ(0x12345678u, status->GetStatusJobID());
    EXPECT_EQ(1u, status->GetCancelRequest());
    StatusBuffer stored;
    ASSERT_EQ(1, status->GetStatusBuffer(&stored));
    // Ink entry 2 reads as 0xFF, which sets the third bit of ink 2's nibble: 0x4 << 8 = 0x400.
    // Extra inks past the model's count add nothing.
    EXPECT_EQ(0x00000400u, stored.dwInkConditionMask) << "ink 2 'n' within the first four inks";
    EXPECT_EQ(0x00000001u, stored.dwWarningMask) << "warning 0x10";
}

// Binary levels map as follows: 'n' to 0xFF, 'r' and 'w' to 0xFE, 'i' to 0xFD, and any other raw
// value above 100 to 100. A raw 0xFD therefore reads as 100, not as the 'i' marker.
TEST(StatusInfo, BinaryLevelsAndCancel)
{
    struct Case
    {
        const char* name;
        const char* field;
        BYTE level;
    } cases[] = {
        {"'n'", "0F04 03 0301 6E", 0xFF}, {"'r'", "0F04 03 0301 72", 0xFE}, {"'w'", "0F04 03 0301 77", 0xFE},
        {"'i'", "0F04 03 0301 69", 0xFD}, {"101", "0F04 03 0301 65", 100},  {"100", "0F04 03 0301 64", 100},
        {"0", "0F04 03 0301 00", 0},      {"0xFD", "0F04 03 0301 FD", 100},
    };
    for (const Case& c : cases) {
        // Every case puts a status field first, because a reply without one is refused.
        const std::string reply = BinHex((std::string("010104 ") + c.field).c_str());
        StatusBuffer b;
        ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << c.name;
        EXPECT_EQ(c.level, b.bInkLevel[0]) << c.name;
    }
    StatusBuffer b;
    // Only 0x81 in the cancel field sets the request; 0x80 leaves it 0.
    std::string reply = BinHex("010104 130180");
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b));
    EXPECT_EQ(0u, b.dwCancelRequest);
}

TEST(StatusInfo, AsciiFieldsIntoTheBuffer)
{
    // Twenty cartridge codes, some separated by commas.
    std::string codes;
    // Each code is four hex digits, (i + 1) then 0x80 + i, with a comma after i = 0, 3, 6 and so
    // on. The first code is "0180" and the tenth is "0A89".
    for (int i = 0; i < 20; ++i) {
        char code[8];
        // Four digits and the terminating NUL fit in the 8-byte array.
        snprintf(code, sizeof(code), "%02X%02X", i + 1, 0x80 + i);
        codes += code;
        if (i % 3 == 0)
            codes += ',';
    }
    // Tags match in any letter case, and text before the first tag is skipped. A second IQ or WR
    // tag replaces the earlier one rather than adding to it. A trailing comma before ';' is
    // accepted.
    const std::string reply =
        Asc("xx st:02;Er:0a;iq:NARE;IQ:00WECI6533;WR:10,30,;WR:10,31;RC:7f;INK:" + codes + ";CA:81;trailing");
    StatusBuffer b;
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b));
    EXPECT_EQ(2, b.bStatusCode);
    EXPECT_EQ(0x0A, b.bErrorCode);
    ASSERT_EQ(5, b.bInkCount) << "the last IQ tag counts";
    // The levels map as 00 to 0, WE to 0xFE, CI to 0xFD, 0x65 (101) to 100, and 0x33 to itself.
    const BYTE levels[] = {0, 0xFE, 0xFD, 100, 0x33};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(levels[i], b.bInkLevel[i]) << "level " << i;
    ASSERT_EQ(2, b.bWarningCount);
    EXPECT_EQ(0x31, b.bWarningCode[1]);
    EXPECT_EQ(0x7F, b.bRcByte);
    ASSERT_EQ(20, b.bCartridgeCount);
    EXPECT_EQ(0x0180, b.wCartridgeInkCode[0]);
    EXPECT_EQ(0x0A89, b.wCartridgeInkCode[9]);
    // The first ten codes fill the ink codes and the next ten fill the colour codes: "0B8A" is the
    // eleventh code.
    EXPECT_EQ(0x0B8A, b.wCartridgeColorCode[0]) << "codes 11 to 20 continue into the colour codes";
    EXPECT_EQ(0x1493, b.wCartridgeColorCode[9]);
    EXPECT_EQ(1u, b.dwCancelRequest);
}

TEST(StatusInfo, AsciiTerminatorsAndTags)
{
    struct Case
    {
        const char* name;
        std::string reply;
        int result;
    } cases[] = {
        {"0x0C ends",
         "@BDC ST\r\nST:04;\x0C"
         "garbage",
         1},
        {"0xFF ends", "@BDC ST\r\nST:04;\xFF", 1},
        {"tags after the end are not read", "@BDC ST\r\nST:04;\x0CST:zz", 1},
        {"text between tags", "@BDC ST\r\n;;;ABC:ST:04;xyz\x0C", 1},
        {"terminator at once", "@BDC ST\r\n\x0C", 0},
    };
    // A result of 1 needs a status tag before the terminator. A terminator straight after the
    // header leaves none, so the result is 0.
    for (const Case& c : cases) {
        StatusBuffer b;
        EXPECT_EQ(c.result, CStatusInfo::ConvertStatusInfo(Data(c.reply), Size(c.reply), b)) << c.name;
    }
}

TEST(StatusInfo, InkConditionBits)
{
    StatusBuffer b;
    InitStatusBuffer(b);
    // The condition nibbles are 1 for 0, 2 for 0xFE, 4 for 0xFF and 8 for 0xFD, and 0 for a normal
    // level. Inks 0 to 7 give the nibbles 1, 2, 4, 8, 0, 1, 2, 8, which is 0x82108421.
    const BYTE levels[] = {0, 0xFE, 0xFF, 0xFD, 50, 0, 0xFE, 0xFD, 0, 0};
    memcpy(b.bInkLevel, levels, sizeof(levels));
    b.bInkCount = 10;
    // A 32-bit mask holds eight four-bit nibbles, so inks past the eighth are dropped.
    EXPECT_EQ(0x82108421u, CStatusInfo::GetInkConditionBits(b, 10)) << "ten inks: the first eight count";
    EXPECT_EQ(0x82108421u, CStatusInfo::GetInkConditionBits(b, 8));
    EXPECT_EQ(0x00008421u, CStatusInfo::GetInkConditionBits(b, 4));
    EXPECT_EQ(0u, CStatusInfo::GetInkConditionBits(b, 0));
    EXPECT_EQ(0u, CStatusInfo::GetInkConditionBits(b, -3));
    b.bInkCount = 2;
    // The smaller of the asked count and bInkCount applies: two inks give 0x21.
    EXPECT_EQ(0x00000021u, CStatusInfo::GetInkConditionBits(b, 4)) << "only the inks the reply reports";
    b.bInkCount = 200;
    // A stored count of 200 is cut to the levels that exist and the eight that fit.
    EXPECT_EQ(0x82108421u, CStatusInfo::GetInkConditionBits(b, 8)) << "a count past the levels reads no further";
}

TEST(StatusInfo, InkCountOfTheModelAndOfTheReply)
{
    struct Case
    {
        const char* name;
        int inkColorNum;
        const char* text;
        // The expected status number: 2 for an empty ink, 9 when error 5 has no ink condition that
        // counts.
        int statusNo;
    } cases[] = {
        {"4 inks, ink 2 empty", 4, "ST:00;ER:05;IQ:50500050;", 2},
        {"2 inks: ink 2 is not the model's", 2, "ST:00;ER:05;IQ:50500050;", 9},
        {"6 inks, ink 5 empty", 6, "ST:00;ER:05;IQ:505050505000;", 2},
        {"4 inks, ink 5 empty: not counted", 4, "ST:00;ER:05;IQ:505050505000;", 9},
        {"reply with two levels: no phantom empty inks", 4, "ST:00;ER:05;IQ:5050;", 9},
        {"reply without levels", 4, "ST:00;ER:05;", 9},
        {"9 inks, ink 8 empty: beyond the eighth", 10, "ST:00;ER:05;IQ:505050505050505000;", 9},
    };
    for (const Case& c : cases) {
        CInkColorNum inks(c.inkColorNum);
        std::unique_ptr<CPrinterStatus> status = Create(kLocal, Asc(c.text));
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(c.statusNo, status->GetRealStatusNo()) << c.name;
    }
}

TEST(StatusInfo, WarningBits)
{
    // Nine warning codes set five bits, 0x30000023. 0x10 is bit 0, as in
    // BinaryFieldsIntoTheBuffer.
    const std::string reply = Asc("ST:04;WR:10,30,31,17,37,18,38,20,0F;");
    StatusBuffer b;
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b));
    EXPECT_EQ(0x30000023u, CStatusInfo::GetWarningBits(b));
}

TEST(StatusInfo, SearchStatusInfo)
{
    // Kind 1, number 14 is the error-0 row.
    EXPECT_EQ(0, CStatusInfo::SearchStatusInfo(1, 14));
    // -1 finds the kind's default row.
    EXPECT_EQ(21, CStatusInfo::SearchStatusInfo(1, -1));
    EXPECT_EQ(22, CStatusInfo::SearchStatusInfo(2, 22));
    EXPECT_EQ(-1, CStatusInfo::SearchStatusInfo(2, 21)) << "21 is a kind-1 number";
    EXPECT_EQ(24, CStatusInfo::SearchStatusInfo(0, 1000));
    EXPECT_EQ(25, CStatusInfo::SearchStatusInfo(0, -1)) << "the end row answers only itself";
    EXPECT_EQ(-1, CStatusInfo::SearchStatusInfo(0, 21));
    EXPECT_EQ(-1, CStatusInfo::SearchStatusInfo(3, -1));
    // 0 is no status number, so no row answers it.
    EXPECT_EQ(-1, CStatusInfo::SearchStatusInfo(1, 0));
}

TEST(StatusInfo, InitializeKeepsThePath)
{
    // A new object starts with an empty path.
    CStatusInfo info;
    EXPECT_STREQ(L"", info.DataFile());
    // Initialize returns 1 for every argument tried here, including null and empty.
    EXPECT_EQ(1, info.Initialize(L"C:\\model.dat"));
    EXPECT_STREQ(L"C:\\model.dat", info.DataFile());
    EXPECT_EQ(1, info.Initialize(nullptr));
    EXPECT_STREQ(L"", info.DataFile()) << "null forgets the path";
    EXPECT_EQ(1, info.Initialize(L"D:\\other.dat"));
    EXPECT_EQ(1, info.Initialize(L""));
    EXPECT_STREQ(L"", info.DataFile()) << "empty forgets the path";
}

// ---------------------------------------------------------------------------
// Malformed replies

struct MalformedCase
{
    const char* name;
    DWORD channel;
    std::string reply;
    bool decodes;
};

std::string Repeat(const char* hex, int times)
{
    // The bytes of one hex text, repeated the given number of times.
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += Hex(hex);
    return bytes;
}

std::vector<MalformedCase> MalformedCases()
{
    // Field 0x19 declares 0x2C = 44 bytes: 1 type byte, 4 id bytes and a 39-byte name.
    std::string longJob = Hex("192C 01 01000000") + std::string(39, 'J');
    // Ten 3-byte entries plus the entry-size byte give the length 0x1F. Eleven give 0x22.
    std::string ten = Repeat("030150", 10);
    std::string eleven = Repeat("030150", 11);
    // Two digits per level: 20 digits make ten levels and 22 make eleven.
    std::string iq10 = "ST:04;IQ:" + std::string(20, '5') + ";";
    std::string iq11 = "ST:04;IQ:" + std::string(22, '5') + ";";
    // 60 digits make 30 warnings and 62 make 31. The text form refuses the 31st, while the binary
    // form keeps 31 of 32.
    std::string wr30 = "ST:04;WR:" + std::string(60, '1') + ";";
    std::string wr31 = "ST:04;WR:" + std::string(62, '1') + ";";
    // Four digits per cartridge: 80 digits make twenty and 84 make 21.
    std::string ink20 = "ST:04;INK:" + std::string(80, '1') + ";";
    std::string ink21 = "ST:04;INK:" + std::string(84, '1') + ";";
    // The header plus one byte is 11 bytes, one short of the two length bytes.
    std::string bin11 = "@BDC ST2\r\n";
    bin11 += '\x03';
    return {
        // "@BDC ST2"
        {"ST2 header only", kLocal, "@BDC ST2\r\n", false},
        {"ST2 of 11 bytes", kLocal, bin11, false},
        {"ST2 declared length 0", kLocal, "@BDC ST2\r\n" + Hex("0000 010104"), false},
        {"ST2 declared length past the reply", kLocal, "@BDC ST2\r\n" + Hex("0A00 010104"), false},
        {"ST2 declared length 0xFFFF", kLocal, "@BDC ST2\r\n" + Hex("FFFF 010104"), false},
        {"ST2 declared length ends inside a field", kLocal, "@BDC ST2\r\n" + Hex("0200 010104"), true},
        {"ST2 declared length shorter than the fields", kLocal, "@BDC ST2\r\n" + Hex("0300 010104 0F"), true},
        {"ST2 field header cut", kLocal, "@BDC ST2\r\n" + Hex("0400 010104 02"), false},
        {"ST2 field data past the reply", kLocal, "@BDC ST2\r\n" + Hex("0600 010104 0205"), false},
        {"ST2 status field of length 0", kLocal, BinHex("0100"), false},
        {"ST2 status field of length 0 after a good one", kLocal, BinHex("010104 0100"), false},
        {"ST2 status field of length 2: first byte", kLocal, BinHex("01020405"), true},
        {"ST2 error field of length 0", kLocal, BinHex("010104 0200"), false},
        {"ST2 cancel field of length 0", kLocal, BinHex("010104 1300"), false},
        {"ST2 warnings of length 0", kLocal, BinHex("010104 0400"), true},
        {"ST2 32 warnings: 31 kept", kLocal, Bin(Hex("010104 0420") + Repeat("10", 32)), true},
        {"ST2 ink field of length 0", kLocal, BinHex("010104 0F00"), false},
        {"ST2 ink field with only its entry size", kLocal, BinHex("010104 0F0103"), true},
        {"ST2 partial ink entry", kLocal, BinHex("010104 0F03 03 0301"), false},
        {"ST2 partial 4-byte ink entry", kLocal, BinHex("010104 0F05 04 030150"), false},
        {"ST2 ten ink entries", kLocal, Bin(Hex("010104 0F1F 03") + ten), true},
        {"ST2 eleventh ink entry", kLocal, Bin(Hex("010104 0F22 03") + eleven), false},
        {"ST2 eleventh ink entry in a second field", kLocal, Bin(Hex("010104 0F1F 03") + ten + Hex("0F04 03 030150")),
         false},
        {"ST2 ink code 9 colour 7", kLocal, BinHex("010104 0F04 03 090750"), false},
        {"ST2 job field of length 0", kLocal, BinHex("010104 1900"), false},
        {"ST2 job field shorter than its header", kLocal, BinHex("010104 1904 01 010000"), false},
        {"ST2 job field of exactly its header", kLocal, BinHex("010104 1905 01 01000000"), true},
        {"ST2 job type 4 short: skipped", kLocal, BinHex("010104 1901 04"), true},
        {"ST2 job name of 39 bytes", kLocal, Bin(Hex("010104") + longJob), true},
        {"ST2 RC code of length 0: 0", kLocal, BinHex("010104 0E00"), true},
        {"ST2 logo result of length 0: 0", kLocal, BinHex("010104 2400"), true},
        {"ST2 RC code of 6 bytes", kLocal, BinHex("010104 0E06 010203040506"), true},
        {"ST2 chip field of length 0", kLocal, BinHex("010104 1F00"), true},
        {"ST2 chip field of 25 bytes", kLocal, Bin(Hex("010104 1F19") + std::string(25, 'C')), true},
        {"ST2 skipped field running past the reply", kLocal, "@BDC ST2\r\n" + Hex("0800 010104 06FF 0102"), false},
        {"ST2 form on a kind-2 channel", kHbm, BinHex("010104"), false},
        // "@BDC ST"
        {"ST without terminator", kLocal, "@BDC ST\r\nST:04;", false},
        {"ST header only", kLocal, "@BDC ST\r\n", false},
        {"ST without status tag", kLocal, Asc("ER:00;"), false},
        {"ST status tag without ';'", kLocal, Asc("ST:04"), false},
        {"ST status tag cut at the end", kLocal, "@BDC ST\r\nST:0", false},
        {"ST status tag cut before its digits", kLocal, "@BDC ST\r\nST:", false},
        {"ST non-hex digit", kLocal, Asc("ST:0G;"), false},
        {"ST one digit", kLocal, Asc("ST:4;"), false},
        {"ST error tag without ';'", kLocal, Asc("ST:04;ER:00"), false},
        {"ST ten levels", kLocal, Asc(iq10), true},
        {"ST eleventh level", kLocal, Asc(iq11), false},
        {"ST odd level digits", kLocal, Asc("ST:04;IQ:505;"), false},
        {"ST levels without ';'", kLocal, "@BDC ST\r\nST:04;IQ:5050", false},
        {"ST unknown level word", kLocal, Asc("ST:04;IQ:XX;"), false},
        {"ST lower-case level word", kLocal, Asc("ST:04;IQ:na;"), false},
        {"ST empty levels", kLocal, Asc("ST:04;IQ:;"), true},
        {"ST 30 warnings", kLocal, Asc(wr30), true},
        {"ST 31st warning", kLocal, Asc(wr31), false},
        {"ST warning comma first", kLocal, Asc("ST:04;WR:,10;"), false},
        {"ST warnings without ';'", kLocal, "@BDC ST\r\nST:04;WR:10,", false},
        {"ST 20 cartridges", kLocal, Asc(ink20), true},
        {"ST 21st cartridge", kLocal, Asc(ink21), false},
        {"ST cartridge of three digits", kLocal, Asc("ST:04;INK:012;"), false},
        {"ST cartridge cut at the end", kLocal, "@BDC ST\r\nST:04;INK:01", false},
        {"ST RC tag without ';'", kLocal, Asc("ST:04;RC:01"), false},
        {"ST cancel tag bad digit", kLocal, Asc("ST:04;CA:8;"), false},
        {"ST terminator inside a tag", kLocal, "@BDC ST\r\nST:0\x0C;", false},
        // "hbm"
        {"hbm too short", kHbm, "hb", false},
        {"hbm letters only", kHbm, "hbm", false},
        {"hbm other letters", kHbm, "hbx" + Hex("FE0116"), false},
        {"hbm no status entry", kHbm, "hbm" + Hex("010100"), false},
        {"hbm status entry of length 0", kHbm, "hbm" + Hex("FE00"), false},
        {"hbm entry 0xFF", kHbm, "hbm" + Hex("FF00 FE0116"), false},
        {"hbm entry past the end", kHbm, "hbm" + Hex("0105 0102"), false},
        {"hbm status entry past the end", kHbm, "hbm" + Hex("FE02 16"), false},
        {"hbm entry header cut", kHbm, "hbm" + Hex("01"), false},
        {"hbm reply on a kind-1 channel", kLocal, "hbm" + Hex("FE0116"), false},
        // Other
        {"empty reply", kLocal, "", false},
        {"unknown header", kLocal, Asc("ST:04;").replace(5, 2, "XX"), false},
        {"header case differs", kLocal, "@bdc st\r\nST:04;\x0C", false},
        {"garbage on channel 0", 0, "\xFF\xFF\xFF", true},
    };
}

TEST(StatusInfo, MalformedReplies)
{
    // Besides the created or refused result, every kept buffer must stay within its array bounds
    // and keep a NUL in the last job-name byte.
    for (const MalformedCase& c : MalformedCases()) {
        std::unique_ptr<CPrinterStatus> status = Create(c.channel, c.reply);
        EXPECT_EQ(c.decodes, status != nullptr) << c.name;
        if (!status)
            continue;
        StatusBuffer b;
        if (status->GetStatusBuffer(&b)) {
            EXPECT_LE(b.bInkCount, StatusBuffer::MaxInks) << c.name;
            EXPECT_LE(b.bWarningCount, StatusBuffer::MaxWarnings) << c.name;
            EXPECT_LE(b.bCartridgeCount, 2 * StatusBuffer::MaxInks) << c.name;
            EXPECT_EQ(0, b.szJobName[StatusBuffer::JobNameBytes - 1]) << c.name;
        }
    }
}

TEST(StatusInfo, MalformedRepliesKeepWhatTheyHold)
{
    StatusBuffer b;
    // 0x25 declares 37 warnings, of which 31 are stored.
    std::string reply = Bin(Hex("010104 0425") + Repeat("10", 37));
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << "37 warnings";
    EXPECT_EQ(31, b.bWarningCount);

    // The 39-byte name is cut to 32 characters.
    reply = Bin(Hex("010104 192C 01 01000000") + std::string(39, 'J'));
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << "long job name";
    EXPECT_EQ(std::string(32, 'J'), reinterpret_cast<const char*>(b.szJobName));

    reply = Bin(Hex("010104 1F19") + std::string(25, 'C'));
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << "long chip field";
    // The declared chip length is kept as 25, but only 20 bytes are stored.
    EXPECT_EQ(25u, b.dwChipFieldLength);
    EXPECT_EQ('C', b.bChipField[19]);
    EXPECT_EQ(0xFF, b.bExtra[0]) << "the chip bytes end at 20";

    reply = BinHex("010104 0E06 010203040506");
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << "long RC code";
    // From 01 to 06, only the last four bytes remain in the number.
    EXPECT_EQ(0x03040506, b.nRcCode) << "the last four bytes";

    reply = BinHex("010104 0E00 2400");
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << "empty number fields";
    EXPECT_EQ(0, b.nRcCode) << "an empty RC code reads as 0";
    EXPECT_EQ(0, b.nLogoResult) << "an empty logo result reads as 0";

    // The declared length 3 covers only the status field, so the trailing 0F is not read as an ink
    // field.
    reply = "@BDC ST2\r\n" + Hex("0300 010104 0F");
    ASSERT_EQ(1, CStatusInfo::ConvertStatusInfo(Data(reply), Size(reply), b)) << "bytes after the declared fields";
    EXPECT_EQ(0, b.bInkCount);
}

// ---------------------------------------------------------------------------
// Replies flush against an inaccessible page

struct GuardedCall
{
    DWORD channel;
    // Points into the guarded page, so that reading past the declared length faults.
    const BYTE* reply;
    int length;
    // Set only by DecodeGuarded, to whether CreateStatusObject returned an object.
    bool created;
    // False if the object matches no table row or its buffer breaks a bound.
    bool sane;
};

// Decodes through every entry point; a fault inside is caught by the guard.
int DecodeGuarded(void* context)
{
    // The same bytes go through the raw decoder, the hbm decoder and CreateStatusObject. The first
    // two results are dropped, because only a fault in them matters.
    GuardedCall& call = *static_cast<GuardedCall*>(context);
    StatusBuffer buffer;
    CStatusInfo::ConvertStatusInfo(call.reply, call.length, buffer);
    int statusNo;
    CStatusInfo::ConvertHbmStatus(call.reply, call.length, statusNo);
    CStatusInfo info;
    // No number is forced and no buttons are forced, so the reply alone chooses the row.
    CPrinterStatus* status = info.CreateStatusObject(call.channel, call.reply, call.length, 0, FALSE, 0);
    call.created = status != nullptr;
    call.sane = true;
    if (status) {
        call.sane = RowOf(*status) >= 0;
        if (status->GetStatusBuffer(&buffer))
            call.sane = call.sane && buffer.bInkCount <= StatusBuffer::MaxInks &&
                        buffer.bWarningCount <= StatusBuffer::MaxWarnings &&
                        buffer.bCartridgeCount <= 2 * StatusBuffer::MaxInks &&
                        buffer.szJobName[StatusBuffer::JobNameBytes - 1] == 0;
        // CreateStatusObject hands over a raw pointer, which is freed here after the checks.
        delete status;
    }
    // The callers assert a result of 0, so anything else from the guard reports a fault.
    return 0;
}

TEST(StatusInfoGuarded, TheGuardPageFaults)
{
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    const std::string reply = BinHex("010104");
    // Place puts the reply so that its last byte is the last readable one.
    const BYTE* at = guarded.Place(reply);
    CTraceScope trace(L"StatusInfoGuarded");
    // Reading the last byte works and the one past it faults with an access violation. The loops
    // below rely on this.
    EXPECT_EQ(0x04, CExceptionGuard::Run(trace, L"last byte", [&] { return at[reply.size() - 1]; }));
    EXPECT_EQ(int(CExceptionGuard::ResultException),
              CExceptionGuard::Run(trace, L"byte after", [&] { return at[reply.size()]; }));
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), CExceptionGuard::LastExceptionCode());
}

TEST(StatusInfoGuarded, EveryPrefixOfTheValidReplies)
{
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    const std::string seeds[] = {
        BinHex("010103 020100 0403432110 0F0D04 03010A 05033201 04026E02 130181 190B0278563412 4A6F622031"
               "0E03010203 2402FFFE 1F03AABBCC"),
        Asc("ST:02;ER:0a;IQ:00WECI6533;WR:10,31;RC:7f;INK:0102,0304;CA:81;"),
        "hbm" + Hex("01020000 0A00 FE0216 00"),
    };
    const DWORD channels[] = {kLocal, kHbm, 0};
    CTraceScope trace(L"StatusInfoGuarded");
    // Every length from 0 to the full reply is placed afresh on each channel, so each cut end lies
    // right at the guard page.
    for (const std::string& seed : seeds)
        for (size_t length = 0; length <= seed.size(); ++length)
            for (DWORD channel : channels) {
                // The prefix copy is re-placed for each call, because Place moves the bytes to sit
                // against the page end.
                const std::string reply = seed.substr(0, length);
                GuardedCall call = {channel, guarded.Place(reply), static_cast<int>(length), false, false};
                // A fault aborts the test and names the prefix length and channel.
                ASSERT_EQ(0, CExceptionGuard::Call(trace, L"decode", DecodeGuarded, &call))
                    << "prefix of " << length << " bytes on channel " << channel;
                EXPECT_TRUE(call.sane) << "prefix of " << length;
            }
}

// Mutations of the valid replies with a fixed seed: bytes changed, cut,
// inserted, removed and repeated, lengths and counts set to edge values.
TEST(StatusInfoGuarded, MutationLoop)
{
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    std::vector<std::string> seeds = {
        BinHex("010104"),
        BinHex("010100 020105 0F0D 03 030150 010200 020250 000150"),
        BinHex("010103 020100 0403432110 0F0D04 03010A 05033201 04026E02 130181 190B0278563412 4A6F622031"
               "0E03010203 2402FFFE 1F03AABBCC 0602 0102"),
        Bin(Hex("010104 0F1F 03") + Repeat("030150", 10) + Hex("0420") + Repeat("10", 32)),
        Asc("ST:00;ER:05;IQ:00505050;"),
        Asc("ST:04;WR:10,31,43;"),
        Asc("ST:02;ER:0a;IQ:00WECI6533;WR:10,31;RC:7f;INK:0102,0304;CA:81;"),
        Asc("ST:04;IQ:" + std::string(20, '5') + ";INK:" + std::string(80, '1') + ";"),
        "hbm" + Hex("FE0116"),
        "hbm" + Hex("01020000 0A00 FE0216 00"),
    };
    const DWORD channels[] = {kLocal, kRemote, kHbm, 0};
    static const BYTE edges[] = {0x00, 0x01, 0x03, 0x04, 0x0C, 0x0F, 0x19, 0x1F, 0xFE, 0xFF, ';', ',', ':', '0', 'n'};

    // A fixed seed makes the case numbers in failure messages repeatable.
    std::mt19937 random(20261214);
    // Gives a value below n, or 0 when n is 0, so an empty reply still gives a position.
    auto below = [&random](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int kCases = 5000;
    int created = 0;
    CTraceScope trace(L"StatusInfoGuarded");
    for (int n = 0; n < kCases; ++n) {
        std::string reply = seeds[below(seeds.size())];
        // One to three mutations are applied per case.
        const int mutations = 1 + static_cast<int>(below(3));
        for (int m = 0; m < mutations; ++m) {
            // A position up to one past the end, so that inserting at the end is possible.
            const size_t at = below(reply.size() + 1);
            // Kinds 6 and 7 are handled here; kinds 0 to 5 go to MutateReply.
            const size_t kind = below(8);
            switch (kind) {
            case 6: // the declared length of the binary form
                // Bytes 10 and 11 are the length bytes of the ST2 form. Text and hbm seeds get
                // those positions overwritten too.
                if (reply.size() >= 12) {
                    const WORD length = static_cast<WORD>(random());
                    reply[10] = static_cast<char>(length & 0xFF);
                    // Half the time the high byte is 0, so lengths below 256 come up often.
                    reply[11] = static_cast<char>(below(2) ? length >> 8 : 0);
                }
                break;
            case 7: // a length byte of a field or entry to an edge value
                // The position plus one must lie inside the reply before it is written.
                if (at + 1 < reply.size())
                    reply[at + 1] = static_cast<char>(edges[below(sizeof(edges))]);
                break;
            default: // bytes changed, cut, inserted, removed or repeated
                MutateReply(reply, kind, at, random, edges, sizeof(edges));
                break;
            }
        }
        // The reply is cut to the guarded capacity so that Place can hold it.
        if (reply.size() > guarded.Capacity())
            reply.resize(guarded.Capacity());
        for (DWORD channel : channels) {
            GuardedCall call = {channel, guarded.Place(reply), static_cast<int>(reply.size()), false, false};
            ASSERT_EQ(0, CExceptionGuard::Call(trace, L"decode", DecodeGuarded, &call))
                << "case " << n << " channel " << channel << " faulted";
            ASSERT_TRUE(call.sane) << "case " << n << " channel " << channel;
            // Only the local and hbm channels are counted. Channel 0 creates an object for any
            // reply, and counting it would say nothing about decoding.
            if (channel == kLocal || channel == kHbm)
                created += call.created ? 1 : 0;
        }
    }
    // The loop is only worth its time when some mutations still decode.
    EXPECT_GT(created, kCases / 20);
    // Two counted channels per case make 2 × kCases the most there can be.
    EXPECT_LT(created, 2 * kCases) << "and some are refused";
    // The number decoded is printed so each run shows how many mutations were accepted.
    printf("%d of %d mutated replies decoded on the two reply channels\n", created, 2 * kCases);
}

} // namespace
