// The dialogs that the status window runs inside its own loop - the
// two-sided and platen-gap wait dialogs, the job-wait cartridge check, its
// non-genuine warning and the ink information dialog - against every end of
// the window: the close item, the end of the session, suspend, and a status
// whose condition closes the window. Each end comes together with the
// progress meter's notice (for the dialogs that take the meter's notices
// over, the one that ends them). Whatever the order, the dialog and the
// window end within a bound, the window's run returns, no quit is left
// behind, and a warning ended this way is not taken as accepted.
#include "Detail.h"
#include "BaseInfo.h"
#include "QbStatChannel.h"
#include "DetailTestSupport.h"
#include "QbSimCartridge.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "UserString.h"
#include "ZunaWaitDialog.h"
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

const DWORD kJob = 0x21;
const DWORD kInterfaceJob = 7;

enum class Inner
{
    TwoSided,       // wait reason 4
    PlatenGap,      // wait reason 0x80
    CartridgeCheck, // wait reason 1: the hidden check, waiting for a chip's answer
    Warning,        // wait reason 1: the warning of a flagged cartridge
    InkInformation, // the ink information dialog (command 30600)
};

enum class WindowEnd
{
    Close,
    Session,
    Suspend,
    ClosingStatus,
};

const char* NameOf(Inner inner)
{
    switch (inner) {
    case Inner::TwoSided:
        return "TwoSided";
    case Inner::PlatenGap:
        return "PlatenGap";
    case Inner::CartridgeCheck:
        return "CartridgeCheck";
    case Inner::Warning:
        return "Warning";
    default:
        return "InkInformation";
    }
}

const char* NameOf(WindowEnd end)
{
    switch (end) {
    case WindowEnd::Close:
        return "Close";
    case WindowEnd::Session:
        return "Session";
    case WindowEnd::Suspend:
        return "Suspend";
    default:
        return "ClosingStatus";
    }
}

struct NestedCase
{
    Inner inner;
    WindowEnd end;
    // The meter's notice first (for the dialogs that take notices over, it
    // ends them), else the window's end alone.
    bool noticeFirst;
};

void PrintTo(const NestedCase& row, std::ostream* out)
{
    *out << NameOf(row.inner) << " " << NameOf(row.end) << (row.noticeFirst ? " with the notice" : "");
}

DWORD WaitFlags(Inner inner)
{
    switch (inner) {
    case Inner::TwoSided:
        return 0x4;
    case Inner::PlatenGap:
        return 0x80;
    case Inner::CartridgeCheck:
    case Inner::Warning:
        return 0x1;
    default:
        return 0;
    }
}

// The dialog takes the meter's notices over while it runs.
bool TakesNotices(Inner inner)
{
    return inner == Inner::TwoSided || inner == Inner::PlatenGap || inner == Inner::Warning;
}

DetailReply PaperOut()
{
    DetailReply reply;
    reply.status = 0;
    reply.error = 6;
    return reply;
}

class CDetailNestSuite : public CDetailSuite
{
protected:
    // A driver of the suite's own (variant), whose job-wait check warns by
    // the user's country.
    static void InstallNestDriver(const wchar_t* variant)
    {
        DetailDriverOptions options;
        options.modelExtra = "[ZUNA]\r\nMKIWT=1\r\n";
        InstallDriver(variant, options);
    }
    static void TearDownTestSuite() { RemoveDriver(); }
    void SetUp() override
    {
        CDetailSuite::SetUp();
        CDetailRecorder::SetExistingJobs({kJob});
    }

    // The printer: for the cartridge rows a status with the cartridge
    // fields (a flagged slot for the warning; for the check, no logo result,
    // so that it asks every chip, whose first answer is late).
    static void SetPrinter(Inner inner)
    {
        if (inner != Inner::CartridgeCheck && inner != Inner::Warning) {
            SetScenario({DetailReply()});
            return;
        }
        QbSimCartridgeStatus status;
        status.logoResult = inner == Inner::Warning ? 0x01 : -1;
        std::string extra = QbSimStatusLine(0x10000005, QbSimStatusReply(status));
        if (inner == Inner::CartridgeCheck)
            extra += "delay QBReceive 4000 times=1\nreply * \"ii\" => timeout\n";
        SetScenario({}, extra);
    }

    // The printer answers ready from now on, and the polling thread has
    // stored every answer it read before: a paper-out answer read earlier
    // and stored late would overwrite a ready status the test stores, and
    // the window would read paper out where the test meant it to close.
    static void PrinterGoesReady()
    {
        SetScenario({DetailReply()});
        PrinterSim().ClearLog();
        // The polling thread reads a status in two calls (size, then data).
        // Of three reads logged after the change, the last two started after
        // it, and one of them reads data: a poll that read before the change
        // stored its answer before they began.
        const DWORD start = GetTickCount();
        while (PrinterSim().Calls("QBGetStatus").size() < 3 && GetTickCount() - start < 5000)
            Sleep(10);
        ASSERT_GE(PrinterSim().Calls("QBGetStatus").size(), 3u) << "the polling thread reads the printer";
    }
};

