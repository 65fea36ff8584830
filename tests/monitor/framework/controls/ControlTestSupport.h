#pragma once
// Equipment of the control library's window tests: the classes registered
// for a test, and colour comparisons of captured pixels.
#include "ControlLibrary.h"
#include "FrameworkTestSupport.h"
#include "ScreenShot.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <functional>
#include <string>

// RegisterControlClasses(module) for the life of the object (after the
// windows of the test are gone).
class CRegisteredControls
{
public:
    explicit CRegisteredControls(HINSTANCE module) : m_module(module), m_ok(RegisterControlClasses(module) == 1) {}
    ~CRegisteredControls()
    {
        if (m_ok)
            UnregisterControlClasses(m_module);
    }
    CRegisteredControls(const CRegisteredControls&) = delete;
    CRegisteredControls& operator=(const CRegisteredControls&) = delete;

    bool Ok() const { return m_ok; }

private:
    HINSTANCE m_module;
    bool m_ok;
};

inline bool Near(COLORREF actual, COLORREF expected, int tolerance = 0)
{
    return actual != CLR_INVALID && std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

// Pixels of rect near color.
inline int CountNear(const CCapturedImage& image, const RECT& rect, COLORREF color, int tolerance = 0)
{
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            count += Near(image.At(x, y), color, tolerance) ? 1 : 0;
    return count;
}

// Paints the dialog and then its controls, as the message loop would (the
// controls draw over what the dialog painted under them).
inline void Settle(CWindowProbe& probe)
{
    UpdateWindow(probe.Window());
    probe.Pump(30);
}

// A dialog of the stand-in language library whose template holds the
// controls, with the classes registered in that library for the test.
class CControlDialogTest : public ::testing::Test
{
protected:
    explicit CControlDialogTest(int templateId) : m_dialog(templateId) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_modules.Loaded());
        ASSERT_TRUE(m_controls.Ok());
    }

    // Shows the dialog and runs script inside its loop; name names the
    // screenshots.
    DialogRun Run(const std::wstring& name, const std::function<void(CWindowProbe&)>& script)
    {
        return RunDialog(
            name, [&] { return m_dialog.DoModal(); }, script);
    }

    CStandInModules m_modules;
    CRegisteredControls m_controls{m_modules.Resources()};
    CTestDialog m_dialog;
};
