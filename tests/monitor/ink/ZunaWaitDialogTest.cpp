// The job-wait cartridge check against the simulated printer and a progress
// meter whose job waits for it: the decision as a table (model switch,
// nation, RC code and logo result, chip data, the reminder over the stored
// day with a set clock, the user's answer) with the warning variant shown,
// the answer (1, 2, 16) and the day stored; the debug date; and every
// failure answering 16.
#include "ZunaWaitDialog.h"
#include "BaseInfo.h"
#include "FrameworkTestSupport.h"
#include "ModelSettings.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include "WaitingMeter.h"
#include "UserString.h"
#include "WindowTest.h"
#include "ZunaTestPrinter.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

// Variant name and wait divisor for the timed driver suite, as in the status check tests.
struct ZunaWaitDialogTestTag
{
    static const wchar_t* Variant() { return L"ZunaWait"; }
    static const DWORD kWaitDivisor = 20;
};

// Stored days go under this key; TearDown deletes the whole Test subtree after each test.
const wchar_t kUserKey[] = L"Software\\Torva\\IKW3\\Test\\ZunaWaitDialogTest";
const std::string kLocal = ZunaLocalPrinter();

// The RC code comes first here, in the order ZunaStatusLine takes.
std::string Status(long long rc, long long logo)
{
    return ZunaStatusLine(rc, logo);
}

// The day FakeSystemTime reports; SetClock zeroes every field except year, month and day.
SYSTEMTIME g_clock;

// Installed in SetUp through SystemCalls, so the check reads its today from g_clock.
void WINAPI FakeSystemTime(LPSYSTEMTIME time)
{
    *time = g_clock;
}

