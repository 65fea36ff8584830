// The exports of ikwmon: every name of ikwmon.def resolves in the real
// library, and the complete exports behave as their callers rely on (the
// shell call that opens the queue window is replaced in this process).
#include "MonitorExports.h"
#include "DriverSuite.h"
#include "DriverRegMode.h"
#include "MonitorGlobals.h"
#include "QbSimStore.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "DriverFiles.h"
#include "TargetEntry.h"
#include "TraceCapture.h"
#include "TraceScope.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Picks the library by pointer width. A 64-bit build loads ikwmon64.dll and a 32-bit one
// ikwmon32.dll, both from the folder CDriverFixture::ProgramDir gives.
std::wstring LibraryPath()
{
    return CDriverFixture::ProgramDir() + (sizeof(void*) == 8 ? L"\\ikwmon64.dll" : L"\\ikwmon32.dll");
}

// The export names of ikwmon.def.
std::vector<std::string> DefExports()
{
    // The path is fixed at build time from IKW_SOURCE_DIR. A file that does not open yields no
    // lines, so the list comes back empty, and the first test asserts against that.
    std::ifstream def(IKW_SOURCE_DIR "/monitor/exports/ikwmon.def");
    std::vector<std::string> names;
    std::string line;
    bool inExports = false;
    while (std::getline(def, line)) {
        // Blank lines, and lines whose first non-blank character is ';', are skipped before any
        // word is taken.
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == ';')
            continue;
        // The word ends at a blank, carriage return or '='. For the line "  PrGetStatus @5" the
        // start is 2 and the word is "PrGetStatus". If none of these follows, find_first_of gives
        // npos and substr takes the rest of the line.
        std::string word = line.substr(start, line.find_first_of(" \t\r=", start) - start);
        // Only lines after the EXPORTS keyword count; every word before it is dropped.
        if (word == "EXPORTS") {
            inExports = true;
            continue;
        }
        if (inExports)
            names.push_back(word);
    }
    return names;
}

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    // GetProcAddress returns a FARPROC. Passing through a plain function pointer type lets
    // reinterpret_cast convert it to the export's own signature. A name that does not resolve
    // gives a null pointer, which the callers check before any call.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

TEST(MonitorExportsLibrary, EveryExportResolvesByItsUndecoratedName)
{
    // The library is loaded by its full path, so it is the program folder's copy that is checked.
    // GetLastError in the message tells why a load failed.
    const HMODULE library = LoadLibraryW(LibraryPath().c_str());
    ASSERT_NE(nullptr, library) << Narrow(LibraryPath()) << " error " << GetLastError();
    const std::vector<std::string> names = DefExports();
    // An empty list would let the loop pass with nothing checked, so the definition file must have
    // yielded names.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_NE(nullptr, GetProcAddress(library, name.c_str())) << name;
    FreeLibrary(library);
}

TEST(MonitorExportsLibrary, TheDefinitionFileListsEveryExportOfTheLibraryOnce)
{
    // The library's exports, in no particular order. Both lists are sorted before the compare, so
    // order is free. A name that is missing, extra or listed twice makes the vectors differ.
    const std::vector<std::string> expected = {"PrSetRegDefaultValue",
                                               "PrReleaseRegistry",
                                               "PrMonitoringStart",
                                               "PrGetChannel",
                                               "PrCheckModelID",
                                               "PrGetStatus",
                                               "PrMonitoringEnd",
                                               "PrGetTimerValue",
                                               "PrStartPreference",
                                               "PrStartView",
                                               "PrDocumentProperties",
                                               "PrIconInstall",
                                               "PrSorvinPopUp",
                                               "PrGetGoTorvaUrl",
                                               "PrPackagePopUp",
                                               "PrEntryIconDlg",
                                               "PrSorvSameDrvs",
                                               "PrGetPrinterStatus",
                                               "PrGetPrinterStatus2",
                                               "PrReleasePrinterStatus",
                                               "PrCheckGenuineCartridgeA",
                                               "PrCheckGenuineCartridgeW",
                                               "PrDisplaySpoolJob"};
    std::vector<std::string> listed = DefExports();
    std::vector<std::string> sorted = expected;
    std::sort(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, listed);
}

