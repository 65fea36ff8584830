// Cartridge names: resource names joined with the type texts of the printer
// driver's data file ([InkInfo]), slots and colours in and out of range, the
// vertical form, a printer that cannot be opened, and the name tables against
// the colour table of the status object.
#include "InkNameInfo.h"
#include "DriverSuite.h"
#include "MonitorGlobals.h"
#include "PrinterStatus.h"
#include "ResourceIds.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// A printer name that the tests expect not to exist, for the cases where the printer cannot be
// opened.
const wchar_t kNoPrinter[] = L"InkNameInfoTest Nobody";

HMODULE LoadResourceLibrary(LPCWSTR file)
{
    // Mapped as a data file from the program directory by full path, so its strings can be loaded
    // with LoadStringW without running any of its code.
    return LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\" + file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

struct InkNameInfoTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"InkNames"; }
};

class InkNameInfoTest : public CDriverSuite<InkNameInfoTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        // The driver suite is set up first, then both resource libraries are loaded once for all
        // tests.
        CDriverSuite::SetUpTestSuite();
        s_english = LoadResourceLibrary(L"IKWRES_ENU.DLL");
        s_japanese = LoadResourceLibrary(L"IKWRES_JPN.DLL");
    }
    static void TearDownTestSuite()
    {
        CDriverSuite::TearDownTestSuite();
        FreeLibrary(s_english);
        FreeLibrary(s_japanese);
    }
    void SetUp() override
    {
        // Each test stops at once, showing the fixture's error, if the suite has no printer, or if
        // either resource library failed to load.
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_NE(nullptr, s_english);
        ASSERT_NE(nullptr, s_japanese);
        // Saved because one test switches the global resource module.
        m_savedModule = g_hResourceModule;
    }
    void TearDown() override
    {
        g_hResourceModule = m_savedModule;
        // Two tests overwrite the CY key, so it is set back to the value that the other tests
        // expect.
        SetInkInfo(L"CY", L"T0712/Cyan/Large");
    }

    static LPCWSTR Printer() { return s_printer.c_str(); }
    // Changes a value of the driver data file's [InkInfo] (null removes it).
    static void SetInkInfo(LPCWSTR key, LPCWSTR value)
    {
        // A null value deletes the key, so a test can simulate a missing type text.
        ASSERT_TRUE(WritePrivateProfileStringW(L"InkInfo", key, value, s_fixture->DataFilePath().c_str()));
    }
    static std::wstring Resource(HMODULE module, UINT id)
    {
        // Starts empty, so a missing string gives "" rather than junk; this is the expected name
        // prefix, loaded without the code under test.
        wchar_t text[kInkInfoChars] = L"";
        LoadStringW(module, id, text, kInkInfoChars);
        return text;
    }

    static HMODULE s_english;
    static HMODULE s_japanese;
    HMODULE m_savedModule = nullptr;
};

HMODULE InkNameInfoTest::s_english = nullptr;
HMODULE InkNameInfoTest::s_japanese = nullptr;

struct SlotNameCase
{
    const char* name;
    int slot;
    int result;
    UINT nameId;             // 0: no name expected
    const wchar_t* typeText; // the [InkInfo] value of the slot's colour
};

TEST_F(InkNameInfoTest, SlotNamesAreTheResourceNameFollowedByTheTypeText)
{
    // Slots 0 to 3 are cyan, magenta, yellow and black: the resource name followed by the type
    // text. Slots outside that range return 0 and leave the output as it was.
    const SlotNameCase cases[] = {
        {"slot 0 cyan", 0, 1, IDS_CARTRIDGE_NAME_CY, L"T0712/Cyan/Large"},
        {"slot 1 magenta", 1, 1, IDS_CARTRIDGE_NAME_MA, L"T0713"},
        {"slot 2 yellow", 2, 1, IDS_CARTRIDGE_NAME_YE, L"T0714/Yellow"},
        {"slot 3 black", 3, 1, IDS_CARTRIDGE_NAME_BK, L"T0711/Black"},
        {"slot 4 has no row", 4, 0, 0, nullptr},
        {"slot -1 has no row", -1, 0, 0, nullptr},
    };
    CInkNameInfo names(Printer(), s_english);
    for (const SlotNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString out(L"untouched");
        // A result of 1 means that the slot has a row, even when the name turns out empty.
        EXPECT_EQ(c.result, names.GetCartridgeTypeNum(c.slot, out));
        const std::wstring expected = c.nameId ? Resource(s_english, c.nameId) + c.typeText : L"untouched";
        EXPECT_EQ(expected, static_cast<LPCWSTR>(out));
    }
}

TEST_F(InkNameInfoTest, AMissingTypeTextOrNameGivesAnEmptyName)
{
    CWideString out(L"untouched");
    // Without the CY type text the whole name is empty, not just the resource part.
    SetInkInfo(L"CY", nullptr);
    CInkNameInfo names(Printer(), s_english);
    EXPECT_EQ(1, names.GetCartridgeTypeNum(0, out));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));

    // The test program holds no cartridge names.
    CInkNameInfo withoutNames(Printer(), GetModuleHandleW(nullptr));
    out = L"untouched";
    EXPECT_EQ(1, withoutNames.GetCartridgeTypeNum(1, out));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));
}

