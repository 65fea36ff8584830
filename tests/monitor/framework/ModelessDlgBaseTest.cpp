// The modeless dialog base: its own loop and end codes, failure results, the
// owner's enabled state in every case, PreTranslateMessage, other windows of
// the thread served meanwhile, and nested dialogs: every loop ends whatever
// the order of the ends, and only the thread's own quit is passed on.
#include "ModelessDlgBase.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr UINT kSwallowed = WM_APP + 1;
constexpr UINT kDelivered = WM_APP + 2;
constexpr UINT kEndWith = WM_APP + 3; // wParam: the code

// Ends with the code of a kEndWith message, and swallows kSwallowed in
// PreTranslateMessage.
class CEndingDialog : public CTestModeless
{
public:
    explicit CEndingDialog(int templateId = IDD_FWT_BASIC) : CTestModeless(templateId)
    {
        onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message != kEndWith)
                return kNotHandled;
            End(static_cast<int>(wParam));
            return TRUE;
        };
    }

    BOOL PreTranslateMessage(MSG* message) override
    {
        if (message->message != kSwallowed)
            return FALSE;
        ++swallowed;
        return TRUE;
    }

    bool Saw(UINT message) const { return std::find(messages.begin(), messages.end(), message) != messages.end(); }

    int swallowed = 0;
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
        const DialogRun run = RunDialog(
            L"ModelessDlgBase_Basic", [&] { return dialog.DoModal(); },
            [&](CWindowProbe& probe) {
                EXPECT_EQ(dialog.GetHwnd(), probe.Window());
                EXPECT_EQ(L"The printer is ready to print.", probe.Text(IDC_FWT_TEXT));
                RECT rect = probe.ScreenRect();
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

TEST(ModelessDlgBaseTest, PreTranslateMessageKeepsMessagesFromTheDialog)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndingDialog dialog;
    const DialogRun run = RunDialog(
        L"ModelessDlgBase_PreTranslate", [&] { return dialog.DoModal(); },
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
    int templateId; // IDD_FWT_MISSING: creating the dialog fails
    bool outerQuit; // ended by a quit of an outer loop instead of its own end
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
    // A window of the thread besides the dialog, counting kDelivered.
    CTestStatic owner(false, 120, 40, kDelivered);
    EnableWindow(owner.Get(), row.owner != Owner::Disabled);
    CEndingDialog dialog(row.templateId);
    if (row.owner != Owner::None)
        dialog.SetOwner(owner.Get());
    bool enabledDuring = false;
    DialogRunOptions options = ShortRun();
    options.removeQuit = false;
    const DialogRun run = RunDialog(
        L"ModelessDlgBase_Owner", [&] { return dialog.DoModal(); },
        [&](CWindowProbe& probe) {
            enabledDuring = IsWindowEnabled(owner.Get()) != FALSE;
            // Other windows of the thread are served by the dialog's loop.
            PostMessageW(owner.Get(), kDelivered, 0, 0);
            probe.WaitFor([&] { return owner.Count() > 0; }, 1000);
            if (row.outerQuit)
                PostQuitMessage(9);
            else
                PostMessageW(probe.Window(), kEndWith, 5, 0);
        },
        options);
    const bool created = row.templateId != IDD_FWT_MISSING;
    EXPECT_EQ(created, run.found);
    EXPECT_EQ(created, dialog.WasMade());
    EXPECT_FALSE(run.forced);
    if (created) {
        EXPECT_EQ(row.enabledDuring, enabledDuring);
        EXPECT_EQ(1, owner.Count());
        EXPECT_EQ(row.outerQuit ? 9 : 5, run.result);
        EXPECT_EQ(row.outerQuit, run.quitPending) << "only a quit the dialog does not own is passed on";
    } else {
        EXPECT_EQ(-1, run.result);
        EXPECT_FALSE(run.quitPending);
    }
    EXPECT_EQ(row.enabledAfter, IsWindowEnabled(owner.Get()) != FALSE);
    MSG msg;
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
    EXPECT_EQ(-1, noModule.DoModal());
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndingDialog noTemplate(0);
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
    const DialogRun outerRun = RunDialog(
        L"ModelessDlgBase_Outer", [&] { return outer.DoModal(); },
        [&](CWindowProbe& outerProbe) {
            innerRun = RunDialog(
                L"ModelessDlgBase_Inner", [&] { return inner.DoModal(); },
                [&](CWindowProbe& innerProbe) { EXPECT_TRUE(innerProbe.Click(IDOK)); });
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

// Nested dialogs of one thread and the order of their ends. The steps run
// inside the innermost loop, one after the other, before that loop reads its
// queue again: an end sent to a dialog is made at once, an end posted waits
// in the queue with the others. Every dialog must end, each with the code of
// its own end, or, when a dialog around it (or the thread) ended first, with
// the code of that end; no quit is left behind unless the thread's own.
enum class EndKind
{
    Send, // the dialog's end, made at once
    Post, // the dialog's end, queued
    Quit, // the thread's quit (PostQuitMessage)
};

struct EndStep
{
    EndKind kind;
    int level; // 0 the outermost
    int code;
};

// A level that outlives the levels inside it is ended afterwards with 100 +
// its level.
constexpr int kLateEnd = 100;

struct NestedCase
{
    const char* name;
    int levels;
    bool modalInner; // the innermost dialog is modal (the system's loop)
    std::vector<EndStep> steps;
    std::vector<INT_PTR> results;  // per level, outermost first
    std::vector<bool> fromOutside; // per level
    bool quitPassedOn;             // the thread's quit is still pending after the outermost
};

// A dialog of either kind that ends with the code of a kEndWith message.
template <class Base>
class CEndOnMessage : public CRecordingDialog<Base>
{
public:
    explicit CEndOnMessage(int templateId) : CRecordingDialog<Base>(templateId)
    {
        this->onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message != kEndWith)
                return CRecordingDialog<Base>::kNotHandled;
            this->End(static_cast<int>(wParam));
            return TRUE;
        };
    }
};

void PrintTo(const NestedCase& row, std::ostream* out)
{
    *out << row.name;
}

class ModelessNestedEndsTest : public ::testing::TestWithParam<NestedCase>
{
};

TEST_P(ModelessNestedEndsTest, EveryLoopEnds)
{
    const NestedCase& row = GetParam();
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    const int templates[3] = {IDD_FWT_BASIC, IDD_FWT_TAHOMA, IDD_FWT_BASIC10};
    std::vector<std::unique_ptr<CDialogBase>> dialogs;
    for (int level = 0; level < row.levels; ++level) {
        if (level == row.levels - 1 && row.modalInner)
            dialogs.push_back(std::make_unique<CEndOnMessage<CDialogBase>>(templates[level]));
        else
            dialogs.push_back(std::make_unique<CEndOnMessage<CModelessDlgBase>>(templates[level]));
    }
    std::vector<DialogRun> runs(row.levels);
    std::vector<HWND> windows(row.levels);

    std::function<void(int)> runLevel = [&](int level) {
        DialogRunOptions options;
        options.removeQuit = false;
        // Inner levels are forced first: a hang of an outer level shows as its own.
        options.timeoutMs = 2500 + 2500 * static_cast<DWORD>(row.levels - 1 - level);
        CDialogBase& dialog = *dialogs[level];
        runs[level] = RunDialog(
            L"ModelessDlgBase_Nested", [&] { return dialog.DoModal(); },
            [&](CWindowProbe& probe) {
                windows[level] = probe.Window();
                if (level + 1 < row.levels) {
                    runLevel(level + 1);
                } else {
                    if (row.steps.size() == 1 && row.steps[0].kind == EndKind::Send && row.steps[0].level == 0) {
                        EXPECT_TRUE(probe.Screenshot());
                    }
                    for (const EndStep& step : row.steps) {
                        switch (step.kind) {
                        case EndKind::Send:
                            SendMessageW(windows[step.level], kEndWith, step.code, 0);
                            break;
                        case EndKind::Post:
                            PostMessageW(windows[step.level], kEndWith, step.code, 0);
                            break;
                        case EndKind::Quit:
                            PostQuitMessage(step.code);
                            break;
                        }
                    }
                    return;
                }
                // The levels inside have returned; this one is ended now only
                // when the row expects it to outlive them.
                if (row.results[level] == kLateEnd + level) {
                    EXPECT_TRUE(IsWindowVisible(probe.Window())) << "level " << level << " runs on";
                    PostMessageW(probe.Window(), kEndWith, kLateEnd + level, 0);
                }
            },
            options);
    };
    runLevel(0);

    for (int level = 0; level < row.levels; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_TRUE(runs[level].found);
        EXPECT_FALSE(runs[level].forced) << "the loop did not end by itself";
        EXPECT_EQ(row.results[level], runs[level].result);
        EXPECT_EQ(row.fromOutside[level], dialogs[level]->EndedFromOutside());
        EXPECT_FALSE(IsWindow(windows[level])) << "the dialog is destroyed";
        EXPECT_EQ(nullptr, dialogs[level]->GetHwnd());
        if (level > 0) {
            EXPECT_EQ(row.quitPassedOn, runs[level].quitPending) << "only the thread's own quit is passed on";
        }
    }
    EXPECT_EQ(row.quitPassedOn, runs[0].quitPending);
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ModelessNestedEndsTest,
    ::testing::Values(
        NestedCase{"InnerEndsItself", 2, false, {{EndKind::Send, 1, 5}}, {kLateEnd, 5}, {false, false}, false},
        NestedCase{"OuterEndsWhileInnerRuns", 2, false, {{EndKind::Send, 0, 7}}, {7, 7}, {false, true}, false},
        NestedCase{"OuterFirstThenInner",
                   2,
                   false,
                   {{EndKind::Send, 0, 7}, {EndKind::Send, 1, 5}},
                   {7, 7},
                   {false, true},
                   false},
        NestedCase{"InnerFirstThenOuter",
                   2,
                   false,
                   {{EndKind::Send, 1, 5}, {EndKind::Send, 0, 7}},
                   {7, 5},
                   {false, false},
                   false},
        NestedCase{"BothQueuedOuterFirst",
                   2,
                   false,
                   {{EndKind::Post, 0, 7}, {EndKind::Post, 1, 5}},
                   {7, 7},
                   {false, true},
                   false},
        NestedCase{"BothQueuedInnerFirst",
                   2,
                   false,
                   {{EndKind::Post, 1, 5}, {EndKind::Post, 0, 7}},
                   {7, 5},
                   {false, false},
                   false},
        NestedCase{"ThreadQuitWhileInnerRuns", 2, false, {{EndKind::Quit, 0, 9}}, {9, 9}, {true, true}, true},
        NestedCase{"InnerEndsThenThreadQuit",
                   2,
                   false,
                   {{EndKind::Send, 1, 5}, {EndKind::Quit, 0, 9}},
                   {9, 5},
                   {true, false},
                   true},
        NestedCase{"ThreeLevelsOuterEnds", 3, false, {{EndKind::Send, 0, 7}}, {7, 7, 7}, {false, true, true}, false},
        NestedCase{
            "ThreeLevelsMiddleEnds", 3, false, {{EndKind::Send, 1, 6}}, {kLateEnd, 6, 6}, {false, false, true}, false},
        NestedCase{"ThreeLevelsInnermostFirst",
                   3,
                   false,
                   {{EndKind::Send, 2, 5}, {EndKind::Send, 1, 6}, {EndKind::Send, 0, 7}},
                   {7, 6, 5},
                   {false, false, false},
                   false},
        NestedCase{"ThreeLevelsQueuedOutermostFirst",
                   3,
                   false,
                   {{EndKind::Post, 0, 7}, {EndKind::Post, 1, 6}, {EndKind::Post, 2, 5}},
                   {7, 7, 7},
                   {false, true, true},
                   false},
        NestedCase{"ThreeLevelsInnerThenOuter",
                   3,
                   false,
                   {{EndKind::Send, 2, 5}, {EndKind::Send, 0, 7}},
                   {7, 7, 5},
                   {false, true, false},
                   false},
        NestedCase{"ModalInsideOuterEnds", 2, true, {{EndKind::Send, 0, 11}}, {11, 11}, {false, true}, false},
        NestedCase{"ModalInsideBothQueued",
                   2,
                   true,
                   {{EndKind::Post, 0, 11}, {EndKind::Post, 1, 5}},
                   {11, 11},
                   {false, true},
                   false},
        NestedCase{"ModalInsideEndsItself", 2, true, {{EndKind::Send, 1, 5}}, {kLateEnd, 5}, {false, false}, false},
        NestedCase{"ModalInsideThreadQuit", 2, true, {{EndKind::Quit, 0, 9}}, {9, 9}, {true, true}, true},
        NestedCase{"ModalInsideThreeLevelsMiddleEnds",
                   3,
                   true,
                   {{EndKind::Send, 1, 6}},
                   {kLateEnd, 6, 6},
                   {false, false, true},
                   false}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

// A dialog started while a dialog around it on its thread has ended already
// (a handler that goes on after its window's end) ends at once without a
// window, with the code of that end.
TEST(ModelessDlgBaseTest, DialogStartedInsideAnEndedDialogEndsAtOnce)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndOnMessage<CModelessDlgBase> outer(IDD_FWT_BASIC);
    CEndOnMessage<CModelessDlgBase> lateModeless(IDD_FWT_TAHOMA);
    CEndOnMessage<CDialogBase> lateModal(IDD_FWT_TAHOMA);
    INT_PTR modelessResult = 0;
    INT_PTR modalResult = 0;
    const DialogRun run = RunDialog(
        L"ModelessDlgBase_Outer", [&] { return outer.DoModal(); },
        [&](CWindowProbe& probe) {
            SendMessageW(probe.Window(), kEndWith, 4, 0);
            modelessResult = lateModeless.DoModal();
            modalResult = lateModal.DoModal();
        });
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(4, run.result);
    EXPECT_EQ(4, modelessResult);
    EXPECT_TRUE(lateModeless.EndedFromOutside());
    EXPECT_EQ(0, lateModeless.attachCalls) << "no window was made";
    EXPECT_EQ(4, modalResult);
    EXPECT_TRUE(lateModal.EndedFromOutside());
    EXPECT_EQ(0, lateModal.attachCalls);
    EXPECT_FALSE(run.quitPending);
}

// A thread whose quit is pending (a loop passed it on, or the thread was
// handed it) is ending: a dialog of either kind started there is not made
// and ends at once with the quit's code, and the quit stays for the thread.
TEST(ModelessDlgBaseTest, DialogStartedWhileTheThreadsQuitIsPendingIsNotMade)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CEndOnMessage<CModelessDlgBase> modeless(IDD_FWT_BASIC);
    CEndOnMessage<CDialogBase> modal(IDD_FWT_BASIC);
    const struct
    {
        const char* name;
        CDialogBase* dialog;
        const std::function<INT_PTR()> run;
    } cases[] = {
        {"modeless", &modeless, [&] { return modeless.DoModal(); }},
        {"modal", &modal, [&] { return modal.DoModal(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostQuitMessage(6);
        EXPECT_EQ(6, c.run());
        EXPECT_TRUE(c.dialog->EndedFromOutside());
        EXPECT_FALSE(c.dialog->WasMade());
        EXPECT_EQ(nullptr, c.dialog->GetHwnd());
        MSG quit;
        ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is the thread's";
        EXPECT_EQ(6, static_cast<int>(quit.wParam));
    }
    EXPECT_EQ(0, modeless.attachCalls) << "no window was made";
    EXPECT_EQ(0, modal.attachCalls);
    // Without the quit the same dialogs are made again.
    const DialogRun run = RunDialog(
        L"ModelessDlgBase_AfterQuit", [&] { return modeless.DoModal(); },
        [&](CWindowProbe& probe) { SendMessageW(probe.Window(), kEndWith, 3, 0); });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(3, run.result);
    EXPECT_TRUE(modeless.WasMade());
    EXPECT_FALSE(modeless.EndedFromOutside());
}

// An end that reaches a dialog through a message sent from another thread is
// made while the loop waits for messages: the loop wakes at once.
TEST(ModelessDlgBaseTest, EndSentFromAnotherThreadWakesTheLoop)
{
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    // Hidden, so that its end changes no activation that would wake the
    // loop by chance.
    CEndOnMessage<CModelessDlgBase> dialog(IDD_FWT_BASIC);
    dialog.showAtInit = false;
    DialogRunOptions hidden;
    hidden.visibleOnly = false;
    DWORD sentAt = 0;
    DWORD endedAt = 0;
    HANDLE thread = nullptr;
    const DialogRun run = RunDialog(
        L"ModelessDlgBase_Basic",
        [&] {
            const INT_PTR result = dialog.DoModal();
            endedAt = GetTickCount();
            return result;
        },
        [&](CWindowProbe& probe) {
            struct Send
            {
                HWND window;
                DWORD* at;
            };
            static Send send;
            send = {probe.Window(), &sentAt};
            thread = CreateThread(
                nullptr, 0,
                [](LPVOID) -> DWORD {
                    Sleep(200);
                    *send.at = GetTickCount();
                    DWORD_PTR answer = 0;
                    SendMessageTimeoutW(send.window, kEndWith, 12, 0, SMTO_BLOCK, 5000, &answer);
                    return 0;
                },
                nullptr, 0, nullptr);
        },
        hidden);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(12, run.result);
    EXPECT_LT(endedAt - sentAt, 1000u) << "the loop woke when its dialog ended";
}

} // namespace
