// The tray program's start-up: the Run value clean-up in this process, and
// whole tray processes started from a command line or an argument file, a
// remove request, a printer without an icon, the driver's files missing at
// log-on, an unreachable spooler, a start without model ID, a port-only start,
// the real program, and the real program started exactly as the monitor
// library's registration writes its starts, each in a Wine virtual desktop
// with the real shared map and registry.
#include "CmdLineParams.h"
#include "MainFrame.h"
#include "Registration.h"
#include "TargetEntry.h"
#include "TrayHostRecord.h"
#include "TrayIconApp.h"
#include "TrayTestKit.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// The desktop every tray process of these tests is started in; Start, CTrayProcess::CommandLine
// and CTrayProcess::Program all pass it.
const wchar_t kDesktop[] = L"IkwTrayStart";
// Host arguments each Start uses unless a test passes its own; the spooler test appends /openerror
// to them.
const wchar_t kHost[] = L"/divisor=20";
// Model lines for the suite's driver; StartsFromTheCommandLine expects TrayIconEnable and
// TrayIconSelected to be 1 in a freshly created entry, which is what these lines hold.
const char kModelLines[] = "TrayIconEnable=1\r\nTrayIconSelected=1\r\nITEMNUM=1\r\nITEM001=1\r\n";

std::string Text(const std::wstring& text)
{
    return Narrow(text);
}

// A Run value's data as the monitor library writes it at registration.
std::wstring RunData(const std::wstring& argFile)
{
    // For argFile C:\t\T_S1.tmp this gives the program path, then /FU "C:\t\T_S1.tmp", then /EF
    // "HKCU". With /EF "HKCU" the program keeps the argument file after reading it, as
    // StartsFromAnArgumentFile shows.
    return L"C:\\Program Files\\Torva\\IKWICON.EXE /FU \"" + argFile + L"\" /EF \"HKCU\"";
}

// GetRunCommandArgFile returns the quoted text after a /F or /FU switch that lies outside the
// quoted program path. It returns empty when there is no such switch, when the closing quote is
// missing, and for empty or null data.
TEST(TrayRunValue, ArgumentFileOfTheValue)
{
    struct Case
    {
        const char* name;
        const wchar_t* data;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"written at registration", L"C:\\prog\\IKWICON.EXE /FU \"C:\\t\\T_S1.tmp\" /EF \"HKCU\"", L"C:\\t\\T_S1.tmp"},
        {"quoted program", L"\"C:\\Program Files\\IKWICON.EXE\" /FU \"C:\\t\\T_S2.tmp\"", L"C:\\t\\T_S2.tmp"},
        {"quoted program holding /F", L"\"C:\\a/Fx\\IKWICON.EXE\" /FU \"C:\\t\\T_S3.tmp\"", L"C:\\t\\T_S3.tmp"},
        {"plain /F", L"IKWICON.EXE /F \"x.tmp\"", L"x.tmp"},
        {"no /F", L"IKWICON.EXE /P \"x\"", L""},
        {"one quote", L"IKWICON.EXE /FU \"x", L""},
        {"empty", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), std::wstring(GetRunCommandArgFile(c.data))) << c.name;
    // A null pointer must give an empty result rather than fault.
    EXPECT_TRUE(GetRunCommandArgFile(nullptr).IsEmpty());
}

// DelOldIconRegFile reads the named Run value and deletes the argument file it points at. It does
// so only for a file made the way MakeArgFile makes them; the Run value itself is never removed.
TEST(TrayRunValue, OnlyOwnArgumentFilesAreDeleted)
{
    const std::wstring value = L"TrayIconAppTest old file";
    const std::wstring own = MakeArgFile(L"/P \"x\"\n");
    ASSERT_FALSE(own.empty());
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring other = std::wstring(folder) + L"TrayIconAppTest other.tmp";
    HANDLE file = CreateFileW(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);

    // The value points at a file of another name, which must survive the call.
    SetRunValue(value, RunData(other));
    CTrayIconApp::DelOldIconRegFile(kRunKeyPath, value.c_str());
    EXPECT_TRUE(FileExists(other)) << "not a file of this system";
    SetRunValue(value, RunData(own));
    CTrayIconApp::DelOldIconRegFile(kRunKeyPath, value.c_str());
    EXPECT_FALSE(FileExists(own));
    EXPECT_TRUE(RunValueExists(value)) << "the value stays";
    // A value that does not exist must be passed over without harm.
    CTrayIconApp::DelOldIconRegFile(kRunKeyPath, L"TrayIconAppTest no such value");

    DeleteRunValue(value);
    DeleteFileW(other.c_str());
}

