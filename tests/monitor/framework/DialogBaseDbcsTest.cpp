// The substitute dialog font of double-byte systems. This program runs under
// a Japanese locale (LANG and LC_ALL set by its test entry), where Wine's
// system code page is 932 and SM_DBCSENABLED is non-zero.
#include "DialogBase.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One template: its gtest name, its resource id, whether the dialog must get a substitute font,
// and the point size expected for that font.
struct SubstituteCase
{
    const char* name;
    int templateId;
    bool substituted;
    int points; // 0: the default GUI font's own height
};

class DialogBaseDbcsTest : public ::testing::TestWithParam<SubstituteCase>
{
};

LOGFONTW StockGuiFont()
{
    LOGFONTW font = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    return font;
}

TEST_P(DialogBaseDbcsTest, SubstitutesTheOldDialogFonts)
{
    // Without double-byte support no substitute is made, so every row would test the wrong case.
    ASSERT_NE(0, GetSystemMetrics(SM_DBCSENABLED)) << "the Japanese locale did not take effect";
    const SubstituteCase& row = GetParam();
    // English texts: the test machines have no font with Japanese glyphs.
    CStandInModules modules(L"IKWRES_ENU.DLL");
    ASSERT_TRUE(modules.Loaded());
    CTestDialog dialog(row.templateId);
    HFONT substitute = nullptr;
    const std::string name = row.name;
    const DialogRun run = RunDialog(
        L"DialogBaseDbcs_" + std::wstring(name.begin(), name.end()), [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            // Read while the dialog runs, as the dialog holds the font only for its window's life.
            substitute = dialog.GetSubstituteFont();
            EXPECT_EQ(row.substituted, substitute != nullptr);
            if (substitute) {
                EXPECT_EQ(substitute, probe.Font(IDC_FWT_TEXT)) << "every child has the font";
                EXPECT_EQ(substitute, probe.Font(IDOK));
                LOGFONTW font = {};
                ASSERT_TRUE(GetObjectW(substitute, sizeof(font), &font));
                const LOGFONTW stock = StockGuiFont();
                EXPECT_STREQ(stock.lfFaceName, font.lfFaceName);
                HDC dc = GetDC(probe.Window());
                const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
                ReleaseDC(probe.Window(), dc);
                // A point size becomes a negative pixel height, the character height: 10 points at
                // 96 dots per inch give -MulDiv(10, 96, 72) = -13. Rows with 0 expect the stock
                // font's own height.
                EXPECT_EQ(row.points ? -MulDiv(row.points, dpi, 72) : stock.lfHeight, font.lfHeight);
            }
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
    // After the dialog ends the object no longer points at the font.
    EXPECT_EQ(nullptr, dialog.GetSubstituteFont());
    if (substitute) {
        // GetObjectType answers 0 for a handle that names no object.
        EXPECT_EQ(0u, GetObjectType(substitute)) << "deleted at WM_DESTROY";
    }
}

// The MS Sans Serif and Helv templates are substituted, the 8-point ones at the stock height and
// the 10-point one at 10 points; Tahoma keeps its font.
INSTANTIATE_TEST_SUITE_P(Templates, DialogBaseDbcsTest,
                         ::testing::Values(SubstituteCase{"SansSerif8", IDD_FWT_BASIC, true, 0},
                                           SubstituteCase{"SansSerif10", IDD_FWT_BASIC10, true, 10},
                                           SubstituteCase{"Helv8", IDD_FWT_HELV, true, 0},
                                           SubstituteCase{"Tahoma8", IDD_FWT_TAHOMA, false, 0}),
                         [](const ::testing::TestParamInfo<SubstituteCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
