// The ink-monitor launcher: which notices its per-user bookkeeping allows,
// the argument file the program gets (the program is a copy of the recording
// program), the ink-package pop-up's mutex, and a start that fails.
#include "InkMonitor.h"
#include "DriverFiles.h"
#include "MonitorGlobals.h"
#include "RecorderDriver.h"
#include "RegistryKey.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests drive CInkMonitor's InkMonitorExec and PopupCheck through a recorder driver suite. Each
// test gets a fresh target entry under HKEY_CURRENT_USER, and the monitor is built on that entry's
// path. The helpers write and read the per-ink "Popup" and "IsPopup" DWORDs under the entry's
// IC_JP\PopupInkNN key. Exec passes the suite's printer, driver and model with a fixed port. Each
// launch shows up in s_driver as a record carrying the command and the argument file; the tests
// delete that file afterwards so the temp-folder checks stay empty.
const wchar_t kPort[] = L"FILE:";
// Sentinel used two ways: Bookkeeping skips writing a value given as kNoValue, and Popup passes it
// as GetDword's default so a missing value reads back as kNoValue.
constexpr DWORD kNoValue = 0xFFFFFFFF;

struct InkMonitorDriver
{
    static std::wstring Variant() { return L"InkMon"; }
    static RecorderDriverOptions Options() { return {}; }
};

class InkMonitorTest : public CRecorderDriverSuite<InkMonitorDriver>
{
protected:
    void SetUp() override
    {
        CRecorderDriverSuite::SetUp();
        WCHAR path[kPathChars];
        // A result of 0 from CreateTargetEntry is success, and path then holds the entry's
        // registry path. The same path is kept for KeyPath and TearDown and given to the monitor,
        // so every test reads and writes the bookkeeping the monitor uses.
        ASSERT_EQ(0, CreateTargetEntry(Printer().c_str(), false, path));
        m_entry = path;
        m_monitor.reset(new CInkMonitor(path));
    }
    void TearDown() override
    {
        // Removing the whole entry tree also removes every IC_JP key a test wrote, so no
        // bookkeeping carries over to the next test.
        DeleteTargetKeyTree(m_entry.c_str());
        CRecorderDriverSuite::TearDown();
    }

    // The bookkeeping key of an ink with its values; kNoValue leaves one out.
    void Bookkeeping(DWORD ink, DWORD popup, DWORD isPopup)
    {
        // The key is made even when both values are kNoValue. A row like LowFirst therefore has a
        // key with no values, which differs from an ink with no key at all (ink 5 below).
        CRegistryKey key(HKEY_CURRENT_USER, KeyPath(ink).c_str(), true);
        ASSERT_TRUE(key.IsOpen());
        if (popup != kNoValue) {
            ASSERT_TRUE(key.SetDword(L"Popup", popup));
        }
        if (isPopup != kNoValue) {
            ASSERT_TRUE(key.SetDword(L"IsPopup", isPopup));
        }
    }
    DWORD Popup(DWORD ink) const
    {
        CRegistryKey key(HKEY_CURRENT_USER, KeyPath(ink).c_str(), false, KEY_READ);
        return key.GetDword(L"Popup", kNoValue);
    }
    std::wstring KeyPath(DWORD ink) const
    {
        wchar_t number[8];
        // Two-digit zero padding: ink 3 gives "PopupInk03" and ink 12 gives "PopupInk12".
        swprintf(number, 8, L"%02u", ink);
        return m_entry + L"\\IC_JP\\PopupInk" + number;
    }
    BOOL Exec(LPCWSTR kind, DWORD ink)
    {
        // Every Exec uses kPort, which is why the argument file's /o line reads "FILE:".
        return m_monitor->InkMonitorExec(Printer().c_str(), Driver(), kPort, Model(), kind, ink);
    }

    std::wstring m_entry;
    std::unique_ptr<CInkMonitor> m_monitor;
};

