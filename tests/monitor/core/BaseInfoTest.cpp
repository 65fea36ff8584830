// The printer information that the exports fill: names, the paths and keys
// found from them in a simulated driver installation, and the driver
// registry mode that it holds.
#include "BaseInfo.h"
#include "DriverFixture.h"
#include "DriverRegMode.h"
#include "DriverFiles.h"
#include "TargetEntry.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Three simulated driver installations are shared by all tests of the suite. Each is made once in
// SetUpTestSuite and deleted in TearDownTestSuite.
class BaseInfoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        DriverFixtureOptions options;
        // Adds a UTILITY entry to the model data. The tests expect it back as Dir() plus
        // IKWUTIL.DLL in UtilityDllName.
        options.modelExtra = "UTILITY=IKWUTIL.DLL";
        s_main = new CDriverFixture(L"BaseInfoMain", options);
        ASSERT_TRUE(s_main->Install()) << s_main->Error();
        s_mainPrinter = s_main->InstallPrinter(L"P");
        ASSERT_FALSE(s_mainPrinter.empty()) << s_main->Error();
        // The path of this file is what ResourceName must hold when the caller names no resource
        // library.
        s_resourcePath = s_main->AddDriverFile(L"R.DLL", "resources");
        ASSERT_FALSE(s_resourcePath.empty()) << s_main->Error();

        // The tests expect this driver to give a result of 0, no model data file and no install
        // folder.
        DriverFixtureOptions noScript;
        noScript.installScript = false;
        s_noScript = new CDriverFixture(L"BaseInfoNoScript", noScript);
        ASSERT_TRUE(s_noScript->Install()) << s_noScript->Error();
        s_noScriptPrinter = s_noScript->InstallPrinter(L"P");

        // With no registry-access library, SetPrinterInformation refuses this driver with -1.
        DriverFixtureOptions noRegModule;
        noRegModule.regModule = RegModuleKind::None;
        s_noRegModule = new CDriverFixture(L"BaseInfoNoReg", noRegModule);
        ASSERT_TRUE(s_noRegModule->Install()) << s_noRegModule->Error();
        s_noRegModulePrinter = s_noRegModule->InstallPrinter(L"P");
    }
    // Removes the per-user target entries that calls for these two printers made. FindTargetEntry
    // returns 0 when it found one and wrote its key.
    static void TearDownTestSuite()
    {
        // The per-user entries that the tests made.
        WCHAR key[kPathChars];
        for (const std::wstring& printer : {s_mainPrinter, s_noScriptPrinter})
            if (FindTargetEntry(printer.c_str(), false, key, kPathChars) == 0)
                DeleteTargetKeyTree(key);
        delete s_main;
        delete s_noScript;
        delete s_noRegModule;
    }
    // Runs after every test. Each CBaseInfo must have ended its enable of the driver registry mode
    // by the time it was destroyed.
    void TearDown() override { EXPECT_FALSE(IsDriverRegModeOn()) << "the object's enable outlived it"; }

    // The driver folder with a trailing backslash, the form in which InstallPath is expected.
    static std::wstring Dir() { return s_main->DriverDir() + L"\\"; }

    static CDriverFixture* s_main;
    static CDriverFixture* s_noScript;
    static CDriverFixture* s_noRegModule;
    static std::wstring s_mainPrinter, s_noScriptPrinter, s_noRegModulePrinter, s_resourcePath;
};

CDriverFixture* BaseInfoTest::s_main = nullptr;
CDriverFixture* BaseInfoTest::s_noScript = nullptr;
CDriverFixture* BaseInfoTest::s_noRegModule = nullptr;
std::wstring BaseInfoTest::s_mainPrinter, BaseInfoTest::s_noScriptPrinter, BaseInfoTest::s_noRegModulePrinter,
    BaseInfoTest::s_resourcePath;

// Inputs to SetPrinterInformation and its expected return. datFileName and resourceName are
// checked only when the result is not negative.
struct InfoCase
{
    const char* name;
    std::wstring printer, driver, port, model, dataFile, resourceLibrary;
    int result;
    std::wstring datFileName, resourceName; // expected
};

// The fields are passed here as LPCWSTR so that EXPECT_EQ compares std::wstring values.
std::wstring W(LPCWSTR text)
{
    return text;
}

