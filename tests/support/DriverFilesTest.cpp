// Finding a driver's folder, data file and registry-access library.
#include "DriverFiles.h"
#include "DriverFixture.h"
#include <gtest/gtest.h>
#include <winspool.h>

namespace {

// Maps a null result to a visible "(null)", so EXPECT_EQ can compare it as a string and print it.
std::wstring Text(LPCWSTR text)
{
    return text ? text : L"(null)";
}

#ifdef _WIN64
// The data-file key that names the registry-access library differs between 64-bit and 32-bit
// builds; each key line below starts with it.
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
    // The library path is the driver folder joined with the file name that the driver's data file
    // gives.
    EXPECT_EQ(fixture.RegModulePath(), Text(files.GetRegModulePath(printer.c_str())));
    // By driver name, letters compared without regard to case.
    std::wstring upper = fixture.DriverName();
    // Upper-casing the driver name checks that GetRegModulePathByDriver matches names without
    // regard to case.
    CharUpperW(&upper[0]);
    EXPECT_EQ(fixture.RegModulePath(), Text(files.GetRegModulePathByDriver(upper.c_str())));
}

TEST(DriverFiles, UnknownOrEmptyNamesGiveNothing)
{
    CDriverFiles files;
    EXPECT_EQ(nullptr, files.GetDriverDir(L"IKW Test no such printer"));
    EXPECT_EQ(nullptr, files.GetRegModulePath(L""));
    // Null and empty names both give nullptr.
    EXPECT_EQ(nullptr, files.GetRegModulePath(nullptr));
    EXPECT_EQ(nullptr, files.GetRegModulePathByDriver(L"IKW Test no such driver"));
    EXPECT_EQ(nullptr, files.GetRegModulePathByDriver(L""));
}

TEST(DriverFiles, LibraryKeyDecidesTheFileInTheDriverFolder)
{
    struct Case
    {
        const char* name;
        std::string keyLine;
        const wchar_t* expected;
    };
    // kRegModuleNameMax letters is the longest name accepted; one more letter is refused.
    const std::string longest(kRegModuleNameMax, 'a');
    const std::wstring longestPath = std::wstring(longest.begin(), longest.end());
    // Only a plain file name inside the driver folder is accepted; a missing or empty key falls
    // back to kRegModuleDefaultName, and any folder part, drive, share, wildcard or a bare ".."
    // gives nullptr.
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
        // Each case installs its own driver, numbered by row, so no two cases share a data file.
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
    // Without the data file there is no key to read, so no path is returned, not even the default
    // name.
    ASSERT_TRUE(DeleteFileW(fixture.DataFilePath().c_str()));
    CDriverFiles files;
    EXPECT_EQ(nullptr, files.GetRegModulePathByDriver(fixture.DriverName().c_str()));
}

TEST(DriverFiles, PrinterDriverAndPortNames)
{
    CDriverFixture fixture(L"DriverFilesNames");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << fixture.Error();

    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterForUse(printer.c_str(), &handle));
    ClosePrinter(handle);
    // A failed open also sets the handle back to null.
    EXPECT_FALSE(OpenPrinterForUse(L"", &handle));
    EXPECT_EQ(nullptr, handle);

    WCHAR driver[kPathChars], port[kPathChars];
    ASSERT_TRUE(GetPrinterDriverName(printer.c_str(), driver));
    EXPECT_EQ(fixture.DriverName(), driver);
    ASSERT_TRUE(GetPrinterDriverAndPort(printer.c_str(), driver, port));
    EXPECT_EQ(fixture.DriverName(), driver);
    EXPECT_STREQ(L"FILE:", port);
    // A null driver buffer is allowed when only the port is wanted.
    EXPECT_TRUE(GetPrinterDriverAndPort(printer.c_str(), nullptr, port));
    EXPECT_STREQ(L"FILE:", port);

    lstrcpyW(driver, L"left over");
    lstrcpyW(port, L"left over");
    // On failure both outputs are set to empty strings, replacing whatever the buffers held
    // before.
    EXPECT_FALSE(GetPrinterDriverAndPort(L"IKW Test no such printer", driver, port));
    EXPECT_STREQ(L"", driver);
    EXPECT_STREQ(L"", port);
    EXPECT_FALSE(GetPrinterDriverName(nullptr, driver));

    WCHAR dataFile[kPathChars];
    ASSERT_TRUE(GetPrinterDriverData(printer.c_str(), driver, dataFile));
    EXPECT_EQ(fixture.DriverName(), driver);
    EXPECT_EQ(fixture.DataFilePath(), dataFile);
    lstrcpyW(dataFile, L"left over");
    // GetPrinterDriverData likewise accepts a null driver buffer and fills only the data file
    // path.
    EXPECT_TRUE(GetPrinterDriverData(printer.c_str(), nullptr, dataFile));
    EXPECT_EQ(fixture.DataFilePath(), dataFile);
    lstrcpyW(driver, L"left over");
    EXPECT_FALSE(GetPrinterDriverData(L"IKW Test no such printer", driver, dataFile));
    EXPECT_STREQ(L"", driver);
    EXPECT_STREQ(L"", dataFile);
}