// One row: the bookkeeping written before the call, the kind passed, whether a program start is
// expected, and the Popup value afterwards, where 0 also stands for a missing value.
struct NoticeCase
{
    const char* name;
    DWORD popup;   // "Popup" before, kNoValue: missing
    DWORD isPopup; // "IsPopup", kNoValue: missing
    const wchar_t* kind;
    bool started;
    DWORD popupAfter;
};

// As the rows read: "L" starts only while Popup is below 1 and sets it to 1, and "E" starts only
// while Popup is below 2 and sets it to 2. Any other non-empty kind starts every time and leaves
// Popup at 2. IsPopup of 1 blocks every kind and leaves Popup as it was, and an empty kind starts
// nothing.
const NoticeCase kNotices[] = {
    {"LowFirst", kNoValue, kNoValue, L"L", true, 1},
    {"LowAfterNothing", 0, 0, L"L", true, 1},
    {"LowAfterLow", 1, 0, L"L", false, 1},
    {"EmptyAfterLow", 1, 0, L"E", true, 2},
    {"EmptyFirst", 0, 0, L"E", true, 2},
    {"EmptyAfterEmpty", 2, 0, L"E", false, 2},
    {"LowAfterEmpty", 2, 0, L"L", false, 2},
    {"PackagePopUpShownLow", 0, 1, L"L", false, 0},
    {"PackagePopUpShownOther", 0, 1, L"X", false, 0},
    {"OtherKindAlways", 2, 0, L"X", true, 2},
    {"OtherKindFirst", 0, 0, L"X", true, 2},
    {"EmptyKind", 0, 0, L"", false, 0},
};

TEST_F(InkMonitorTest, BookkeepingDecidesWhichNoticesAreGiven)
{
    const DWORD ink = 3;
    for (const NoticeCase& c : kNotices) {
        SCOPED_TRACE(c.name);
        s_driver->ClearLogs();
        // Deleting IC_JP before each row means a row sees only what its own Bookkeeping call
        // writes, not the previous row's result.
        CRegistryKey(HKEY_CURRENT_USER, m_entry.c_str(), false, KEY_ALL_ACCESS).DeleteKeyTree(L"IC_JP");
        Bookkeeping(ink, c.popup, c.isPopup);
        EXPECT_EQ(c.started ? TRUE : FALSE, Exec(c.kind, ink));
        // PopupNumber is expected to hold the ink passed in, even in rows where nothing starts.
        EXPECT_EQ(ink, m_monitor->PopupNumber());
        // A missing value is compared as 0, the same as the table's 0.
        EXPECT_EQ(c.popupAfter, Popup(ink) == kNoValue ? 0 : Popup(ink));
        const std::vector<RecorderRecord> records = s_driver->InkMonitorRecords(c.started ? 1 : 0);
        ASSERT_EQ(c.started ? 1u : 0u, records.size());
        // A started program's argument file is left behind for that program, so the test deletes
        // it before checking that the temp folder is empty.
        if (c.started)
            DeleteFileW(records[0].argFile.c_str());
        EXPECT_TRUE(m_temp->Files().empty());
    }
}

TEST_F(InkMonitorTest, ProgramGetsTheNamesInAnArgumentFile)
{
    Bookkeeping(3, 0, 0);
    ASSERT_TRUE(Exec(L"L", 3));
    const std::vector<RecorderRecord> records = s_driver->InkMonitorRecords(1);
    ASSERT_EQ(1u, records.size());
    const RecorderRecord& r = records[0];
    // The argument file lies directly in the temp folder, and its name starts with T_S.
    EXPECT_EQ(0u, r.argFile.find(m_temp->Path() + L"T_S")) << Narrow(r.argFile);
    // The program path and the argument file path are each quoted, with /FU between them.
    EXPECT_EQ(L"\"" + s_driver->InkMonitorProgram() + L"\" /FU \"" + r.argFile + L"\"", r.command);
    // One option per line, and every line after the first starts with a space. The kind follows
    // /PS, the two-digit ink follows /X, and the text ends with a NUL character.
    const std::wstring expected = L"/PPOP\n /p\"" + Printer() + L"\"\n /d\"" + Driver() + L"\"\n /o\"FILE:\"\n /m\"" +
                                  Model() + L"\"\n /PS \"L\"\n /X \"03\"\n" + std::wstring(1, L'\0');
    EXPECT_EQ(expected, r.argText);
    // The byte count is exactly twice the character count, NUL included, so the file holds
    // two-byte characters and nothing else.
    EXPECT_EQ(static_cast<long long>(expected.size() * 2), r.argBytes);
    // The argument file must be the only file left in the temp folder, compared by its name
    // relative to that folder.
    EXPECT_EQ(std::vector<std::wstring>{r.argFile.substr(m_temp->Path().size())}, m_temp->Files())
        << "left for the program";
}

