// Settings readers over the simulated driver: driver values from its install
// script, paths in its install folder and names from its model data file.
#include "SettingsReaders.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>

namespace {

// Every script starts with this; DRV and PRF in later REGENTER lines refer to the two REGPATH
// lines here, and ModelID is set to the fixture's model.
const char kScriptHead[] = "[Install]\n"
                           "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\n"
                           "REGPATH=PRF,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Profile\"\n"
                           "REGENTER=DRV,\"ModelID\",\"@MODEL_ID@\"\n";
// InstallPath as the bare driver folder, which the path readers below build on.
const char kInstallPathLine[] = "REGENTER=DRV,\"InstallPath\",DRIVERDIR\n";
// Profile as the model data file in the driver folder.
const char kProfileLine[] = "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\@MODEL_FILE@\"\n";

// Hooked in SetUp, so any choice by language follows an English user.
LANGID WINAPI EnglishUser()
{
    return 0x0409;
}

class SettingsReadersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_variant = L"Set" + std::wstring(test.begin(), test.end());
        m_fixture.reset(new CDriverFixture(m_variant));
        ASSERT_TRUE(m_fixture->Install()) << m_fixture->Error();
        // Each test also gets a printer on the driver, so readers can be reached by printer name
        // as well as by driver.
        m_printer = m_fixture->InstallPrinter(L"P");
        ASSERT_FALSE(m_printer.empty()) << m_fixture->Error();
        SystemCalls().pfnGetUserDefaultLangID = EnglishUser;
        // Tests change the current folder to show relative paths are ignored; TearDown puts it
        // back.
        GetCurrentDirectoryW(MAX_PATH, m_savedFolder);
    }
    void TearDown() override
    {
        // Restored first so the folder removed below is not the current one; RemoveDirectoryW
        // removes only an empty folder.
        SetCurrentDirectoryW(m_savedFolder);
        RestoreSystemCalls();
        if (!m_folder.empty())
            RemoveDirectoryW(m_folder.c_str());
    }

    void WriteScript(const std::string& lines)
    {
        ASSERT_TRUE(m_fixture->WriteInstallScript(kScriptHead + lines)) << m_fixture->Error();
    }
    LPCWSTR Driver() const { return m_fixture->DriverName().c_str(); }
    LPCWSTR Model() const { return m_fixture->ModelId().c_str(); }
    LPCWSTR Printer() const { return m_printer.c_str(); }
    std::wstring Dir() const { return m_fixture->DriverDir() + L"\\"; }
    // "IKWT<variant>" + suffix, the name AddDriverFile gives.
    std::string FileName(const char* suffix) const { return "IKWT" + Narrow(m_variant) + suffix; }
    // Widening char by char suits the ASCII names built here.
    std::wstring WideFileName(const char* suffix) const
    {
        const std::string name = FileName(suffix);
        return std::wstring(name.begin(), name.end());
    }
    // A folder in the driver folder, removed after the test.
    std::wstring MakeFolder()
    {
        // Kept in m_folder so TearDown removes it; only one folder per test is tracked.
        m_folder = Dir() + WideFileName("SUB");
        CreateDirectoryW(m_folder.c_str(), nullptr);
        return m_folder;
    }

    std::wstring m_variant;
    std::unique_ptr<CDriverFixture> m_fixture;
    std::wstring m_printer;
    std::wstring m_folder;
    WCHAR m_savedFolder[MAX_PATH] = {};
};

