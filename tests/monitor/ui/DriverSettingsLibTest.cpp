// The driver-settings library binding: loaded only by full path from the
// install folder, usable only with all twelve functions, freed on
// destruction, none of its functions called; and the help-file look-up
// through the model data, the driver data file and the printer's driver.
#include "DriverSettingsLib.h"
#include "DriverFiles.h"
#include "DriverSuite.h"
#include "FrameworkTestSupport.h"
#include "QbTestDriver.h"
#include <gtest/gtest.h>
#include <string>

namespace {

const wchar_t kInstallFolder[] = L"IKWTDrvSetI"; // below the driver folder

struct DriverSettingsLibTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"DrvSet"; }
    static DriverFixtureOptions Options()
    {
        DriverFixtureOptions options;
        options.helpFile = true;
        options.driverDataExtra = "HelpKey=IKWHELP.CHM";
        return options;
    }
};

class DriverSettingsLibTest : public CDriverSuite<DriverSettingsLibTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        if (s_printer.empty())
            return;
        s_fixture->AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL");
        // The driver's support files in a folder of their own: the library
        // file name is the same for every driver.
        s_installDir = s_fixture->DriverDir() + L"\\" + kInstallFolder;
        CreateDirectoryW(s_installDir.c_str(), nullptr);
        WriteScript(true);
        s_log = ProgramFolder() + L"\\DriverSettingsLibTest.calls";
        DeleteFileW(s_log.c_str());
        SetEnvironmentVariableW(L"IKW_TVSET_LOG", s_log.c_str());
    }
    static void TearDownTestSuite()
    {
        DeleteFileW((s_installDir + L"\\" + CDriverSettingsLib::kLibraryName).c_str());
        RemoveDirectoryW(s_installDir.c_str());
        CDriverSuite::TearDownTestSuite();
        SetEnvironmentVariableW(L"IKW_TVSET_LOG", nullptr);
        DeleteFileW(s_log.c_str());
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        WriteScript(true);
    }

    // The install script with InstallPath at the private folder, or at a
    // folder that does not exist.
    static void WriteScript(bool folderExists)
    {
        std::string text = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
        const std::string line = "REGENTER=DRV,\"InstallPath\",DRIVERDIR";
        text.replace(text.find(line), line.size(),
                     folderExists ? line + "+\"\\" + Narrow(kInstallFolder) + "\""
                                  : std::string("REGENTER=DRV,\"InstallPath\",\"C:\\ikw-no-such-folder\""));
        ASSERT_TRUE(s_fixture->WriteInstallScript(text));
    }
    // The model data file with a line more in each language section.
    static void WriteModel(const std::string& languageLine)
    {
        std::string text = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
        const std::string key = "ResDll=@RES_DLL@";
        for (size_t at = text.find(key); at != std::string::npos && !languageLine.empty();
             at = text.find(key, at + key.size())) {
            text.insert(at, languageLine + "\r\n");
            at += languageLine.size() + 2;
        }
        ASSERT_TRUE(s_fixture->WriteModelData(text));
    }
    // Puts a stand-in build in the install folder as the library (null: none).
    static void PutLibrary(const wchar_t* standIn)
    {
        const std::wstring target = s_installDir + L"\\" + CDriverSettingsLib::kLibraryName;
        DeleteFileW(target.c_str());
        if (standIn) {
            ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\" + standIn).c_str(), target.c_str(), FALSE));
        }
    }
    static std::wstring LibraryPath() { return s_installDir + L"\\" + CDriverSettingsLib::kLibraryName; }
    CDriverSettingsLib* Make() const
    {
        return new CDriverSettingsLib(s_fixture->DriverName().c_str(), s_fixture->ModelId().c_str(), s_printer.c_str(),
                                      L"FILE:");
    }

    static std::wstring s_installDir;
    static std::wstring s_log;
};

std::wstring DriverSettingsLibTest::s_installDir;
std::wstring DriverSettingsLibTest::s_log;

