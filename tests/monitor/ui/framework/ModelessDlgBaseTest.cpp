// The modeless dialog base: its own loop and end codes, failure results, the
// owner's enabled state in every case, PreTranslateMessage, other windows of
// the thread served meanwhile, and the nested-loop rule (a quit the loop does
// not own is passed on to the loop outside it).
#include "ModelessDlgBase.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace {

constexpr UINT kSwallowed = WM_APP + 1;
constexpr UINT kDelivered = WM_APP + 2;
constexpr UINT kEndWith = WM_APP + 3; // wParam: the code

// Ends with the code of a kEndWith message, and swallows kSwallowed in
// PreTranslateMessage.
class CEndingDialog : public CTestModeless
{
public:
    // Every message other than kEndWith returns kNotHandled, leaving it to CTestModeless.
    explicit CEndingDialog(int templateId = IDD_FWT_BASIC) : CTestModeless(templateId)
    {
        onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message != kEndWith)
                return kNotHandled;
            End(static_cast<int>(wParam));
            return TRUE;
        };
    }

    // Returning TRUE keeps kSwallowed from being dispatched, so the dialog never records it. Every
    // other message goes on.
    BOOL PreTranslateMessage(MSG* message) override
    {
        if (message->message != kSwallowed)
            return FALSE;
        ++swallowed;
        return TRUE;
    }

    // Searches the messages that CTestModeless recorded for this dialog.
    bool Saw(UINT message) const { return std::find(messages.begin(), messages.end(), message) != messages.end(); }

    int swallowed = 0;
};

// A plain top-level window that counts the kDelivered messages it gets.
class COwnerWindow
{
public:
    explicit COwnerWindow(bool enabled)
    {
        m_window = CreateWindowExW(0, L"STATIC", L"Owner", WS_POPUP | WS_VISIBLE, 10, 10, 120, 40, nullptr, nullptr,
                                   nullptr, nullptr);
        // The object pointer is stored before the procedure is replaced, so Proc finds it from the
        // first subclassed message on.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&COwnerWindow::Proc)));
        // This initial state is what the dialog must leave the owner in afterwards.
        EnableWindow(m_window, enabled);
    }
    ~COwnerWindow() { DestroyWindow(m_window); }
    COwnerWindow(const COwnerWindow&) = delete;
    COwnerWindow& operator=(const COwnerWindow&) = delete;

    HWND Get() const { return m_window; }
    int delivered = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        COwnerWindow* self = reinterpret_cast<COwnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == kDelivered)
            ++self->delivered;
        // Every message still reaches the original STATIC procedure.
        return CallWindowProcW(self->m_previous, window, message, wParam, lParam);
    }

    HWND m_window;
    WNDPROC m_previous;
};

DialogRunOptions ShortRun()
{
    DialogRunOptions options;
    options.timeoutMs = 1500;
    return options;
}

TEST(ModelessDlgBaseTest, RunsItsOwnLoopUntilItEndsAndReturnsTheEndCode)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const struct
    {
        const char* name;
        // Each row ends the dialog a different way: by OK, by Cancel, or by its own code 42
        // through kEndWith.
        int button; // pressed, or 0: ended by a message with code 42
        INT_PTR expected;
    } rows[] = {
        {"OK", IDOK, IDOK},
        {"Cancel", IDCANCEL, IDCANCEL},
        {"OwnCode", 0, 42},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CEndingDialog dialog;
        const DialogRun run = RunDialog(L"ModelessDlgBase_Basic", [&] { return dialog.DoModal(); },
                                        [&](CWindowProbe& probe) {
            EXPECT_EQ(dialog.GetHwnd(), probe.Window());
            EXPECT_EQ(L"The printer is ready to print.", probe.Text(IDC_FWT_TEXT));
            RECT rect = probe.ScreenRect();
            // The dialog is centred. With a 1024-wide screen and a 300-wide dialog, left is (1024
            // - 300) / 2 = 362.
            EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2, rect.left);
            EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2, rect.top);
            if (row.button == IDOK) {
                EXPECT_TRUE(probe.Screenshot());
            }
            if (row.button)
                EXPECT_TRUE(probe.Click(row.button));
            else
                PostMessageW(probe.Window(), kEndWith, 42, 0);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(row.expected, run.result);
        EXPECT_FALSE(run.quitPending) << "the dialog's own quit is not passed on";
        EXPECT_EQ(nullptr, dialog.GetHwnd());
        EXPECT_TRUE(dialog.Saw(WM_DESTROY)) << "the loop destroys the dialog";
    }
}