TEST_F(BaseInfoTest, SetPrinterInformationOverTheSimulatedDriver)
{
    const std::wstring driver = s_main->DriverName(), model = s_main->ModelId();
    const std::wstring modelFile = s_main->ModelFilePath();
    const InfoCase cases[] = {
        {"files found from the driver", s_mainPrinter, driver, L"FILE:", model, L"", L"", 1, modelFile, s_resourcePath},
        {"files given by the caller", s_mainPrinter, driver, L"FILE:", model, L"C:\\given\\model.ini",
         L"C:\\given\\res.dll", 1, L"C:\\given\\model.ini", L"C:\\given\\res.dll"},
        {"data file given, resource library found", s_mainPrinter, driver, L"FILE:", model, modelFile, L"", 1,
         modelFile, s_resourcePath},
        {"empty port", s_mainPrinter, driver, L"", model, L"", L"", -1, L"", L""},
        {"empty printer", L"", driver, L"FILE:", model, L"", L"", -1, L"", L""},
        {"empty driver", s_mainPrinter, L"", L"FILE:", model, L"", L"", -1, L"", L""},
        {"empty model ID", s_mainPrinter, driver, L"FILE:", L"", L"", L"", -1, L"", L""},
        {"driver without registry-access library", s_noRegModulePrinter, s_noRegModule->DriverName(), L"FILE:",
         s_noRegModule->ModelId(), L"", L"", -1, L"", L""},
    };
    for (const InfoCase& c : cases) {
        // A new object per case, so no case inherits the previous one's fields. Its registry mode
        // enable ends when the unique_ptr goes at the end of each iteration, including after
        // continue.
        std::unique_ptr<CBaseInfo> info(new CBaseInfo);
        EXPECT_EQ(c.result, info->SetPrinterInformation(c.printer.c_str(), c.driver.c_str(), c.port.c_str(),
                                                        c.model.c_str(), c.dataFile.c_str(), c.resourceLibrary.c_str()))
            << c.name;
        EXPECT_EQ(c.result, info->IsEnablePrnInfo) << c.name;
        // The mode is on exactly while an object whose call succeeded lives; a refused call leaves
        // it off.
        EXPECT_EQ(c.result >= 0, IsDriverRegModeOn()) << c.name << ": driver registry mode while the object lives";
        if (c.result < 0)
            continue;
        EXPECT_EQ(c.printer, W(info->PrinterName)) << c.name;
        EXPECT_EQ(c.driver, W(info->DriverName)) << c.name;
        EXPECT_EQ(c.port, W(info->PortName)) << c.name;
        EXPECT_EQ(c.model, W(info->ModelID)) << c.name;
        // Every fixture's printer is named P, so the per-user key starts with the local target
        // root followed by \P.
        const std::wstring entryPrefix = std::wstring(kLocalTargetRoot) + L"\\P";
        EXPECT_EQ(entryPrefix, W(info->CurrentUserKey).substr(0, entryPrefix.size())) << c.name;
        EXPECT_EQ(c.datFileName, W(info->DatFileName)) << c.name;
        EXPECT_EQ(c.resourceName, W(info->ResourceName)) << c.name;
        // Built from the fixture name. For example, BaseInfoMain gives IKWTBaseInfoMainB.DLL in
        // the driver folder.
        EXPECT_EQ(Dir() + L"IKWTBaseInfoMainB.DLL", W(info->BmpResName)) << c.name;
        EXPECT_EQ(Dir(), W(info->InstallPath)) << c.name;
        EXPECT_EQ(L"Software\\Torva\\IKW3\\Driver\\" + driver, W(info->IkwDriverKey)) << c.name;
        // UTILITY of the model data file in use; the given one does not
        // exist, and a folder without a file name is no library.
        const bool givenFile = c.datFileName != modelFile;
        EXPECT_EQ(givenFile ? L"" : Dir() + L"IKWUTIL.DLL", W(info->UtilityDllName)) << c.name;
    }
}

