// The settings dialog with the ink-order boxes in its real dialog loop under
// Xvfb: when it is chosen, the ink-order pop-up switch and its machine
// default, the banner switch and the promotion value, the ink-package box
// and a template without it, and the boxes' help.
#include "BaseInfo.h"
#include "IkwEnvDlg2.h"
#include "MonitorGlobals.h"
#include "MonitoringSettings.h"
#include "ResourceIds.h"
#include "SettingsTestSupport.h"
#include "SystemCalls.h"
#include "WindowTest.h"
#include <htmlhelp.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Fixture shared by every ink-order test. It installs one simulated driver for the whole suite,
// and `SetUp` rebuilds the printer's entry, model and machine keys before each test. Tests
// therefore see only what they write themselves, on top of a model whose site number selects the
// ink-order dialog.
class InkOrderSettingsTest : public ::testing::Test
{
protected:
    // Installs the one driver all tests of the suite share. If the install fails, the ASSERT ends
    // this function, `s_driver` stays allocated, and each `SetUp` then runs against that
    // half-installed driver.
    static void SetUpTestSuite()
    {
        s_driver = new CSettingsTestDriver(L"EnvDlgTwo");
        ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        // Cleanup runs only when the driver object exists. It removes the printer's entry and both
        // machine keys, so the ordering key and the IC_JP defaults do not outlive the suite.
        if (s_driver) {
            s_driver->RemoveEntry();
            DeleteMachineKey(IoUrlKey());
            DeleteMachineKey(MachineIcJpKey());
        }
        delete s_driver;
        s_driver = nullptr;
    }
    // Each test starts with an empty entry, no ordering key and no machine IC_JP key. The model
    // adds site number 81, which the choice test shows is enough to pick the ink-order dialog when
    // no ordering library is named.
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_driver);
        s_driver->ClearEntry();
        DeleteMachineKey(IoUrlKey());
        DeleteMachineKey(MachineIcJpKey());
        SettingsModel model;
        model.modelLines += "\r\nSorvinJpSiteNum=81";
        ASSERT_TRUE(s_driver->WriteModel(model));
        // An empty string leaves the driver without extra values, so no ordering library is named
        // and the site number decides.
        ASSERT_TRUE(s_driver->SetDriverValues(""));
        RecordHelpAndMessages();
        // The printer as the settings export hands it over: the monitor
        // library's printer information, with the printer's entry.
        ASSERT_EQ(1, g_BaseInfo.SetPrinterInformation(s_driver->Printer().c_str(), s_driver->Driver().c_str(), L"FILE:",
                                                      s_driver->ModelId().c_str(), s_driver->ModelFile().c_str(),
                                                      s_driver->Resources().c_str()));
        // `SetPrinterInformation` must have found the printer's per-user entry. Later reads
        // through `Value` would otherwise have no key to look in.
        ASSERT_FALSE(s_driver->EntryKey().empty());
    }
    // Undoes whatever the test replaced through the replaceable system calls, so the next test
    // starts from the real ones.
    void TearDown() override { RestoreSystemCalls(); }

    static std::wstring IoUrlKey() { return L"Software\\Torva\\" + s_driver->Driver() + L" IO_URL"; }
    // Written with a lower-case "software" and still the same key as the upper-case form, since
    // registry key names are compared without case.
    static std::wstring MachineIcJpKey() { return L"software\\Torva\\" + s_driver->Driver() + L" IC_JP"; }

    // Opens the settings dialog the way the settings entry point does. `script` runs inside the
    // dialog's own message loop, and `resources`, empty by default, is passed on unchanged.
    DialogRun Run(const std::wstring& name, const std::function<void(CWindowProbe&)>& script,
                  const std::wstring& resources = L"")
    {
        return RunSettingsDialog(*s_driver, name, script, m_outcome, resources);
    }
    // Reads a value of the printer's entry, or of one of its subkeys. The tests expect -1 when the
    // value is absent, which is how "not stored" is checked throughout.
    static long long Value(const wchar_t* name, const wchar_t* subkey = L"")
    {
        return s_driver->EntryValue(name, subkey);
    }

    // Created once in `SetUpTestSuite` and shared by all tests. It is null only before that or
    // after teardown.
    static CSettingsTestDriver* s_driver;
    // Filled by each `Run` with what the dialog reported back.
    SettingsDialogOutcome m_outcome;
};

