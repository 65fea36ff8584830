// The sound module: which library the sounds come from (the model's sound
// library, else the resource library, also when the sound library does not
// load), which sound each status row asks for, and the sounds the stand-in
// libraries hold. PlaySoundW is replaced: Wine may answer it without an
// audio device, so the tests look at what was asked for.
#include "SoundModule.h"
#include "DriverSuite.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "StatusTables.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// One call of the replaced PlaySoundW, kept in call order so the tests can check the play and the
// purge that follows it.
struct PlayCall
{
    UINT_PTR sound; // resource id, 0 for null
    HMODULE module;
    DWORD flags;
};
// Every call since the last clear; SetUp clears it, and the case loops clear it again so only the
// call under test is left.
std::vector<PlayCall> g_calls;
// What the recorder answers; FALSE makes PlaySoundW look failed, and SetUp sets it back to TRUE
// for each test.
BOOL g_playResult = TRUE;

// Put in place of PlaySoundW in SetUp through SystemCalls, so nothing is played and every request
// is kept.
BOOL WINAPI RecordPlaySound(LPCWSTR sound, HMODULE module, DWORD flags)
{
    g_calls.push_back({reinterpret_cast<UINT_PTR>(sound), module, flags});
    return g_playResult;
}

// The full path of a loaded module, compared with the path the fixture gave the sound library.
std::wstring ModuleFile(HMODULE module)
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// The WAVRES lines below name this suite's files as "IKWT", this variant and the short file name,
// such as "IKWTSoundModW.DLL" for "W.DLL".
struct SoundModuleTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"SoundMod"; }
};

class SoundModuleTest : public CDriverSuite<SoundModuleTestTag>
{
protected:
    // When the base setup could not install a printer, s_printer stays empty, no files are added,
    // and SetUp fails each test with the fixture's error.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        if (s_printer.empty())
            return;
        // "T.DLL" holds plain text, so loading it as a library fails; it is the case of a sound
        // library that does not load.
        s_fixture->AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL");
        s_soundLibrary = s_fixture->AddProgramFile(L"W.DLL", L"IKWWAV.DLL");
        s_notALibrary = s_fixture->AddDriverFile(L"T.DLL", "not a library");
    }
    // The recorder must be in place before any CSoundModule is made, and the model data and script
    // go back to their templates so each test starts from the defaults.
    void SetUp() override
    {
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_TRUE(m_modules.Loaded());
        m_info.PrinterName = s_printer.c_str();
        m_info.DriverName = s_fixture->DriverName().c_str();
        SystemCalls().pfnPlaySoundW = RecordPlaySound;
        g_calls.clear();
        g_playResult = TRUE;
        WriteModel("");
        WriteScript("");
    }
    // The real calls and the template files come back, so later tests see neither the recorder nor
    // a changed model.
    void TearDown() override
    {
        RestoreSystemCalls();
        WriteModel("");
        WriteScript("");
    }

    // The model data file with a line more in each language section ("" none).
    static void WriteModel(const std::string& languageLine, bool languages = true)
    {
        std::string text = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
        if (!languageLine.empty()) {
            const std::string key = "ResDll=@RES_DLL@";
            // Inserts the line before each "ResDll=@RES_DLL@", one per language section; stepping
            // past the inserted text keeps the next search from finding the same key again. For
            // the 24-character WAVRES line, at moves 26 places.
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
                text.insert(at, languageLine + "\r\n");
                at += languageLine.size() + 2;
            }
        }
        if (!languages)
            text.replace(text.find("[Language]"), 10, "[NoLanguage]");
        ASSERT_TRUE(s_fixture->WriteModelData(text));
    }
    // The install script with its InstallPath line replaced ("" keeps it).
    static void WriteScript(const std::string& installPath)
    {
        std::string text = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
        if (!installPath.empty()) {
            // Replacing DRIVERDIR with a quoted folder makes the install script point the driver
            // at that folder.
            const std::string line = "REGENTER=DRV,\"InstallPath\",DRIVERDIR";
            text.replace(text.find(line), line.size(), "REGENTER=DRV,\"InstallPath\",\"" + installPath + "\"");
        }
        ASSERT_TRUE(s_fixture->WriteInstallScript(text));
    }
    LPCWSTR ModelId() const { return s_fixture->ModelId().c_str(); }

    static std::wstring s_soundLibrary;
    static std::wstring s_notALibrary;
    CStandInModules m_modules;
    CBaseInfo m_info;
};

