#pragma once
// A simulated driver installation for the communication-library tests: its
// install folder holds a copy of a stand-in build, named by the driver value
// QBAPI32 (or put there as QBAPI.DLL), a printer on "FILE:", and a scenario
// of the simulated printer that accepts that printer's name.
#include "DriverFixture.h"
#include "SimControl.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

enum class QbLibraryPlacement
{
    NamedByValue, // copied as IKWT<variant>Q.DLL, the driver value QBAPI32 names it
    DefaultName,  // copied as QBAPI.DLL into the install folder, no QBAPI32
    Absent,       // no library in the install folder and no QBAPI32
};

class CQbTestDriver
{
public:
    // standIn: file name of the stand-in build beside the test program.
    CQbTestDriver(const std::wstring& variant, QbLibraryPlacement placement,
                  const std::wstring& standIn = L"QBAPI.DLL");
    ~CQbTestDriver();
    CQbTestDriver(const CQbTestDriver&) = delete;
    CQbTestDriver& operator=(const CQbTestDriver&) = delete;

    // Installs the driver, a printer and the library; false with Error().
    bool Install();
    // Fills the names of g_BaseInfo that the binding reads.
    void UseForBinding() const;

    const std::wstring& Printer() const { return m_printer; }
    // Where the library lies in the install folder (empty for Absent).
    const std::wstring& LibraryPath() const { return m_libraryPath; }
    bool LibraryLoaded() const;
    CDriverFixture& Fixture() { return *m_fixture; }
    const std::string& Error() const { return m_error; }

private:
    QbLibraryPlacement m_placement;
    std::wstring m_standIn;
    std::unique_ptr<CDriverFixture> m_fixture;
    std::wstring m_printer;
    std::wstring m_libraryPath;
    std::wstring m_copiedDefault; // QBAPI.DLL that this object put into the install folder
    std::string m_error;
};

// A test suite on one driver whose install folder holds the stand-in named
// by QBAPI32. Tag::Variant() names the driver (unique among test programs).
// Every test leaves the library freed.
template <class Tag>
class CQbDriverSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CQbTestDriver(Tag::Variant(), QbLibraryPlacement::NamedByValue);
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_driver);
        s_driver->UseForBinding();
    }
    void TearDown() override { EXPECT_FALSE(s_driver->LibraryLoaded()) << "the library is freed with its last user"; }

    static CQbTestDriver* s_driver;
};

template <class Tag>
CQbTestDriver* CQbDriverSuite<Tag>::s_driver = nullptr;

// The same suite with the product's waits divided by Tag::kWaitDivisor in
// every test; the replaceable calls are restored after each.
template <class Tag>
class CQbTimedDriverSuite : public CQbDriverSuite<Tag>
{
protected:
    void SetUp() override
    {
        CQbDriverSuite<Tag>::SetUp();
        SystemCalls().waitDivisor = Tag::kWaitDivisor;
    }
    void TearDown() override
    {
        RestoreSystemCalls();
        CQbDriverSuite<Tag>::TearDown();
    }
};
