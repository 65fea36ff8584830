// Driver values from the install script of the simulated driver: the script is
// rewritten per case and read through the spooler, the driver data file and
// the file itself.
#include "InstallScript.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <climits>
#include <memory>

namespace {

#ifdef _WIN64
// Chooses the expectations of the BUILD64 and BUILD32 cases below: a line of the kind matching the
// test program's own build is kept, the other is skipped.
const bool kBuild64 = true;
#else
const bool kBuild64 = false;
#endif

// Head put before each case's lines that does not begin with '['. It opens the [Install] section,
// names DRV with the machine root, and enters "Anchor" so a case can tell whether the table loaded
// at all. The look-ups use DriverKey, so the tests rely on @DRIVER@ standing for the fixture's
// driver name.
const char kScriptHead[] = "[Version]\nSignature=\"$Windows NT$\"\n\n[Install]\n"
                           "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"
                           "REGENTER=DRV,\"Anchor\",\"here\"\n";

// The key path as the look-ups name it: the REGPATH of kScriptHead without the HKEY_LOCAL_MACHINE
// root.
std::wstring DriverKey(const CDriverFixture& fixture)
{
    return L"Software\\Torva\\IKW3\\Driver\\" + fixture.DriverName();
}

// The folder that SYSTEMDIR lines are expected to resolve to, as Windows reports it.
std::wstring SystemFolder()
{
    WCHAR folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// "<DIR>" stands for the driver folder and "<SYS>" for the system folder.
std::wstring Resolve(std::wstring text, const CDriverFixture& fixture)
{
    // Only the first occurrence of each mark is replaced, which is enough because every expected
    // text holds each mark at most once. For example, "<SYS>\x.dll" becomes the system folder
    // followed by "\x.dll". Texts without marks, such as "30" or "", come back unchanged.
    for (const auto& mark : {std::make_pair(std::wstring(L"<DIR>"), fixture.DriverDir()),
                             std::make_pair(std::wstring(L"<SYS>"), SystemFolder())}) {
        const size_t at = text.find(mark.first);
        if (at != std::wstring::npos)
            text.replace(at, mark.first.size(), mark.second);
    }
    return text;
}

class InstallScriptTest : public ::testing::Test
{
protected:
    // Each test gets a driver of its own, named "Script" plus the test's name, so no test sees
    // another's script. A failed Install ends the test here.
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Test names are plain identifiers, so widening them one char at a time gives the same
        // letters.
        m_fixture.reset(new CDriverFixture(L"Script" + std::wstring(test.begin(), test.end())));
        ASSERT_TRUE(m_fixture->Install()) << m_fixture->Error();
    }

    CDriverFixture& Fixture() { return *m_fixture; }
    // One look-up by driver name under DriverKey. Each call reads the script afresh, so it sees a
    // rewrite made just before, as OneReadingAnswersAnOperationsLookUps checks.
    CWideString String(LPCWSTR value) const
    {
        return InstallScriptGetStringByDriver(m_fixture->DriverName().c_str(), DriverKey(*m_fixture).c_str(), value);
    }
    // The number counterpart of String. It answers -1 when the value is missing or is a text.
    LONG Dword(LPCWSTR value) const
    {
        return InstallScriptGetDwordByDriver(m_fixture->DriverName().c_str(), DriverKey(*m_fixture).c_str(), value);
    }

    std::unique_ptr<CDriverFixture> m_fixture;
};

struct ValueCase
{
    const char* name;
    std::string lines; // after the head; the whole script when it begins with '['
    // The name asked, which may differ in letter case from the name in the script, as in
    // "installpath".
    const wchar_t* value;
    std::wstring text; // the string look-up
    LONG number;       // the number look-up
    bool loads;        // the table loads (the anchor answers)
};

TEST_F(InstallScriptTest, LinesGiveTextsAndNumbers)
{
    // A script with REGPATH but no REGENTER. It begins with '[', so it is used whole, and it loads
    // no table.
    const std::string withoutEnter =
        "[Install]\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n";
    // Each row checks both look-ups. A text value must answer -1 as a number, and a number must
    // answer "" as a text. Out-of-range numbers saturate: 0xFFFFFFFF and 4294967296 give LONG_MAX,
    // -2147483649 gives LONG_MIN. Only a directly following line of the same name replaces the
    // earlier one. Name look-up ignores case, but a repeat in another case stays a separate value,
    // and the first one answers.
    const ValueCase cases[] = {
        {"driver folder, name asked in small letters", "REGENTER=DRV,\"InstallPath\",DRIVERDIR", L"installpath",
         L"<DIR>", -1, true},
        {"driver folder and a quoted text", "REGENTER=DRV,\"Res\",DRIVERDIR+\"\\res.dll\"", L"Res", L"<DIR>\\res.dll",
         -1, true},
        {"blanks around the added text", "REGENTER=DRV,\"Res\",DRIVERDIR+ \" \\res.dll \"", L"Res", L"<DIR>\\res.dll",
         -1, true},
        {"folder name in small letters alone", "REGENTER=DRV,\"Dir\",driverdir", L"Dir", L"<DIR>", -1, true},
        {"small letters with a plus give no text", "REGENTER=DRV,\"Res\",driverdir+\"\\res.dll\"", L"Res", L"", -1,
         true},
        {"plus without quotes gives no text", "REGENTER=DRV,\"Res\",DRIVERDIR+\\res.dll", L"Res", L"", -1, true},
        {"system folder", "REGENTER=DRV,\"Sys\",SYSTEMDIR", L"Sys", L"<SYS>", -1, true},
        {"system folder and a quoted text", "REGENTER=DRV,\"Sys\",SYSTEMDIR+\"\\x.dll\"", L"Sys", L"<SYS>\\x.dll", -1,
         true},
        {"hexadecimal", "REGENTER=DRV,\"N\",0x1E", L"N", L"", 30, true},
        {"hexadecimal with a capital X", "REGENTER=DRV,\"N\",0X1e", L"N", L"", 30, true},
        {"decimal", "REGENTER=DRV,\"N\",30", L"N", L"", 30, true},
        {"negative decimal", "REGENTER=DRV,\"N\",-5", L"N", L"", -5, true},
        {"quoted number is a text", "REGENTER=DRV,\"N\",\"30\"", L"N", L"30", -1, true},
        {"largest hexadecimal saturates", "REGENTER=DRV,\"N\",0xFFFFFFFF", L"N", L"", LONG_MAX, true},
        {"large decimal saturates", "REGENTER=DRV,\"N\",4294967296", L"N", L"", LONG_MAX, true},
        {"small decimal saturates", "REGENTER=DRV,\"N\",-2147483649", L"N", L"", LONG_MIN, true},
        {"digits and letters are no number", "REGENTER=DRV,\"N\",12abc", L"N", L"", -1, true},
        {"0x alone is no number", "REGENTER=DRV,\"N\",0x", L"N", L"", -1, true},
        {"a lone quote is no value", "REGENTER=DRV,\"N\",\"", L"N", L"", -1, true},
        {"comma inside quotes", "REGENTER=DRV,\"V\",\"a,b\"", L"V", L"a,b", -1, true},
        {"doubled quotes stand for one", "REGENTER=DRV,\"V\",\"say \"\"hi\"\"\"", L"V", L"say \"hi\"", -1, true},
        {"semicolon inside quotes cuts the line", "REGENTER=DRV,\"V\",\"a;b\"", L"V", L"", -1, true},
        {"comment after the value", "REGENTER=DRV,\"V\",\"v\" ; the value", L"V", L"v", -1, true},
        {"blanks around key and fields", "  regenter  =  DRV ,  \"V\"  ,  \"v\"  ", L"V", L"v", -1, true},
        {"value name not quoted", "REGENTER=DRV,V,\"v\"", L"V", L"", -1, true},
        {"unknown key name", "REGENTER=XX,\"V\",\"v\"", L"V", L"", -1, true},
        {"lines without a value are skipped", "REGENTER\nREGENTER=\nREGENTER=DRV,\"V\",\"v\"", L"V", L"v", -1, true},
        {"high bytes are characters of their own", "REGENTER=DRV,\"V\",\"caf\xE9\"", L"V", L"caf\xFFE9", -1, true},
        {"only WIN9X", "REGENTER=DRV,\"V\",\"v\",WIN9X", L"V", L"", -1, true},
        {"WIN9X or WINNT", "REGENTER=DRV,\"V\",\"v\",WIN9X,WINNT", L"V", L"v", -1, true},
        {"WINNT40", "REGENTER=DRV,\"V\",\"v\",WINNT40", L"V", L"", -1, true},
        {"WIN2000", "REGENTER=DRV,\"V\",\"v\",WIN2000", L"V", L"v", -1, true},
        {"WIN2KLATER", "REGENTER=DRV,\"V\",\"v\",WIN2KLATER", L"V", L"v", -1, true},
        {"all in small letters", "REGENTER=DRV,\"V\",\"v\",all", L"V", L"v", -1, true},
        {"unknown kind", "REGENTER=DRV,\"V\",\"v\",WIN11", L"V", L"", -1, true},
        {"kinds after an empty field are not read", "REGENTER=DRV,\"V\",\"v\",,WIN9X", L"V", L"v", -1, true},
        {"BUILD64", "REGENTER=DRV,\"V\",\"v\",BUILD64", L"V", kBuild64 ? L"v" : L"", -1, true},
        {"BUILD32", "REGENTER=DRV,\"V\",\"v\",BUILD32", L"V", kBuild64 ? L"" : L"v", -1, true},
        {"a line repeated directly replaces", "REGENTER=DRV,\"V\",\"first\"\nREGENTER=DRV,\"V\",\"second\"", L"V",
         L"second", -1, true},
        {"a line repeated later does not",
         "REGENTER=DRV,\"V\",\"first\"\nREGENTER=DRV,\"W\",\"w\"\nREGENTER=DRV,\"V\",\"second\"", L"V", L"first", -1,
         true},
        {"a repeat in another letter case is another value",
         "REGENTER=DRV,\"V\",\"first\"\nREGENTER=DRV,\"v\",\"second\"", L"V", L"first", -1, true},
        {"a number repeated directly replaces a text", "REGENTER=DRV,\"V\",\"text\"\nREGENTER=DRV,\"V\",7", L"V", L"",
         7, true},
        {"first name of a key path counts",
         "REGPATH=D2,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\nREGENTER=D2,\"V\",\"v\"", L"V",
         L"", -1, true},
        {"value in a later section", "\n[Other]\nREGENTER=DRV,\"V\",\"v\"", L"V", L"", -1, true},
        {"section name in small letters",
         "[install]\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"
         "REGENTER=DRV,\"Anchor\",\"here\"\nREGENTER=DRV,\"V\",\"v\"",
         L"V", L"v", -1, true},
        {"no REGENTER line at all", withoutEnter, L"Anchor", L"", -1, false},
        {"key path without the machine root",
         "[Install]\nREGPATH=DRV,\"Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\nREGENTER=DRV,\"Anchor\",\"here\"",
         L"Anchor", L"", -1, false},
        {"machine root in small letters",
         "[Install]\nREGPATH=DRV,\"hkey_local_machine\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"
         "REGENTER=DRV,\"Anchor\",\"here\"",
         L"Anchor", L"", -1, false},
        {"REGPATH without a name",
         "[Install]\nREGPATH=,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"
         "REGENTER=DRV,\"Anchor\",\"here\"",
         L"Anchor", L"", -1, false},
        {"no [Install] section",
         "[Setup]\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"
         "REGENTER=DRV,\"Anchor\",\"here\"",
         L"Anchor", L"", -1, false},
    };
    for (const ValueCase& c : cases) {
        // A row beginning with '[' is the whole script. Any other row is appended to kScriptHead
        // with a closing line end.
        const std::string script = c.lines[0] == '[' ? c.lines : kScriptHead + c.lines + "\n";
        ASSERT_TRUE(Fixture().WriteInstallScript(script)) << Fixture().Error();
        // Resolve turns the marks into this fixture's folders before the comparison.
        EXPECT_EQ(Resolve(c.text, Fixture()), std::wstring(String(c.value))) << c.name;
        EXPECT_EQ(c.number, Dword(c.value)) << c.name;
        // The anchor shows whether the table loaded. For a script that does not load, even its
        // present "Anchor" line answers empty.
        EXPECT_EQ(c.loads ? L"here" : L"", std::wstring(String(L"Anchor"))) << c.name;
    }
}

// An operation that reads several values holds one script: it is read at
// the first look-up only, answers as the single look-ups do, and the next
// operation's script sees a change made meanwhile.
TEST_F(InstallScriptTest, OneReadingAnswersAnOperationsLookUps)
{
    ASSERT_TRUE(Fixture().WriteInstallScript(std::string(kScriptHead) +
                                             "REGENTER=DRV,\"Text\",\"first\"\nREGENTER=DRV,\"Number\",7\n"))
        << Fixture().Error();
    const std::wstring driver = Fixture().DriverName(), key = DriverKey(Fixture());
    // The reading counter is shared by every reader, so only the difference from this point is
    // checked.
    const LONG before = GetInstallScriptReadCount();
    CInstallScriptValues script(driver.c_str(), true);
    // Look-ups with an empty key path or no value name answer absent without reading the script.
    // The next check confirms no reading happened.
    EXPECT_EQ(L"", std::wstring(script.GetString(L"", L"Text"))) << "an empty key path";
    EXPECT_EQ(-1, script.GetDword(key.c_str(), nullptr)) << "no value name";
    EXPECT_EQ(0, GetInstallScriptReadCount() - before) << "no look-up, no reading";
    EXPECT_EQ(L"first", std::wstring(script.GetString(key.c_str(), L"text")));
    EXPECT_EQ(7, script.GetDword(key.c_str(), L"Number"));
    EXPECT_EQ(-1, script.GetDword(key.c_str(), L"Text")) << "the other type";
    EXPECT_EQ(L"", std::wstring(script.GetString(key.c_str(), L"Number"))) << "the other type";
    EXPECT_EQ(L"", std::wstring(script.GetString(key.c_str(), L"Missing")));
    // The five real look-ups, across both types and a missing name, cost one reading between them.
    EXPECT_EQ(1, GetInstallScriptReadCount() - before);

    ASSERT_TRUE(Fixture().WriteInstallScript(std::string(kScriptHead) + "REGENTER=DRV,\"Text\",\"second\"\n"))
        << Fixture().Error();
    // The existing reader keeps what it read first; a new reader and a single look-up both read
    // the rewritten file.
    EXPECT_EQ(L"first", std::wstring(script.GetString(key.c_str(), L"Text"))) << "the operation's own reading";
    EXPECT_EQ(L"second", std::wstring(CInstallScriptValues(driver.c_str(), true).GetString(key.c_str(), L"Text")));
    EXPECT_EQ(L"second", std::wstring(String(L"Text")));

    // A script that gives no table is read once too, and answers absent.
    ASSERT_TRUE(Fixture().WriteInstallScript("[Install]\n")) << Fixture().Error();
    // Fresh baseline for the script that gives no table.
    const LONG beforeEmpty = GetInstallScriptReadCount();
    CInstallScriptValues empty(driver.c_str(), true);
    EXPECT_EQ(L"", std::wstring(empty.GetString(key.c_str(), L"Text")));
    EXPECT_EQ(-1, empty.GetDword(key.c_str(), L"Number"));
    EXPECT_EQ(1, GetInstallScriptReadCount() - beforeEmpty);
    // Nor a script of nobody.
    CInstallScriptValues nobody(L"", true);
    EXPECT_EQ(L"", std::wstring(nobody.GetString(key.c_str(), L"Text")));
    EXPECT_EQ(1, GetInstallScriptReadCount() - beforeEmpty);
}

TEST_F(InstallScriptTest, KeyPathIsComparedWithoutCase)
{
    std::wstring key = DriverKey(Fixture());
    // CharUpperW given a string pointer uppercases the whole NUL-terminated text in place, so the
    // full key path is now in capitals.
    CharUpperW(&key[0]);
    const CWideString folder =
        InstallScriptGetStringByDriver(Fixture().DriverName().c_str(), key.c_str(), L"InstallPath");
    EXPECT_EQ(Fixture().DriverDir(), std::wstring(folder));
    // Only the full key path matches. Its parent path answers empty.
    EXPECT_EQ(L"", std::wstring(InstallScriptGetStringByDriver(Fixture().DriverName().c_str(),
                                                               L"Software\\Torva\\IKW3\\Driver", L"InstallPath")));
}

TEST_F(InstallScriptTest, PrinterAndDriverNameGiveTheSameValues)
{
    // InstallPrinter returns the new printer's name, or an empty name on failure.
    const std::wstring printer = Fixture().InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << Fixture().Error();
    const std::wstring key = DriverKey(Fixture());
    // These values come from the fixture's own template script. The printer-based and driver-based
    // look-ups must agree.
    EXPECT_EQ(L"IKWICON.EXE", std::wstring(InstallScriptGetString(printer.c_str(), key.c_str(), L"T_SICN")));
    EXPECT_EQ(0x200, InstallScriptGetDword(printer.c_str(), key.c_str(), L"QBAPI_VERSION"));
    EXPECT_EQ(L"IKWICON.EXE", std::wstring(String(L"T_SICN")));
    EXPECT_EQ(0x200, Dword(L"QBAPI_VERSION"));
    // The other type answers absent.
    EXPECT_EQ(-1, InstallScriptGetDword(printer.c_str(), key.c_str(), L"T_SICN"));
    EXPECT_EQ(L"", std::wstring(InstallScriptGetString(printer.c_str(), key.c_str(), L"QBAPI_VERSION")));
    // The Profile key is a second name of the same script.
    EXPECT_EQ(Fixture().ModelFilePath(),
              std::wstring(InstallScriptGetString(printer.c_str(), L"Software\\Torva\\IKW3\\Profile",
                                                  Fixture().ModelId().c_str())));
}

TEST_F(InstallScriptTest, EmptyOrUnknownArgumentsAnswerAbsent)
{
    const std::wstring printer = Fixture().InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << Fixture().Error();
    const std::wstring key = DriverKey(Fixture());
    struct Case
    {
        const char* name;
        LPCWSTR printer;
        LPCWSTR key;
        LPCWSTR value;
    };
    // The driver-name forms also receive the printer argument here, so every combination of
    // absent, empty or unknown arguments must answer "" and -1.
    const Case cases[] = {
        {"no printer", nullptr, key.c_str(), L"T_SICN"},
        {"empty printer", L"", key.c_str(), L"T_SICN"},
        {"unknown printer", L"IKW Test no such printer", key.c_str(), L"T_SICN"},
        {"no key", printer.c_str(), nullptr, L"T_SICN"},
        {"empty key", printer.c_str(), L"", L"T_SICN"},
        {"no value name", printer.c_str(), key.c_str(), nullptr},
        {"empty value name", printer.c_str(), key.c_str(), L""},
        {"unknown value name", printer.c_str(), key.c_str(), L"NoSuchValue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(L"", std::wstring(InstallScriptGetString(c.printer, c.key, c.value))) << c.name;
        EXPECT_EQ(-1, InstallScriptGetDword(c.printer, c.key, c.value)) << c.name;
        EXPECT_EQ(L"", std::wstring(InstallScriptGetStringByDriver(c.printer, c.key, c.value))) << c.name;
        EXPECT_EQ(-1, InstallScriptGetDwordByDriver(c.printer, c.key, c.value)) << c.name;
    }
}

TEST_F(InstallScriptTest, DriverNameMustMatchInCase)
{
    // The registry-access library is found whatever the case; the install
    // script only under the driver's own name.
    std::wstring upper = Fixture().DriverName();
    // Uppercases the whole driver name in place, as in KeyPathIsComparedWithoutCase.
    CharUpperW(&upper[0]);
    CDriverFiles files;
    // Finding the registry-access library ignores the case of the driver name, unlike finding the
    // install script below.
    EXPECT_NE(nullptr, files.GetRegModulePathByDriver(upper.c_str()));
    EXPECT_EQ(L"",
              std::wstring(InstallScriptGetStringByDriver(upper.c_str(), DriverKey(Fixture()).c_str(), L"T_SICN")));
    WCHAR path[kPathChars];
    // The uppercased name finds no script path; the exact name finds the fixture's script file.
    EXPECT_FALSE(GetInstallScriptPathByDriver(upper.c_str(), path));
    EXPECT_TRUE(GetInstallScriptPathByDriver(Fixture().DriverName().c_str(), path));
    EXPECT_EQ(Fixture().InstallScriptPath(), path);
}

TEST_F(InstallScriptTest, ScriptPathOfAPrinter)
{
    const std::wstring printer = Fixture().InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << Fixture().Error();
    WCHAR path[kPathChars];
    ASSERT_TRUE(GetInstallScriptPath(printer.c_str(), path));
    EXPECT_EQ(Fixture().InstallScriptPath(), path);
    // A failed search also leaves the path buffer empty, as the next check shows.
    EXPECT_FALSE(GetInstallScriptPath(L"IKW Test no such printer", path));
    EXPECT_STREQ(L"", path);
}

TEST_F(InstallScriptTest, TableLoadsOnlyWithBothKindsOfLines)
{
    // The fixture's template script, which has both REGPATH and REGENTER lines.
    CInstallScriptTable table;
    ASSERT_TRUE(LoadInstallScriptByDriver(table, Fixture().DriverName().c_str()));
    // The template: REGPATH DRV and PRF, seven values.
    EXPECT_EQ(2, table.RegPathCount());
    EXPECT_EQ(7, table.RegEnterCount());
    EXPECT_EQ(L"IKWVIEW.EXE", std::wstring(LookupStringValue(table, DriverKey(Fixture()).c_str(), L"T_SRUN")));
    EXPECT_EQ(0x200, LookupDwordValue(table, DriverKey(Fixture()).c_str(), L"QBAPI_VERSION"));

    // With REGPATH lines only, loading fails. The counts drop to zero, so the table of the earlier
    // successful load is not kept.
    ASSERT_TRUE(Fixture().WriteInstallScript(
        "[Install]\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"));
    EXPECT_FALSE(LoadInstallScriptByDriver(table, Fixture().DriverName().c_str()));
    EXPECT_EQ(0, table.RegPathCount());
    EXPECT_EQ(0, table.RegEnterCount());

    // An empty file and then a missing file both fail to load.
    ASSERT_TRUE(Fixture().WriteInstallScript(""));
    EXPECT_FALSE(LoadInstallScriptByDriver(table, Fixture().DriverName().c_str()));
    ASSERT_TRUE(DeleteFileW(Fixture().InstallScriptPath().c_str()));
    EXPECT_FALSE(LoadInstallScriptByDriver(table, Fixture().DriverName().c_str()));
}

// Names of the script other than a plain file name of at most 63 characters
// are refused, even when the file they name is there.
TEST(InstallScript, ScriptNameMustBeAFileOfTheDriverFolder)
{
    // Builds a name of exactly `length` characters: "IKWTScriptName" (14) and ".INF" (4) make 18,
    // and the rest is filled with 'S'. For example, padded(20) gives "IKWTScriptNameSS.INF".
    // Requires a length of at least 18.
    auto padded = [](size_t length) { return "IKWTScriptName" + std::string(length - 18, 'S') + ".INF"; };
    struct Case
    {
        const char* name;
        std::string scriptName;
        bool found;
    };
    const Case cases[] = {
        {"plain name", "IKWTScriptNameS.INF", true},
        {"longest name", padded(kInstallScriptNameMax), true},
        {"one character too long", padded(kInstallScriptNameMax + 1), false},
        {"parent folder", "..\\3\\IKWTScriptNameS.INF", false},
        {"absolute path", "@DIR@\\IKWTScriptNameS.INF", false},
    };
    // A minimal script with CRLF line ends. Its key "Drv" is the key looked up below.
    const std::string text = "[Install]\r\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Drv\"\r\nREGENTER=DRV,\"V\",\"v\"\r\n";
    DriverFixtureOptions options;
    // The fixture writes no script of its own. The name comes only from the driverDataExtra line
    // set for each row.
    options.installScript = false;
    int row = 0;
    for (const Case& c : cases) {
        // Each row uses a fresh variant, so every row has a driver of its own.
        const std::wstring variant = L"ScriptName" + std::to_wstring(row++);
        std::string scriptName = c.scriptName;
        // A temporary fixture of the same variant supplies the driver folder before install, so
        // the absolute row can embed it.
        const std::string dir = Narrow(CDriverFixture(variant).DriverDir());
        const size_t at = scriptName.find("@DIR@");
        const bool absolute = at != std::string::npos;
        // "@DIR@" is five characters.
        if (absolute)
            scriptName.replace(at, 5, dir);
        options.driverDataExtra = "SADatI=" + scriptName;
        CDriverFixture fixture(variant, options);
        ASSERT_TRUE(fixture.Install()) << fixture.Error();
        // The file is written wherever the name points, even for refused names. A refusal
        // therefore comes from the name itself, not from a missing file.
        const std::string file = absolute ? scriptName : dir + "\\" + scriptName;
        const std::wstring path(file.begin(), file.end());
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, handle) << c.name;
        DWORD written = 0;
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(handle);
        EXPECT_EQ(c.found ? L"v" : L"",
                  std::wstring(InstallScriptGetStringByDriver(fixture.DriverName().c_str(), L"Drv", L"V")))
            << c.name;
        // Removes the written file so nothing is left behind, including files outside the driver
        // folder.
        EXPECT_TRUE(DeleteFileW(path.c_str())) << c.name;
    }
    // No key at all: no script.
    options.driverDataExtra.clear();
    // Without any script-name line there is no script path and no value.
    CDriverFixture none(L"ScriptNameNone", options);
    ASSERT_TRUE(none.Install()) << none.Error();
    WCHAR path[kPathChars];
    EXPECT_FALSE(GetInstallScriptPathByDriver(none.DriverName().c_str(), path));
    EXPECT_EQ(L"", std::wstring(
                       InstallScriptGetStringByDriver(none.DriverName().c_str(), DriverKey(none).c_str(), L"T_SICN")));
}

TEST(InstallScript, FieldsAreSplitAtCommasOutsideQuotes)
{
    struct Case
    {
        const char* name;
        const wchar_t* value;
        std::vector<std::wstring> fields;
    };
    // Fields are trimmed of surrounding blanks and keep their quotes. A doubled quote inside
    // quotes collapses to one. An unterminated quote keeps the rest of the text as one field.
    const Case cases[] = {
        {"plain", L"a,b,c", {L"a", L"b", L"c"}},
        {"trimmed", L" a , b ", {L"a", L"b"}},
        {"quoted comma", L"\"a,b\",c", {L"\"a,b\"", L"c"}},
        {"quotes after blanks", L"a, \"b,c\"", {L"a", L"\"b,c\""}},
        {"doubled quotes", L"\"a\"\"b\"", {L"\"a\"b\""}},
        {"quoted part inside a field", L"DIR+\"x,y\",z", {L"DIR+\"x,y\"", L"z"}},
        {"empty fields", L",,", {L"", L"", L""}},
        {"unterminated quote", L"\"a,b", {L"\"a,b"}},
    };
    for (const Case& c : cases) {
        CWideString fields[8];
        // Returns the number of fields filled, at most the room given.
        const int count = SplitInstallScriptFields(c.value, fields, 8);
        ASSERT_EQ(static_cast<int>(c.fields.size()), count) << c.name;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(c.fields[i], std::wstring(fields[i])) << c.name << " field " << i;
    }
    // With room for two fields the count is 2 and the second field is just "b": the rest is not
    // merged into the last slot.
    CWideString few[2];
    EXPECT_EQ(2, SplitInstallScriptFields(L"a,b,c", few, 2));
    EXPECT_EQ(L"b", std::wstring(few[1]));
}

// Splitting takes time in proportion to the value: fields of 800,000
// characters come out whole. The bound only keeps a regression from hanging
// the run: a split that copies the field for each character needs many
// minutes here, a linear one a fraction of a second (SupportBench measures
// it).
TEST(InstallScript, ALongFieldSplitsWhole)
{
    // Each piece is five characters, so 160000 pieces make 800,000.
    const int kRepeats = 160000; // five characters each: 800,000
    std::wstring quoted, unquoted;
    for (int i = 0; i < kRepeats; ++i) {
        quoted += L"ab,\"\"";
        // Expected inner text: each piece's doubled quote comes out as one quote.
        unquoted += L"ab,\"";
    }
    const std::wstring plain(800000, L'z');
    // About 1.6 million characters in all: blanks around the fields and around the commas must be
    // trimmed, even next to the long fields.
    const std::wstring value = L"first, \"" + quoted + L"\" ,  " + plain + L"  ,last";
    const std::vector<std::wstring> expected = {L"first", L"\"" + unquoted + L"\"", plain, L"last"};

    // Shared between the test and the lambda so that whichever ends last still owns the vector.
    // The lambda also holds its own copy of the value.
    auto fields = std::make_shared<std::vector<std::wstring>>();
    const bool back = ComesBack(
        [value, fields] {
            CWideString split[8];
            const int count = SplitInstallScriptFields(value.c_str(), split, 8);
            for (int i = 0; i < count; ++i)
                fields->push_back(std::wstring(split[i]));
        },
        30000);
    ASSERT_TRUE(back) << "splitting 1,600,000 characters did not end within 30 s";
    ASSERT_EQ(expected.size(), fields->size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(expected[i] == (*fields)[i]) << "field " << i << ": " << (*fields)[i].size() << " characters";
}

TEST(InstallScript, UnquotingRemovesExactlyTheOuterPair)
{
    struct Case
    {
        const wchar_t* field;
        const wchar_t* text;
    };
    // Exactly one outer pair is removed, and doubled quotes inside are kept. Anything that does
    // not both begin and end with a quote, including a lone quote, gives "".
    const Case cases[] = {
        {L"\"a\"", L"a"}, {L"\" a \"", L" a "}, {L"\"\"", L""}, {L"\"", L""},
        {L"a", L""},      {L"\"a", L""},        {L"a\"", L""},  {L"\"\"a\"\"", L"\"a\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.text), std::wstring(UnquoteField(c.field))) << Narrow(c.field);
}

} // namespace