// Three messages are posted in order. The first is counted by PreTranslateMessage but never
// reaches the dialog. The second does reach it, and the third ends the loop with 3.
TEST(ModelessDlgBaseTest, PreTranslateMessageKeepsMessagesFromTheDialog)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndingDialog dialog;
    const DialogRun run = RunDialog(L"ModelessDlgBase_PreTranslate", [&] { return dialog.DoModal(); },
                                    [&](CWindowProbe& probe) {
        PostMessageW(probe.Window(), kSwallowed, 0, 0);
        PostMessageW(probe.Window(), kDelivered, 0, 0);
        PostMessageW(probe.Window(), kEndWith, 3, 0);
    });
    EXPECT_EQ(3, run.result);
    EXPECT_EQ(1, dialog.swallowed);
    EXPECT_FALSE(dialog.Saw(kSwallowed));
    EXPECT_TRUE(dialog.Saw(kDelivered));
}

enum class Owner
{
    None,
    Enabled,
    Disabled,
};

struct OwnerCase
{
    const char* name;
    Owner owner;
    int templateId;   // IDD_FWT_MISSING: creating the dialog fails
    bool outerQuit;   // ended by a quit of an outer loop instead of its own end
    bool enabledDuring;
    bool enabledAfter;
};

class ModelessOwnerTest : public ::testing::TestWithParam<OwnerCase>
{
};

