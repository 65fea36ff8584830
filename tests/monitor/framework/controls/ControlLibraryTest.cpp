// Registration of the two classes per module (counted, removed only when
// the last registration is taken back and the windows are gone) and the
// state block of a control window.
#include "ControlLibrary.h"
#include "FrameworkTestSupport.h"
#include "InkMeter.h"
#include "TrackBar.h"
#include <gtest/gtest.h>

namespace {

// Registered asks the system whether a class name exists for a module, apart from the library's
// own count. The fixture loads two resource modules, so registrations for one can be checked not
// to touch the other. Its TearDown unregisters until each count is zero. Each test registers, may
// create windows, unregisters, then checks both the count and what the system still holds. A class
// with live windows stays registered after its count drops to zero.
bool Registered(const char* name, HINSTANCE module)
{
    WNDCLASSA info = {};
    return GetClassInfoA(module, name, &info) != FALSE;
}

class ControlLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both modules must load, and no earlier test may have left a class behind in m_module.
        ASSERT_NE(nullptr, m_module);
        ASSERT_NE(nullptr, m_other);
        ASSERT_FALSE(Registered(kInkMeterClassName, m_module));
    }
    void TearDown() override
    {
        // A test that stops midway may leave counts above zero. Draining them keeps the next SetUp
        // check valid.
        while (ControlClassRegistrations(m_module) > 0)
            UnregisterControlClasses(m_module);
        while (ControlClassRegistrations(m_other) > 0)
            UnregisterControlClasses(m_other);
        FreeLibrary(m_other);
        FreeLibrary(m_module);
    }

    // Member initialisers run before SetUp, which then checks both handles.
    HMODULE m_module = LoadLibraryW((ProgramFolder() + L"\\IKWRES_ENU.DLL").c_str());
    HMODULE m_other = LoadLibraryW((ProgramFolder() + L"\\IKWRES_JPN.DLL").c_str());
};

TEST_F(ControlLibraryTest, RegistersBothClassesWithTheirSettings)
{
    // A return of 1 means the registration succeeded.
    ASSERT_EQ(1, RegisterControlClasses(m_module));
    for (const char* name : {kInkMeterClassName, kTrackBarClassName}) {
        SCOPED_TRACE(name);
        WNDCLASSEXA info = {};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetClassInfoExA(m_module, name, &info));
        EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW), info.style);
        EXPECT_EQ(40, info.cbWndExtra);
        EXPECT_EQ(0, info.cbClsExtra);
        EXPECT_EQ(nullptr, info.hbrBackground);
        EXPECT_EQ(nullptr, info.lpszMenuName);
        EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)), info.hCursor);
        EXPECT_FALSE(Registered(name, m_other)) << "only in the module named";
    }
    UnregisterControlClasses(m_module);
    EXPECT_FALSE(Registered(kInkMeterClassName, m_module));
    EXPECT_FALSE(Registered(kTrackBarClassName, m_module));
}

TEST_F(ControlLibraryTest, NullModuleIsRefused)
{
    EXPECT_EQ(0, RegisterControlClasses(nullptr));
    // A null module has no count, and unregistering it must simply return.
    EXPECT_EQ(0, ControlClassRegistrations(nullptr));
    UnregisterControlClasses(nullptr);
}

TEST_F(ControlLibraryTest, EveryRegistrationNeedsItsUnregistration)
{
    ASSERT_EQ(1, RegisterControlClasses(m_module));
    ASSERT_EQ(1, RegisterControlClasses(m_module));
    ASSERT_EQ(1, RegisterControlClasses(m_other));
    // Counts are kept per module, so m_other's registration does not add to m_module's 2.
    EXPECT_EQ(2, ControlClassRegistrations(m_module));

    UnregisterControlClasses(m_module);
    EXPECT_EQ(1, ControlClassRegistrations(m_module));
    EXPECT_TRUE(Registered(kInkMeterClassName, m_module)) << "registered twice, unregistered once";
    EXPECT_TRUE(Registered(kTrackBarClassName, m_module));

    UnregisterControlClasses(m_module);
    EXPECT_FALSE(Registered(kInkMeterClassName, m_module));
    EXPECT_FALSE(Registered(kTrackBarClassName, m_module));
    EXPECT_TRUE(Registered(kInkMeterClassName, m_other)) << "the other module keeps its own";

    UnregisterControlClasses(m_module); // nothing left to take back
    // The count stays at 0 and does not go below it.
    EXPECT_EQ(0, ControlClassRegistrations(m_module));
    EXPECT_EQ(1, ControlClassRegistrations(m_other));
}

