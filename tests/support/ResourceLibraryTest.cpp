// The driver's resource libraries, with the stand-in libraries of
// sim/resources installed into a simulated driver: the language library
// chosen by the user's language, the bitmap library, and the default string
// module while libraries are loaded and freed.
#include "ResourceLibrary.h"
#include "DriverFixture.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "WideString.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// User language reported to the code under test; SetUp puts it back to 0x0409, and a test changes
// it before each language library it loads.
LANGID g_userLanguage = 0x0409;

// SetUp places this in the system call table, so a language library is chosen by g_userLanguage
// and not by the machine's setting.
LANGID WINAPI UserLanguage()
{
    return g_userLanguage;
}

// A stand-in library of the build, beside the test program.
std::string ReadProgramFile(const wchar_t* name)
{
    // Returns the whole file, or an empty string when it cannot be opened or read in full;
    // AddLibraries treats empty as a failed read.
    const std::wstring path = CDriverFixture::ProgramDir() + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    // A failed or short read clears the bytes, so a half-read library is not handed on; an empty
    // file skips ReadFile and also comes back empty.
    if (!bytes.empty() &&
        (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
        bytes.clear();
    CloseHandle(file);
    return bytes;
}

// With no module the string comes from the default string module, which is how the tests see which
// library a load made the default.
std::wstring LoadText(UINT id, HMODULE module = nullptr)
{
    CWideString text;
    text.LoadString(id, module);
    // Copied into a std::wstring before text is destroyed, so callers compare contents rather than
    // pointers.
    return static_cast<LPCWSTR>(text);
}

// The text of IDS_NOTIFY_ITEM_ERROR in each library; which one comes back tells which library
// served the string.
const wchar_t kEnglishError[] = L"Errors";
const wchar_t kJapaneseError[] = L"\u30a8\u30e9\u30fc";

class ResourceLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A driver per test, named after the test, so files one test writes do not meet another's;
        // the char-by-char widening suits test names of plain ASCII.
        m_variant = L"ResLib" + std::wstring(test.begin(), test.end());
        m_fixture.reset(new CDriverFixture(m_variant));
        ASSERT_TRUE(m_fixture->Install()) << m_fixture->Error();
        g_userLanguage = 0x0409;
        // Hooked before any library is loaded; clearing the default string module keeps one test's
        // module from leaking into the next.
        SystemCalls().pfnGetUserDefaultLangID = UserLanguage;
        SetDefaultStringModule(nullptr);
    }
    void TearDown() override
    {
        // Undoes the hook of SetUp and clears the default again, so the next test starts with no
        // default string module.
        RestoreSystemCalls();
        SetDefaultStringModule(nullptr);
    }

    // Installs the stand-ins as "IKWT<variant>E.DLL" and "...J.DLL".
    void AddLibraries(bool english = true, bool japanese = true)
    {
        // Each entry: whether the caller wants it, the suffix AddDriverFile appends to the
        // driver's file name, and the file read from the program folder.
        const struct
        {
            bool wanted;
            const wchar_t* suffix;
            const wchar_t* standIn;
        } libraries[] = {
            {english, L"E.DLL", L"IKWRES_ENU.DLL"},
            {japanese, L"J.DLL", L"IKWRES_JPN.DLL"},
        };
        for (const auto& library : libraries) {
            if (!library.wanted)
                continue;
            const std::string bytes = ReadProgramFile(library.standIn);
            // An ASSERT here returns only from this helper, not from the calling test;
            // AddDriverFile gives an empty path on failure.
            ASSERT_FALSE(bytes.empty()) << Narrow(library.standIn);
            ASSERT_FALSE(m_fixture->AddDriverFile(library.suffix, bytes).empty()) << m_fixture->Error();
        }
    }
    // For test MissingStringIsEmpty and "J.DLL" this gives "IKWTResLibMissingStringIsEmptyJ.DLL",
    // the name AddDriverFile gave the file.
    std::string FileName(const char* suffix) const { return "IKWT" + Narrow(m_variant) + suffix; }
    // [Language] with the given entries, each naming "<suffix>.DLL" of its
    // own; the model's section names the Japanese library as BmpDll.
    void WriteModelData(const std::string& languages, const std::string& sections)
    {
        // The caller's strings are joined as they stand, so each must end in a newline.
        ASSERT_TRUE(m_fixture->WriteModelData("[Language]\n" + languages + sections +
                                              "[@MODEL_ID@]\nBmpDll=" + FileName("J.DLL") + "\n"))
            << m_fixture->Error();
    }
    void WriteEnglishAndJapanese()
    {
        // English is the first entry and Japanese the second; each section's ResDll names its own
        // file.
        WriteModelData("ENU=09,01\nJPN=11,01\n",
                       "[ENU]\nResDll=" + FileName("E.DLL") + "\n[JPN]\nResDll=" + FileName("J.DLL") + "\n");
    }
    bool LoadLanguage(CResourceLibrary& library)
    {
        // Uses the fixture's driver name and model ID; the result is whatever LoadLanguageLibrary
        // reports.
        return library.LoadLanguageLibrary(m_fixture->DriverName().c_str(), m_fixture->ModelId().c_str(), nullptr);
    }

    std::wstring m_variant;
    std::unique_ptr<CDriverFixture> m_fixture;
};