TEST_F(SettingsReadersTest, DriverValues)
{
    const std::wstring printer = m_printer;
    const std::wstring driver = m_fixture->DriverName();
    struct Case
    {
        const char* name;
        LPCWSTR value;
        LPCWSTR driver;
        LPCWSTR model;
        LPCWSTR printer;
        int size;
        int result;
        const wchar_t* text;
    };
    // An empty printer falls back to the driver; the model ID may be any text but not null; a
    // numeric value is no text. "IKWICON.EXE" has 11 characters, so size 12 with its terminator
    // succeeds and 11 fails.
    const Case cases[] = {
        {"by driver", L"T_SICN", driver.c_str(), L"IKWTEST", nullptr, kPathChars, 1, L"IKWICON.EXE"},
        {"by printer", L"T_SICN", driver.c_str(), L"IKWTEST", printer.c_str(), kPathChars, 1, L"IKWICON.EXE"},
        {"empty printer: by driver", L"T_SRUN", driver.c_str(), L"IKWTEST", L"", kPathChars, 1, L"IKWVIEW.EXE"},
        {"model ID takes no part", L"T_SICN", driver.c_str(), L"OTHER", nullptr, kPathChars, 1, L"IKWICON.EXE"},
        {"unknown printer", L"T_SICN", driver.c_str(), L"IKWTEST", L"IKW Test no such printer", kPathChars, 0, L""},
        {"number", L"QBAPI_VERSION", driver.c_str(), L"IKWTEST", nullptr, kPathChars, 0, L""},
        {"missing", L"NoSuchValue", driver.c_str(), L"IKWTEST", nullptr, kPathChars, 0, L""},
        {"empty driver", L"T_SICN", L"", L"IKWTEST", printer.c_str(), kPathChars, 0, L""},
        {"no model ID", L"T_SICN", driver.c_str(), nullptr, printer.c_str(), kPathChars, 0, L""},
        {"empty value name", L"", driver.c_str(), L"IKWTEST", nullptr, kPathChars, 0, L""},
        {"exactly fits", L"T_SICN", driver.c_str(), L"IKWTEST", nullptr, 12, 1, L"IKWICON.EXE"},
        {"one character short", L"T_SICN", driver.c_str(), L"IKWTEST", nullptr, 11, 0, L""},
    };
    for (const Case& c : cases) {
        // Preset so each failing case also shows the reader clears the buffer.
        WCHAR out[kPathChars] = L"left over";
        EXPECT_EQ(c.result, GetDriverValue(out, c.size, c.value, c.driver, c.model, c.printer)) << c.name;
        EXPECT_STREQ(c.text, out) << c.name;
    }
}

TEST_F(SettingsReadersTest, InstallFolder)
{
    // The folder exists, so its path comes back with a trailing backslash, like the driver folder.
    const std::wstring sub = MakeFolder() + L"\\";
    const std::string subName = FileName("SUB");
    struct Case
    {
        const char* name;
        std::string line;
        std::wstring expected;
    };
    // A value counts only when it names an existing folder by full path; a file, a wildcard or a
    // missing folder gives 0 and an empty buffer, and a trailing backslash is not doubled.
    const Case cases[] = {
        {"driver folder", kInstallPathLine, Dir()},
        {"with a trailing backslash", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\\"", Dir()},
        {"sub folder", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\" + subName + "\"", sub},
        {"sub folder with a backslash", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\" + subName + "\\\"", sub},
        {"missing folder", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\missing\"", L""},
        {"a file", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\@MODEL_FILE@\"", L""},
        {"wildcard", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\IKWT*\"", L""},
        // The folder exists in the current folder, but libraries are never
        // looked for there.
        {"relative folder", "REGENTER=DRV,\"InstallPath\",\"" + subName + "\"", L""},
        {"no value", "", L""},
    };
    // Makes the relative case findable from the current folder, so its empty result shows the
    // current folder is not searched.
    ASSERT_TRUE(SetCurrentDirectoryW(m_fixture->DriverDir().c_str()));
    for (const Case& c : cases) {
        WriteScript(c.line + "\n");
        // Each case is read both by driver alone and by printer.
        for (LPCWSTR printer : {static_cast<LPCWSTR>(nullptr), Printer()}) {
            WCHAR out[kPathChars] = L"left over";
            EXPECT_EQ(c.expected.empty() ? 0 : 1, GetInstallPath(out, kPathChars, Driver(), Model(), printer))
                << c.name;
            EXPECT_EQ(c.expected, out) << c.name;
        }
    }
    WriteScript(kInstallPathLine);
    // Dir() includes its trailing backslash; for a folder path of 20 characters, size 21 holds it
    // with its terminator while 20 fails and clears the buffer.
    const int length = static_cast<int>(Dir().size());
    WCHAR out[kPathChars] = L"left over";
    EXPECT_EQ(1, GetInstallPath(out, length + 1, Driver(), Model(), nullptr));
    EXPECT_EQ(0, GetInstallPath(out, length, Driver(), Model(), nullptr));
    EXPECT_STREQ(L"", out);
}