TEST(DriverFiles, BothRuleSetsFindTheInstalledDriver)
{
    CDriverFixture fixture(L"DriverFilesRules");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << fixture.Error();
    std::wstring upper = fixture.DriverName();
    CharUpperW(&upper[0]);
    struct Case
    {
        const char* name;
        const DriverFileRules* rules;
        bool upperFound;
    };
    // The registry-access rules find the driver by name regardless of case; the install-script
    // rules match only the exact case and leave dataFile empty on a miss.
    const Case cases[] = {
        {"registry-access library", &kRegModuleFileRules, true},
        {"install script", &kInstallScriptFileRules, false},
    };
    for (const Case& c : cases) {
        WCHAR folder[kPathChars], dataFile[kPathChars];
        ASSERT_TRUE(FindDriverFiles(printer.c_str(), *c.rules, folder, dataFile)) << c.name;
        EXPECT_EQ(fixture.DriverDir(), folder) << c.name;
        EXPECT_EQ(fixture.DataFilePath(), dataFile) << c.name;
        // Either output buffer may be null when that result is not wanted.
        ASSERT_TRUE(FindDriverFilesByName(fixture.DriverName().c_str(), *c.rules, folder, nullptr)) << c.name;
        EXPECT_EQ(fixture.DriverDir(), folder) << c.name;
        EXPECT_EQ(c.upperFound, FindDriverFilesByName(upper.c_str(), *c.rules, nullptr, dataFile)) << c.name;
        EXPECT_EQ(c.upperFound ? fixture.DataFilePath() : L"", std::wstring(dataFile)) << c.name;
    }
}

TEST(DriverFiles, FilesFoldersAndJoinedPaths)
{
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
    // FileExists is true only for an existing file: a folder, a wildcard pattern and an empty path
    // all give false.
    EXPECT_TRUE(FileExists(kernel.c_str()));
    EXPECT_FALSE(FileExists(system));
    EXPECT_FALSE(FileExists((std::wstring(system) + L"\\kernel3?.dll").c_str()));
    EXPECT_FALSE(FileExists(L""));
    EXPECT_TRUE(FolderExists(system));
    EXPECT_FALSE(FolderExists(kernel.c_str()));
    // FolderExists likewise refuses a file and a name containing a wildcard.
    EXPECT_FALSE(FolderExists((std::wstring(system) + L"*").c_str()));

    // An absolute path starts with a drive letter and a backslash or with two backslashes; "C:x"
    // is drive-relative and "\x" root-relative, so neither counts.
    EXPECT_TRUE(IsAbsolutePath(L"C:\\x"));
    EXPECT_TRUE(IsAbsolutePath(L"\\\\host\\share"));
    EXPECT_FALSE(IsAbsolutePath(L"C:x"));
    EXPECT_FALSE(IsAbsolutePath(L"\\x"));
    EXPECT_FALSE(IsAbsolutePath(L"x"));
    EXPECT_FALSE(IsAbsolutePath(nullptr));

    WCHAR out[kPathChars] = L"unchanged";
    // A folder of kPathChars-3 characters plus a backslash and "b" makes kPathChars-1 characters,
    // which fills the buffer with its terminator; "bc" needs one more and is refused, leaving out
    // untouched.
    const std::wstring folder(kPathChars - 3, L'a');
    EXPECT_TRUE(JoinPath(out, folder.c_str(), L"b"));
    EXPECT_EQ(folder + L"\\b", out);
    lstrcpyW(out, L"unchanged");
    EXPECT_FALSE(JoinPath(out, folder.c_str(), L"bc"));
    EXPECT_STREQ(L"unchanged", out);
}

TEST(DriverFiles, PlainFileNames)
{
    struct Case
    {
        const wchar_t* name;
        bool plain;
    };
    // A plain name is not empty, not "." or "..", and has no slash, backslash, colon, wildcard,
    // quote, angle bracket, pipe or control character such as a tab.
    const Case cases[] = {
        {L"TVREGMOD.DLL", true}, {L"a b.dll", true}, {L"", false},    {L".", false},    {L"..", false},
        {L"a\\b", false},        {L"a/b", false},    {L"c:b", false}, {L"a?b", false},  {L"a\"b", false},
        {L"a<b", false},         {L"a>b", false},    {L"a|b", false}, {L"a\tb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plain, CDriverFiles::IsPlainFileName(c.name)) << Narrow(c.name);
    // Null is never a plain name.
    EXPECT_FALSE(CDriverFiles::IsPlainFileName(nullptr));
}

} // namespace