TEST_F(ResourceLibraryTest, LanguageLibraryChosenByTheUsersLanguage)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    struct Case
    {
        const char* name;
        LANGID language;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"English (United States)", 0x0409, kEnglishError},
        {"Japanese", 0x0411, kJapaneseError},
        {"British English: same primary language", 0x0809, kEnglishError},
        {"German: English as fallback", 0x0407, kEnglishError},
    };
    for (const Case& c : cases) {
        g_userLanguage = c.language;
        // Declared inside the loop, so each case's library is freed at the end of its pass; after
        // the last one the default must be null again, as SetUp left it.
        CResourceLibrary library;
        ASSERT_TRUE(LoadLanguage(library)) << c.name;
        // A loaded language library becomes the default string module.
        EXPECT_EQ(library.Get(), g_hStringModule) << c.name;
        EXPECT_EQ(c.expected, LoadText(IDS_NOTIFY_ITEM_ERROR)) << c.name;
        // The implicit load of the string type reads the same module.
        EXPECT_EQ(c.expected, std::wstring(CWideString(MAKEINTRESOURCEW(IDS_NOTIFY_ITEM_ERROR)))) << c.name;
        // IDS_NOTIFY_ITEM_COUNT reads "4" whichever language serves it.
        EXPECT_EQ(L"4", LoadText(IDS_NOTIFY_ITEM_COUNT)) << c.name;
    }
    EXPECT_EQ(nullptr, g_hStringModule);
}

TEST_F(ResourceLibraryTest, MissingLanguageFileFallsBackToEnglish)
{
    // Only the English file is installed, while the Japanese user's entry names a missing file.
    AddLibraries(true, false);
    WriteEnglishAndJapanese();
    g_userLanguage = 0x0411;
    CResourceLibrary library;
    ASSERT_TRUE(LoadLanguage(library));
    EXPECT_EQ(kEnglishError, LoadText(IDS_NOTIFY_ITEM_ERROR));
}

TEST_F(ResourceLibraryTest, WithoutEnglishTheFirstEntryWithAFileServes)
{
    AddLibraries(false, true);
    // D.DLL is never installed and no English entry exists, so the Japanese entry, the first with
    // a file, is used.
    WriteModelData("DEU=07,01\nJPN=11,01\n",
                   "[DEU]\nResDll=" + FileName("D.DLL") + "\n[JPN]\nResDll=" + FileName("J.DLL") + "\n");
    g_userLanguage = 0x0407;
    CResourceLibrary library;
    ASSERT_TRUE(LoadLanguage(library));
    EXPECT_EQ(kJapaneseError, LoadText(IDS_NOTIFY_ITEM_ERROR));
}

TEST_F(ResourceLibraryTest, NoLibraryLeavesTheDefaultAlone)
{
    WriteEnglishAndJapanese(); // names files that are not there
    HMODULE before = GetModuleHandleW(nullptr);
    // A default already set shows that a failed load leaves it untouched.
    SetDefaultStringModule(before);
    CResourceLibrary library;
    // The sentinel value shows that the failing call itself set the error, not an earlier one.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(LoadLanguage(library));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(before, g_hStringModule);

    SetLastError(0xdeadbeef);
    // A null path is refused with ERROR_INVALID_PARAMETER; a missing file fails as well; neither
    // touches the default.
    EXPECT_FALSE(library.Load(nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(library.Load((m_fixture->DriverDir() + L"\\none.dll").c_str()));
    EXPECT_EQ(before, g_hStringModule);
}

TEST_F(ResourceLibraryTest, FileThatIsNoLibraryDoesNotLoad)
{
    // The file starts like an executable image but is no library, so loading fails and the default
    // stays null.
    m_fixture->AddDriverFile(L"E.DLL", "MZ but not a library");
    WriteEnglishAndJapanese();
    CResourceLibrary library;
    EXPECT_FALSE(LoadLanguage(library));
    EXPECT_EQ(nullptr, g_hStringModule);
}

TEST_F(ResourceLibraryTest, MissingStringIsEmpty)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    CResourceLibrary library;
    ASSERT_TRUE(LoadLanguage(library));
    CWideString text;
    // An id the library lacks: LoadString fails and leaves the text empty.
    EXPECT_FALSE(text.LoadString(999));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ResourceLibraryTest, FreeingPutsBackThePreviousDefault)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    HMODULE own = GetModuleHandleW(nullptr);
    // Free puts back the default that was in force before the load, here the program's own module.
    SetDefaultStringModule(own);
    {
        CResourceLibrary library;
        ASSERT_TRUE(LoadLanguage(library));
        EXPECT_TRUE(library.ServesStrings());
        EXPECT_EQ(library.Get(), g_hStringModule);
        library.Free();
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(own, g_hStringModule);
        // Loaded again by the destructor's object: freed at scope end.
        ASSERT_TRUE(LoadLanguage(library));
    }
    // The destructor freed the second load and put back the program's module.
    EXPECT_EQ(own, g_hStringModule);
}