TEST_F(ControlLibraryTest, ClassesGoOnlyAfterTheirWindows)
{
    ASSERT_EQ(1, RegisterControlClasses(m_module));
    HWND meter =
        CreateWindowExA(0, kInkMeterClassName, "", WS_POPUP, 0, 0, 40, 100, nullptr, nullptr, m_module, nullptr);
    ASSERT_NE(nullptr, meter);

    // The count drops to 0, but the system keeps a class while a window of it exists.
    UnregisterControlClasses(m_module);
    EXPECT_EQ(0, ControlClassRegistrations(m_module));
    EXPECT_TRUE(Registered(kInkMeterClassName, m_module)) << "a window of the class still exists";
    EXPECT_FALSE(Registered(kTrackBarClassName, m_module)) << "the other class has no windows";
    InkMeterParam param = {};
    param.anValue[1] = 50;
    SendMessageA(meter, WM_USER, 1, reinterpret_cast<LPARAM>(&param));
    EXPECT_EQ(50, InkMeterStateOf(meter)->anLevel[0]) << "the window keeps working";

    // Registered again meanwhile: the class is used as it is.
    ASSERT_EQ(1, RegisterControlClasses(m_module));
    EXPECT_TRUE(Registered(kTrackBarClassName, m_module));
    UnregisterControlClasses(m_module);
    // The ink meter class is still held by the meter window after this unregistration.
    EXPECT_TRUE(Registered(kInkMeterClassName, m_module));

    DestroyWindow(meter);
    // The next call of either function, for any module, removes it.
    UnregisterControlClasses(m_other);
    EXPECT_FALSE(Registered(kInkMeterClassName, m_module));
}

TEST_F(ControlLibraryTest, StateLivesInALockedMovableBlockOfTheExtraBytes)
{
    ASSERT_EQ(1, RegisterControlClasses(m_module));
    for (const char* name : {kInkMeterClassName, kTrackBarClassName}) {
        SCOPED_TRACE(name);
        HWND window = CreateWindowExA(0, name, "", WS_POPUP, 0, 0, 120, 40, nullptr, nullptr, m_module, nullptr);
        ASSERT_NE(nullptr, window);
        // The state pointer is stored at offset 0 of the window's extra bytes.
        void* state = ControlState(window);
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(state), GetWindowLongPtrA(window, 0));
        // GlobalHandle maps the locked pointer back to its block. For a movable block, the handle
        // and the pointer differ.
        HGLOBAL block = GlobalHandle(state);
        ASSERT_NE(nullptr, block);
        EXPECT_NE(static_cast<void*>(block), state) << "a movable block";
        // Lock count 1: the block is locked exactly once while the window exists.
        EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT);
        DestroyWindow(window);
    }
}

TEST(InkMeterStateTest, StartsWithTheInitialValues)
{
    // Registers for the test program's own module and creates a 33 x 77 window, the size rcClient
    // must report.
    ASSERT_EQ(1, RegisterControlClasses(GetModuleHandleW(nullptr)));
    HWND meter = CreateWindowExA(0, kInkMeterClassName, "", WS_POPUP, 0, 0, 33, 77, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, meter);
    const InkMeterState* state = InkMeterStateOf(meter);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(1, state->bEnabled);
    EXPECT_EQ(1, state->bText);
    EXPECT_EQ(-1, state->nClickId);
    EXPECT_EQ(RGB(0, 128, 128), state->crBack);
    EXPECT_EQ(0, state->bOpaque);
    EXPECT_EQ(0, state->nStyle);
    EXPECT_NE(nullptr, state->hPalette);
    EXPECT_EQ(33, state->rcClient.right);
    EXPECT_EQ(77, state->rcClient.bottom);
    PALETTEENTRY entries[64] = {};
    // The palette has 64 entries. Entry 63's blue, for example, is MulDiv(63, 255, 64) = 16065 /
    // 64, about 251.
    ASSERT_EQ(64u, GetPaletteEntries(state->hPalette, 0, 64, entries));
    EXPECT_EQ(0, entries[0].peRed);
    EXPECT_EQ(MulDiv(32, 255, 64), entries[32].peGreen);
    EXPECT_EQ(MulDiv(63, 255, 64), entries[63].peBlue);
    DestroyWindow(meter);
    // Balances the registration at the start of the test.
    UnregisterControlClasses(GetModuleHandleW(nullptr));
}

} // namespace
