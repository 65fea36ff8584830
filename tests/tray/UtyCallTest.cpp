// The maintenance utility calls of the tray menu, as processes in a Wine
// virtual desktop with the stand-in utility library: which function each id
// calls and with what, a second click while a call runs, the per-printer
// semaphore seen by another process, and the program's end, which waits for
// a running call without hanging when the utility sends to its windows.
#include "MainFrame.h"
#include "NamedObject.h"
#include "SimControls.h"
#include "TargetEntry.h"
#include "TrayTestKit.h"
#include "UtyCall.h"
#include <gtest/gtest.h>
#include <string>

namespace {

const wchar_t kDesktop[] = L"IkwTrayUtyCall";
// Host options for both tray processes a test starts, the running one and the one that removes it;
// CTrayProcess adds /record to them.
const wchar_t kHost[] = L"/divisor=20";
// The UTILITY value is the library's file name for the variant "UtyCall", the same name the
// relative-path case of the first test expects in its log line.
const std::string kModelLines = "TrayIconEnable=1\r\nTrayIconSelected=0\r\nUTILITY=IKWTUtyCallU.DLL\r\n";
// Each call that runs on a worker writes this line once at its end, so counting it tells how many
// calls have finished.
const char kCallEnded[] = "Exit CUtyCall::UtyCallMain";

class UtyCallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_driver = BeginTraySuite(kDesktop, L"UtyCall", kModelLines, &error);
        ASSERT_NE(nullptr, s_driver) << error;
        // Utility items: the library by full path with each id; 925 names a
        // full path where no library is, 928 names it by its bare file name
        // (taken from the install folder), 929 by a relative path (refused).
        const std::string library = s_driver->FileName("U.DLL");
        std::string lines;
        // Pairs of menu id and /U argument: 923 gets /U11, which the first test expects to call
        // UtAutoCleanHeadW, and 924 gets /U5, which calls nothing.
        const int items[][2] = {{920, 1}, {921, 2}, {922, 3}, {923, 11}, {924, 5}};
        // For {920, 1} and library IKWTUtyCallU.DLL the line reads
        // REGENTER=MNU,"920",DRIVERDIR+"\IKWTUtyCallU.DLL /U1" with CR LF.
        for (const auto& item : items)
            lines += "REGENTER=MNU,\"" + std::to_string(item[0]) + "\",DRIVERDIR+\"\\" + library + " /U" +
                     std::to_string(item[1]) + "\"\r\n";
        lines += "REGENTER=MNU,\"925\",DRIVERDIR+\"\\gone\\" + library + " /U2\"\r\n";
        lines += "REGENTER=MNU,\"928\",\"" + library + " /U2\"\r\n";
        lines += "REGENTER=MNU,\"929\",\"sub\\" + library + " /U2\"\r\n";
        // An empty runner writes no "T_SRUN" line; the MNU lines go into the [Install] section.
        ASSERT_TRUE(s_driver->SetInstallLines("", lines)) << s_driver->Error();
    }
    static void TearDownTestSuite() { EndTraySuite(s_driver); }
    void SetUp() override
    {
        ASSERT_TRUE(UtilitySim().StartScenario(""));
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The printer is named after the test, so each test has its own printer, semaphore and
        // target entry. The name is widened char by char, which is enough for ASCII test names.
        m_printer = s_driver->Fixture().InstallPrinter(std::wstring(test.begin(), test.end()));
        ASSERT_FALSE(m_printer.empty()) << s_driver->Fixture().Error();
        m_model = s_driver->Fixture().ModelId();
    }
    void TearDown() override
    {
        // Clearing the scenario lets a call still held by a failed test return.
        UtilitySim().SetScenario("");
        // An empty path means there is no entry to delete; otherwise the entry is removed with its
        // subkeys.
        const std::wstring entry = TargetEntryPath(m_printer);
        if (!entry.empty())
            DeleteTargetKeyTree(entry.c_str());
    }

    CTrayProcess Start() const
    {
        // /P names the printer and /M the model; the remove process uses the same line plus /R.
        return CTrayProcess(kDesktop, kHost, L"/P \"" + m_printer + L"\" /M \"" + m_model + L"\"");
    }
    bool Running(const CTrayProcess& tray) const
    {
        // Both checks are needed before posting: the icon's add record, then a live window for the
        // printer in the shared map. Each waits up to kTrayWait.
        return tray.WaitForRecord("notify add 1") && WaitForTrayWindow(m_printer);
    }
    bool Post(UINT message, WPARAM wParam = 0) const
    {
        // The window is looked up again on each post; null in the map makes Post return false.
        const HWND window = TrayWindowOf(m_printer);
        // Posting rather than sending keeps the test from blocking while the tray waits on a held
        // utility call.
        return window && PostMessageW(window, message, wParam, 0);
    }
    void Remove(const CTrayProcess& running) const
    {
        // The second process gets the same printer and model; both it and the running tray are
        // expected to end.
        CTrayProcess remove(kDesktop, kHost, L"/P \"" + m_printer + L"\" /M \"" + m_model + L"\" /R");
        EXPECT_TRUE(remove.WaitForExit());
        EXPECT_TRUE(running.WaitForExit());
    }
    // The per-printer semaphore as another process opens it.
    HANDLE OpenSemaphoreOfPrinter() const
    {
        // With an initial and maximum count of 1 this opens the tray's semaphore when it exists,
        // ignoring the counts. Otherwise it creates a free one under the same name.
        return CreateSemaphoreW(nullptr, 1, 1, MakeObjectName(kUtyCallSemaphorePrefix, m_printer.c_str()));
    }

    static CTrayDriver* s_driver;
    std::wstring m_printer;
    std::wstring m_model;
};