TEST_F(ResourceLibraryTest, LibrariesFreedInAnyOrderNeverLeaveAFreedDefault)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    HMODULE own = GetModuleHandleW(nullptr);
    struct Case
    {
        const char* name;
        int order[3];
    };
    const Case cases[] = {
        {"newest first", {2, 1, 0}},
        {"oldest first", {0, 1, 2}},
        {"middle first", {1, 0, 2}},
        {"middle, then newest", {1, 2, 0}},
    };
    // Libraries 0 and 2 are English, 1 is Japanese.
    const LANGID languages[3] = {0x0409, 0x0411, 0x0409};
    for (const Case& c : cases) {
        SetDefaultStringModule(own);
        // Declared inside the loop, so all three are destroyed, already freed, after each case.
        CResourceLibrary libraries[3];
        for (int i = 0; i < 3; ++i) {
            g_userLanguage = languages[i];
            ASSERT_TRUE(LoadLanguage(libraries[i])) << c.name;
        }
        bool freed[3] = {};
        for (int step = 0; step < 3; ++step) {
            // Example, order {1, 0, 2}: after step 0 the default is libraries[2], after step 1
            // still libraries[2], after step 2 the program's own module.
            freed[c.order[step]] = true;
            libraries[c.order[step]].Free();
            // The default is the newest library still loaded, else the one
            // in force before them all.
            HMODULE expected = own;
            for (int i = 0; i < 3; ++i) {
                if (!freed[i])
                    expected = libraries[i].Get();
            }
            EXPECT_EQ(expected, g_hStringModule) << c.name << ", step " << step;
        }
    }
}

TEST_F(ResourceLibraryTest, DefaultSetDirectlyMeanwhileIsKept)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    CResourceLibrary library;
    ASSERT_TRUE(LoadLanguage(library));
    HMODULE other = GetModuleHandleW(L"kernel32.dll");
    // Set directly while the library is the default; Free then keeps it rather than putting back
    // the null in force before the load.
    SetDefaultStringModule(other);
    library.Free();
    EXPECT_EQ(other, g_hStringModule);
}

TEST_F(ResourceLibraryTest, DetachHandsTheLibraryOver)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    CResourceLibrary library;
    ASSERT_TRUE(LoadLanguage(library));
    // Detach gives up ownership: the module stays loaded and usable by handle, while the object no
    // longer holds or serves it and the default goes back to null.
    HMODULE module = library.Detach();
    ASSERT_NE(nullptr, module);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.ServesStrings());
    EXPECT_EQ(nullptr, g_hStringModule);
    EXPECT_EQ(kEnglishError, LoadText(IDS_NOTIFY_ITEM_ERROR, module));

    CResourceLibrary owner;
    // Attach takes ownership without making the module the default; only UseForStrings does that.
    owner.Attach(module);
    EXPECT_FALSE(owner.ServesStrings());
    owner.Attach(module); // the same module again: kept, not freed
    EXPECT_EQ(kEnglishError, LoadText(IDS_NOTIFY_ITEM_ERROR, owner.Get()));
    owner.UseForStrings();
    EXPECT_EQ(module, g_hStringModule);
}

TEST_F(ResourceLibraryTest, BitmapLibraryIsNoStringModule)
{
    AddLibraries();
    WriteEnglishAndJapanese();
    CResourceLibrary bitmaps;
    // The model data names the Japanese file as BmpDll, so this library yields the Japanese text,
    // yet it does not become the default string module.
    ASSERT_TRUE(bitmaps.LoadBitmapLibrary(m_fixture->DriverName().c_str(), m_fixture->ModelId().c_str(), nullptr));
    EXPECT_FALSE(bitmaps.ServesStrings());
    EXPECT_EQ(nullptr, g_hStringModule);
    EXPECT_EQ(kJapaneseError, LoadText(IDS_NOTIFY_ITEM_ERROR, bitmaps.Get()));
}

TEST_F(ResourceLibraryTest, StandInsHoldEveryStringInBothLanguages)
{
    const UINT ids[] = {IDS_NOTIFY_ITEM_COUNT, IDS_NOTIFY_ITEM_ERROR, IDS_NOTIFY_ITEM_WARNING,
                        IDS_NOTIFY_ITEM_INK,   IDS_NOTIFY_ITEM_OTHER, IDS_LOCAL_MONITORING_TIMER};
    for (const wchar_t* name : {L"IKWRES_ENU.DLL", L"IKWRES_JPN.DLL"}) {
        CResourceLibrary library;
        // Loaded by full path from the program folder, without any model data.
        ASSERT_TRUE(library.Load((CDriverFixture::ProgramDir() + L"\\" + name).c_str())) << Narrow(name);
        for (UINT id : ids)
            EXPECT_NE(L"", LoadText(id, library.Get())) << Narrow(name) << " id " << id;
        // IDS_LOCAL_MONITORING_TIMER reads "5" in both languages.
        EXPECT_EQ(L"5", LoadText(IDS_LOCAL_MONITORING_TIMER, library.Get()));
    }
}

} // namespace