CSettingsTestDriver* InkOrderSettingsTest::s_driver = nullptr;

// One way of choosing between the plain and the ink-order dialog, and which one is expected.
struct ChoiceCase
{
    const char* name;
    int library;      // the driver's ordering library: 0 none, 1 an existing file, 2 a missing one
    const char* site; // the model's "SorvinJpSiteNum"; null none
    // True when the ink-order dialog is expected. Its package box is how the running dialog is
    // told apart.
    bool inkOrder;
};

// Each case sets the driver values and the model, checks the chooser directly, then opens the
// dialog and looks for the package box. The two answers must agree.
TEST_F(InkOrderSettingsTest, InkOrderVariantIsChosenByTheOrderingLibraryOrTheSite)
{
    // A named library that exists picks the ink-order dialog. A named library that is missing
    // gives the plain dialog even with site 81, so the library, once named, decides over the site.
    // An empty site value counts as no site.
    const ChoiceCase cases[] = {
        {"ExistingLibrary", 1, nullptr, true}, {"MissingLibraryDecides", 2, "81", false},
        {"SiteWithoutLibrary", 0, "81", true}, {"EmptySite", 0, "", false},
        {"Neither", 0, nullptr, false},
    };
    // Case 1 names this real agent library. Case 2 appends ".none" to the same path, so the named
    // file does not exist.
    const std::wstring existing = s_driver->Agent().AgentLibrary();
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string library = c.library == 1   ? Narrow(existing)
                                    : c.library == 2 ? Narrow(existing) + ".none"
                                                     : "";
        // The line has the form REGENTER=DRV,"SMRT_SORVIN","<path>". An empty library clears the
        // driver values instead of writing an empty path.
        ASSERT_TRUE(
            s_driver->SetDriverValues(library.empty() ? "" : "REGENTER=DRV,\"SMRT_SORVIN\",\"" + library + "\""));
        // A fresh model replaces the one from `SetUp`, so site 81 is present only where the case
        // asks for it. An empty site still writes the key with no value.
        SettingsModel model;
        if (c.site)
            model.modelLines += "\r\nSorvinJpSiteNum=" + std::string(c.site);
        ASSERT_TRUE(s_driver->WriteModel(model));
        EXPECT_EQ(c.inkOrder, ChooseSettingsDialog(s_driver->Printer().c_str(), s_driver->Driver().c_str(),
                                                   s_driver->ModelId().c_str(),
                                                   s_driver->ModelFile().c_str()) == SettingsDialogKind::InkOrder);
        // The package box exists only in the ink-order template, so finding it tells which dialog
        // actually ran.
        const DialogRun run = Run(L"IkwEnvDlg2_Choice", [&](CWindowProbe& probe) {
            EXPECT_EQ(c.inkOrder, probe.Item(IDC_ENV_PACKAGE) != nullptr);
            EXPECT_TRUE(probe.Click(IDCANCEL));
        });
        EXPECT_EQ(IDCANCEL, run.result);
    }
}

