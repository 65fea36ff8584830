// The monitoring settings dialog in its real dialog loop under Xvfb, on a
// simulated driver with the stand-in language and bitmap libraries: what it
// reads and writes in the printer's per-user entry, its lists and switches,
// one dialog per printer across processes, help, and the branches of systems
// before Windows XP (told through the version of the replaceable calls).
#include "IkwEnvDlg.h"
#include "MapFile.h"
#include "MonitoringSettings.h"
#include "ResourceIds.h"
#include "SettingsTestSupport.h"
#include "SystemCalls.h"
#include "WindowTest.h"
#include <commctrl.h>
#include <htmlhelp.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Notification classes of the stand-in library's four items.
constexpr int kErrors = 12, kWarnings = 11, kInk = 9, kOther = 501;

// Colours of the stand-in pictures: the lamp of tray icons 0 and 1, the sheet
// of icon 1, the drop of icon 2, and the task bar of every preview.
const COLORREF kGreen = RGB(0, 200, 0);
const COLORREF kMagenta = RGB(220, 0, 160);
const COLORREF kBlue = RGB(30, 90, 220);
const COLORREF kTaskBar = RGB(60, 70, 100);

// Pixels of a colour in what a control painted.
int CountColour(CWindowProbe& probe, int id, COLORREF colour)
{
    CCapturedImage image;
    if (!probe.Capture(image, id))
        return -1;
    const RECT all = {0, 0, image.width, image.height};
    return image.Count(all, colour);
}

// The preview's icon: 0, 1, 2, or 3 for the task bar without an icon; -1
// when the preview shows none of them.
int PreviewIcon(CWindowProbe& probe)
{
    if (CountColour(probe, IDC_ENV_PREVIEW, kTaskBar) <= 0)
        return -1;
    if (CountColour(probe, IDC_ENV_PREVIEW, kBlue) > 0)
        return 2;
    if (CountColour(probe, IDC_ENV_PREVIEW, kMagenta) > 0)
        return 1;
    return CountColour(probe, IDC_ENV_PREVIEW, kGreen) > 0 ? 0 : 3;
}

class SettingsDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CSettingsTestDriver(L"EnvDlg");
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        if (s_driver)
            s_driver->RemoveEntry();
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_driver);
        s_driver->RemoveEntry();
        ASSERT_TRUE(s_driver->WriteModel(SettingsModel()));
        ASSERT_TRUE(s_driver->SetDriverValues(""));
        RecordHelpAndMessages();
        SystemCalls().waitDivisor = 20;
    }
    void TearDown() override { RestoreSystemCalls(); }

    // Runs the settings dialog as the settings entry point does; script runs
    // inside its loop.
    DialogRun Run(const std::wstring& name, const std::function<void(CWindowProbe&)>& script,
                  const std::wstring& resources = L"")
    {
        return RunDialog(
            name,
            [&] {
                m_outcome = RunMonitoringSettingsDialog(
                    s_driver->Printer().c_str(), s_driver->Driver().c_str(), L"FILE:", s_driver->ModelId().c_str(),
                    s_driver->ModelFile().c_str(), (resources.empty() ? s_driver->Resources() : resources).c_str());
                return m_outcome.result;
            },
            script);
    }

    static long long Value(const wchar_t* name) { return s_driver->EntryValue(name); }
    static long long Notify(int id)
    {
        wchar_t name[8];
        wsprintfW(name, L"%03d", id);
        return s_driver->EntryValue(name, L"Notify");
    }
    static HWND Item(CWindowProbe& probe, int id) { return probe.Item(id); }
    // The notification row of a class: its on/off picture (-1 when missing).
    static int RowImage(CWindowProbe& probe, int id)
    {
        const HWND list = probe.Item(IDC_ENV_NOTIFY_LIST);
        const int row = RowOfData(list, id);
        return row < 0 ? -1 : ReadListRows(list)[row].image;
    }
    // The chosen icon of the icon list (-1 when none is selected).
    static int SelectedIcon(CWindowProbe& probe)
    {
        const HWND list = probe.Item(IDC_ENV_ICON_LIST);
        const int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        return row < 0 ? -1 : ReadListRows(list)[row].image;
    }

    static CSettingsTestDriver* s_driver;
    SettingsDialogOutcome m_outcome;
};

