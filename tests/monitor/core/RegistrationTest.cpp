// Registration of printers for monitoring, against printers of the simulated
// driver in the test prefix's spooler and registry. The tray program is a
// copy of the recording program, so each start is checked by the command
// line and argument file it received. Argument files go to a temporary folder
// of the test's own, so every file left behind is seen.
#include "Registration.h"
#include "DriverFiles.h"
#include "ExportHostClient.h"
#include "RecorderDriver.h"
#include "RegistryKey.h"
#include "StartupEntry.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t kPort[] = L"FILE:";

// The UTF-16 content of a file; empty when it cannot be read.
std::wstring ReadText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"<unreadable>";
    std::wstring text(GetFileSize(file, nullptr) / 2, L'\0');
    DWORD done = 0;
    if (!text.empty())
        ReadFile(file, &text[0], static_cast<DWORD>(text.size() * 2), &done, nullptr);
    CloseHandle(file);
    return text;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

// Two printers of one driver; the tray program is the recorder.
struct RegistrationDriver
{
    static std::wstring Variant() { return L"Reg"; }
    static RecorderDriverOptions Options()
    {
        RecorderDriverOptions options;
        options.printers = {L"A", L"B"};
        return options;
    }
};

class RegistrationTest : public CRecorderDriverSuite<RegistrationDriver>
{
protected:
    void SetUp() override
    {
        CRecorderDriverSuite::SetUp();
        SystemCalls().waitDivisor = 1000;
        RemoveEntries();
    }
    void TearDown() override
    {
        for (const std::wstring& name : {PrinterA(), PrinterB(), std::wstring(kOnlyPort)})
            DeleteRun(name);
        RemoveEntries();
        CRecorderDriverSuite::TearDown();
    }
    static void RemoveEntries()
    {
        WCHAR path[kPathChars];
        for (const std::wstring& name : {PrinterA(), PrinterB()}) {
            while (FindTargetEntry(name.c_str(), false, path, kPathChars) == 0)
                ASSERT_EQ(0, DeleteTargetKeyTree(path));
        }
    }

    static const std::wstring& PrinterA() { return Printer(0); }
    static const std::wstring& PrinterB() { return Printer(1); }
    static std::wstring Tray() { return s_driver->TrayProgram(); }
    std::vector<std::wstring> TempFiles() const { return m_temp->Files(); }

    static constexpr const wchar_t* kOnlyPort = L"IKWT Reg port only";
};

// ---- Starting the tray program -------------------------------------------

TEST_F(RegistrationTest, TrayStartsWithAnArgumentFile)
{
    for (DWORD enabled : {1u, 0u}) {
        SCOPED_TRACE(enabled ? "icon enabled" : "icon disabled");
        s_driver->ClearLogs();
        ASSERT_EQ(1, StartTrayIconExe(enabled, PrinterA().c_str(), Driver(), kPort, Model()));
        const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
        ASSERT_EQ(1u, records.size());
        const RecorderRecord& r = records[0];
        // The bare name: the tray program looks for it in the temporary folder.
        ASSERT_EQ(std::wstring::npos, r.argFile.find(L'\\')) << Narrow(r.argFile);
        EXPECT_EQ(0u, r.argFile.find(L"T_S")) << Narrow(r.argFile);
        EXPECT_EQ(L"\"" + Tray() + L"\" /FU \"" + r.argFile + L"\"", r.command);
        EXPECT_EQ(m_temp->Path() + r.argFile, r.argPath);
        EXPECT_EQ(L"/P \"" + PrinterA() + L"\"\n/D \"" + Driver() + L"\"\n/O \"FILE:\"\n/M \"" + Model() + L"\"\n" +
                      (enabled ? L"" : L"/R\n"),
                  r.argText);
        // Left for the tray program, which deletes it after reading.
        EXPECT_EQ(std::vector<std::wstring>{r.argFile}, TempFiles());
        DeleteFileW(r.argPath.c_str());
    }
}

