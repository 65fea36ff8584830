// Finding a driver's folder, data file and registry-access library.
#include "DriverFiles.h"
#include "DriverFixture.h"
#include <gtest/gtest.h>

namespace {

std::wstring Text(LPCWSTR text)
{
    return text ? text : L"(null)";
}

#ifdef _WIN64
const char kKeyLine[] = "TVAUDF0164=";
#else
const char kKeyLine[] = "TVAUDF01=";
#endif

TEST(DriverFiles, PrinterGivesFolderDataFileAndNamedLibrary)
{
    CDriverFixture fixture(L"DriverFilesNamed");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << fixture.Error();

    CDriverFiles files;
    EXPECT_EQ(fixture.DriverDir(), Text(files.GetDriverDir(printer.c_str())));
    EXPECT_EQ(fixture.DataFilePath(), Text(files.GetDataFile(printer.c_str())));
    EXPECT_EQ(fixture.RegModulePath(), Text(files.GetRegModulePath(printer.c_str())));
    // By driver name, letters compared without regard to case.
    std::wstring upper = fixture.DriverName();
    CharUpperW(&upper[0]);
    EXPECT_EQ(fixture.RegModulePath(), Text(files.GetRegModulePathByDriver(upper.c_str())));
}

TEST(DriverFiles, UnknownOrEmptyNamesGiveNothing)
{
    CDriverFiles files;
    EXPECT_EQ(nullptr, files.GetDriverDir(L"IKW Test no such printer"));
    EXPECT_EQ(nullptr, files.GetRegModulePath(L""));
    EXPECT_EQ(nullptr, files.GetRegModulePath(nullptr));
    EXPECT_EQ(nullptr, files.GetRegModulePathByDriver(L"IKW Test no such driver"));
    EXPECT_EQ(nullptr, files.GetRegModulePathByDriver(L""));
}

TEST(DriverFiles, LibraryKeyDecidesTheFileInTheDriverFolder)
{
    struct Case { const char* name; std::string keyLine; const wchar_t* expected; };
    const std::string longest(kRegModuleNameMax, 'a');
    const std::wstring longestPath = std::wstring(longest.begin(), longest.end());
    const Case cases[] = {
        {"no key: the default name", "", kRegModuleDefaultName},
        {"empty key: the default name", std::string(kKeyLine), kRegModuleDefaultName},
        {"plain name", std::string(kKeyLine) + "regmod.dll", L"regmod.dll"},
        {"longest name", std::string(kKeyLine) + longest, longestPath.c_str()},
        {"one character too long", std::string(kKeyLine) + longest + "a", nullptr},
        {"parent folder", std::string(kKeyLine) + "..\\evil.dll", nullptr},
        {"sub folder", std::string(kKeyLine) + "sub\\evil.dll", nullptr},
        {"forward slash", std::string(kKeyLine) + "sub/evil.dll", nullptr},
        {"absolute path", std::string(kKeyLine) + "C:\\evil.dll", nullptr},
        {"network path", std::string(kKeyLine) + "\\\\host\\share\\evil.dll", nullptr},
        {"wildcard", std::string(kKeyLine) + "reg*.dll", nullptr},
        {"dot dot alone", std::string(kKeyLine) + "..", nullptr},
    };
    DriverFixtureOptions options;
    options.regModule = RegModuleKind::None;
    options.regModuleDefaultName = true; // the data file gets no key of its own
    int row = 0;
    for (const Case& c : cases) {
        options.driverDataExtra = c.keyLine;
        CDriverFixture fixture(L"DriverFilesKey" + std::to_wstring(row++), options);
        ASSERT_TRUE(fixture.Install()) << fixture.Error();
        CDriverFiles files;
        const LPCWSTR path = files.GetRegModulePathByDriver(fixture.DriverName().c_str());
        if (c.expected)
            EXPECT_EQ(fixture.DriverDir() + L"\\" + c.expected, Text(path)) << c.name;
        else
            EXPECT_EQ(nullptr, path) << c.name << ": " << Narrow(Text(path));
    }
}

TEST(DriverFiles, MissingDataFileGivesNoLibrary)
{
    CDriverFixture fixture(L"DriverFilesNoData");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    ASSERT_TRUE(DeleteFileW(fixture.DataFilePath().c_str()));
    CDriverFiles files;
    EXPECT_EQ(nullptr, files.GetRegModulePathByDriver(fixture.DriverName().c_str()));
}

TEST(DriverFiles, PlainFileNames)
{
    struct Case { const wchar_t* name; bool plain; };
    const Case cases[] = {
        {L"TVREGMOD.DLL", true}, {L"a b.dll", true}, {L"", false}, {L".", false}, {L"..", false},
        {L"a\\b", false}, {L"a/b", false}, {L"c:b", false}, {L"a?b", false}, {L"a\"b", false},
        {L"a<b", false}, {L"a>b", false}, {L"a|b", false}, {L"a\tb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plain, CDriverFiles::IsPlainFileName(c.name)) << Narrow(c.name);
    EXPECT_FALSE(CDriverFiles::IsPlainFileName(nullptr));
}

} // namespace