class ZunaWaitDialogTest : public CQbTimedDriverSuite<ZunaWaitDialogTestTag>
{
protected:
    // Two ini files in the temp folder, one with MKIWT=1 and one with MKIWT=0, are passed to
    // DoModal as the model switch, and RegionalWarnings then reports it.
    static void SetUpTestSuite()
    {
        CQbTimedDriverSuite::SetUpTestSuite();
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        s_withMkiwt = std::wstring(folder) + L"ZunaWaitMkiwt.ini";
        s_withoutMkiwt = std::wstring(folder) + L"ZunaWaitPlain.ini";
        std::ofstream(s_withMkiwt.c_str()) << "[ZUNA]\nMKIWT=1\n";
        std::ofstream(s_withoutMkiwt.c_str()) << "[ZUNA]\nMKIWT=0\n";
    }
    static void TearDownTestSuite()
    {
        DeleteFileW(s_withMkiwt.c_str());
        DeleteFileW(s_withoutMkiwt.c_str());
        CQbTimedDriverSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        CQbTimedDriverSuite::SetUp();
        // Today comes from g_clock, set to 2021-03-08; stored days take the form year, four-digit
        // month, four-digit day, so this day is stored as 2021,0003,0008.
        SystemCalls().pfnGetSystemTime = FakeSystemTime;
        SetClock(2021, 3, 8);
        // The current user key is redirected to kUserKey and IsNT is saved; TearDown restores
        // both.
        m_userKey = g_BaseInfo.CurrentUserKey;
        g_BaseInfo.CurrentUserKey = kUserKey;
        m_isNt = g_ModelSettings.IsNT;
        // A window without WS_VISIBLE, used as the dialogs' parent and as the meter's notice
        // window.
        m_parent = CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // A debug date left in HKLM would override the fake clock.
        SetDebugDate(nullptr);
    }
    void TearDown() override
    {
        SetDebugDate(nullptr);
        // Deleting Test removes kUserKey and with it every stored day.
        CRegistryKey(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3", false, KEY_ALL_ACCESS).DeleteKeyTree(L"Test");
        g_BaseInfo.CurrentUserKey = m_userKey;
        g_ModelSettings.IsNT = m_isNt;
        DestroyWindow(m_parent);
        CQbTimedDriverSuite::TearDown();
    }
    static void SetClock(int year, int month, int day)
    {
        g_clock = SYSTEMTIME();
        g_clock.wYear = static_cast<WORD>(year);
        g_clock.wMonth = static_cast<WORD>(month);
        g_clock.wDay = static_cast<WORD>(day);
    }
    static void SetDebugDate(const wchar_t* text)
    {
        // DebugSysTimeStr under the Debug key overrides today; null removes it.
        CRegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3\\Debug", true);
        if (text)
            key.SetString(L"DebugSysTimeStr", text);
        else
            RegDeleteValueW(key.Handle(), L"DebugSysTimeStr");
    }
    // The stored day; empty when none.
    static std::wstring StoredDay()
    {
        // A missing key and a missing value both read as empty.
        CRegistryKey key(HKEY_CURRENT_USER, kUserKey, false, KEY_READ);
        return key.IsOpen() ? std::wstring(key.QueryString(kZunaLastCheckValue, L"")) : std::wstring();
    }
    // null deletes the value, so the case starts with no stored day.
    static void StoreDay(const wchar_t* text)
    {
        CRegistryKey key(HKEY_CURRENT_USER, kUserKey, true);
        if (text)
            key.SetString(kZunaLastCheckValue, text);
        else
            RegDeleteValueW(key.Handle(), kZunaLastCheckValue);
    }

    static std::wstring s_withMkiwt;
    static std::wstring s_withoutMkiwt;
    CWideString m_userKey;
    int m_isNt = 1;
    HWND m_parent = nullptr;
};

std::wstring ZunaWaitDialogTest::s_withMkiwt;
std::wstring ZunaWaitDialogTest::s_withoutMkiwt;

// How the script closes the warning; the script's default branch clicks Cancel for every value not
// handled by name.
enum class Answer
{
    None, // no warning expected
    Ok,
    Cancel,
    JobEnds,
};

// Clears both nation values; every other case sets only the debug nation.
constexpr int kNoNation = -2; // neither the debug value nor the Windows value

struct WaitCase
{
    const char* name;
    bool mkiwt;
    int nation;
    std::string printer;   // scenario
    const wchar_t* stored; // ZunaLastCheck before; null: none
    Answer answer;
    int shownVariant; // the warning's variant (Answer::None: ignored)
    int result;
    const wchar_t* storedAfter; // null: as before
};

// The nation picks the rule and variant: 244 checks when the RC code through the slot mask selects
// a slot (variant 1), 122 once a day (1), 11 once in seven days (2), 45 every time (3); a nation
// the table lacks warns with the default variant on RC code 0 but not without an RC code.
TEST_F(ZunaWaitDialogTest, TheDecisionAsATable)
{
    // Chip replies for the slots, slot 1 of another make; they are read in the cases without a
    // logo result and in those with the switch off.
    const std::string chips = ZunaChipLines();
    // OK gives IDOK and stores today, Cancel gives IDCANCEL and stores no day, a check that finds
    // nothing gives IDOK, and a check not due or failing gives 16. Without a nation, RC 3 with
    // logo 0x05 flags slot 0 but with 0x04 only slot 2, outside. With the switch off the logo
    // result is ignored: RC 0x0F takes in slot 1's chip, 0x0D leaves it out.
    const WaitCase cases[] = {
        {"244: an RC code that selects a slot checks now, variant 1", true, 244, kLocal + Status(0x02, 0x02), nullptr,
         Answer::Ok, 1, IDOK, L"2021,0003,0008"},
        {"244: an RC code that selects none, never reminded", true, 244, kLocal + Status(0x10, 0x02), nullptr,
         Answer::None, 0, kZunaWarnJobChanged, nullptr},
        {"244: RC code 0 checks now", true, 244, kLocal + Status(0, 0x08), nullptr, Answer::Cancel, 1, IDCANCEL,
         nullptr},
        {"122 (daily): checked today already, no RC code", true, 122, kLocal + Status(-1, 0x01), L"2021,0003,0008",
         Answer::None, 0, kZunaWarnJobChanged, nullptr},
        {"122 (daily): checked yesterday", true, 122, kLocal + Status(-1, 0x01), L"2021,0003,0007", Answer::Ok, 1, IDOK,
         L"2021,0003,0008"},
        {"11 (weekly): six days ago", true, 11, kLocal + Status(-1, 0x01), L"2021,0003,0002", Answer::None, 0,
         kZunaWarnJobChanged, nullptr},
        {"11 (weekly): a week ago, variant 2", true, 11, kLocal + Status(-1, 0x01), L"2021,0003,0001", Answer::Cancel,
         2, IDCANCEL, nullptr},
        {"45: every time, variant 3", true, 45, kLocal + Status(-1, 0x04), L"2021,0003,0008", Answer::Ok, 3, IDOK,
         L"2021,0003,0008"},
        {"a nation the table does not name, RC code 0: the default variant", true, 1, kLocal + Status(0, 0x01), nullptr,
         Answer::Ok, 0, IDOK, L"2021,0003,0008"},
        {"a nation the table does not name, no RC code: never reminded", true, 1, kLocal + Status(-1, 0x01), nullptr,
         Answer::None, 0, kZunaWarnJobChanged, nullptr},
        {"regional, no logo result: every slot's chip", true, 45, kLocal + Status(-1, -1) + chips, nullptr, Answer::Ok,
         3, IDOK, L"2021,0003,0008"},
        {"regional, nothing flagged", true, 45, kLocal + Status(-1, 0x00), nullptr, Answer::None, 0, IDOK, nullptr},
        {"regional, a chip that does not answer", true, 45,
         kLocal + Status(-1, -1) + QbSimChipTimeoutLine("0x10000005", 0) + chips, nullptr, Answer::None, 0,
         kZunaWarnJobChanged, nullptr},
        {"no nation: the RC code decides; none", true, kNoNation, kLocal + Status(-1, 0x01), nullptr, Answer::None, 0,
         kZunaWarnJobChanged, nullptr},
        {"no nation: RC code 3, slot 2 flagged outside it", true, kNoNation, kLocal + Status(0x03, 0x04), nullptr,
         Answer::None, 0, IDOK, nullptr},
        {"no nation: RC code 3, slot 0 flagged", true, kNoNation, kLocal + Status(0x03, 0x05), nullptr, Answer::Ok, 0,
         IDOK, L"2021,0003,0008"},
        {"switch off: the RC code's chips", false, 45, kLocal + Status(0x0F, -1) + chips, nullptr, Answer::Cancel, 0,
         IDCANCEL, nullptr},
        {"switch off: RC code without the flagged chip", false, 45, kLocal + Status(0x0D, -1) + chips, nullptr,
         Answer::None, 0, IDOK, nullptr},
        {"switch off: no RC code", false, 45, kLocal + Status(-1, 0x0F), nullptr, Answer::None, 0, kZunaWarnJobChanged,
         nullptr},
        {"the job ends while the warning is open", true, 45, kLocal + Status(-1, 0x01), nullptr, Answer::JobEnds, 3,
         kZunaWarnJobChanged, nullptr},
        {"the status check fails", true, 45, kLocal + "status 0x10000005 busy\n", nullptr, Answer::None, 0,
         kZunaWarnJobChanged, nullptr},
    };
    // The warning is a dialog from the resource library, so the library must be loaded.
    CStandInModules modules;
    ASSERT_TRUE(modules.Loaded());
    CUserString debugNation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    CUserString geoNation(L"Control Panel\\International\\Geo", L"Nation");
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWaitingMeter meter(L"ZunaWaitDialogTestProgress");
        // 1 makes the job wait; a later test starts it with 0 for a job that no longer waits.
        ASSERT_TRUE(meter.Start(NewPrinter(), 1, m_parent));
        ASSERT_TRUE(PrinterSim().SetScenario(c.printer));
        if (c.nation == kNoNation) {
            debugNation.Set(nullptr);
            geoNation.Set(nullptr);
        } else {
            debugNation.Set(std::to_wstring(c.nation).c_str());
        }
        // Also clears any day a previous case stored.
        StoreDay(c.stored);
        std::wstring shownTitle;
        CZunaWaitDialog dialog(m_parent);
        const std::wstring printer = NewPrinter();
        // RunDialog runs DoModal and, once the ZunaWaitWarning window appears, runs the script on
        // it.
        const DialogRun run = RunDialog(
            L"ZunaWaitWarning",
            [&] {
                return dialog.DoModal(printer.c_str(), c.mkiwt ? s_withMkiwt.c_str() : s_withoutMkiwt.c_str(),
                                      meter.Meter());
            },
            [&](CWindowProbe& probe) {
                shownTitle = probe.Text(IDC_ZUNAWARN_TITLE);
                switch (c.answer) {
                case Answer::Ok:
                    EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
                    break;
                case Answer::JobEnds:
                    // Ending the job while the warning is open must close the warning with 16 and
                    // store no day.
                    meter.EndJob();
                    // EndDialog hides the warning; its loop ends when this script returns.
                    probe.WaitFor([&] { return !IsWindowVisible(probe.Window()); }, 5000);
                    break;
                default:
                    EXPECT_TRUE(probe.Click(IDCANCEL));
                    break;
                }
            });
        // The script runs only if the warning appeared, so found must match whether one was
        // expected.
        EXPECT_EQ(c.answer != Answer::None, run.found);
        if (c.answer != Answer::None) {
            EXPECT_EQ(kZunaWarnTitles[c.shownVariant], shownTitle);
        }
        EXPECT_FALSE(run.forced);
        EXPECT_FALSE(run.quitPending);
        EXPECT_EQ(c.result, run.result);
        // The day afterwards is storedAfter, else the day before, else empty.
        EXPECT_EQ(c.storedAfter ? c.storedAfter : (c.stored ? c.stored : L""), StoredDay());
        EXPECT_EQ(c.mkiwt, dialog.RegionalWarnings());
    }
}

