// The ink information dialog: its reply parsers as tables of replies (valid,
// short, hostile) and a mutation loop over replies that end at an unreadable
// page; the "ZUNA" names of the model data file; the slot icons; and the
// dialog itself against the simulated printer on a local and a network
// channel, rows filled slot by slot, a failed slot shown as such and the
// next one asked, a printer without a command channel.
#include "InkInfoDlg.h"
#include "ExceptionGuard.h"
#include "FrameworkTestSupport.h"
#include "GuardedReply.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "Waits.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const BYTE* Data(const std::string& bytes)
{
    return reinterpret_cast<const BYTE*>(bytes.data());
}

int Size(const std::string& bytes)
{
    return static_cast<int>(bytes.size());
}

// The head is 9 bytes, so a table row called "11 bytes" is this head followed by two characters.
const std::string kHead = "@BDC PS\r\n";
// Both 0xFF and form feed (0x0C) end a chip-data reply.
const std::string kFF(1, '\xFF');
const std::string kFormFeed(1, '\x0C');

// ---------------------------------------------------------------------------
// The chip-data parser

struct ChipRow
{
    const char* name;
    std::string reply;
    int result;
    // Expected record when the reply's head was recognised.
    int version, year, month, ic1, ic2, ik1, ik2;
    const wchar_t* logo;
};

// A record starts with every byte field at 0xFF and every word field at 0xFFFF.
const int R = 0xFF;    // a byte at its reset value
const int RW = 0xFFFF; // a word at its reset value

TEST(AnalyzeInfomationData, RepliesAsTable)
{
    // The version tag is accepted as "II:" or "ii:", and hex digits in either case. A repeated
    // field keeps its last value, and unknown bytes are skipped one at a time. Logo bytes from
    // 0x80 on widen with their sign, so 0x80 becomes 0xFF80. A non-hex first digit leaves that
    // byte unchanged: IC1 "Z12B" leaves the high byte at 0xFF and gives 0xFF2B. A non-hex second
    // digit gives 16 times the first digit: "1G2B" gives 0x102B.
    const ChipRow rows[] = {
        {"only the version", kHead + "II:01;" + kFF, 1, 1, R, R, RW, RW, R, R, L""},
        {"date, first ink code and logo", kHead + "ii:02;PDY:07;PDM:0A;IC1:1A2B;LOG:ABC;" + kFormFeed, 1, 2, 7, 10,
         0x1A2B, RW, R, R, L"ABC"},
        {"every field", kHead + "ii:01;PDY:15;PDM:0C;IC1:0102;IC2:abCD;IK1:3f;IK2:40;LOG:TORVA;" + kFF, 1, 1, 0x15,
         0x0C, 0x0102, 0xABCD, 0x3F, 0x40, L"TORVA"},
        {"fields in any order, the last one counts", kHead + "ii:01;LOG:X;PDM:01;PDY:07;PDY:08;LOG:YZ;" + kFormFeed, 1,
         1, 8, 1, RW, RW, R, R, L"YZ"},
        {"other bytes are skipped one at a time", kHead + "ii:01;??PDY:07;;zz" + kFormFeed, 1, 1, 7, R, RW, RW, R, R,
         L""},
        {"an empty logo", kHead + "ii:03;LOG:;" + kFF, 1, 3, R, R, RW, RW, R, R, L""},
        {"logo bytes from 0x80 on", kHead + "ii:01;LOG:A\x80\xFE;" + kFormFeed, 1, 1, R, R, RW, RW, R, R,
         L"A\xFF80\xFFFE"},
        {"a terminator inside the logo text is text",
         kHead +
             "ii:01;LOG:A\x0C"
             "B;" +
             kFF,
         1, 1, R, R, RW, RW, R, R,
         L"A\x0C"
         L"B"},
        {"format version 0", kHead + "II:00;LOG:TORVA;" + kFF, 1, 0, R, R, RW, RW, R, R, L"TORVA"},
        {"first digit not hexadecimal leaves the byte", kHead + "ii:01;PDY:G5;IC1:Z12B;" + kFF, 1, 1, R, R, 0xFF2B, RW,
         R, R, L""},
        {"second digit not hexadecimal leaves 16 times the first", kHead + "ii:01;PDY:5G;IC1:1G2B;" + kFF, 1, 1, 0x50,
         R, 0x102B, RW, R, R, L""},
        {"version not hexadecimal", kHead + "ii:x1;" + kFF, 1, R, R, R, RW, RW, R, R, L""},
        // Rejected after the head was recognised: the record is reset.
        {"11 bytes", kHead + "II", -1, R, R, R, RW, RW, R, R, L""},
        {"neither II: nor ii:", kHead + "IR:01;" + kFF, -1, R, R, R, RW, RW, R, R, L""},
        {"13 bytes", kHead + "II:0", -1, R, R, R, RW, RW, R, R, L""},
        {"14 bytes", kHead + "II:01", -1, 1, R, R, RW, RW, R, R, L""},
        {"no ';' after the version", kHead + "II:01:" + kFF, -1, 1, R, R, RW, RW, R, R, L""},
        {"no terminator", kHead + "II:01;PDY:07;", -1, 1, 7, R, RW, RW, R, R, L""},
        {"the logo runs to the end", kHead + "II:01;LOG:ABC" + kFormFeed, -1, 1, R, R, RW, RW, R, R, L""},
        {"a value cut by the end", kHead + "II:01;PDY:0", -1, 1, R, R, RW, RW, R, R, L""},
        {"a value without its ';'", kHead + "II:01;PDY:071" + kFormFeed, -1, 1, R, R, RW, RW, R, R, L""},
        {"a tag cut by the end", kHead + "II:01;PD", -1, 1, R, R, RW, RW, R, R, L""},
    };
    for (const ChipRow& row : rows) {
        ZunaChipInfo records[kZunaSlotCount];
        // Slot 2 is prefilled with values the parser never produces, so the table proves the
        // record is reset on entry.
        records[2].bFormatVersion = 0x42;
        records[2].strLogo = L"old";
        EXPECT_EQ(row.result, CInkInfoDlg::AnalyzeInfomationData(Data(row.reply), Size(row.reply), records, 2))
            << row.name;
        const ZunaChipInfo& c = records[2];
        EXPECT_EQ(row.version, c.bFormatVersion) << row.name;
        EXPECT_EQ(row.year, c.bProductionYear) << row.name;
        EXPECT_EQ(row.month, c.bProductionMonth) << row.name;
        EXPECT_EQ(row.ic1, c.wIC1) << row.name;
        EXPECT_EQ(row.ic2, c.wIC2) << row.name;
        EXPECT_EQ(row.ik1, c.bIK1) << row.name;
        EXPECT_EQ(row.ik2, c.bIK2) << row.name;
        EXPECT_STREQ(row.logo, c.strLogo) << row.name;
        EXPECT_EQ(0xFF, records[1].bFormatVersion) << row.name << ": other slots untouched";
    }
}