CTrayDriver* UtyCallTest::s_driver = nullptr;

TEST_F(UtyCallTest, EachIdCallsItsFunctionWithThePrinterAndEmptyTexts)
{
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    struct Case
    {
        const char* name;
        int command;
        const char* function; // null: nothing is called
        const char* log;      // the tray's log line around the call
        bool worker;          // the call ran on a worker to its end
    };
    const Case cases[] = {
        {"nozzle check", 920, "UtPrintNozzleTestPatternW", "Enter pfPrintNozzleW", true},
        {"head cleaning", 921, "UtCleanHeadW", "Enter pfCleaningW", true},
        {"head alignment", 922, "UtAlignGapW", "Enter pfAlignGapW", true},
        {"automatic head cleaning", 923, "UtAutoCleanHeadW", "Enter pfAutoCleanHeadW", true},
        {"id 5: loaded and freed, nothing called", 924, nullptr, "default", true},
        {"no library where the value says", 925, nullptr, "Error LoadLibrary", false},
        {"bare file name: from the install folder", 928, "UtCleanHeadW", "Enter pfCleaningW", true},
        {"relative path: refused", 929, nullptr, "Not a full path : sub\\IKWTUtyCallU.DLL", false},
    };
    // The end line adds up over the loop, so each worker case waits for its running total: after
    // nozzle check and head cleaning it waits for 2.
    int ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UtilitySim().ClearLog();
        // Earlier cases may have written the same line (921 and 928 both log "Enter pfCleaningW"),
        // so the wait is for one more than now.
        const int logged = tray.CountAppLog(c.log);
        // The menu id goes in wParam, as a menu choice sends it.
        ASSERT_TRUE(Post(WM_COMMAND, c.command));
        ASSERT_TRUE(tray.WaitForAppLog(c.log, logged + 1));
        if (c.worker) {
            ASSERT_TRUE(tray.WaitForAppLog(kCallEnded, ++ended));
        }
        // Given back on every way out: another process can take it.
        const HANDLE semaphore = OpenSemaphoreOfPrinter();
        ASSERT_NE(nullptr, semaphore);
        // With a maximum of 1 this succeeds only once the tray has released its count; the release
        // below puts it back for the next case.
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(semaphore, kTrayWait)) << "given back";
        ReleaseSemaphore(semaphore, 1, nullptr);
        CloseHandle(semaphore);
        if (!c.function) {
            // Case 924 loads and frees the library yet leaves this log empty, as the cases with no
            // library or a refused path do.
            EXPECT_TRUE(UtilitySim().ReadLog().empty());
            continue;
        }
        const std::vector<QbSimCall> calls = UtilitySim().Calls(c.function);
        // Exactly one call, since the log was cleared before the click.
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(Narrow(m_printer), calls[0].Arg("printer"));
        EXPECT_EQ("", calls[0].Arg("text1"));
        EXPECT_EQ("", calls[0].Arg("text2"));
        EXPECT_EQ("", calls[0].Arg("text3"));
        EXPECT_EQ(s_driver->FileName("U.DLL"), calls[0].Arg("lib"));
    }
    Remove(tray);
}

