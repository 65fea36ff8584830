// The reader of a driver's ordering key: its path, and its values or the
// caller's defaults, against the real registry.
#include "IoUrlKey.h"
#include "RegistryKey.h"
#include <gtest/gtest.h>
#include <string>

namespace {

const wchar_t kDriver[] = L"IoUrlKeyTest Driver";
// The path is the driver's name followed by " IO_URL" under Software\Torva, which is what
// PathOfTheDriver requires IoUrlKeyPath to build.
const wchar_t kPath[] = L"Software\\Torva\\IoUrlKeyTest Driver IO_URL";

class IoUrlKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both deletions run and their results are ignored, so the key is gone however much a test
        // wrote into it; TearDown repeats this so nothing reaches the next test.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPath);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPath);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(IoUrlKeyTest, PathOfTheDriver)
{
    EXPECT_STREQ(kPath, static_cast<LPCWSTR>(IoUrlKeyPath(kDriver)));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(IoUrlKeyPath(L"")));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(IoUrlKeyPath(nullptr)));
}

TEST_F(IoUrlKeyTest, MissingKeyGivesTheDefaults)
{
    const CIoUrlKey key(kDriver);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(key.IsThroughLibrary());
    EXPECT_EQ(7u, key.GetDword(L"EnablePopup", 7));
    EXPECT_STREQ(L"none", static_cast<LPCWSTR>(key.QueryString(L"BorderLine", L"none")));
    // A null default comes back as an empty string rather than a null pointer.
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(key.QueryString(L"BorderLine", nullptr)));
    EXPECT_FALSE(CIoUrlKey(L"").IsOpen());
}

TEST_F(IoUrlKeyTest, ValuesOfTheKey)
{
    {
        // The writing key lives only in this scope, so it is closed before CIoUrlKey opens the
        // same key to read it.
        CRegistryKey machine(HKEY_LOCAL_MACHINE, kPath, true);
        ASSERT_TRUE(machine.IsOpen());
        ASSERT_TRUE(machine.SetDword(L"EnablePopup", 1));
        ASSERT_TRUE(machine.SetString(L"BorderLine", L"20,10"));
    }
    const CIoUrlKey key(kDriver);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_FALSE(key.IsThroughLibrary()) << "opened directly";
    EXPECT_EQ(1u, key.GetDword(L"EnablePopup", 0));
    EXPECT_EQ(5u, key.GetDword(L"Missing", 5));
    EXPECT_STREQ(L"20,10", static_cast<LPCWSTR>(key.QueryString(L"BorderLine", L"")));
    EXPECT_STREQ(L"x", static_cast<LPCWSTR>(key.QueryString(L"Custom_Msg00", L"x")));
}

} // namespace