// DeleteStartupReg removes the Run value named after the printer, and any Run value whose argument
// file has the given file name. The file name is a bare name, so T_S7A7A.tmp matches the data
// holding C:\t\T_S7A7A.tmp.
TEST(TrayRunValue, StartupValueOfThePrinterOrOfTheArgumentFile)
{
    const std::wstring printer = L"TrayIconAppTest printer", other = L"TrayIconAppTest other";
    const std::wstring file = L"T_S7A7A.tmp";
    SetRunValue(printer, RunData(L"C:\\t\\T_S1234.tmp"));
    SetRunValue(other, RunData(L"C:\\t\\" + file));

    // With both arguments empty, nothing is matched and both values stay.
    CTrayIconApp::DeleteStartupReg(L"", L"");
    EXPECT_TRUE(RunValueExists(printer) && RunValueExists(other)) << "nothing names a value";
    CTrayIconApp::DeleteStartupReg(L"", L"T_S0000.tmp");
    EXPECT_TRUE(RunValueExists(printer) && RunValueExists(other)) << "no value holds that file";
    CTrayIconApp::DeleteStartupReg(L"", file.c_str());
    EXPECT_FALSE(RunValueExists(other)) << "the value holding the file";
    EXPECT_TRUE(RunValueExists(printer));
    // The printer's value is found by its name even though its file, T_S1234.tmp, differs from the
    // one passed.
    CTrayIconApp::DeleteStartupReg(printer.c_str(), file.c_str());
    EXPECT_FALSE(RunValueExists(printer)) << "the printer's value";
}