CSettingsTestDriver* SettingsDialogTest::s_driver = nullptr;

TEST_F(SettingsDialogTest, FirstOpenWritesTheModelDefaults)
{
    EXPECT_TRUE(s_driver->EntryKey().empty());
    const DialogRun run = Run(L"IkwEnvDlg", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Monitoring Preferences : " + s_driver->Printer(), probe.Text());
        EXPECT_EQ(1, Value(L"SoundNotifyEnable")) << "written when the dialog opened";
        EXPECT_EQ(1, Value(L"TrayIconEnable"));
        EXPECT_EQ(2, Value(L"TrayIconSelected"));
        EXPECT_EQ(1, Notify(kErrors));
        EXPECT_EQ(0, Notify(kWarnings));
        EXPECT_EQ(1, Notify(kInk));
        EXPECT_EQ(0, Notify(kOther));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_SOUND));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_TRAY));
        EXPECT_TRUE(probe.IsVisible(IDC_ENV_SOUND));
        EXPECT_TRUE(probe.IsVisible(IDC_ENV_SOUND_ICON));
        EXPECT_FALSE(probe.IsVisible(IDC_ENV_SHARED)) << "hidden from Windows XP on";
        const std::vector<ListRow> rows = ReadListRows(probe.Item(IDC_ENV_NOTIFY_LIST));
        ASSERT_EQ(4u, rows.size());
        for (const ListRow& row : rows) {
            const bool on = row.data == kErrors || row.data == kInk;
            EXPECT_EQ(on ? 1 : 0, row.image) << Narrow(row.text);
            EXPECT_EQ(on ? L"On" : L"Off", row.state) << Narrow(row.text);
        }
        EXPECT_EQ(L"Errors", rows[RowOfData(probe.Item(IDC_ENV_NOTIFY_LIST), kErrors)].text);
        EXPECT_EQ(3, static_cast<int>(SendMessageW(probe.Item(IDC_ENV_ICON_LIST), LVM_GETITEMCOUNT, 0, 0)));
        EXPECT_EQ(2, SelectedIcon(probe));
        EXPECT_TRUE(probe.Screenshot());
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_TRUE(m_outcome.ready);
    EXPECT_EQ(1, Value(L"TrayIconEnable")) << "the defaults stay after Cancel";
}

