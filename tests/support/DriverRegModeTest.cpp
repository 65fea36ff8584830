// Switching the driver registry mode: counted, thread-safe, one library.
#include "DriverRegMode.h"
#include "DriverSuite.h"
#include "RegistryKey.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Names this suite's simulated driver; the tray test program uses a different variant, so the two
// programs do not share a driver.
struct DriverRegModeTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"RegModeMain"; }
};

// Each test starts with the mode off and a Timer value of 30 in the driver key. ReadTimer yields
// 30 only when the key is read through the library, so that value shows the library was used.
class DriverRegModeTest : public CDriverSuite<DriverRegModeTestTag>
{
protected:
    // The base install runs first. If there is no printer, the suite stops here. The Timer value
    // written here is the one every test later expects to read back.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_TRUE(s_fixture->SetDriverDword(L"Timer", 30));
    }
    // Disables until the count reaches zero. A failed test can leave enables unbalanced, and the
    // next test expects the mode off and the library unloaded.
    void TearDown() override
    {
        while (IsDriverRegModeOn())
            DisableDriverRegModule();
    }

    // GetModuleHandleW returns non-null only while the library is mapped in this process, so the
    // tests can see each load and each free.
    static bool LibraryLoaded() { return GetModuleHandleW(s_fixture->RegModulePath().c_str()) != nullptr; }
    // Returns 1 when the mode comes on and -1 on failure, as the tests check.
    static int EnableByDriver() { return EnableDriverRegModule(kDriverRegByDriver, s_fixture->DriverName().c_str()); }
    static DWORD ReadTimer()
    {
        CHklmRegistryKey key(s_fixture->DriverKeyPath().c_str());
        // A key opened without the library gives 0, never 30.
        return key.IsThroughLibrary() ? key.GetDword(L"Timer") : 0;
    }
};

// The count goes 0 to 1, which loads the library, then to 2, which only counts. It takes two
// disables to bring it back to 0, and only the second frees the library.
TEST_F(DriverRegModeTest, EnablingTwiceLoadsOnceAndNeedsTwoDisables)
{
    EXPECT_EQ(1, EnableByDriver());
    EXPECT_EQ(1, EnableByDriver());
    EXPECT_TRUE(IsDriverRegModeOn());
    DisableDriverRegModule();
    EXPECT_TRUE(IsDriverRegModeOn()) << "an inner disable must not end the outer enable";
    EXPECT_TRUE(LibraryLoaded());
    EXPECT_EQ(30u, ReadTimer());
    DisableDriverRegModule();
    EXPECT_FALSE(IsDriverRegModeOn());
    EXPECT_FALSE(LibraryLoaded()) << "loaded once, freed once";
}

// A disable at count 0 leaves it at 0. Trace: enable gives 1, disable gives 0, a second disable
// stays at 0. The next enable therefore succeeds again.
TEST_F(DriverRegModeTest, DisableWithoutEnableDoesNothing)
{
    DisableDriverRegModule();
    EXPECT_FALSE(IsDriverRegModeOn());
    EXPECT_EQ(1, EnableByDriver());
    DisableDriverRegModule();
    DisableDriverRegModule();
    EXPECT_FALSE(IsDriverRegModeOn());
    EXPECT_EQ(1, EnableByDriver()) << "the count did not go below zero";
    EXPECT_TRUE(IsDriverRegModeOn());
}

// The suite's printer resolves to the same driver, so the library and its Timer value are the same
// as when enabling by driver name.
TEST_F(DriverRegModeTest, ByPrinterName)
{
    EXPECT_EQ(1, EnableDriverRegModule(kDriverRegByPrinter, s_printer.c_str()));
    EXPECT_TRUE(LibraryLoaded());
    EXPECT_EQ(30u, ReadTimer());
}

// Every bad argument must return -1 without turning the mode on. The last case fails because the
// printer's name is the driver name plus " P".
TEST_F(DriverRegModeTest, FailuresLeaveTheModeOff)
{
    struct Case
    {
        const char* name;
        int type;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"unknown type", 3, L"IKW Test RegModeMain"},
        {"null name", kDriverRegByDriver, nullptr},
        {"empty name", kDriverRegByDriver, L""},
        {"unknown driver", kDriverRegByDriver, L"IKW Test no such driver"},
        {"unknown printer", kDriverRegByPrinter, L"IKW Test no such printer"},
        {"driver name given as printer", kDriverRegByPrinter, L"IKW Test RegModeMain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(-1, EnableDriverRegModule(c.type, c.text)) << c.name;
        EXPECT_FALSE(IsDriverRegModeOn()) << c.name;
    }
    // This second driver is installed with no registry library, so enabling by its name fails even
    // though the driver itself exists.
    CDriverFixture noLibrary(L"RegModeNoLibrary", [] {
        DriverFixtureOptions options;
        options.regModule = RegModuleKind::None;
        return options;
    }());
    ASSERT_TRUE(noLibrary.Install()) << noLibrary.Error();
    EXPECT_EQ(-1, EnableDriverRegModule(kDriverRegByDriver, noLibrary.DriverName().c_str()));
    EXPECT_FALSE(IsDriverRegModeOn());
}

// The outer enable and the open key hold the count at 1 or more for the whole test. While four
// threads each enable and disable 50 times, the library is never freed, and all 50 outer reads
// must give 30.
TEST_F(DriverRegModeTest, InnerUsersOnOtherThreadsNeverFreeTheLibraryUnderAnOuterOne)
{
    ASSERT_EQ(1, EnableByDriver());
    CHklmRegistryKey outer(s_fixture->DriverKeyPath().c_str());
    ASSERT_TRUE(outer.IsThroughLibrary());

    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &good] {
            for (int i = 0; i < kRounds; ++i) {
                // A failed enable skips the round, which leaves that thread's count short of
                // kRounds, and the test reports it.
                if (EnableByDriver() != 1)
                    continue;
                if (ReadTimer() == 30)
                    ++good[t];
                DisableDriverRegModule();
            }
        });
    // The outer user reads on while the inner ones come and go.
    int outerGood = 0;
    for (int i = 0; i < kRounds; ++i)
        outerGood += outer.GetDword(L"Timer") == 30;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(kRounds, outerGood);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kRounds, good[t]) << "thread " << t;
    EXPECT_TRUE(IsDriverRegModeOn());
    EXPECT_TRUE(LibraryLoaded());
    // The key is closed before the last disable, after which the library is expected to be gone.
    outer.Close();
    DisableDriverRegModule();
    EXPECT_FALSE(LibraryLoaded());
}

// Six concurrent first enables must all succeed and map the library only once. Six disables then
// bring the count to zero.
TEST_F(DriverRegModeTest, FirstEnablesOnSeveralThreadsLoadOnce)
{
    constexpr int kThreads = 6;
    std::vector<int> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &results] { results[t] = EnableByDriver(); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(1, results[t]) << "thread " << t;
    for (int t = 0; t < kThreads; ++t)
        DisableDriverRegModule();
    EXPECT_FALSE(IsDriverRegModeOn());
    EXPECT_FALSE(LibraryLoaded()) << "a second load would leave a reference behind";
}

} // namespace