TEST_F(RegistrationTest, TrayStartsWithTheNamesWhenNoArgumentFileCanBeWritten)
{
    m_temp->MakeUnwritable(true);
    const std::wstring names = Counted(L"P", PrinterA()) + L" " + Counted(L"D", Driver()) + L" " +
                               Counted(L"O", kPort) + L" /M \"" + Model() + L"\"";
    // Enabled ends in one blank; disabled in two blanks and /R.
    const struct
    {
        DWORD enabled;
        std::wstring tail;
    } cases[] = {{1, L" "}, {0, L"  /R"}};
    for (const auto& c : cases) {
        s_driver->ClearLogs();
        ASSERT_EQ(1, StartTrayIconExe(c.enabled, PrinterA().c_str(), Driver(), kPort, Model()));
        const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(L"\"" + Tray() + L"\" " + names + c.tail, records[0].command);
        EXPECT_EQ(L"", records[0].argFile);
    }
    // A command over 520 characters is not started.
    s_driver->ClearLogs();
    const std::wstring longPort(480, L'X');
    EXPECT_EQ(0, StartTrayIconExe(1, PrinterA().c_str(), Driver(), longPort.c_str(), Model()));
    m_temp->MakeUnwritable(false);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RegistrationTest, FailedTrayStartLeavesNoArgumentFile)
{
    SystemCalls().pfnCreateProcessW = RefuseCreateProcess;
    EXPECT_EQ(0, StartTrayIconExe(1, PrinterA().c_str(), Driver(), kPort, Model()));
    EXPECT_EQ(0, ExecuteIcon(PrinterA().c_str(), Driver(), Model(), 1));
    EXPECT_TRUE(TempFiles().empty());
    RestoreSystemCalls();
    ASSERT_TRUE(s_driver->RemoveTrayProgram());
    EXPECT_EQ(0, StartTrayIconExe(1, PrinterA().c_str(), Driver(), kPort, Model())) << "no program";
    EXPECT_EQ(0, ExecuteIcon(PrinterA().c_str(), Driver(), Model(), 1)) << "no program";
    EXPECT_TRUE(TempFiles().empty());
    ASSERT_TRUE(s_driver->RestorePrograms());
    EXPECT_TRUE(s_driver->TrayRecords().empty());
}

TEST_F(RegistrationTest, InstallationStartHandsTheOptionsInAFile)
{
    for (DWORD enabled : {1u, 0u}) {
        SCOPED_TRACE(enabled ? "icon enabled" : "icon disabled");
        s_driver->ClearLogs();
        ASSERT_EQ(1, ExecuteIcon(PrinterB().c_str(), Driver(), Model(), enabled));
        const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
        ASSERT_EQ(1u, records.size());
        const RecorderRecord& r = records[0];
        EXPECT_EQ(0u, r.argFile.find(m_temp->Path())) << "the full path";
        EXPECT_EQ(L"\"" + Tray() + L"\" /FU \"" + r.argFile + L"\"", r.command);
        const std::wstring expected = Counted(L"P", PrinterB()) + L"\n" + Counted(L"D", Driver()) + L"\n" +
                                      Counted(L"M", Model()) + L"\n" + (enabled ? L"" : L"/R\n") + L"/I\n" +
                                      std::wstring(1, L'\0');
        EXPECT_EQ(expected, r.argText);
        DeleteFileW(r.argFile.c_str());
    }
}

// ---- Start-up entries -----------------------------------------------------

TEST_F(RegistrationTest, RunValueIsWrittenReplacedAndRemovedWithItsArgumentFile)
{
    const std::wstring name = PrinterA();
    ASSERT_EQ(1, RegStartupEntry(1, name.c_str(), Driver(), kPort, Model()));
    const std::wstring first = ReadRun(name);
    const std::wstring firstFile = std::wstring(GetRunCommandArgFile(first.c_str()));
    ASSERT_EQ(0u, firstFile.find(m_temp->Path())) << Narrow(first);
    EXPECT_EQ(L"\"" + Tray() + L"\" /FU \"" + firstFile + L"\" /EF \"HKCU\"", first);
    EXPECT_EQ(L"/P \"" + name + L"\"\n/D \"" + Driver() + L"\"\n/O \"FILE:\"\n/M \"" + Model() + L"\"\n",
              ReadText(firstFile));

    ASSERT_EQ(1, RegStartupEntry(1, name.c_str(), Driver(), kPort, Model()));
    const std::wstring second = ReadRun(name);
    const std::wstring secondFile = std::wstring(GetRunCommandArgFile(second.c_str()));
    EXPECT_NE(firstFile, secondFile);
    EXPECT_FALSE(FileThere(firstFile)) << "the replaced value's file goes";
    EXPECT_TRUE(FileThere(secondFile));
    EXPECT_EQ(1u, TempFiles().size());

    ASSERT_EQ(1, RegStartupEntry(0, name.c_str(), Driver(), kPort, Model()));
    EXPECT_EQ(L"<none>", ReadRun(name));
    EXPECT_FALSE(FileThere(secondFile));
    EXPECT_EQ(1, RegStartupEntry(0, name.c_str(), Driver(), kPort, Model())) << "nothing to remove";
    EXPECT_TRUE(s_driver->TrayRecords().empty()) << "an entry starts nothing";
}

