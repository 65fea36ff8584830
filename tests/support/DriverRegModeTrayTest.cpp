// The tray program's binding: its own set on the heap, read-only machine-wide
// keys. A process-wide switch, so it has a test program of its own.
#include "DriverSuite.h"
#include "DriverRegMode.h"
#include "RegModuleSet.h"
#include "RegistryKey.h"
#include <gtest/gtest.h>

namespace {

// Names its own driver, separate from the main suite's.
struct DriverRegModeTrayTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"RegModeTray"; }
};

class DriverRegModeTrayTest : public CDriverSuite<DriverRegModeTrayTestTag>
{
protected:
    // The Timer value 45 differs from the main suite's 30, so a read here cannot be mistaken for
    // the other suite's data.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_TRUE(s_fixture->SetDriverDword(L"Timer", 45));
    }
};

// In heap-set mode with no set given, opening a key returns kRegModuleUnbound, closing reports
// false, and enabling fails. Once a set is given, enabling works, reads go through the library,
// and the last disable frees it.
TEST_F(DriverRegModeTrayTest, WorksOnlyThroughTheHeapSetOnceMade)
{
    UseHeapRegModuleSet(nullptr);
    ASSERT_TRUE(IsHeapRegModuleSetInUse());

    // Before the tray program has made its set: nothing reaches a library.
    HKEY key = nullptr;
    EXPECT_EQ(kRegModuleUnbound, RegModuleOpenKey(s_fixture->DriverKeyPath().c_str(), KEY_READ, &key));
    EXPECT_FALSE(RegModuleCloseKey(reinterpret_cast<HKEY>(1))) << "closing does nothing";
    EXPECT_EQ(-1, EnableDriverRegModule(kDriverRegByDriver, s_fixture->DriverName().c_str()));
    EXPECT_FALSE(IsDriverRegModeOn());

    CRegModuleSet* set = new CRegModuleSet;
    UseHeapRegModuleSet(set);
    ASSERT_EQ(1, EnableDriverRegModule(kDriverRegByDriver, s_fixture->DriverName().c_str()));
    {
        CHklmRegistryKey driverKey(s_fixture->DriverKeyPath().c_str());
        EXPECT_TRUE(driverKey.IsThroughLibrary());
        EXPECT_EQ(45u, driverKey.GetDword(L"Timer"));
    }
    DisableDriverRegModule();
    EXPECT_EQ(nullptr, GetModuleHandleW(s_fixture->RegModulePath().c_str())) << "freed with the last user";
    // The set is unbound before it is deleted, so the process-wide switch never points at freed
    // memory.
    UseHeapRegModuleSet(nullptr);
    delete set;
}

TEST_F(DriverRegModeTrayTest, MachineWideKeysOpenReadOnly)
{
    UseHeapRegModuleSet(nullptr);
    // The write access that was asked for is dropped. Access() reports only KEY_READ, and a value
    // write through the handle fails.
    CHklmRegistryKey key(s_fixture->DriverKeyPath().c_str(), KEY_READ | KEY_SET_VALUE);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ), key.Access());
    SetLastError(0xDEADBEEF);
    const DWORD value = 1;
    EXPECT_NE(ERROR_SUCCESS, RegSetValueExW(key.Handle(), L"Written", 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

} // namespace
