// The simulated driver installation that the other test programs build on.
#include "DriverFixture.h"
#include <gtest/gtest.h>
#include <winspool.h>
#include <fstream>
#include <iterator>

namespace {

std::wstring Profile(const std::wstring& file, const wchar_t* section, const wchar_t* key)
{
    // The key's value comes back empty when the file, section or key is missing, thanks to the
    // empty default.
    WCHAR value[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"", value, MAX_PATH, file.c_str());
    return value;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(DriverFixture, InstallsDriverAndPrinterThatTheSpoolerAnswersFor)
{
    CDriverFixture fixture(L"FixtureBasic");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"A");
    ASSERT_FALSE(printer.empty()) << fixture.Error();

    HANDLE handle = nullptr;
    // A null default asks only for the access needed to read driver info.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr)) << GetLastError();
    BYTE buffer[4096];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverW(handle, nullptr, 3, buffer, sizeof(buffer), &needed)) << GetLastError();
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer);
    EXPECT_EQ(fixture.DriverName(), driver->pName);
    EXPECT_EQ(fixture.DataFilePath(), driver->pDataFile);
    // The spooler reports the driver path as a full path inside the driver folder, though Install
    // gave only "wineps.drv".
    EXPECT_EQ(fixture.DriverDir() + L"\\wineps.drv", driver->pDriverPath);
    ClosePrinter(handle);

    // The data file names the install script and the library the fixture put there.
    const wchar_t* section = L"User Mode Printer Driver Information";
    const std::wstring script = Profile(fixture.DataFilePath(), section, L"SADatI");
    // The key holds a bare file name, so prefixing the driver folder must give the fixture's own
    // path.
    EXPECT_EQ(fixture.InstallScriptPath(), fixture.DriverDir() + L"\\" + script);
    EXPECT_TRUE(Exists(fixture.InstallScriptPath()));
#ifdef _WIN64
    // Only the key for the build's bitness is checked; the other line is dropped by its empty
    // field.
    const std::wstring library = Profile(fixture.DataFilePath(), section, L"TVAUDF0164");
#else
    const std::wstring library = Profile(fixture.DataFilePath(), section, L"TVAUDF01");
#endif
    EXPECT_EQ(fixture.RegModulePath(), fixture.DriverDir() + L"\\" + library);
    EXPECT_TRUE(Exists(fixture.RegModulePath()));
    EXPECT_EQ(L"09,01", Profile(fixture.ModelFilePath(), L"Language", L"ENU"));
    EXPECT_FALSE(Profile(fixture.ModelFilePath(), fixture.ModelId().c_str(), L"PrnDll").empty());

    ASSERT_TRUE(fixture.Remove());
    // Presetting the last error makes the check below see the value set by the failing open, not a
    // leftover.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr));
    // This error shows the printer is really gone, not merely unreachable.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
    for (const std::wstring& file :
         {fixture.DataFilePath(), fixture.InstallScriptPath(), fixture.ModelFilePath(), fixture.RegModulePath()})
        EXPECT_FALSE(Exists(file)) << Narrow(file);
}