TEST(MonitorExportsLibrary, ReleasingStatusBuffersAndRefusingAnEmptyPrinterName)
{
    const HMODULE library = LoadLibraryW(LibraryPath().c_str());
    ASSERT_NE(nullptr, library);
    auto release = Bind<PFN_PrReleasePrinterStatus>(library, "PrReleasePrinterStatus");
    auto display = Bind<PFN_PrDisplaySpoolJob>(library, "PrDisplaySpoolJob");
    ASSERT_NE(nullptr, release);
    ASSERT_NE(nullptr, display);
    // A fixed global block is handed back, then a null pointer. The release returns nothing, so
    // these calls only have to come back.
    release(GlobalAlloc(GMEM_FIXED, 64));
    release(nullptr);
    // Only the empty name: the shell call itself ends the process under Wine.
    EXPECT_EQ(-1, display(L"", nullptr));
    // A null name is refused with -1 like the empty one.
    EXPECT_EQ(-1, display(nullptr, nullptr));
    FreeLibrary(library);
}

// The DLL's trace lines of this process that contain the text.
size_t TraceLinesOfThisProcess(const std::wstring& text)
{
    // IKW4.LOG is read as UTF-16. A file of fewer than two bytes has nothing past its byte-order
    // mark and counts as no lines.
    std::string bytes;
    if (!CQbSimStore::ReadFileBytes(std::wstring(GetLogFilePath(L"IKW4.LOG")), bytes) || bytes.size() < 2)
        return 0;
    // The first two bytes, the byte-order mark, are skipped, and the rest is read as wchar_t
    // pairs. An odd trailing byte is dropped by the division.
    const std::wstring all(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    wchar_t pid[16];
    // Lines of this process start with its id in at least four upper-case hex digits and a
    // semicolon: process 0x1A2C gives "1A2C;". Lines that other processes write to the same log
    // are not counted.
    wsprintfW(pid, L"%04X;", GetCurrentProcessId());
    size_t count = 0, pos = 0;
    while (pos < all.size()) {
        // A last line without a newline ends at the end of the text. Each line counts at most
        // once, however often the text appears in it.
        size_t end = all.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = all.size();
        const std::wstring line = all.substr(pos, end - pos);
        if (line.compare(0, lstrlenW(pid), pid) == 0 && line.find(text) != std::wstring::npos)
            ++count;
        pos = end + 1;
    }
    return count;
}

void SetTraceSwitch(bool on)
{
    HKEY key = nullptr;
    // The key is made if it is missing. "On" is the DWORD value log set to 1; "off" removes the
    // value rather than setting it to 0.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3", 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, &key, nullptr));
    const DWORD value = 1;
    if (on)
        RegSetValueExW(key, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    else
        RegDeleteValueW(key, L"log");
    RegCloseKey(key);
}

TEST(MonitorExportsLibrary, TheTraceSwitchIsReadOnceWhenTheLibraryLoads)
{
    // Static storage rather than a GlobalAlloc block, so the release fails and, with tracing on,
    // writes "Error : Buffer Free".
    static int notABlock[4];
    const std::wstring line = L"Error : Buffer Free";
    // Made here when missing, so that it can be removed again afterwards.
    const std::wstring file(GetLogFilePath(L"IKW4.LOG"));
    const std::wstring folder = file.substr(0, file.find_last_of(L'\\'));
    const std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
    // CreateDirectoryW fails on an existing folder. Each flag is therefore true only where this
    // code made the folder, and only those folders are removed at the end.
    const bool madeParent = CreateDirectoryW(parent.c_str(), nullptr) != FALSE;
    const bool madeFolder = CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
    // In the first round the switch is on at load and off afterwards; in the second it is off at
    // load and on afterwards. The count grows by one only in the first round, so what counts is
    // the switch as it stood at load.
    for (bool onAtLoad : {true, false}) {
        SetTraceSwitch(onAtLoad);
        const HMODULE library = LoadLibraryW(LibraryPath().c_str());
        ASSERT_NE(nullptr, library);
        // Switched the other way after the load: the library keeps what it read.
        SetTraceSwitch(!onAtLoad);
        auto release = Bind<PFN_PrReleasePrinterStatus>(library, "PrReleasePrinterStatus");
        // Lines are counted before and after the call, because earlier runs leave matching lines
        // in the same log.
        const size_t before = TraceLinesOfThisProcess(line);
        release(notABlock);
        EXPECT_EQ(before + (onAtLoad ? 1 : 0), TraceLinesOfThisProcess(line)) << "switch at load " << onAtLoad;
        FreeLibrary(library);
    }
    SetTraceSwitch(false);
    if (madeFolder) {
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    if (madeParent)
        RemoveDirectoryW(parent.c_str());
}

// A monitoring run that does not start says why in the trace log, which
// makes its own folder when it is missing.
TEST(MonitorExportsLibrary, AMonitoringStartThatEndsEarlySaysWhy)
{
    const std::wstring file(GetLogFilePath(L"IKW4.LOG"));
    const std::wstring folder = file.substr(0, file.find_last_of(L'\\'));
    const std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
    // Checked before the load. Only when the folder was missing are the log, its folder and the
    // parent folder removed afterwards.
    const bool hadFolder = GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    SetTraceSwitch(true);
    const HMODULE library = LoadLibraryW(LibraryPath().c_str());
    // The switch is cleared right after the load. The trace lines checked below still appear,
    // because the library keeps the setting it read at load.
    SetTraceSwitch(false);
    ASSERT_NE(nullptr, library);
    auto start = Bind<PFN_PrMonitoringStart>(library, "PrMonitoringStart");
    ASSERT_NE(nullptr, start);
    // Both cases give the same printer, port and model. Only the driver differs: empty, or a name
    // with no registry-access library installed.
    const struct
    {
        const char* name;
        LPCWSTR driver;
        const wchar_t* reason;
    } cases[] = {
        {"a name missing", L"", L"ERROR : printer, driver, port or model ID missing"},
        {"a driver whose registry-access library is not there", L"IKWT Exp no such driver",
         L"ERROR : the driver's registry-access library cannot be loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t reasons = TraceLinesOfThisProcess(c.reason);
        const size_t refusals = TraceLinesOfThisProcess(L"Error : SetPrinterInformation() : -1");
        const size_t disabled = TraceLinesOfThisProcess(L"Error : the communication library is not enabled");
        // In each case the start returns 1. The trace gains the case's own reason, plus one
        // refusal line for SetPrinterInformation and one line saying the communication library is
        // not enabled.
        EXPECT_EQ(1, start(nullptr, L"IKWT Exp printer", c.driver, L"FILE:", L"IKWTEST", nullptr, nullptr, nullptr));
        EXPECT_EQ(reasons + 1, TraceLinesOfThisProcess(c.reason));
        EXPECT_EQ(refusals + 1, TraceLinesOfThisProcess(L"Error : SetPrinterInformation() : -1"));
        EXPECT_EQ(disabled + 1, TraceLinesOfThisProcess(L"Error : the communication library is not enabled"));
    }
    FreeLibrary(library);
    if (!hadFolder) {
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
        RemoveDirectoryW(parent.c_str());
    }
}

// Records the latest call of the fake shell function. It is global because the fake has the shell
// call's signature and no context argument. answer is what the fake returns, TRUE unless a case
// sets it.
struct ShellCall
{
    int calls = 0;
    HWND owner = nullptr;
    UINT action = 0;
    std::wstring printer;
    bool parameterNull = false;
    BOOL modal = FALSE;
    bool regModeOn = false;
    BOOL answer = TRUE;
};
ShellCall g_shell;

BOOL WINAPI FakeInvokePrinterCommand(HWND owner, UINT action, LPCWSTR printer, LPCWSTR parameter, BOOL modal)
{
    ++g_shell.calls;
    g_shell.owner = owner;
    g_shell.action = action;
    g_shell.printer = printer ? printer : L"(null)";
    g_shell.parameterNull = parameter == nullptr;
    g_shell.modal = modal;
    // The mode is read during the call itself, so a case can check whether the export had it on
    // around the shell call.
    g_shell.regModeOn = IsDriverRegModeOn();
    // On a FALSE answer the fake also sets a last error, as a failing shell call would.
    if (!g_shell.answer)
        SetLastError(ERROR_INVALID_PRINTER_NAME);
    return g_shell.answer;
}

struct PrDisplaySpoolJobTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"ExpSpool"; }
};

class PrDisplaySpoolJobTest : public CDriverSuite<PrDisplaySpoolJobTestTag>
{
protected:
    void SetUp() override
    {
        CDriverSuite::SetUp();
        // The fake goes into the call table after the base setup, so it stands in for the shell
        // call for the whole test; TearDown restores the table.
        SystemCalls().pfnSHInvokePrinterCommandW = FakeInvokePrinterCommand;
    }
    void TearDown() override { RestoreSystemCalls(); }
};

// One case: emptyName means printer is passed exactly as given, even null. result is the export's
// return, shellCalls is 0 or 1, and regModeDuringCall is the mode expected inside the shell call.
struct SpoolCase
{
    const char* name;
    const wchar_t* printer; // null: the fixture's printer
    bool emptyName;
    BOOL shellAnswer;
    int result;
    int shellCalls;
    bool regModeDuringCall;
};

// 300 characters. The case using it expects -1 and no shell call.
const std::wstring kTooLongName(300, L'n');

TEST_F(PrDisplaySpoolJobTest, OpensTheQueueWindowInPrinterRegistryModeAndReportsFailures)
{
    const SpoolCase cases[] = {
        {"name longer than the system takes", kTooLongName.c_str(), true, TRUE, -1, 0, false},
        {"queue window opened", nullptr, false, TRUE, 0, 1, true},
        {"shell call fails", nullptr, false, FALSE, 1, 1, true},
        {"empty name", L"", true, TRUE, -1, 0, false},
        {"no name", nullptr, true, TRUE, -1, 0, false},
        {"printer without registry-access library", L"No such printer", false, TRUE, 0, 1, false},
    };
    // An arbitrary handle value. The fake only records it, so no real window is needed.
    const HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
    // The printer information of another export may hold the mode on.
    const bool modeBefore = IsDriverRegModeOn();
    for (const SpoolCase& c : cases) {
        // Reset for each case, so the counts and values of an earlier case do not carry over.
        g_shell = ShellCall();
        g_shell.answer = c.shellAnswer;
        // "queue window opened" has emptyName false and a null printer, so the fixture's s_printer
        // is passed. "no name" has emptyName true, so null is passed as it is.
        const wchar_t* printer = c.emptyName ? c.printer : (c.printer ? c.printer : s_printer.c_str());
        EXPECT_EQ(c.result, PrDisplaySpoolJob(printer, owner)) << c.name;
        EXPECT_EQ(c.shellCalls, g_shell.calls) << c.name;
        EXPECT_EQ(modeBefore, IsDriverRegModeOn()) << c.name << ": the mode is switched off again";
        if (c.shellCalls == 0)
            continue;
        EXPECT_EQ(owner, g_shell.owner) << c.name;
        EXPECT_EQ(static_cast<UINT>(PRINTACTION_OPEN), g_shell.action) << c.name;
        EXPECT_EQ(std::wstring(printer), g_shell.printer) << c.name;
        EXPECT_TRUE(g_shell.parameterNull) << c.name;
        EXPECT_EQ(TRUE, g_shell.modal) << c.name;
        // If the mode was already on before the loop, the shell call sees it on whatever the case.
        EXPECT_EQ(c.regModeDuringCall || modeBefore, g_shell.regModeOn) << c.name;
    }
}

TEST_F(PrDisplaySpoolJobTest, AnEnableOfAnotherCallerOutlivesTheExport)
{
    const bool modeBefore = IsDriverRegModeOn();
    // The mode is enabled here, outside the export. The export's own switching on a printer
    // without a registry-access library must not turn it off.
    ASSERT_EQ(1, EnableDriverRegModule(kDriverRegByPrinter, s_printer.c_str()));
    EXPECT_EQ(0, PrDisplaySpoolJob(L"No such printer", nullptr));
    EXPECT_TRUE(IsDriverRegModeOn());
    // Only this caller's disable brings the mode back to the state before.
    DisableDriverRegModule();
    EXPECT_EQ(modeBefore, IsDriverRegModeOn());
}

// result is PrReleaseRegistry's return; prnInfo is the expected value of
// g_BaseInfo.IsEnablePrnInfo afterwards.
struct RegistryCase
{
    const char* name;
    bool printer, driver, port, model; // given, else empty
    int result;
    int prnInfo;
};

TEST_F(PrDisplaySpoolJobTest, PrReleaseRegistryRefreshesThePrinterInformation)
{
    // Every case gives the driver. An empty printer, port or model gives 1 with IsEnablePrnInfo
    // -1; all four names give 0 and 0.
    const RegistryCase cases[] = {
        {"all names", true, true, true, true, 0, 0},
        {"no port", true, true, false, true, 1, -1},
        {"no printer", false, true, true, true, 1, -1},
        {"no model ID", true, true, true, false, 1, -1},
    };
    for (const RegistryCase& c : cases) {
        const std::wstring printer = c.printer ? s_printer : L"";
        const std::wstring driver = c.driver ? s_fixture->DriverName() : L"";
        const std::wstring model = c.model ? s_fixture->ModelId() : L"";
        EXPECT_EQ(c.result, PrReleaseRegistry(printer.c_str(), driver.c_str(), c.port ? L"FILE:" : L"", model.c_str()))
            << c.name;
        // No resource library in this driver's folder: the names are set, no more.
        EXPECT_EQ(c.prnInfo, g_BaseInfo.IsEnablePrnInfo) << c.name;
        // The stored names are checked only on success: the printer name, the model file path as
        // the fixture gives it, and a non-empty current-user key.
        if (c.result == 0) {
            EXPECT_EQ(s_printer, std::wstring(g_BaseInfo.PrinterName)) << c.name;
            EXPECT_EQ(s_fixture->ModelFilePath(), std::wstring(g_BaseInfo.DatFileName)) << c.name;
            EXPECT_FALSE(g_BaseInfo.CurrentUserKey.IsEmpty()) << c.name;
        }
    }
    // The printer's per-user entry is removed, if one exists, so later tests begin without it.
    WCHAR key[kPathChars];
    if (FindTargetEntry(s_printer.c_str(), false, key, kPathChars) == 0)
        DeleteTargetKeyTree(key);
}

TEST(PrReleasePrinterStatus, FreesGlobalBlocksAndTracesAFailure)
{
    // The capture begins before the calls, so the lines checked below come from these calls.
    CTraceCapture trace(L"ikwexports");
    PrReleasePrinterStatus(GlobalAlloc(GMEM_FIXED, 16));
    PrReleasePrinterStatus(nullptr);
    // A real block and a null pointer both release without a trace line; only the static array
    // yields exactly one.
    EXPECT_TRUE(trace.LinesWith(L"Error : Buffer Free").empty());
    static int notABlock[4];
    PrReleasePrinterStatus(notABlock);
    EXPECT_EQ(1u, trace.LinesWith(L"Error : Buffer Free").size());
}

// ---------------------------------------------------------------- polling in this process

struct PollingInProcessTag
{
    static const wchar_t* Variant() { return L"ExpPoll"; }
};

// The registry refuses values of this name.
const wchar_t* g_refusedValue = nullptr;

// Stands in for RegSetValueExW. Only the value named by g_refusedValue gets ERROR_ACCESS_DENIED;
// every other write goes through to the real call.
LONG WINAPI RefuseOneValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (name && g_refusedValue && lstrcmpW(name, g_refusedValue) == 0)
        return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
}

class PollingInProcess : public CQbDriverSuite<PollingInProcessTag>
{
protected:
    void TearDown() override
    {
        RestoreSystemCalls();
        // Cleared together with the restored call table, so no later test has "Status" refused.
        g_refusedValue = nullptr;
        CQbDriverSuite::TearDown();
    }
};

// A reply that the registry did not take is not announced as fresh: the
// state stays what it was, and the poll still reports the status.
TEST_F(PollingInProcess, AReplyThatIsNotStoredIsNotMarkedFresh)
{
    const std::wstring printer = s_driver->Printer();
    // The simulated printer answers on channel 4 with one status reply; the scenario text is in
    // the simulator's own format.
    ASSERT_TRUE(PrinterSim().SetScenario("printer \"" + Narrow(printer) +
                                         "\"\nchannel 4 0x0004\n"
                                         "status 4 \"@BDC ST2\\r\\n\" 0300 010104\n"));
    CDriverFixture& f = s_driver->Fixture();
    ASSERT_EQ(0, PrMonitoringStart(nullptr, printer.c_str(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(),
                                   nullptr, nullptr, nullptr));
    // The status is marked as taken before polling, so a change to fresh can be seen.
    WriteComStatus(printer.c_str(), L"FILE:", kComStatusTaken);
    DWORD channel = 0;
    ASSERT_EQ(0, PrGetChannel(&channel));
    // From here on, the poll's write of the "Status" value fails.
    SystemCalls().pfnRegSetValueExW = RefuseOneValue;
    g_refusedValue = L"Status";
    int popUp = 0, sound = 0, printing = 0, real = 0, simple = 0;
    // The poll still returns 1 with real set: it reports the status it read even though that
    // status could not be stored.
    EXPECT_EQ(1, PrGetStatus(0, &popUp, &sound, &printing, &real, &simple));
    EXPECT_EQ(1, real);
    // The mark stays kComStatusTaken, because nothing was stored that could be fresh.
    EXPECT_EQ(static_cast<DWORD>(kComStatusTaken), GetComStatus(printer.c_str(), L"FILE:"));

    g_refusedValue = nullptr;
    // With writes allowed again, the next poll stores the reply and marks it fresh.
    EXPECT_EQ(1, PrGetStatus(0, &popUp, &sound, &printing, &real, &simple));
    EXPECT_EQ(static_cast<DWORD>(kComStatusFresh), GetComStatus(printer.c_str(), L"FILE:"));
    EXPECT_EQ(0, PrMonitoringEnd());
    WCHAR key[kPathChars];
    if (FindTargetEntry(printer.c_str(), false, key, kPathChars) == 0)
        DeleteTargetKeyTree(key);
}

} // namespace
