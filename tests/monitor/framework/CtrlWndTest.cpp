// Control handles: reading a control's text with a growing buffer (counted
// by the WM_GETTEXT messages the control receives), texts set only when they
// are new, and texts fitted to a control's width with "..." in a live dialog.
#include "CtrlWnd.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the read test: its gtest case name, the text length in characters, and how many
// WM_GETTEXT messages reading that text must take.
struct TextCase
{
    const char* name;
    int length;
    int reads; // WM_GETTEXT messages
};

class CtrlWndTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(CtrlWndTextTest, ReadsTheWholeText)
{
    const TextCase& row = GetParam();
    CTestStatic control(true, 100, 20, WM_GETTEXT);
    std::wstring text;
    // Letters cycle from a to z, so the text holds no null and a cut or repeated piece would not
    // compare equal.
    for (int i = 0; i < row.length; ++i)
        text += static_cast<wchar_t>(L'a' + i % 26);
    ASSERT_TRUE(SetWindowTextW(control.Get(), text.c_str()));
    CCtrlWnd wrapper(control.Get());
    // It starts as "stale", so the rows show that GetText replaces the old contents, down to an
    // empty result for the empty text.
    CWideString read(L"stale");
    wrapper.GetText(read);
    EXPECT_EQ(text, static_cast<LPCWSTR>(read));
    EXPECT_EQ(row.reads, control.Count());
}

// The counts match a buffer of 64 characters that grows by 64 whenever a read fills it: 62
// characters leave room and take one read, 63 fill 64 with the null and need a read at 128, 127
// need a third at 192, and 300 need reads at 64, 128, 192, 256 and 320.
INSTANTIATE_TEST_SUITE_P(Lengths, CtrlWndTextTest,
                         ::testing::Values(TextCase{"Empty", 0, 1}, TextCase{"Short", 10, 1},
                                           TextCase{"FillsAllButOne", 62, 1}, TextCase{"FillsTheBuffer", 63, 2},
                                           TextCase{"Longer", 64, 2}, TextCase{"TwoEnlargements", 127, 3},
                                           TextCase{"Long", 300, 5}),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(CtrlWndTest, WithoutControlTheTextIsEmpty)
{
    // A wrapper made without a handle has no window to read, yet GetText still empties the string
    // it is given.
    CCtrlWnd wrapper;
    CWideString read(L"stale");
    wrapper.GetText(read);
    EXPECT_TRUE(read.IsEmpty());
}

// The width of text in the control's font.
int TextWidth(HWND control, const std::wstring& text)
{
    HDC dc = GetDC(control);
    // The text is measured in the font the control answers to WM_GETFONT, so the width compares
    // with what SetFittedText had to fit; the old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

int ClientWidth(HWND control)
{
    RECT client = {};
    GetClientRect(control, &client);
    return client.right;
}

std::wstring WindowText(HWND control)
{
    WCHAR text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

TEST(CtrlWndTest, FitsTextsToTheControlWidth)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CTestDialog dialog(IDD_FWT_LABELS);
    CWideString longText(MAKEINTRESOURCEW(IDS_FWT_LONG_TEXT));
    const std::wstring full = static_cast<LPCWSTR>(longText);
    // An empty string means the resource was not loaded, and every check below would then test
    // nothing.
    ASSERT_FALSE(full.empty());
    const DialogRun run = RunDialog(
        L"CtrlWnd_FittedTexts", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            const std::wstring shortText = L"Idle";
            CCtrlWnd(probe.Item(IDC_FWT_FITS)).SetFittedText(shortText.c_str());
            EXPECT_EQ(shortText, probe.Text(IDC_FWT_FITS)) << "a text that fits is set unchanged";

            HWND narrow = probe.Item(IDC_FWT_FITTED);
            CCtrlWnd(narrow).SetFittedText(full.c_str());
            const std::wstring fitted = probe.Text(IDC_FWT_FITTED);
            ASSERT_GT(fitted.size(), 3u);
            ASSERT_EQ(L"...", fitted.substr(fitted.size() - 3));
            const std::wstring kept = fitted.substr(0, fitted.size() - 3);
            EXPECT_EQ(full.substr(0, kept.size()), kept) << "only the end of the text is cut";
            // With the next check this places the limit: a text fits only while narrower than the
            // client area, and one more kept character would reach or pass it.
            EXPECT_LT(TextWidth(narrow, fitted), ClientWidth(narrow));
            EXPECT_GE(TextWidth(narrow, full.substr(0, kept.size() + 1) + L"..."), ClientWidth(narrow))
                << "the text loses one character per step, no more";

            // The tiny control fits not even one character before the dots, and the dots stay
            // rather than an empty text.
            CCtrlWnd(probe.Item(IDC_FWT_TINY)).SetFittedText(full.c_str());
            EXPECT_EQ(L"...", probe.Text(IDC_FWT_TINY)) << "only the dots remain";

            CCtrlWnd(probe.Item(IDC_FWT_SIMPLE)).SetFittedText(L"");
            EXPECT_EQ(L"", probe.Text(IDC_FWT_SIMPLE));
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

// A control repaints at every WM_SETTEXT: the text it shows already is not
// set again, plain or fitted.
TEST(CtrlWndTest, SetsOnlyATextTheControlDoesNotShow)
{
    CTestStatic control(true, 100, 20, WM_SETTEXT);
    CCtrlWnd wrapper(control.Get());
    EXPECT_TRUE(wrapper.SetText(L"Ready"));
    EXPECT_EQ(1, control.Count());
    // The control already shows this text, so no WM_SETTEXT goes out and SetText answers false.
    EXPECT_FALSE(wrapper.SetText(L"Ready"));
    EXPECT_EQ(1, control.Count()) << "the same text again";
    // A text that fits is compared the same way, so the fitted path sends nothing either.
    wrapper.SetFittedText(L"Ready");
    EXPECT_EQ(1, control.Count());
    const std::wstring full = L"A text far wider than the one hundred pixels of this control";
    wrapper.SetFittedText(full.c_str());
    EXPECT_EQ(2, control.Count());
    // The same long text fits to the same shortened text, which the control already shows.
    wrapper.SetFittedText(full.c_str());
    EXPECT_EQ(2, control.Count()) << "the same fitted text again";
    // Null clears the text, which differed from the fitted one, so this counts as a change.
    EXPECT_TRUE(wrapper.SetText(nullptr));
    EXPECT_EQ(L"", WindowText(control.Get()));
    // Null and the empty text leave the same empty window text, so nothing changes now.
    EXPECT_FALSE(wrapper.SetText(L""));
    EXPECT_FALSE(CCtrlWnd().SetText(L"x")) << "no control";
}

// A control without a font of its own is measured in the system font.
TEST(CtrlWndTest, FitsTextInTheSystemFont)
{
    CTestStatic control(true, 100, 20);
    // The control must have no font of its own for this test to reach the system font case.
    ASSERT_EQ(nullptr, reinterpret_cast<HFONT>(SendMessageW(control.Get(), WM_GETFONT, 0, 0)));
    const std::wstring full = L"A text far wider than the one hundred pixels of this control";
    CCtrlWnd(control.Get()).SetFittedText(full.c_str());
    const std::wstring fitted = WindowText(control.Get());
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(L"...", fitted.substr(fitted.size() - 3));
    EXPECT_LT(TextWidth(control.Get(), fitted), ClientWidth(control.Get()));
}

} // namespace