TEST_F(RegistrationTest, RunValueOfAPortOnlyPrinterIsNamedByThePort)
{
    ASSERT_EQ(1, RegStartupEntry(1, L"", Driver(), kOnlyPort, Model()));
    const std::wstring command = ReadRun(kOnlyPort);
    // The driver too: without a printer name the tray program could not find it.
    EXPECT_EQ(L"/D \"" + std::wstring(Driver()) + L"\"\n/O \"" + std::wstring(kOnlyPort) + L"\"\n/M \"" + Model() +
                  L"\"\n",
              ReadText(std::wstring(GetRunCommandArgFile(command.c_str()))));
    ASSERT_EQ(1, RegStartupEntry(0, nullptr, Driver(), kOnlyPort, Model()));
    EXPECT_EQ(L"<none>", ReadRun(kOnlyPort));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RegistrationTest, RunValueIsNeverReplacedByAnEmptyOne)
{
    const std::wstring name = PrinterA();
    ASSERT_EQ(1, RegStartupEntry(1, name.c_str(), Driver(), kPort, Model()));
    const std::wstring before = ReadRun(name);
    const std::wstring file = std::wstring(GetRunCommandArgFile(before.c_str()));

    m_temp->MakeUnwritable(true);
    EXPECT_EQ(0, RegStartupEntry(1, name.c_str(), Driver(), kPort, Model())) << "no argument file";
    EXPECT_FALSE(IconRegStartupEntry(name.c_str(), Driver(), kPort, Model())) << "no argument file";
    m_temp->MakeUnwritable(false);
    EXPECT_EQ(before, ReadRun(name));

    // Too long for a start-up command.
    const std::wstring longPort(500, L'X');
    EXPECT_EQ(0, RegStartupEntry(1, name.c_str(), Driver(), longPort.c_str(), Model()));
    EXPECT_FALSE(IconRegStartupEntry(name.c_str(), Driver(), longPort.c_str(), Model()));
    EXPECT_EQ(before, ReadRun(name));

    ASSERT_TRUE(s_driver->RemoveTrayProgram());
    EXPECT_EQ(0, RegStartupEntry(1, name.c_str(), Driver(), kPort, Model())) << "no program";
    EXPECT_FALSE(IconRegStartupEntry(name.c_str(), Driver(), kPort, Model())) << "no program";
    ASSERT_TRUE(s_driver->RestorePrograms());

    EXPECT_EQ(before, ReadRun(name));
    EXPECT_TRUE(FileThere(file)) << "the old value's file stays with it";
    EXPECT_EQ(std::vector<std::wstring>{file.substr(m_temp->Path().size())}, TempFiles()) << "no new file left behind";
}

TEST_F(RegistrationTest, IconInstallationEntry)
{
    const std::wstring name = PrinterB();
    // An older value whose program path is quoted: only its file goes.
    const std::wstring oldFile = m_temp->Path() + L"T_S1A2B.tmp";
    ASSERT_TRUE(WriteFileBytes(oldFile, "x"));
    SetRun(name, L"\"" + Tray() + L"\" /FU \"" + oldFile + L"\" /EF \"HKCU\"");
    ASSERT_TRUE(IconRegStartupEntry(name.c_str(), Driver(), kPort, Model()));
    const std::wstring command = ReadRun(name);
    const std::wstring file = std::wstring(GetRunCommandArgFile(command.c_str()));
    EXPECT_EQ(L"\"" + Tray() + L"\" /FU \"" + file + L"\" /EF \"HKCU\"", command);
    EXPECT_EQ(Counted(L"P", name) + L"\n" + Counted(L"D", Driver()) + L"\n" + Counted(L"O", kPort) + L"\n/M \"" +
                  Model() + L"\"" + std::wstring(1, L'\0'),
              ReadText(file));
    EXPECT_FALSE(FileThere(oldFile));
    EXPECT_TRUE(FileThere(Tray())) << "a quoted program path is never taken for the argument file";
}

