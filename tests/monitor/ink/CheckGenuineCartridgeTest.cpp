// The genuine-cartridge check for a printer of a simulated driver whose
// install folder holds the stand-in communication, resource and bitmap
// libraries: its results with and without the warning (the user's answer
// in the result record), the detail record, every failure code, the run
// without a window, the caller's printer information, registry mode and
// default modules as they were afterwards and, on other threads, all along,
// and two checks at once.
#include "CheckGenuineCartridge.h"
#include "BaseInfo.h"
#include "DefaultModules.h"
#include "DriverRegMode.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SimControls.h"
#include "UserString.h"
#include "WindowTest.h"
#include "ZunaTestPrinter.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Supplies the suite base below its template argument: a variant name and a wait divisor of 20.
struct CheckGenuineCartridgeTestTag
{
    static const wchar_t* Variant() { return L"Genuine"; }
    static const DWORD kWaitDivisor = 20;
};

// The simulated printer's reply naming model IKWTEST, the model of the suite's printer. Most
// scenarios start with it, and the status line is appended after it.
const std::string kLocal = ZunaLocalPrinter("IKWTEST");

// Per the case names below, -1 stands for no value: Status(-1, -1) is a status with no logo
// result.
std::string Status(long long rc, long long logo)
{
    return ZunaStatusLine(rc, logo);
}