TEST_F(InkNameInfoTest, APrinterThatCannotBeOpenedHasEmptyNames)
{
    for (LPCWSTR printer : {kNoPrinter, static_cast<LPCWSTR>(nullptr)}) {
        SCOPED_TRACE(printer ? "unknown printer" : "no printer");
        CInkNameInfo names(printer, s_english);
        CWideString out(L"untouched");
        EXPECT_EQ(1, names.GetCartridgeTypeNum(2, out));
        EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));
        out = L"untouched";
        // Ink code 5 with slot 2 is a valid pair, so only the printer empties the name.
        EXPECT_EQ(1, names.GetInkNameVertical(5, 2, out));
        EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));
        wchar_t buffer[kInkInfoChars] = L"untouched";
        // Reading the type text fails with 0 and leaves the buffer as it was.
        EXPECT_EQ(0, CPrnInkInfo::GetVifInkInfo(printer, kCartridgeYE, buffer));
        EXPECT_STREQ(L"untouched", buffer);
    }
}

struct ColourCase
{
    const char* name;
    int colour;
    const wchar_t* value; // null: the key is missing or out of the table
};

TEST_F(InkNameInfoTest, ColourIndexesReadTheirKeysAndNothingOutsideTheTable)
{
    // kCartridgeColorCount is one past the last index and -1 is below the first; neither may be
    // read.
    const ColourCase cases[] = {
        {"BK", kCartridgeBK, L"T0711/Black"},  {"CL without value", kCartridgeCL, nullptr},
        {"LC", kCartridgeLC, L"T0715"},        {"OR, the last key", kCartridgeOR, L"T0719/Orange"},
        {"16", kCartridgeColorCount, nullptr}, {"-1", -1, nullptr},
    };
    CPrnInkInfo info(s_english);
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t buffer[kInkInfoChars] = L"untouched";
        EXPECT_EQ(c.value ? 1 : 0, CPrnInkInfo::GetVifInkInfo(Printer(), c.colour, buffer));
        EXPECT_STREQ(c.value ? c.value : L"untouched", buffer);
        // Joins the given resource name with the colour's type text; null on failure, otherwise a
        // pointer to text held by the object.
        const LPCWSTR joined = info.GetCardridgeTypeNum(Printer(), IDS_CARTRIDGE_NAME_BK, c.colour);
        if (c.value) {
            ASSERT_NE(nullptr, joined);
            EXPECT_EQ(Resource(s_english, IDS_CARTRIDGE_NAME_BK) + c.value, joined);
        } else {
            EXPECT_EQ(nullptr, joined);
        }
    }
}

TEST_F(InkNameInfoTest, AFailedLookUpKeepsThePreviousTextAndASuccessReplacesIt)
{
    CPrnInkInfo info(s_english);
    const LPCWSTR first = info.GetCardridgeTypeNum(Printer(), IDS_CARTRIDGE_NAME_MA, kCartridgeMA);
    ASSERT_NE(nullptr, first);
    const std::wstring firstText = first;
    // Two failures: a key with no value, and an unknown printer.
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(Printer(), IDS_CARTRIDGE_NAME_MA, kCartridgeCL));
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(kNoPrinter, IDS_CARTRIDGE_NAME_MA, kCartridgeMA));
    // The first pointer still reads the same text after the failures.
    EXPECT_EQ(firstText, first) << "the object's text lives until the next success";
    const LPCWSTR second = info.GetCardridgeTypeNum(Printer(), IDS_CARTRIDGE_NAME_YE, kCartridgeYE);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(Resource(s_english, IDS_CARTRIDGE_NAME_YE) + L"T0714/Yellow", second);
}

TEST_F(InkNameInfoTest, WithoutAModuleTheNamesComeFromTheResourceModuleOfTheMoment)
{
    // With a null module, each call reads g_hResourceModule at that moment, so switching it
    // between calls changes the names that one object gives.
    CInkNameInfo names(Printer(), nullptr);
    CWideString out;
    g_hResourceModule = s_english;
    ASSERT_EQ(1, names.GetCartridgeTypeNum(3, out));
    EXPECT_EQ(Resource(s_english, IDS_CARTRIDGE_NAME_BK) + L"T0711/Black", static_cast<LPCWSTR>(out));
    g_hResourceModule = s_japanese;
    ASSERT_EQ(1, names.GetCartridgeTypeNum(3, out));
    EXPECT_EQ(Resource(s_japanese, IDS_CARTRIDGE_NAME_BK) + L"T0711/Black", static_cast<LPCWSTR>(out));
    // Guards against a vacuous pass if both libraries held the same text.
    EXPECT_NE(Resource(s_english, IDS_CARTRIDGE_NAME_BK), Resource(s_japanese, IDS_CARTRIDGE_NAME_BK));
}