// ---- Target entries --------------------------------------------------------

// The entry number of a path ending in "\P" + 16 digits; -1 otherwise.
long long EntryNumber(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos || path.size() != slash + 18 || path[slash + 1] != L'P')
        return -1;
    return std::stoll(path.substr(slash + 2));
}

std::wstring EntryPath(long long number)
{
    WCHAR subkey[32];
    swprintf(subkey, 32, L"P%016lld", number);
    return std::wstring(kLocalTargetRoot) + L"\\" + subkey;
}

// The lowest number no entry holds (looked at only: a probe entry made and
// deleted here could take another program's entry with it).
long long LowestFree()
{
    for (long long number = 0; number < 100000; ++number) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, EntryPath(number).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return number;
        RegCloseKey(key);
    }
    return -1;
}

DWORD ReadNumber(const std::wstring& path, LPCWSTR name)
{
    CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), false, KEY_READ);
    return key.GetDword(name, 0xDEADBEEF);
}

std::wstring ReadName(const std::wstring& path)
{
    CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), false, KEY_READ);
    return std::wstring(key.QueryString(L"Name", L"<none>"));
}

int CountEntries(const std::wstring& name)
{
    CRegistryKey root(HKEY_CURRENT_USER, kLocalTargetRoot, false, KEY_READ);
    int count = 0;
    for (DWORD index = 0;; ++index) {
        const CWideString subkey = root.EnumKey(index);
        if (subkey.IsEmpty())
            return count;
        if (CompareStringOrdinal(ReadName(std::wstring(kLocalTargetRoot) + L"\\" + std::wstring(subkey)).c_str(), -1,
                                 name.c_str(), -1, TRUE) == CSTR_EQUAL)
            ++count;
    }
}

// Layouts from the lowest free number n: "A" an entry of printer A, "P" one of
// the printer under test, "-" a hole.
struct EntryLayoutCase
{
    const char* name;
    const char* layout;
    bool otherCase;   // the existing entry's name differs in letter case
    int expectedSlot; // where the printer's entry ends up
};

const EntryLayoutCase kEntryLayouts[] = {
    {"NoEntryTakesTheFirstHole", "A-A", false, 1}, {"NoEntryAfterTheLastEntry", "AA", false, 2},
    {"EntryAboveAHoleIsReused", "A-P", false, 2},  {"EntryBelowIsReused", "PA", false, 0},
    {"EntryInOtherCaseIsReused", "A-P", true, 2},
};

// Other test programs make and remove entries under the same root at the
// same time: a layout is only made of keys this test creates, and a row whose
// numbers another program took or freed meanwhile is laid out again.
constexpr int kLayoutAttempts = 5;

// The row's entries from the lowest free number, which goes to *first; false
// when a number was taken meanwhile.
bool LayOut(const EntryLayoutCase& c, const std::wstring& printer, const std::wstring& other, long long* first)
{
    *first = LowestFree();
    if (*first < 0)
        return false;
    for (size_t i = 0; c.layout[i]; ++i) {
        if (c.layout[i] == '-')
            continue;
        CRegistryKey entry;
        if (!entry.Create(HKEY_CURRENT_USER, EntryPath(*first + static_cast<long long>(i)).c_str(), KEY_ALL_ACCESS))
            return false;
        const std::wstring name = c.layout[i] == 'A' ? other : (c.otherCase ? Upper(printer) : printer);
        if (!entry.SetString(L"Name", name.c_str()) || !entry.SetDword(L"Setting", 5) ||
            !entry.SetDword(L"Timer", 99) || !entry.SetDword(L"TrayIconEnable", 1))
            return false;
    }
    return true;
}