// The model data file that names the utility library is found as the frame
// finds it: the driver's "Profile" when that file is there, else the value of
// the model under the Profile key.
TEST(UtyCallMenuTest, TheModelDataFileAsTheFrameFindsIt)
{
    // A separate fixture, variant "UtyMenu", with no tray process: IsUtyCallMenu is called
    // directly in this process.
    CDriverFixture fixture(L"UtyMenu");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    ASSERT_TRUE(fixture.WriteModelData("[@MODEL_ID@]\r\nUTILITY=IKWTUtyMenuU.DLL\r\n"));
    // The Driver key gets InstallPath and ModelID, and the Profile key gets a value named by the
    // model that points at the model file; only the driver's "Profile" line varies by case.
    const std::string head = "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Install]\r\n"
                             "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\r\n"
                             "REGPATH=PRF,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Profile\"\r\n"
                             "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\n"
                             "REGENTER=DRV,\"ModelID\",\"@MODEL_ID@\"\r\n"
                             "REGENTER=PRF,\"@MODEL_ID@\",DRIVERDIR+\"\\@MODEL_FILE@\"\r\n";
    struct Case
    {
        const char* name;
        std::string profileLine;
    };
    const Case cases[] = {
        {"the driver's Profile", "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\@MODEL_FILE@\"\r\n"},
        {"no Profile: the Profile key", ""},
        {"a Profile whose file is not there: the Profile key",
         "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\IKWTUtyMenuGone.INI\"\r\n"},
    };
    // This matches the model data's UTILITY by full path and /U2, so IsUtyCallMenu returns 1 for
    // it and 0 for a path in another folder.
    const std::wstring value = fixture.DriverDir() + L"\\IKWTUtyMenuU.DLL /U2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the install script before the two checks.
        ASSERT_TRUE(fixture.WriteInstallScript(head + c.profileLine)) << fixture.Error();
        EXPECT_EQ(1,
                  CUtyCall::IsUtyCallMenu(fixture.DriverName().c_str(), L"", fixture.ModelId().c_str(), value.c_str()));
        EXPECT_EQ(0, CUtyCall::IsUtyCallMenu(fixture.DriverName().c_str(), L"", fixture.ModelId().c_str(),
                                             L"C:\\Other\\OTHER.DLL /U2"));
    }
}

TEST_F(UtyCallTest, SecondClickWhileOneRunsDoesNothing)
{
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    // The held UtCleanHeadW does not return until the scenario changes.
    ASSERT_TRUE(UtilitySim().SetScenario("hold UtCleanHeadW\n"));
    ASSERT_TRUE(Post(WM_COMMAND, 921));
    ASSERT_TRUE(UtilitySim().WaitForHold("UtCleanHeadW", kTrayWait));
    ASSERT_TRUE(Post(WM_COMMAND, 921));
    ASSERT_TRUE(Post(WM_COMMAND, 920));
    // Three start lines, one per click: the clicks on 921 and 920 reached the start function but
    // called nothing.
    ASSERT_TRUE(tray.WaitForAppLog("CUtyCall::StartUtyCall", 3));
    // The checks of the timers stand still meanwhile.
    EXPECT_TRUE(tray.WaitForAppLog("return utility executing", 2));
    // Clearing the scenario lets the held call return.
    ASSERT_TRUE(UtilitySim().SetScenario(""));
    ASSERT_TRUE(tray.WaitForAppLog(kCallEnded));
    EXPECT_EQ(1u, UtilitySim().Calls("UtCleanHeadW").size());
    EXPECT_EQ(0u, UtilitySim().Calls("UtPrintNozzleTestPatternW").size());
    EXPECT_EQ(1, tray.CountAppLog(kCallEnded));
    Remove(tray);
}

