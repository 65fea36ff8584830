// Printer names as the registration code takes them, against printers of the
// simulated driver in the test prefix's spooler.
#include "PrinterNames.h"
#include "DriverFiles.h"
#include "DriverSuite.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct SplitCase
{
    const char* name;
    LPCWSTR source;
    LPCWSTR expected;
};

// Only one trailing blank or control character before the comma is dropped, so two blanks leave
// one. A name without a comma loses its trailing blank too. Each output starts as "left over", so
// an empty expected value also shows that the split overwrites it.
TEST(PrinterNamesTest, FriendlyNameIsSplitAtTheFirstComma)
{
    const SplitCase cases[] = {
        {"NoComma", L"Printer A", L"Printer A"},
        {"NameAndFields", L"Printer A,winspool,Ne01:", L"Printer A"},
        {"BlankBeforeComma", L"Printer A ,winspool", L"Printer A"},
        {"TwoBlanksOnlyTheLastGoes", L"Printer A  ,winspool", L"Printer A "},
        {"ControlCharacterGoes", L"Printer A\t,winspool", L"Printer A"},
        {"TrailingBlankWithoutComma", L"Printer A ", L"Printer A"},
        {"LetterStays", L"Printer Ab,x", L"Printer Ab"},
        {"CommaFirst", L",winspool", L""},
        {"Empty", L"", L""},
        {"Null", nullptr, L""},
        {"OnlyABlank", L" ,x", L""},
    };
    for (const SplitCase& c : cases) {
        CWideString out(L"left over");
        EXPECT_EQ(1, SplitPrinterFriendlyName(c.source, out)) << c.name;
        EXPECT_STREQ(c.expected, static_cast<LPCWSTR>(out)) << c.name;
    }
}

struct PrinterNamesSpoolerTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"PrnNames"; }
};

using PrinterNamesSpoolerTest = CDriverSuite<PrinterNamesSpoolerTestTag>;

TEST_F(PrinterNamesSpoolerTest, RealNameComesFromTheSpooler)
{
    // The lower-cased copy checks that the lookup ignores case but returns the spooler's own
    // spelling.
    std::wstring lower = s_printer;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    const struct
    {
        const char* name;
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {"AsKept", s_printer, s_printer},
        {"OtherCase", lower, s_printer},
        // A connection name of a printer that opens only by its own name.
        {"AfterTheLastBackslash", L"\\\\IKWNOSERVER\\" + s_printer, s_printer},
        {"Unknown", L"IKWT PrnNames no such printer", L""},
        {"UnknownAfterBackslash", L"\\\\IKWNOSERVER\\IKWT PrnNames none", L""},
        {"Empty", L"", L""},
    };
    // An unknown name, or one whose part after the last backslash is unknown, gives an empty name
    // rather than the given one.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, std::wstring(GetRealFriendlyName(c.given.c_str()))) << c.name;
}

TEST_F(PrinterNamesSpoolerTest, DriverNameOfThePrinter)
{
    // The buffer starts non-empty, so the failed lookup below must clear it.
    WCHAR driver[kPathChars] = L"left over";
    EXPECT_TRUE(QueryPrinterDriverName(s_printer.c_str(), driver));
    EXPECT_EQ(s_fixture->DriverName(), std::wstring(driver));
    EXPECT_FALSE(QueryPrinterDriverName(L"IKWT PrnNames no such printer", driver));
    EXPECT_STREQ(L"", driver);
}

TEST(PrinterNamesTest, Wow64OnlyForA32BitProcessOn64BitWindows)
{
    // Expects TRUE in a 32-bit build only, which assumes the tests run on 64-bit Windows.
    EXPECT_EQ(sizeof(void*) == 4 ? TRUE : FALSE, IsWow64());
}

} // namespace