class CheckGenuineCartridgeTest : public CQbTimedDriverSuite<CheckGenuineCartridgeTestTag>
{
protected:
    static void SetUpTestSuite()
    {
        CQbTimedDriverSuite::SetUpTestSuite();
        ASSERT_NE(nullptr, s_driver);
        CDriverFixture& fixture = s_driver->Fixture();
        // Copies of the installed language libraries go into the driver folder as R.DLL and B.DLL;
        // their paths are kept so TearDown can check they are unloaded and tests can swap or
        // delete them.
        s_resources = fixture.AddDriverFile(L"R.DLL", LanguageLibrary(L"IKWRES_ENU.DLL"));
        s_bitmaps = fixture.AddDriverFile(L"B.DLL", LanguageLibrary(L"IKWBMP.DLL"));
        ASSERT_FALSE(s_resources.empty() || s_bitmaps.empty()) << fixture.Error();
        std::string model = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
        const size_t extra = model.find("@MODEL_EXTRA@");
        ASSERT_NE(std::string::npos, extra);
        // 13 is the length of "@MODEL_EXTRA@", so exactly the placeholder is replaced, here by a
        // ZUNA section with MKIWT=1.
        model.replace(extra, 13, "\r\n[ZUNA]\r\nMKIWT=1\r\n");
        ASSERT_TRUE(fixture.WriteModelData(model)) << fixture.Error();
        // The process binding keeps each printer's device ID: a printer of
        // its own for each model the simulated printer reports.
        s_otherModel = fixture.InstallPrinter(L"M");
        s_otherCase = fixture.InstallPrinter(L"C");
        ASSERT_FALSE(s_otherModel.empty() || s_otherCase.empty()) << fixture.Error();
    }
    void SetUp() override
    {
        CQbTimedDriverSuite::SetUp();
        m_nation.reset(new CUserString(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation"));
        // Each test starts with Debug_Nation at 45; cases that need another nation set it
        // themselves.
        m_nation->Set(L"45");
    }
    void TearDown() override
    {
        // The nation value is released before the base teardown runs.
        m_nation.reset();
        CQbTimedDriverSuite::TearDown();
        // After each test, neither copied library may still be loaded.
        EXPECT_EQ(nullptr, GetModuleHandleW(s_resources.c_str())) << "the resource library is freed";
        EXPECT_EQ(nullptr, GetModuleHandleW(s_bitmaps.c_str())) << "the bitmap library is freed";
    }
    static std::string LanguageLibrary(LPCWSTR name)
    {
        return ReadWholeFile(CDriverFixture::ProgramDir() + L"\\" + name);
    }
    static LPCWSTR Printer() { return s_driver->Printer().c_str(); }

    // The 77 values mark fields the check never wrote. The detail buffer has 8 spare bytes past
    // kGenuineDetailSize, so a write past the record shows up, and size offers exactly the
    // record's size.
    struct Outcome
    {
        int code = 77;
        GenuineResult result = {77, 77};
        BYTE detail[kGenuineDetailSize + 8] = {};
        DWORD size = kGenuineDetailSize;
    };
    static void Check(Outcome& outcome, int showDialogs, LPCWSTR printer = nullptr)
    {
        // The 0xEE fill lets a test tell untouched bytes from written ones; a null printer means
        // the suite's printer.
        memset(outcome.detail, 0xEE, sizeof(outcome.detail));
        outcome.code = CCheckGenuineCartridge::ProcMain(printer ? printer : Printer(), &outcome.result, outcome.detail,
                                                        &outcome.size, showDialogs);
    }

    static std::wstring s_otherModel;
    static std::wstring s_otherCase;
    static std::wstring s_resources;
    static std::wstring s_bitmaps;
    std::unique_ptr<CUserString> m_nation;
};

std::wstring CheckGenuineCartridgeTest::s_otherModel;
std::wstring CheckGenuineCartridgeTest::s_otherCase;
std::wstring CheckGenuineCartridgeTest::s_resources;
std::wstring CheckGenuineCartridgeTest::s_bitmaps;

// How the probe answers the warning. None means no warning is expected; if one comes anyway, it is
// cancelled.
enum class Answer
{
    None,
    Ok,
    Cancel,
    Close,
};

// One run of the check. show is passed as showDialogs, nation as Debug_Nation, and variant indexes
// kZunaWarnTitles. code, logoError and warningResult are the expected return and result record,
// with 77 meaning the record stays untouched. flags holds the expected flag of each detail slot.
struct GenuineCase
{
    const char* name;
    std::string scenario;
    int show;
    const wchar_t* nation;
    Answer answer;
    int variant;                 // of the warning shown
    const std::wstring* printer; // null: the printer "P"
    int code;
    DWORD logoError, warningResult;
    DWORD flags[kZunaSlotCount];
};

TEST_F(CheckGenuineCartridgeTest, ResultsWithAndWithoutTheWarning)
{
    const std::string chips = ZunaChipLines();
    // As these cases read, bit n of the logo value flags slot n: 0x0A, bits 1 and 3, gives
    // {0,1,0,1}. An RC code limits the slots: 0x03 with logo 0x0C leaves nothing flagged. Going on
    // gives warning result 1, while cancelling or closing gives 2.
    const GenuineCase cases[] = {
        {"nothing flagged", kLocal + Status(-1, 0), 1, L"45", Answer::None, 0, nullptr, 0, 0, 1, {0, 0, 0, 0}},
        {"flagged, no dialogs", kLocal + Status(-1, 0x0A), 0, L"45", Answer::None, 0, nullptr, 0, 1, 1, {0, 1, 0, 1}},
        {"flagged, the user goes on",
         kLocal + Status(-1, 0x01),
         1,
         L"45",
         Answer::Ok,
         3,
         nullptr,
         0,
         1,
         1,
         {1, 0, 0, 0}},
        {"flagged, the user cancels",
         kLocal + Status(0, 0x04),
         1,
         L"244",
         Answer::Cancel,
         1,
         nullptr,
         0,
         1,
         2,
         {0, 0, 1, 0}},
        {"flagged, the user closes the warning",
         kLocal + Status(-1, 0x08),
         1,
         L"1",
         Answer::Close,
         0,
         nullptr,
         0,
         1,
         2,
         {0, 0, 0, 1}},
        {"the RC code restricts the flags",
         kLocal + Status(0x03, 0x0C),
         1,
         L"45",
         Answer::None,
         0,
         nullptr,
         0,
         0,
         1,
         {0, 0, 0, 0}},
        {"no logo result: every chip asked",
         kLocal + Status(-1, -1) + chips,
         0,
         L"45",
         Answer::None,
         0,
         nullptr,
         0,
         1,
         1,
         {0, 1, 0, 0}},
        {"no logo result: the RC code's chips",
         kLocal + Status(0x0D, -1) + chips,
         0,
         L"45",
         Answer::None,
         0,
         nullptr,
         0,
         0,
         1,
         {0, 0, 0, 0}},
        {"an RC code that selects no slot",
         kLocal + Status(0x30, 0x01),
         1,
         L"45",
         Answer::None,
         0,
         nullptr,
         -64,
         77,
         77,
         {}},
        {"the status check fails",
         kLocal + "status 0x10000005 busy\n",
         1,
         L"45",
         Answer::None,
         0,
         nullptr,
         -63,
         77,
         77,
         {}},
        {"the chip-data check fails",
         kLocal + Status(-1, -1) + QbSimChipTimeoutLine("0x10000005", 0) + chips,
         1,
         L"45",
         Answer::None,
         0,
         nullptr,
         -65,
         77,
         77,
         {}},
        {"the printer reports another model",
         ZunaLocalPrinter("OTHER") + Status(-1, 0x01),
         1,
         L"45",
         Answer::None,
         0,
         &s_otherModel,
         -1,
         77,
         77,
         {}},
        {"the model in other letter case is the same",
         ZunaLocalPrinter("ikwtest") + Status(-1, 0x02),
         0,
         L"45",
         Answer::None,
         0,
         &s_otherCase,
         0,
         1,
         1,
         {0, 1, 0, 0}},
    };
    CStandInModules callerModules; // what the caller had installed
    for (const GenuineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets what the simulated printer replies for this case.
        PrinterScenario(c.scenario);
        m_nation->Set(c.nation);
        Outcome outcome;
        std::wstring title;
        // The first callback runs the check. The second acts when the warning window appears: it
        // reads the title, then answers as the case says, with None and Cancel both pressing
        // Cancel.
        const DialogRun run = RunDialog(
            L"GenuineWarning",
            [&] {
                Check(outcome, c.show, c.printer ? c.printer->c_str() : nullptr);
                return outcome.code;
            },
            [&](CWindowProbe& probe) {
                title = probe.Text(IDC_ZUNAWARN_TITLE);
                if (c.answer == Answer::Ok)
                    EXPECT_TRUE(probe.Click(IDC_ZUNAWARN_OK));
                else if (c.answer == Answer::Close)
                    PostMessageW(probe.Window(), WM_CLOSE, 0, 0);
                else
                    EXPECT_TRUE(probe.Click(IDCANCEL));
            });
        // The warning appears exactly when the case expects an answer.
        EXPECT_EQ(c.answer != Answer::None, run.found);
        if (run.found) {
            EXPECT_EQ(kZunaWarnTitles[c.variant], title);
        }
        // The check must leave no quit message behind on this thread.
        EXPECT_FALSE(run.quitPending);
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.logoError, outcome.result.dwLogoError);
        EXPECT_EQ(c.warningResult, outcome.result.dwWarningResult);
        // A failing check leaves the detail record at its 0xEE fill.
        if (c.code != 0) {
            EXPECT_EQ(0xEE, outcome.detail[0]) << "the detail record is untouched";
            continue;
        }
        // The record as the caller reads it, packed.
        DWORD count = 0;
        BYTE* pointer = nullptr;
        // The layout is a 4-byte count, then right after it, unaligned, a pointer to the entries
        // that follow inside the same buffer. That is 4 + 8 + 4×8 = 44 bytes with 8-byte pointers.
        memcpy(&count, outcome.detail, 4);
        memcpy(&pointer, outcome.detail + 4, sizeof(pointer));
        EXPECT_EQ(4u, count);
        EXPECT_EQ(outcome.detail + 4 + sizeof(void*), pointer) << "the entries of the caller's own buffer";
        // The status reply's inks: {ink code, colour code} 1/0, 3/1, 4/2, 5/3.
        const BYTE inks[kZunaSlotCount][2] = {{1, 0}, {3, 1}, {4, 2}, {5, 3}};
        for (int slot = 0; slot < kZunaSlotCount; ++slot) {
            // Each entry is 8 bytes: ink code, colour code, two zero bytes, then the slot's flag
            // as a DWORD at offset 4.
            const BYTE* entry = outcome.detail + 4 + sizeof(void*) + 8 * slot;
            EXPECT_EQ(inks[slot][0], entry[0]) << "slot " << slot;
            EXPECT_EQ(inks[slot][1], entry[1]) << "slot " << slot;
            EXPECT_EQ(0, entry[2] | entry[3]) << "slot " << slot;
            DWORD flag = 77;
            memcpy(&flag, entry + 4, 4);
            EXPECT_EQ(c.flags[slot], flag) << "slot " << slot;
        }
        // The first spare byte past the record must keep its fill.
        EXPECT_EQ(0xEE, outcome.detail[kGenuineDetailSize]) << "nothing past the record";
    }
}

// The caller's thread ends (its quit comes) while the check runs: the check
// ends at once without an answer of the user - not as accepted - and the
// quit is left for the caller's loop.
TEST_F(CheckGenuineCartridgeTest, TheThreadsQuitEndsTheCheckWithoutAnAnswer)
{
    // The probe posts a quit instead of answering, once in each place where the check can be
    // waiting.
    const struct
    {
        const char* name;
        std::string scenario;
        bool hidden; // the quit comes while the hidden check waits for a chip
    } cases[] = {
        {"while the warning is open", kLocal + Status(-1, 0x01), false},
        {"while a chip's answer is awaited",
         kLocal + Status(-1, -1) + "delay QBReceive 3000 times=1\n" + QbSimChipTimeoutLine("0x10000005", 0), true},
    };
    CStandInModules callerModules;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterScenario(c.scenario);
        Outcome outcome;
        DialogRunOptions options;
        // The quit is left in the queue so the test can see it pending afterwards. The hidden case
        // accepts an invisible window as found, and the 8000 timeout outlasts the delayed chip
        // reply.
        options.removeQuit = false;
        options.timeoutMs = 8000;
        options.visibleOnly = !c.hidden;
        const DialogRun run = RunDialog(
            L"GenuineWarning",
            [&] {
                Check(outcome, 1);
                return outcome.code;
            },
            [&](CWindowProbe&) { PostQuitMessage(23); }, options);
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        EXPECT_EQ(kGenuineCheckInterrupted, outcome.code);
        // An interrupted check writes neither record.
        EXPECT_EQ(77u, outcome.result.dwWarningResult) << "the result record is untouched";
        EXPECT_EQ(0xEE, outcome.detail[0]) << "the detail record is untouched";
        EXPECT_TRUE(run.quitPending) << "the quit is the caller's";
        EXPECT_EQ(23, run.quitCode);
        MSG quit;
        // Removes the pending quit so the next case starts without it.
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

TEST_F(CheckGenuineCartridgeTest, ArgumentsAndBufferSizes)
{
    PrinterScenario(kLocal + Status(-1, 0x01));
    GenuineResult result = {77, 77};
    BYTE detail[kGenuineDetailSize] = {};
    DWORD size = kGenuineDetailSize;
    // A null or empty printer gives -50 before the size pointer is looked at, so a null size still
    // yields -50.
    EXPECT_EQ(-50, CCheckGenuineCartridge::ProcMain(nullptr, &result, detail, nullptr, 0)) << "before the size";
    EXPECT_EQ(-50, CCheckGenuineCartridge::ProcMain(L"", &result, detail, &size, 0));
    // A valid printer with no size pointer gives -51.
    EXPECT_EQ(-51, CCheckGenuineCartridge::ProcMain(Printer(), &result, detail, nullptr, 0));
    const struct
    {
        const char* name;
        DWORD size;
        bool result, detail;
    } small[] = {
        {"one byte short", kGenuineDetailSize - 1, true, true},
        {"no size", 0, true, true},
        {"no result record", kGenuineDetailSize, false, true},
        {"no detail buffer", kGenuineDetailSize, true, false},
    };
    // A short size, a zero size, or a missing result or detail buffer each give ZUNA_ERR_BUFFSIZE,
    // and size is set to the needed record size: 4 + pointer + 4×8, so 44 with 8-byte pointers and
    // 40 with 4-byte ones.
    for (const auto& c : small) {
        size = c.size;
        EXPECT_EQ(ZUNA_ERR_BUFFSIZE, CCheckGenuineCartridge::ProcMain(Printer(), c.result ? &result : nullptr,
                                                                      c.detail ? detail : nullptr, &size, 0))
            << c.name;
        EXPECT_EQ(sizeof(void*) == 8 ? 44u : 40u, size) << c.name;
    }
    // No argument failure writes the result record or reaches the printer.
    EXPECT_EQ(77u, result.dwLogoError);
    EXPECT_TRUE(PrinterSim().ReadLog().empty()) << "nothing asked of the printer";

    size = kGenuineDetailSize;
    EXPECT_EQ(-1, CCheckGenuineCartridge::ProcMain(L"No such printer", &result, detail, &size, 0))
        << "no registry-access library for an unknown printer";
    // With the mode already on (a caller's), the unknown printer has no driver.
    ASSERT_EQ(1, EnableDriverRegModule(kDriverRegByPrinter, Printer()));
    EXPECT_EQ(-52, CCheckGenuineCartridge::ProcMain(L"No such printer", &result, detail, &size, 0));
    EXPECT_TRUE(IsDriverRegModeOn());
    DisableDriverRegModule();
    EXPECT_FALSE(IsDriverRegModeOn());
}

TEST_F(CheckGenuineCartridgeTest, AMissingLibraryFailsTheCheck)
{
    PrinterScenario(kLocal + Status(-1, 0x01));
    CDriverFixture& fixture = s_driver->Fixture();
    // Deleting the bitmap library makes the check fail with -55 before it writes a result.
    ASSERT_TRUE(DeleteFileW(s_bitmaps.c_str()));
    Outcome outcome;
    Check(outcome, 0);
    EXPECT_EQ(-55, outcome.code);
    EXPECT_EQ(77u, outcome.result.dwLogoError);
    // Puts the library back at the same path for the tests that follow.
    EXPECT_EQ(s_bitmaps, fixture.AddDriverFile(L"B.DLL", LanguageLibrary(L"IKWBMP.DLL")));
}

TEST_F(CheckGenuineCartridgeTest, WithoutTheWaitDialogTheCheckRunsUnseen)
{
    // A resource library without the hidden dialog: no window, no warning.
    CDriverFixture& fixture = s_driver->Fixture();
    // Swaps in the resource library variant that lacks the hidden dialog; the English one is
    // restored at the end.
    ASSERT_EQ(s_resources, fixture.AddDriverFile(L"R.DLL", LanguageLibrary(L"IKWRES_ZW.DLL")));
    // One scenario with a logo result and one that asks the chips. Both succeed unseen, even
    // though slot 1 is flagged.
    for (const std::string& scenario : {kLocal + Status(-1, 0x02), kLocal + Status(-1, -1) + ZunaChipLines()}) {
        PrinterScenario(scenario);
        Outcome outcome;
        const DialogRun run = RunDialog(
            L"GenuineUnseen",
            [&] {
                Check(outcome, 1);
                return outcome.code;
            },
            [&](CWindowProbe& probe) {
                // Any window at all, hidden or visible, fails the test and is cancelled.
                ADD_FAILURE() << "shown: " << Narrow(probe.Text());
                probe.PostCommand(IDCANCEL);
            },
            [] {
                DialogRunOptions options;
                options.visibleOnly = false;
                return options;
            }());
        EXPECT_FALSE(run.found);
        EXPECT_EQ(0, outcome.code);
        EXPECT_EQ(1u, outcome.result.dwLogoError);
        EXPECT_EQ(1u, outcome.result.dwWarningResult);
    }
    EXPECT_EQ(s_resources, fixture.AddDriverFile(L"R.DLL", LanguageLibrary(L"IKWRES_ENU.DLL")));
}

// What the calling thread reads of the printer and the default modules.
struct ProcessState
{
    std::vector<std::wstring> names;
    int prnInfo = 0;
    HMODULE pictures = nullptr;
    std::wstring caption; // the warning's caption as the thread loads it by default
    bool regMode = false;

    static ProcessState Now()
    {
        ProcessState state;
        for (const CWideString* name :
             {&g_BaseInfo.PrinterName, &g_BaseInfo.DriverName, &g_BaseInfo.PortName, &g_BaseInfo.ModelID,
              &g_BaseInfo.DatFileName, &g_BaseInfo.ResourceName, &g_BaseInfo.BmpResName, &g_BaseInfo.CurrentUserKey,
              &g_BaseInfo.InstallPath, &g_BaseInfo.IkwDriverKey, &g_BaseInfo.UtilityDllName})
            state.names.push_back(std::wstring(*name));
        state.prnInfo = g_BaseInfo.IsEnablePrnInfo;
        state.pictures = PictureModule(nullptr);
        CWideString caption;
        caption.LoadString(IDS_ZUNAWARN_CAPTION);
        state.caption = std::wstring(caption);
        state.regMode = IsDriverRegModeOn();
        return state;
    }
    // The registry mode can be left out of the comparison while another thread's check holds it.
    void ExpectEqual(const ProcessState& other, const char* when, bool withRegMode = true) const
    {
        EXPECT_EQ(names, other.names) << when;
        EXPECT_EQ(prnInfo, other.prnInfo) << when;
        EXPECT_EQ(pictures, other.pictures) << when;
        EXPECT_EQ(caption, other.caption) << when;
        if (withRegMode) {
            EXPECT_EQ(regMode, other.regMode) << when;
        }
    }
};

// The record of another printer that a caller of the check holds.
void SetCallersRecord()
{
    g_BaseInfo.PrinterName = L"Caller's printer";
    g_BaseInfo.DriverName = L"Caller's driver";
    g_BaseInfo.ResourceName = L"C:\\caller\\res.dll";
    g_BaseInfo.IsEnablePrnInfo = 1;
}

// Modules of the caller's own, none of which holds the warning's texts.
struct CCallersModules : CDefaultModulesScope
{
    CCallersModules()
        : CDefaultModulesScope(GetModuleHandleW(nullptr), GetModuleHandleW(L"kernel32.dll"),
                               GetModuleHandleW(L"user32.dll"))
    {
    }
};

TEST_F(CheckGenuineCartridgeTest, TheCallersStateIsBackOnEveryReturn)
{
    const struct
    {
        const char* name;
        std::string scenario;
        const std::wstring* printer;
        int code;
    } runs[] = {
        {"success", kLocal + Status(-1, 0x01), nullptr, 0},
        {"status check fails", kLocal + "status 0x10000005 busy\n", nullptr, -63},
        {"another model", ZunaLocalPrinter("OTHER") + Status(-1, 1), &s_otherModel, -1},
        {"no slot", kLocal + Status(0x30, 0x01), nullptr, -64},
    };
    CBaseInfo::SavedState start;
    // The record as the test found it, restored at the end.
    g_BaseInfo.Save(start);
    // A caller with another printer's record and modules of its own, the
    // registry mode off; then one whose record holds the mode on.
    for (bool callerHoldsMode : {false, true}) {
        SCOPED_TRACE(callerHoldsMode ? "the caller's record holds the registry mode" : "registry mode off");
        if (callerHoldsMode) {
            // Setting the record for the suite's printer turns the registry mode on, as the
            // following check of before.regMode confirms.
            ASSERT_EQ(1, g_BaseInfo.SetPrinterInformation(Printer(), s_driver->Fixture().DriverName().c_str(), L"FILE:",
                                                          L"IKWTEST", nullptr, nullptr));
        } else {
            SetCallersRecord();
        }
        const CCallersModules callerModules;
        const ProcessState before = ProcessState::Now();
        EXPECT_EQ(callerHoldsMode, before.regMode);
        for (const auto& run : runs) {
            PrinterScenario(run.scenario);
            Outcome outcome;
            Check(outcome, 0, run.printer ? run.printer->c_str() : nullptr);
            EXPECT_EQ(run.code, outcome.code) << run.name;
            // After each return, successful or failing, everything the caller reads matches the
            // snapshot, registry mode included.
            ProcessState::Now().ExpectEqual(before, run.name);
        }
    }
    g_BaseInfo.Restore(start);
    EXPECT_FALSE(IsDriverRegModeOn());
    // Binds the suite's driver again after the record changes made here.
    s_driver->UseForBinding();
}

// The visible top-level dialog of a thread; null when it has none.
HWND DialogOfThread(DWORD threadId)
{
    HWND found = nullptr;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM result) -> BOOL {
            WCHAR className[16] = L"";
            GetClassNameW(window, className, 16);
            if (!IsWindowVisible(window) || lstrcmpW(className, L"#32770") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A check on a thread of its own, held at its warning, while this thread
// stands for another printer's window or polling run: this thread reads its
// own printer information and modules all along, not the check's.
TEST_F(CheckGenuineCartridgeTest, AnotherThreadReadsItsOwnStateWhileACheckRuns)
{
    PrinterScenario(kLocal + Status(-1, 0x01));
    CBaseInfo::SavedState start;
    g_BaseInfo.Save(start);
    SetCallersRecord();
    {
        const CCallersModules callerModules;
        const ProcessState before = ProcessState::Now();
        ASSERT_TRUE(before.caption.empty()) << "the caption is not this thread's text";
        Outcome outcome;
        // Stays 0 until the check's thread starts, so the polling below does not enumerate a
        // thread id of 0.
        std::atomic<DWORD> checkThread(0);
        std::thread check([&] {
            checkThread = GetCurrentThreadId();
            Check(outcome, 1);
        });
        HWND warning = nullptr;
        // Polls for up to 400 × 25 ms, ten seconds, for the check's thread to show its warning.
        for (int i = 0; i < 400 && !warning; ++i) {
            Sleep(25);
            warning = checkThread ? DialogOfThread(checkThread) : nullptr;
        }
        EXPECT_NE(nullptr, warning) << "the warning came";
        // The check holds its registry mode meanwhile: a counted switch of
        // the process, which this thread does not rely on.
        ProcessState::Now().ExpectEqual(before, "while the check's warning is up", false);
        if (warning)
            PostMessageW(warning, WM_COMMAND, IDC_ZUNAWARN_OK, 0);
        check.join();
        EXPECT_EQ(0, outcome.code);
        EXPECT_EQ(1u, outcome.result.dwLogoError);
        ProcessState::Now().ExpectEqual(before, "after the check");
    }
    g_BaseInfo.Restore(start);
}

TEST_F(CheckGenuineCartridgeTest, TwoChecksAtOnceEachGetTheirOwnAnswer)
{
    // Logo 0x06 flags slots 1 and 2.
    PrinterScenario(kLocal + Status(-1, 0x06));
    const ProcessState before = ProcessState::Now();
    for (int round = 0; round < 3; ++round) {
        Outcome first, second;
        // Both checks run at once for three rounds; each must fill its own records.
        std::thread other([&] { Check(second, 0); });
        Check(first, 0);
        other.join();
        for (const Outcome* outcome : {&first, &second}) {
            EXPECT_EQ(0, outcome->code) << "round " << round;
            EXPECT_EQ(1u, outcome->result.dwLogoError) << "round " << round;
            DWORD flag = 0;
            // Reads slot 1's flag: count, pointer, one 8-byte entry, then 4 bytes into the entry.
            memcpy(&flag, outcome->detail + 4 + sizeof(void*) + 8 * 1 + 4, 4);
            EXPECT_EQ(1u, flag) << "slot 1, round " << round;
        }
    }
    // Two concurrent checks leave the calling thread's state as it was.
    ProcessState::Now().ExpectEqual(before, "after both");
}

} // namespace