// `SetUp` deleted the ordering key, so the ink-order dialog opens without it.
TEST_F(InkOrderSettingsTest, WithoutTheOrderingKeyItsBoxesAreHiddenAndNotStored)
{
    const DialogRun run = Run(L"IkwEnvDlg2_NoIoUrl", [&](CWindowProbe& probe) {
        // Without the ordering key, both the pop-up box and the banner box are hidden. The package
        // box stays visible and enabled.
        EXPECT_FALSE(probe.IsVisible(IDC_ENV_IO_POPUP));
        EXPECT_FALSE(probe.IsVisible(IDC_ENV_IO_BANNER));
        EXPECT_TRUE(probe.IsVisible(IDC_ENV_PACKAGE));
        EXPECT_TRUE(probe.IsEnabled(IDC_ENV_PACKAGE));
        EXPECT_EQ(L"Show the ink package pop-up", probe.Text(IDC_ENV_PACKAGE));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, run.result);
    // Neither ink-order value is written. The plain dialog's own settings are still stored on OK.
    EXPECT_EQ(-1, Value(L"IoEnablePopup"));
    EXPECT_EQ(-1, Value(L"SS_GetBanner"));
    EXPECT_EQ(1, Value(L"TrayIconEnable")) << "the settings of the plain dialog are stored";
}

// One starting state of the ink-order pop-up switch, with the expected box state and the value
// expected once the dialog has opened.
struct PopupCase
{
    const char* name;
    long long stored;  // IoEnablePopup; -1 missing
    long long machine; // EnablePopup of the ordering key; -1 missing
    bool ticked;
    // What `IoEnablePopup` holds while the dialog is still open, before OK.
    long long afterOpen;
};

// Each case opens the dialog, clicks the pop-up box once and presses OK, so the stored result is
// always the opposite of the box's state at opening.
TEST_F(InkOrderSettingsTest, InkOrderPopupSwitchAndItsMachineDefault)
{
    // A missing value takes the machine's `EnablePopup`, or 0 when that is absent too, and writes
    // it at opening. A stored value wins over the machine value. 5 shows unticked and is kept as 5
    // until OK.
    const PopupCase cases[] = {
        {"MissingTakesTheMachineOn", -1, 1, true, 1},
        {"MissingTakesTheMachineOff", -1, 0, false, 0},
        {"MissingWithoutMachineValue", -1, -1, false, 0},
        {"StoredOffWins", 0, 1, false, 0},
        {"StoredOn", 1, 0, true, 1},
        {"OtherValueCountsOff", 5, 1, false, 5},
    };
    for (const PopupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The ordering key object is created afresh for each case and lives only for that
        // iteration. The machine value is set only where the case has one.
        CScopedMachineKey ioUrl(IoUrlKey());
        if (c.machine >= 0) {
            ASSERT_TRUE(ioUrl.SetDword(L"EnablePopup", static_cast<DWORD>(c.machine)));
        }
        if (c.stored >= 0)
            s_driver->SetEntryValue(L"IoEnablePopup", static_cast<DWORD>(c.stored));
        else
            s_driver->DeleteEntryValue(L"IoEnablePopup");
        Run(L"IkwEnvDlg2_Popup", [&](CWindowProbe& probe) {
            EXPECT_TRUE(probe.IsVisible(IDC_ENV_IO_POPUP));
            EXPECT_EQ(c.ticked ? BST_CHECKED : BST_UNCHECKED, probe.Checked(IDC_ENV_IO_POPUP));
            EXPECT_EQ(c.afterOpen, Value(L"IoEnablePopup")) << "stored by reading alone";
            // A single click flips the box. Pressing OK then stores the flipped state.
            EXPECT_TRUE(probe.Click(IDC_ENV_IO_POPUP));
            EXPECT_TRUE(probe.Click(IDOK));
        });
        // Example: for "OtherValueCountsOff", 5 shows unticked, the click ticks the box, and OK
        // stores 1.
        EXPECT_EQ(c.ticked ? 0 : 1, Value(L"IoEnablePopup"));
    }
}

// One starting pair of banner and promotion values, whether the banner box is clicked, and both
// values expected after OK.
struct BannerCase
{
    const char* name;
    long long banner;    // SS_GetBanner; -1 missing
    long long promotion; // SS_ShowPromotionDlg; -1 missing
    bool click;
    long long bannerAfter;
    long long promotionAfter;
};

// The banner box's stored value, and the promotion value OK writes beside it.
TEST_F(InkOrderSettingsTest, BannerSwitchAndThePromotionValue)
{
    // Unticking from 1 deletes a promotion of 0 but keeps a promotion of 1. Ticking sets the
    // promotion to 0 only when one exists. An unchanged 1 still rewrites a promotion of 3 as 0. A
    // value of 2 disables the box and is left as it was.
    const BannerCase cases[] = {
        {"MissingIsDisabled", -1, 0, false, -1, 0},       {"IllegalIsDisabled", 2, 0, false, 2, 0},
        {"UntickDeletesThePromotion", 1, 0, true, 0, -1}, {"UntickKeepsPromotionOne", 1, 1, true, 0, 1},
        {"TickClearsThePromotion", 0, 5, true, 1, 0},     {"TickWithoutPromotion", 0, -1, true, 1, -1},
        {"UnchangedOnStaysOn", 1, 3, false, 1, 0},
    };
    // One ordering key for all cases, so the banner box is always shown.
    CScopedMachineKey ioUrl(IoUrlKey());
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are removed first, so no case inherits what the previous case's OK wrote.
        for (const wchar_t* name : {L"SS_GetBanner", L"SS_ShowPromotionDlg"})
            s_driver->DeleteEntryValue(name);
        if (c.banner >= 0)
            s_driver->SetEntryValue(L"SS_GetBanner", static_cast<DWORD>(c.banner));
        if (c.promotion >= 0)
            s_driver->SetEntryValue(L"SS_ShowPromotionDlg", static_cast<DWORD>(c.promotion));
        // Only 0 and 1 leave the box enabled. Any other value, or a missing one, disables it.
        const bool usable = c.banner == 0 || c.banner == 1;
        Run(L"IkwEnvDlg2_Banner", [&](CWindowProbe& probe) {
            EXPECT_EQ(L"Show news and offers about ink", probe.Text(IDC_ENV_IO_BANNER));
            EXPECT_TRUE(probe.IsVisible(IDC_ENV_IO_BANNER));
            EXPECT_EQ(usable, probe.IsEnabled(IDC_ENV_IO_BANNER));
            EXPECT_EQ(c.banner == 1 ? BST_CHECKED : BST_UNCHECKED, probe.Checked(IDC_ENV_IO_BANNER));
            if (c.click) {
                EXPECT_TRUE(probe.Click(IDC_ENV_IO_BANNER));
            }
            EXPECT_TRUE(probe.Click(IDOK));
        });
        EXPECT_EQ(c.bannerAfter, Value(L"SS_GetBanner"));
        EXPECT_EQ(c.promotionAfter, Value(L"SS_ShowPromotionDlg"));
    }
}