TEST_F(UtyCallTest, SemaphoreIsSharedWithOtherProcesses)
{
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    {
        SCOPED_TRACE("a call of another process holds it: the click does nothing");
        const HANDLE semaphore = OpenSemaphoreOfPrinter();
        ASSERT_NE(nullptr, semaphore);
        // A zero wait takes the only count, so the tray's click finds the semaphore taken.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
        ASSERT_TRUE(Post(WM_COMMAND, 921));
        ASSERT_TRUE(tray.WaitForAppLog("CUtyCall::StartUtyCall"));
        // The timers see the other process's call too.
        EXPECT_TRUE(tray.WaitForAppLog("return utility executing"));
        ReleaseSemaphore(semaphore, 1, nullptr);
        CloseHandle(semaphore);
        EXPECT_EQ(0, tray.CountAppLog("CUtyCall::UtyCallMain"));
        EXPECT_TRUE(UtilitySim().ReadLog().empty());
    }
    {
        SCOPED_TRACE("the tray's call holds it: another process sees it taken");
        ASSERT_TRUE(UtilitySim().SetScenario("hold UtCleanHeadW\n"));
        ASSERT_TRUE(Post(WM_COMMAND, 921));
        ASSERT_TRUE(UtilitySim().WaitForHold("UtCleanHeadW", kTrayWait));
        const HANDLE semaphore = OpenSemaphoreOfPrinter();
        ASSERT_NE(nullptr, semaphore);
        // WAIT_TIMEOUT at once: the tray's held call has the only count.
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(semaphore, 0));
        ASSERT_TRUE(UtilitySim().SetScenario(""));
        ASSERT_TRUE(tray.WaitForAppLog(kCallEnded));
        // The count comes back after the end line; the wait allows for it to arrive later.
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(semaphore, kTrayWait)) << "given back";
        ReleaseSemaphore(semaphore, 1, nullptr);
        CloseHandle(semaphore);
    }
    Remove(tray);
}

TEST_F(UtyCallTest, ProgramEndsOnlyWhenTheUtilityReturnsEvenIfItSendsToTheProgram)
{
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    // The held call also sends to the program's windows, so the program's end has to answer the
    // utility.
    ASSERT_TRUE(UtilitySim().SetScenario("hold UtCleanHeadW\nsend UtCleanHeadW\n"));
    ASSERT_TRUE(Post(WM_COMMAND, 921));
    ASSERT_TRUE(UtilitySim().WaitForHold("UtCleanHeadW", kTrayWait));
    // A posted WM_CLOSE starts the program's end while the call is still held.
    ASSERT_TRUE(Post(WM_CLOSE));
    ASSERT_TRUE(tray.WaitForAppLog("WM_DESTROY"));
    // After a second the process must still run: the end waits for the held call.
    EXPECT_FALSE(tray.WaitForExit(1000)) << "ended in the middle of the maintenance function";
    // The icon is not removed while the call runs.
    EXPECT_EQ(0, tray.CountRecords("notify delete"));
    // The call goes on: it sends to the program's windows, which the
    // program's end must answer, then returns.
    ASSERT_TRUE(UtilitySim().SetScenario("send UtCleanHeadW\n"));
    // An end that stopped answering messages would leave the utility's send and the end waiting
    // for each other, and this wait would time out.
    ASSERT_TRUE(tray.WaitForExit()) << "the end and the utility wait for each other";
    EXPECT_EQ(0u, tray.ExitCode());
    const std::vector<QbSimCall> sent = UtilitySim().Calls("Sent");
    ASSERT_EQ(1u, sent.size());
    EXPECT_GE(sent[0].Result(), 1) << "the program's window was reached";
    EXPECT_EQ(1u, UtilitySim().Calls("UtCleanHeadW").size());
    // One removal of icon 1, after the call has returned.
    EXPECT_EQ(1, tray.CountRecords("notify delete 1")) << "then the tear-down";
}

} // namespace
