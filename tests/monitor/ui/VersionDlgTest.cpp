// The version dialog: the communication library's line by its rules as one
// table, product versions read from the version resources of real files
// (the package's own library and the stand-ins), and the dialog live on a
// simulated driver with the lines it hides.
#include "VersionDlg.h"
#include "DriverSuite.h"
#include "FileVersion.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

#ifdef _WIN64
// The package's own library in the build's bitness; the dialog's library line shows its version.
const wchar_t kOwnLibrary[] = L"ikwmon64.dll";
#else
const wchar_t kOwnLibrary[] = L"ikwmon32.dll";
#endif

// One rule case: the driver's QBAPI_VERSION, the library's file name, SKeeperType, whether a
// network module is named, the four QBAPIInfo values, and the expected visibility, flag and text.
struct RuleCase
{
    const char* name;
    DWORD version;
    const wchar_t* file;
    DWORD keeperType;
    bool addNetworkName;
    const wchar_t* qbapiVersion;
    const wchar_t* versionValue;
    const wchar_t* qbapi4Version;
    const wchar_t* qbapi2Version;
    bool shown;
    int showWithoutVersion;
    const wchar_t* text; // empty: the line is hidden
};

TEST(VersionRules, CommunicationLibraryLine)
{
    // Read across the table: a version of 0 takes the generation from the file name, even inside a
    // folder path (qbapi3 is hidden, QBAPI2 counts as 2, qbapi4 as 4, any other name as base), and
    // 0x200 counts as 4. Generation 2, and generation 4 with an agent, join their own value and
    // the base with " / " only beside a network module, so 2.51 and 1.4 give "Ver. 2.51 / 1.4".
    // The flag is 0 for hidden lines and for generation 4 with an agent.
    const RuleCase cases[] = {
        {"generation 3 is never shown", 3, L"QBAPI.DLL", 0, true, L"1.4", L"", L"4.2", L"2.5", false, 0, L""},
        {"no version, QBAPI3.DLL", 0, L"qbapi3.dll", 0, true, L"1.4", L"", L"", L"", false, 0, L""},
        {"generation 1: base version", 1, L"QBAPI.DLL", 0, false, L"1.4", L"", L"4.2", L"2.5", true, 1, L"Ver. 1.4"},
        {"generation 1 without base: nothing to show", 1, L"QBAPI.DLL", 0, false, L"", L"", L"4.2", L"2.5", true, 1,
         L""},
        {"QBAPIVersion before Version", 1, L"QBAPI.DLL", 0, false, L"1.5", L"1.4", L"", L"", true, 1, L"Ver. 1.5"},
        {"Version when QBAPIVersion is missing", 1, L"QBAPI.DLL", 0, false, L"", L"1.4", L"", L"", true, 1,
         L"Ver. 1.4"},
        {"generation 2 beside a network module", 2, L"QBAPI.DLL", 0, true, L"1.4", L"", L"", L"2.51", true, 1,
         L"Ver. 2.51 / 1.4"},
        {"generation 2 alone", 2, L"QBAPI.DLL", 0, false, L"1.4", L"", L"", L"2.51", true, 1, L"Ver. 2.51"},
        {"generation 2 without its value, network module", 2, L"QBAPI.DLL", 0, true, L"1.4", L"", L"", L"", true, 1,
         L"Ver. 1.4"},
        {"generation 2 without its value, alone", 2, L"QBAPI.DLL", 0, false, L"1.4", L"", L"", L"", true, 1, L""},
        {"no version, QBAPI2.DLL is generation 2", 0, L"C:\\drv\\QBAPI2.DLL", 0, false, L"1.4", L"", L"", L"2.51", true,
         1, L"Ver. 2.51"},
        {"no version, another file: base", 0, L"QBAPI.DLL", 0, false, L"1.4", L"", L"4.2", L"2.51", true, 1,
         L"Ver. 1.4"},
        {"generation 4 without agent", 4, L"QBAPI.DLL", 0, false, L"", L"", L"4.2", L"", true, 1, L"Ver. 4.2"},
        {"generation 4 with agent, no network module: hidden", 4, L"QBAPI.DLL", 1, false, L"1.4", L"", L"4.2", L"",
         false, 0, L""},
        {"generation 4 with agent and network module", 4, L"QBAPI.DLL", 1, true, L"1.4", L"", L"4.2", L"", true, 0,
         L"Ver. 4.2 / 1.4"},
        {"generation 4 with agent, no base version: hidden", 4, L"QBAPI.DLL", 1, true, L"", L"", L"4.2", L"", true, 0,
         L""},
        {"no version, qbapi4.dll in a folder", 0, L"C:\\drv\\qbapi4.dll", 0, false, L"", L"", L"4.2", L"", true, 1,
         L"Ver. 4.2"},
        {"a driver's 0x200 counts as generation 4", 0x200, L"QBAPI.DLL", 0, false, L"", L"", L"4.2", L"", true, 1,
         L"Ver. 4.2"},
        {"QBAPIInfo missing altogether", 2, L"QBAPI.DLL", 0, true, L"", L"", L"", L"", true, 1, L""},
    };
    for (const RuleCase& c : cases) {
        // Preset to -1, so each case proves the flag is written.
        int flag = -1;
        EXPECT_EQ(c.shown, CVersionDlg::IsQbApiVersionShown(c.version, c.file, c.keeperType, c.addNetworkName, &flag))
            << c.name;
        EXPECT_EQ(c.showWithoutVersion, flag) << c.name;
        QbApiVersionFacts facts;
        facts.version = c.version;
        facts.fileName = c.file;
        facts.keeperType = c.keeperType;
        facts.addNetworkName = c.addNetworkName;
        facts.qbapiVersion = c.qbapiVersion;
        facts.versionValue = c.versionValue;
        facts.qbapi4Version = c.qbapi4Version;
        facts.qbapi2Version = c.qbapi2Version;
        EXPECT_STREQ(c.text, CVersionDlg::ComposeQbApiVersionText(facts)) << c.name;
    }
}