TEST_F(DriverSettingsLibTest, BindsTheLibraryOfTheInstallFolder)
{
    struct BindCase
    {
        const char* name;
        const wchar_t* standIn; // put in the install folder; null: none
        bool folderExists;
        int usable;
        bool loaded;
    };
    const BindCase cases[] = {
        {"every function", CDriverSettingsLib::kLibraryName, true, 1, true},
        {"the last function missing", L"tvsetnoclose.dll", true, 0, true},
        {"no library", nullptr, true, 0, false},
        // The stand-in beside this program would be found by name alone.
        {"no install folder", CDriverSettingsLib::kLibraryName, false, 0, false},
    };
    for (const BindCase& c : cases) {
        PutLibrary(c.standIn);
        WriteScript(c.folderExists);
        CDriverSettingsLib* settings = Make();
        EXPECT_EQ(c.usable, settings->IsUsable()) << c.name;
        EXPECT_EQ(c.loaded, GetModuleHandleW(LibraryPath().c_str()) != nullptr) << c.name;
        EXPECT_EQ(nullptr, GetModuleHandleW((ProgramFolder() + L"\\" + CDriverSettingsLib::kLibraryName).c_str()))
            << c.name << ": never the copy the search order would find";
        // Nothing opened: closing is a success without a handle, 0 without
        // the function.
        EXPECT_EQ(c.usable, settings->Close()) << c.name;
        delete settings;
        EXPECT_EQ(nullptr, GetModuleHandleW(LibraryPath().c_str())) << c.name << ": freed on destruction";
    }
    PutLibrary(nullptr);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(s_log.c_str())) << "no function of the library was called";
}

TEST_F(DriverSettingsLibTest, FindsTheHelpFile)
{
    const std::wstring named = s_installDir + L"\\IKWHELP.CHM";
    const std::wstring driverHelp = s_fixture->HelpFilePath();
    struct HelpCase
    {
        const char* name;
        std::string languageLine;
        bool withModelFile;
        bool folderExists;
        std::wstring expected;
    };
    const HelpCase cases[] = {
        {"named by the driver data file", "VifHelpFile=HelpKey", true, true, named},
        {"the key is not in the driver data file", "VifHelpFile=NoSuchKey", true, true, driverHelp},
        {"no VifHelpFile", "", true, true, driverHelp},
        {"no model data file given", "VifHelpFile=HelpKey", false, true, driverHelp},
        {"no install folder", "VifHelpFile=HelpKey", true, false, driverHelp},
    };
    for (const HelpCase& c : cases) {
        WriteModel(c.languageLine);
        WriteScript(c.folderExists);
        CDriverSettingsLib* settings = Make();
        WCHAR help[kPathChars] = L"old";
        EXPECT_EQ(1, settings->GetHelpFile(help, c.withModelFile ? s_fixture->ModelFilePath().c_str() : nullptr))
            << c.name;
        EXPECT_EQ(0, lstrcmpiW(c.expected.c_str(), help)) << c.name << ": " << Narrow(help);
        delete settings;
    }
    WriteModel("");
}

TEST(DriverSettingsLib, HelpTopicsKeepTheBackslashBeforeTheContext)
{
    const CWideString topic = MakeHelpTopic(L"C:\\drv\\IKWHELP.CHM", 12293, L"IkwHH_Context");
    EXPECT_STREQ(L"C:\\drv\\IKWHELP.CHM::HTML\\0X3005.htm>IkwHH_Context", topic);
    EXPECT_EQ(lstrlenW(topic), topic.GetLength()) << "no terminator inside the text";
    EXPECT_STREQ(L"x.chm::HTML\\0X3000.htm>", MakeHelpTopic(L"x.chm", 0x3000, nullptr));
}

TEST(DriverSettingsLib, APrinterThatCannotBeOpenedHasNoHelpFile)
{
    CDriverSettingsLib settings(L"IKWT no such driver", L"NOMODEL", L"IKWT no such printer", L"FILE:");
    EXPECT_EQ(0, settings.IsUsable());
    WCHAR help[kPathChars] = L"old";
    EXPECT_EQ(0, settings.GetHelpFile(help, nullptr));
    EXPECT_STREQ(L"", help);
    EXPECT_EQ(0, settings.GetHelpFile(nullptr, nullptr));
}

} // namespace