TEST_F(InkMonitorTest, ValueWithAQuoteKeepsItsLength)
{
    Bookkeeping(12, 0, 0);
    const std::wstring port = L"FILE:\"x";
    ASSERT_TRUE(m_monitor->InkMonitorExec(Printer().c_str(), Driver(), port.c_str(), Model(), L"E", 12));
    const std::vector<RecorderRecord> records = s_driver->InkMonitorRecords(1);
    ASSERT_EQ(1u, records.size());
    const std::vector<std::wstring> lines = SplitLines(records[0].argText);
    ASSERT_GE(lines.size(), 7u);
    // A value that contains a quote gets its length after the option letter. "FILE:\"x" is 7
    // characters, so /o becomes /o7, followed by the value in quotes with the inner quote kept as
    // is.
    EXPECT_EQ(L" /o7\"FILE:\"x\"", lines[3]);
    EXPECT_EQ(L" /X \"12\"", lines[6]);
}

TEST_F(InkMonitorTest, NothingStartsWhileThePackagePopUpIsOpen)
{
    Bookkeeping(3, 0, 0);
    // While this mutex exists, Exec for ink 3 on this printer must start nothing, but Exec for ink
    // 4 still starts.
    HANDLE popUp = CreateMutexW(nullptr, FALSE, InkPackageMutexName(Printer().c_str(), 3));
    ASSERT_NE(nullptr, popUp);
    EXPECT_FALSE(Exec(L"L", 3));
    Bookkeeping(4, 0, 0);
    EXPECT_TRUE(Exec(L"L", 4)) << "another ink";
    CloseHandle(popUp);
    // The blocked call left ink 3's Popup at 0, while ink 4's launch recorded 1.
    EXPECT_EQ(0u, Popup(3));
    EXPECT_EQ(1u, Popup(4));
    for (const RecorderRecord& r : s_driver->InkMonitorRecords(1))
        DeleteFileW(r.argFile.c_str());
    // A shared printer's name holds backslashes, which a mutex name may not.
    EXPECT_EQ(L"//IKWSERVER/Printer03", std::wstring(InkPackageMutexName(L"\\\\IKWSERVER\\Printer", 3)));
    // Inks of 10 and above are written in full, so 123 stays "123". An empty printer name gives an
    // empty mutex name.
    EXPECT_EQ(L"Printer123", std::wstring(InkPackageMutexName(L"Printer", 123)));
    EXPECT_EQ(L"", std::wstring(InkPackageMutexName(L"", 3)));
}

TEST_F(InkMonitorTest, NoticeIsNotRecordedWhenTheProgramDoesNotStart)
{
    Bookkeeping(0, 0, 0);
    // EXPECT rather than ASSERT is used until RestoreSystemCalls, so a failed check cannot skip
    // putting the real create-process call back.
    SystemCalls().pfnCreateProcessW = RefuseCreateProcess;
    EXPECT_FALSE(Exec(L"L", 0));
    RestoreSystemCalls();
    // A refused start records no notice and removes its argument file.
    EXPECT_EQ(0u, Popup(0));
    EXPECT_TRUE(m_temp->Files().empty()) << "no argument file is left";

    // With the program removed, Exec fails and again nothing is recorded or left behind. The
    // programs are restored before these checks.
    ASSERT_TRUE(s_driver->RemoveInkMonitorProgram());
    EXPECT_FALSE(Exec(L"L", 0)) << "no program";
    ASSERT_TRUE(s_driver->RestorePrograms());
    EXPECT_EQ(0u, Popup(0));
    EXPECT_TRUE(m_temp->Files().empty());
}

