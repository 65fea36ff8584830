// The trouble-shooting choice of a status object, as one table: the language
// section's switch, the page present or absent, local and network printers,
// the status numbers with their utilities, the utility library's builds and a
// missing library. Also: the communication library is used only while
// somebody holds it, and a call running in the utility library goes on while
// status objects are made.
#include "SimControls.h"
#include "StatusInfo.h"
#include "MonitorGlobals.h"
#include "QbApi.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "UtilityFunctions.h"
#include "Utilities.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A head cleaning in the utility library, as the tray program runs it on a
// worker thread: loaded, called, freed.
struct UtilityCall
{
    // The library's full path, the printer handed to UtCleanHeadW, and its answer; result stays -1
    // if the export is not found.
    std::wstring library;
    std::wstring printer;
    int result = -1;
};

DWORD WINAPI RunUtilityCall(LPVOID argument)
{
    UtilityCall& call = *static_cast<UtilityCall*>(argument);
    // The thread's own load keeps the utility library mapped while the call runs, whatever the
    // status objects load and free meanwhile. 1 is returned only when the library cannot be
    // loaded.
    const HMODULE library = LoadLibraryExW(call.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return 1;
    const auto clean = GetExportAs<PFN_UtMaintenanceW>(library, "UtCleanHeadW");
    if (clean)
        call.result = clean(call.printer.c_str(), L"", L"", L"");
    // The library is freed only after the export returns, so a held call keeps the module present.
    FreeLibrary(library);
    return 0;
}

// Installed in place of GetUserDefaultLangID through SystemCalls, so the language the status
// objects see does not depend on the machine running the tests.
LANGID WINAPI EnglishUser()
{
    return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

enum class Tss
{
    On,         // TSS000 to TSS002 are 1
    Off,        // ... are 0
    NoLanguage, // the model data file has no language section
};

enum class Library
{
    Full,    // every function
    NoWnd,   // without the window functions
    None,    // none of the functions
    Missing, // no file
};

enum class Channel
{
    Local,   // 0x10000005 listed without the network bit
    Network, // ... with it
    NoUser,  // nobody holds the communication library
};

struct TroubleDialogInfoTestTag
{
    static const wchar_t* Variant() { return L"Trouble"; }
};

class TroubleDialogInfoTest : public CQbDriverSuite<TroubleDialogInfoTestTag>
{
protected:
    // Runs once per suite and copies three builds of the utility library and one resource library
    // into the program folder. The resource library is mapped as a data file, so its resources can
    // be found but none of its code runs. Without a driver the paths stay empty, and SetUp's
    // assertions fail each test.
    static void SetUpTestSuite()
    {
        CQbDriverSuite::SetUpTestSuite();
        if (!s_driver)
            return;
        CDriverFixture& fixture = s_driver->Fixture();
        s_full = fixture.AddProgramFile(L"U.DLL", L"UTILSIM.DLL");
        s_noWnd = fixture.AddProgramFile(L"UW.DLL", L"UTILNOWND.DLL");
        s_none = fixture.AddProgramFile(L"UN.DLL", L"UTILNONE.DLL");
        s_resources = fixture.AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL");
        s_resourceModule = LoadLibraryExW(s_resources.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        if (s_resourceModule)
            FreeLibrary(s_resourceModule);
        s_resourceModule = nullptr;
        CQbDriverSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        ASSERT_FALSE(s_full.empty() || s_noWnd.empty() || s_none.empty() || s_resources.empty());
        ASSERT_NE(nullptr, s_resourceModule);
        // Each test starts with the English user language and the resource module set. It also
        // saves the model's SetupUtility so cases can overwrite it; TearDown restores all three in
        // reverse order.
        SystemCalls().pfnGetUserDefaultLangID = EnglishUser;
        g_hResourceModule = s_resourceModule;
        m_savedSetup = g_ModelSettings.SetupUtility;
    }
    void TearDown() override
    {
        g_ModelSettings.SetupUtility = m_savedSetup;
        g_hResourceModule = nullptr;
        g_BaseInfo.UtilityDllName = L"";
        RestoreSystemCalls();
        // After every test no build of the utility library may still be loaded, so each status
        // object must free whatever it loaded. Library::Missing has no file and is not checked.
        for (const std::wstring& library : {s_full, s_noWnd, s_none})
            EXPECT_EQ(nullptr, GetModuleHandleW(library.c_str())) << "the utility library is freed";
        CQbDriverSuite::TearDown();
    }

    // Writes the three TSS keys in the ENU section: Tss::Off writes them as 0. NoLanguage writes
    // them as 1 but leaves out the [Language] section, which shows what the choice does without
    // it.
    static bool WriteModelData(Tss tss)
    {
        const char* value = tss == Tss::Off ? "0" : "1";
        std::string text = tss == Tss::NoLanguage ? "" : "[Language]\nENU=09,01\n\n";
        text += "[ENU]\nResDll=@RES_DLL@\n";
        for (const char* key : {"TSS000", "TSS001", "TSS002"})
            text += std::string(key) + "=" + value + "\n";
        text += "\n[@MODEL_ID@]\nPrnDll=@PRN_DLL@\n";
        return s_driver->Fixture().WriteModelData(text);
    }

    static bool WriteScenarios(Channel channel, int support0, int support4, const std::string& utilityExtra = "")
    {
        // Only Channel::Network adds 0x8000 to the channel's mode. NoUser writes the same mode as
        // Local and differs only in that no CQbApi is held.
        const std::string mode = channel == Channel::Network ? "0x8007" : "0x0007";
        // Sets the utility sim's answers to UtIsSupportTypeW for kinds 0 and 4; utilityExtra
        // appends further lines, such as a hold.
        const bool written = PrinterSim().SetScenario("printer \"" + Narrow(s_driver->Printer()) +
                                                      "\"\nchannel 0x10000005 " + mode + "\n") &&
                             UtilitySim().SetScenario("support 0 " + std::to_string(support0) + "\nsupport 4 " +
                                                      std::to_string(support4) + "\n" + utilityExtra);
        // The logs are cleared after writing, even if writing failed, so SupportCalls and the log
        // checks see only what the case itself causes.
        PrinterSim().ClearLog();
        UtilitySim().ClearLog();
        return written;
    }

    static std::wstring LibraryPath(Library library)
    {
        switch (library) {
        case Library::Full:
            return s_full;
        case Library::NoWnd:
            return s_noWnd;
        case Library::None:
            return s_none;
        case Library::Missing:
            break;
        }
        // A path in the driver folder to which no file is ever copied.
        return s_driver->Fixture().DriverDir() + L"\\IKWTTroubleMissing.DLL";
    }

    // The trouble-shooting record of a status made for the number on the
    // local channel, with the model data file of the driver.
    static TroubleDialogInfo Choose(int statusNo)
    {
        CStatusInfo info;
        info.Initialize(s_driver->Fixture().ModelFilePath().c_str());
        std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(0x10000005, nullptr, 0, statusNo, FALSE, 0));
        TroubleDialogInfo record;
        // Preset so that a record left unwritten, or a status object that was not made, can be
        // told apart from one the code filled.
        record.dwType = 99;
        if (status)
            status->GetTroubleDialogInfo(&record);
        return record;
    }

    static HRSRC Page(int troubleShootNo)
    {
        // Pages are RT_RCDATA resources numbered from IDR_TROUBLESHOOT_PAGE_BASE. The base itself,
        // page 0, does not exist in the resource library.
        return FindResourceW(s_resourceModule, MAKEINTRESOURCEW(IDR_TROUBLESHOOT_PAGE_BASE + troubleShootNo),
                             RT_RCDATA);
    }

    // The kinds that UtIsSupportTypeW was asked for, in order ("0,4").
    static std::string SupportCalls()
    {
        std::string kinds;
        // Each call must name the suite's printer and driver. The kinds are joined with commas, so
        // no calls give "" and a paper-jam lookup gives "4".
        for (const QbSimCall& call : UtilitySim().Calls("UtIsSupportTypeW")) {
            EXPECT_EQ(Narrow(s_driver->Printer()), call.Arg("printer"));
            EXPECT_EQ(Narrow(s_driver->Fixture().DriverName()), call.Arg("driver"));
            kinds += (kinds.empty() ? "" : ",") + call.Arg("type");
        }
        return kinds;
    }

    static std::wstring s_full;
    static std::wstring s_noWnd;
    static std::wstring s_none;
    static std::wstring s_resources;
    static HMODULE s_resourceModule;
    // The model's SetupUtility as it was before the test.
    int m_savedSetup = 0;
};

std::wstring TroubleDialogInfoTest::s_full;
std::wstring TroubleDialogInfoTest::s_noWnd;
std::wstring TroubleDialogInfoTest::s_none;
std::wstring TroubleDialogInfoTest::s_resources;
HMODULE TroubleDialogInfoTest::s_resourceModule = nullptr;

struct ChoiceCase
{
    const char* name;
    Tss tss;
    Library library;
    Channel channel;
    int statusNo;
    int setupUtility;
    int support0; // what UtIsSupportTypeW answers for kind 0 and kind 4
    int support4;
    DWORD type;
    WORD parameter;
    const char* supportCalls; // kinds asked of UtIsSupportTypeW
};

// Short names, so each table row states its expected type in one word.
const DWORD NONE = TROUBLESHOOT_TYPE_NONE;
const DWORD PAGE = TROUBLESHOOT_TYPE_PAGE;
const DWORD UTILITY = TROUBLESHOOT_TYPE_UTILITY;
const DWORD WINDOW = TROUBLESHOOT_TYPE_WINDOW;
const DWORD SETUP = TROUBLESHOOT_TYPE_SETUP;
const DWORD PAPERJAM = TROUBLESHOOT_TYPE_PAPERJAM;

// Status numbers and their rows: 2, 25 and 57 ink (utility parameter 0,
// page 1), 20 ink low (parameter 1, page 1), 6 paper jam (parameter 1, page
// 2), 19 ink set-up (parameter 0, page 1), 14 (no utility, page 0). The
// resource library has pages 1 and 2 only.
const ChoiceCase kChoiceCases[] = {
    {"switched off in the language section", Tss::Off, Library::Full, Channel::Local, 2, 0, 0, 0, NONE, 0, ""},
    {"switched off, paper jam", Tss::Off, Library::Full, Channel::Local, 6, 0, 0, 1, NONE, 0, ""},
    {"no language section: the choice goes on", Tss::NoLanguage, Library::Full, Channel::Local, 2, 0, 0, 0, WINDOW, 0,
     "0"},
    {"local: the utility's window", Tss::On, Library::Full, Channel::Local, 2, 0, 0, 0, WINDOW, 0, "0"},
    {"local: the window with the row's parameter", Tss::On, Library::Full, Channel::Local, 20, 0, 0, 0, WINDOW, 1, "0"},
    {"local: the utility program", Tss::On, Library::Full, Channel::Local, 2, 0, 1, 0, UTILITY, 0, "0"},
    {"local: the window missing gives the page", Tss::On, Library::NoWnd, Channel::Local, 57, 0, 0, 0, PAGE, 0, "0"},
    {"local: the program of a library without windows", Tss::On, Library::NoWnd, Channel::Local, 25, 0, 1, 0, UTILITY,
     0, "0"},
    {"network: the window whatever the utility says", Tss::On, Library::Full, Channel::Network, 2, 0, 1, 0, WINDOW, 0,
     ""},
    {"network: no window gives the page", Tss::On, Library::NoWnd, Channel::Network, 57, 0, 1, 0, PAGE, 0, ""},
    {"paper jam: its window", Tss::On, Library::Full, Channel::Local, 6, 0, 0, 1, PAPERJAM, 0, "4"},
    {"paper jam not supported: the page", Tss::On, Library::Full, Channel::Local, 6, 0, 1, 0, PAGE, 0, "4"},
    {"paper jam without windows: the page", Tss::On, Library::NoWnd, Channel::Local, 6, 0, 0, 1, PAGE, 0, "4"},
    {"paper jam on a network printer", Tss::On, Library::Full, Channel::Network, 6, 0, 0, 1, PAPERJAM, 0, "4"},
    {"ink set-up: the setup utility", Tss::On, Library::Full, Channel::Local, 19, 1, 1, 0, SETUP, 0, ""},
    {"ink set-up: not on a network printer", Tss::On, Library::Full, Channel::Network, 19, 1, 0, 0, WINDOW, 0, ""},
    {"ink set-up without the model's setting", Tss::On, Library::Full, Channel::Local, 19, 0, 1, 0, UTILITY, 0, "0"},
    {"a library without the functions: the page", Tss::On, Library::None, Channel::Local, 2, 0, 0, 0, PAGE, 0, ""},
    {"no library: the page", Tss::On, Library::Missing, Channel::Local, 6, 0, 0, 1, PAGE, 0, ""},
    {"a row without utility and no page", Tss::On, Library::Full, Channel::Local, 14, 0, 0, 0, NONE, 0, ""},
    {"nobody holds the communication library: not local", Tss::On, Library::Full, Channel::NoUser, 2, 0, 1, 0, WINDOW,
     0, ""},
    {"nobody holds it, paper jam", Tss::On, Library::Full, Channel::NoUser, 6, 0, 0, 1, PAPERJAM, 0, "4"},
};

TEST_F(TroubleDialogInfoTest, ChoiceByLanguageSwitchChannelStatusAndUtilityLibrary)
{
    // Each case rewrites the model data and both scenarios, so no case depends on the order of the
    // others.
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteModelData(c.tss)) << s_driver->Fixture().Error();
        ASSERT_TRUE(WriteScenarios(c.channel, c.support0, c.support4));
        g_BaseInfo.UtilityDllName = LibraryPath(c.library).c_str();
        g_ModelSettings.SetupUtility = c.setupUtility;
        {
            // Stands for whoever holds the communication library. It is destroyed at the closing
            // brace, before the call-log and library checks below.
            std::unique_ptr<CQbApi> holder;
            if (c.channel != Channel::NoUser) {
                holder.reset(new CQbApi);
                ASSERT_TRUE(holder->IsEnabled());
            }
            const TroubleDialogInfo record = Choose(c.statusNo);
            EXPECT_EQ(c.type, record.dwType);
            EXPECT_EQ(c.parameter, record.wParameter);
            EXPECT_STREQ(L"", static_cast<LPCWSTR>(record.strText));
            // The status row's page number, following the table comment: status 6 has page 2,
            // status 14 has page 0, and all others have page 1.
            const int troubleShootNo = c.statusNo == 6 ? 2 : c.statusNo == 14 ? 0 : 1;
            // Only a PAGE record carries a resource, and it must be the very page found in the
            // same resource module. Status 14 has neither a utility nor a page 0, and its case
            // expects NONE.
            EXPECT_EQ(c.type == PAGE ? Page(troubleShootNo) : nullptr, record.hResource);
        }
        EXPECT_EQ(c.supportCalls, SupportCalls());
        // Without a holder the printer sim must not have been called at all, even though the
        // paper-jam case still asks the utility about kind 4.
        if (c.channel == Channel::NoUser) {
            EXPECT_TRUE(PrinterSim().ReadLog().empty()) << "the communication library was called on its own";
        }
        EXPECT_FALSE(s_driver->LibraryLoaded());
    }
}

