// The modal dialog base: templates from the resource library, its failure
// results, the order of the calls at WM_INITDIALOG, centring, the answers of
// the dialog procedure without an object, and no substitute font on a system
// without double-byte support. The dialogs run in their real loops under
// Xvfb, driven by the window test helper.
#include "DialogBase.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The text of IDC_FWT_TEXT in the basic template.
const wchar_t kReadyText[] = L"The printer is ready to print.";

// A failed run shows no window, so the driver waits only 1500 ms for one before giving up.
DialogRunOptions ShortRun()
{
    DialogRunOptions options;
    options.timeoutMs = 1500;
    return options;
}

// One way DoModal must fail: its gtest name, the template id, and whether a resource library is
// set.
struct FailureCase
{
    const char* name;
    int templateId;
    bool withModule; // the stand-in language library is the resource library
};

class DialogBaseFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(DialogBaseFailureTest, ReturnsMinusOneWithoutAWindow)
{
    const FailureCase& row = GetParam();
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    // The scope sets the library, or none, for this test only and restores the process's modules
    // when it ends.
    CDefaultModulesScope scope(row.withModule ? modules.Resources() : nullptr, nullptr);
    CTestDialog dialog(row.templateId);
    const DialogRun run = RunDialog(
        L"DialogBase_Failure", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) { probe.PostCommand(IDCANCEL); }, ShortRun());
    // -1 and no window found: no dialog was created, nothing had to be forced closed, and OnAttach
    // was never called.
    EXPECT_EQ(-1, run.result);
    EXPECT_FALSE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(0, dialog.attachCalls);
    EXPECT_EQ(nullptr, dialog.GetHwnd());
}

// Template id 0, no resource library, and an id the library lacks each end in -1.
INSTANTIATE_TEST_SUITE_P(Cases, DialogBaseFailureTest,
                         ::testing::Values(FailureCase{"NoTemplateId", 0, true},
                                           FailureCase{"NoResourceLibrary", IDD_FWT_BASIC, false},
                                           FailureCase{"TemplateNotInLibrary", IDD_FWT_MISSING, true}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DialogBaseTest, RunsTheTemplateOfTheResourceLibraryUntilAButtonEndsIt)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CTestDialog dialog(IDD_FWT_BASIC);
    const DialogRun run = RunDialog(
        L"DialogBase_Basic", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            EXPECT_EQ(dialog.GetHwnd(), probe.Window());
            EXPECT_EQ(L"Dialog framework", probe.Text());
            EXPECT_EQ(kReadyText, probe.Text(IDC_FWT_TEXT));
            EXPECT_TRUE(probe.IsEnabled(IDC_FWT_TEXT));
            EXPECT_FALSE(probe.IsEnabled(IDC_FWT_RETRY));
            EXPECT_TRUE(probe.IsVisible(IDC_FWT_TEXT));
            EXPECT_FALSE(probe.IsVisible(IDC_FWT_HIDDEN));
            EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_FWT_CHECK));
            EXPECT_TRUE(probe.Click(IDC_FWT_CHECK));
            EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_FWT_CHECK));
            // Click answers false for a disabled button, and the dialog keeps running until OK.
            EXPECT_FALSE(probe.Click(IDC_FWT_RETRY)) << "a disabled button cannot be pressed";
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_FALSE(run.quitPending);
    // DoModal keeps the module it loaded the template from.
    EXPECT_EQ(modules.Resources(), dialog.GetTemplateModule()) << "the resource library is stored";
    // GetHwnd is cleared once the window goes, and WM_DESTROY still reached the object.
    EXPECT_EQ(nullptr, dialog.GetHwnd());
    EXPECT_EQ(1, dialog.attachCalls);
    EXPECT_NE(dialog.messages.end(), std::find(dialog.messages.begin(), dialog.messages.end(), WM_DESTROY));
}

TEST(DialogBaseTest, OwnModuleIsKeptAndTheResourceLibraryIsNotNeeded)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    // With no default library the template can come only from the module set on the dialog.
    CDefaultModulesScope noLibrary(nullptr, nullptr);
    CTestDialog dialog(IDD_FWT_BASIC);
    dialog.SetTemplateModule(modules.Resources());
    const DialogRun run = RunDialog(
        L"DialogBase_OwnModule", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
    EXPECT_EQ(IDCANCEL, run.result);
    // The module set before DoModal is the one kept, not replaced.
    EXPECT_EQ(modules.Resources(), dialog.GetTemplateModule());
}