TEST_F(InkMonitorTest, NothingWithoutNamesOrBookkeeping)
{
    Bookkeeping(0, 0, 0);
    // Each call blanks one input (the driver, the port, the model as null, then the printer), and
    // each must start nothing.
    EXPECT_FALSE(m_monitor->InkMonitorExec(Printer().c_str(), L"", kPort, Model(), L"L", 0));
    EXPECT_FALSE(m_monitor->InkMonitorExec(Printer().c_str(), Driver(), L"", Model(), L"L", 0));
    EXPECT_FALSE(m_monitor->InkMonitorExec(Printer().c_str(), Driver(), kPort, nullptr, L"L", 0));
    EXPECT_FALSE(m_monitor->InkMonitorExec(L"", Driver(), kPort, Model(), L"L", 0));
    EXPECT_FALSE(Exec(L"L", 5)) << "ink 5 has no bookkeeping key";
    // PopupCheck takes the driver before the printer. It fails for ink 5, which has no key, yet it
    // passes an empty kind even though Exec starts nothing for one (the EmptyKind row).
    EXPECT_FALSE(m_monitor->PopupCheck(Driver(), Printer().c_str(), L"L", 5));
    EXPECT_TRUE(m_monitor->PopupCheck(Driver(), Printer().c_str(), L"", 0)) << "an empty kind passes the check";
    // A monitor built on an empty entry path fails both calls. The check below shows that nothing
    // is written to IC_JP at the root of the user's registry.
    CInkMonitor withoutEntry(L"");
    EXPECT_FALSE(withoutEntry.PopupCheck(Driver(), Printer().c_str(), L"L", 0)) << "no printer entry";
    EXPECT_FALSE(withoutEntry.InkMonitorExec(Printer().c_str(), Driver(), kPort, Model(), L"L", 0));
    EXPECT_EQ(kNoValue,
              CRegistryKey(HKEY_CURRENT_USER, L"IC_JP\\PopupInk00", false, KEY_READ).GetDword(L"Popup", kNoValue))
        << "nothing below the root of the user's registry";
    EXPECT_EQ(0u, Popup(0));
    // Started before the calls returned, or (300 ms) just after.
    EXPECT_TRUE(s_driver->NothingStarted(300));
}

// The bookkeeping is the one of the entry the owner gives (the status
// window's printer key), whatever printer the process's information names
// meanwhile (another export of the host, for another printer).
TEST_F(InkMonitorTest, TheBookkeepingIsUnderTheGivenEntryOnly)
{
    WCHAR other[kPathChars];
    ASSERT_EQ(0, CreateTargetEntry(L"Another printer", false, other));
    const std::wstring otherSlot = std::wstring(other) + L"\\IC_JP\\PopupInk00";
    // The other printer's slot starts at 0, so any write to it by Exec would show as 1.
    CRegistryKey(HKEY_CURRENT_USER, otherSlot.c_str(), true).SetDword(L"Popup", 0);
    // The process-wide current-user key is pointed at the other entry for the call only, then
    // restored before the checks.
    const CWideString saved = g_BaseInfo.CurrentUserKey;
    g_BaseInfo.CurrentUserKey = other;
    Bookkeeping(0, 0, 0);
    EXPECT_TRUE(Exec(L"L", 0));
    g_BaseInfo.CurrentUserKey = saved;
    EXPECT_EQ(1u, Popup(0)) << "recorded under the given entry";
    EXPECT_EQ(0u, CRegistryKey(HKEY_CURRENT_USER, otherSlot.c_str(), false, KEY_READ).GetDword(L"Popup", kNoValue))
        << "the other printer's bookkeeping is untouched";
    EXPECT_EQ(1u, s_driver->InkMonitorRecords(1).size());
    // TearDown removes only m_entry, so the extra entry is removed here.
    DeleteTargetKeyTree(other);
}

} // namespace