TEST(AnalyzeInfomationData, RefusedArgumentsTouchNothing)
{
    // This reply is exactly 16 bytes: a 9-byte head, 6 bytes of "II:01;" and the terminator. That
    // matches the length used in the rows.
    const std::string reply = kHead + "II:01;" + kFF;
    const std::string otherHead = "@BDC ST\r\nII:01;\xFF";
    const struct
    {
        const char* name;
        const BYTE* bytes;
        int length;
        bool records;
        int slot;
    } rows[] = {
        {"null reply", nullptr, 16, true, 0},           {"null records", Data(reply), 16, false, 0},
        {"length 0", Data(reply), 0, true, 0},          {"negative length", Data(reply), -5, true, 0},
        {"negative slot", Data(reply), 16, true, -1},   {"slot past the four records", Data(reply), 16, true, 4},
        {"another head", Data(otherHead), 16, true, 0},
    };
    for (const auto& row : rows) {
        // One extra record past the four catches a write for slot 4.
        ZunaChipInfo records[kZunaSlotCount + 1];
        records[0].bFormatVersion = 0x42;
        records[kZunaSlotCount].bFormatVersion = 0x42;
        EXPECT_EQ(-1,
                  CInkInfoDlg::AnalyzeInfomationData(row.bytes, row.length, row.records ? records : nullptr, row.slot))
            << row.name;
        EXPECT_EQ(0x42, records[0].bFormatVersion) << row.name;
        // A refused call leaves even slot 0 at 0x42, so the arguments are checked before any
        // record is reset.
        EXPECT_EQ(0x42, records[kZunaSlotCount].bFormatVersion) << row.name << ": no record past the four";
    }
}

struct GuardedParse
{
    const BYTE* bytes;
    int size;
    int result;
    ZunaChipInfo* records;
};

// This adapter lets CExceptionGuard::Call run the parser through a void* context. It always parses
// into slot 1 and keeps the result in the context.
int ParseGuarded(void* context)
{
    GuardedParse& call = *static_cast<GuardedParse*>(context);
    call.result = CInkInfoDlg::AnalyzeInfomationData(call.bytes, call.size, call.records, 1);
    return 0;
}