// At WM_INITDIALOG: window field, OnAttach (object not yet stored), object
// stored, centred, then DialogProc; nothing reached the object before.
TEST(DialogBaseTest, InitDialogCallsInOrderAndCentres)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CTestDialog dialog(IDD_FWT_BASIC);
    HWND attachedWindow = nullptr;
    // Start values that no run leaves, so the checks below show each callback ran and read its
    // value.
    LONG_PTR userAtAttach = -1;
    HWND itemAtAttach = nullptr;
    LONG_PTR userAtInit = 0;
    int attachCallsAtInit = -1;
    RECT rectAtInit = {};
    dialog.onAttach = [&](HWND window) {
        attachedWindow = dialog.GetHwnd();
        userAtAttach = GetWindowLongPtrW(window, DWLP_USER);
        itemAtAttach = GetDlgItem(window, IDC_FWT_TEXT);
    };
    dialog.onMessage = [&](HWND window, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            userAtInit = GetWindowLongPtrW(window, DWLP_USER);
            attachCallsAtInit = dialog.attachCalls;
            GetWindowRect(window, &rectAtInit);
        }
        return CTestDialog::kNotHandled;
    };
    HWND shown = nullptr;
    const DialogRun run = RunDialog(
        L"DialogBase_Init", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            shown = probe.Window();
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
    ASSERT_TRUE(run.found);
    EXPECT_EQ(shown, attachedWindow) << "the window field is set before OnAttach";
    EXPECT_EQ(0, userAtAttach) << "the object is stored after OnAttach";
    EXPECT_NE(nullptr, itemAtAttach) << "controls exist at OnAttach";
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&dialog), userAtInit);
    EXPECT_EQ(1, attachCallsAtInit);
    const auto init = std::find(dialog.messages.begin(), dialog.messages.end(), WM_INITDIALOG);
    ASSERT_NE(dialog.messages.end(), init);
    // Only the centring's own messages come before; WM_SETFONT (sent before
    // the object was stored) never reaches it.
    EXPECT_EQ(init, std::find(dialog.messages.begin(), init, WM_SETFONT));
    const int width = rectAtInit.right - rectAtInit.left;
    const int height = rectAtInit.bottom - rectAtInit.top;
    // Centred by integer halves: a 1024-pixel screen and a 300-pixel dialog give left = (1024 -
    // 300) / 2 = 362.
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - width) / 2, rectAtInit.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - height) / 2, rectAtInit.top);
}

// A dialog that answers through the handlers of the base's DialogProc: what
// each handler was given, and answers that the caller can see.
class CHandlerDialog : public CDialogBase
{
public:
    // A private message number above WM_APP, so no system message collides with it.
    static constexpr UINT kOwnMessage = WM_APP + 7;

    explicit CHandlerDialog(int templateId) : CDialogBase(templateId) {}

    int inits = 0;
    std::vector<WORD> commands;
    // The colour requests (the system's own too, as the control paints).
    std::vector<std::pair<HDC, HWND>> colours;
    WPARAM ownWParam = 0;
    LPARAM ownLParam = 0;

protected:
    BOOL OnInitDialog() override
    {
        // Counted, so the test sees OnInitDialog called exactly once.
        ++inits;
        return TRUE;
    }
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override
    {
        commands.push_back(id);
        // Only a BN_CLICKED from the dialog's own OK or Cancel button ends it; any other command,
        // such as the check box click, is recorded and left unhandled.
        if (code != BN_CLICKED || control != GetDlgItem(m_hWnd, id) || (id != IDOK && id != IDCANCEL))
            return FALSE;
        EndDialog(m_hWnd, id);
        return TRUE;
    }
    INT_PTR OnCtlColorStatic(HDC dc, HWND control) override
    {
        colours.emplace_back(dc, control);
        // A colour message takes the brush as the dialog procedure's result, so the sender gets
        // the brush itself.
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kOwnMessage)
            return FALSE;
        ownWParam = wParam;
        ownLParam = lParam;
        // For other messages a dialog procedure's TRUE means the result lies in DWLP_MSGRESULT, so
        // the sender gets 42.
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 42);
        return TRUE;
    }
};