struct VerticalCase
{
    const char* name;
    int inkCode;
    int slot;
    int result;
    const wchar_t* text; // null: out untouched
};

TEST_F(InkNameInfoTest, VerticalNamesBreakTheTypeTextAtEachSlash)
{
    // The ink code must match the slot's row (3, 4, 5 and 1 for slots 0 to 3), so slot 0 with
    // black's ink code fails; each slash becomes "\r\n".
    const VerticalCase cases[] = {
        {"three words", 3, 0, 1, L"T0712\r\nCyan\r\nLarge"},
        {"no slash", 4, 1, 1, L"T0713"},
        {"two words", 5, 2, 1, L"T0714\r\nYellow"},
        {"black", 1, 3, 1, L"T0711\r\nBlack"},
        {"slot 0 with the black ink code", 1, 0, 0, nullptr},
        {"slot 4", 3, 4, 0, nullptr},
        {"slot -1", 3, -1, 0, nullptr},
        {"negative ink code", -1, 0, 0, nullptr},
    };
    CInkNameInfo names(Printer(), s_english);
    for (const VerticalCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString out(L"untouched");
        EXPECT_EQ(c.result, names.GetInkNameVertical(c.inkCode, c.slot, out));
        EXPECT_STREQ(c.text ? c.text : L"untouched", static_cast<LPCWSTR>(out));
    }
}

TEST_F(InkNameInfoTest, AVerticalTextThatDoesNotFitIsCutAndNotUsedAsAName)
{
    // 120 characters: every slash adds one when it becomes a line break.
    std::wstring value;
    // 30 copies of "ab/c" are 120 characters with 30 slashes; each break adds one character,
    // giving 150, more than the buffer holds, so the text is cut and the result is 0.
    for (int i = 0; i < 30; ++i)
        value += L"ab/c";
    SetInkInfo(L"CY", value.c_str());
    wchar_t buffer[kInkInfoChars];
    EXPECT_EQ(0, CPrnInkInfo::GetVifInkInfoVertical(Printer(), kCartridgeCY, buffer));
    EXPECT_EQ(static_cast<size_t>(kInkInfoChars - 1), wcslen(buffer));
    // The first 10 characters are "ab", a break, "c", "ab", a break and "c".
    EXPECT_EQ(0, wcsncmp(buffer, L"ab\r\ncab\r\nc", 10));

    CInkNameInfo names(Printer(), s_english);
    CWideString out(L"untouched");
    // The cut text is not used: the row exists, so the result is 1, but the name is empty.
    EXPECT_EQ(1, names.GetInkNameVertical(3, 0, out));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));

    // Just fitting: 127 characters after the breaks.
    SetInkInfo(L"CY", (std::wstring(122, L'x') + L"/y/").c_str());
    // 122 characters plus two breaks of 2 and one "y" make 127.
    EXPECT_EQ(1, CPrnInkInfo::GetVifInkInfoVertical(Printer(), kCartridgeCY, buffer));
    EXPECT_EQ(std::wstring(122, L'x') + L"\r\ny\r\n", buffer);
}

TEST(InkNameTables, EverySlotNamesTheInkCodeAndColourOfTheStatusObjectsColourTable)
{
    for (const CartridgeNameEntry* table :
         {CartridgeTypeNameTable, CartridgeVerticalNameTable, CartridgeDetailNameTable}) {
        int rows = 0;
        // Each table ends at a row whose slot is -1, and InkColorTable ends at ink code 0xFF. Each
        // row's slot is looked up in the colour table, its ink code and colour number must agree,
        // and FindCartridgeName must return that same row.
        for (const CartridgeNameEntry* row = table; row->nSlot != -1; ++row, ++rows) {
            SCOPED_TRACE(row->uStringId);
            const InkColorEntry* colour = InkColorTable;
            while (colour->wInkCode != 0xFF && colour->dwSlot != static_cast<DWORD>(row->nSlot))
                ++colour;
            ASSERT_NE(0xFF, colour->wInkCode) << "slot " << row->nSlot;
            EXPECT_EQ(colour->wInkCode, row->wInkCode);
            EXPECT_EQ(colour->dwColorNumber, ConvertInkColorCode(row->wInkCode));
            EXPECT_EQ(row, FindCartridgeName(table, row->nSlot, row->wInkCode));
        }
        EXPECT_EQ(4, rows);
    }
}

TEST(InkNameTables, ColourNumbersOfInkCodes)
{
    const struct
    {
        WORD inkCode;
        DWORD colourNumber;
    } cases[] = {{3, 2}, {4, 3}, {5, 4}, {1, 1}, {2, 0}, {0, 0}, {0xFF, 0}, {6, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.colourNumber, ConvertInkColorCode(c.inkCode)) << "ink code " << c.inkCode;
}

} // namespace