TEST_F(SettingsReadersTest, DriverFileWithDefault)
{
    // A file "IKWT<variant>P.EXE" in the driver folder; its full path is returned.
    const std::wstring program = m_fixture->AddDriverFile(L"P.EXE", "MZ");
    const std::string programName = FileName("P.EXE");
    struct Case
    {
        const char* name;
        std::string lines;
        const wchar_t* defaultName;
        std::wstring expected;
    };
    const std::wstring defaultName = WideFileName("P.EXE");
    // A value naming an existing file wins; otherwise the default name is looked for in the
    // install folder; without an install folder even the default gives nothing.
    const Case cases[] = {
        {"value names the file", kInstallPathLine + ("REGENTER=DRV,\"Prog\",DRIVERDIR+\"\\" + programName + "\""),
         L"none.exe", program},
        {"value names a missing file: default",
         kInstallPathLine + std::string("REGENTER=DRV,\"Prog\",DRIVERDIR+\"\\x.exe\""), defaultName.c_str(), program},
        {"no value: default", kInstallPathLine, defaultName.c_str(), program},
        {"default missing", kInstallPathLine, L"none.exe", L""},
        {"no default", kInstallPathLine, nullptr, L""},
        {"default without install folder", "", defaultName.c_str(), L""},
        // The file is in the current folder; a relative value never names it.
        {"relative value", kInstallPathLine + ("REGENTER=DRV,\"Prog\",\"" + programName + "\""), L"none.exe", L""},
    };
    // As in InstallFolder, so the relative case would be found in the current folder if that were
    // searched.
    ASSERT_TRUE(SetCurrentDirectoryW(m_fixture->DriverDir().c_str()));
    for (const Case& c : cases) {
        WriteScript(c.lines + "\n");
        WCHAR out[kPathChars] = L"left over";
        EXPECT_EQ(c.expected.empty() ? 0 : 1,
                  GetDriverFilePath(out, kPathChars, L"Prog", c.defaultName, Driver(), Model(), Printer()))
            << c.name;
        EXPECT_EQ(c.expected, out) << c.name;
    }
}

TEST_F(SettingsReadersTest, ModelDataFile)
{
    const std::wstring model = m_fixture->ModelFilePath();
    struct Case
    {
        const char* name;
        std::string lines;
        LPCWSTR modelId;
        std::wstring expected;
    };
    // The DRV Profile value is used first; when it or its file is missing, the PRF key named after
    // the model ID is used even if that file does not exist; another model's key or an empty model
    // ID gives nothing.
    const Case cases[] = {
        {"Profile value", kProfileLine, Model(), model},
        {"Profile key when the value is missing", "REGENTER=PRF,\"@MODEL_ID@\",DRIVERDIR+\"\\@MODEL_FILE@\"", Model(),
         model},
        // The Profile key's file need not exist.
        {"Profile key when the value's file is missing",
         "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\none.ini\"\nREGENTER=PRF,\"@MODEL_ID@\",DRIVERDIR+\"\\none2.ini\"",
         Model(), Dir() + L"none2.ini"},
        {"Profile key of another model", "REGENTER=PRF,\"OTHER\",DRIVERDIR+\"\\@MODEL_FILE@\"", Model(), L""},
        {"nothing", "", Model(), L""},
        {"no model ID", kProfileLine, L"", L""},
    };
    for (const Case& c : cases) {
        WriteScript(c.lines + "\n");
        WCHAR out[kPathChars] = L"left over";
        EXPECT_EQ(c.expected.empty() ? 0 : 1, GetProfilePath(out, kPathChars, Driver(), c.modelId, Printer()))
            << c.name;
        EXPECT_EQ(c.expected, out) << c.name;
        // Same result with and without a printer.
        EXPECT_EQ(c.expected.empty() ? 0 : 1, GetProfilePath(out, kPathChars, Driver(), c.modelId, nullptr)) << c.name;
        EXPECT_EQ(c.expected, out) << c.name;
    }
}