// First run: with no machine IC_JP key, nothing is written. Later runs copy the machine defaults
// into the user's IC_JP subkey once, and the user's choice then survives later openings.
TEST_F(InkOrderSettingsTest, InkPackageSwitchUnderTheUsersIcJpKey)
{
    // Without the driver's machine defaults there is no user key to keep it in.
    Run(L"IkwEnvDlg2_NoIcJp", [&](CWindowProbe& probe) {
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_PACKAGE)) << "on when the flags cannot be read";
        EXPECT_TRUE(probe.Click(IDC_ENV_PACKAGE));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    // Clicking and pressing OK without the machine key still writes no `EnvCheck`.
    EXPECT_EQ(-1, Value(L"EnvCheck", L"IC_JP"));

    // With the machine IC_JP key present (`Initialize` set to 0), opening the dialog creates
    // `EnvCheck` 1 in the user's IC_JP subkey.
    CScopedMachineKey machine(MachineIcJpKey());
    ASSERT_TRUE(machine.SetDword(L"Initialize", 0));
    CScopedMachineKey ioUrl(IoUrlKey());
    ASSERT_TRUE(ioUrl.SetDword(L"EnablePopup", 1));
    // A banner of 1 ticks the banner box, and the ordering key's `EnablePopup` of 1 ticks the
    // pop-up box.
    s_driver->SetEntryValue(L"SS_GetBanner", 1);
    const DialogRun run = Run(L"IkwEnvDlg2", [&](CWindowProbe& probe) {
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_IO_POPUP));
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_IO_BANNER));
        EXPECT_EQ(1, Value(L"EnvCheck", L"IC_JP")) << "copied once from the machine's defaults";
        EXPECT_EQ(BST_CHECKED, probe.Checked(IDC_ENV_PACKAGE));
        EXPECT_TRUE(probe.Screenshot());
        EXPECT_TRUE(probe.Click(IDC_ENV_PACKAGE));
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_EQ(IDOK, run.result);
    // Unticking and pressing OK stores 0.
    EXPECT_EQ(0, Value(L"EnvCheck", L"IC_JP"));
    // The reopened box is unticked. The stored 0 is not replaced by the machine defaults a second
    // time.
    Run(L"IkwEnvDlg2_IcJpAgain", [&](CWindowProbe& probe) {
        EXPECT_EQ(BST_UNCHECKED, probe.Checked(IDC_ENV_PACKAGE));
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
}

// The small resources give a template without the package box. OK still stores the pop-up switch,
// but the IC_JP flags are neither copied nor written.
TEST_F(InkOrderSettingsTest, TemplateWithoutThePackageBoxLeavesEnvCheckAlone)
{
    CScopedMachineKey machine(MachineIcJpKey());
    CScopedMachineKey ioUrl(IoUrlKey());
    const DialogRun run = Run(
        L"IkwEnvDlg2_NoPackageBox",
        [&](CWindowProbe& probe) {
            EXPECT_EQ(nullptr, probe.Item(IDC_ENV_PACKAGE));
            EXPECT_TRUE(probe.IsVisible(IDC_ENV_IO_POPUP));
            EXPECT_TRUE(probe.Click(IDC_ENV_IO_POPUP));
            EXPECT_TRUE(probe.Screenshot());
            EXPECT_TRUE(probe.Click(IDOK));
        },
        s_driver->SmallResources());
    EXPECT_EQ(IDOK, run.result);
    // With no machine `EnablePopup`, the box opens unticked. One click turns it on, so OK stores
    // 1.
    EXPECT_EQ(1, Value(L"IoEnablePopup"));
    EXPECT_EQ(-1, Value(L"EnvCheck", L"IC_JP"));
    EXPECT_EQ(-1, Value(L"Initialize", L"IC_JP")) << "the flags were not even read";
}

// The Help button, help keys on three boxes, and a right click on the disabled banner box, checked
// by the help calls they record.
TEST_F(InkOrderSettingsTest, HelpOfTheInkOrderBoxes)
{
    CScopedMachineKey ioUrl(IoUrlKey());
    const std::wstring file = s_driver->HelpFilePath();
    // Formats a help context as four upper-case hex digits. Example: 12320 gives "3020", so the
    // topic is file + "::HTML\0X3020.htm>IkwHH_Context".
    auto topicOf = [&](DWORD context) {
        wchar_t text[16];
        wsprintfW(text, L"%04X", context);
        return file + L"::HTML\\0X" + text + L".htm>IkwHH_Context";
    };
    Run(L"IkwEnvDlg2_Help", [&](CWindowProbe& probe) {
        // Cleared so that only calls from this script are counted.
        RecordedHelp().clear();
        EXPECT_TRUE(probe.Click(IDHELP));
        for (int id : {IDC_ENV_IO_POPUP, IDC_ENV_PACKAGE, IDC_ENV_NOTIFY_LIST}) {
            HELPINFO info = {};
            info.cbSize = sizeof(info);
            info.iContextType = HELPINFO_WINDOW;
            info.iCtrlId = id;
            info.hItemHandle = probe.Item(id);
            probe.Send(0, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        // The banner box is disabled (no banner value): a right click on it
        // reaches the dialog, which knows the box's area.
        EXPECT_FALSE(probe.IsEnabled(IDC_ENV_IO_BANNER));
        // The click point lies 4 pixels inside the banner box's left edge at its vertical middle.
        // It is made relative to the dialog by subtracting the dialog's screen origin.
        const RECT banner = probe.ScreenRect(IDC_ENV_IO_BANNER);
        const RECT dialog = probe.ScreenRect();
        EXPECT_TRUE(RightClickAnsweringMenu(probe, true, 0, banner.left - dialog.left + 4,
                                            (banner.top + banner.bottom) / 2 - dialog.top));
        // Topics are collected in call order. `contexts` keeps the ids of the last HH_HELP_CONTEXT
        // call, the one the Help button made.
        std::vector<std::wstring> topics;
        std::vector<DWORD> contexts;
        for (const HelpCall& call : RecordedHelp()) {
            if (call.command == HH_DISPLAY_TOPIC)
                topics.push_back(call.file);
            if (call.command == HH_HELP_CONTEXT)
                contexts = call.ids;
        }
        // 12288 is 0x3000, the same dialog context the plain dialog's Help button uses.
        EXPECT_EQ(std::vector<DWORD>{12288}, contexts);
        // Expected in order: the pop-up box and the package box both give 0x3020, the notification
        // list gives 0x3005, and the right click on the banner box gives 0x3025.
        EXPECT_EQ((std::vector<std::wstring>{topicOf(12320), topicOf(12320), topicOf(12293), topicOf(12325)}), topics);
        EXPECT_TRUE(probe.Click(IDCANCEL));
    });
}

} // namespace
