// The scope that replaces the default resource, string and bitmap modules:
// replaced for its life, restored on every path (return, exception, nested
// scopes), and the module order of pictures and icons.
#include "DefaultModules.h"
#include "MonitorGlobals.h"
#include "WideString.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Module handles only compared, never used.
HMODULE Fake(int n)
{
    // Multiples of 0x10000 give a distinct handle for each n, all non-null for n above 0.
    return reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x10000 * n));
}

struct Modules
{
    HMODULE resources;
    HMODULE strings;
    HMODULE bitmaps;
};

Modules Current()
{
    return {g_hResourceModule, g_hStringModule, g_hBitmapModule};
}

void ExpectModules(const Modules& expected)
{
    EXPECT_EQ(expected.resources, g_hResourceModule);
    EXPECT_EQ(expected.strings, g_hStringModule);
    EXPECT_EQ(expected.bitmaps, g_hBitmapModule);
}

class DefaultModulesTest : public ::testing::Test
{
protected:
    // Each test starts from resources Fake(1), strings Fake(2) and no bitmap library, which
    // matches m_outside. Strings are set through SetDefaultStringModule.
    void SetUp() override
    {
        m_saved = Current();
        g_hResourceModule = Fake(1);
        SetDefaultStringModule(Fake(2));
        g_hBitmapModule = nullptr;
    }
    void TearDown() override
    {
        g_hResourceModule = m_saved.resources;
        SetDefaultStringModule(m_saved.strings);
        g_hBitmapModule = m_saved.bitmaps;
    }

    const Modules m_outside = {Fake(1), Fake(2), nullptr};
    Modules m_saved = {};
};

TEST_F(DefaultModulesTest, ReplacesAllThreeForItsLife)
{
    {
        CDefaultModulesScope scope(Fake(3), Fake(4), Fake(5));
        ExpectModules({Fake(3), Fake(4), Fake(5)});
    }
    ExpectModules(m_outside);
    {
        CDefaultModulesScope scope(Fake(6), Fake(7));
        // The resource library also serves strings.
        ExpectModules({Fake(6), Fake(6), Fake(7)});
    }
    ExpectModules(m_outside);
}

// Both returns pass through the scope's destructor.
int LeaveEarly(bool early)
{
    CDefaultModulesScope scope(Fake(3), nullptr);
    if (early)
        return 1;
    return 2;
}

void Throw()
{
    CDefaultModulesScope scope(Fake(3), Fake(5));
    // The exception unwinds through the scope, which must still restore the modules.
    throw std::runtime_error("dialog failed");
}

TEST_F(DefaultModulesTest, RestoresOnEveryPath)
{
    EXPECT_EQ(1, LeaveEarly(true));
    ExpectModules(m_outside);
    EXPECT_EQ(2, LeaveEarly(false));
    ExpectModules(m_outside);
    EXPECT_THROW(Throw(), std::runtime_error);
    ExpectModules(m_outside);
}

TEST_F(DefaultModulesTest, NestedScopesRestoreInTurn)
{
    {
        CDefaultModulesScope outer(Fake(3), Fake(5));
        {
            // The inner null bitmap library replaces the outer Fake(5), and Fake(5) is back once
            // the inner scope ends.
            CDefaultModulesScope inner(Fake(8), nullptr);
            ExpectModules({Fake(8), Fake(8), nullptr});
        }
        ExpectModules({Fake(3), Fake(3), Fake(5)});
    }
    ExpectModules(m_outside);
}

TEST_F(DefaultModulesTest, PicturesComeFromOwnModuleElseBitmapElseResourceLibrary)
{
    // An explicit module wins. Otherwise the bitmap library is used, then the resource library,
    // and with both null the result is null.
    EXPECT_EQ(Fake(9), PictureModule(Fake(9)));
    EXPECT_EQ(Fake(1), PictureModule(nullptr)) << "no bitmap library: the resource library";
    CDefaultModulesScope withBitmaps(Fake(3), Fake(5));
    EXPECT_EQ(Fake(5), PictureModule(nullptr));
    EXPECT_EQ(Fake(9), PictureModule(Fake(9)));
    // The second scope shadows the first until the test ends, and both are restored in reverse
    // order.
    CDefaultModulesScope none(nullptr, nullptr);
    EXPECT_EQ(nullptr, PictureModule(nullptr));
}

} // namespace