TEST_F(RegistrationTest, MonitoringEntryOfAPrinterIsFoundBeforeOneIsMade)
{
    const std::wstring printer = PrinterB();
    for (const EntryLayoutCase& c : kEntryLayouts) {
        SCOPED_TRACE(c.name);
        long long n = -1, number = -1;
        bool matched = false;
        WCHAR path[kPathChars] = L"left over";
        for (int attempt = 0; attempt < kLayoutAttempts && !matched; ++attempt) {
            RemoveEntries();
            if (!LayOut(c, printer, PrinterA(), &n))
                continue;
            ASSERT_EQ(0, CreateMonitoringReg(printer.c_str(), path));
            number = EntryNumber(path);
            matched = number == n + c.expectedSlot;
        }
        ASSERT_TRUE(matched) << "entry " << number << " for layout at " << n << ": " << Narrow(path);
        EXPECT_EQ(printer, ReadName(path));
        EXPECT_EQ(0u, ReadNumber(path, L"Setting"));
        EXPECT_EQ(10u, ReadNumber(path, L"Timer"));
        EXPECT_EQ(1, CountEntries(printer)) << "one entry per printer";
        if (strchr(c.layout, 'P')) {
            EXPECT_EQ(1u, ReadNumber(path, L"TrayIconEnable")) << "the user's settings stay";
        }
    }
    WCHAR path[kPathChars] = L"left over";
    EXPECT_EQ(-1, CreateMonitoringReg(L"", path));
    EXPECT_STREQ(L"", path);
}

TEST_F(RegistrationTest, LookUpsByNameFollowTheirCaseRules)
{
    WCHAR path[kPathChars];
    ASSERT_EQ(0, CreateTargetEntry(Lower(PrinterA()).c_str(), false, path));
    const std::wstring entry = path;
    WCHAR subkey[kPathChars] = L"left over";
    // The ink-order side's look-up: exact.
    EXPECT_FALSE(GetTargetPrinterKey(PrinterA().c_str(), subkey));
    EXPECT_STREQ(L"", subkey);
    EXPECT_TRUE(GetTargetPrinterKey(Lower(PrinterA()).c_str(), subkey));
    EXPECT_EQ(entry.substr(entry.rfind(L'\\') + 1), std::wstring(subkey));

    // The tray-icon setting: case ignored, and an entry without the value is
    // passed over.
    DWORD icon = 7;
    EXPECT_FALSE(GetTrayIconInfo(PrinterA().c_str(), &icon));
    EXPECT_EQ(7u, icon);
    ASSERT_EQ(0, CreateTargetEntry(Upper(PrinterA()).c_str(), false, path));
    const std::wstring second = path;
    CRegistryKey(HKEY_CURRENT_USER, second.c_str(), false, KEY_ALL_ACCESS).SetDword(L"TrayIconEnable", 0);
    EXPECT_TRUE(GetTrayIconInfo(PrinterA().c_str(), &icon));
    EXPECT_EQ(0u, icon);
    EXPECT_FALSE(GetTrayIconInfo(PrinterB().c_str(), &icon));

    // The monitoring entry: case ignored, the first one found is reused.
    EXPECT_EQ(0, CreateMonitoringReg(PrinterA().c_str(), path));
    EXPECT_EQ(2, CountEntries(PrinterA()));
}

// ---- Icon installation ------------------------------------------------------

class IconInstallationTest : public RegistrationTest
{
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        // Pauses between attempts at the printer list long enough to outlast
        // other test programs adding and deleting printers.
        SystemCalls().waitDivisor = 10;
        // The ordering side's key is there: no waits for it.
        CRegistryKey(HKEY_LOCAL_MACHINE, InkOrderKey().c_str(), true);
        ASSERT_TRUE(s_driver->Fixture().WriteModelData("[@MODEL_ID@]\nTrayIconEnable=1\nTrayIconSelected=2\n"));
    }
    void TearDown() override
    {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        RegistrationTest::TearDown();
    }
    static std::wstring InkOrderKey() { return L"software\\Torva\\" + std::wstring(Driver()) + L" IO_URL"; }
    // The printers the tray program was started for, in the order of the
    // starts; removeTold counts the starts told to remove the icon (/R).
    std::vector<std::wstring> StartedFor(size_t count, size_t* removeTold = nullptr)
    {
        std::vector<std::wstring> printers;
        for (const RecorderRecord& r : s_driver->TrayRecords(count)) {
            const std::vector<std::wstring> lines = SplitLines(r.argText);
            printers.push_back(lines.empty() ? L"" : lines[0]);
            EXPECT_EQ(L"/I", lines.size() >= 3 ? lines[lines.size() - 2] : L"") << Narrow(r.argText);
            if (removeTold && r.argText.find(L"\n/R\n") != std::wstring::npos)
                ++*removeTold;
            DeleteFileW(r.argFile.c_str());
        }
        return printers;
    }
    static std::wstring PrinterLine(const std::wstring& printer) { return Counted(L"P", printer); }
};

