// Labels with font and colours of their own: defaults, a font made once from
// the label's settings, the back brush, and the colours a live dialog paints
// with when it answers WM_CTLCOLORSTATIC through the label.
#include "StaticLabel.h"
#include "CtrlWnd.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "SimpleLabel.h"
#include "WindowTest.h"
#include <gtest/gtest.h>

namespace {

// The offline tests use labels with no control. The getters report system-colour defaults, no
// brush exists and no font can be made. SetBackColor builds a brush of its colour and deletes the
// brush before it. The live test sets font and colours before the dialog exists and lets the
// dialog answer WM_CTLCOLORSTATIC for this label alone through OnCtlColor. It then checks the
// font's fields and the captured pixels. ApplyFont builds the font only on its first call, so
// settings changed afterwards do not reach it.
TEST(StaticLabelTest, DefaultsAndNoFontWithoutControl)
{
    CStaticLabel label;
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), label.GetTextColor());
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), label.GetBackColor());
    EXPECT_EQ(nullptr, label.GetBackBrush());
    EXPECT_EQ(0, label.ApplyFont());
    EXPECT_EQ(nullptr, label.GetFont());
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), label.OnCtlColor(dc)) << "the button face while no brush exists";
    DeleteDC(dc);
}

TEST(StaticLabelTest, BackColorReplacesItsBrush)
{
    CStaticLabel label;
    // The three arguments are red, green and blue, so (0, 0, 128) gives RGB(0, 0, 128).
    label.SetBackColor(0, 0, 128);
    EXPECT_EQ(RGB(0, 0, 128), label.GetBackColor());
    HBRUSH first = label.GetBackBrush();
    ASSERT_NE(nullptr, first);
    LOGBRUSH brush = {};
    ASSERT_TRUE(GetObjectW(first, sizeof(brush), &brush));
    EXPECT_EQ(RGB(0, 0, 128), brush.lbColor);
    // A second colour replaces the brush, so the first handle must stop naming a GDI object.
    label.SetBackColor(10, 20, 30);
    EXPECT_EQ(0u, GetObjectType(first)) << "the old brush is deleted";
    ASSERT_TRUE(GetObjectW(label.GetBackBrush(), sizeof(brush), &brush));
    EXPECT_EQ(RGB(10, 20, 30), brush.lbColor);
}

TEST(StaticLabelTest, PaintsInItsFontAndColours)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const COLORREF text = RGB(255, 255, 0);
    const COLORREF back = RGB(0, 0, 128);
    CStaticLabel label;
    // All settings are made before the label has a control; ApplyFont, called later, turns them
    // into a font.
    label.SetPointSize(12);
    label.SetWeight(FW_BOLD);
    label.SetUnderline(true);
    label.SetFaceName(L"Tahoma");
    label.SetTextColor(text);
    label.SetBackColor(0, 0, 128);
    CSimpleLabel simple;
    CSimpleLabel bold;
    bold.SetBold(true);
    CTestDialog dialog(IDD_FWT_LABELS);
    dialog.onAttach = [&](HWND window) {
        label.Attach(GetDlgItem(window, IDC_FWT_STATIC_LABEL));
        simple.Attach(GetDlgItem(window, IDC_FWT_SIMPLE));
        bold.Attach(GetDlgItem(window, IDC_FWT_SIMPLE_BOLD));
    };
    dialog.onMessage = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        // Only this label's colour message is answered, so other statics get default colours. The
        // returned brush becomes the dialog procedure's result.
        if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == label.GetHwnd())
            return reinterpret_cast<INT_PTR>(label.OnCtlColor(reinterpret_cast<HDC>(wParam)));
        return CTestDialog::kNotHandled;
    };
    const DialogRun run = RunDialog(
        L"Labels", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            EXPECT_EQ(1, label.ApplyFont());
            EXPECT_EQ(1, simple.SetFont());
            EXPECT_EQ(1, bold.SetFont());
            HFONT font = label.GetFont();
            ASSERT_NE(nullptr, font);
            EXPECT_EQ(font, probe.Font(IDC_FWT_STATIC_LABEL));
            LOGFONTW logFont = {};
            ASSERT_TRUE(GetObjectW(font, sizeof(logFont), &logFont));
            HDC dc = GetDC(probe.Window());
            const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
            ReleaseDC(probe.Window(), dc);
            // 12 points at the dialog's resolution: at 96 dpi, MulDiv(12, 96, 72) = 16, so
            // lfHeight is -16.
            EXPECT_EQ(-MulDiv(12, dpi, 72), logFont.lfHeight);
            EXPECT_EQ(FW_BOLD, logFont.lfWeight);
            EXPECT_TRUE(logFont.lfUnderline);
            EXPECT_STREQ(L"Tahoma", logFont.lfFaceName);

            // These settings come after the font exists, so the second ApplyFont must keep the
            // first handle.
            label.SetPointSize(20);
            label.SetFaceName(L"Courier");
            EXPECT_EQ(1, label.ApplyFont());
            EXPECT_EQ(font, label.GetFont()) << "later settings leave the font as it is";

            // Fills two other statics of the dialog. Only the screenshot shows them; no check
            // below reads them.
            CCtrlWnd(probe.Item(IDC_FWT_FITTED)).SetFittedText(CWideString(MAKEINTRESOURCEW(IDS_FWT_LONG_TEXT)));
            CCtrlWnd(probe.Item(IDC_FWT_FITS)).SetFittedText(L"A text that fits");
            InvalidateRect(probe.Window(), nullptr, TRUE);
            CCapturedImage image;
            ASSERT_TRUE(probe.Capture(image, IDC_FWT_STATIC_LABEL));
            const RECT all = {0, 0, image.width, image.height};
            const int area = image.width * image.height;
            // More than half the label's pixels must be the back colour, e.g. over 1000 of a 100 x
            // 20 capture.
            EXPECT_GT(image.Count(all, back), area / 2) << "the back colour fills the label";
            EXPECT_GT(image.Count(all, text), 20) << "the text is in the text colour";
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

} // namespace
