// Readers of outside input that cannot leave Windows, mutated under Wine:
// each input is placed flush against an inaccessible page (a read past it
// faults) and read under the monitor's exception guard, so a fault names its
// case instead of ending the program. Tables of resource libraries (the
// trouble-shooting guide's pages, the package pop-up's inks), texts of the
// registry and the model data (ink-order borders, codes and levels, the
// argument file of a start-up entry and the tokens of an argument file,
// help-file names and help topics, the reminder's stored date). The readers
// that also build natively have libFuzzer targets (tests/monitor/fuzz).
#include "CmdLineParams.h"
#include "DriverSettingsLib.h"
#include "ExceptionGuard.h"
#include "GuardedReply.h"
#include "IkwEnvDlg.h"
#include "InkOrder.h"
#include "InkOrderInfo.h"
#include "PackagePopUp.h"
#include "StartupEntry.h"
#include "TroubleShootDlg.h"
#include "Utilities.h"
#include "ZunaRegion.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Mutations per reader, each of one to four steps from a seed; a longer run
// sets IKW_READER_MUTATIONS (and IKW_READER_SEED for other inputs).
int CaseCount()
{
    // An unset, non-numeric, zero or negative value falls back to 100000 cases, since atoi returns
    // 0 for text without leading digits.
    const char* text = std::getenv("IKW_READER_MUTATIONS");
    const int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 100000;
}

// The offset is added to every test's fixed seed. Unset or non-numeric text gives 0, so default
// runs repeat the same cases exactly.
unsigned SeedOffset()
{
    const char* text = std::getenv("IKW_READER_SEED");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 0;
}
// Inputs are kept below this many bytes.
constexpr size_t kMaxInput = 2048;

// Builds little-endian bytes, low byte first. For example, 1900 (0x076C) becomes 0x6C followed by
// 0x07.
std::string Words(std::initializer_list<WORD> words)
{
    std::string bytes;
    for (WORD w : words) {
        bytes += static_cast<char>(w & 0xFF);
        bytes += static_cast<char>(w >> 8);
    }
    return bytes;
}

