// The monitoring settings dialog in its real dialog loop under Xvfb, on a
// simulated driver with the stand-in language and bitmap libraries: what it
// reads and writes in the printer's per-user entry, its lists and switches,
// one dialog per printer across processes, help, and the branches of systems
// before Windows XP (told through the version of the replaceable calls).
#include "AgentSimScenario.h"
#include "SimControl.h"
#include "CheckBid.h"
#include "DriverFiles.h"
#include "IkwEnvDlg.h"
#include "MapFile.h"
#include "MonitoringSettings.h"
#include "ResourceIds.h"
#include "SettingsTestSupport.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "WindowTest.h"
#include <commctrl.h>
#include <htmlhelp.h>
#include <gtest/gtest.h>
#include <memory>
#include <shlobj.h>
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
    // Captures what the control painted and counts exact matches of the colour over the whole
    // image. Returns -1 when the capture fails, so callers treat anything not above 0 as absent.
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
    // The checks run from the most specific picture to the least. Icons 0 and 1 both show the
    // green lamp, so magenta (icon 1's sheet) must be ruled out before green alone can mean icon
    // 0. No task bar means no preview at all.
    if (CountColour(probe, IDC_ENV_PREVIEW, kTaskBar) <= 0)
        return -1;
    if (CountColour(probe, IDC_ENV_PREVIEW, kBlue) > 0)
        return 2;
    if (CountColour(probe, IDC_ENV_PREVIEW, kMagenta) > 0)
        return 1;
    return CountColour(probe, IDC_ENV_PREVIEW, kGreen) > 0 ? 0 : 3;
}

// Fixture for the plain settings dialog. One simulated driver serves the whole suite, and each
// test gets an empty entry, the default model, no extra driver values, and recorded help and
// message calls.
class SettingsDialogTest : public ::testing::Test
{
protected:
    // Installs the suite's driver once. A failed install stops the suite through the ASSERT.
    static void SetUpTestSuite()
    {
        s_driver = new CSettingsTestDriver(L"EnvDlg");
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    }
    // Removes the printer's entry only if the driver was created, then frees the driver.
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
        s_driver->ClearEntry();
        ASSERT_TRUE(s_driver->WriteModel(SettingsModel()));
        ASSERT_TRUE(s_driver->SetDriverValues(""));
        RecordHelpAndMessages();
        // Set on the replaceable calls after `RecordHelpAndMessages`. `TearDown` restores them.
        SystemCalls().waitDivisor = 20;
    }
    void TearDown() override { RestoreSystemCalls(); }

    // Runs the settings dialog as the settings entry point does; script runs
    // inside its loop.
    DialogRun Run(const std::wstring& name, const std::function<void(CWindowProbe&)>& script,
                  const std::wstring& resources = L"")
    {
        return RunSettingsDialog(*s_driver, name, script, m_outcome, resources);
    }

    static long long Value(const wchar_t* name) { return s_driver->EntryValue(name); }
    // The value name is the class number as three zero-padded digits under the "Notify" subkey.
    // Example: kErrors 12 reads "012" and kOther 501 reads "501". The 8-character buffer holds
    // these with room to spare.
    static long long Notify(int id)
    {
        wchar_t name[8];
        wsprintfW(name, L"%03d", id);
        return s_driver->EntryValue(name, L"Notify");
    }
    // The stored pop-up switches of errors, warnings, ink and other notices.
    static void ExpectNotifications(long long errors, long long warnings, long long ink, long long other)
    {
        EXPECT_EQ(errors, Notify(kErrors));
        EXPECT_EQ(warnings, Notify(kWarnings));
        EXPECT_EQ(ink, Notify(kInk));
        EXPECT_EQ(other, Notify(kOther));
    }
    // The notification row of a class: its on/off picture (-1 when missing).
    static int RowImage(CWindowProbe& probe, int id)
    {
        // Finds the row by its item data, the class number, rather than by position, and returns
        // its image: 1 for on, 0 for off, as the first-open test checks.
        const HWND list = probe.Item(IDC_ENV_NOTIFY_LIST);
        const int row = RowOfData(list, id);
        return row < 0 ? -1 : ReadListRows(list)[row].image;
    }
    // The chosen icon of the icon list (-1 when none is selected).
    static int SelectedIcon(CWindowProbe& probe)
    {
        // LVM_GETNEXTITEM from -1 with LVNI_SELECTED returns the first selected row, or -1. The
        // row's image number is the icon number shown in the preview.
        const HWND list = probe.Item(IDC_ENV_ICON_LIST);
        const int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        return row < 0 ? -1 : ReadListRows(list)[row].image;
    }

    static CSettingsTestDriver* s_driver;
    SettingsDialogOutcome m_outcome;
};

CSettingsTestDriver* SettingsDialogTest::s_driver = nullptr;

// Before the first opening the entry has no `TrayIconEnable`. Opening writes the model's defaults
// at once, and Cancel does not undo them.
TEST_F(SettingsDialogTest, FirstOpenWritesTheModelDefaults)
{
    EXPECT_EQ(-1, Value(L"TrayIconEnable"));
    const DialogRun run = Run(L"IkwEnvDlg", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Monitoring Preferences : " + s_driver->Printer(), probe.Text());
        EXPECT_EQ(1, Value(L"SoundNotifyEnable")) << "written when the dialog opened";
        EXPECT_EQ(1, Value(L"TrayIconEnable"));
        EXPECT_EQ(2, Value(L"TrayIconSelected"));
        ExpectNotifications(1, 0, 1, 0);
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_SOUND));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_TRAY));
        EXPECT_TRUE(probe.IsVisible(IDC_ENV_SOUND));
        EXPECT_TRUE(probe.IsVisible(IDC_ENV_SOUND_ICON));
        // Shown only for the systems before Windows XP that the legacy tests report.
        EXPECT_FALSE(probe.IsVisible(IDC_ENV_SHARED)) << "hidden from Windows XP on";
        const std::vector<ListRow> rows = ReadListRows(probe.Item(IDC_ENV_NOTIFY_LIST));
        ASSERT_EQ(4u, rows.size());
        for (const ListRow& row : rows) {
            const bool on = row.data == kErrors || row.data == kInk;
            EXPECT_EQ(on ? 1 : 0, row.image) << Narrow(row.text);
            EXPECT_EQ(on ? L"On" : L"Off", row.state) << Narrow(row.text);
        }
        EXPECT_EQ(L"Errors", rows[RowOfData(probe.Item(IDC_ENV_NOTIFY_LIST), kErrors)].text);
        // Three tray icons are offered, and the model's default, icon 2, is selected.
        EXPECT_EQ(3, static_cast<int>(SendMessageW(probe.Item(IDC_ENV_ICON_LIST), LVM_GETITEMCOUNT, 0, 0)));
        EXPECT_EQ(2, SelectedIcon(probe));
        EXPECT_TRUE(probe.Screenshot());
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    // `found` means the dialog window appeared. `forced` false means the dialog closed itself on
    // the script's click instead of being ended from outside.
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDCANCEL, run.result);
    // Set by the dialog run once it came up.
    EXPECT_TRUE(m_outcome.ready);
    EXPECT_EQ(1, Value(L"TrayIconEnable")) << "the defaults stay after Cancel";
}