TEST(FileProductVersion, ReadsTheVersionResourceOfRealFiles)
{
    struct FileCase
    {
        const wchar_t* file;
        int result;
        const wchar_t* version;
    };
    const FileCase cases[] = {
        {kOwnLibrary, 1, L"3.10.0.0"},        {L"QBAPI.DLL", 1, L"4.0.2.17"},
        {L"qbapi_noenv.dll", 1, L"4.0.2.17"}, {L"qbsimcall.exe", 1, L"4.0.2.18"},
        {L"pmservice.exe", 1, L"2.2.1.5"},    {L"IKWRES_ENU.DLL", 1, L"1.0.0.3"},
        {L"IKWBMP.DLL", 1, L"1.0.0.3"},       {L"tvset64.dll", 1, L"6.0.1.2"},
        {L"VersionDlgTest.exe", 0, L""}, // test programs carry none
        {L"no-such-file.dll", 0, L""},
    };
    for (const FileCase& c : cases) {
        // Preset so that a failing read is seen to clear the string.
        CWideString version = L"old";
        EXPECT_EQ(c.result, GetFileProductVersion((ProgramFolder() + L"\\" + c.file).c_str(), version))
            << Narrow(c.file);
        EXPECT_STREQ(c.version, version) << Narrow(c.file);
    }
    CWideString version;
    // A null or empty path fails as well.
    EXPECT_EQ(0, GetFileProductVersion(nullptr, version));
    EXPECT_EQ(0, GetFileProductVersion(L"", version));
}

// A simulated driver whose install script names the viewer, the receiver and
// the communication library per case, and the machine's QBAPIInfo values.
struct VersionDlgTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"VersionDlg"; }
    // TVWVER=1.20 goes into the model's section, and the dialog shows it as "Ver. 1.20".
    static DriverFixtureOptions Options()
    {
        DriverFixtureOptions options;
        options.modelExtra = "TVWVER=1.20\r\n";
        return options;
    }
};

