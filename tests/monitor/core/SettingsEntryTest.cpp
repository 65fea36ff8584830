// The monitoring settings entry point with a dialog of the test's own, what
// it leaves after OK and Cancel (start-up entry, tray program started through
// the recording program), the choice of dialog, and the settings dialogs'
// window functions.
#include "SettingsEntry.h"
#include "RecorderDriver.h"
#include "RegistryKey.h"
#include "StartupEntry.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Passed as the port and expected back as the /O line of the tray program's arguments.
const wchar_t kPort[] = L"FILE:";

// The dialog of the test: ends with g_dialogResult and the tray-icon switch
// g_dialogTrayIcon, and keeps what it was asked.
int g_dialogResult = IDOK;
// Copied into *trayIconEnable by TestDialog, as if the user had set the switch.
DWORD g_dialogTrayIcon = 1;
// Reset in SetUp and counted by TestDialog, so a test can tell whether the dialog ran.
int g_dialogRuns = 0;
// Holds the kind of dialog last asked for, checked by
// DialogWithInkOrderOptionsWhenTheDriverOffersOrdering.
SettingsDialogKind g_dialogKind = SettingsDialogKind::Monitoring;
std::wstring g_dialogResource;

// Takes the place of the real dialog: it records the request and answers with the globals instead
// of showing a window.
int TestDialog(const SettingsDialogRequest& request, DWORD* trayIconEnable)
{
    ++g_dialogRuns;
    g_dialogKind = request.kind;
    // A null resource library is recorded as an empty string.
    g_dialogResource = request.resourceLibrary ? request.resourceLibrary : L"";
    *trayIconEnable = g_dialogTrayIcon;
    return g_dialogResult;
}

// Gives CRecorderDriverSuite the driver variant name and default options.
struct SettingsDriver
{
    static std::wstring Variant() { return L"Settings"; }
    static RecorderDriverOptions Options() { return {}; }
};

class SettingsEntryTest : public CRecorderDriverSuite<SettingsDriver>
{
protected:
    void SetUp() override
    {
        CRecorderDriverSuite::SetUp();
        g_dialogRuns = 0;
    }
    void TearDown() override
    {
        // Deletes this printer's value under the Run key even when the test failed early, so the
        // next test starts with no start-up entry.
        CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_ALL_ACCESS);
        RegDeleteValueW(run.Handle(), Printer().c_str());
        CRecorderDriverSuite::TearDown();
    }
    // Sets what TestDialog will answer, then runs the entry point with the file port and the
    // resource library path that the first test expects back.
    int Setting(int result, DWORD trayIcon)
    {
        g_dialogResult = result;
        g_dialogTrayIcon = trayIcon;
        return InkwatchSetting(Printer().c_str(), Driver(), kPort, Model(), L"", L"C:\\res.dll", TestDialog);
    }
};

TEST_F(SettingsEntryTest, OkWithTheIconRegistersAndStartsTheTrayProgram)
{
    EXPECT_EQ(0, Setting(IDOK, 1));
    EXPECT_EQ(1, g_dialogRuns);
    EXPECT_EQ(L"C:\\res.dll", g_dialogResource);
    const std::wstring command = ReadRun(Printer());
    const std::wstring runFile = std::wstring(GetRunCommandArgFile(command.c_str()));
    // The start-up command names the tray program, the argument file that was written and HKCU as
    // the place of the entry.
    EXPECT_EQ(L"\"" + s_driver->TrayProgram() + L"\" /FU \"" + runFile + L"\" /EF \"HKCU\"", command);
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    // The tray program receives the printer, driver, port and model, one per line.
    EXPECT_EQ(L"/P \"" + Printer() + L"\"\n/D \"" + Driver() + L"\"\n/O \"FILE:\"\n/M \"" + Model() + L"\"\n",
              records[0].argText);
}

// A start-up entry that cannot be written is reported: the tray program runs
// now but would not come back at the next log-on.
TEST_F(SettingsEntryTest, OkWhoseStartUpEntryCannotBeWrittenSaysSo)
{
    // Writing in the temporary folder fails only while it is made unwritable, and is restored
    // right after the call.
    m_temp->MakeUnwritable(true);
    EXPECT_EQ(kSettingsStartupEntryFailed, Setting(IDOK, 1));
    m_temp->MakeUnwritable(false);
    EXPECT_EQ(L"<none>", ReadRun(Printer()));
    EXPECT_EQ(1u, s_driver->TrayRecords(1).size()) << "started all the same, with its names on the command line";
}

TEST_F(SettingsEntryTest, OkWithoutTheIconRemovesTheEntryAndClosesTheTrayProgram)
{
    // The first OK creates both the Run value and its argument file, which the second call must
    // remove.
    ASSERT_EQ(0, Setting(IDOK, 1));
    const std::wstring runFile = std::wstring(GetRunCommandArgFile(ReadRun(Printer()).c_str()));
    ASSERT_TRUE(FileThere(runFile));
    // Consumes and clears the first start's records, so the next TrayRecords sees only the second
    // call's.
    s_driver->TrayRecords(1);
    s_driver->ClearLogs();
    EXPECT_EQ(0, Setting(IDOK, 0));
    EXPECT_EQ(L"<none>", ReadRun(Printer()));
    EXPECT_FALSE(FileThere(runFile));
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"/R", SplitLines(records[0].argText).back()) << "the running tray program is told to end";
}