// A single driver and installed tray program are shared by the whole suite. Each test gets its own
// printer, named after the test, and TearDown removes what the test left behind so the next test
// starts without an entry or Run value.
class TrayIconAppTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // A null driver fails every test of the suite, with the reason in error.
        s_driver = BeginTraySuite(kDesktop, L"TrayApp", kModelLines, &error);
        ASSERT_NE(nullptr, s_driver) << error;
        // The program the registration code names and starts.
        s_program = s_driver->InstallTrayProgram();
        ASSERT_FALSE(s_program.empty()) << s_driver->Error();
    }
    static void TearDownTestSuite() { EndTraySuite(s_driver); }
    void SetUp() override
    {
        // What the tray programs leave in the map stays readable after they end.
        ASSERT_TRUE(m_map.IsHeld());
        // Test names are ASCII, so widening byte by byte gives the printer name unchanged.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_printer = s_driver->Fixture().InstallPrinter(std::wstring(test.begin(), test.end()));
        ASSERT_FALSE(m_printer.empty()) << s_driver->Fixture().Error();
        m_model = s_driver->Fixture().ModelId();
    }
    void TearDown() override
    {
        // Drops the open error that UnreachableSpoolerAtStartRemovesNothing sets, so that hosts
        // started later open printers normally.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kTrayHostKey, L"TrayIconAppTest");
        DeleteRunValue(m_printer);
        // The target entry goes too, because StartsFromTheCommandLine requires that no entry
        // exists before its start.
        const std::wstring entry = TargetEntryPath(m_printer);
        if (!entry.empty())
            DeleteTargetKeyTree(entry.c_str());
    }

    // For printer P and model M this yields /P "P" /M "M", the names shared by a start and its
    // remove request.
    std::wstring Names() const { return L"/P \"" + m_printer + L"\" /M \"" + m_model + L"\""; }
    // The tray process runs in the suite's desktop, with the host arguments given or kHost by
    // default.
    CTrayProcess Start(const std::wstring& commandLine, const std::wstring& host = kHost) const
    {
        return CTrayProcess(kDesktop, host, commandLine);
    }
    // Closes the running tray program of the printer through a remove request.
    void Remove(const CTrayProcess& running) const
    {
        // A second instance with the same names and /R must end by itself and make the running one
        // close.
        CTrayProcess remove = Start(Names() + L" /R");
        EXPECT_TRUE(remove.WaitForExit());
        EXPECT_TRUE(running.WaitForExit()) << "the running one got WM_CLOSE";
        // Exactly one icon delete, with icon ID 1, is expected from the closed instance.
        EXPECT_EQ(1, running.CountRecords("notify delete 1"));
        EXPECT_EQ(nullptr, TrayWindowOf(m_printer)) << "the map slot is free";
    }

    // Ends the tray program serving the name (a printer, or a port with
    // port true) by a remove request, and waits until its process is gone.
    void EndTrayOf(const std::wstring& name, bool port = false) const
    {
        HWND window = nullptr;
        ASSERT_TRUE(WaitForTrayWindow(name, &window));
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        // The handle is opened before the remove request so the wait below can still see the exit
        // if the process ends quickly.
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        ASSERT_NE(nullptr, process);
        // A port is named by /O together with the driver (/D) and model (/M); a printer is named
        // by /P and /M.
        const std::wstring names = port ? L"/O \"" + name + L"\" /D \"" + Driver() + L"\" /M \"" + m_model + L"\""
                                        : L"/P \"" + name + L"\" /M \"" + m_model + L"\"";
        CTrayProcess remove = Start(names + L" /R");
        EXPECT_TRUE(remove.WaitForExit());
        // Waits at most kTrayWait for the process to end.
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, kTrayWait));
        CloseHandle(process);
        EXPECT_EQ(nullptr, TrayWindowOf(name)) << "the map slot is free";
    }
    static std::wstring Driver() { return s_driver->Fixture().DriverName(); }

    static CTrayDriver* s_driver;
    static std::wstring s_program;
    CMapHold m_map;
    std::wstring m_printer;
    std::wstring m_model;
};

CTrayDriver* TrayIconAppTest::s_driver = nullptr;
std::wstring TrayIconAppTest::s_program;

TEST_F(TrayIconAppTest, StartsFromTheCommandLine)
{
    // No entry exists yet, so the values read after the start come from an entry the program
    // created.
    ASSERT_TRUE(TargetEntryPath(m_printer).empty());
    CTrayProcess tray = Start(Names());
    // The icon number follows TrayIconSelected, here 1; PortOnlyInstance sets 2 and expects icon
    // 2. The tip is the printer name.
    ASSERT_TRUE(tray.WaitForRecord("notify add 1 icon 1 tip " + Text(m_printer)));
    EXPECT_TRUE(WaitForTrayWindow(m_printer));
    EXPECT_EQ(1u, EntryValue(m_printer, L"TrayIconEnable")) << "a new entry with the model's defaults";
    EXPECT_EQ(1u, EntryValue(m_printer, L"TrayIconSelected"));
    // No message box may appear on a normal start.
    EXPECT_EQ(0, tray.CountRecords("message"));
    Remove(tray);
    // After the remove request, the program ends with exit code 0.
    EXPECT_EQ(0u, tray.ExitCode());
}