TEST_F(IconInstallationTest, EveryPrinterOfTheDriver)
{
    ASSERT_EQ(1, StartCallingIcon(nullptr, Driver(), Model()));
    std::vector<std::wstring> started = StartedFor(2);
    std::sort(started.begin(), started.end());
    EXPECT_EQ((std::vector<std::wstring>{PrinterLine(PrinterA()), PrinterLine(PrinterB())}), started);
    for (const std::wstring& printer : {PrinterA(), PrinterB()}) {
        SCOPED_TRACE(Narrow(printer));
        WCHAR path[kPathChars];
        ASSERT_EQ(0, FindTargetEntry(printer.c_str(), false, path, kPathChars));
        EXPECT_EQ(1u, ReadNumber(path, L"TrayIconEnable")) << "the model's defaults";
        EXPECT_EQ(2u, ReadNumber(path, L"TrayIconSelected"));
        const std::wstring command = ReadRun(printer);
        EXPECT_EQ(0u, command.find(L"\"" + Tray() + L"\" /FU \"")) << Narrow(command);
        EXPECT_EQ(Counted(L"P", printer) + L"\n" + Counted(L"D", Driver()) + L"\n" + Counted(L"O", kPort) + L"\n/M \"" +
                      Model() + L"\"" + std::wstring(1, L'\0'),
                  ReadText(std::wstring(GetRunCommandArgFile(command.c_str()))));
    }
}

// An installation run again (a driver update) fills in only what the entry
// does not hold: the user's icon and sound choices stay.
TEST_F(IconInstallationTest, AnotherInstallationKeepsTheUsersChoices)
{
    ASSERT_TRUE(s_driver->Fixture().WriteModelData(
        "[@MODEL_ID@]\nTrayIconEnable=1\nTrayIconSelected=2\nSoundNotifyEnable=1\nITEMNUM=2\nITEM001=1\nITEM002=1\n"));
    ASSERT_EQ(1, StartCallingIcon(PrinterA().c_str(), Driver(), Model()));
    StartedFor(1);
    WCHAR path[kPathChars];
    ASSERT_EQ(0, FindTargetEntry(PrinterA().c_str(), false, path, kPathChars));
    {
        CRegistryKey entry(HKEY_CURRENT_USER, path, false, KEY_ALL_ACCESS);
        ASSERT_TRUE(entry.SetDword(L"TrayIconEnable", 0));
        ASSERT_TRUE(entry.SetDword(L"SoundNotifyEnable", 0));
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(entry.Handle(), L"TrayIconSelected"));
        CRegistryKey notify(HKEY_CURRENT_USER, (std::wstring(path) + L"\\Notify").c_str(), false, KEY_ALL_ACCESS);
        ASSERT_TRUE(notify.SetDword(L"001", 0));
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(notify.Handle(), L"002"));
    }
    s_driver->ClearLogs();
    ASSERT_EQ(1, StartCallingIcon(PrinterA().c_str(), Driver(), Model()));
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    EXPECT_NE(std::wstring::npos, records[0].argText.find(L"\n/R\n")) << "the icon stays off";
    DeleteFileW(records[0].argFile.c_str());
    EXPECT_EQ(0u, ReadNumber(path, L"TrayIconEnable")) << "switched off by the user";
    EXPECT_EQ(0u, ReadNumber(path, L"SoundNotifyEnable")) << "switched off by the user";
    EXPECT_EQ(2u, ReadNumber(path, L"TrayIconSelected")) << "missing: the model's default";
    const std::wstring notify = std::wstring(path) + L"\\Notify";
    EXPECT_EQ(0u, ReadNumber(notify, L"001"));
    EXPECT_EQ(1u, ReadNumber(notify, L"002"));
}