TEST_F(SettingsDialogTest, OkStoresEverySwitchAndTheList)
{
    const DialogRun run = Run(L"IkwEnvDlg_Ok", [&](CWindowProbe& probe) {
        const HWND notify = probe.Item(IDC_ENV_NOTIFY_LIST);
        ClickListRow(notify, RowOfData(notify, kWarnings));
        EXPECT_EQ(1, RowImage(probe, kWarnings)) << "a click on the picture switches the row";
        EXPECT_EQ(L"On", ReadListRows(notify)[RowOfData(notify, kWarnings)].state);
        ClickListRow(notify, RowOfData(notify, kInk), LVIR_LABEL);
        EXPECT_EQ(0, RowImage(probe, kInk)) << "so does a click on the text";
        LVITEMW select = {};
        select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
        probe.Send(IDC_ENV_NOTIFY_LIST, LVM_SETITEMSTATE, RowOfData(notify, kErrors), reinterpret_cast<LPARAM>(&select));
        PostMessageW(notify, WM_KEYDOWN, VK_SPACE, 0);
        probe.Pump(100);
        EXPECT_EQ(0, RowImage(probe, kErrors)) << "the space bar switches the selected row";
        EXPECT_TRUE(probe.Click(IDC_ENV_SOUND));
        probe.Send(IDC_ENV_ICON_LIST, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
        probe.Pump(50);
        EXPECT_EQ(0, PreviewIcon(probe)) << "the preview follows the choice";
        EXPECT_EQ(1, Notify(kInk)) << "nothing is stored before OK";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(0, Value(L"SoundNotifyEnable"));
    EXPECT_EQ(1, Value(L"TrayIconEnable"));
    EXPECT_EQ(0, Value(L"TrayIconSelected"));
    EXPECT_EQ(0, Notify(kErrors));
    EXPECT_EQ(1, Notify(kWarnings));
    EXPECT_EQ(0, Notify(kInk));
    EXPECT_EQ(0, Notify(kOther));
    EXPECT_EQ(1u, m_outcome.trayIconEnable);

    const DialogRun off = Run(L"IkwEnvDlg_OkTrayOff", [&](CWindowProbe& probe) {
        EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_SOUND)) << "the stored switch";
        EXPECT_EQ(0, SelectedIcon(probe));
        EXPECT_TRUE(probe.Click(IDC_ENV_TRAY));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, off.result);
    EXPECT_EQ(0, Value(L"TrayIconEnable"));
    EXPECT_EQ(0, Value(L"TrayIconSelected")) << "the choice is kept";
    EXPECT_EQ(0u, m_outcome.trayIconEnable);
}

TEST_F(SettingsDialogTest, CancelStoresNothing)
{
    Run(L"IkwEnvDlg_First", [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
    const DialogRun run = Run(L"IkwEnvDlg_Cancel", [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.Click(IDC_ENV_SOUND));
        ClickListRow(probe.Item(IDC_ENV_NOTIFY_LIST), RowOfData(probe.Item(IDC_ENV_NOTIFY_LIST), kErrors));
        EXPECT_TRUE(probe.Click(IDC_ENV_TRAY));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(1, Value(L"SoundNotifyEnable"));
    EXPECT_EQ(1, Value(L"TrayIconEnable"));
    EXPECT_EQ(2, Value(L"TrayIconSelected"));
    EXPECT_EQ(1, Notify(kErrors));
}

TEST_F(SettingsDialogTest, DefaultsResetSoundAndNotificationsOnlyAndStoreNothing)
{
    Run(L"IkwEnvDlg_First", [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
    s_driver->SetEntryValue(L"SoundNotifyEnable", 0);
    s_driver->SetEntryValue(L"TrayIconSelected", 1);
    s_driver->SetEntryValue(L"012", 0, L"Notify");
    s_driver->SetEntryValue(L"011", 1, L"Notify");
    const DialogRun run = Run(L"IkwEnvDlg_Defaults", [&](CWindowProbe& probe) {
        EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_SOUND));
        EXPECT_EQ(0, RowImage(probe, kErrors));
        EXPECT_EQ(1, RowImage(probe, kWarnings));
        EXPECT_EQ(1, SelectedIcon(probe));
        EXPECT_EQ(1, PreviewIcon(probe));
        EXPECT_TRUE(probe.Click(IDC_ENV_DEFAULTS));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_SOUND));
        EXPECT_EQ(1, RowImage(probe, kErrors));
        EXPECT_EQ(0, RowImage(probe, kWarnings));
        EXPECT_EQ(1, RowImage(probe, kInk));
        EXPECT_EQ(0, RowImage(probe, kOther));
        const HWND notify = probe.Item(IDC_ENV_NOTIFY_LIST);
        EXPECT_EQ(L"Off", ReadListRows(notify)[RowOfData(notify, kWarnings)].state);
        EXPECT_EQ(1, SelectedIcon(probe)) << "the tray icon is not reset";
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_TRAY));
        EXPECT_EQ(0, Value(L"SoundNotifyEnable")) << "nothing is written before OK";
        EXPECT_EQ(0, Notify(kErrors));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(1, Value(L"SoundNotifyEnable"));
    EXPECT_EQ(1, Notify(kErrors));
    EXPECT_EQ(0, Notify(kWarnings));
    EXPECT_EQ(1, Value(L"TrayIconSelected"));
}

TEST_F(SettingsDialogTest, TrayIconSwitchEmptiesAndRestoresTheIconList)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
    const COLORREF halfway = RGB((GetRValue(window) + GetRValue(face)) / 2, (GetGValue(window) + GetGValue(face)) / 2,
                                 (GetBValue(window) + GetBValue(face)) / 2);
    const DialogRun run = Run(L"IkwEnvDlg_TrayOff", [&](CWindowProbe& probe) {
        EXPECT_EQ(2, PreviewIcon(probe));
        EXPECT_TRUE(probe.Click(IDC_ENV_TRAY));
        probe.Pump(50);
        EXPECT_EQ(0, static_cast<int>(probe.Send(IDC_ENV_ICON_LIST, LVM_GETITEMCOUNT)));
        EXPECT_EQ(3, PreviewIcon(probe)) << "the preview without an icon";
        CCapturedImage list;
        ASSERT_TRUE(probe.Capture(list, IDC_ENV_ICON_LIST));
        EXPECT_EQ(halfway, list.At(list.width / 2, list.height / 2)) << "between the window and button colours";
        EXPECT_TRUE(probe.Screenshot(L"Off"));
        EXPECT_TRUE(probe.Click(IDC_ENV_TRAY));
        probe.Pump(50);
        EXPECT_EQ(3, static_cast<int>(probe.Send(IDC_ENV_ICON_LIST, LVM_GETITEMCOUNT)));
        EXPECT_EQ(2, SelectedIcon(probe)) << "the previous choice again";
        EXPECT_EQ(2, PreviewIcon(probe));
        ASSERT_TRUE(probe.Capture(list, IDC_ENV_ICON_LIST));
        EXPECT_EQ(window, list.At(2, 2));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, run.result);
}

TEST_F(SettingsDialogTest, ChosenIconIsFramedInTheHighlightColour)
{
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    Run(L"IkwEnvDlg_Frames", [&](CWindowProbe& probe) {
        const HWND list = probe.Item(IDC_ENV_ICON_LIST);
        auto frameColour = [&](int row, int grow) {
            RECT icon = {LVIR_ICON, 0, 0, 0};
            SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&icon));
            CCapturedImage image;
            probe.Capture(image, IDC_ENV_ICON_LIST);
            return image.At((icon.left + icon.right) / 2, icon.top - grow);
        };
        SetFocus(probe.Item(IDOK));
        probe.Pump(50);
        EXPECT_EQ(highlight, frameColour(2, 4)) << "outer frame of the chosen icon";
        EXPECT_EQ(highlight, frameColour(2, 3));
        EXPECT_NE(highlight, frameColour(2, 1)) << "inner frames only with the focus";
        EXPECT_NE(highlight, frameColour(0, 4)) << "no frame around the others";
        SetFocus(list);
        probe.Pump(50);
        EXPECT_EQ(highlight, frameColour(2, 1));
        EXPECT_EQ(highlight, frameColour(2, 0));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
}

struct IconCase
{
    const char* name;
    long long stored; // -1: none stored, the model's value then
    const char* model;
    int shown;
};

TEST_F(SettingsDialogTest, IconChoiceIsKeptInRange)
{
    const IconCase cases[] = {
        {"StoredOne", 1, "2", 1},
        {"StoredThree", 3, "2", 0},
        {"StoredSeven", 7, "2", 0},
        {"ModelTwo", -1, "2", 2},
        {"ModelNine", -1, "9", 0},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        s_driver->RemoveEntry();
        SettingsModel model;
        model.modelLines = "SoundNotifyEnable=0\r\nTrayIconEnable=1\r\nTrayIconSelected=" + std::string(c.model) +
                           "\r\nITEMNUM=0";
        ASSERT_TRUE(s_driver->WriteModel(model));
        if (c.stored >= 0) {
            Run(L"IkwEnvDlg_First", [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
            s_driver->SetEntryValue(L"TrayIconSelected", static_cast<DWORD>(c.stored));
        }
        const DialogRun run = Run(L"IkwEnvDlg_Range", [&](CWindowProbe& probe) {
            EXPECT_EQ(c.shown, SelectedIcon(probe));
            EXPECT_EQ(c.shown, PreviewIcon(probe));
            EXPECT_TRUE(probe.Click(IDOK));
        });
        EXPECT_EQ(IDOK, run.result);
        EXPECT_EQ(c.shown, Value(L"TrayIconSelected"));
    }
}

TEST_F(SettingsDialogTest, WithoutSoundTheSwitchIsHiddenAndStoredOff)
{
    SettingsModel model;
    model.sound = false;
    ASSERT_TRUE(s_driver->WriteModel(model));
    Run(L"IkwEnvDlg_First", [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDCANCEL)); });
    EXPECT_EQ(-1, Value(L"SoundNotifyEnable")) << "not taken from the model while sound is unavailable";
    s_driver->SetEntryValue(L"SoundNotifyEnable", 1);
    const DialogRun run = Run(L"IkwEnvDlg_NoSound", [&](CWindowProbe& probe) {
        EXPECT_FALSE(probe.IsVisible(IDC_ENV_SOUND));
        EXPECT_FALSE(probe.IsVisible(IDC_ENV_SOUND_ICON));
        EXPECT_TRUE(probe.Click(IDC_ENV_DEFAULTS));
        EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_SOUND)) << "the model's default does not switch it on";
        EXPECT_TRUE(probe.Screenshot());
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(0, Value(L"SoundNotifyEnable"));
}

TEST_F(SettingsDialogTest, MissingLanguageLibraryShowsAMessageAndNoDialog)
{
    DialogRunOptions options;
    options.timeoutMs = 1500;
    const DialogRun run = RunDialog(
        L"IkwEnvDlg_NoLibrary",
        [&] {
            m_outcome = RunMonitoringSettingsDialog(s_driver->Printer().c_str(), s_driver->Driver().c_str(), L"FILE:",
                                                    s_driver->ModelId().c_str(), s_driver->ModelFile().c_str(),
                                                    (s_driver->Resources() + L".missing").c_str());
            return m_outcome.result;
        },
        [](CWindowProbe& probe) { probe.PostCommand(IDCANCEL); }, options);
    EXPECT_FALSE(run.found);
    EXPECT_FALSE(m_outcome.ready);
    ASSERT_EQ(1u, RecordedMessages().size());
    EXPECT_EQ(L"Torva Inkwatch 3|Cannot link Resource Dll", RecordedMessages()[0]);
    EXPECT_TRUE(s_driver->EntryKey().empty()) << "nothing was read or written";
}

TEST_F(SettingsDialogTest, SecondDialogOfThePrinterInAnotherProcessIsRefused)
{
    const std::wstring printer = L"\"" + s_driver->Printer() + L"\"";
    {
        // Another process holds the printer's settings slot with a live window.
        CTestEvent held(L"SettingsHeld"), release(L"SettingsRelease");
        CMapPeer peer(L"window multi " + printer + L" 0 signal " + held.Name() + L" wait " + release.Name(), L"Hold");
        ASSERT_TRUE(peer.Started());
        ASSERT_TRUE(held.Wait(10000));
        DialogRunOptions options;
        options.timeoutMs = 3000;
        const DialogRun run = RunDialog(
            L"IkwEnvDlg_Second",
            [&] {
                m_outcome = RunMonitoringSettingsDialog(s_driver->Printer().c_str(), s_driver->Driver().c_str(),
                                                        L"FILE:", s_driver->ModelId().c_str(),
                                                        s_driver->ModelFile().c_str(), s_driver->Resources().c_str());
                return m_outcome.result;
            },
            [](CWindowProbe&) {}, options);
        release.Set();
        EXPECT_FALSE(run.forced) << "it closed itself";
        EXPECT_EQ(IDCANCEL, run.result);
        EXPECT_TRUE(s_driver->EntryKey().empty()) << "a second dialog reads and writes nothing";
        const std::vector<std::wstring> answers = peer.Answers();
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(0u, answers[0].find(L"multi 0 ")) << Narrow(answers[0]);
    }
    // This process's dialog holds the slot: another process is refused and
    // told its window; after it ends the slot is free again.
    HWND mine = nullptr;
    const DialogRun run = Run(L"IkwEnvDlg_First", [&](CWindowProbe& probe) {
        mine = probe.Window();
        CMapPeer peer(L"window multi " + printer + L" 0", L"Refused");
        const std::vector<std::wstring> answers = peer.Answers();
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(0u, answers[0].find(L"multi 1 ")) << Narrow(answers[0]);
        EXPECT_EQ(mine, WindowOfAnswer(answers[0].substr(8)));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, run.result);
    CMapPeer after(L"window multi " + printer + L" 0 release " + printer + L" 0", L"After");
    const std::vector<std::wstring> answers = after.Answers();
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(0u, answers[0].find(L"multi 0 ")) << Narrow(answers[0]);
}

} // namespace