TEST_F(SettingsReadersTest, LibrariesInTheInstallFolder)
{
    // R.DLL must exist for GetResDllPath to succeed below.
    m_fixture->AddDriverFile(L"R.DLL", "MZ");
#ifdef _WIN64
    const wchar_t printerLibrary[] = L"ikwmon64.dll";
#else
    const wchar_t printerLibrary[] = L"ikwmon32.dll";
#endif
    WCHAR out[kPathChars];
    ASSERT_EQ(1, GetPrnDllPath(out, Driver(), Model(), Printer()));
    EXPECT_EQ(Dir() + printerLibrary, out);
    ASSERT_EQ(1, GetBmpDllPath(out, Driver(), Model(), Printer()));
    EXPECT_EQ(Dir() + WideFileName("B.DLL"), out);
    ASSERT_EQ(1, GetResDllPath(out, Driver(), Model(), nullptr));
    EXPECT_EQ(Dir() + WideFileName("R.DLL"), out);
    ASSERT_EQ(1, GetServiceProgramPath(out, Driver(), Model(), Printer()));
    EXPECT_EQ(Dir() + L"IKWSHARE.EXE", out);

    // Without a readable install folder there is no library path at all,
    // never a bare file name.
    WriteScript(kProfileLine);
    for (auto reader : {GetPrnDllPath, GetBmpDllPath, GetResDllPath, GetServiceProgramPath}) {
        lstrcpyW(out, L"left over");
        EXPECT_EQ(0, reader(out, Driver(), Model(), Printer()));
        EXPECT_STREQ(L"", out);
    }
    // Without a model data file neither.
    WriteScript(kInstallPathLine);
    for (auto reader : {GetPrnDllPath, GetBmpDllPath, GetResDllPath}) {
        lstrcpyW(out, L"left over");
        EXPECT_EQ(0, reader(out, Driver(), Model(), Printer()));
        EXPECT_STREQ(L"", out);
    }
}

TEST_F(SettingsReadersTest, LibraryNamesOfTheModelData)
{
    // Characters left for the name after the folder and the terminator; if kPathChars were 260
    // with a 40-character folder, that would be 219.
    const int room = kPathChars - 1 - static_cast<int>(Dir().size());
    struct Case
    {
        const char* name;
        std::string section;
        std::wstring expected;
    };
    // The value is joined to the driver folder and must fit with it; a value that alone fills the
    // buffer or an empty value gives 0, as does a section without PrnDll.
    const Case cases[] = {
        {"plain", "PrnDll=p.dll\n", Dir() + L"p.dll"},
        {"path just fits", "PrnDll=" + std::string(room, 'p') + "\n", Dir() + std::wstring(room, L'p')},
        {"path one too long", "PrnDll=" + std::string(room + 1, 'p') + "\n", L""},
        {"value fills the buffer", "PrnDll=" + std::string(kPathChars - 1, 'p') + "\n", L""},
        {"empty value", "PrnDll=\n", L""},
        {"no value", "BmpDll=b.dll\n", L""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_fixture->WriteModelData("[@MODEL_ID@]\n" + c.section)) << m_fixture->Error();
        WCHAR out[kPathChars] = L"left over";
        EXPECT_EQ(c.expected.empty() ? 0 : 1, GetPrnDllPath(out, Driver(), Model(), Printer())) << c.name;
        EXPECT_EQ(c.expected, out) << c.name;
    }
    // Only the model's own section is read; another model's PrnDll gives 0.
    ASSERT_TRUE(m_fixture->WriteModelData("[OTHER]\nPrnDll=p.dll\n"));
    WCHAR out[kPathChars];
    EXPECT_EQ(0, GetPrnDllPath(out, Driver(), Model(), Printer()));
}

TEST_F(SettingsReadersTest, ResourceLibraryOfTheLanguageSection)
{
    // Both entries name files not yet present, so the first read finds none.
    ASSERT_TRUE(m_fixture->WriteModelData("[Language]\nENU=09,01\nJPN=11,01\n[ENU]\nResDll=" + FileName("E.DLL") +
                                          "\n[JPN]\nResDll=" + FileName("J.DLL") + "\n"));
    WCHAR out[kPathChars] = L"left over";
    EXPECT_EQ(0, GetResDllPath(out, Driver(), Model(), Printer()));
    EXPECT_STREQ(L"", out);
    // With only the Japanese file present it is used, though the user is English.
    m_fixture->AddDriverFile(L"J.DLL", "MZ");
    EXPECT_EQ(1, GetResDllPath(out, Driver(), Model(), Printer()));
    EXPECT_EQ(Dir() + WideFileName("J.DLL"), out);
    // Once the English file exists it is preferred, following the English user set in SetUp.
    m_fixture->AddDriverFile(L"E.DLL", "MZ");
    EXPECT_EQ(1, GetResDllPath(out, Driver(), Model(), Printer()));
    EXPECT_EQ(Dir() + WideFileName("E.DLL"), out);
}

