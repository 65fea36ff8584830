// The language section of the simulated driver's model data file, with the
// user's language chosen per case.
#include "LanguageSection.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>

namespace {

// Language that UserLanguage reports; SetUp puts it back to 0x0409 before each test, and the
// library cases set it per case.
LANGID g_userLanguage = 0x0409;

// Installed as pfnGetUserDefaultLangID in SetUp, so the code under test reads g_userLanguage
// instead of the system's setting until TearDown restores the calls.
LANGID WINAPI UserLanguage()
{
    return g_userLanguage;
}

class LanguageSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a driver variant named "Lang" plus its own name, so tests do not write
        // each other's model data or library files.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_variant = L"Lang" + std::wstring(test.begin(), test.end());
        m_fixture.reset(new CDriverFixture(m_variant));
        ASSERT_TRUE(m_fixture->Install()) << m_fixture->Error();
        g_userLanguage = 0x0409;
        SystemCalls().pfnGetUserDefaultLangID = UserLanguage;
    }
    void TearDown() override { RestoreSystemCalls(); }

    void WriteModelData(const std::string& text) { ASSERT_TRUE(m_fixture->WriteModelData(text)) << m_fixture->Error(); }
    // "IKWT<variant>" + suffix, the name AddDriverFile gives.
    std::string FileName(const char* suffix) const { return "IKWT" + Narrow(m_variant) + suffix; }
    std::wstring ModelFile() const { return m_fixture->ModelFilePath(); }

    // Preloads name with "left over" so a case can tell whether FindLanguageSection overwrote or
    // cleared it; size is passed in bytes.
    std::wstring Find(LANGID language, int* result)
    {
        WCHAR name[kPathChars] = L"left over";
        DWORD size = sizeof(name);
        *result = FindLanguageSection(name, &size, ModelFile().c_str(), language);
        return name;
    }

    std::wstring m_variant;
    std::unique_ptr<CDriverFixture> m_fixture;
};

TEST_F(LanguageSectionTest, EntryChosenForALanguage)
{
    struct Case
    {
        const char* name;
        const char* section;
        LANGID language;
        const wchar_t* expected;
    };
    // A LANGID holds the primary language in its low 10 bits and the sublanguage above them, so
    // 0x0809 is primary 09, sub 02 and matches ENG exactly. 0x0C09 (sub 03) has no exact entry and
    // takes ENU, the first entry with primary 09.
    const char threeEntries[] = "[Language]\nJPN=11,01\nENU=09,01\nENG=09,02\n";
    const char noEnglish[] = "[Language]\nJPN=11,01\nDEU=07,01\n";
    // Order seen in these cases: an exact primary and sub match, else the first entry of the same
    // primary, else English (0x0407 has no DEU here and gets ENU), else the first entry. Values
    // may carry 0x prefixes and blanks, and anything after a second comma is ignored.
    const Case cases[] = {
        {"exact: British English", threeEntries, 0x0809, L"ENG"},
        {"exact: Japanese", threeEntries, 0x0411, L"JPN"},
        {"exact: English, United States", threeEntries, 0x0409, L"ENU"},
        {"same primary: Australian English", threeEntries, 0x0C09, L"ENU"},
        {"English for German", threeEntries, 0x0407, L"ENU"},
        {"first entry without English", noEnglish, 0x040C, L"JPN"},
        {"same primary: Swiss German", noEnglish, 0x0807, L"DEU"},
        {"hexadecimal prefixes and blanks", "[Language]\nA=0x07, 0x01\nB=0x09 ,0x02\n", 0x0809, L"B"},
        {"capital hexadecimal digits", "[Language]\nA=07,01\nB=1A,01\n", 0x041A, L"B"},
        {"sub cut at a further comma", "[Language]\nA=09,01\nB=09,02,7\n", 0x0809, L"B"},
        {"no sub", "[Language]\nA=09,01\nB=09\n", 0x0009, L"B"},
        {"comment lines are no entries", "[Language]\n; languages\nA=07,01\n", 0x0411, L"A"},
        {"first same primary wins", "[Language]\nA=07,05\nB=07,06\n", 0x0807, L"A"},
    };
    // Each case rewrites the model data before searching, so cases share nothing but the file's
    // name.
    for (const Case& c : cases) {
        WriteModelData(c.section);
        // Starting at 1 proves that the 0 checked below was written by the search.
        int result = 1;
        EXPECT_EQ(c.expected, Find(c.language, &result)) << c.name;
        EXPECT_EQ(0, result) << c.name;
    }
}

