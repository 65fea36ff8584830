// Loading and binding the driver's registry-access library (the stand-in).
#include "RegModuleSet.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "RegModStandIn.h"
#include <gtest/gtest.h>

namespace {

std::wstring ModulePath(HMODULE module)
{
    // The buffer starts zeroed, so a failed call yields an empty string.
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

LONG Calls(UINT ordinal)
{
    // The count hook is looked up in the library CRegModuleBase currently holds.
    const auto count = reinterpret_cast<SimRegModCallCountProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(CRegModuleBase::Module(), SIM_REGMOD_CALL_COUNT)));
    // -1 when the hook is not found, which fails any count the tests expect.
    return count ? count(ordinal) : -1;
}

// A driver key with one string value, written straight to the registry.
void WriteDriverValue(const CDriverFixture& fixture, const wchar_t* name, const wchar_t* text)
{
    HKEY key = nullptr;
    // The value is written with the registry API, not through the set, so the call counts only
    // show the set's own calls.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, fixture.DriverKeyPath().c_str(), 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

TEST(RegModuleSet, PrinterLoadsItsLibraryAndTheThreeOperationsWork)
{
    CDriverFixture fixture(L"RegModuleFull");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << fixture.Error();
    // InstallPath is written before the set loads, so both queries below can find it.
    WriteDriverValue(fixture, L"InstallPath", L"C:\\Torva");

    CRegModuleSet set;
    ASSERT_TRUE(set.Load(CRegModuleSet::NameKind::Printer, printer.c_str()));
    EXPECT_EQ(0, lstrcmpiW(fixture.RegModulePath().c_str(), ModulePath(CRegModuleBase::Module()).c_str()))
        << Narrow(ModulePath(CRegModuleBase::Module()));

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, set.OpenKey(fixture.DriverKeyPath().c_str(), KEY_READ, &key));
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS, set.QueryValue(key, L"InstallPath", nullptr, &size));
    // sizeof a wide literal includes its terminating zero, which matches the byte size QueryValue
    // reports for the stored text.
    EXPECT_EQ(sizeof(L"C:\\Torva"), size);
    WCHAR text[32] = {};
    size = sizeof(text);
    EXPECT_EQ(ERROR_SUCCESS, set.QueryValue(key, L"InstallPath", reinterpret_cast<LPBYTE>(text), &size));
    EXPECT_STREQ(L"C:\\Torva", text);
    EXPECT_TRUE(set.CloseKey(key));
    // One open, two queries (size, then data) and one close. Calls(0) is read as the total, so 4
    // means nothing else ran.
    EXPECT_EQ(1, Calls(kRegModOrdinalOpenKey));
    EXPECT_EQ(2, Calls(kRegModOrdinalQueryValue));
    EXPECT_EQ(1, Calls(kRegModOrdinalCloseKey));
    EXPECT_EQ(4, Calls(0)) << "no other ordinal is called";

    set.Release();
    EXPECT_FALSE(CRegModuleBase::IsLoaded());
    EXPECT_EQ(nullptr, GetModuleHandleW(fixture.RegModulePath().c_str())) << "the library is freed";
    // Once released, OpenKey answers 12 because nothing is bound.
    EXPECT_EQ(12, set.OpenKey(fixture.DriverKeyPath().c_str(), KEY_READ, &key));
}

TEST(RegModuleSet, DefaultNameIsLoadedFromTheDriverFolderNotTheSearchPath)
{
    // The program's own folder holds a TVREGMOD.DLL too; a load by bare name
    // would take that one.
    DriverFixtureOptions options;
    options.regModuleDefaultName = true;
    CDriverFixture fixture(L"RegModuleDefault", options);
    ASSERT_TRUE(fixture.Install()) << fixture.Error();

    CRegModuleSet set;
    ASSERT_TRUE(set.Load(CRegModuleSet::NameKind::Driver, fixture.DriverName().c_str()));
    EXPECT_EQ(0, lstrcmpiW((fixture.DriverDir() + L"\\" + kRegModuleDefaultName).c_str(),
                           ModulePath(CRegModuleBase::Module()).c_str()))
        << Narrow(ModulePath(CRegModuleBase::Module()));
    set.Release();
}