// With IsNT 0 the nation table is not read: RC code 0x10 selects no slot, which under 244 meant no
// warning, yet the default warning comes.
TEST_F(ZunaWaitDialogTest, WithoutTheNtFlagTheDefaultWarningComesAtOnce)
{
    CStandInModules modules;
    CUserString debugNation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    debugNation.Set(L"244");
    g_ModelSettings.IsNT = 0;
    CWaitingMeter meter(L"ZunaWaitDialogTestProgress");
    ASSERT_TRUE(meter.Start(NewPrinter(), 1, m_parent));
    ASSERT_TRUE(PrinterSim().SetScenario(kLocal + Status(0x10, 0x01)));
    std::wstring shownTitle;
    CZunaWaitDialog dialog(m_parent);
    const DialogRun run = RunDialog(
        L"ZunaWaitWarning", [&] { return dialog.DoModal(NewPrinter().c_str(), s_withMkiwt.c_str(), meter.Meter()); },
        [&](CWindowProbe& probe) {
            shownTitle = probe.Text(IDC_ZUNAWARN_TITLE);
            EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(kZunaWarnTitles[0], shownTitle) << "the region table is not read";
    EXPECT_EQ(IDOK, run.result);
    // -1 means no variant was chosen from the region table.
    EXPECT_EQ(-1, dialog.WarningVariant());
}

TEST_F(ZunaWaitDialogTest, TheDebugDateIsTodayForTheRuleAndTheStoredDay)
{
    CStandInModules modules;
    CUserString debugNation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    debugNation.Set(L"122");
    // The unpadded debug date stands for 2030-01-15 and wins over the fake clock; the stored day
    // is written padded.
    SetDebugDate(L"2030,1,15");
    // The day before is due and OK stores the debug day; on the same day nothing is asked and the
    // stored day already holds that day.
    for (const wchar_t* stored : {L"2030,0001,0014", L"2030,0001,0015"}) {
        SCOPED_TRACE(Narrow(stored));
        StoreDay(stored);
        CWaitingMeter meter(L"ZunaWaitDialogTestProgress");
        ASSERT_TRUE(meter.Start(NewPrinter(), 1, m_parent));
        ASSERT_TRUE(PrinterSim().SetScenario(kLocal + Status(-1, 0x01)));
        CZunaWaitDialog dialog(m_parent);
        const DialogRun run = RunDialog(
            L"ZunaWaitWarning",
            [&] { return dialog.DoModal(NewPrinter().c_str(), s_withMkiwt.c_str(), meter.Meter()); },
            [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK)); });
        // Today() holds the debug date, not the clock's 2021-03-08.
        EXPECT_EQ(2030, dialog.Today().nYear);
        EXPECT_EQ(1, dialog.Today().nMonth);
        EXPECT_EQ(15, dialog.Today().nDay);
        const bool due = lstrcmpW(stored, L"2030,0001,0014") == 0;
        EXPECT_EQ(due, run.found) << "daily: the day before is due, the same day is not";
        EXPECT_EQ(due ? IDOK : kZunaWarnJobChanged, run.result);
        EXPECT_EQ(L"2030,0001,0015", StoredDay());
    }
}