// Only OK writes: Cancel returns 1, Abort and a failed dialog -3, and a dialog that is not ready
// -1, none of them leaving a Run value.
TEST_F(SettingsEntryTest, OtherEndsWriteNothing)
{
    const struct
    {
        const char* name;
        int dialog;
        int expected;
    } cases[] = {
        {"Cancel", IDCANCEL, 1},
        {"Abort", IDABORT, -3},
        {"Failed", 0, -3},
        {"NotReady", kSettingsDialogNotReady, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Setting(c.dialog, 1)) << c.name;
        EXPECT_EQ(L"<none>", ReadRun(Printer())) << c.name;
    }
    // Without a dialog nothing is ready.
    EXPECT_EQ(-1, InkwatchSetting(Printer().c_str(), Driver(), kPort, Model(), L"", L"", nullptr));
    // Started before the calls returned, or (300 ms) just after.
    EXPECT_TRUE(s_driver->NothingStarted(300));
    // No argument file was left in the temporary folder by any of these calls.
    EXPECT_TRUE(m_temp->Files().empty());
}

// The cases show that an ordering-library value decides the kind by whether its file exists, even
// when a site number is present, and that without that value a non-empty site number alone gives
// the ink-order dialog.
TEST_F(SettingsEntryTest, DialogWithInkOrderOptionsWhenTheDriverOffersOrdering)
{
    const std::wstring library = s_driver->Fixture().DriverDir() + L"\\IKWTSettingsS.DLL";
    const struct
    {
        const char* name;
        std::string install; // further driver values
        std::string model;   // the model's section
        bool libraryThere;
        SettingsDialogKind expected;
    } cases[] = {
        {"OrderingLibrary", "REGENTER=DRV,\"SMRT_SORVIN\",DRIVERDIR+\"\\IKWTSettingsS.DLL\"", "", true,
         SettingsDialogKind::InkOrder},
        {"OrderingLibraryMissing", "REGENTER=DRV,\"SMRT_SORVIN\",DRIVERDIR+\"\\IKWTSettingsS.DLL\"",
         "SorvinJpSiteNum=12\n", false, SettingsDialogKind::Monitoring},
        {"SiteNumber", "", "SorvinJpSiteNum=12\n", false, SettingsDialogKind::InkOrder},
        {"EmptySiteNumber", "", "SorvinJpSiteNum=\n", false, SettingsDialogKind::Monitoring},
        {"Neither", "", "", false, SettingsDialogKind::Monitoring},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the extra driver values and the model section, so nothing from the
        // case before carries over.
        ASSERT_TRUE(s_driver->WriteInstallExtra(c.install)) << s_driver->Error();
        ASSERT_TRUE(s_driver->Fixture().WriteModelData("[@MODEL_ID@]\n" + c.model));
        // The library file is created with two bytes of content or removed, whichever the case
        // needs.
        if (c.libraryThere)
            ASSERT_FALSE(s_driver->Fixture().AddDriverFile(L"S.DLL", "MZ").empty());
        else
            DeleteFileW(library.c_str());
        EXPECT_EQ(c.expected, ChooseSettingsDialog(Printer().c_str(), Driver(), Model(), L""));
        // The choice must be the same without a model file path and with the fixture's path.
        EXPECT_EQ(c.expected, ChooseSettingsDialog(Printer().c_str(), Driver(), Model(),
                                                   s_driver->Fixture().ModelFilePath().c_str()));
        // Cancel writes nothing, yet the dialog still receives the chosen kind in its request.
        EXPECT_EQ(1, Setting(IDCANCEL, 1));
        EXPECT_EQ(c.expected, g_dialogKind) << "the dialog is asked for its kind";
    }
    // Removes the library and the extra values so later tests see a driver without ordering.
    DeleteFileW(library.c_str());
    ASSERT_TRUE(s_driver->WriteInstallExtra(""));
}

// ---- Window functions ---------------------------------------------------------

std::wstring g_boxText, g_boxCaption;
UINT g_boxStyle = 0;
int g_boxes = 0;

// Replaces MessageBoxW through SystemCalls: it records its arguments, turns null text or caption
// into "<null>" and answers IDOK without showing anything.
int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT style)
{
    ++g_boxes;
    g_boxText = text ? text : L"<null>";
    g_boxCaption = caption ? caption : L"<null>";
    g_boxStyle = style;
    return IDOK;
}

TEST(SettingsWindowsTest, MessageFromTheResourceLibrary)
{
    SystemCalls().pfnMessageBoxW = RecordMessageBox;
    // With no resource library the function returns 0 before any message box.
    EXPECT_EQ(0, ShowResourceMessage(nullptr, nullptr));
    EXPECT_EQ(0, g_boxes);
    // The test program's own module supplies the strings of the message.
    EXPECT_EQ(1, ShowResourceMessage(nullptr, GetModuleHandleW(nullptr)));
    // Restored before the checks, so a failing EXPECT leaves no override in place.
    RestoreSystemCalls();
    EXPECT_EQ(1, g_boxes);
    EXPECT_EQ(L"Shared printers cannot be monitored on this system.", g_boxText);
    EXPECT_EQ(L"Printer monitor", g_boxCaption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), g_boxStyle);
}

TEST(SettingsWindowsTest, WindowIsCentredOnTheScreen)
{
    // Never shown: only its place is looked at.
    HWND window = CreateWindowExW(0, L"STATIC", L"centre", WS_POPUP, 3, 5, 200, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    // Centring keeps the size; for a 1920-wide screen the left edge becomes (1920 - 200) / 2 =
    // 860.
    CenterWindowOnScreen(window);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 200) / 2, rect.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 100) / 2, rect.top);
    EXPECT_EQ(200, rect.right - rect.left);
    EXPECT_EQ(100, rect.bottom - rect.top);
    DestroyWindow(window);
}

} // namespace