TEST_F(LanguageSectionTest, LongSectionIsReadWhole)
{
    std::string section = "[Language]\n";
    // Filler primaries run from 100 to 195 hex, none equal to 07, so only the final line can match
    // 0x0807; the assertion below keeps that line more than 2400 bytes into the section.
    for (int i = 0; i < 150; ++i) {
        char line[40];
        wsprintfA(line, "Filler%03d=%x,01\n", i, 0x100 + i);
        section += line;
    }
    section += "Last=07,02\n";
    ASSERT_GT(section.size(), 2400u);
    WriteModelData(section);
    int result = 1;
    EXPECT_EQ(L"Last", Find(0x0807, &result));
    EXPECT_EQ(0, result);
}

TEST_F(LanguageSectionTest, MissingOrEmptySectionFails)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"no [Language]", "[ENU]\nResDll=a.dll\n"},
        {"empty [Language]", "[Language]\n[ENU]\nResDll=a.dll\n"},
    };
    for (const Case& c : cases) {
        WriteModelData(c.text);
        // Starting at 0 proves that the -1 was written; Find's "left over" must also have been
        // cleared to an empty name.
        int result = 0;
        EXPECT_EQ(L"", Find(0x0409, &result)) << c.name;
        EXPECT_EQ(-1, result) << c.name;
    }
    WCHAR name[kPathChars];
    DWORD size = sizeof(name);
    // A model file that does not exist fails the same way as a missing section.
    EXPECT_EQ(-1, FindLanguageSection(name, &size, (ModelFile() + L".none").c_str(), 0x0409));
}

TEST_F(LanguageSectionTest, NameMustFitTheBuffer)
{
    WriteModelData("[Language]\nEnglish=09,01\n");
    WCHAR name[16] = {};
    // "English" needs 8 characters with its terminator, one more than this buffer holds.
    DWORD size = 7 * sizeof(WCHAR);
    // Too small gives -4, the needed size in bytes (8 * 2 = 16) written back through size, and an
    // emptied name; a retry with that size succeeds.
    EXPECT_EQ(-4, FindLanguageSection(name, &size, ModelFile().c_str(), 0x0409));
    EXPECT_EQ(8 * sizeof(WCHAR), size);
    EXPECT_STREQ(L"", name);
    EXPECT_EQ(0, FindLanguageSection(name, &size, ModelFile().c_str(), 0x0409));
    EXPECT_STREQ(L"English", name);
    // A buffer of one character, a null size pointer or a one-character buffer for
    // GetLanguageSection all fail with -1 instead of reporting a needed size.
    size = sizeof(WCHAR);
    EXPECT_EQ(-1, FindLanguageSection(name, &size, ModelFile().c_str(), 0x0409));
    EXPECT_EQ(-1, FindLanguageSection(name, nullptr, ModelFile().c_str(), 0x0409));
    EXPECT_EQ(-1, GetLanguageSection(name, sizeof(WCHAR), ModelFile().c_str()));
}

TEST_F(LanguageSectionTest, SectionWhoseLibraryExistsBesideTheModelData)
{
    // FRA lists no ResDll key; each other section names a library in the driver directory through
    // FileName, so a section counts only while its file exists.
    const std::string text = "[Language]\nJPN=11,01\nENU=09,01\nDEU=07,01\nFRA=0C,01\n"
                             "[JPN]\nResDll=" +
                             FileName("J.DLL") + "\n[ENU]\nResDll=" + FileName("E.DLL") +
                             "\n[DEU]\nResDll=" + FileName("D.DLL") + "\n[FRA]\n";
    WriteModelData(text);
    struct Case
    {
        const char* name;
        LANGID user;
        std::vector<const wchar_t*> files;
        const wchar_t* expected;
    };
    // The choice runs: the user's language if its library exists, else ENU if its library exists,
    // else the first listed section whose library exists; with no library at all the name is
    // emptied and the result is -1.
    const Case cases[] = {
        {"user's language", 0x0411, {L"J.DLL", L"E.DLL", L"D.DLL"}, L"JPN"},
        {"English when the user's library is missing", 0x0411, {L"E.DLL", L"D.DLL"}, L"ENU"},
        {"first existing when English is missing too", 0x0411, {L"D.DLL"}, L"DEU"},
        {"user's language without ResDll key", 0x040C, {L"J.DLL", L"E.DLL"}, L"ENU"},
        {"user's language not listed: English", 0x0410, {L"J.DLL", L"E.DLL", L"D.DLL"}, L"ENU"},
        {"no library anywhere", 0x0411, {}, L""},
    };
    for (const Case& c : cases) {
        g_userLanguage = c.user;
        std::vector<std::wstring> made;
        // The files hold only "MZ"; these cases need just that each file exists.
        for (const wchar_t* suffix : c.files)
            made.push_back(m_fixture->AddDriverFile(suffix, "MZ"));
        WCHAR name[kPathChars] = L"left over";
        const int result = GetLanguageSection(name, sizeof(name), ModelFile().c_str());
        EXPECT_EQ(std::wstring(c.expected), name) << c.name;
        EXPECT_EQ(*c.expected ? 0 : -1, result) << c.name;
        // The libraries are deleted so the next case starts with none of them.
        for (const std::wstring& file : made)
            DeleteFileW(file.c_str());
    }
}

