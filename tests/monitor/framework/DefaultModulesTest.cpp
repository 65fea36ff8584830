// The scope that replaces the default resource, string and bitmap modules:
// replaced for its life, restored on every path (return, exception, nested
// scopes), for the thread that opened it only, and the module order of
// pictures and icons.
#include "DefaultModules.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "WideString.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

// Module handles only compared, never used.
HMODULE Fake(int n)
{
    return reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x10000 * n));
}

struct Modules
{
    HMODULE resources;
    HMODULE strings;
    HMODULE bitmaps;
};

// What the calling thread reads.
void ExpectModules(const Modules& expected)
{
    EXPECT_EQ(expected.resources, ResourceModule());
    EXPECT_EQ(expected.strings, DefaultStringModule());
    EXPECT_EQ(expected.bitmaps, BitmapModule());
}

class DefaultModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_hResourceModule, g_hStringModule, g_hBitmapModule};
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
            CDefaultModulesScope inner(Fake(8), nullptr);
            ExpectModules({Fake(8), Fake(8), nullptr});
        }
        ExpectModules({Fake(3), Fake(3), Fake(5)});
    }
    ExpectModules(m_outside);
}

// A scope is its thread's: another thread keeps reading the process's
// modules (or its own scope's), and ending scopes on two threads in any
// order leaves each thread what it had.
TEST_F(DefaultModulesTest, AScopeIsItsThreadsOnly)
{
    // A language library's string, which this program does not hold.
    const HMODULE library = LoadLibraryW((ProgramFolder() + L"\\IKWRES_ENU.DLL").c_str());
    ASSERT_NE(nullptr, library);
    WCHAR caption[64] = L"";
    ASSERT_LT(0, LoadStringW(library, IDS_ZUNAWARN_CAPTION, caption, 64));
    SetDefaultStringModule(nullptr);
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE leave = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE left = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(entered && leave && left);
    HMODULE otherSees = Fake(99);
    std::thread other([&] {
        {
            CDefaultModulesScope scope(Fake(3), library, Fake(5));
            SetEvent(entered);
            WaitForSingleObject(leave, 10000);
        }
        otherSees = PictureModule(nullptr);
        SetEvent(left);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 10000));
    CWideString text;
    EXPECT_FALSE(text.LoadString(IDS_ZUNAWARN_CAPTION)) << "this thread does not read the other thread's string module";
    EXPECT_EQ(Fake(1), PictureModule(nullptr)) << "nor its bitmap library";
    {
        // This thread's own scope, ended after the other thread ended its.
        CDefaultModulesScope mine(Fake(6), Fake(7));
        SetEvent(leave);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(left, 10000));
        EXPECT_EQ(Fake(7), PictureModule(nullptr)) << "the other thread's end leaves this thread's scope";
    }
    other.join();
    EXPECT_EQ(Fake(1), otherSees) << "the other thread is back at the process's modules";
    EXPECT_EQ(Fake(1), PictureModule(nullptr));
    CloseHandle(entered);
    CloseHandle(leave);
    CloseHandle(left);
    FreeLibrary(library);
}

TEST_F(DefaultModulesTest, PicturesComeFromOwnModuleElseBitmapElseResourceLibrary)
{
    EXPECT_EQ(Fake(9), PictureModule(Fake(9)));
    EXPECT_EQ(Fake(1), PictureModule(nullptr)) << "no bitmap library: the resource library";
    CDefaultModulesScope withBitmaps(Fake(3), Fake(5));
    EXPECT_EQ(Fake(5), PictureModule(nullptr));
    EXPECT_EQ(Fake(9), PictureModule(Fake(9)));
    CDefaultModulesScope none(nullptr, nullptr);
    EXPECT_EQ(nullptr, PictureModule(nullptr));
}

} // namespace