TEST_F(SettingsReadersTest, ServiceProgram)
{
    // IKWSRV_NAME names the program in the install folder; an empty value falls back to
    // IKWSHARE.EXE.
    WriteScript(kInstallPathLine + std::string("REGENTER=DRV,\"IKWSRV_NAME\",\"SVC.EXE\"\n"));
    WCHAR out[kPathChars];
    ASSERT_EQ(1, GetServiceProgramPath(out, Driver(), Model(), nullptr));
    EXPECT_EQ(Dir() + L"SVC.EXE", out);
    WriteScript(kInstallPathLine + std::string("REGENTER=DRV,\"IKWSRV_NAME\",\"\"\n"));
    ASSERT_EQ(1, GetServiceProgramPath(out, Driver(), Model(), Printer()));
    EXPECT_EQ(Dir() + L"IKWSHARE.EXE", out);
}

TEST_F(SettingsReadersTest, CommunicationLibraryVersion)
{
    struct Case
    {
        const char* name;
        std::string line;
        DWORD expected;
    };
    // Only a number in the script counts; text, -1 or a missing value gives 0.
    const Case cases[] = {
        {"number", "REGENTER=DRV,\"QBAPI_VERSION\",0x200", 0x200},
        {"zero", "REGENTER=DRV,\"QBAPI_VERSION\",0", 0},
        {"missing", "", 0},
        {"text", "REGENTER=DRV,\"QBAPI_VERSION\",\"512\"", 0},
        {"minus one", "REGENTER=DRV,\"QBAPI_VERSION\",-1", 0},
    };
    for (const Case& c : cases) {
        WriteScript(c.line + "\n");
        // The driver is found by name, or through the printer when the driver is null or empty.
        EXPECT_EQ(c.expected, GetQbApiVersion(Driver(), nullptr)) << c.name;
        EXPECT_EQ(c.expected, GetQbApiVersion(nullptr, Printer())) << c.name;
        EXPECT_EQ(c.expected, GetQbApiVersion(L"", Printer())) << c.name;
        EXPECT_EQ(c.expected, GetQbApiVersion(Driver(), Printer())) << c.name;
    }
    WriteScript("REGENTER=DRV,\"QBAPI_VERSION\",0x200\n");
    // An unknown printer, an unknown driver or neither gives 0.
    EXPECT_EQ(0u, GetQbApiVersion(nullptr, L"IKW Test no such printer"));
    EXPECT_EQ(0u, GetQbApiVersion(nullptr, nullptr));
    EXPECT_EQ(0u, GetQbApiVersion(L"IKW Test no such driver", nullptr));
}

TEST_F(SettingsReadersTest, ModelIdOfTheDriver)
{
    // kScriptHead holds "ModelID".
    WriteScript("");
    struct Case
    {
        const char* name;
        LPCWSTR printer;
        LPCWSTR driver;
        int result;
        std::wstring model;
    };
    // A printer leads to its driver, so the driver name may then be null or empty; without a
    // printer the driver is used; unknown names or nothing at all give 0 and an empty buffer.
    const Case cases[] = {
        {"by printer", Printer(), Driver(), 1, m_fixture->ModelId()},
        {"by printer, driver taken from it", Printer(), nullptr, 1, m_fixture->ModelId()},
        {"by printer, empty driver", Printer(), L"", 1, m_fixture->ModelId()},
        {"by driver", nullptr, Driver(), 1, m_fixture->ModelId()},
        {"by driver, empty printer", L"", Driver(), 1, m_fixture->ModelId()},
        {"no such printer", L"IKW Test no such printer", nullptr, 0, L""},
        {"no such driver", nullptr, L"IKW Test no such driver", 0, L""},
        {"nothing given", nullptr, nullptr, 0, L""},
    };
    for (const Case& c : cases) {
        WCHAR out[kPathChars] = L"left over";
        EXPECT_EQ(c.result, GetDriverModelId(c.printer, c.driver, out)) << c.name;
        EXPECT_EQ(c.model, out) << c.name;
    }
    WCHAR out[kPathChars] = L"left over";
    std::string script = kScriptHead;
    // Erases from the ModelID line to the end; as it is the last line of kScriptHead, only the
    // [Install] header and the two REGPATH lines remain.
    script.replace(script.find("REGENTER=DRV,\"ModelID\""), std::string::npos, "");
    ASSERT_TRUE(m_fixture->WriteInstallScript(script)) << m_fixture->Error();
    EXPECT_EQ(0, GetDriverModelId(Printer(), nullptr, out)) << "no value";
    EXPECT_STREQ(L"", out);
}

} // namespace
