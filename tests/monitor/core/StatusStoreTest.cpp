// The per-user status store of a printer's entry, the notification flags and
// the notification items, against the real registry.
#include "DriverSuite.h"
#include "DriverFiles.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Port of the network entry; network entries are found by this port rather than by a printer name.
const wchar_t kPort[] = L"StatusStoreTest_Port";
// A printer name that no test gives an entry, so every lookup for it fails.
const wchar_t kNoPrinter[] = L"StatusStoreTest Nobody";

// An installed printer: other tests that make entries remove the entries of
// printers that do not exist.
struct StatusStoreTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"StatusStore"; }
};

// Each test starts with exactly one local entry for the installed printer, whose
// HKEY_CURRENT_USER-relative path SetUp stores in m_keyPath; TearDown deletes it and any network
// entry again.
class StatusStoreTest : public CDriverSuite<StatusStoreTestTag>
{
protected:
    static LPCWSTR Printer() { return s_printer.c_str(); }

    void SetUp() override
    {
        // An empty name stops every test before any registry entry is touched.
        ASSERT_FALSE(s_printer.empty()) << "printer not installed";
        // Clearing first means leftovers from an earlier aborted run cannot be found in place of
        // the entry this test creates.
        RemoveEntries();
        ASSERT_EQ(0, CreateTargetEntry(Printer(), false, m_keyPath));
    }
    void TearDown() override { RemoveEntries(); }

    // FindTargetEntry is called repeatedly until it returns nonzero, so duplicate entries are all
    // deleted. A failed delete ends the helper through ASSERT_EQ, so a key that cannot be removed
    // does not loop forever.
    static void RemoveEntries()
    {
        wchar_t path[kPathChars];
        for (bool network : {false, true}) {
            const wchar_t* name = network ? kPort : Printer();
            while (FindTargetEntry(name, network, path, kPathChars) == 0)
                ASSERT_EQ(0, DeleteTargetKeyTree(path));
        }
    }

    std::wstring NotifyPath() const { return std::wstring(m_keyPath) + L"\\Notify"; }
    // Opened with true, which the Notify step relies on to create a subkey that does not exist
    // yet.
    void SetValue(const std::wstring& path, LPCWSTR name, DWORD value)
    {
        CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), true);
        ASSERT_TRUE(key.IsOpen());
        ASSERT_TRUE(key.SetDword(name, value));
    }
    // Returns the sentinel when the value or key is absent, so tests can tell a missing value from
    // a stored 0.
    DWORD ReadValue(const std::wstring& path, LPCWSTR name)
    {
        CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), false, KEY_READ);
        return key.GetDword(name, 0xDEADBEEF);
    }

    // Filled by CreateTargetEntry in SetUp and again whenever a test rebuilds the entry.
    wchar_t m_keyPath[kPathChars] = L"";
};

// --- notification flags ----------------------------------------------------

struct NotifyCase
{
    const char* name;
    int sound;      // SoundNotifyEnable; -1 absent
    bool notifyKey; // the Notify subkey exists
    int classValue; // Notify "012"; -1 absent
    // GetNotifyFlags returns 0 when the Notify subkey exists and 1 when it does not, whatever it
    // reports for sound and pop-up.
    int expectResult;
    int expectSound;
    int expectPopUp;
};

// Sound is reported only when class 12's pop-up is on. "ClassOffSilencesSound" traces this: sound
// 1 with "012" = 0 gives sound 0, pop-up 0. "SoundMissingIsOff" traces the reverse: no sound value
// with "012" = 1 gives sound 0, pop-up 1.
const NotifyCase kNotifyCases[] = {
    {"PopUpAndSound", 1, true, 1, 0, 1, 1},
    {"PopUpWithoutSound", 0, true, 1, 0, 0, 1},
    {"ClassOffSilencesSound", 1, true, 0, 0, 0, 0},
    {"ClassMissingIsOff", 1, true, -1, 0, 0, 0},
    {"SoundMissingIsOff", -1, true, 1, 0, 0, 1},
    // No pop-up choices: neither pop-up nor a sound of its own.
    {"NoNotifyKeySilencesSound", 1, false, -1, 1, 0, 0},
    {"NoNotifyKeySoundOff", 0, false, -1, 1, 0, 0},
};