// UTF-16 bytes of a text, without its terminator.
std::string Utf16(const std::wstring& text)
{
    std::string bytes;
    // Each character becomes two bytes, low byte first; any bits above 16 are dropped.
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

// Mutates the seeds and hands each input to read (bytes, size) under the
// guard; every case must come back without a fault.
void MutateAndRead(const char* name, const std::vector<std::string>& seeds, const std::string& edges, bool text,
                   unsigned seed, const std::function<void(const BYTE*, size_t)>& read)
{
    CGuardedReply guarded;
    ASSERT_TRUE(guarded.IsReady());
    // A fixed seed per test plus SeedOffset makes a failing case reproducible from the case number
    // in its message.
    std::mt19937 random(seed + SeedOffset());
    const int cases = CaseCount();
    // Returns a value from 0 to n - 1, and 0 for n == 0, so an empty input or seed list never
    // divides by zero.
    auto below = [&random](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    CTraceScope trace(L"ReaderMutationTest");
    int reads = 0;
    for (int n = 0; n < cases; ++n) {
        std::string input = seeds[below(seeds.size())];
        const int mutations = 1 + static_cast<int>(below(4));
        for (int m = 0; m < mutations; ++m) {
            // The kinds 0 to kCommonMutations - 1 go to MutateReply, and the one extra value
            // splices in the first 1 to 64 bytes of a random seed; substr clamps to shorter seeds.
            const size_t kind = below(kCommonMutations + 1);
            if (kind == kCommonMutations) // a piece of another seed spliced in
                input.insert(below(input.size() + 1), seeds[below(seeds.size())].substr(0, below(64) + 1));
            else
                MutateReply(input, kind, below(input.size() + 1), random, reinterpret_cast<const BYTE*>(edges.data()),
                            edges.size());
        }
        // Truncation comes after all mutations, so a placed binary input is at most kMaxInput
        // bytes and a text input at most kMaxInput + 2.
        if (input.size() > kMaxInput)
            input.resize(kMaxInput);
        // Dropping an odd byte keeps the terminator aligned. For example, 7 bytes become 6, and
        // two zero bytes make four WCHARs ending in L'\0'.
        if (text) {
            // Whole characters, then the terminator as the last readable bytes.
            input.resize(input.size() & ~size_t(1));
            input.append(2, '\0');
        }
        // Placing happens after every resize, so the bytes the reader gets are exactly those of
        // the final input.
        const BYTE* placed = guarded.Place(input);
        const size_t size = input.size();
        // Run returns the lambda's 0 unless the guard caught a fault. The ASSERT stops at the
        // first faulting case and prints its hex for replay.
        ASSERT_EQ(0, CExceptionGuard::Run(trace, L"reader",
                                          [&] {
                                              read(placed, size);
                                              ++reads;
                                              return 0;
                                          }))
            << name << ", case " << n << ": " << HexOf(input);
    }
    // reads counts only lambdas that returned, so a case left early without a fault still shows up
    // here.
    EXPECT_EQ(cases, reads) << name;
}

// TextAt is only valid for text tests, whose placed input ends in the appended terminator.
LPCWSTR TextAt(const BYTE* bytes)
{
    return reinterpret_cast<LPCWSTR>(bytes);
}

// Separators, digits, sign and space characters and switch letters from the readers' formats, in
// UTF-16, plus three raw bytes; MutateReply uses these as edge values.
const std::string kTextEdges = Utf16(L"\"/\\,.;:0123456789 \t\n\r-+FUEPMchmNARECIx") + std::string("\xff\xd8\x00", 3);

// Each seed starts with a page count, then four words per page. The first holds two whole pages
// and a text, the second one page and an unended title, the third claims 0xFFFF pages but has only
// four words, and the last holds only the count.
TEST(ReaderMutation, TroubleShootPageTable)
{
    const std::vector<std::string> seeds = {
        Words({2, 1900, 1, 2000, kTsPageNext | kTsPageClose, 1901, 0, 0, kTsPageLast | kTsPageBack}) + "Paper jam\0",
        Words({1, 1902, 3, 2010, kTsPageLast}) + "Title without its end",
        Words({0xFFFF, 1, 2, 3, 4}),
        Words({1}),
    };
    MutateAndRead("trouble-shooting table", seeds, Words({0, 1, 0xFF, 0xFFFF, 0x8000}), false, 41001,
                  [](const BYTE* bytes, size_t size) {
                      TroubleShootTable table;
                      // A successful parse must hold at least one page, and every page's 8 bytes
                      // must fit after the 2-byte count. For example, 2 pages need at least 2 + 16
                      // = 18 bytes.
                      if (ParseTroubleShootTable(bytes, static_cast<DWORD>(size), table) &&
                          (table.pages.empty() || 2 + table.pages.size() * 8 > size))
                          ADD_FAILURE() << "pages past the table";
                      // Every parsed page's flags also go through GetTroubleShootButtons, with a
                      // second argument of 0 to 2 taken from the page's text id.
                      for (const TroubleShootPage& page : table.pages)
                          GetTroubleShootButtons(page.wFlags, static_cast<int>(page.wTextId % 3));
                  });
}

TEST(ReaderMutation, PackageInkTable)
{
    // Records are three words (6 bytes) each. The first seed holds four whole records, the second
    // one record and a cut-off one, and the third a single word.
    const std::vector<std::string> seeds = {
        Words({0, 31200, 31150, 1, 31201, 31151, 7, 31207, 31157, 0xFFFF, 0, 0}),
        Words({3, 31203, 31153, 99, 31199}),
        Words({0xFFFF}),
    };
    MutateAndRead(
        "package ink table", seeds, Words({0, 7, 99, 0xFFFF}), false, 41002, [](const BYTE* bytes, size_t size) {
            const std::vector<PackageInkRecord> records = ParsePackageInkTable(bytes, static_cast<DWORD>(size));
            // The reader can't return more 6-byte records than the input holds. For example, the
            // 10 bytes of the second seed allow one record at most.
            if (records.size() * 6 > size)
                ADD_FAILURE() << "records past the table";
            bool found = false;
            // The key size % 13 (0 to 12) varies with the input's length. The index must be below
            // the record count, and must be -1 exactly when there are no records.
            const int index = SelectPackageInkRecord(records, size % 13, &found);
            if (index >= static_cast<int>(records.size()) || (records.empty() != (index == -1)))
                ADD_FAILURE() << "index " << index << " of " << records.size();
        });
}

TEST(ReaderMutation, PackageColourCode)
{
    // The empty seed is placed as a lone terminator. Only a return without a fault is checked.
    const std::vector<std::string> seeds = {Utf16(L"BK"), Utf16(L"CLR"), Utf16(L"OR"), Utf16(L"")};
    MutateAndRead("package colour", seeds, kTextEdges, true, 41003, [](const BYTE* bytes, size_t) {
        PackageColor color = {};
        LookupPackageColor(TextAt(bytes), color);
    });
}

TEST(ReaderMutation, InkOrderBordersCodesAndLevels)
{
    // The seeds cover empty fields, signs, values past the int range, digits run together and a
    // one-letter text.
    const std::vector<std::string> seeds = {Utf16(L"20,10,5,0"),   Utf16(L"30,,-5,2147483648,99999999999"),
                                            Utf16(L"0102030405"),  Utf16(L" -1+2 3"),
                                            Utf16(L"NA1FRECIwe7"), Utf16(L"f")};
    MutateAndRead("ink-order texts", seeds, kTextEdges, true, 41004, [](const BYTE* bytes, size_t) {
        // Borders start from the first seed's values; codes and levels start at zero, so the level
        // check below covers slots the reader leaves unwritten.
        int borders[kInkOrderBorderCount] = {20, 10, 5, 0};
        ParseBorderLine(TextAt(bytes), borders);
        int codes[kInkOrderInks] = {};
        ParseCodePairs(TextAt(bytes), codes);
        int levels[kInkOrderInks] = {};
        const int pairs = ParseInkRemain(TextAt(bytes), levels);
        // ParseInkRemain returns the count of pairs read, which must fit the levels array. Every
        // level, written or not, must stay within 0 to 255.
        if (pairs < 0 || pairs > kInkOrderInks)
            ADD_FAILURE() << "pairs " << pairs;
        for (int level : levels)
            if (level < 0 || level > 255)
                ADD_FAILURE() << "level " << level;
    });
}

TEST(ReaderMutation, ArgumentFileOfARunValue)
{
    // The seeds cover a quoted program path followed by /FU and a quoted file, a quote inside the
    // program path with a lower-case /fu and no space, an unclosed quote, and an empty quoted
    // file.
    const std::vector<std::string> seeds = {
        Utf16(L"\"C:\\Program Files\\Drv\\ikwtray64.exe\" /FU \"C:\\Temp\\T_S1A2B.tmp\" /EF \"HKCU\""),
        Utf16(L"\"C:\\a /FU \\\"x\\\".exe\" /fu\"C:\\t\\T_S9.tmp\""),
        Utf16(L"C:\\x.exe /F \"unclosed"),
        Utf16(L"/FU \"\""),
    };
    MutateAndRead("Run value", seeds, kTextEdges, true, 41005, [](const BYTE* bytes, size_t size) {
        const CWideString file = GetRunCommandArgFile(TextAt(bytes));
        // size counts bytes, terminator included, so a name of N characters needs more than 2 * N
        // bytes of value.
        if (static_cast<size_t>(file.GetLength()) * 2 > size)
            ADD_FAILURE() << "a file name longer than the value";
    });
}

TEST(ReaderMutation, ArgumentFileTokens)
{
    // The key and value buffers end at an inaccessible page too: a write past
    // kCmdValueChars faults.
    CGuardedReply outputs[2];
    ASSERT_TRUE(outputs[0].IsReady() && outputs[1].IsReady());
    // Each buffer receives kCmdValueChars zeroed WCHARs, so its last writable character sits just
    // before the inaccessible page.
    const std::string blank(kCmdValueChars * sizeof(WCHAR), '\0');
    const std::vector<std::string> seeds = {
        Utf16(L"/P20 \"Printer \"with\" quotes\"\n/M \"MODEL\"\n/O \"USB001\"\n/R\n/EF \"HKCU\"\n"),
        Utf16(L"/FU \"C:\\Temp\\T_S1.tmp\" /HWND \"123456\" /I /TD"),
        Utf16(L"/KEY99999999999999999999 \"x\"/L2\"ab\"/N\"\n/IC\"0102\"/X/PS/BSR"),
        Utf16(L"/" + std::wstring(100, L'K') + L" \"" + std::wstring(300, L'v') + L"\""),
    };
    MutateAndRead("argument tokens", seeds, kTextEdges, true, 41006, [&](const BYTE* bytes, size_t) {
        CCmdLineParams params;
        params.m_str = TextAt(bytes);
        // Both buffers are placed again for every case, so each case starts writing into zeroed
        // buffers.
        LPWSTR key = reinterpret_cast<LPWSTR>(const_cast<BYTE*>(outputs[0].Place(blank)));
        LPWSTR value = reinterpret_cast<LPWSTR>(const_cast<BYTE*>(outputs[1].Place(blank)));
        // At most 64 tokens are read per input; a negative length ends the token list.
        for (int index = 0; index < 64; ++index) {
            const int length = params.GetToken(index, key, value);
            if (length < 0)
                break;
            // A token must leave room for its terminator, and the returned length must match the
            // characters actually written to the value.
            if (length >= kCmdValueChars || lstrlenW(value) != length)
                ADD_FAILURE() << "token " << index << " of length " << length;
            params.ParseOption(key, value);
        }
    });
}

TEST(ReaderMutation, HelpFileNamesAndTopics)
{
    // The seeds are a .CHM path, a .hlp path, a name with a trailing dot, one with format
    // specifiers and a two-character name.
    const std::vector<std::string> seeds = {Utf16(L"C:\\Drv\\HELP\\E_GUIDE.CHM"), Utf16(L"C:\\Drv\\guide.hlp"),
                                            Utf16(L"a.b.chm."), Utf16(L"%s%n%d.chm"), Utf16(L".c")};
    MutateAndRead("help file", seeds, kTextEdges, true, 41007, [](const BYTE* bytes, size_t size) {
        IsChmFile(TextAt(bytes));
        // The second argument is derived from the input size so that it changes from case to case;
        // the product wraps within 32 bits.
        const CWideString topic = CIkwEnvDlg::HelpTopic(TextAt(bytes), static_cast<DWORD>(size * 2654435761u));
        const CWideString other = MakeHelpTopic(TextAt(bytes), 0x3000, CIkwEnvDlg::kHelpWindowType);
        // Both built topics must hold at least as many characters as the help file name they start
        // from.
        if (topic.GetLength() < lstrlenW(TextAt(bytes)) || other.GetLength() < lstrlenW(TextAt(bytes)))
            ADD_FAILURE() << "the help file is missing from its topic";
    });
}

TEST(ReaderMutation, ReminderDates)
{
    // The seeds include leading zeros, overflowing pieces, empty pieces and int-limit years and
    // days.
    const std::vector<std::string> seeds = {Utf16(L"2021,0003,0008"), Utf16(L"2030,1,15"),
                                            Utf16(L"99999999999,99999999999,99999999999"), Utf16(L",,"),
                                            Utf16(L"2147483647,12,2147483647")};
    MutateAndRead("reminder date", seeds, kTextEdges, true, 41008, [](const BYTE* bytes, size_t) {
        // Even from overflowing digits, no piece of the date may come out negative.
        const ZunaDate date = ParseZunaDate(TextAt(bytes));
        if (date.nYear < 0 || date.nMonth < 0 || date.nDay < 0)
            ADD_FAILURE() << "a negative piece from digits";
        const ZunaDate today = {2026, 12, 15};
        // Each reminder type from 0 to 3 runs in both directions: today against the parsed date,
        // and the parsed date against today.
        for (int type = 0; type <= 3; ++type) {
            ZunaReminderDue(type, today, &date);
            ZunaReminderDue(type, date, &today);
        }
        FormatZunaDate(date);
    });
}

} // namespace