TEST_F(TrayIconAppTest, StartsFromAnArgumentFile)
{
    struct Case
    {
        const char* name;
        const wchar_t* origin;
        bool kept;
    };
    const Case cases[] = {
        {"read, then deleted", L"", false},
        {"kept for the next log-on", L" /EF \"HKCU\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdLineParams writer;
        // WriteArgFile returns 1 when it has written the file.
        ASSERT_EQ(1, writer.WriteArgFile(m_printer.c_str(), L"", m_model.c_str()));
        const std::wstring path = std::wstring(writer.m_szTempPath) + writer.m_szArgFileName;
        // Only the file name follows /FU; the file actually checked is the writer's temp folder
        // plus that name.
        CTrayProcess tray = Start(L"/FU \"" + std::wstring(writer.m_szArgFileName) + L"\"" + c.origin);
        ASSERT_TRUE(tray.WaitForRecord("notify add 1 icon 1"));
        // Without /EF the program deletes the file after reading it; with /EF "HKCU" the file
        // stays.
        EXPECT_EQ(c.kept, FileExists(path));
        Remove(tray);
        // Removes the file the second case keeps, and is harmless after the first.
        DeleteFileW(path.c_str());
    }
}

TEST_F(TrayIconAppTest, RemoveRequestWithoutRunningInstanceEndsQuietly)
{
    // A Run value is present so the test can show that a remove request alone leaves it in place.
    SetRunValue(m_printer, RunData(L"C:\\t\\T_S1.tmp"));
    CTrayProcess remove = Start(Names() + L" /R");
    ASSERT_TRUE(remove.WaitForExit());
    EXPECT_EQ(0u, remove.ExitCode());
    // No icon is added or deleted, since no instance was running.
    EXPECT_EQ(0, remove.CountRecords("notify"));
    EXPECT_EQ(nullptr, TrayWindowOf(m_printer)) << "the slot was taken and given back";
    EXPECT_TRUE(RunValueExists(m_printer));
    // The log shows that the request was read as a remove.
    EXPECT_EQ(1, remove.CountAppLog("cmdInfo.m_fRemove : 1"));
}

// Started at log-on from the Run value for a printer that gets no icon: the
// Run value, its argument file and the icon switch go.
TEST_F(TrayIconAppTest, PrinterWithoutIconLosesItsStartUpEntry)
{
    struct Case
    {
        const char* name;
        // A monitor switch of 1 is the case named "monitoring switched off"; the loop sets it back
        // to 0 at its end.
        DWORD monitorSwitch;
        DWORD iconEnable;
    };
    const Case cases[] = {
        {"monitoring switched off", 1, 1},
        {"icon disabled", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR entry[MAX_PATH];
        // FindOrCreateTargetEntry returns 0 on success.
        ASSERT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_model.c_str(), nullptr, entry, nullptr));
        ASSERT_TRUE(SetEntryValue(m_printer, L"TrayIconEnable", c.iconEnable));
        ASSERT_TRUE(SetMonitorSwitch(m_printer, c.monitorSwitch));
        const std::wstring file = MakeArgFile(L"/P \"" + m_printer + L"\"\n/M \"" + m_model + L"\"\n");
        SetRunValue(m_printer, RunData(file));

        CTrayProcess tray = Start(L"/FU \"" + file + L"\" /EF \"HKCU\"");
        ASSERT_TRUE(tray.WaitForExit());
        EXPECT_EQ(0, tray.CountRecords("notify"));
        EXPECT_FALSE(RunValueExists(m_printer));
        EXPECT_FALSE(FileExists(file));
        // In both cases the program itself turns the icon switch off.
        EXPECT_EQ(0u, EntryValue(m_printer, L"TrayIconEnable"));
        EXPECT_FALSE(TargetEntryPath(m_printer).empty()) << "the printer is there: its settings stay";
        EXPECT_EQ(0, tray.CountRecords("message"));
        // Resets the switch so the next case and TearDown start with monitoring on.
        ASSERT_TRUE(SetMonitorSwitch(m_printer, 0));
        DeleteFileW(file.c_str());
    }
}