std::wstring SoundModuleTest::s_soundLibrary;
std::wstring SoundModuleTest::s_notALibrary;

TEST_F(SoundModuleTest, PlaysFromTheModelsSoundLibrary)
{
    WriteModel("WAVRES=IKWTSoundModW.DLL");
    {
        CSoundModule sounds(ModelId(), m_info);
        ASSERT_EQ(1, sounds.IsLoaded());
        EXPECT_TRUE(sounds.HoldsSoundLibrary());
        EXPECT_EQ(s_soundLibrary, ModuleFile(sounds.GetModule()));

        EXPECT_EQ(1, sounds.Play(IDW_STATUS_SOUND_10));
        EXPECT_EQ(1, sounds.GetPlaying());
        ASSERT_EQ(1u, g_calls.size());
        EXPECT_EQ(static_cast<UINT_PTR>(IDW_STATUS_SOUND_10), g_calls[0].sound);
        EXPECT_EQ(sounds.GetModule(), g_calls[0].module);
        // Played from a resource of the module, asynchronously, without the default sound, and
        // dropped if another sound is busy.
        EXPECT_EQ(static_cast<DWORD>(SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC), g_calls[0].flags);

        // Stopping purges with a null sound and module.
        sounds.Stop();
        ASSERT_EQ(2u, g_calls.size());
        EXPECT_EQ(0u, g_calls[1].sound);
        EXPECT_EQ(nullptr, g_calls[1].module);
        EXPECT_EQ(static_cast<DWORD>(SND_PURGE), g_calls[1].flags);
        EXPECT_EQ(0, sounds.GetPlaying());
        // The second Stop asks for nothing, since nothing is playing.
        sounds.Stop();
        EXPECT_EQ(2u, g_calls.size()) << "nothing to stop";
    }
    // Once the sound module is gone, the sound library is no longer loaded in this process.
    EXPECT_EQ(nullptr, GetModuleHandleW(s_soundLibrary.c_str())) << "the sound library is freed with the module";
}

struct FallbackCase
{
    const char* name;
    std::string languageLine;
};

TEST_F(SoundModuleTest, FallsBackToTheResourceLibrary)
{
    // A missing, empty, absent or unloadable WAVRES library each leave the module with the
    // resource library.
    const FallbackCase cases[] = {
        {"no WAVRES", ""},
        {"WAVRES empty", "WAVRES="},
        {"the sound library is missing", "WAVRES=IKWTSoundModMissing.DLL"},
        {"the sound library does not load", "WAVRES=IKWTSoundModT.DLL"},
    };
    for (const FallbackCase& c : cases) {
        WriteModel(c.languageLine);
        {
            CSoundModule sounds(ModelId(), m_info);
            EXPECT_EQ(1, sounds.IsLoaded()) << c.name;
            EXPECT_FALSE(sounds.HoldsSoundLibrary()) << c.name;
            EXPECT_EQ(m_modules.Resources(), sounds.GetModule()) << c.name;
            // Cleared after construction so only the call from Play is counted.
            g_calls.clear();
            EXPECT_EQ(1, sounds.Play(IDW_STATUS_SOUND_1)) << c.name;
            ASSERT_EQ(1u, g_calls.size()) << c.name;
            EXPECT_EQ(m_modules.Resources(), g_calls[0].module) << c.name;
        }
        // The resource library stays loaded after the sound module has ended.
        EXPECT_EQ(m_modules.Resources(), GetModuleHandleW((ProgramFolder() + L"\\IKWRES_ENU.DLL").c_str()))
            << c.name << ": the resource library is never freed by the sound module";
    }
}