class VersionDlgTest : public CDriverSuite<VersionDlgTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        // Without an installed printer nothing more is set up; SetUp then fails each test with the
        // fixture's error.
        if (s_printer.empty())
            return;
        const std::wstring dir = ProgramFolder() + L"\\";
        s_fixture->AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL");
        s_fixture->AddProgramFile(L"V.EXE", L"qbsimcall.exe");
        s_fixture->AddProgramFile(L"C.EXE", L"pmservice.exe");
        // The communication libraries in a folder of their own: QBAPI.DLL
        // must not be put where other drivers' tests look for it.
        s_libraryDir = s_fixture->DriverDir() + L"\\IKWTVersionDlgQ";
        CreateDirectoryW(s_libraryDir.c_str(), nullptr);
        // Loaded as a real module so that SetUp can hand it to the dialog as g_hOwnModule.
        s_own = LoadLibraryW((dir + kOwnLibrary).c_str());
    }
    static void TearDownTestSuite()
    {
        // Removes whichever libraries the tests copied, then the folder, which can only be removed
        // once it is empty.
        for (const wchar_t* file : {L"QBAPI.DLL", L"QBAPI3.DLL"})
            DeleteFileW((s_libraryDir + L"\\" + file).c_str());
        RemoveDirectoryW(s_libraryDir.c_str());
        CDriverSuite::TearDownTestSuite();
        if (s_own)
            FreeLibrary(s_own);
        // Leaves no QBAPIInfo values behind for later suites.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Torva\\QBAPIInfo");
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_NE(nullptr, s_own);
        ASSERT_TRUE(m_modules.Loaded());
        // The dialog's library line reads g_hOwnModule; the previous handle is kept so TearDown
        // restores it.
        m_previousOwn = g_hOwnModule;
        g_hOwnModule = s_own;
        // The dialog's printer, driver and model come from the installed fixture.
        m_info.PrinterName = s_printer.c_str();
        m_info.DriverName = s_fixture->DriverName().c_str();
        m_info.ModelID = s_fixture->ModelId().c_str();
    }
    void TearDown() override { g_hOwnModule = m_previousOwn; }

    // The install script with the driver's QBAPI_VERSION and further lines.
    static void WriteScript(const std::string& version, const std::string& extra)
    {
        std::string text = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
        const std::string line = "REGENTER=DRV,\"QBAPI_VERSION\",0x200,WINNT";
        // The template's QBAPI_VERSION line (0x200 for WINNT) is replaced by the case's generation
        // for ALL, and the extra lines take the placeholder's place.
        text.replace(text.find(line), line.size(), "REGENTER=DRV,\"QBAPI_VERSION\"," + version + ",ALL");
        const std::string field = "@INSTALL_EXTRA@";
        text.replace(text.find(field), field.size(), extra);
        ASSERT_TRUE(s_fixture->WriteInstallScript(text));
    }
    // The model data file with these lines in the model's section.
    static void WriteModelExtra(const std::string& extra)
    {
        std::string text = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
        const std::string field = "@MODEL_EXTRA@";
        text.replace(text.find(field), field.size(), extra);
        ASSERT_TRUE(s_fixture->WriteModelData(text));
    }
    static void CopyLibrary(const wchar_t* standIn, const wchar_t* name)
    {
        // FALSE lets a later test overwrite a copy of the same name.
        ASSERT_TRUE(
            CopyFileW((ProgramFolder() + L"\\" + standIn).c_str(), (s_libraryDir + L"\\" + name).c_str(), FALSE));
    }
    static void SetInfo(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values)
    {
        // Deleted first so that values from an earlier test cannot leak into this test's rule.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Torva\\QBAPIInfo");
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Torva\\QBAPIInfo", 0, nullptr, 0,
                                                 KEY_SET_VALUE, nullptr, &key, nullptr));
        // The size is in bytes and includes the terminating null.
        for (const auto& value : values)
            RegSetValueExW(key, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second),
                           static_cast<DWORD>((wcslen(value.second) + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    static std::string Path(const std::wstring& path) { return Narrow(path); }

    DialogRun Run(const std::wstring& name, const std::function<void(CWindowProbe&)>& script)
    {
        // A fresh dialog for each run, built over the fixture's printer details.
        CVersionDlg dialog(m_info);
        return RunDialog(
            name, [&] { return dialog.DoModal(); }, script);
    }

    static std::wstring s_libraryDir;
    static HMODULE s_own;
    CStandInModules m_modules;
    CBaseInfo m_info;
    HMODULE m_previousOwn = nullptr;
};

std::wstring VersionDlgTest::s_libraryDir;
HMODULE VersionDlgTest::s_own = nullptr;

TEST_F(VersionDlgTest, ShowsTheVersionOfEveryPart)
{
    CopyLibrary(L"qbapi_noenv.dll", L"QBAPI.DLL");
    // Generation 2 with a network module named matches the rule table's "generation 2 beside a
    // network module" row, giving "Ver. 2.51 / 1.4".
    WriteScript("2", "REGENTER=DRV,\"T_SENV\",DRIVERDIR+\"\\IKWTVersionDlgV.EXE\"\r\n"
                     "REGENTER=DRV,\"T_SRCV\",DRIVERDIR+\"\\IKWTVersionDlgC.EXE\"\r\n"
                     "REGENTER=DRV,\"QBAPI32\",DRIVERDIR+\"\\IKWTVersionDlgQ\\QBAPI.DLL\"\r\n"
                     "REGENTER=DRV,\"ADDNETWORK_NAME\",\"IKWNET\"\r\n");
    SetInfo({{L"QBAPI2Version", L"2.51"}, {L"Version", L"1.4"}});
    const DialogRun run = Run(L"VersionDlg", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Ver. 1.20", probe.Text(IDC_VER_MODEL));
        // The viewer and receiver lines carry the versions of qbsimcall.exe and pmservice.exe from
        // the file table above.
        EXPECT_EQ(L"Ver. 4.0.2.18", probe.Text(IDC_VER_VIEWER));
        EXPECT_EQ(L"Ver. 3.10.0.0", probe.Text(IDC_VER_LIBRARY));
        EXPECT_EQ(L"Ver. 2.51 / 1.4", probe.Text(IDC_VER_QBAPI));
        EXPECT_TRUE(probe.IsVisible(IDC_VER_QBAPI) && probe.IsVisible(IDC_VER_QBAPI_LABEL));
        EXPECT_EQ(L"Ver. 2.2.1.5", probe.Text(IDC_VER_RECEIVER));
        EXPECT_TRUE(probe.IsVisible(IDC_VER_ENV_MARK) && probe.IsVisible(IDC_VER_ENV_TEXT))
            << "a library without QBGetEnvInfo shows the notice";
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // OK ends the dialog with 1.
    EXPECT_EQ(1, run.result);
    // The communication library must no longer be loaded once the dialog has closed.
    EXPECT_EQ(nullptr, GetModuleHandleW((s_libraryDir + L"\\QBAPI.DLL").c_str())) << "loaded for the test only";
}

TEST_F(VersionDlgTest, HidesWhatTheRulesHideAndKeepsMissingLines)
{
    CopyLibrary(L"QBAPI.DLL", L"QBAPI3.DLL");
    WriteScript("4", "REGENTER=DRV,\"QBAPI32\",DRIVERDIR+\"\\IKWTVersionDlgQ\\QBAPI3.DLL\"\r\n"
                     "REGENTER=DRV,\"SKeeperType\",1,ALL\r\n");
    SetInfo({{L"QBAPI4Version", L"4.2"}, {L"Version", L"1.4"}});
    // N/A makes the dialog keep the template's "Unknown" in the model line.
    WriteModelExtra("TVWVER=N/A\r\n");
    const DialogRun run = Run(L"VersionDlg_Hidden", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Unknown", probe.Text(IDC_VER_MODEL)) << "N/A leaves the template's text";
        EXPECT_EQ(L"Unknown", probe.Text(IDC_VER_VIEWER)) << "no viewer program";
        EXPECT_FALSE(probe.IsVisible(IDC_VER_QBAPI)) << "generation 4 with an agent and no network module";
        EXPECT_FALSE(probe.IsVisible(IDC_VER_QBAPI_LABEL));
        EXPECT_FALSE(probe.IsVisible(IDC_VER_RECEIVER)) << "QBAPI3.DLL has no receiver";
        EXPECT_FALSE(probe.IsVisible(IDC_VER_RECEIVER_LABEL));
        EXPECT_FALSE(probe.IsVisible(IDC_VER_ENV_MARK));
        EXPECT_FALSE(probe.IsVisible(IDC_VER_ENV_TEXT));
        probe.Screenshot();
        probe.Send(0, WM_CLOSE);
    });
    // Puts back the suite's model line, so later tests read 1.20 again.
    WriteModelExtra("TVWVER=1.20\r\n");
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(2, run.result) << "the close box ends with 2";
}

TEST_F(VersionDlgTest, ACommunicationLibraryWithTheEnvironmentExportShowsNoNotice)
{
    CopyLibrary(L"QBAPI.DLL", L"QBAPI.DLL");
    WriteScript("1", "REGENTER=DRV,\"QBAPI32\",DRIVERDIR+\"\\IKWTVersionDlgQ\\QBAPI.DLL\"\r\n");
    // Generation 1 with only QBAPIVersion set gives "Ver. 1.7".
    SetInfo({{L"QBAPIVersion", L"1.7"}});
    const DialogRun run = Run(L"VersionDlg_Env", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Ver. 1.7", probe.Text(IDC_VER_QBAPI));
        EXPECT_EQ(L"Unknown", probe.Text(IDC_VER_RECEIVER)) << "the receiver has no default file";
        // Here the receiver line stays visible with "Unknown", whereas with QBAPI3.DLL it is
        // hidden.
        EXPECT_TRUE(probe.IsVisible(IDC_VER_RECEIVER));
        EXPECT_FALSE(probe.IsVisible(IDC_VER_ENV_MARK));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(1, run.result);
}

} // namespace
