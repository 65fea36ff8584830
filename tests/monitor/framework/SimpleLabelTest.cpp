// Labels in a font of their own: 10 points of the parent's resolution, heavy
// when bold, made once, sent to the control and deleted with the label.
#include "SimpleLabel.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>

namespace {

// ParentDpi reads the vertical resolution of the DC of the control's parent, which is what the
// label's font height is checked against. The live test shows a dialog with a normal and a bold
// label. For each it checks the font's height, weight, face and quality, and that a second SetFont
// returns the same handle. The labels live in an inner block, so once it closes, the saved font
// handles show whether destroying a label deleted its font.
int ParentDpi(HWND control)
{
    HDC dc = GetDC(GetParent(control));
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(GetParent(control), dc);
    return dpi;
}

TEST(SimpleLabelTest, WithoutControlNoFontIsMade)
{
    CSimpleLabel label;
    EXPECT_EQ(0, label.SetFont());
    EXPECT_EQ(nullptr, label.GetFont());
}

TEST(SimpleLabelTest, MakesItsFontOnceAndGivesItToTheControl)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CTestDialog dialog(IDD_FWT_LABELS);
    HFONT normalFont = nullptr;
    HFONT boldFont = nullptr;
    {
        // Declared in the inner block, so both labels are destroyed at its closing brace, before
        // the final checks.
        CSimpleLabel normal;
        CSimpleLabel bold;
        bold.SetBold(true);
        dialog.onAttach = [&](HWND window) {
            normal.Attach(GetDlgItem(window, IDC_FWT_SIMPLE));
            bold.Attach(GetDlgItem(window, IDC_FWT_SIMPLE_BOLD));
        };
        const DialogRun run = RunDialog(
            L"SimpleLabel", [&] { return dialog.DoModal(); },
            [&](CWindowProbe& probe) {
                const struct
                {
                    const char* name;
                    CSimpleLabel& label;
                    int id;
                    // Expected lfWeight: 0 for the normal label and FW_HEAVY for the bold one.
                    LONG weight;
                } rows[] = {
                    {"normal", normal, IDC_FWT_SIMPLE, 0},
                    {"bold", bold, IDC_FWT_SIMPLE_BOLD, FW_HEAVY},
                };
                for (const auto& row : rows) {
                    SCOPED_TRACE(row.name);
                    EXPECT_EQ(1, row.label.SetFont());
                    HFONT font = row.label.GetFont();
                    ASSERT_NE(nullptr, font);
                    EXPECT_EQ(font, probe.Font(row.id));
                    LOGFONTW logFont = {};
                    ASSERT_TRUE(GetObjectW(font, sizeof(logFont), &logFont));
                    // 10 points at the parent's resolution: at 96 dpi, MulDiv(10, 96, 72) = 13, so
                    // lfHeight is -13.
                    EXPECT_EQ(-MulDiv(10, ParentDpi(probe.Item(row.id)), 72), logFont.lfHeight);
                    EXPECT_EQ(row.weight, logFont.lfWeight);
                    EXPECT_STREQ(L"MS Sans Serif", logFont.lfFaceName);
                    EXPECT_FALSE(logFont.lfItalic);
                    EXPECT_FALSE(logFont.lfUnderline);
                    EXPECT_EQ(PROOF_QUALITY, logFont.lfQuality);
                    EXPECT_EQ(1, row.label.SetFont());
                    EXPECT_EQ(font, row.label.GetFont()) << "made once";
                }
                // Saved before the block ends, so the handles can still be checked after the
                // labels are destroyed.
                normalFont = normal.GetFont();
                boldFont = bold.GetFont();
                EXPECT_TRUE(probe.Screenshot());
                EXPECT_TRUE(probe.Click(IDOK));
            });
        EXPECT_TRUE(run.found);
        // GetObjectType returns 0 once a handle no longer names a GDI object. Here the labels
        // still exist, so it must be non-zero.
        EXPECT_NE(0u, GetObjectType(normalFont));
    }
    EXPECT_EQ(0u, GetObjectType(normalFont)) << "deleted with the label";
    EXPECT_EQ(0u, GetObjectType(boldFont));
}

} // namespace