TEST_F(SoundModuleTest, NoSoundsWithoutModelDataLanguageOrInstallFolder)
{
    struct NoSoundCase
    {
        const char* name;
        bool knownModel;
        bool languages;
        std::string installPath;
    };
    const NoSoundCase cases[] = {
        {"no model data file", false, true, ""},
        {"no language section", true, false, ""},
        {"no install folder", true, true, "C:\\ikw-no-such-folder"},
    };
    for (const NoSoundCase& c : cases) {
        WriteModel("WAVRES=IKWTSoundModW.DLL", c.languages);
        WriteScript(c.installPath);
        CBaseInfo info;
        info.PrinterName = m_info.PrinterName;
        // An unknown driver name with an empty printer name leaves no model data to read.
        info.DriverName = c.knownModel ? m_info.DriverName : CWideString(L"IKWT no such driver");
        if (!c.knownModel)
            info.PrinterName.Empty();
        CSoundModule sounds(ModelId(), info);
        EXPECT_EQ(0, sounds.IsLoaded()) << c.name;
        EXPECT_EQ(nullptr, sounds.GetModule()) << c.name;
        // The module has nothing loaded, so Play must not reach PlaySoundW.
        g_calls.clear();
        EXPECT_EQ(0, sounds.Play(IDW_STATUS_SOUND_1)) << c.name;
        EXPECT_TRUE(g_calls.empty()) << c.name << ": nothing is asked for";
    }
}

TEST_F(SoundModuleTest, SoundIdZeroOrAFailedSoundLeavesNothingPlaying)
{
    CSoundModule sounds(ModelId(), m_info);
    ASSERT_EQ(1, sounds.IsLoaded());
    // Sound id 0 is not asked for at all.
    EXPECT_EQ(0, sounds.Play(0));
    EXPECT_TRUE(g_calls.empty());
    // A failing PlaySoundW is asked once but does not count as playing, so Stop has nothing to
    // purge.
    g_playResult = FALSE;
    EXPECT_EQ(0, sounds.Play(IDW_STATUS_SOUND_3));
    EXPECT_EQ(1u, g_calls.size());
    EXPECT_EQ(0, sounds.GetPlaying());
    sounds.Stop();
    EXPECT_EQ(1u, g_calls.size()) << "nothing to stop";
}

TEST_F(SoundModuleTest, EachStatusRowAsksForItsOwnSound)
{
    WriteModel("WAVRES=IKWTSoundModW.DLL");
    CSoundModule sounds(ModelId(), m_info);
    ASSERT_EQ(1, sounds.IsLoaded());
    std::set<int> ids;
    // Each row's sound goes through Play; a row with id 0 must produce no call.
    for (int row = 0; row < StatusInfoTableRows; ++row) {
        const int id = StatusInfoTable[row].nSoundId;
        g_calls.clear();
        sounds.Play(id);
        if (id == 0) {
            EXPECT_TRUE(g_calls.empty()) << "row " << row << " plays nothing";
            continue;
        }
        ids.insert(id);
        ASSERT_EQ(1u, g_calls.size()) << "row " << row;
        EXPECT_EQ(static_cast<UINT_PTR>(id), g_calls[0].sound) << "row " << row;
        EXPECT_EQ(sounds.GetModule(), g_calls[0].module) << "row " << row;
    }
    // The distinct sounds the status rows name; rows may share a sound.
    const std::set<int> expected = {16001, 16003, 16007, 16008, 16009, 16010, 16011};
    EXPECT_EQ(expected, ids);
}

// Every sound a status row names is a WAVE resource of the stand-in sound
// library and of both language libraries (the fallback).
TEST(SoundLibraries, HoldEverySoundOfTheStatusRows)
{
    for (const wchar_t* library : {L"IKWWAV.DLL", L"IKWRES_ENU.DLL", L"IKWRES_JPN.DLL"}) {
        // Loaded as a data file, so only the resources are mapped and none of the library's code
        // runs.
        HMODULE module = LoadLibraryExW((ProgramFolder() + L"\\" + library).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        for (int row = 0; row < StatusInfoTableRows; ++row) {
            const int id = StatusInfoTable[row].nSoundId;
            if (id == 0)
                continue;
            HRSRC wave = FindResourceW(module, MAKEINTRESOURCEW(id), L"WAVE");
            ASSERT_NE(nullptr, wave) << Narrow(library) << " sound " << id;
            const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, wave)));
            ASSERT_NE(nullptr, bytes);
            // A WAVE resource is a RIFF file: "RIFF" at byte 0 and the form type "WAVE" at byte 8.
            EXPECT_EQ(0, memcmp(bytes, "RIFF", 4)) << Narrow(library) << " sound " << id;
            EXPECT_EQ(0, memcmp(bytes + 8, "WAVE", 4)) << Narrow(library) << " sound " << id;
        }
        FreeLibrary(module);
    }
}

} // namespace