TEST_F(LanguageSectionTest, ValuesOfTheLanguageSection)
{
    const std::string library = FileName("R.DLL");
    WriteModelData("[Language]\nENU=09,01\n[ENU]\nResDll=" + library +
                   "\nHelp=help.chm\nEmpty=\nLong=" + std::string(20, 'x') + "\n");
    // The ENU section is usable only while R.DLL exists beside the model data.
    m_fixture->AddDriverFile(L"R.DLL", "MZ");
    struct Case
    {
        const char* name;
        const wchar_t* key;
        DWORD size;
        int result;
        std::wstring value;
    };
    // A 20-character value in a 21-character buffer counts as not fitting (-1, value emptied) even
    // with room for its terminator; 22 characters suffice. A missing key and an empty value both
    // give -2. Below two characters the call fails without touching the value.
    const Case cases[] = {
        {"a value", L"Help", 40, 0, L"help.chm"},
        {"missing key", L"Nothing", 40, -2, L""},
        {"empty value", L"Empty", 40, -2, L""},
        {"value fills the buffer", L"Long", 21 * sizeof(WCHAR), -1, L""},
        {"value fits", L"Long", 22 * sizeof(WCHAR), 0, std::wstring(20, L'x')},
        {"buffer below two characters", L"Help", sizeof(WCHAR), -1, L"left over"},
    };
    for (const Case& c : cases) {
        WCHAR value[kPathChars] = L"left over";
        EXPECT_EQ(c.result, GetLanguageValue(c.key, value, c.size, ModelFile().c_str())) << c.name;
        EXPECT_EQ(c.value, value) << c.name;
    }
    WCHAR value[kPathChars];
    EXPECT_EQ(0, GetLanguageResDll(value, sizeof(value), ModelFile().c_str()));
    EXPECT_EQ(std::wstring(library.begin(), library.end()), value);
    // A null key, value buffer or model file name each fails with -1.
    EXPECT_EQ(-1, GetLanguageValue(nullptr, value, sizeof(value), ModelFile().c_str()));
    EXPECT_EQ(-1, GetLanguageValue(L"Help", nullptr, sizeof(value), ModelFile().c_str()));
    EXPECT_EQ(-1, GetLanguageValue(L"Help", value, sizeof(value), nullptr));

    // Without a library beside the model data there is no language section.
    ASSERT_TRUE(DeleteFileW((m_fixture->DriverDir() + L"\\" + std::wstring(library.begin(), library.end())).c_str()));
    EXPECT_EQ(-1, GetLanguageValue(L"Help", value, sizeof(value), ModelFile().c_str()));
    EXPECT_STREQ(L"", value);
}

TEST(LanguageSection, HexadecimalDigitsSkipEverythingElse)
{
    struct Case
    {
        const wchar_t* text;
        DWORD value;
    };
    // Characters other than hex digits are skipped, not stopped at: " 1 - 2 " reads 1 then 2,
    // giving 0x12; "0x09" reads 0, skips x, reads 0 and 9; "G1" gives 1; no digits give 0.
    const Case cases[] = {
        {L"09", 9}, {L"0x09", 9}, {L"1A", 26}, {L"1a", 26}, {L" 1 - 2 ", 0x12}, {L"", 0}, {L"xyz", 0}, {L"G1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, HexToNumber(c.text)) << Narrow(c.text);
    EXPECT_EQ(0u, HexToNumber(nullptr));
}

} // namespace