// The driver's files that cannot be found at log-on (a driver update in
// progress) end that start only: the printer keeps its Run value, argument
// file and icon switch for the next log-on. Only a missing resource library
// is told to the user.
TEST_F(TrayIconAppTest, DriverFilesMissingAtLogOnRemoveNothing)
{
    const std::wstring modelFile = s_driver->Fixture().ModelFilePath();
    const std::wstring moved = modelFile + L".away";
    struct Case
    {
        const char* name;
        // take breaks one of the driver's files before the start, and giveBack restores it; each
        // returns false on failure.
        std::function<bool()> take;
        std::function<bool()> giveBack;
        // The number of "Could not find specified file." messages expected: 1 for the resource
        // library and 0 for the model data file.
        int messages;
    };
    const Case cases[] = {
        {"the resource library",
         [] {
             // The language section names a library the driver did not install.
             return s_driver->Fixture().WriteModelData(
                 "[Language]\r\nENU=09,01\r\nJPN=11,01\r\n[ENU]\r\nResDll=IKWTTrayAppNONE.DLL\r\n"
                 "[JPN]\r\nResDll=IKWTTrayAppNONE.DLL\r\n"
                 "[@MODEL_ID@]\r\nPrnDll=IKWTTrayAppM.DLL\r\nTrayIconEnable=1\r\n");
         },
         [] { return s_driver->SetModelLines(kModelLines); }, 1},
        {"the model data file", [&] { return MoveFileW(modelFile.c_str(), moved.c_str()) != FALSE; },
         [&] { return MoveFileW(moved.c_str(), modelFile.c_str()) != FALSE; }, 0},
    };
    WCHAR entry[MAX_PATH];
    // The entry is made once, because every case expects its icon switch to stay at 1.
    ASSERT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_model.c_str(), nullptr, entry, nullptr));
    ASSERT_TRUE(SetEntryValue(m_printer, L"TrayIconEnable", 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring file = MakeArgFile(L"/P \"" + m_printer + L"\"\n/M \"" + m_model + L"\"\n");
        SetRunValue(m_printer, RunData(file));
        ASSERT_TRUE(c.take());
        CTrayProcess tray = Start(L"/FU \"" + file + L"\" /EF \"HKCU\"");
        // giveBack runs before the exit is asserted, so the driver is restored even when the wait
        // fails.
        const bool ended = tray.WaitForExit();
        ASSERT_TRUE(c.giveBack());
        ASSERT_TRUE(ended);
        EXPECT_EQ(c.messages, tray.CountRecords("message Could not find specified file."));
        EXPECT_EQ(0, tray.CountRecords("notify"));
        EXPECT_TRUE(RunValueExists(m_printer));
        EXPECT_TRUE(FileExists(file));
        EXPECT_EQ(1u, EntryValue(m_printer, L"TrayIconEnable"));
        DeleteFileW(file.c_str());
    }
}

TEST_F(TrayIconAppTest, UnreachableSpoolerAtStartRemovesNothing)
{
    WCHAR entry[MAX_PATH];
    ASSERT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_model.c_str(), nullptr, entry, nullptr));
    const std::wstring file = MakeArgFile(L"/P \"" + m_printer + L"\"\n/D \"" + s_driver->Fixture().DriverName() +
                                          L"\"\n/O \"FILE:\"\n/M \"" + m_model + L"\"\n");
    SetRunValue(m_printer, RunData(file));
    // The host is made to fail opening printers with this error, as if the spooler could not be
    // reached.
    const DWORD error = RPC_S_SERVER_UNAVAILABLE;
    // The value name matches the /openerror argument below, and TearDown deletes it afterwards.
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_CURRENT_USER, kTrayHostKey, L"TrayIconAppTest", REG_DWORD, &error, sizeof(error)));

    CTrayProcess tray =
        Start(L"/FU \"" + file + L"\" /EF \"HKCU\"", std::wstring(kHost) + L" /openerror=TrayIconAppTest");
    ASSERT_TRUE(tray.WaitForExit());
    // The program logs the failure once and then ends, with its Run value, argument file and icon
    // switch all kept.
    EXPECT_EQ(1, tray.CountAppLog("Printer cannot be opened now."));
    EXPECT_EQ(0, tray.CountRecords("notify"));
    EXPECT_TRUE(RunValueExists(m_printer));
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(1u, EntryValue(m_printer, L"TrayIconEnable"));
    DeleteFileW(file.c_str());
}