// The thread's quit while the warning is open: the check decides nothing
// (16), stores no day, gives the meter's notices back to the window they
// went to before, and leaves the quit for the loops outside.
TEST_F(ZunaWaitDialogTest, TheThreadsQuitWhileTheWarningIsOpenDecidesNothing)
{
    CStandInModules modules;
    CUserString debugNation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    debugNation.Set(L"45");
    StoreDay(nullptr);
    CWaitingMeter meter(L"ZunaWaitDialogTestProgress");
    ASSERT_TRUE(meter.Start(NewPrinter(), 1, m_parent));
    ASSERT_TRUE(PrinterSim().SetScenario(kLocal + Status(-1, 0x01)));
    CZunaWaitDialog dialog(m_parent);
    HWND warning = nullptr;
    DialogRunOptions options;
    // Keeps the quit queued, so RunDialog reports it in quitPending and quitCode.
    options.removeQuit = false;
    const DialogRun run = RunDialog(
        L"ZunaWaitWarning", [&] { return dialog.DoModal(NewPrinter().c_str(), s_withMkiwt.c_str(), meter.Meter()); },
        [&](CWindowProbe& probe) {
            warning = probe.Window();
            // While the warning is open, the meter's notices go to it.
            EXPECT_EQ(warning, meter.NoticeWindow()) << "the warning takes the meter's notices";
            PostQuitMessage(31);
        },
        options);
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kZunaWarnJobChanged, run.result);
    EXPECT_EQ(L"", StoredDay()) << "not accepted";
    EXPECT_EQ(m_parent, meter.NoticeWindow()) << "the notices went back";
    EXPECT_TRUE(run.quitPending);
    EXPECT_EQ(31, run.quitCode);
    MSG quit;
    // Removes the quit so it reaches no later test.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Each refusal comes before the status is read: no meter, a job that no longer waits, an empty