TEST_F(IconInstallationTest, OnlyThePrinterTheOptionNames)
{
    const struct
    {
        const char* name;
        std::wstring option;
    } cases[] = {
        {"FriendlyName", PrinterB() + L",winspool,FILE:"},
        {"BlankBeforeComma", PrinterB() + L" ,winspool"},
        {"OtherCase", Lower(PrinterB())},
        {"ConnectionName", L"\\\\IKWNOSERVER\\" + PrinterB()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_driver->ClearLogs();
        DeleteRun(PrinterA());
        DeleteRun(PrinterB());
        ASSERT_EQ(1, StartCallingIcon(c.option.c_str(), Driver(), Model()));
        EXPECT_EQ(std::vector<std::wstring>{PrinterLine(PrinterB())}, StartedFor(1));
        EXPECT_EQ(L"<none>", ReadRun(PrinterA()));
        EXPECT_NE(L"<none>", ReadRun(PrinterB()));
    }
    // A name of no printer of the driver installs nothing.
    s_driver->ClearLogs();
    ASSERT_EQ(1, StartCallingIcon(L"IKWT Reg nobody,winspool", Driver(), Model()));
    // Started before the call returned, or (300 ms) just after.
    EXPECT_TRUE(s_driver->NothingStarted(300));
}

TEST_F(IconInstallationTest, ModelIdAndDriverName)
{
    // Without a model ID the driver's is taken; the driver name's case does
    // not matter.
    ASSERT_EQ(1, StartCallingIcon(PrinterA().c_str(), Lower(Driver()).c_str(), L""));
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(Counted(L"M", Model()), SplitLines(records[0].argText).at(2));
    DeleteFileW(records[0].argFile.c_str());
    // A driver without "ModelID": nothing is done.
    EXPECT_EQ(0, StartCallingIcon(PrinterA().c_str(), L"IKWT Reg no such driver", L""));
}

TEST_F(IconInstallationTest, StopsAtAPrinterWithoutTrayIconSetting)
{
    // Without a model data file the entries get no defaults, so no tray-icon
    // setting: the first printer ends the installation.
    ASSERT_TRUE(s_driver->WriteInstallExtra("", {"\"Profile\"", "PRF"})) << s_driver->Error();
    EXPECT_EQ(0, StartCallingIcon(nullptr, Driver(), Model()));
    ASSERT_TRUE(s_driver->WriteInstallExtra("")) << s_driver->Error();
    // Started before the call returned, or (300 ms) just after.
    EXPECT_TRUE(s_driver->NothingStarted(300));
    EXPECT_EQ(L"<none>", ReadRun(PrinterA()));
    EXPECT_EQ(L"<none>", ReadRun(PrinterB()));

    // The icon switched off in the model: the tray program is told to remove.
    ASSERT_TRUE(s_driver->Fixture().WriteModelData("[@MODEL_ID@]\nTrayIconEnable=0\n"));
    ASSERT_EQ(1, StartCallingIcon(PrinterA().c_str(), Driver(), Model()));
    const std::vector<RecorderRecord> records = s_driver->TrayRecords(1);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"/R", SplitLines(records[0].argText).at(3));
    DeleteFileW(records[0].argFile.c_str());
}

// A model data file without the model's section gives no defaults: each new
// entry gets the icon off, and the installation goes on to every printer of
// the driver.
TEST_F(IconInstallationTest, AModelWithoutItsSectionInstallsEveryPrinterWithTheIconOff)
{
    ASSERT_TRUE(s_driver->Fixture().WriteModelData("[ANOTHERMODEL]\nTrayIconEnable=1\nTrayIconSelected=2\n"));
    ASSERT_EQ(1, StartCallingIcon(nullptr, Driver(), Model()));
    size_t removeTold = 0;
    std::vector<std::wstring> started = StartedFor(2, &removeTold);
    EXPECT_EQ(2u, removeTold) << "each start tells the tray program the icon is off";
    std::sort(started.begin(), started.end());
    EXPECT_EQ((std::vector<std::wstring>{PrinterLine(PrinterA()), PrinterLine(PrinterB())}), started);
    for (const std::wstring& printer : {PrinterA(), PrinterB()}) {
        SCOPED_TRACE(Narrow(printer));
        WCHAR path[kPathChars];
        ASSERT_EQ(0, FindTargetEntry(printer.c_str(), false, path, kPathChars));
        EXPECT_EQ(0u, ReadNumber(path, L"TrayIconEnable"));
        EXPECT_EQ(0u, ReadNumber(path, L"TrayIconSelected"));
        EXPECT_EQ(0u, ReadNumber(path, L"SoundNotifyEnable"));
        EXPECT_EQ(0u, ReadRun(printer).find(L"\"" + Tray() + L"\" /FU \"")) << "its start-up entry";
    }
}

// A spooler without printers answers an empty list at once: the installation
// ends without asking again (asked again, an empty list cost four pauses).
LONG g_emptyListCalls = 0;
BOOL WINAPI EmptyPrinterList(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned)
{
    InterlockedIncrement(&g_emptyListCalls);
    *needed = 0;
    *returned = 0;
    return TRUE;
}