TEST_F(TrayIconAppTest, DriverWithoutModelIdEndsBeforeLoggingTheOptions)
{
    // This driver is separate from the suite's and exists only in this test.
    CDriverFixture noModel(L"TrayAppNoModel");
    ASSERT_TRUE(noModel.Install()) << noModel.Error();
    // The install script names no model.
    const char script[] = "[Install]\r\n"
                          "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\r\n"
                          "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\n";
    ASSERT_TRUE(noModel.WriteInstallScript(script)) << noModel.Error();
    const std::wstring printer = noModel.InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << noModel.Error();

    const std::wstring commandLine = L"/P \"" + printer + L"\"";
    CTrayProcess tray = Start(commandLine);
    ASSERT_TRUE(tray.WaitForExit());
    // The log stops right after the command line: no options are logged and no start-up runs.
    const std::vector<std::string> expected = {"***** LOG START ******", "CTrayIconApp::InitInstance",
                                               "CmdLine : " + Text(commandLine), "***** LOG END ******"};
    EXPECT_EQ(expected, tray.AppLog());
}

TEST_F(TrayIconAppTest, PortOnlyInstance)
{
    const std::wstring port = L"IKWTRAYAPPPORT:";
    WCHAR entry[MAX_PATH];
    // The argument true makes the entry, and below the values and path, belong to a port rather
    // than a printer.
    ASSERT_EQ(0, CreateTargetEntry(port.c_str(), true, entry));
    ASSERT_TRUE(SetEntryValue(port, L"TrayIconEnable", 1, true));
    ASSERT_TRUE(SetEntryValue(port, L"TrayIconSelected", 2, true));
    const std::wstring names =
        L"/O \"" + port + L"\" /D \"" + s_driver->Fixture().DriverName() + L"\" /M \"" + m_model + L"\"";

    CTrayProcess tray = Start(names);
    ASSERT_TRUE(tray.WaitForRecord("notify add 1 icon 2 tip " + Text(port)));
    ASSERT_TRUE(WaitForTrayWindow(port));
    // No printer to look for: a click never takes it for a printer gone.
    ASSERT_TRUE(ClickIcon(port, WM_LBUTTONDBLCLK));
    ASSERT_TRUE(tray.WaitForAppLog("CMainFrame::OnPrinterStatus"));
    EXPECT_TRUE(tray.IsRunning());
    EXPECT_FALSE(TargetEntryPath(port, true).empty());

    // With neither /O nor /P, the program ends before CMainFrame::StartUp.
    CTrayProcess withoutPort = Start(L"/D \"" + s_driver->Fixture().DriverName() + L"\" /M \"" + m_model + L"\"");
    ASSERT_TRUE(withoutPort.WaitForExit());
    EXPECT_EQ(0, withoutPort.CountAppLog("CMainFrame::StartUp")) << "no printer and no port";

    CTrayProcess remove = Start(names + L" /R");
    EXPECT_TRUE(remove.WaitForExit());
    EXPECT_TRUE(tray.WaitForExit());
    // The remove request ends the program but keeps the port's entry, which is then deleted here.
    EXPECT_FALSE(TargetEntryPath(port, true).empty()) << "the port's settings stay";
    DeleteTargetKeyTree(TargetEntryPath(port, true).c_str());
}