// The utility library is a full path or nothing: without an install folder
// its name alone would be looked for along the search path.
TEST_F(BaseInfoTest, NoUtilityLibraryWithoutAnInstallFolder)
{
    WCHAR folder[MAX_PATH];
    // GetTempPathW returns the folder with a trailing backslash, so the file name is appended
    // directly.
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring modelFile = std::wstring(folder) + L"BaseInfoTestUtility.ini";
    // Writes UTILITY under the section named by the model ID, the same place the main fixture's
    // model data holds it.
    ASSERT_TRUE(
        WritePrivateProfileStringW(s_noScript->ModelId().c_str(), L"UTILITY", L"IKWUTIL.DLL", modelFile.c_str()));
    CBaseInfo info;
    // The noScript driver gives 0 and no install folder. So the UTILITY entry of the given file
    // leads to no library name, rather than a bare name.
    EXPECT_EQ(0, info.SetPrinterInformation(s_noScriptPrinter.c_str(), s_noScript->DriverName().c_str(), L"FILE:",
                                            s_noScript->ModelId().c_str(), modelFile.c_str(), L""));
    EXPECT_TRUE(info.InstallPath.IsEmpty());
    EXPECT_EQ(L"", W(info.UtilityDllName));
    DeleteFileW(modelFile.c_str());
}

// Names and paths that do not fit the system's buffers are refused before
// any of them reaches the system.
TEST_F(BaseInfoTest, NamesLongerThanTheSystemTakesAreRefused)
{
    const std::wstring driver = s_main->DriverName(), model = s_main->ModelId();
    const std::wstring longPath = L"C:\\" + std::wstring(5000, L'm') + L".ini";
    // A buffer of kPathChars holds kPathChars - 1 characters plus the terminator. So longest fits,
    // and tooLong, one character more, is refused.
    const std::wstring longest(kPathChars - 1, L'n'), tooLong(kPathChars, L'n');
    const InfoCase cases[] = {
        {"model data file of 5,000 characters", s_mainPrinter, driver, L"FILE:", model, longPath, L"", -1, L"", L""},
        {"resource library too long", s_mainPrinter, driver, L"FILE:", model, L"", tooLong, -1, L"", L""},
        {"printer name too long", tooLong, driver, L"FILE:", model, L"", L"", -1, L"", L""},
        {"driver name too long", s_mainPrinter, tooLong, L"FILE:", model, L"", L"", -1, L"", L""},
        {"port name too long", s_mainPrinter, driver, tooLong, model, L"", L"", -1, L"", L""},
        {"model ID too long", s_mainPrinter, driver, L"FILE:", tooLong, L"", L"", -1, L"", L""},
        {"resource library of the longest length", s_mainPrinter, driver, L"FILE:", model, L"", longest, 1, L"",
         longest},
    };
    for (const InfoCase& c : cases) {
        CBaseInfo info;
        EXPECT_EQ(c.result, info.SetPrinterInformation(c.printer.c_str(), c.driver.c_str(), c.port.c_str(),
                                                       c.model.c_str(), c.dataFile.c_str(), c.resourceLibrary.c_str()))
            << c.name;
        if (c.result >= 0) {
            EXPECT_EQ(c.resourceName, W(info.ResourceName)) << c.name;
        }
    }
}

TEST_F(BaseInfoTest, ThePrintersPerUserEntryIsCreatedOnceAndFoundAfterwards)
{
    CBaseInfo info;
    // created is set to TRUE before each call, so the value read afterwards is the one the call
    // wrote.
    BOOL created = TRUE;
    ASSERT_EQ(1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"FILE:",
                                            s_main->ModelId().c_str(), L"", L"", &created));
    const std::wstring key = W(info.CurrentUserKey);
    ASSERT_FALSE(key.empty());
    HKEY opened = nullptr;
    // The key is relative to HKEY_CURRENT_USER. Opening it proves the first call made it.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened));
    RegCloseKey(opened);
    created = TRUE;
    ASSERT_EQ(1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"FILE:",
                                            s_main->ModelId().c_str(), L"", L"", &created));
    EXPECT_EQ(key, W(info.CurrentUserKey)) << "the same entry is found again";
    // The second call finds the existing entry, so it reports FALSE and keeps the same key.
    EXPECT_EQ(FALSE, created) << "an entry that existed is not reported as made";
    // DeleteTargetKeyTree returns 0 on success, which is what this expects.
    EXPECT_EQ(0, DeleteTargetKeyTree(key.c_str()));
}