TEST_F(IconInstallationTest, AnEmptyPrinterListIsNotAskedAgain)
{
    g_emptyListCalls = 0;
    SystemCalls().pfnEnumPrintersW = EmptyPrinterList;
    EXPECT_EQ(1, StartCallingIcon(nullptr, Driver(), Model()));
    EXPECT_EQ(1, g_emptyListCalls) << "the list was asked for again";
}

TEST_F(IconInstallationTest, OneInstallationAtATimeAcrossProcessesWithABoundedWait)
{
    // Another process's installation that does not end: given up after the
    // bound, nothing done.
    SystemCalls().waitDivisor = 1000;
    {
        CMutexPeer running(kIconInstallMutexName);
        ASSERT_TRUE(running.WaitOwned());
        EXPECT_EQ(-1, StartCallingIconExclusive(PrinterA().c_str(), Driver(), Model()));
        EXPECT_EQ(0, running.Release());
    }
    // Started before the call returned, or (300 ms) just after.
    EXPECT_TRUE(s_driver->NothingStarted(300));
    EXPECT_EQ(L"<none>", ReadRun(PrinterA()));

    // One that ended without releasing the mutex: taken over at once.
    SystemCalls().waitDivisor = 10;
    CMutexPeer ended(kIconInstallMutexName, true);
    ASSERT_TRUE(ended.WaitOwned());
    EXPECT_EQ(1, StartCallingIconExclusive(PrinterA().c_str(), Driver(), Model()));
    EXPECT_EQ(std::vector<std::wstring>{PrinterLine(PrinterA())}, StartedFor(1));
    // And released after the installation: the next one runs.
    s_driver->ClearLogs();
    EXPECT_EQ(1, StartCallingIconExclusive(PrinterB().c_str(), Driver(), Model()));
    EXPECT_EQ(std::vector<std::wstring>{PrinterLine(PrinterB())}, StartedFor(1));
}

TEST(RegistrationOtherProgramTest, OnlyTheDriversOwnProgramRegisters)
{
    RecorderDriverOptions options;
    options.depExeIsThisProgram = false;
    CRecorderDriver driver(L"RegOther", options);
    ASSERT_TRUE(driver.Install()) << driver.Error();
    ASSERT_TRUE(driver.Fixture().WriteModelData("[@MODEL_ID@]\nTrayIconEnable=1\n"));
    EXPECT_FALSE(IsMyTargetPrinter(driver.Printer().c_str()));
    EXPECT_FALSE(IsMyTargetPrinter(L"IKWT RegOther no such printer"));
    SystemCalls().waitDivisor = 1000;
    EXPECT_EQ(1, StartCallingIcon(nullptr, driver.DriverName().c_str(), driver.ModelId().c_str()));
    RestoreSystemCalls();
    // Started before the call returned, or (300 ms) just after.
    EXPECT_TRUE(driver.NothingStarted(300));
    EXPECT_EQ(L"<none>", ReadRun(driver.Printer()));
    WCHAR path[kPathChars];
    EXPECT_NE(0, FindTargetEntry(driver.Printer().c_str(), false, path, kPathChars));
}

TEST_F(RegistrationTest, DriversOwnProgram)
{
    EXPECT_TRUE(IsMyTargetPrinter(PrinterA().c_str()));
    EXPECT_TRUE(IsMyTargetPrinter(Upper(PrinterB()).c_str()));
    EXPECT_FALSE(IsMyTargetPrinter(L""));
}

TEST_F(RegistrationTest, OrderingKeyIsWaitedForAtMostThreeTimes)
{
    CTraceCapture trace(L"ikwregistration");
    const std::wstring key = L"software\\Torva\\" + std::wstring(Driver()) + L" IO_URL";
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    CheckInkOrderReg(Driver());
    EXPECT_EQ(3u, trace.LinesWith(L"Wait 1000ms x").size());
    EXPECT_EQ(0u, trace.LinesWith(L"Key is found.").size());
    trace.Clear();
    CRegistryKey(HKEY_LOCAL_MACHINE, key.c_str(), true);
    CheckInkOrderReg(Driver());
    EXPECT_EQ(0u, trace.LinesWith(L"Wait 1000ms x").size());
    EXPECT_EQ(1u, trace.LinesWith(L"Key is found.").size());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}

} // namespace