TEST(DialogBaseTest, HandlersGetTheMessagesAndTheirAnswersReachTheCaller)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CHandlerDialog dialog(IDD_FWT_BASIC);
    HWND text = nullptr;
    // A handle value only passed along and compared, never drawn on.
    const HDC dc = reinterpret_cast<HDC>(static_cast<INT_PTR>(0x1234));
    const DialogRun run = RunDialog(
        L"DialogBase_Handlers", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            text = probe.Item(IDC_FWT_TEXT);
            EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)),
                      probe.Send(0, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(text)))
                << "a colour answer is the handler's";
            EXPECT_EQ(42, probe.Send(0, CHandlerDialog::kOwnMessage, 5, 6)) << "the handler's message result";
            EXPECT_TRUE(probe.Click(IDC_FWT_CHECK));
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(1, dialog.inits);
    // The system's own colour requests arrive too, so the test only looks for the one it sent.
    EXPECT_NE(dialog.colours.end(), std::find(dialog.colours.begin(), dialog.colours.end(), std::make_pair(dc, text)));
    EXPECT_EQ(5u, dialog.ownWParam);
    EXPECT_EQ(6, dialog.ownLParam);
    // The check box click is recorded though unhandled, and the dialog saw no other command.
    EXPECT_EQ((std::vector<WORD>{IDC_FWT_CHECK, IDOK}), dialog.commands);
}

// Answers TRUE only at WM_INITDIALOG and never stores an object, so DWLP_USER stays 0.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

TEST(DialogBaseTest, ProceduresAnswerWithoutAnObject)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    HWND window = CreateDialogParamW(modules.Resources(), MAKEINTRESOURCEW(IDD_FWT_BASIC), nullptr, PlainDialogProc, 0);
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(0, GetWindowLongPtrW(window, DWLP_USER));
    // With no object stored, both bases answer WM_SETFONT with -1 and WM_DESTROY with 0.
    EXPECT_EQ(-1, CDialogBase::StaticDialogProc(window, WM_SETFONT, 0, FALSE));
    EXPECT_EQ(-1, CModelessDlgBase::StaticDialogProc(window, WM_SETFONT, 0, FALSE));
    EXPECT_EQ(0, CDialogBase::StaticDialogProc(window, WM_DESTROY, 0, 0));
    EXPECT_EQ(0, CModelessDlgBase::StaticDialogProc(window, WM_DESTROY, 0, 0));
    // A dialog made by CreateDialogParamW runs no modal loop, so DestroyWindow removes it.
    DestroyWindow(window);
}

// One template and the face its controls must keep.
struct TemplateCase
{
    const char* name;
    int templateId;
    const wchar_t* face;
};

class DialogBaseTemplateTest : public ::testing::TestWithParam<TemplateCase>
{
};

// Without double-byte support every template keeps its own font.
TEST_P(DialogBaseTemplateTest, KeepsTheTemplateFontOnASingleByteSystem)
{
    // A double-byte locale would let the base substitute the font, and the faces below would not
    // be the template's.
    ASSERT_EQ(0, GetSystemMetrics(SM_DBCSENABLED)) << "this test program runs in a single-byte locale";
    const TemplateCase& row = GetParam();
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CTestDialog dialog(row.templateId);
    const std::string name = row.name;
    const DialogRun run = RunDialog(
        L"DialogBase_" + std::wstring(name.begin(), name.end()), [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            EXPECT_EQ(nullptr, dialog.GetSubstituteFont());
            // CreateSubstituteFont itself answers null on such a system, not just the dialog's
            // stored font.
            EXPECT_EQ(nullptr, CDialogBase::CreateSubstituteFont(probe.Window()));
            LOGFONTW font = {};
            ASSERT_TRUE(GetObjectW(probe.Font(IDC_FWT_TEXT), sizeof(font), &font));
            EXPECT_STREQ(row.face, font.lfFaceName);
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

// Each template keeps its own face name, Helv included, as no substitute replaces it.
INSTANTIATE_TEST_SUITE_P(Templates, DialogBaseTemplateTest,
                         ::testing::Values(TemplateCase{"SansSerif8", IDD_FWT_BASIC, L"MS Sans Serif"},
                                           TemplateCase{"SansSerif10", IDD_FWT_BASIC10, L"MS Sans Serif"},
                                           TemplateCase{"Tahoma8", IDD_FWT_TAHOMA, L"Tahoma"},
                                           TemplateCase{"Helv8", IDD_FWT_HELV, L"Helv"}),
                         [](const ::testing::TestParamInfo<TemplateCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