TEST_P(ModelessOwnerTest, OwnerStateIsRestored)
{
    const OwnerCase& row = GetParam();
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    // The owner window exists in every case. With Owner::None it is never attached, so it stays
    // enabled throughout.
    COwnerWindow owner(row.owner != Owner::Disabled);
    CEndingDialog dialog(row.templateId);
    if (row.owner != Owner::None)
        dialog.SetOwner(owner.Get());
    bool enabledDuring = false;
    DialogRunOptions options = ShortRun();
    // The test keeps a pending WM_QUIT queued so quitPending can be read, then removes it itself
    // at the end.
    options.removeQuit = false;
    const DialogRun run = RunDialog(L"ModelessDlgBase_Owner", [&] { return dialog.DoModal(); },
                                    [&](CWindowProbe& probe) {
        // Sampled while the dialog exists: an attached owner is disabled only for the dialog's
        // run.
        enabledDuring = IsWindowEnabled(owner.Get()) != FALSE;
        // Other windows of the thread are served by the dialog's loop.
        PostMessageW(owner.Get(), kDelivered, 0, 0);
        // Waits up to 1000 ms for the dialog's loop to dispatch the owner's message.
        probe.WaitFor([&] { return owner.delivered > 0; }, 1000);
        if (row.outerQuit)
            PostQuitMessage(9);
        else
            PostMessageW(probe.Window(), kEndWith, 5, 0);
    }, options);
    const bool created = row.templateId != IDD_FWT_MISSING;
    EXPECT_EQ(created, run.found);
    EXPECT_FALSE(run.forced);
    if (created) {
        EXPECT_EQ(row.enabledDuring, enabledDuring);
        EXPECT_EQ(1, owner.delivered);
        EXPECT_EQ(row.outerQuit ? 9 : 5, run.result);
        EXPECT_EQ(row.outerQuit, run.quitPending) << "only a quit the dialog does not own is passed on";
    } else {
        // When creation fails, the result is -1 and the owner keeps its starting state.
        EXPECT_EQ(-1, run.result);
        EXPECT_FALSE(run.quitPending);
    }
    EXPECT_EQ(row.enabledAfter, IsWindowEnabled(owner.Get()) != FALSE);
    MSG msg;
    // Removes any quit still queued so it cannot end a later test's loop.
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelessOwnerTest,
    ::testing::Values(OwnerCase{"EnabledOwner", Owner::Enabled, IDD_FWT_BASIC, false, false, true},
                      OwnerCase{"DisabledOwner", Owner::Disabled, IDD_FWT_BASIC, false, false, false},
                      OwnerCase{"NoOwner", Owner::None, IDD_FWT_BASIC, false, true, true},
                      OwnerCase{"EnabledOwnerCreationFails", Owner::Enabled, IDD_FWT_MISSING, false, true, true},
                      OwnerCase{"DisabledOwnerCreationFails", Owner::Disabled, IDD_FWT_MISSING, false, false, false},
                      OwnerCase{"EnabledOwnerOuterQuit", Owner::Enabled, IDD_FWT_BASIC, true, false, true},
                      OwnerCase{"DisabledOwnerOuterQuit", Owner::Disabled, IDD_FWT_BASIC, true, false, false}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST(ModelessDlgBaseTest, FailsWithoutTemplateOrResourceLibrary)
{
    CDefaultModulesScope noLibrary(nullptr, nullptr);
    CEndingDialog noModule(IDD_FWT_BASIC);
    // Without a resource library, creation fails with -1 even for a valid template.
    EXPECT_EQ(-1, noModule.DoModal());
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndingDialog noTemplate(0);
    // A template id of 0 fails before anything is stored.
    EXPECT_EQ(-1, noTemplate.DoModal());
    EXPECT_EQ(nullptr, noTemplate.GetTemplateModule()) << "nothing is stored without a template";
}

// An inner modeless dialog that ends by itself leaves the outer one running.
TEST(ModelessDlgBaseTest, InnerDialogEndingItselfLeavesTheOuterLoopRunning)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndingDialog outer;
    CEndingDialog inner(IDD_FWT_TAHOMA);
    DialogRun innerRun;
    bool outerAliveAfterInner = false;
    const DialogRun outerRun = RunDialog(L"ModelessDlgBase_Outer", [&] { return outer.DoModal(); },
                                         [&](CWindowProbe& outerProbe) {
        // The inner run happens inside the outer script, so its loop nests within the outer
        // dialog's loop.
        innerRun = RunDialog(L"ModelessDlgBase_Inner", [&] { return inner.DoModal(); },
                             [&](CWindowProbe& innerProbe) { EXPECT_TRUE(innerProbe.Click(IDOK)); });
        // Pumping for 50 ms lets the outer loop run after the inner one has returned, before the
        // outer window is checked.
        outerProbe.Pump(50);
        outerAliveAfterInner = IsWindow(outerProbe.Window()) && outer.GetHwnd() == outerProbe.Window();
        EXPECT_TRUE(outerProbe.Click(IDCANCEL));
    });
    EXPECT_TRUE(innerRun.found);
    EXPECT_EQ(IDOK, innerRun.result);
    EXPECT_FALSE(innerRun.quitPending);
    EXPECT_TRUE(outerAliveAfterInner);
    EXPECT_EQ(IDCANCEL, outerRun.result);
    EXPECT_FALSE(outerRun.forced);
    EXPECT_FALSE(outerRun.quitPending);
}

// The outer dialog ends while an inner one runs: the inner loop ends too and
// passes the quit on, and the outer loop ends with its own code.
TEST(ModelessDlgBaseTest, OuterDialogEndingWhileInnerRunsEndsBothLoops)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndingDialog outer;
    CEndingDialog inner(IDD_FWT_TAHOMA);
    inner.SetOwner(nullptr);
    DialogRun innerRun;
    HWND innerWindow = nullptr;
    bool innerDestroyed = false;
    const DialogRun outerRun = RunDialog(L"ModelessDlgBase_Outer", [&] { return outer.DoModal(); },
                                         [&](CWindowProbe& outerProbe) {
        DialogRunOptions keepQuit;
        // The inner run leaves the quit it passes on in the queue, where the outer loop must
        // consume it.
        keepQuit.removeQuit = false;
        innerRun = RunDialog(L"ModelessDlgBase_Inner", [&] { return inner.DoModal(); },
                             [&](CWindowProbe& innerProbe) {
            innerWindow = innerProbe.Window();
            EXPECT_TRUE(innerProbe.Screenshot());
            // The outer dialog acts on a message of its own while the inner loop runs.
            PostMessageW(outerProbe.Window(), kEndWith, 7, 0);
        }, keepQuit);
        // Checked after the inner run returns: its window is gone, even though the outer dialog's
        // quit is what ended it.
        innerDestroyed = !IsWindow(innerWindow);
    });
    EXPECT_TRUE(innerRun.found);
    EXPECT_FALSE(innerRun.forced);
    EXPECT_EQ(7, innerRun.result) << "the inner loop returns the code of the quit it passed on";
    EXPECT_TRUE(innerRun.quitPending) << "the quit is posted again for the outer loop";
    EXPECT_EQ(7, innerRun.quitCode);
    EXPECT_TRUE(innerDestroyed);
    EXPECT_EQ(7, outerRun.result);
    EXPECT_FALSE(outerRun.forced);
    EXPECT_FALSE(outerRun.quitPending) << "the outer dialog owns its quit";
}

} // namespace