TEST_F(StatusStoreTest, NotifyFlagsFollowTheEntry)
{
    // Each case rebuilds the entry from scratch, so values set by the previous case cannot leak
    // into this one.
    for (const NotifyCase& c : kNotifyCases) {
        SCOPED_TRACE(c.name);
        RemoveEntries();
        ASSERT_EQ(0, CreateTargetEntry(Printer(), false, m_keyPath));
        if (c.sound >= 0)
            SetValue(m_keyPath, L"SoundNotifyEnable", static_cast<DWORD>(c.sound));
        if (c.notifyKey) {
            CRegistryKey notify(HKEY_CURRENT_USER, NotifyPath().c_str(), true);
            ASSERT_TRUE(notify.IsOpen());
            // "011" is always on, so a case with "012" missing shows that a neighbouring class
            // does not stand in for the one asked for.
            SetValue(NotifyPath(), L"011", 1);
            if (c.classValue >= 0)
                SetValue(NotifyPath(), L"012", static_cast<DWORD>(c.classValue));
        }
        // Starting at -1 shows that the call writes both outputs on every path, including failure.
        int sound = -1, popUp = -1;
        // Class 12 is read from the value named "012", and an empty port means the entry is looked
        // up by printer name.
        EXPECT_EQ(c.expectResult, GetNotifyFlags(Printer(), L"", 12, &sound, &popUp));
        EXPECT_EQ(c.expectSound, sound);
        EXPECT_EQ(c.expectPopUp, popUp);
    }
}

TEST_F(StatusStoreTest, NotifyFlagsWithoutEntryAreZero)
{
    int sound = -1, popUp = -1;
    // No entry gives 1, with both outputs set to 0 rather than left untouched.
    EXPECT_EQ(1, GetNotifyFlags(kNoPrinter, L"", 12, &sound, &popUp));
    EXPECT_EQ(0, sound);
    EXPECT_EQ(0, popUp);
}

TEST_F(StatusStoreTest, NotifyFlagsOfANetworkEntryByPort)
{
    wchar_t portPath[kPathChars];
    ASSERT_EQ(0, CreateTargetEntry(kPort, true, portPath));
    SetValue(portPath, L"SoundNotifyEnable", 1);
    SetValue(std::wstring(portPath) + L"\\Notify", L"009", 1);
    int sound = -1, popUp = -1;
    // An empty printer name with a port looks up the network entry by that port, and class 9 reads
    // the value "009".
    EXPECT_EQ(0, GetNotifyFlags(L"", kPort, 9, &sound, &popUp));
    EXPECT_EQ(1, sound);
    EXPECT_EQ(1, popUp);
}

// --- notification items ----------------------------------------------------

TEST_F(StatusStoreTest, NotifyItemsComeFromTheTableUpToTheLibrarysCount)
{
    // Loaded as a data file, so only its resources are read and none of its code runs.
    HMODULE module =
        LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\IKWRES_ENU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    struct Item
    {
        const wchar_t* text;
        int notifyClass;
    };
    // Table order: each item pairs a string with the notification class whose Notify value it
    // controls.
    const Item expected[] = {{L"Errors", 12}, {L"Warnings", 11}, {L"Ink", 9}, {L"Other notices", 501}};
    int index = 0;
    for (const Item& item : expected) {
        wchar_t text[260] = L"?";
        int notifyClass = -1;
        const int before = index;
        // The call advances index itself, so the old value is kept to check the step and to name
        // the failing item.
        ASSERT_EQ(0, EnumNotifyItem(module, &index, text, &notifyClass)) << "item " << before;
        EXPECT_STREQ(item.text, text);
        EXPECT_EQ(item.notifyClass, notifyClass);
        EXPECT_EQ(before + 1, index);
    }
    wchar_t text[260] = L"";
    int notifyClass = -1;
    // Past the last item the call returns 1 and resets index to 0, so the next enumeration starts
    // over.
    EXPECT_EQ(1, EnumNotifyItem(module, &index, text, &notifyClass));
    EXPECT_EQ(0, index);
    // A negative index is likewise refused and reset to 0.
    index = -3;
    EXPECT_EQ(1, EnumNotifyItem(module, &index, text, &notifyClass));
    EXPECT_EQ(0, index);
    FreeLibrary(module);
}

// This program's own strings count six items: past the table's four come
// items of class 0 with the next string ids.
TEST_F(StatusStoreTest, NotifyItemsPastTheTable)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    // Items five and six lie past the table's four classes, so their class is 0.
    const int classes[] = {12, 11, 9, 501, 0, 0};
    int index = 0;
    for (int i = 0; i < 6; ++i) {
        wchar_t text[260] = L"";
        int notifyClass = -1;
        ASSERT_EQ(0, EnumNotifyItem(module, &index, text, &notifyClass)) << "item " << i;
        EXPECT_EQ(std::wstring(L"Item ") + std::to_wstring(i + 1), text);
        EXPECT_EQ(classes[i], notifyClass) << "item " << i;
    }
    wchar_t text[260];
    int notifyClass = -1;
    // The seventh call ends the enumeration the same way as past the table.
    EXPECT_EQ(1, EnumNotifyItem(module, &index, text, &notifyClass));
    EXPECT_EQ(0, index);
}

// --- status values ---------------------------------------------------------