TEST_F(TroubleDialogInfoTest, NoModelDataFileNoChoice)
{
    ASSERT_TRUE(WriteModelData(Tss::On));
    ASSERT_TRUE(WriteScenarios(Channel::Local, 0, 0));
    g_BaseInfo.UtilityDllName = s_full.c_str();
    CStatusInfo info;
    // A null path leaves the status info without a model data file. The object is still made, but
    // GetTroubleDialogInfo answers NONE without asking the utility library anything.
    info.Initialize(nullptr);
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(0x10000005, nullptr, 0, 2, FALSE, 0));
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(NONE, status->GetTroubleDialogInfo(nullptr));
    EXPECT_TRUE(UtilitySim().ReadLog().empty());
}

TEST_F(TroubleDialogInfoTest, AUtilityCallRunningInTheLibraryGoesOnWhileStatusesAreInterpreted)
{
    ASSERT_TRUE(WriteModelData(Tss::On));
    ASSERT_TRUE(WriteScenarios(Channel::Local, 1, 0, "hold UtCleanHeadW\n"));
    g_BaseInfo.UtilityDllName = s_full.c_str();

    UtilityCall call{s_full, s_driver->Printer()};
    // The worker loads the full library and stays inside UtCleanHeadW until the sim releases it.
    // Waiting for the hold ensures the call is running before any status is made.
    const HANDLE thread = CreateThread(nullptr, 0, RunUtilityCall, &call, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_TRUE(UtilitySim().WaitForHold("UtCleanHeadW", 10000));

    {
        CQbApi holder;
        // Each Choose loads, asks and frees the utility library. Kind 0 is answered with 1, so
        // each gives UTILITY, and three lookups make three UtIsSupportTypeW calls.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(UTILITY, Choose(2).dwType);
    }
    EXPECT_EQ(3u, UtilitySim().Calls("UtIsSupportTypeW").size());
    EXPECT_NE(nullptr, GetModuleHandleW(s_full.c_str())) << "the running call's library stays";
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0)) << "the call is still held";

    // A scenario without the hold line lets the held call return; the thread then ends, and the
    // call's answer is expected to be 1.
    ASSERT_TRUE(UtilitySim().SetScenario("support 0 1\n"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_EQ(1, call.result);
    ASSERT_EQ(1u, UtilitySim().Calls("UtCleanHeadW").size());
    EXPECT_EQ(Narrow(s_driver->Printer()), UtilitySim().Calls("UtCleanHeadW")[0].Arg("printer"));
}

TEST_F(TroubleDialogInfoTest, PagesOfTheResourceLibraryHoldTheirTableAndTitle)
{
    const struct
    {
        const wchar_t* library;
        int page;
        WORD pages;
        WORD lastFlags;
        const char* title;
    } cases[] = {
        {L"IKWRES_ENU.DLL", 1, 2, 0x0D, "Replacing ink cartridges"},
        {L"IKWRES_ENU.DLL", 2, 1, 0x09, "Paper jam"},
        {L"IKWRES_JPN.DLL", 1, 2, 0x0D,
         "\x83\x43\x83\x93\x83\x4e\x83\x4a\x81\x5b\x83\x67\x83\x8a\x83\x62\x83\x57"
         "\x82\xcc\x8c\xf0\x8a\xb7"},
        {L"IKWRES_JPN.DLL", 2, 1, 0x09, "\x97\x70\x8e\x86\x8b\x6c\x82\xdc\x82\xe8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Mapped as a data file, so only its resources are read.
        const HMODULE module = LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\" + c.library).c_str(), nullptr,
                                              LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDR_TROUBLESHOOT_PAGE_BASE + c.page), RT_RCDATA);
        ASSERT_NE(nullptr, resource);
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
        const DWORD size = SizeofResource(module, resource);
        ASSERT_NE(nullptr, data);
        // A page is laid out as a word count n, then n records of four words (string id, picture
        // id, an unchecked word, then the flags checked for the last record), then the title
        // bytes. With n = 2, the last flags are words[8] and the title starts at byte 18.
        const WORD* words = reinterpret_cast<const WORD*>(data);
        ASSERT_EQ(c.pages, words[0]);
        // At least one byte must follow the records, so the title read below starts inside the
        // resource.
        ASSERT_GT(size, 2u + 8u * c.pages);
        for (WORD k = 0; k < c.pages; ++k) {
            wchar_t text[256];
            EXPECT_LT(0, LoadStringW(module, words[1 + 4 * k], text, 256)) << "text of page " << k;
            EXPECT_EQ(0, words[2 + 4 * k]) << "no pictures";
        }
        EXPECT_EQ(c.lastFlags, words[4 * c.pages]);
        const char* title = reinterpret_cast<const char*>(data + 2 + 8 * c.pages);
        // strnlen bounds the title by the bytes left in the resource in case it has no terminating
        // zero, and the title is compared as raw bytes.
        EXPECT_EQ(std::string(c.title), std::string(title, strnlen(title, size - 2 - 8 * c.pages)));
        // Page 0 must exist in neither language's library.
        EXPECT_EQ(nullptr, FindResourceW(module, MAKEINTRESOURCEW(IDR_TROUBLESHOOT_PAGE_BASE), RT_RCDATA));
        FreeLibrary(module);
    }
}

} // namespace