// Every field is set or cleared on every return: a call whose driver gives
// no model data file keeps nothing of the printer named before, and the
// resource library the caller names is the one kept.
TEST_F(BaseInfoTest, WithoutModelDataFileNothingOfThePreviousPrinterStays)
{
    const struct
    {
        const char* name;
        std::wstring resourceLibrary;
    } cases[] = {
        {"no library named", L""},
        {"the caller names a library", L"C:\\given\\res.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseInfo info;
        // A full first fill guarantees fields, such as UtilityDllName, that the second call has to
        // clear.
        ASSERT_EQ(1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"FILE:",
                                                s_main->ModelId().c_str(), L"", L""));
        ASSERT_FALSE(info.UtilityDllName.IsEmpty());
        const std::wstring mainKey = W(info.CurrentUserKey);
        // The second call returns 0. The new printer's names and port are stored, while every
        // derived path is cleared, except ResourceName, which takes the caller's value.
        EXPECT_EQ(0, info.SetPrinterInformation(s_noScriptPrinter.c_str(), s_noScript->DriverName().c_str(), L"LPT1:",
                                                s_noScript->ModelId().c_str(), L"", c.resourceLibrary.c_str()));
        EXPECT_EQ(0, info.IsEnablePrnInfo);
        EXPECT_EQ(s_noScriptPrinter, W(info.PrinterName));
        EXPECT_EQ(L"LPT1:", W(info.PortName));
        EXPECT_TRUE(info.DatFileName.IsEmpty());
        EXPECT_EQ(c.resourceLibrary, W(info.ResourceName));
        EXPECT_EQ(L"", W(info.BmpResName));
        EXPECT_EQ(L"", W(info.InstallPath));
        EXPECT_EQ(L"", W(info.UtilityDllName));
        EXPECT_EQ(L"Software\\Torva\\IKW3\\Driver\\" + s_noScript->DriverName(), W(info.IkwDriverKey));
        EXPECT_NE(mainKey, W(info.CurrentUserKey)) << "not the other printer's entry";
        // Starts empty, so when FindTargetEntry finds no entry for this printer, CurrentUserKey
        // must be empty too.
        WCHAR existing[kPathChars] = L"";
        FindTargetEntry(s_noScriptPrinter.c_str(), false, existing, kPathChars);
        EXPECT_EQ(std::wstring(existing), W(info.CurrentUserKey)) << "its own entry when it has one, else none";
    }
}

// A refused call clears the names too: nothing of the printer before stays.
TEST_F(BaseInfoTest, ARefusedCallKeepsNoNames)
{
    CBaseInfo info;
    ASSERT_EQ(1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"FILE:",
                                            s_main->ModelId().c_str(), L"", L""));
    // The empty port makes this call return -1. Every name field listed below must then be empty,
    // even though the previous call filled them.
    EXPECT_EQ(-1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"",
                                             s_main->ModelId().c_str(), L"", L""));
    for (const CWideString* field :
         {&info.PrinterName, &info.DriverName, &info.DatFileName, &info.ResourceName, &info.BmpResName,
          &info.CurrentUserKey, &info.InstallPath, &info.IkwDriverKey, &info.UtilityDllName})
        EXPECT_TRUE(field->IsEmpty()) << W(*field);
}

TEST_F(BaseInfoTest, HoldsOneEnableOfTheDriverRegistryModeHoweverOftenItIsFilled)
{
    {
        CBaseInfo info;
        // Three successful calls on one object must leave exactly one enable of the mode.
        // Otherwise TearDown, after the single disable at destruction, would find it still on.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"FILE:",
                                                    s_main->ModelId().c_str(), L"", L""));
        EXPECT_TRUE(IsDriverRegModeOn());
        // Refused for its empty port, this call keeps the enable from the earlier successful
        // calls.
        EXPECT_EQ(-1, info.SetPrinterInformation(s_mainPrinter.c_str(), s_main->DriverName().c_str(), L"",
                                                 s_main->ModelId().c_str(), L"", L""));
        EXPECT_TRUE(IsDriverRegModeOn()) << "a call refused for its names keeps the mode of the last good one";
    }
    // TearDown: one disable at destruction ended it.
}

} // namespace