// printer name and no resource library.
TEST_F(ZunaWaitDialogTest, NothingIsAskedWhenTheJobNoLongerWaitsOrNothingCanBeShown)
{
    CUserString debugNation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    debugNation.Set(L"45");
    ASSERT_TRUE(PrinterSim().StartScenario(kLocal + Status(-1, 0x01)));
    {
        CZunaWaitDialog dialog(m_parent);
        // With no meter, 16 comes without anything shown.
        EXPECT_EQ(kZunaWarnJobChanged, dialog.DoModal(NewPrinter().c_str(), s_withMkiwt.c_str(), nullptr))
            << "no meter";
    }
    CWaitingMeter meter(L"ZunaWaitDialogTestProgress");
    ASSERT_TRUE(meter.Start(NewPrinter(), 0, m_parent));
    {
        CStandInModules modules;
        CZunaWaitDialog dialog(m_parent);
        EXPECT_EQ(kZunaWarnJobChanged, dialog.DoModal(NewPrinter().c_str(), s_withMkiwt.c_str(), meter.Meter()))
            << "the job no longer waits";
        EXPECT_EQ(kZunaWarnJobChanged, dialog.DoModal(L"", s_withMkiwt.c_str(), meter.Meter())) << "no printer";
    }
    {
        // No default modules in this scope, so the dialog has no resource library.
        const CDefaultModulesScope none(nullptr, nullptr);
        CZunaWaitDialog dialog(m_parent);
        // The job waits again, so only the missing library stops the dialog.
        ASSERT_TRUE(meter.Start(NewPrinter(), 1, m_parent));
        EXPECT_EQ(kZunaWarnJobChanged, dialog.DoModal(NewPrinter().c_str(), s_withMkiwt.c_str(), meter.Meter()))
            << "no dialog without a resource library";
    }
    EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty()) << "no status was read";
}

} // namespace