TEST_F(StatusStoreTest, StatusReplyAndChannelAreWrittenAsGiven)
{
    // The embedded zero byte checks that the whole buffer is stored, rather than the value
    // stopping at the first zero as a string would.
    const BYTE reply[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', 0x0D, 0x0A, 0x00, 0x01};
    ASSERT_EQ(0, WriteStatusValue(Printer(), L"", reply, sizeof(reply), 3));
    CRegistryKey key(HKEY_CURRENT_USER, m_keyPath, false, KEY_READ);
    // size goes in as the buffer capacity and comes back as the stored byte count.
    DWORD type = 0, size = 64;
    BYTE stored[64] = {};
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key.Handle(), L"Status", nullptr, &type, stored, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    ASSERT_EQ(sizeof(reply), size);
    EXPECT_EQ(0, memcmp(reply, stored, sizeof(reply)));
    EXPECT_EQ(3u, key.GetDword(L"Channel", 0xDEADBEEF));
    DWORD blockSize = 0;
    // The block is allocated with new[] and freed here by the caller; its size must equal the
    // reply's length.
    BYTE* block = key.GetStatusBlock(&blockSize);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(sizeof(reply), blockSize);
    delete[] block;
}

// The registry refuses the value of this name.
const wchar_t* g_refusedValue = nullptr;

// Fails only the value named in g_refusedValue with ERROR_ACCESS_DENIED, and passes every other
// write to the real RegSetValueExW.
LONG WINAPI RefuseOneValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (name && g_refusedValue && lstrcmpW(name, g_refusedValue) == 0)
        return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
}

TEST_F(StatusStoreTest, AValueTheRegistryRefusesFailsTheWrite)
{
    const BYTE reply[] = {1, 2, 3};
    // Routes WriteStatusValue's registry writes through the hook until RestoreSystemCalls. EXPECT
    // failures are non-fatal, so the restore is still reached.
    SystemCalls().pfnRegSetValueExW = RefuseOneValue;
    for (const wchar_t* refused : {L"Status", L"Channel"}) {
        g_refusedValue = refused;
        // Refusing either the binary status or the channel number gives 3.
        EXPECT_EQ(3, WriteStatusValue(Printer(), L"", reply, sizeof(reply), 4)) << Narrow(refused);
    }
    RestoreSystemCalls();
    g_refusedValue = nullptr;
}

TEST_F(StatusStoreTest, StatusWithoutEntryWritesNothing)
{
    const BYTE reply[] = {1, 2, 3};
    // An unknown printer, or an empty name with an empty port, finds no entry and returns 1.
    EXPECT_EQ(1, WriteStatusValue(kNoPrinter, L"", reply, sizeof(reply), 1));
    EXPECT_EQ(1, WriteStatusValue(L"", L"", reply, sizeof(reply), 1));
}

struct ComStatusCase
{
    const char* name;
    DWORD state;
};
const ComStatusCase kComStatusCases[] = {
    {"ReadFailed", kComStatusReadFailed},
    {"Fresh", kComStatusFresh},
    {"Taken", kComStatusTaken},
    {"NoChannel", kComStatusNoChannel},
    {"ReadFailed2", kComStatusReadFailed2},
    {"Offline", kComStatusOffline},
};

TEST_F(StatusStoreTest, ComStatusRoundTrips)
{
    // A newly created entry already reads as kComStatusTaken before anything is written.
    EXPECT_EQ(static_cast<DWORD>(kComStatusTaken), GetComStatus(Printer(), L""));
    for (const ComStatusCase& c : kComStatusCases) {
        SCOPED_TRACE(c.name);
        // Each state is stored unchanged as the ComStatus DWORD and read back unchanged.
        WriteComStatus(Printer(), L"", c.state);
        EXPECT_EQ(c.state, ReadValue(m_keyPath, L"ComStatus"));
        EXPECT_EQ(c.state, GetComStatus(Printer(), L""));
    }
}

TEST_F(StatusStoreTest, ComStatusWithoutEntry)
{
    EXPECT_EQ(1u, GetComStatus(kNoPrinter, L""));
    // Writing for a printer without an entry must not create one.
    WriteComStatus(kNoPrinter, L"", kComStatusOffline);
    wchar_t path[kPathChars];
    EXPECT_NE(0, FindTargetEntry(kNoPrinter, false, path, kPathChars));
}

// --- model defaults --------------------------------------------------------