// A printer known only by its port: the Run value that the registration
// writes, run as the shell runs it at log-on, and the start that the
// registration makes itself, each start the real program for the port.
TEST_F(TrayIconAppTest, APortOnlyPrinterStartsAsTheRegistrationWritesIt)
{
    const std::wstring port = L"IKWTRAYAPPREG:";
    WCHAR entry[MAX_PATH];
    ASSERT_EQ(0, CreateTargetEntry(port.c_str(), true, entry));
    ASSERT_TRUE(SetEntryValue(port, L"TrayIconEnable", 1, true));
    {
        SCOPED_TRACE("the Run value at log-on");
        // RegStartupEntry with 1 writes the port's Run value and returns 1; with 0, at the end of
        // this block, it removes it.
        ASSERT_EQ(1, RegStartupEntry(1, L"", Driver().c_str(), port.c_str(), m_model.c_str()));
        const std::wstring command = RunValue(port);
        // The command must start with the quoted path of the installed program followed by /FU.
        ASSERT_EQ(0u, command.find(L"\"" + s_program + L"\" /FU \"")) << Text(command);
        // Runs the Run value's whole command line, as it is stored.
        CTrayProcess tray = CTrayProcess::CommandLine(kDesktop, command);
        ASSERT_TRUE(tray.IsStarted());
        EXPECT_TRUE(WaitForTrayWindow(port)) << "the program found the port's driver";
        EndTrayOf(port, true);
        EXPECT_TRUE(tray.WaitForExit());
        EXPECT_EQ(1, tray.CountAppLog("MainFrame.StartUp() : Result : 1"));
        ASSERT_EQ(1, RegStartupEntry(0, L"", Driver().c_str(), port.c_str(), m_model.c_str()));
        EXPECT_FALSE(RunValueExists(port));
    }
    {
        SCOPED_TRACE("the start after the settings");
        // StartTrayIconExe returns 1 once it has started the program for the port.
        ASSERT_EQ(1, StartTrayIconExe(1, L"", Driver().c_str(), port.c_str(), m_model.c_str()));
        EXPECT_TRUE(WaitForTrayWindow(port)) << "the program found the port's driver";
        EndTrayOf(port, true);
    }
    DeleteTargetKeyTree(TargetEntryPath(port, true).c_str());
}

// The icon installation's Run value and start for a printer, as written.
TEST_F(TrayIconAppTest, TheIconInstallationStartsAsWritten)
{
    WCHAR entry[MAX_PATH];
    ASSERT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_model.c_str(), nullptr, entry, nullptr));
    {
        SCOPED_TRACE("the Run value at log-on");
        ASSERT_TRUE(IconRegStartupEntry(m_printer.c_str(), Driver().c_str(), L"FILE:", m_model.c_str()));
        const std::wstring command = RunValue(m_printer);
        ASSERT_EQ(0u, command.find(L"\"" + s_program + L"\" /FU \"")) << Text(command);
        CTrayProcess tray = CTrayProcess::CommandLine(kDesktop, command);
        ASSERT_TRUE(tray.IsStarted());
        EXPECT_TRUE(WaitForTrayWindow(m_printer));
        EndTrayOf(m_printer);
        EXPECT_TRUE(tray.WaitForExit());
        EXPECT_EQ(1, tray.CountAppLog("MainFrame.StartUp() : Result : 1"));
        // The argument file named in the Run value is deleted here, since TearDown removes only
        // the value.
        DeleteFileW(GetRunCommandArgFile(command.c_str()));
    }
    {
        SCOPED_TRACE("the installation's start");
        // ExecuteIcon returns 1 when it has started the program for the printer.
        ASSERT_EQ(1, ExecuteIcon(m_printer.c_str(), Driver().c_str(), m_model.c_str(), 1));
        EXPECT_TRUE(WaitForTrayWindow(m_printer));
        EndTrayOf(m_printer);
    }
}

TEST_F(TrayIconAppTest, TheRealProgram)
{
    // The real program, not the test host, runs here, so its window class, title and visibility
    // can be checked.
    const std::wstring program = CDriverFixture::ProgramDir() + L"\\ikwtray64.exe";
    CTrayProcess tray = CTrayProcess::Program(kDesktop, program, Names());
    ASSERT_TRUE(tray.IsStarted());
    HWND window = nullptr;
    ASSERT_TRUE(WaitForTrayWindow(m_printer, &window));
    WCHAR className[64] = L"", title[64] = L"";
    GetClassNameW(window, className, ARRAYSIZE(className));
    GetWindowTextW(window, title, ARRAYSIZE(title));
    EXPECT_STREQ(L"TrayIconWClass", className);
    EXPECT_STREQ(L"IKW3 TrayIcon", title);
    // The window exists for the map and messages but is never shown.
    EXPECT_FALSE(IsWindowVisible(window));
    CTrayProcess remove = CTrayProcess::Program(kDesktop, program, Names() + L" /R");
    EXPECT_TRUE(remove.WaitForExit());
    EXPECT_TRUE(tray.WaitForExit());
    // The real program also ends with exit code 0 after a remove request.
    EXPECT_EQ(0u, tray.ExitCode());
}

} // namespace