class DetailNestedTest : public CDetailNestSuite, public ::testing::WithParamInterface<NestedCase>
{
protected:
    static void SetUpTestSuite() { InstallNestDriver(L"DetailNest"); }
};

class DetailCartridgeWaitTest : public CDetailNestSuite
{
protected:
    static void SetUpTestSuite() { InstallNestDriver(L"DetailChip"); }
};

std::string CaseName(const ::testing::TestParamInfo<NestedCase>& info)
{
    return std::string(NameOf(info.param.inner)) + "_" + NameOf(info.param.end) +
           (info.param.noticeFirst ? "" : "_Alone");
}

// Every dialog with every end, the notice first; and the window's end alone
// for the dialogs that the notice would end by itself.
std::vector<NestedCase> Cases()
{
    std::vector<NestedCase> cases;
    for (Inner inner :
         {Inner::TwoSided, Inner::PlatenGap, Inner::CartridgeCheck, Inner::Warning, Inner::InkInformation}) {
        for (WindowEnd end : {WindowEnd::Close, WindowEnd::Session, WindowEnd::Suspend, WindowEnd::ClosingStatus})
            cases.push_back({inner, end, true});
        if (TakesNotices(inner))
            for (WindowEnd end : {WindowEnd::Close, WindowEnd::Session, WindowEnd::Suspend})
                cases.push_back({inner, end, false});
    }
    return cases;
}