TEST_F(StatusStoreTest, ModelDefaultsAreCopied)
{
    wchar_t folder[MAX_PATH];
    // The temp path ends in a backslash, so the file name is appended directly.
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring modelFile = std::wstring(folder) + L"StatusStoreTest.ini";
    const std::wstring section = L"MODEL9";
    // ITEMNUM counts the ITEMnnn lines; each becomes the Notify value of the same number, for
    // example ITEM012 becomes "012".
    const wchar_t* lines[][2] = {{L"SoundNotifyEnable", L"1"}, {L"TrayIconEnable", L"1"}, {L"TrayIconSelected", L"2"},
                                 {L"ITEMNUM", L"2"},           {L"ITEM012", L"1"},        {L"ITEM011", L"0"}};
    for (auto& line : lines)
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), line[0], line[1], modelFile.c_str()));

    EXPECT_EQ(0, SetRegDefaultValue(modelFile.c_str(), section.c_str(), m_keyPath));
    EXPECT_EQ(1u, ReadValue(m_keyPath, L"SoundNotifyEnable"));
    EXPECT_EQ(1u, ReadValue(m_keyPath, L"TrayIconEnable"));
    EXPECT_EQ(2u, ReadValue(m_keyPath, L"TrayIconSelected"));
    EXPECT_EQ(1u, ReadValue(NotifyPath(), L"012"));
    EXPECT_EQ(0u, ReadValue(NotifyPath(), L"011"));

    // A section without notification items: the numbers are copied (0 for
    // those it lacks), 4.
    ASSERT_TRUE(WritePrivateProfileStringW(L"MODEL8", L"TrayIconSelected", L"1", modelFile.c_str()));
    // MODEL8 has only TrayIconSelected, so the call returns 4 and SoundNotifyEnable is overwritten
    // with 0.
    EXPECT_EQ(4, SetRegDefaultValue(modelFile.c_str(), L"MODEL8", m_keyPath));
    EXPECT_EQ(0u, ReadValue(m_keyPath, L"SoundNotifyEnable"));
    EXPECT_EQ(1u, ReadValue(m_keyPath, L"TrayIconSelected"));

    // No section for the model, or no such file: no defaults over what the
    // entry holds, in either mode; filling in gives what is missing 0 (off).
    SetValue(m_keyPath, L"SoundNotifyEnable", 1);
    SetValue(m_keyPath, L"TrayIconEnable", 1);
    SetValue(m_keyPath, L"TrayIconSelected", 2);
    const std::wstring noFile = std::wstring(folder) + L"StatusStoreTestNone.ini";
    const struct
    {
        const char* name;
        std::wstring file;
        const wchar_t* section;
    } unread[] = {
        {"no section for the model", modelFile, L"NOSUCHMODEL"},
        {"no such file", noFile, section.c_str()},
        {"no file named", L"", section.c_str()},
    };
    for (const auto& c : unread) {
        SCOPED_TRACE(c.name);
        // Overwrite with nothing to read returns 1 and leaves the entry alone; FillMissing returns
        // 4 and, while every value exists, changes nothing.
        EXPECT_EQ(1, SetRegDefaultValue(c.file.c_str(), c.section, m_keyPath, DefaultsMode::Overwrite));
        EXPECT_EQ(4, SetRegDefaultValue(c.file.c_str(), c.section, m_keyPath, DefaultsMode::FillMissing));
        EXPECT_EQ(1u, ReadValue(m_keyPath, L"SoundNotifyEnable"));
        EXPECT_EQ(1u, ReadValue(m_keyPath, L"TrayIconEnable"));
        EXPECT_EQ(2u, ReadValue(m_keyPath, L"TrayIconSelected"));
        // Removing one value shows the difference: Overwrite leaves it missing, FillMissing writes
        // 0.
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyValueW(HKEY_CURRENT_USER, m_keyPath, L"TrayIconEnable"));
        EXPECT_EQ(1, SetRegDefaultValue(c.file.c_str(), c.section, m_keyPath, DefaultsMode::Overwrite));
        EXPECT_EQ(0xDEADBEEF, ReadValue(m_keyPath, L"TrayIconEnable")) << "the export leaves a missing value missing";
        EXPECT_EQ(4, SetRegDefaultValue(c.file.c_str(), c.section, m_keyPath, DefaultsMode::FillMissing));
        EXPECT_EQ(0u, ReadValue(m_keyPath, L"TrayIconEnable")) << "filled in: off";
        EXPECT_EQ(1u, ReadValue(m_keyPath, L"SoundNotifyEnable")) << "what the entry held stays";
        // Restored so the next case starts from the same three values.
        SetValue(m_keyPath, L"TrayIconEnable", 1);
    }

    const std::wstring missing = std::wstring(m_keyPath) + L"\\NoSuchKey";
    // A key path that does not exist returns 1, and the check below shows that the key is not
    // created.
    EXPECT_EQ(1, SetRegDefaultValue(modelFile.c_str(), section.c_str(), missing.c_str()));
    CRegistryKey gone(HKEY_CURRENT_USER, missing.c_str(), false, KEY_READ);
    EXPECT_FALSE(gone.IsOpen());
    DeleteFileW(modelFile.c_str());
}

} // namespace