TEST(DriverFixture, ExtraLinesAndEmptyFieldsShapeTheFiles)
{
    DriverFixtureOptions options;
    options.regModuleDefaultName = true;
    // No library is copied and the default name empties both library fields, so both keys must be
    // absent below.
    options.regModule = RegModuleKind::None;
    options.driverDataExtra = "ProgressMeterI=prog.dll";
    options.installExtra = "REGENTER=DRV,\"DepExe\",\"order.exe\"";
    CDriverFixture fixture(L"FixtureExtra", options);
    ASSERT_TRUE(fixture.Install()) << fixture.Error();

    const wchar_t* section = L"User Mode Printer Driver Information";
    EXPECT_EQ(L"prog.dll", Profile(fixture.DataFilePath(), section, L"ProgressMeterI"));
    // The library keys are left out: the driver relies on the default name.
    EXPECT_EQ(L"", Profile(fixture.DataFilePath(), section, L"TVAUDF0164"));
    EXPECT_EQ(L"", Profile(fixture.DataFilePath(), section, L"TVAUDF01"));
    // Confirms the variant-named library file was not created in default-name mode.
    EXPECT_FALSE(Exists(fixture.DriverDir() + L"\\IKWTFixtureExtra.DLL"));

    std::ifstream in(fixture.InstallScriptPath().c_str(), std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The extra line must fall between the [Install] header and the next section, i.e. inside
    // [Install].
    const size_t install = script.find("[Install]");
    const size_t extra = script.find("REGENTER=DRV,\"DepExe\",\"order.exe\"");
    const size_t next = script.find("[Strings]");
    ASSERT_NE(std::string::npos, extra);
    EXPECT_LT(install, extra);
    EXPECT_LT(extra, next);
    // The template builds the registry path from the expanded driver name.
    EXPECT_NE(std::string::npos, script.find("Driver\\IKW Test FixtureExtra\""));
}

TEST(DriverFixture, FurtherFilesAndNoInstallScript)
{
    DriverFixtureOptions options;
    options.installScript = false;
    CDriverFixture fixture(L"FixtureFiles", options);
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    // With installScript false the line naming the script is dropped, so the key reads empty.
    EXPECT_EQ(L"", Profile(fixture.DataFilePath(), L"User Mode Printer Driver Information", L"SADatI"));
    const std::wstring resources = fixture.AddDriverFile(L"R.DLL", "MZ");
    EXPECT_EQ(fixture.DriverDir() + L"\\IKWTFixtureFilesR.DLL", resources);
    EXPECT_TRUE(Exists(resources));
    ASSERT_TRUE(fixture.Remove());
    // Files added through AddDriverFile are deleted by Remove as well.
    EXPECT_FALSE(Exists(resources));
}

TEST(DriverFixture, InstalledScriptAndModelDataCanBeRewritten)
{
    CDriverFixture fixture(L"FixtureRewrite");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    ASSERT_TRUE(fixture.WriteInstallScript("[Install]\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\@DRIVER@\"\n"));
    ASSERT_TRUE(fixture.WriteModelData("[@MODEL_ID@]\nPrnDll=@RES_DLL@\n"));
    std::ifstream in(fixture.InstallScriptPath().c_str(), std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The written file has CRLF line ends though the input used "\n", since Expand rewrites every
    // line end.
    EXPECT_EQ("[Install]\r\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\IKW Test FixtureRewrite\"\r\n", script);
    // The section header "[@MODEL_ID@]" was expanded to the default model id.
    EXPECT_EQ(L"IKWTFixtureRewriteR.DLL", Profile(fixture.ModelFilePath(), L"IKWTEST", L"PrnDll"));
}

TEST(DriverFixture, InstallReplacesLeftoversOfAnEarlierRun)
{
    CDriverFixture first(L"FixtureAgain");
    ASSERT_TRUE(first.Install()) << first.Error();
    ASSERT_FALSE(first.InstallPrinter(L"P").empty()) << first.Error();
    // A second fixture of the same variant, as after a crashed run.
    CDriverFixture second(L"FixtureAgain");
    // RemoveLeftovers deletes the first fixture's printer and driver before adding the same names
    // again.
    ASSERT_TRUE(second.Install()) << second.Error();
    // Destructors run in reverse order, so the second fixture cleans up first; the first one's
    // Remove then finds its printer and driver gone, and the destructor ignores the result.
    EXPECT_FALSE(second.InstallPrinter(L"P").empty()) << second.Error();
}

TEST(DriverFixture, RefusesVariantNamesThatAreNotPlain)
{
    CDriverFixture fixture(L"..\\Bad");
    // The check fails before RemoveLeftovers, so nothing is deleted or written.
    EXPECT_FALSE(fixture.Install());
    EXPECT_NE(std::string::npos, fixture.Error().find("letters and digits"));
}

} // namespace