// Changes every kind of control, checks that nothing is stored until OK, then checks each stored
// value. A second run reads them back and switches the tray icon off.
TEST_F(SettingsDialogTest, OkStoresEverySwitchAndTheList)
{
    const DialogRun run = Run(L"IkwEnvDlg_Ok", [&](CWindowProbe& probe) {
        const HWND notify = probe.Item(IDC_ENV_NOTIFY_LIST);
        // Clicking a row on its picture switches warnings from off to on.
        ClickListRow(notify, RowOfData(notify, kWarnings));
        EXPECT_EQ(1, RowImage(probe, kWarnings)) << "a click on the picture switches the row";
        EXPECT_EQ(L"On", ReadListRows(notify)[RowOfData(notify, kWarnings)].state);
        ClickListRow(notify, RowOfData(notify, kInk), LVIR_LABEL);
        EXPECT_EQ(0, RowImage(probe, kInk)) << "so does a click on the text";
        // `select` serves as both state and mask (selected and focused). It is reused below to
        // select row 0 of the icon list.
        LVITEMW select = {};
        select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
        probe.Send(IDC_ENV_NOTIFY_LIST, LVM_SETITEMSTATE, RowOfData(notify, kErrors),
                   reinterpret_cast<LPARAM>(&select));
        // The key is posted, not sent, so `Pump` must run the dialog's loop before the result can
        // be read.
        PostMessageW(notify, WM_KEYDOWN, VK_SPACE, 0);
        probe.Pump(100);
        EXPECT_EQ(0, RowImage(probe, kErrors)) << "the space bar switches the selected row";
        EXPECT_TRUE(probe.Click(IDC_ENV_SOUND));
        // Selecting icon row 0 must repaint the preview with icon 0. The pump gives it time to do
        // so.
        probe.Send(IDC_ENV_ICON_LIST, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
        probe.Pump(50);
        EXPECT_EQ(0, PreviewIcon(probe)) << "the preview follows the choice";
        EXPECT_EQ(1, Notify(kInk)) << "nothing is stored before OK";
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_FALSE(run.forced);
    // Sound was flipped from 1 to 0. The notifications end as errors 0, warnings 1, ink 0 and
    // other 0, after one flip each for the first three.
    EXPECT_EQ(0, Value(L"SoundNotifyEnable"));
    EXPECT_EQ(1, Value(L"TrayIconEnable"));
    EXPECT_EQ(0, Value(L"TrayIconSelected"));
    ExpectNotifications(0, 1, 0, 0);
    EXPECT_EQ(1u, m_outcome.trayIconEnable);

    // Reopening shows the stored choices. Switching the tray off and pressing OK stores
    // `TrayIconEnable` 0 but keeps `TrayIconSelected` at 0.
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

// The first run only writes the defaults. The second flips three controls and cancels, so every
// value must still equal the defaults.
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

// Stored values are made to differ from the model first. Defaults then resets the sound and
// notification rows, leaves the icon choice and the tray switch alone, and writes nothing until
// OK.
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
    // OK stores what Defaults set. The icon choice made before the run stays 1.
    EXPECT_EQ(1, Value(L"SoundNotifyEnable"));
    EXPECT_EQ(1, Notify(kErrors));
    EXPECT_EQ(0, Notify(kWarnings));
    EXPECT_EQ(1, Value(L"TrayIconSelected"));
}

TEST_F(SettingsDialogTest, TrayIconSwitchEmptiesAndRestoresTheIconList)
{
    // `halfway` averages each channel with integer division. Example: a window channel of 255 and
    // a button channel of 240 give 247.
    const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
    const COLORREF halfway = RGB((GetRValue(window) + GetRValue(face)) / 2, (GetGValue(window) + GetGValue(face)) / 2,
                                 (GetBValue(window) + GetBValue(face)) / 2);
    const DialogRun run = Run(L"IkwEnvDlg_TrayOff", [&](CWindowProbe& probe) {
        EXPECT_EQ(2, PreviewIcon(probe));
        EXPECT_TRUE(probe.Click(IDC_ENV_TRAY));
        probe.Pump(50);
        // Switching the tray off empties the icon list, and the preview then shows the task bar
        // without an icon.
        EXPECT_EQ(0, static_cast<int>(probe.Send(IDC_ENV_ICON_LIST, LVM_GETITEMCOUNT)));
        EXPECT_EQ(3, PreviewIcon(probe)) << "the preview without an icon";
        CCapturedImage list;
        ASSERT_TRUE(probe.Capture(list, IDC_ENV_ICON_LIST));
        EXPECT_EQ(halfway, list.At(list.width / 2, list.height / 2)) << "between the window and button colours";
        EXPECT_TRUE(probe.Screenshot(L"Off"));
        EXPECT_TRUE(probe.Click(IDC_ENV_TRAY));
        probe.Pump(50);
        // Switching the tray back on refills the three icons and selects the earlier choice, 2.
        EXPECT_EQ(3, static_cast<int>(probe.Send(IDC_ENV_ICON_LIST, LVM_GETITEMCOUNT)));
        EXPECT_EQ(2, SelectedIcon(probe)) << "the previous choice again";
        EXPECT_EQ(2, PreviewIcon(probe));
        ASSERT_TRUE(probe.Capture(list, IDC_ENV_ICON_LIST));
        // The refilled list paints its background in the window colour again.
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
        // LVM_GETITEMRECT reads LVIR_ICON from the rectangle's left field as input. The lambda
        // samples the pixel `grow` pixels above the icon's top, at the icon's horizontal middle.
        auto frameColour = [&](int row, int grow) {
            RECT icon = {LVIR_ICON, 0, 0, 0};
            SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&icon));
            CCapturedImage image;
            probe.Capture(image, IDC_ENV_ICON_LIST);
            return image.At((icon.left + icon.right) / 2, icon.top - grow);
        };
        // Another test program's window may hold the activation: the dialog
        // is made active again before a control takes the focus.
        probe.Focus();
        // With the focus on OK, the icon list is unfocused. Only the outer frame lines, 3 and 4
        // pixels out, are drawn.
        SetFocus(probe.Item(IDOK));
        probe.Pump(50);
        EXPECT_EQ(highlight, frameColour(2, 4)) << "outer frame of the chosen icon";
        EXPECT_EQ(highlight, frameColour(2, 3));
        EXPECT_NE(highlight, frameColour(2, 1)) << "inner frames only with the focus";
        EXPECT_NE(highlight, frameColour(0, 4)) << "no frame around the others";
        probe.Focus();
        SetFocus(list);
        probe.Pump(50);
        // With the list focused, the inner lines at 1 and 0 pixels are drawn as well.
        EXPECT_EQ(highlight, frameColour(2, 1));
        EXPECT_EQ(highlight, frameColour(2, 0));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
}

// A stored or model icon choice and the icon that must be shown for it.
struct IconCase
{
    const char* name;
    long long stored; // -1: none stored, the model's value then
    const char* model;
    int shown;
};

// Stored 1 is shown as 1, while 3 and 7 fall back to 0. With nothing stored, model 2 is shown as 2
// and model 9 as 0. The shown value is also what OK stores.
TEST_F(SettingsDialogTest, IconChoiceIsKeptInRange)
{
    const IconCase cases[] = {
        {"StoredOne", 1, "2", 1}, {"StoredThree", 3, "2", 0}, {"StoredSeven", 7, "2", 0},
        {"ModelTwo", -1, "2", 2}, {"ModelNine", -1, "9", 0},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty entry, so where nothing is stored the model's value
        // applies.
        s_driver->ClearEntry();
        SettingsModel model;
        // These lines replace the default model lines whole, so only the icon choice varies
        // between cases.
        model.modelLines =
            "SoundNotifyEnable=0\r\nTrayIconEnable=1\r\nTrayIconSelected=" + std::string(c.model) + "\r\nITEMNUM=0";
        ASSERT_TRUE(s_driver->WriteModel(model));
        if (c.stored >= 0) {
            // The entry gets its values at the first opening. Only after that can the stored
            // choice be overwritten.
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

// With sound unavailable, the model's sound value is not written. A stored 1 is hidden and shown
// unticked, Defaults does not tick it, and OK stores 0.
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
    // A short timeout, since no window is expected to appear.
    DialogRunOptions options;
    options.timeoutMs = 1500;
    const DialogRun run = RunSettingsDialog(
        *s_driver, L"IkwEnvDlg_NoLibrary", [](CWindowProbe& probe) { probe.PostCommand(IDCANCEL); }, m_outcome,
        s_driver->Resources() + L".missing", options);
    EXPECT_FALSE(run.found);
    EXPECT_FALSE(m_outcome.ready);
    ASSERT_EQ(1u, RecordedMessages().size());
    // Recorded as title and text joined by '|'.
    EXPECT_EQ(L"Torva Inkwatch 3|Cannot link Resource Dll", RecordedMessages()[0]);
    EXPECT_EQ(-1, Value(L"TrayIconEnable")) << "nothing was read or written";
}

TEST_F(SettingsDialogTest, SecondDialogOfThePrinterInAnotherProcessIsRefused)
{
    // Quoted so the printer name stays one argument on the peer's command line.
    const std::wstring printer = L"\"" + s_driver->Printer() + L"\"";
    {
        // Another process holds the printer's settings slot with a live window.
        CTestEvent held(L"SettingsHeld"), release(L"SettingsRelease");
        // The peer process takes the printer's settings slot with a live window, signals `held`,
        // and keeps the slot until `release` is set.
        CMapPeer peer(L"window multi " + printer + L" 0 signal " + held.Name() + L" wait " + release.Name(), L"Hold");
        ASSERT_TRUE(peer.Started());
        ASSERT_TRUE(held.Wait(10000));
        DialogRunOptions options;
        options.timeoutMs = 3000;
        // With an empty script, the second dialog must close on its own within 3 s and report
        // IDCANCEL.
        const DialogRun run = RunSettingsDialog(
            *s_driver, L"IkwEnvDlg_Second", [](CWindowProbe&) {}, m_outcome, L"", options);
        // Set only after the run, so the peer held the slot for the whole of it.
        release.Set();
        EXPECT_FALSE(run.forced) << "it closed itself";
        EXPECT_EQ(IDCANCEL, run.result);
        EXPECT_EQ(-1, Value(L"TrayIconEnable")) << "a second dialog reads and writes nothing";
        const std::vector<std::wstring> answers = peer.Answers();
        ASSERT_FALSE(answers.empty());
        // The peer's first answer starts with "multi 0 ", unlike the "multi 1 " of the refused
        // query below.
        EXPECT_EQ(0u, answers[0].find(L"multi 0 ")) << Narrow(answers[0]);
    }
    // This process's dialog holds the slot: another process is refused and
    // told its window; after it ends the slot is free again.
    HWND mine = nullptr;
    const DialogRun run = Run(L"IkwEnvDlg_First", [&](CWindowProbe& probe) {
        mine = probe.Window();
        // A peer asking for the slot while this process's dialog is up.
        CMapPeer peer(L"window multi " + printer + L" 0", L"Refused");
        const std::vector<std::wstring> answers = peer.Answers();
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(0u, answers[0].find(L"multi 1 ")) << Narrow(answers[0]);
        // The text after the 8-character "multi 1 " prefix names the window that holds the slot,
        // which must be this dialog.
        EXPECT_EQ(mine, WindowOfAnswer(answers[0].substr(8)));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, run.result);
    // After this dialog ended, the slot is asked for and then released. The query's answer must
    // show it free.
    CMapPeer after(L"window multi " + printer + L" 0 release " + printer + L" 0", L"After");
    const std::vector<std::wstring> answers = after.Answers();
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(0u, answers[0].find(L"multi 0 ")) << Narrow(answers[0]);
}

// The settings slot of a printer's record in this build's map (null when the
// record or the map is not there).
HWND SettingsSlot(const std::wstring& printer)
{
    WCHAR name[kPathChars] = L"";
    // `GetMapFileName` gives the mapping name used for the printer. A missing mapping means no
    // record, hence null.
    GetMapFileName(printer.c_str(), name);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (!mapping)
        return nullptr;
    HWND window = nullptr;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        // The records are read with this build's layout over the whole mapping. Slot 1 holds the
        // settings window as a number. If several records match the name, the last one wins.
        const CMapRecords records(static_cast<BYTE*>(view), kMapLayout.mappingBytes, kMapLayout);
        for (int i = 0; i < records.Count(); ++i)
            if (std::wstring(static_cast<LPCWSTR>(records.Name(i))) == printer)
                window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(records.Slot(i, 1)));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return window;
}

// Two settings dialogs of two printers in one process, the second opened
// while the first is up and closed first: each gives back its own printer's
// slot when it ends.
TEST_F(SettingsDialogTest, DialogsOfTwoPrintersEachGiveBackTheirOwnSlot)
{
    // A second printer named "Q" on the same simulated driver.
    const std::wstring other = s_driver->Agent().Fixture().InstallPrinter(L"Q");
    ASSERT_FALSE(other.empty()) << s_driver->Agent().Fixture().Error();
    HWND first = nullptr, second = nullptr;
    const DialogRun run = Run(L"IkwEnvDlg_TwoPrinters", [&](CWindowProbe& probe) {
        first = probe.Window();
        SettingsDialogOutcome outcome;
        const std::wstring name = s_driver->Driver(), model = s_driver->ModelId(), file = s_driver->ModelFile();
        // Built as the entry point would build it for the second printer: dialog kind chosen for
        // it, port "FILE:", and the first printer's driver, model and resources.
        const SettingsDialogRequest request = {
            ChooseSettingsDialog(other.c_str(), name.c_str(), model.c_str(), file.c_str()),
            other.c_str(),
            name.c_str(),
            L"FILE:",
            model.c_str(),
            file.c_str(),
            s_driver->Resources().c_str()};
        // The second dialog's loop runs on this thread inside the first dialog's script, so both
        // dialogs are up at the same time.
        const DialogRun inner = RunDialog(
            L"IkwEnvDlg_SecondPrinter", [&] { return RunMonitoringSettingsDialog(request).result; },
            [&](CWindowProbe& otherProbe) {
                second = otherProbe.Window();
                // While both are open, each printer's slot holds its own dialog.
                EXPECT_EQ(second, SettingsSlot(other));
                EXPECT_EQ(first, SettingsSlot(s_driver->Printer()));
                EXPECT_TRUE(otherProbe.Click(IDCANCEL));
            });
        EXPECT_TRUE(inner.found);
        // Closing the second dialog frees only its own printer's slot.
        EXPECT_EQ(nullptr, SettingsSlot(other)) << "the second printer's slot is free";
        EXPECT_EQ(first, SettingsSlot(s_driver->Printer())) << "the first dialog's slot stays";
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_TRUE(run.found);
    EXPECT_NE(nullptr, second);
    EXPECT_EQ(nullptr, SettingsSlot(s_driver->Printer())) << "the first printer's slot is free";
    WCHAR entry[kPathChars];
    // `FindTargetEntry` returns 0 when it found the second printer's entry. Only then is the
    // entry's key tree deleted.
    if (FindTargetEntry(other.c_str(), false, entry, kPathChars) == 0)
        DeleteTargetKeyTree(entry);
}

// The help calls since the last clear that have the command.
std::vector<HelpCall> HelpOf(UINT command)
{
    // Filters the recorded help calls by command, keeping their order.
    std::vector<HelpCall> calls;
    for (const HelpCall& call : RecordedHelp())
        if (call.command == command)
            calls.push_back(call);
    return calls;
}

void SendHelpKey(CWindowProbe& probe, int id)
{
    HELPINFO info = {};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    // Id 0 sends the help key for the dialog itself, with the dialog window as the item.
    info.hItemHandle = id ? probe.Item(id) : probe.Window();
    probe.Send(0, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

TEST_F(SettingsDialogTest, HtmlHelpOfTheDialogAndItsControls)
{
    const std::wstring file = s_driver->HelpFilePath();
    const DialogRun run = Run(L"IkwEnvDlg_Help", [&](CWindowProbe& probe) {
        // HTML help is initialised once when the dialog opens.
        EXPECT_EQ(1u, HelpOf(HH_INITIALIZE).size());
        EXPECT_TRUE(GetWindowLongPtrW(probe.Window(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
        EXPECT_EQ(0x3000u, GetWindowContextHelpId(probe.Window()));
        RecordedHelp().clear();
        EXPECT_TRUE(probe.Click(IDHELP));
        // Help opens a tool-window type a quarter of the screen in each direction, placed within
        // the screen, then asks for context 0x3000.
        ASSERT_EQ(2u, RecordedHelp().size());
        const HelpCall type = RecordedHelp()[0];
        EXPECT_EQ(static_cast<UINT>(HH_SET_WIN_TYPE), type.command);
        EXPECT_EQ(L"IkwHH_Context", type.file);
        EXPECT_EQ(static_cast<DWORD>(WS_EX_TOOLWINDOW), type.exStyles);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) / 4, type.rect.right - type.rect.left);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) / 4, type.rect.bottom - type.rect.top);
        EXPECT_GE(type.rect.left, 0);
        EXPECT_LE(type.rect.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(type.rect.bottom, GetSystemMetrics(SM_CYSCREEN));
        const HelpCall context = RecordedHelp()[1];
        EXPECT_EQ(static_cast<UINT>(HH_HELP_CONTEXT), context.command);
        EXPECT_EQ(file + L">IkwHH_Context", context.file);
        EXPECT_EQ(std::vector<DWORD>{0x3000}, context.ids);

        RecordedHelp().clear();
        // Each help key gives one topic and one window-type call, so four of each.
        SendHelpKey(probe, IDC_ENV_ICON_LIST);
        SendHelpKey(probe, IDC_ENV_SOUND);
        SendHelpKey(probe, IDC_ENV_SHARED);
        SendHelpKey(probe, 0);
        const std::vector<HelpCall> topics = HelpOf(HH_DISPLAY_TOPIC);
        ASSERT_EQ(4u, topics.size());
        // Icon list 0x3010, sound 0x3005, shared box 0x3015 (asked for even though hidden from XP
        // on), and the dialog itself 0x3000.
        EXPECT_EQ(file + L"::HTML\\0X3010.htm>IkwHH_Context", topics[0].file) << "a backslash before 0X";
        EXPECT_EQ(file + L"::HTML\\0X3005.htm>IkwHH_Context", topics[1].file);
        EXPECT_EQ(file + L"::HTML\\0X3015.htm>IkwHH_Context", topics[2].file);
        EXPECT_EQ(file + L"::HTML\\0X3000.htm>IkwHH_Context", topics[3].file);
        EXPECT_EQ(4u, HelpOf(HH_SET_WIN_TYPE).size());

        RecordedHelp().clear();
        // OK has no topic of its own. Its help key gives one pop-up call carrying the id table.
        SendHelpKey(probe, IDOK);
        ASSERT_EQ(1u, RecordedHelp().size());
        const HelpCall popUp = RecordedHelp()[0];
        EXPECT_EQ(static_cast<UINT>(HH_TP_HELP_WM_HELP), popUp.command);
        EXPECT_EQ(probe.Item(IDOK), popUp.caller);
        EXPECT_EQ(file, popUp.file);
        // The table holds id/context pairs starting with the dialog and the notification frame,
        // and ends in 0.
        ASSERT_EQ(30u, popUp.ids.size()) << "fourteen controls and the end";
        EXPECT_EQ((std::vector<DWORD>{IDD_IKWENV, 0x3000, IDC_ENV_NOTIFY_FRAME, 0x3005}),
                  std::vector<DWORD>(popUp.ids.begin(), popUp.ids.begin() + 4));
        EXPECT_EQ(0u, popUp.ids.back());
        RecordedHelp().clear();
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, run.result);
    // Closing the dialog uninitialises help once. No topic follows, since the list was cleared
    // before Cancel.
    EXPECT_EQ(1u, HelpOf(HH_UNINITIALIZE).size());
    EXPECT_TRUE(HelpOf(HH_DISPLAY_TOPIC).empty());
}

TEST_F(SettingsDialogTest, RightClickOffersHelpBeforeShowingIt)
{
    const std::wstring file = s_driver->HelpFilePath();
    Run(L"IkwEnvDlg_ContextMenu", [&](CWindowProbe& probe) {
        RecordedHelp().clear();
        // The answer `false` dismisses the menu, so no help is shown.
        EXPECT_TRUE(RightClickAnsweringMenu(probe, false, IDC_ENV_SOUND)) << "a menu was offered";
        EXPECT_TRUE(HelpOf(HH_DISPLAY_TOPIC).empty()) << "dismissed: no help";

        // Accepting the menu shows the sound switch's topic.
        EXPECT_TRUE(RightClickAnsweringMenu(probe, true, IDC_ENV_SOUND));
        ASSERT_EQ(1u, HelpOf(HH_DISPLAY_TOPIC).size());
        EXPECT_EQ(file + L"::HTML\\0X3005.htm>IkwHH_Context", HelpOf(HH_DISPLAY_TOPIC)[0].file);

        // Inside a frame, where no control is, the frame's help.
        const RECT frame = probe.ScreenRect(IDC_ENV_TRAY_FRAME);
        const RECT dialog = probe.ScreenRect();
        RecordedHelp().clear();
        // The point lies 8 pixels left of the tray frame's right edge and 6 above its bottom, in
        // dialog coordinates, where no control sits.
        EXPECT_TRUE(
            RightClickAnsweringMenu(probe, true, 0, frame.right - dialog.left - 8, frame.bottom - dialog.top - 6));
        ASSERT_EQ(1u, HelpOf(HH_DISPLAY_TOPIC).size());
        EXPECT_EQ(file + L"::HTML\\0X3010.htm>IkwHH_Context", HelpOf(HH_DISPLAY_TOPIC)[0].file);

        // Outside the frames: nothing is offered.
        RecordedHelp().clear();
        // The menu counter must not move: a click 4 pixels from the left edge at the height of
        // OK's top lies outside every frame.
        const int before = AnsweredMenus();
        SendRightClick(probe, 0, 4, probe.ScreenRect(IDOK).top - dialog.top);
        EXPECT_EQ(before, AnsweredMenus());
        EXPECT_TRUE(RecordedHelp().empty());

        // A right click on Cancel goes straight to a context-menu pop-up call, with no menu of the
        // dialog's own.
        SendRightClick(probe, IDCANCEL);
        ASSERT_EQ(1u, RecordedHelp().size());
        EXPECT_EQ(static_cast<UINT>(HH_TP_HELP_CONTEXTMENU), RecordedHelp()[0].command);
        EXPECT_EQ(probe.Item(IDCANCEL), RecordedHelp()[0].caller);
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
}

TEST_F(SettingsDialogTest, WinHelpFileAndNoHelpFile)
{
    SettingsModel model;
    model.helpFile = "H.HLP";
    ASSERT_TRUE(s_driver->WriteModel(model));
    // The last three characters of the help path are replaced with "HLP", matching the model's
    // "H.HLP".
    const std::wstring file = s_driver->HelpFilePath().substr(0, s_driver->HelpFilePath().size() - 3) + L"HLP";
    Run(L"IkwEnvDlg_WinHelp", [&](CWindowProbe& probe) {
        RecordedHelp().clear();
        EXPECT_TRUE(probe.Click(IDHELP));
        SendHelpKey(probe, IDC_ENV_TRAY);
        const int answered = AnsweredMenus();
        SendRightClick(probe, IDC_ENV_TRAY);
        EXPECT_EQ(answered, AnsweredMenus()) << "no menu of our own before WinHelp";
        // All three calls go to WinHelp with the .HLP file: context 0x3000, the 30-id table for
        // the help key, and the context menu.
        ASSERT_EQ(3u, RecordedHelp().size());
        for (const HelpCall& call : RecordedHelp()) {
            EXPECT_FALSE(call.html);
            EXPECT_EQ(file, call.file);
        }
        EXPECT_EQ(static_cast<UINT>(HELP_CONTEXT), RecordedHelp()[0].command);
        EXPECT_EQ(std::vector<DWORD>{0x3000}, RecordedHelp()[0].ids);
        EXPECT_EQ(static_cast<UINT>(HELP_WM_HELP), RecordedHelp()[1].command);
        EXPECT_EQ(probe.Item(IDC_ENV_TRAY), RecordedHelp()[1].caller);
        EXPECT_EQ(30u, RecordedHelp()[1].ids.size());
        EXPECT_EQ(static_cast<UINT>(HELP_CONTEXTMENU), RecordedHelp()[2].command);
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });

    // With no help file in the model, and none named by the driver, no help call is made at all.
    model.helpFile.clear();
    ASSERT_TRUE(s_driver->WriteModel(model));
    Run(L"IkwEnvDlg_NoHelp", [&](CWindowProbe& probe) {
        RecordedHelp().clear();
        EXPECT_TRUE(probe.Click(IDHELP));
        SendHelpKey(probe, IDC_ENV_TRAY);
        SendRightClick(probe, IDC_ENV_TRAY);
        EXPECT_TRUE(RecordedHelp().empty()) << "the driver names no help file either";
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
}

// The branches of systems before Windows XP, on the version the dialog is
// told: the shared-printer box, the service program and the agent switch.
class LegacySettingsTest : public SettingsDialogTest
{
protected:
    // Starts each test as Windows 2000, with an empty agent scenario and log, none of the agent
    // and share keys, and no service copy.
    void SetUp() override
    {
        SettingsDialogTest::SetUp();
        ReportWindowsVersion(VER_PLATFORM_WIN32_NT, 5, 0);
        m_sim.ClearLog();
        ASSERT_TRUE(m_sim.SetScenario(""));
        DeleteMachineKey(kShare4Key);
        DeleteMachineKey(kSKeeperKey);
        DeleteMachineKey(kSKeeper4Key);
        DeleteMachineKey(kRequestRouterKey);
        RemoveServiceCopy();
    }
    void TearDown() override
    {
        RemoveServiceCopy();
        SettingsDialogTest::TearDown();
    }

    // Driver values with a service of this test's own and its program.
    static std::string ServiceLines()
    {
        // The driver line names this test's own service. The agent supplies the line for the
        // service program.
        return "REGENTER=DRV,\"IKWSRV_INTERNALNAME\",\"" + Narrow(kService) + "\"\r\n" +
               s_driver->Agent().ServiceProgramLine();
    }
    // Where the dialog copies the service program to.
    static std::wstring ServiceCopy()
    {
        // The copy goes to the common application data folder, under a fixed subfolder, with the
        // program's own file name.
        WCHAR folder[MAX_PATH] = L"";
        SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE);
        const std::wstring program = s_driver->Agent().ServiceProgram();
        return std::wstring(folder) + L"\\Torva\\TVW!3 SSRP\\" + program.substr(program.find_last_of(L'\\') + 1);
    }
    static void RemoveServiceCopy() { DeleteFileW(ServiceCopy().c_str()); }
    // The options the service program was run with, in order.
    std::vector<std::string> ServiceRuns() const
    {
        // Keeps the last space-separated word of each command line. Example: a line ending in "
        // /R" gives "/R". Every run must be of the copy.
        std::vector<std::string> options;
        for (const QbSimCall& call : m_sim.Calls("ikwshare")) {
            EXPECT_EQ(Narrow(ServiceCopy()), call.Arg("path")) << "the copy runs";
            const std::string line = call.Arg("line");
            options.push_back(line.substr(line.find_last_of(' ') + 1));
        }
        return options;
    }
    // Waits for that many log lines of a started program.
    bool WaitForRuns(const char* program, size_t count) const
    {
        // Polls up to 200 times at 20 ms, about 4 s, because the programs start asynchronously.
        for (int i = 0; i < 200 && m_sim.Calls(program).size() < count; ++i)
            Sleep(20);
        return m_sim.Calls(program).size() >= count;
    }
    bool WaitForServiceRuns(size_t count) const { return WaitForRuns("ikwshare", count); }

    static const std::wstring kShare4Key;
    static const std::wstring kService;
    // Reads and steers the simulated agent and logs its calls and started programs for this
    // process.
    CSimControl m_sim = CSimControl::ForThisProcess(kAgentSimFile, L"IkwEnvDlgTest");
};

const std::wstring LegacySettingsTest::kShare4Key = L"Software\\Torva\\QBPrinter4\\SHARE4";
const std::wstring LegacySettingsTest::kService = L"IKWTEnvDlgService";

struct VersionCase
{
    const char* name;
    DWORD platform, major, minor;
    bool shown;
};

// The shared-printer box is shown for NT 4, Windows 2000, 98 and Me, hidden from 5.1 on, and
// always disabled in this setup.
TEST_F(LegacySettingsTest, SharedPrinterBoxOnlyBeforeWindowsXP)
{
    const VersionCase cases[] = {
        {"NT4", VER_PLATFORM_WIN32_NT, 4, 0, true},
        {"Windows2000", VER_PLATFORM_WIN32_NT, 5, 0, true},
        {"XP", VER_PLATFORM_WIN32_NT, 5, 1, false},
        {"Server2003", VER_PLATFORM_WIN32_NT, 5, 2, false},
        {"Vista", VER_PLATFORM_WIN32_NT, 6, 0, false},
        {"Windows98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, true},
        {"WindowsMe", VER_PLATFORM_WIN32_WINDOWS, 4, 90, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportWindowsVersion(c.platform, c.major, c.minor);
        Run(L"IkwEnvDlg_Version", [&](CWindowProbe& probe) {
            EXPECT_EQ(c.shown, probe.IsVisible(IDC_ENV_SHARED));
            if (c.shown) {
                EXPECT_FALSE(probe.IsEnabled(IDC_ENV_SHARED)) << "shared printing is not possible here";
            }
            if (c.major == 5 && c.minor == 0) {
                EXPECT_TRUE(probe.Screenshot(L"Windows2000"));
            }
            EXPECT_TRUE(probe.Click(IDOK));
        });
    }
}

struct SharedBoxCase
{
    const char* name;
    const char* version;
    bool share4;
    bool router;
    const char* lines;
    bool smart;
    bool enabled;
};

// The second argument of `SetDriverValues` is the version string. "0x4" needs the SHARE4 key, "3"
// never allows shared printing, and "2" needs the router's SHARE value. A smart model also needs
// `SKeeperType` 1.
TEST_F(LegacySettingsTest, SharedPrinterBoxEnabledWhenSharedPrintingIsPossible)
{
    const SharedBoxCase cases[] = {
        {"FourWithShareKey", "0x4", true, false, "", false, true},
        {"FourWithoutShareKey", "0x4", false, true, "", false, false},
        {"ThreeNever", "3", true, true, "", false, false},
        {"TwoSharedPort", "2", false, true, "", false, true},
        {"TwoPortNotShared", "2", true, false, "", false, false},
        {"SmartWithoutAgentType", "0x4", true, false, "REGENTER=DRV,\"SKeeperType\",0", true, false},
        {"SmartWithAgentType", "0x4", true, false, "REGENTER=DRV,\"SKeeperType\",1", true, true},
        {"AgentTypeZeroNotSmart", "0x4", true, false, "REGENTER=DRV,\"SKeeperType\",0", false, true},
    };
    for (const SharedBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_driver->SetDriverValues(c.lines, c.version));
        SettingsModel model;
        if (c.smart)
            model.modelLines += "\r\nTVWTYPE=smart";
        ASSERT_TRUE(s_driver->WriteModel(model));
        // Keys are created only for flagged cases. Resetting the pointers each iteration drops the
        // previous case's keys.
        std::unique_ptr<CScopedMachineKey> share4, router;
        if (c.share4)
            share4.reset(new CScopedMachineKey(kShare4Key));
        if (c.router) {
            router.reset(new CScopedMachineKey(kRequestRouterKey));
            router->SetString(L"QBP01", L"SHARE");
        }
        Run(L"IkwEnvDlg_SharedBox", [&](CWindowProbe& probe) {
            EXPECT_TRUE(probe.IsVisible(IDC_ENV_SHARED));
            EXPECT_EQ(c.enabled, probe.IsEnabled(IDC_ENV_SHARED));
            EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_SHARED)) << "the agent does not allow monitoring";
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
    }
    // No case set the agent's `AllowMonitoring`, so no service program may have run.
    EXPECT_TRUE(m_sim.Calls("ikwshare").empty()) << "no service program without the agent's permission";
}

struct ServiceCase
{
    const char* name;
    bool allowed;
    bool service;
    int copy; // -1 none, 0 older than the program, 1 newer
    std::vector<std::string> runs;
};

// When the dialog opens, a permitted but missing service is installed ("/IS"), and a present but
// forbidden one is removed ("/R"). A copy older than the program is removed and installed again. A
// newer copy is left alone.
TEST_F(LegacySettingsTest, ServiceProgramFollowsThePermissionWhenTheDialogOpens)
{
    const std::vector<ServiceCase> cases = {
        {"MissingAllowedInstalls", true, false, -1, {"/IS"}},
        {"MissingNotAllowed", false, false, -1, {}},
        {"PresentNotAllowedRemoves", false, true, 1, {"/R"}},
        {"PresentAllowedCurrentCopy", true, true, 1, {}},
        {"PresentAllowedOldCopyRefreshes", true, true, 0, {"/R", "/IS"}},
    };
    ASSERT_TRUE(s_driver->SetDriverValues(ServiceLines(), "0x4"));
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveServiceCopy();
        m_sim.ClearLog();
        CScopedMachineKey share4(kShare4Key);
        CScopedMachineKey keeper4(kSKeeper4Key);
        // The agent's permission, which also sets the box's tick.
        keeper4.SetDword(L"AllowMonitoring", c.allowed ? 1 : 0);
        std::unique_ptr<CScopedService> service;
        if (c.service) {
            service.reset(new CScopedService(kService, ServiceCopy()));
            ASSERT_TRUE(service->Created());
        }
        if (c.copy >= 0) {
            const std::wstring copy = ServiceCopy();
            CreateDirectoryW(copy.substr(0, copy.find_last_of(L'\\')).c_str(), nullptr);
            ASSERT_TRUE(CopyFileW(s_driver->Agent().ServiceProgram().c_str(), copy.c_str(), FALSE));
            WIN32_FILE_ATTRIBUTE_DATA source = {};
            ASSERT_TRUE(
                GetFileAttributesExW(s_driver->Agent().ServiceProgram().c_str(), GetFileExInfoStandard, &source));
            // Shifts the copy's write time by one hour, 10,000,000 hundred-nanosecond units per
            // second times 3600: later for copy 1, earlier for copy 0.
            ULARGE_INTEGER time = {{source.ftLastWriteTime.dwLowDateTime, source.ftLastWriteTime.dwHighDateTime}};
            time.QuadPart = c.copy ? time.QuadPart + 10000000ULL * 3600 : time.QuadPart - 10000000ULL * 3600;
            const FILETIME written = {time.LowPart, time.HighPart};
            HANDLE file = CreateFileW(copy.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            // The last access says nothing about the copy's age.
            const FILETIME accessed = {0, 0x01000000};
            // The access time is set only for the newer copy, so the age has to come from the
            // write time.
            SetFileTime(file, nullptr, c.copy ? &accessed : nullptr, &written);
            CloseHandle(file);
        }
        Run(L"IkwEnvDlg_Service", [&](CWindowProbe& probe) {
            EXPECT_TRUE(probe.IsEnabled(IDC_ENV_SHARED));
            EXPECT_EQ(c.allowed ? BST_CHECKED : BST_UNCHECKED, probe.Checked(IDC_ENV_SHARED));
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
        EXPECT_TRUE(WaitForServiceRuns(c.runs.size()));
        EXPECT_EQ(c.runs, ServiceRuns());
    }
}

struct SwitchCase
{
    const char* name;
    int firstState;  // the agent's state when the dialog opens
    bool withDialog; // the language library has the wait dialog
    std::vector<std::string> calls;
    std::vector<std::string> runs; // the service program's runs after OK
};

// Clicking the shared box and pressing OK switches the agent, with or without the wait dialog, and
// then runs the service program to match.
TEST_F(LegacySettingsTest, OkSwitchesTheAgentAndTheServiceProgram)
{
    const std::vector<SwitchCase> cases = {
        // Two checks as the dialog opens (the box, the service), the switch,
        // a check after it (the service).
        {"OnWithWaitDialog",
         0,
         true,
         {"CheckSKeeper", "CheckSKeeper", "InstallSKeeper", "CheckSKeeper", "StartSKeeper", "CheckSKeeper"},
         {"/IS"}},
        {"OffWithWaitDialog", 2, true, {"CheckSKeeper", "CheckSKeeper", "UninstallSKeeper", "CheckSKeeper"}, {"/R"}},
        {"OnWithoutWaitDialog",
         0,
         false,
         {"CheckSKeeper", "CheckSKeeper", "InstallSKeeper", "CheckSKeeper", "StartSKeeper", "CheckSKeeper"},
         {"/IS"}},
    };
    // Service lines and agent lines together, for a version-0x4 driver.
    ASSERT_TRUE(s_driver->SetDriverValues(ServiceLines() + "\r\n" + s_driver->Agent().AgentLines(), "0x4"));
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedMachineKey share4(kShare4Key);
        std::unique_ptr<CScopedService> service;
        // A running agent starts with its service created and the copy in place, so the opening
        // checks find nothing to change.
        if (c.firstState) {
            // The agent runs and the service with it.
            service.reset(new CScopedService(kService, ServiceCopy()));
            const std::wstring copy = ServiceCopy();
            CreateDirectoryW(copy.substr(0, copy.find_last_of(L'\\')).c_str(), nullptr);
            ASSERT_TRUE(CopyFileW(s_driver->Agent().ServiceProgram().c_str(), copy.c_str(), FALSE));
        }
        // The agent starts in the case's state. Install and uninstall are delayed by 300 so the
        // wait dialog is up long enough to be probed.
        ASSERT_TRUE(m_sim.SetScenario("state " + std::to_string(c.firstState) + "\ndelay install 300\n" +
                                      "delay uninstall 300\n"));
        m_sim.ClearLog();
        bool waitShown = false;
        const DialogRun run = Run(
            L"IkwEnvDlg_Switch",
            [&](CWindowProbe& probe) {
                EXPECT_EQ(c.firstState ? BST_CHECKED : BST_UNCHECKED, probe.Checked(IDC_ENV_SHARED));
                EXPECT_TRUE(probe.IsEnabled(IDC_ENV_SHARED));
                EXPECT_TRUE(m_sim.Calls("ikwshare").empty()) << "the service already matches the agent";
                EXPECT_TRUE(probe.Click(IDC_ENV_SHARED));
                if (!c.withDialog) {
                    EXPECT_TRUE(probe.Click(IDOK));
                    return;
                }
                // Clicking OK blocks while the wait dialog runs, so the click is made in
                // `RunDialog`'s runner and the wait dialog is probed meanwhile.
                const DialogRun wait = RunDialog(
                    L"WaitDlg_FromSettings", [&] { return static_cast<INT_PTR>(probe.Click(IDOK)); },
                    [&](CWindowProbe& waitProbe) {
                        waitShown = true;
                        EXPECT_EQ(L"Monitoring Preferences", waitProbe.Text());
                        EXPECT_EQ(L"Setting up the monitoring of shared printers. Please wait...",
                                  waitProbe.Text(IDC_WAIT_MESSAGE));
                        EXPECT_TRUE(waitProbe.Screenshot());
                    });
                EXPECT_TRUE(wait.found);
                EXPECT_FALSE(wait.forced) << "the agent's answer ended the wait";
            },
            c.withDialog ? s_driver->Resources() : s_driver->SmallResources());
        EXPECT_EQ(IDOK, run.result);
        EXPECT_EQ(c.withDialog, waitShown);
        // The agent's calls in log order, with the service program's runs left out.
        std::vector<std::string> calls;
        for (const QbSimCall& call : m_sim.ReadLog())
            if (call.function != "ikwshare")
                calls.push_back(call.function);
        EXPECT_EQ(c.calls, calls);
        const std::vector<QbSimCall> switched = m_sim.Calls(c.firstState ? "UninstallSKeeper" : "InstallSKeeper");
        ASSERT_FALSE(switched.empty());
        // With the wait dialog, the switch runs on another thread. Without it, the switch runs on
        // the test's own thread.
        EXPECT_EQ(!c.withDialog, switched[0].tid == GetCurrentThreadId()) << "without the wait dialog it runs here";
        EXPECT_TRUE(WaitForServiceRuns(c.runs.size()));
        EXPECT_EQ(c.runs, ServiceRuns());
    }
}

// Windows 98 with NWLink: shared printers cannot be monitored, so the agent
// is switched off through the set-up program (no agent library here).
TEST_F(LegacySettingsTest, Windows95FamilyWithNwLinkSwitchesTheAgentOff)
{
    // Windows 98 with NWLink and the router's SHARE value. The install folder key shows where the
    // set-up program lies.
    ReportWindowsVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
    ASSERT_TRUE(s_driver->SetDriverValues("", "1"));
    CScopedMachineKey router(kRequestRouterKey);
    ASSERT_TRUE(router.SetString(L"QBP01", L"SHARE"));
    CScopedMachineKey nwLink(L"Enum\\Network\\NWLINK");
    CScopedMachineKey info(L"Software\\Torva\\QBAPIInfo");
    ASSERT_TRUE(info.SetString(L"InstallDir", CDriverFixture::ProgramDir()));
    const std::wstring message =
        L"Printer Status|Shared printers cannot be monitored while the NWLink protocol is installed.";
    {
        CScopedMachineKey keeper(kSKeeperKey); // the agent allows monitoring
        Run(L"IkwEnvDlg_NwLink", [&](CWindowProbe& probe) {
            EXPECT_TRUE(probe.IsEnabled(IDC_ENV_SHARED));
            // The agent allowed monitoring, but opening with NWLink unticks the box at once, shows
            // the message, and asks the set-up program to switch the agent off.
            EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_SHARED)) << "switched off at once";
            ASSERT_EQ(1u, RecordedMessages().size());
            EXPECT_EQ(message, RecordedMessages()[0]);
            EXPECT_TRUE(probe.Click(IDOK));
        });
    }
    ASSERT_TRUE(WaitForRuns("qbapiset", 1));
    const std::vector<QbSimCall> setup = m_sim.Calls("qbapiset");
    ASSERT_EQ(1u, setup.size());
    const std::string program = Narrow(CDriverFixture::ProgramDir()) + "\\qbapiset.exe";
    EXPECT_EQ("\"" + program + "\" /Act=Ch /QBP=A:NC /Ret=WM:0;40a /Agt=Off", setup[0].Arg("line"));
    EXPECT_TRUE(m_sim.Calls("ikwshare").empty()) << "no service program on Windows 98";

    RecordedMessages().clear();
    // With the agent off, opening says nothing. Ticking the box shows the message again and
    // unticks it, so OK has nothing to switch.
    Run(L"IkwEnvDlg_NwLinkCheck", [&](CWindowProbe& probe) {
        EXPECT_TRUE(RecordedMessages().empty()) << "the agent is off: nothing to say";
        EXPECT_TRUE(probe.Click(IDC_ENV_SHARED));
        EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_SHARED)) << "the box will not stay on";
        ASSERT_EQ(1u, RecordedMessages().size());
        EXPECT_EQ(message, RecordedMessages()[0]);
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(1u, m_sim.Calls("qbapiset").size()) << "OK has nothing to switch";

    // Without NWLink, the box stays ticked and no message is shown.
    DeleteMachineKey(L"Enum\\Network\\NWLINK");
    RecordedMessages().clear();
    Run(L"IkwEnvDlg_NoNwLink", [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.Click(IDC_ENV_SHARED));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_SHARED));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
    EXPECT_TRUE(RecordedMessages().empty());
}

} // namespace