// A printer may send a logo of any length: it is read in one piece, so the
// time grows with the reply, not with its square (fuzzing found an 8 KB logo
// taking seconds; this one took hours character by character).
TEST(AnalyzeInfomationData, ALongLogoIsReadInOnePiece)
{
    struct Call
    {
        std::string reply;
        ZunaChipInfo records[kZunaSlotCount];
        int result = 0;
    };
    // Owned by the test and the call together: a call that does not come
    // back in time keeps what it writes to.
    auto call = std::make_shared<Call>();
    // 4 << 20 is 4,194,304 'A' characters, followed by the ';' that closes the logo and the
    // terminator.
    call->reply = kHead + "ii:01;LOG:" + std::string(4 << 20, 'A') + ";" + kFF;
    // ComesBack waits up to 60000 ms for the lambda. The lambda holds its own reference to the
    // shared Call.
    ASSERT_TRUE(ComesBack(
        [call] {
            call->result = CInkInfoDlg::AnalyzeInfomationData(Data(call->reply), Size(call->reply), call->records, 0);
        },
        60000))
        << "a 4 MB logo is not read within a minute";
    EXPECT_EQ(1, call->result);
    EXPECT_EQ(4 << 20, call->records[0].strLogo.GetLength());
}

TEST(AnalyzeInfomationData, MutationLoopNeverReadsPastTheReply)
{
    // Each mutated reply is handed to the parser through guarded.Place, and must be ready before
    // the loop starts.
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    const std::vector<std::string> seeds = {
        kHead + "ii:01;PDY:15;PDM:0C;IC1:0102;IC2:abCD;IK1:3f;IK2:40;LOG:TORVA;" + kFF,
        kHead + "II:00;LOG:" + std::string(200, 'L') + ";" + kFormFeed,
        kHead + "ii:02;PDY:07;PDM:0A;IC1:1A2B;LOG:ABC;" + kFormFeed,
    };
    // Edge bytes are those the parser reacts to: both terminators, the separators, the first
    // letters of tags, hex digits and a byte from 0x80 on.
    static const BYTE edges[] = {0x00, ';', ':', 0x0C, 0xFF, 'I', 'i', 'L', 'P', '0', 'F', 0x80};
    // A fixed seed makes every run produce the same 5000 cases, so a failing case number can be
    // replayed.
    std::mt19937 random(20260421);
    // below(n) gives a value from 0 to n − 1, and 0 for an empty range so that nothing is taken
    // modulo zero.
    auto below = [&random](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int kCases = 5000;
    int parsed = 0;
    CTraceScope trace(L"AnalyzeInfomationDataHostile");
    for (int n = 0; n < kCases; ++n) {
        std::string reply = seeds[below(seeds.size())];
        const int mutations = 1 + static_cast<int>(below(3));
        for (int m = 0; m < mutations; ++m)
            MutateReply(reply, below(kCommonMutations), below(reply.size() + 1), random, edges, sizeof edges);
        ZunaChipInfo records[kZunaSlotCount];
        GuardedParse call = {guarded.Place(reply), Size(reply), 0, records};
        // Each parse runs under the exception guard, so a fault is reported with its case number.
        ASSERT_EQ(0, CExceptionGuard::Call(trace, L"parse", ParseGuarded, &call)) << "case " << n;
        ASSERT_TRUE(call.result == 1 || call.result == -1) << "case " << n;
        parsed += call.result == 1 ? 1 : 0;
        // Slots 0, 2 and 3 keep their reset version, so a write outside slot 1 would show here.
        for (int slot : {0, 2, 3})
            ASSERT_EQ(0xFF, records[slot].bFormatVersion) << "case " << n << ": only slot 1 is written";
    }
    // The loop reaches both sides of the parser.
    EXPECT_GT(parsed, kCases / 20);
    // With more than 250 of the 5000 cases parsed but not all of them, both the success path and
    // the rejection path are exercised.
    EXPECT_LT(parsed, kCases);
}

// ---------------------------------------------------------------------------
// The remaining-ink parser

TEST(AnalyzeIRData, RepliesAsTable)
{
    const struct
    {
        const char* name;
        std::string reply;
        // The parser returns 1 for two values read, 0 for a marker such as NAVL or BUSY or for
        // another kind of reply, and -1 for a malformed reply. The "without the final ';'" row
        // shows that both values are written before the ';' is checked.
        int result;
        int value1; // -2: not written
        int value2;
    } rows[] = {
        {"two values", kHead + "IR:00100020;", 1, 0x10, 0x20},
        {"upper and lower case", kHead + "IR:aBcDFfFf;", 1, 0xABCD, 0xFFFF},
        {"first not available", kHead + "IR:NAVL0000;", 0, -2, -2},
        {"second busy", kHead + "IR:0010BUSY;", 0, -2, -2},
        {"another kind of reply", kHead + "II:01;" + kFF, 0, -2, -2},
        {"without the final ';'", kHead + "IR:00100020", -1, 0x10, 0x20},
        {"another byte instead of ';'", kHead + "IR:00100020:", -1, 0x10, 0x20},
        {"too short for the values", kHead + "IR:0010002", -1, -2, -2},
        {"11 bytes", kHead + "IR", -1, -2, -2},
        {"another head", "@BDC ST\r\nIR:00100020;", -1, -2, -2},
        {"empty", "", -1, -2, -2},
    };
    for (const auto& row : rows) {
        int value1 = -2;
        int value2 = -2;
        EXPECT_EQ(row.result, CInkInfoDlg::AnalyzeIRData(Data(row.reply), Size(row.reply), &value1, &value2))
            << row.name;
        EXPECT_EQ(row.value1, value1) << row.name;
        EXPECT_EQ(row.value2, value2) << row.name;
    }
    // kHead followed by "IR:00100020;" is 21 bytes, so only the null reply makes this call fail.
    EXPECT_EQ(-1, CInkInfoDlg::AnalyzeIRData(nullptr, 21, nullptr, nullptr));
    const std::string good = kHead + "IR:00100020;";
    EXPECT_EQ(1, CInkInfoDlg::AnalyzeIRData(Data(good), Size(good), nullptr, nullptr)) << "the values are optional";
}

struct GuardedRemain
{
    const BYTE* bytes;
    int size;
    int result;
};

int RemainGuarded(void* context)
{
    GuardedRemain& call = *static_cast<GuardedRemain*>(context);
    int value1 = 0;
    int value2 = 0;
    call.result = CInkInfoDlg::AnalyzeIRData(call.bytes, call.size, &value1, &value2);
    return 0;
}

TEST(AnalyzeIRData, MutationLoopNeverReadsPastTheReply)
{
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    const std::vector<std::string> seeds = {kHead + "IR:00100020;", kHead + "IR:NAVLBUSY;", kHead + "IR:FFFF0000;"};
    static const BYTE edges[] = {0x00, ';', ':', 'I', 'R', 'N', 'B', '0', 'F', 0xFF};
    std::mt19937 random(20260422);
    auto below = [&random](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    const int kCases = 3000;
    int read = 0;
    CTraceScope trace(L"AnalyzeIRDataHostile");
    for (int n = 0; n < kCases; ++n) {
        std::string reply = seeds[below(seeds.size())];
        const int mutations = 1 + static_cast<int>(below(2));
        for (int m = 0; m < mutations; ++m)
            MutateReply(reply, below(kCommonMutations), below(reply.size() + 1), random, edges, sizeof edges);
        // The result starts at 2, outside the parser's range, so the range assertion fails if it
        // is never assigned.
        GuardedRemain call = {guarded.Place(reply), Size(reply), 2};
        ASSERT_EQ(0, CExceptionGuard::Call(trace, L"parse", RemainGuarded, &call)) << "case " << n;
        // A mutated reply may land in any of the three outcomes, including "not available".
        ASSERT_TRUE(call.result >= -1 && call.result <= 1) << "case " << n;
        read += call.result == 1 ? 1 : 0;
    }
    EXPECT_GT(read, kCases / 20);
    EXPECT_LT(read, kCases);
}

// ---------------------------------------------------------------------------
// Names of the model data file and the slot icons

// Hexadecimal form of a "ZUNA" value.
std::string ZunaValue(const std::string& text)
{
    return QbSimBytes(text);
}

// A model data file in the temporary folder, removed at the end.
class CZunaFile
{
public:
    // The path is built from the process id and a counter, so files of concurrent runs and of
    // several objects in one test do not collide. The file holds a [Model] section with four ink
    // colours, then a [ZUNA] section made of the given lines. If the file cannot be created, the
    // lookups see no entries.
    explicit CZunaFile(const std::string& section)
    {
        WCHAR folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"InkInfoDlgTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++s_count) + L".ini";
        const std::string text = "[Model]\r\nINKCOLORNUM=4\r\n[ZUNA]\r\n" + section;
        HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    ~CZunaFile() { DeleteFileW(m_path.c_str()); }
    const wchar_t* Path() const { return m_path.c_str(); }

private:
    std::wstring m_path;
    static int s_count;
};
int CZunaFile::s_count = 0;

// The names of the dialog's printers: Black (IC 6699/1, BLACK00), Photo
// Black (BLACK01), Cyan and Magenta (COLOR00, COLOR01). The at-sign stands
// for the resource text "(R)".
const std::string kZunaSection =
    "BLACK00=" + ZunaValue("6699,1,TX-711 Black@") + "\r\nBLACK01=" + ZunaValue("6699,2,TX-710 Photo Black") +
    "\r\nCOLOR00=" + ZunaValue("8192,3,TX-712 Cyan") + "\r\nCOLOR01=" + ZunaValue("8192,4,TX-713 Magenta") + "\r\n";

// ODD has an odd number of hex digits, and BAD ends in non-hex text. Both give 1 with zero codes
// and an empty name. EMPTY and MISSING give 0 and leave the entry as it was. WIDE keeps only the
// low 16 bits: 70000 becomes 4464 and 65537 becomes 1. SHORT has only a first code. In COMMAS,
// everything after the second comma is the name, commas included.
TEST(GetInfoFileZUNAData, EntriesOfTheModelDataFile)
{
    // The lookups need these modules loaded, and the test stops if they are not.
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const CZunaFile file("BLACK00=" + ZunaValue("6699,1,TX-711 Black@") + "\r\nODD=" + ZunaValue("1,2,x") +
                         "7\r\nEMPTY=\r\nWIDE=" + ZunaValue("70000,65537,Wrapped") + "\r\nBAD=" + ZunaValue("1,2,") +
                         "ZZ\r\nSHORT=" + ZunaValue("42") + "\r\nCOMMAS=" + ZunaValue("1,2,Name, with comma") + "\r\n");
    const struct
    {
        const wchar_t* key;
        int result;
        int ic1;
        int ic2;
        const wchar_t* name;
    } rows[] = {
        {L"BLACK00", 1, 6699, 1, L"TX-711 Black(R)"},
        {L"ODD", 1, 0, 0, L""},
        {L"EMPTY", 0, -1, -1, L"unchanged"},
        {L"MISSING", 0, -1, -1, L"unchanged"},
        {L"WIDE", 1, 70000 & 0xFFFF, 65537 & 0xFFFF, L"Wrapped"},
        {L"BAD", 1, 0, 0, L""},
        {L"SHORT", 1, 42, 0, L""},
        {L"COMMAS", 1, 1, 2, L"Name, with comma"},
    };
    for (const auto& row : rows) {
        ZunaInfoEntry entry;
        entry.wIC1 = 0xFFFF;
        entry.wIC2 = 0xFFFF;
        entry.strName = L"unchanged";
        EXPECT_EQ(row.result, CInkInfoDlg::GetInfoFileZUNAData(file.Path(), row.key, &entry)) << Narrow(row.key);
        EXPECT_EQ(row.ic1 & 0xFFFF, entry.wIC1) << Narrow(row.key);
        EXPECT_EQ(row.ic2 & 0xFFFF, entry.wIC2) << Narrow(row.key);
        EXPECT_STREQ(row.name, entry.strName) << Narrow(row.key);
    }
}

TEST(FindNames, BlackKeysThenColourKeysEachFromNumberZero)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const CZunaFile file(kZunaSection);
    const CZunaFile gap("BLACK01=" + ZunaValue("6699,1,Unreachable") + "\r\nCOLOR00=" + ZunaValue("1,1,Ink") + "\r\n");
    const CZunaFile both("BLACK00=" + ZunaValue("5,5,From black") + "\r\nCOLOR00=" + ZunaValue("5,5,From colour") +
                         "\r\n");
    // Black keys are searched from BLACK00 up and colour keys from COLOR00 up. A search stops at
    // the first missing number, so BLACK01 is never reached without a BLACK00. The colour search
    // runs after the black search, and its match replaces a black one. The colour name follows the
    // key: BLACK00 gives Black, BLACK01 Photo Black, COLOR00 Cyan and COLOR01 Magenta.
    const struct
    {
        const char* name;
        const wchar_t* file;
        WORD ic1;
        WORD ic2;
        const wchar_t* cartridge;
        const wchar_t* color;
    } rows[] = {
        {"first black entry", file.Path(), 6699, 1, L"TX-711 Black(R)", L"Black"},
        {"second black entry", file.Path(), 6699, 2, L"TX-710 Photo Black", L"Photo Black"},
        {"second colour entry", file.Path(), 8192, 4, L"TX-713 Magenta", L"Magenta"},
        {"no entry", file.Path(), 1, 1, L"", L""},
        {"no BLACK00: the black keys are not searched", gap.Path(), 6699, 1, L"", L""},
        {"a colour match overwrites a black one", both.Path(), 5, 5, L"From colour", L"Cyan"},
        {"no file", L"C:\\no such folder\\model.ini", 6699, 1, L"", L""},
    };
    for (const auto& row : rows) {
        CWideString cartridge;
        CWideString color;
        CInkInfoDlg::FindNames(row.file, row.ic1, row.ic2, cartridge, color);
        EXPECT_STREQ(row.cartridge, cartridge) << row.name;
        EXPECT_STREQ(row.color, color) << row.name;
    }
}

TEST(InkIconId, IconOfEachInkCode)
{
    const struct
    {
        WORD code;
        int icon;
    } rows[] = {
        {1, 779},      {11, 779},     {0x1101, 779}, {0x1140, 779}, {0xB101, 779}, {10, 780},     {0xA140, 780},
        {3, 781},      {0x3202, 781}, {4, 782},      {0x4304, 782}, {6, 783},      {0x6210, 783}, {7, 784},
        {0x7320, 784}, {5, 785},      {0x5408, 785}, {9, 786},      {12, 787},     {13, 788},     {14, 789},
        {15, 790},     {16, 791},     {0, 0},        {2, 0},        {8, 0},        {17, 0},       {0xFFFF, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.icon, CInkInfoDlg::InkIconId(row.code)) << "code " << row.code;
}

// ---------------------------------------------------------------------------
// The dialog against the simulated printer

struct InkInfoDlgTestTag
{
    static const wchar_t* Variant() { return L"InkInfo"; }
    // Command cycles of 50 ms, receive time-outs of 500 ms.
    static const DWORD kWaitDivisor = 10;
};

// The local printer reports command set BDC and one channel. The network printer adds D4, and its
// channel 4 goes through the tunnel.
const char kLocalChannels[] = "deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC;\"\nchannel 0x10000005 0x0007\n";
const char kNetworkChannels[] = "deviceid \"MFG:Sim;MDL:SM-1;CMD:BDC,D4;\"\nchannel 4 0x8007\n";
// The answer to the tunnel's probe (after the chip rules: the first rule
// whose bytes occur in a packet answers it).
const char kTunnelProbe[] = "reply 4 \"st\" => snmp 00 \"st:01;\"\n";

// The chips of the four slots: a genuine black cartridge, a cyan one with
// another logo, a slot that does not answer, and one without logo text.
QbSimChip GenuineBlack()
{
    QbSimChip chip;
    chip.year = 0x15;
    chip.month = 7;
    chip.ic1 = 6699;
    chip.ic2 = 1;
    chip.hasLogo = true;
    chip.logo = "TORVA";
    return chip;
}

QbSimChip OtherCyan()
{
    QbSimChip chip;
    chip.year = 0x16;
    chip.month = 11;
    chip.ic1 = 8192;
    chip.ic2 = 3;
    chip.hasLogo = true;
    chip.logo = "REFILL-CO";
    return chip;
}

QbSimChip NoLogo()
{
    QbSimChip chip;
    // A version-0 chip without a logo that ends with 0xFF, which the dialog shows as not
    // available.
    chip.version = 0;
    chip.ic1 = 1;
    chip.ic2 = 1;
    chip.terminator = 0xFF;
    return chip;
}

std::string ChipLines(const std::string& channel, bool snmp)
{
    // Slot 2 only times out, so the dialog has to show that slot as failed and still ask slot 3.
    // The snmp flag wraps each reply for the network channel.
    return QbSimChipReplyLine(channel, 0, QbSimChipReply(GenuineBlack()), snmp) +
           QbSimChipReplyLine(channel, 1, QbSimChipReply(OtherCyan()), snmp) + QbSimChipTimeoutLine(channel, 2) +
           QbSimChipReplyLine(channel, 3, QbSimChipReply(NoLogo()), snmp);
}

class InkInfoDlgTest : public CQbTimedDriverSuite<InkInfoDlgTestTag>
{
protected:
    struct Row
    {
        std::wstring date, cartridge, color, genuine;
    };
    // Each slot has five consecutive control ids: date, cartridge, (unread), colour and genuine
    // text.
    static Row ReadRow(CWindowProbe& probe, int slot)
    {
        const int base = 30615 + 5 * slot;
        return {probe.Text(base), probe.Text(base + 1), probe.Text(base + 3), probe.Text(base + 4)};
    }
    // Waits until every row's genuine text is filled.
    static bool WaitForRows(CWindowProbe& probe)
    {
        // A row counts as filled once its genuine text is not empty. The wait gives up after 8000
        // ms.
        return probe.WaitFor(
            [&] {
                for (int slot = 0; slot < kZunaSlotCount; ++slot)
                    if (probe.Text(IDC_ZUNAINFO_GENUINE_0 + 5 * slot).empty())
                        return false;
                return true;
            },
            8000);
    }
    static void ExpectRow(CWindowProbe& probe, int slot, const Row& expected, const char* name)
    {
        const Row row = ReadRow(probe, slot);
        EXPECT_EQ(expected.date, row.date) << name << " slot " << slot;
        EXPECT_EQ(expected.cartridge, row.cartridge) << name << " slot " << slot;
        EXPECT_EQ(expected.color, row.color) << name << " slot " << slot;
        EXPECT_EQ(expected.genuine, row.genuine) << name << " slot " << slot;
    }
    static bool HasIcon(CWindowProbe& probe, int slot)
    {
        // STM_GETICON returns a nonzero handle only when the static control holds an icon.
        return probe.Send(IDC_ZUNAINFO_ICON_0 + slot, STM_GETICON) != 0;
    }
};

const wchar_t kNone[] = L"Not available";

struct DialogCase
{
    const char* name;
    std::string scenario;
    // With -1 the three-argument DoModal is used. Any other value is passed to the four-argument
    // DoModal. A null screenshot runs the case without taking a picture.
    int logoValue; // -1: the chips' logo texts decide
    const wchar_t* screenshot;
    bool tunnelled;
};

TEST_F(InkInfoDlgTest, RowsAreFilledSlotBySlotAndAFailedSlotIsSkipped)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const CZunaFile file(kZunaSection);
    const DialogCase cases[] = {
        {"local printer", kLocalChannels + ChipLines("0x10000005", false), -1, L"InkInfoDlg", false},
        {"network printer", kNetworkChannels + ChipLines("4", true) + kTunnelProbe, -1, L"InkInfoDlg-network", true},
        {"judged by a logo result", kLocalChannels + ChipLines("0x10000005", false), 0x02, nullptr, false},
    };
    for (const DialogCase& c : cases) {
        PrinterScenario(c.scenario);
        const std::wstring printer = NewPrinter();
        CInkInfoDlg dialog;
        // Codes 1, 3, 4 and 5 each have an icon, so all four slots must show one.
        const WORD codes[kZunaSlotCount] = {1, 3, 4, 5};
        const DialogRun run = RunDialog(
            c.screenshot ? c.screenshot : L"InkInfoDlg-logo",
            [&] {
                return c.logoValue == -1 ? dialog.DoModal(file.Path(), printer.c_str(), codes)
                                         : dialog.DoModal(file.Path(), printer.c_str(), codes, c.logoValue);
            },
            [&](CWindowProbe& probe) {
                EXPECT_TRUE(dialog.IsRunning()) << c.name;
                ASSERT_TRUE(WaitForRows(probe)) << c.name;
                // The year byte 0x15 (21) shows as 2021 and month 7 shows as 07. Codes 6699 and 1
                // give the BLACK00 name with "(R)" filled in. The TORVA logo counts as genuine.
                // Without a logo result, the cyan slot shows its own logo text. With logo result
                // 0x02, the cyan slot shows "Not genuine" and the slot without a logo shows
                // "Genuine".
                ExpectRow(probe, 0, {L"2021-07", L"TX-711 Black(R)", L"Black", L"Genuine"}, c.name);
                ExpectRow(probe, 1,
                          {L"2022-11", L"TX-712 Cyan", L"Cyan", c.logoValue == -1 ? L"REFILL-CO" : L"Not genuine"},
                          c.name);
                ExpectRow(probe, 2, {kNone, kNone, kNone, kNone}, c.name);
                ExpectRow(probe, 3, {kNone, kNone, kNone, c.logoValue == -1 ? kNone : L"Genuine"}, c.name);
                for (int slot = 0; slot < kZunaSlotCount; ++slot)
                    EXPECT_TRUE(HasIcon(probe, slot)) << c.name << " slot " << slot;
                if (c.screenshot) {
                    EXPECT_TRUE(probe.Screenshot());
                }
                EXPECT_TRUE(probe.Click(IDCANCEL));
            });
        EXPECT_TRUE(run.found) << c.name;
        EXPECT_FALSE(run.forced) << c.name;
        EXPECT_EQ(IDCANCEL, run.result) << c.name;
        EXPECT_FALSE(dialog.IsRunning()) << c.name;

        // One request per slot, in slot order, each after the reply to the one before.
        std::vector<std::string> sent;
        for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
            sent.push_back(call.Arg("data"));
        std::vector<std::string> requests;
        for (const std::string& data : sent) {
            // The two characters after the marker give the slot number, counted from 01.
            const size_t at = data.find("6969020001");
            if (at != std::string::npos)
                requests.push_back(data.substr(at + 10, 2));
        }
        const std::vector<std::string> expected = {"01", "02", "03", "04"};
        EXPECT_EQ(expected, requests) << c.name;
        for (const std::string& data : sent) {
            if (c.tunnelled) {
                // On the tunnelled channel, every send has to start with the two characters "30".
                EXPECT_EQ("30", data.substr(0, 2)) << c.name << ": every command in a GetRequest";
            }
        }
        EXPECT_EQ(1u, PrinterSim().Calls("QBCloseChannel").size()) << c.name << ": the channel closes with the dialog";
        EXPECT_STREQ(L"TORVA", dialog.ChipInfo(0).strLogo) << c.name;
        // The timed-out slot keeps its reset version while the later slots are still read.
        EXPECT_EQ(0xFF, dialog.ChipInfo(2).bFormatVersion) << c.name << ": the slot without reply stays reset";
    }
}

TEST_F(InkInfoDlgTest, ATextTooLongForItsColumnEndsInAnEllipsis)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    QbSimChip chip = OtherCyan();
    // Only slot 0 answers, with a logo that does not fit its column.
    chip.logo = "CARTRIDGE OF ANOTHER MAKE WITH A VERY LONG LOGO TEXT";
    PrinterScenario(kLocalChannels + QbSimChipReplyLine("0x10000005", 0, QbSimChipReply(chip), false) +
                    QbSimChipTimeoutLine("0x10000005", 1) + QbSimChipTimeoutLine("0x10000005", 2) +
                    QbSimChipTimeoutLine("0x10000005", 3));
    const CZunaFile file(kZunaSection);
    const std::wstring printer = NewPrinter();
    CInkInfoDlg dialog;
    const DialogRun run = RunDialog(
        L"InkInfoDlg-longlogo", [&] { return dialog.DoModal(file.Path(), printer.c_str(), nullptr); },
        [&](CWindowProbe& probe) {
            ASSERT_TRUE(WaitForRows(probe));
            const std::wstring genuine = probe.Text(IDC_ZUNAINFO_GENUINE_0);
            ASSERT_GT(genuine.size(), 3u);
            EXPECT_EQ(L"...", genuine.substr(genuine.size() - 3));
            // The shown text must be a prefix of the logo followed by "...". The stored logo stays
            // whole.
            EXPECT_EQ(0u, std::wstring(L"CARTRIDGE OF ANOTHER MAKE WITH A VERY LONG LOGO TEXT")
                              .find(genuine.substr(0, genuine.size() - 3)));
            EXPECT_STREQ(L"CARTRIDGE OF ANOTHER MAKE WITH A VERY LONG LOGO TEXT", dialog.ChipInfo(0).strLogo);
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
    EXPECT_EQ(IDCANCEL, run.result);
}

TEST_F(InkInfoDlgTest, APrinterWithoutACommandChannelShowsNothingAvailable)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const struct
    {
        const char* name;
        std::string scenario;
    } cases[] = {
        {"no channel", "deviceid \"MDL:SM-1;\"\n"},
        {"the local channel does not open", std::string(kLocalChannels) + "return QBOpenChannel -7\n"},
        {"a network printer without the tunnel", "deviceid \"MDL:SM-1;CMD:BDC;\"\nchannel 4 0x8007\n"},
    };
    for (const auto& c : cases) {
        PrinterScenario(c.scenario);
        const std::wstring printer = NewPrinter();
        CInkInfoDlg dialog;
        const DialogRun run = RunDialog(
            L"InkInfoDlg-nochannel", [&] { return dialog.DoModal(L"", printer.c_str(), nullptr); },
            [&](CWindowProbe& probe) {
                // Every row shows "Not available" and no icon, since no ink codes were given.
                for (int slot = 0; slot < kZunaSlotCount; ++slot) {
                    ExpectRow(probe, slot, {kNone, kNone, kNone, kNone}, c.name);
                    EXPECT_FALSE(HasIcon(probe, slot)) << c.name << ": no ink codes, no icons";
                }
                // A dialog that sent would do so as it opens: the pause covers a late send.
                probe.Pump(200);
                for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
                    ADD_FAILURE() << c.name << ": sent " << call.Arg("data");
                EXPECT_TRUE(probe.Click(IDCANCEL));
            });
        EXPECT_TRUE(run.found) << c.name;
        EXPECT_EQ(IDCANCEL, run.result) << c.name;
    }
}

TEST_F(InkInfoDlgTest, IconsAreSetOnceCodesAreKnownAndNoTemplateMeansNoDialog)
{
    {
        CInkInfoDlg dialog;
        // Without the resource modules there is no dialog template, so DoModal fails with -1 and
        // the dialog never runs.
        EXPECT_EQ(-1, dialog.DoModal(L"", NewPrinter().c_str(), nullptr)) << "no resource library: no template";
        EXPECT_FALSE(dialog.IsRunning());
    }
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    PrinterScenario("deviceid \"MDL:SM-1;\"\n");
    CInkInfoDlg dialog;
    const std::wstring printer = NewPrinter();
    RunDialog(
        L"InkInfoDlg-icons", [&] { return dialog.DoModal(L"", printer.c_str(), nullptr); },
        [&](CWindowProbe& probe) {
            // Null codes before any icon is set give 0. A first set of codes gives 1 and sets
            // icons only for codes that have one. Later calls, null included, return 1 and change
            // no icon.
            EXPECT_EQ(0, dialog.SetInkIcon(nullptr));
            const WORD unknown[kZunaSlotCount] = {1, 2, 0x3202, 0};
            EXPECT_EQ(1, dialog.SetInkIcon(unknown));
            probe.Pump(50);
            EXPECT_TRUE(HasIcon(probe, 0));
            EXPECT_FALSE(HasIcon(probe, 1)) << "a code without icon leaves the slot alone";
            EXPECT_TRUE(HasIcon(probe, 2));
            EXPECT_FALSE(HasIcon(probe, 3));
            const WORD others[kZunaSlotCount] = {5, 5, 5, 5};
            EXPECT_EQ(1, dialog.SetInkIcon(others)) << "set once per run";
            probe.Pump(50);
            EXPECT_FALSE(HasIcon(probe, 1));
            EXPECT_EQ(1, dialog.SetInkIcon(nullptr)) << "nor do missing codes clear them";
            EXPECT_TRUE(HasIcon(probe, 0));
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
}

} // namespace