TEST_P(DetailNestedTest, TheDialogAndTheWindowEnd)
{
    const Inner inner = GetParam().inner;
    const WindowEnd end = GetParam().end;
    SetPrinter(inner);
    CUserString nation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    // Warned every time, with the third regional variant.
    nation.Set(L"45");
    const DWORD flags = WaitFlags(inner);
    if (flags) {
        char line[32];
        snprintf(line, sizeof(line), "info 7 203 dword %lu\n", static_cast<unsigned long>(flags));
        ASSERT_TRUE(ProgressSim().SetScenario(JobScenario(kJob, line)));
    }
    // A window opened automatically (a pop-up) closes by itself on a ready
    // status; the close item needs the detail window the user opened. The
    // ink information dialog is opened in a pop-up of an error.
    int viewType = IKW_DLGTYPE_DETAIL;
    if (end == WindowEnd::ClosingStatus) {
        viewType = IKW_DLGTYPE_POPUP;
        StoreReply(s_printer, flags ? DetailReply() : PaperOut());
        if (!flags)
            SetScenario({PaperOut()});
    }

    CDetail window;
    HWND statusWindow = nullptr;
    HWND nested = nullptr;
    DialogRun nestedRun;
    const DialogRun run = RunWindow(
        L"StatusWindow-nested", window, viewType,
        [&](CWindowProbe& probe) {
            statusWindow = probe.Window();
            {
                CRegistryKey key(HKEY_CURRENT_USER, window.PrinterKey(), false, KEY_ALL_ACCESS);
                RegDeleteValueW(key.Handle(), kZunaLastCheckValue);
            }
            ASSERT_TRUE(probe.WaitFor(
                [&] { return window.CurrentStatus() && window.CurrentStatus()->GetRealStatusNo() != 1000; }, 5000));

            DialogRunOptions options;
            options.timeoutMs = 8000;
            options.removeQuit = false;
            options.visibleOnly = inner != Inner::CartridgeCheck;
            if (inner == Inner::CartridgeCheck)
                options.match = [](HWND candidate) { return !IsWindowVisible(candidate); };
            nestedRun = RunDialog(
                L"StatusWindow-nested",
                [&] {
                    // The job is followed from here: its dialog comes inside this run.
                    if (flags)
                        SendMessageW(statusWindow, WM_USERADDJOB, 1, kJob);
                    if (inner == Inner::InkInformation)
                        SendMessageW(statusWindow, WM_COMMAND, IDC_ZUNAINFO_BTN, 0);
                    const DWORD start = GetTickCount();
                    while (!(window.IsEnding() && nested && !IsWindow(nested)) && GetTickCount() - start < 8000)
                        PumpMessages(20);
                    return static_cast<INT_PTR>(0);
                },
                [&](CWindowProbe& dialog) {
                    nested = dialog.Window();
                    if (inner != Inner::CartridgeCheck)
                        dialog.Screenshot();
                    // The meter's notice and the window's end, one after the
                    // other, before the dialog's loop looks at its queue.
                    if (end == WindowEnd::ClosingStatus) {
                        if (flags) {
                            // The job leaves: the meter tells its notice
                            // window, then drops the job.
                            ASSERT_TRUE(ProgressSim().SetScenario(JobScenario(kJob, "job 7 0x21 gone\n")));
                            const DWORD start = GetTickCount();
                            while (window.Meter().GetJobCount() != 0 && GetTickCount() - start < 5000)
                                Sleep(10);
                            ASSERT_EQ(0, window.Meter().GetJobCount());
                        }
                        if (!flags)
                            PrinterGoesReady();
                        StoreReply(s_printer, DetailReply());
                        SendMessageW(statusWindow, WM_RESULT_QBSTATUS, 1, 0);
                        EXPECT_TRUE(window.IsEnding()) << "the closing status ended the window at once";
                        return;
                    }
                    if (GetParam().noticeFirst)
                        SendMessageW(TakesNotices(inner) ? nested : statusWindow, WM_PROGRESSIF_STATUS, 0, kJob);
                    switch (end) {
                    case WindowEnd::Close:
                        SendMessageW(statusWindow, WM_CLOSE, 0, 0);
                        break;
                    case WindowEnd::Session:
                        SendMessageW(statusWindow, WM_ENDSESSION, TRUE, 0);
                        break;
                    default:
                        SendMessageW(statusWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                        break;
                    }
                },
                options);
        },
        true, {}, 10000);

    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced) << "the window's loop ended by itself";
    EXPECT_EQ(kDetailEnded, run.result);
    EXPECT_FALSE(run.quitPending);
    EXPECT_TRUE(nestedRun.found) << "the dialog ran inside the window";
    EXPECT_FALSE(nestedRun.forced);
    EXPECT_TRUE(window.IsEnding());
    EXPECT_FALSE(IsWindow(statusWindow)) << "no window is left behind";
    EXPECT_FALSE(IsWindow(nested)) << "no dialog is left behind";
    ULONG_PTR notice = 0;
    window.Meter().GetInfo(1, &notice);
    if (nested) {
        EXPECT_NE(reinterpret_cast<ULONG_PTR>(nested), notice) << "the meter's notices went back";
    }
    if (inner == Inner::Warning) {
        // Not accepted: no day is stored, no chip reset is sent.
        CRegistryKey key(HKEY_CURRENT_USER, window.PrinterKey(), false, KEY_READ);
        EXPECT_EQ(L"", std::wstring(key.QueryString(kZunaLastCheckValue, L"")));
        for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
            EXPECT_EQ(std::string::npos, call.Arg("data").find("6578")) << "no \"ex\"";
    }
    if (flags) {
        EXPECT_NE(0x10000u, ProgressSim().StateOf(202, kInterfaceJob)) << "the window did not cancel the job";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, DetailNestedTest, ::testing::ValuesIn(Cases()), CaseName);

// The job-wait check's answers through the window: the user goes on (the
// chip reset "ex" is sent, the wait is settled) or cancels (the job is
// stopped as by the stop button: deleted with the window's reason, the wait
// left set).
TEST_F(DetailCartridgeWaitTest, TheAnswersOfTheWarning)
{
    const struct
    {
        const char* name;
        int button;
        bool goesOn;
    } cases[] = {
        {"the user goes on", IDC_ZUNAWARN_OK, true},
        {"the user cancels", IDCANCEL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPrinter(Inner::Warning);
        PrinterSim().ClearLog();
        CUserString nation(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
        nation.Set(L"45");
        ASSERT_TRUE(ProgressSim().SetScenario(JobScenario(kJob, "info 7 203 dword 1\n")));
        CDetail window;
        const DialogRun run = RunWindow(L"StatusWindow-chipwait", window, IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe) {
            ASSERT_TRUE(probe.WaitFor(
                [&] { return window.CurrentStatus() && window.CurrentStatus()->GetRealStatusNo() != 1000; }, 5000));
            DialogRunOptions options;
            options.timeoutMs = 8000;
            bool warned = false;
            const DialogRun warning = RunDialog(
                L"StatusWindow-chipwait-warning",
                [&] {
                    SendMessageW(probe.Window(), WM_USERADDJOB, 1, kJob);
                    const DWORD start = GetTickCount();
                    while (!warned && GetTickCount() - start < 8000)
                        PumpMessages(20);
                    return static_cast<INT_PTR>(0);
                },
                [&](CWindowProbe& dialog) {
                    EXPECT_TRUE(dialog.Click(c.button));
                    warned = true;
                },
                options);
            EXPECT_TRUE(warning.found);
            if (c.goesOn) {
                EXPECT_TRUE(probe.WaitFor([&] { return ProgressSim().StateOf(203, kInterfaceJob) == 1; }, 5000))
                    << "the wait is settled";
                EXPECT_TRUE(probe.WaitFor(
                    [&] {
                        for (const QbSimCall& call : PrinterSim().Calls("QBSend"))
                            if (call.Arg("data").find("6578") != std::string::npos)
                                return true;
                        return false;
                    },
                    5000))
                    << "the chip reset \"ex\" is sent";
                EXPECT_EQ(0u, ProgressSim().StateOf(202, kInterfaceJob)) << "the job goes on";
            } else {
                EXPECT_TRUE(probe.WaitFor([&] { return ProgressSim().StateOf(202, kInterfaceJob) == 0x10000u; }, 5000))
                    << "the job is deleted with the window's reason";
                EXPECT_NE(1u, ProgressSim().StateOf(203, kInterfaceJob)) << "the wait stays";
            }
            EXPECT_FALSE(window.IsEnding());
            SendMessageW(probe.Window(), WM_ENDSESSION, TRUE, 0);
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }
}

} // namespace