TEST(RegModuleSet, LoadingTwiceLoadsOnceAndReleaseFreesIt)
{
    CDriverFixture fixture(L"RegModuleTwice");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    CRegModuleLoader loader;
    // The second load returns the same module, and one Release frees it. Loading twice therefore
    // does not leave a second reference.
    ASSERT_TRUE(loader.LoadByDriver(fixture.DriverName().c_str()));
    const HMODULE first = CRegModuleBase::Module();
    ASSERT_TRUE(loader.LoadByDriver(fixture.DriverName().c_str()));
    EXPECT_EQ(first, CRegModuleBase::Module());
    loader.Release();
    EXPECT_EQ(nullptr, GetModuleHandleW(fixture.RegModulePath().c_str())) << "loaded once, freed once";
}

TEST(RegModuleSet, BinderNeverLoads)
{
    CDriverFixture fixture(L"RegModuleBinder");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    CRegModuleBinder binder;
    // The binder only binds a library that is already loaded, and never loads one itself.
    EXPECT_FALSE(binder.BindByDriver(fixture.DriverName().c_str()));
    EXPECT_FALSE(CRegModuleBase::IsLoaded());
    EXPECT_FALSE(binder.CloseKey(HKEY_LOCAL_MACHINE));
}

TEST(RegModuleSet, LibrariesLackingAnOrdinalOrMissing)
{
    struct Case
    {
        const char* name;
        RegModuleKind kind;
        bool loaded, loaderBound, binderBound;
    };
    // Each row says whether the library loads and whether the loader and binder end up bound. A
    // library lacking ordinal 11 leaves the loader unbound, so its open and query answer 12. One
    // lacking ordinal 20 leaves the binder unbound, so its CloseKey is false.
    const Case cases[] = {
        {"complete", RegModuleKind::Full, true, true, true},
        {"without ordinal 20", RegModuleKind::LacksOrdinal20, true, true, false},
        {"without ordinal 11", RegModuleKind::LacksOrdinal11, true, false, true},
        {"no library file", RegModuleKind::None, false, false, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        DriverFixtureOptions options;
        options.regModule = c.kind;
        // Each row gets its own variant, so no fixture reuses another's driver. Each fixture is
        // removed at the end of its iteration.
        CDriverFixture fixture(L"RegModuleKind" + std::to_wstring(row++), options);
        ASSERT_TRUE(fixture.Install()) << fixture.Error();
        WriteDriverValue(fixture, L"Profile", L"x");

        CRegModuleLoader loader;
        CRegModuleBinder binder;
        EXPECT_EQ(c.loaded, loader.LoadByDriver(fixture.DriverName().c_str())) << c.name;
        // The binder binds exactly when the loader has loaded the library.
        EXPECT_EQ(c.loaded, binder.BindByDriver(fixture.DriverName().c_str())) << c.name;
        EXPECT_EQ(c.loaderBound, loader.IsBound()) << c.name;
        EXPECT_EQ(c.binderBound, binder.IsBound()) << c.name;

        HKEY key = nullptr;
        const LONG opened = loader.OpenKey(fixture.DriverKeyPath().c_str(), KEY_READ, &key);
        EXPECT_EQ(c.loaderBound ? ERROR_SUCCESS : 12, opened) << c.name;
        DWORD size = 0;
        // After a failed open, key stays null and the query answers 12 as well.
        EXPECT_EQ(c.loaderBound ? ERROR_SUCCESS : 12, loader.QueryValue(key, L"Profile", nullptr, &size)) << c.name;
        EXPECT_EQ(c.binderBound, binder.CloseKey(key)) << c.name;
        // A key that opened but could not be closed through the library is closed directly.
        if (opened == ERROR_SUCCESS && !c.binderBound)
            RegCloseKey(key); // the library could not close it
        binder.Release();
        loader.Release();
        // Both releases must free the library in every row.
        EXPECT_EQ(nullptr, GetModuleHandleW(fixture.RegModulePath().c_str())) << c.name;
    }
}

TEST(RegModuleSet, NT5OrLaterOnThisSystem)
{
    EXPECT_TRUE(IsNT5OrLater());
}

} // namespace
