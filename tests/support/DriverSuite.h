#pragma once
// A test suite on one simulated driver (CDriverFixture) with one printer
// "<driver name> P", installed before the suite's first test and removed
// after its last. Tag::Variant() names the driver (unique among the test
// programs); a Tag derives from DriverSuiteTag, whose Options() it may hide
// with options of its own. A suite that installs more (driver files, a
// second printer) does so in its own SetUpTestSuite after this one's, once
// s_printer is not empty.
#include "DriverFixture.h"
#include <gtest/gtest.h>
#include <string>

struct DriverSuiteTag
{
    static DriverFixtureOptions Options() { return {}; }
};

template <class Tag>
class CDriverSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_fixture = new CDriverFixture(Tag::Variant(), Tag::Options());
        s_printer = s_fixture->InstallWithPrinter(L"P");
    }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
        s_printer.clear();
    }
    // Every test stops at once when the driver or its printer is missing.
    void SetUp() override { ASSERT_FALSE(s_printer.empty()) << s_fixture->Error(); }

    static CDriverFixture* s_fixture;
    static std::wstring s_printer;
};

template <class Tag>
CDriverFixture* CDriverSuite<Tag>::s_fixture = nullptr;
template <class Tag>
std::wstring CDriverSuite<Tag>::s_printer;
