// Target entries in the test prefix's real per-user registry, over printers of
// the simulated driver and the stand-in printer library. Other test programs
// may hold entries of their own under the same roots, so every check looks
// only at entries this program made (names carry the program's variants).
#include "TargetEntry.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "PrnDllStandIn.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <winspool.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests expect entries made without the network flag to sit directly under this
// HKEY_CURRENT_USER key, named "\P" plus digits.
const std::wstring kLocalRoot = L"Software\\Torva\\IKW3\\IKWData\\TVLTarget";
// Entries made with the network flag, that is port entries, go under this key.
const std::wstring kNetworkRoot = L"Software\\Torva\\IKW3\\IKWData\\TVNTarget";

// The key is opened for reading only to learn whether it is there, so any open error, not just a
// missing key, counts as absent.
bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The two calls remove the subkeys and values, then the key itself. Both results are ignored, so a
// path that is already gone does no harm.
void DeleteTree(const std::wstring& path)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

std::wstring ReadText(const std::wstring& path, LPCWSTR name, const std::wstring& fallback = L"<missing>")
{
    WCHAR text[1024] = {};
    // The size passed leaves out the last WCHAR of the zero-filled buffer, so the text read always
    // stays terminated.
    DWORD size = sizeof(text) - sizeof(WCHAR);
    // Only REG_SZ data is accepted. A missing value, another type or a read error all return
    // fallback, which tests compare against.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return fallback;
    return text;
}

DWORD ReadNumber(const std::wstring& path, LPCWSTR name, DWORD fallback = 0xDEADBEEF)
{
    DWORD value = 0, size = sizeof(value);
    // Only REG_DWORD data is accepted. Any failure returns fallback, and the tests read that as
    // "no value", for example for Notify items that must not be written.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return fallback;
    return value;
}

void WriteNumber(const std::wstring& path, LPCWSTR name, DWORD value)
{
    // The result is ignored, so a failed write shows up only in a later read. RegSetKeyValueW
    // creates a missing subkey, which lets tests make a Notify subkey just by writing into it.
    RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof(value));
}

void WriteText(const std::wstring& path, LPCWSTR name, const std::wstring& text)
{
    // The size counts the terminator: a 5-character name gives (5 + 1) * 2 = 12 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

void DeleteValue(const std::wstring& path, LPCWSTR name)
{
    // Used to strip an entry's Name value or a Notify item, which builds the cases for a lost
    // value.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, path.c_str(), name);
}

// The entry number of a path ending in "\P" + 16 digits; -1 otherwise.
long long EntryNumber(const std::wstring& path)
{
    // Example: for "...\P0000000000000012", with the last backslash at index s, the size is s + 18
    // and 'P' sits at s + 1. stoll of the 16 characters that follow gives 12.
    const size_t slash = path.rfind(L'\\');
    // A path one character short or long, or one with a lower-case 'p', returns -1 before any
    // number is parsed.
    if (slash == std::wstring::npos || path.size() != slash + 18 || path[slash + 1] != L'P')
        return -1;
    return std::stoll(path.substr(slash + 2));
}

// Opening the printer named g_refused fails with g_refusedError; every other
// printer opens for real, so entries of other programs are judged as always.
std::wstring g_refused;
DWORD g_refusedError = 0;
BOOL WINAPI OpenRefusing(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    // A null name never matches, so it goes on to the real call.
    if (name && g_refused == name) {
        *handle = nullptr;
        SetLastError(g_refusedError);
        return FALSE;
    }
    return OpenPrinterW(name, handle, defaults);
}
void RefuseOpening(const std::wstring& printer, DWORD error)
{
    g_refused = printer;
    g_refusedError = error;
    // The replacement stays in the table until RestoreSystemCalls, which TearDown calls. Calling
    // this again only changes the name and the error.
    SystemCalls().pfnOpenPrinterW = OpenRefusing;
}

class TargetEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test's name is widened one char at a time into the variant. Every entry name, file
        // name and driver fixture of the test carries this variant, so tests never match each
        // other's entries.
        m_variant = L"Tgt" + std::wstring(test.begin(), test.end());
    }
    void TearDown() override
    {
        // The call table is restored first, so the cleanup below and later tests use the real
        // calls.
        RestoreSystemCalls();
        // Every path pushed by Create, Keep and Record is removed here, and gtest runs TearDown
        // even after a failed assertion.
        for (const std::wstring& path : m_cleanup)
            DeleteTree(path);
        // The stand-in's record keys go once empty (deleting a key fails
        // while it has subkeys).
        RegDeleteKeyW(HKEY_CURRENT_USER, PRNDLL_RECORD_ROOT);
        // Removed the same way; the key stays while it still has subkeys.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\IKWSim");
    }

    // The simulated driver with one printer; the model data names the
    // stand-in printer library (copied into the driver folder) as "PrnDll".
    void InstallDriver(const std::string& modelSection = "")
    {
        // Each call builds a fresh fixture named by the variant; reset frees any earlier one.
        m_fixture.reset(new CDriverFixture(m_variant));
        ASSERT_TRUE(m_fixture->Install()) << m_fixture->Error();
        m_printer = m_fixture->InstallPrinter(L"P");
        ASSERT_FALSE(m_printer.empty()) << m_fixture->Error();
        // The recording library is read whole from the program's folder; an empty result means it
        // could not be read.
        const std::string library = ReadWholeFile(CDriverFixture::ProgramDir() + L"\\PRNSIM.DLL");
        ASSERT_FALSE(library.empty());
        // The library is copied into the driver folder as PRN.DLL. AddDriverFile returns an empty
        // name when it fails.
        ASSERT_FALSE(m_fixture->AddDriverFile(L"PRN.DLL", library).empty()) << m_fixture->Error();
        // The model's PrnDll line names the copy as FileName gives it, and the caller's extra
        // section lines follow.
        WriteModel("PrnDll=" + Narrow(FileName(L"PRN.DLL")) + "\n" + modelSection);
        // The record is registered for cleanup at once, so a test that never reads it still leaves
        // none behind.
        Record(m_printer);
    }
    void WriteModel(const std::string& modelSection)
    {
        // The section heading goes in as written, followed by the caller's lines.
        ASSERT_TRUE(m_fixture->WriteModelData("[@MODEL_ID@]\n" + modelSection)) << m_fixture->Error();
    }
    // Example: for variant "TgtX", FileName(L"PRN.DLL") gives "IKWTTgtXPRN.DLL".
    std::wstring FileName(const std::wstring& suffix) const { return L"IKWT" + m_variant + suffix; }
    // A name no printer has: the variant and a suffix.
    std::wstring Unknown(const std::wstring& suffix) const { return L"IKWT" + m_variant + L" " + suffix; }
    // The stand-in library's record of calls for name (removed after the test).
    std::wstring Record(const std::wstring& name)
    {
        // The library's record for a printer is one key per name under PRNDLL_RECORD_ROOT.
        const std::wstring path = std::wstring(PRNDLL_RECORD_ROOT) + L"\\" + name;
        // The path is pushed on every call. InstallDriver and a test may both record m_printer;
        // the second delete of the same path then finds nothing.
        m_cleanup.push_back(path);
        return path;
    }
    // An entry made for the test (removed after it).
    std::wstring Create(const std::wstring& name, bool network = false)
    {
        WCHAR path[kPathChars] = {};
        // EXPECT rather than ASSERT lets the test go on, with the path from a failed create pushed
        // as it stands.
        EXPECT_EQ(0, CreateTargetEntry(name.c_str(), network, path)) << Narrow(name);
        // Pushed before any later check can fail, so the entry is always removed in TearDown.
        m_cleanup.push_back(path);
        return path;
    }
    // Registers for removal an entry made by a call other than Create.
    std::wstring Keep(const std::wstring& path)
    {
        m_cleanup.push_back(path);
        return path;
    }

    std::wstring m_variant;
    std::unique_ptr<CDriverFixture> m_fixture;
    std::wstring m_printer;
    std::vector<std::wstring> m_cleanup;
};

TEST_F(TargetEntryTest, NewEntryHoldsNameSettingAndTimer)
{
    const std::wstring name = Unknown(L"New");
    // The buffer is filled beforehand to show that the call overwrites it.
    WCHAR path[kPathChars] = L"left over";
    ASSERT_EQ(0, CreateTargetEntry(name.c_str(), false, path));
    Keep(path);
    // find returning 0 means the path starts with the local root followed by "\P".
    EXPECT_EQ(0u, std::wstring(path).find(kLocalRoot + L"\\P"));
    EXPECT_GE(EntryNumber(path), 0) << Narrow(path);
    EXPECT_EQ(name, ReadText(path, L"Name"));
    // A new entry starts with Setting 0 and Timer 10.
    EXPECT_EQ(0u, ReadNumber(path, L"Setting"));
    EXPECT_EQ(10u, ReadNumber(path, L"Timer"));

    const std::wstring port = Unknown(L"Port");
    WCHAR portPath[kPathChars] = {};
    // The network flag puts the entry under the network root instead.
    ASSERT_EQ(0, CreateTargetEntry(port.c_str(), true, portPath));
    Keep(portPath);
    EXPECT_EQ(0u, std::wstring(portPath).find(kNetworkRoot + L"\\P"));
    EXPECT_EQ(port, ReadText(portPath, L"Name"));
}

TEST_F(TargetEntryTest, NewEntryTakesTheSmallestFreeNumber)
{
    // Three entries in a row, then the middle one goes: the next entry
    // takes its number, not one past the end.
    const std::wstring first = Create(Unknown(L"First"));
    const std::wstring second = Create(Unknown(L"Second"));
    const std::wstring third = Create(Unknown(L"Third"));
    // The three creates run back to back, so their numbers are n, n + 1 and n + 2 unless another
    // process creates an entry in between, which these asserts would catch.
    ASSERT_EQ(EntryNumber(first) + 1, EntryNumber(second));
    ASSERT_EQ(EntryNumber(second) + 1, EntryNumber(third));
    // Deleting the middle entry frees n + 1.
    ASSERT_EQ(0, DeleteTargetKeyTree(second.c_str()));
    const std::wstring again = Create(Unknown(L"Again"));
    // The new entry takes n + 1 back, so its whole path equals the deleted one.
    EXPECT_EQ(second, again);
    EXPECT_EQ(Unknown(L"Again"), ReadText(again, L"Name"));
}

TEST_F(TargetEntryTest, EmptyNameCreatesNothing)
{
    const std::wstring before = Create(Unknown(L"Before"));
    for (LPCWSTR name : {static_cast<LPCWSTR>(nullptr), L""}) {
        WCHAR path[kPathChars] = L"left over";
        // Both a null and an empty name return 2 and clear the buffer.
        EXPECT_EQ(2, CreateTargetEntry(name, false, path));
        EXPECT_STREQ(L"", path);
    }
    // The number after ours is still free for the next entry.
    const std::wstring after = Create(Unknown(L"After"));
    // Neither refused call took a number: if before is n, after is n + 1.
    EXPECT_EQ(EntryNumber(before) + 1, EntryNumber(after));
}

TEST_F(TargetEntryTest, FindsEntriesByNameWithoutRegardToCase)
{
    const std::wstring name = Unknown(L"Find Me");
    const std::wstring path = Create(name);
    const std::wstring portPath = Create(Unknown(L"Port"), true);
    std::wstring lower = name, upper = name;
    // The name is built from ASCII text, so lower- and upper-case copies differ from it only in
    // case.
    for (wchar_t& c : lower)
        c = towlower(c);
    for (wchar_t& c : upper)
        c = towupper(c);

    struct Case
    {
        const char* name;
        std::wstring find;
        bool network;
        int size;
        int result;
        std::wstring path;
    };
    // A prefix must not match, and a local name is not looked for among the ports. The size cases
    // show the path needs room for its terminator: a 60-character path fits in 61 and fails with
    // 60, giving result 1 and an empty output.
    const Case cases[] = {
        {"same name", name, false, kPathChars, 0, path},
        {"lower case", lower, false, kPathChars, 0, path},
        {"upper case", upper, false, kPathChars, 0, path},
        {"unknown name", Unknown(L"Nobody"), false, kPathChars, 1, L""},
        {"a prefix of the name", name.substr(0, name.size() - 1), false, kPathChars, 1, L""},
        {"empty name", L"", false, kPathChars, 1, L""},
        {"local name among the ports", name, true, kPathChars, 1, L""},
        {"port", Unknown(L"Port"), true, kPathChars, 0, portPath},
        {"path just fits", name, false, static_cast<int>(path.size()) + 1, 0, path},
        {"path does not fit", name, false, static_cast<int>(path.size()), 1, L""},
    };
    for (const Case& c : cases) {
        // The buffer is filled beforehand, so each failing case must clear it to pass.
        WCHAR out[kPathChars] = L"left over";
        EXPECT_EQ(c.result, FindTargetEntry(c.find.c_str(), c.network, out, c.size)) << c.name;
        EXPECT_EQ(c.path, out) << c.name;
    }
}

TEST_F(TargetEntryTest, EntryThatLostItsNameIsNotFoundByAnEmptyName)
{
    const std::wstring path = Create(Unknown(L"Nameless"));
    // The entry keeps its key but has no Name value.
    DeleteValue(path, L"Name");
    WCHAR out[kPathChars] = L"left over";
    // Neither an empty nor a null name matches the nameless entry, and the output is cleared.
    EXPECT_EQ(1, FindTargetEntry(L"", false, out, kPathChars));
    EXPECT_EQ(1, FindTargetEntry(nullptr, false, out, kPathChars));
    EXPECT_STREQ(L"", out);
}

TEST_F(TargetEntryTest, DeletesOnlyOneEntryTree)
{
    const std::wstring victim = Create(Unknown(L"Victim"));
    // entry is "P" plus 16 digits; digits holds those 16 digits.
    const std::wstring entry = victim.substr(victim.rfind(L'\\') + 1);
    const std::wstring digits = entry.substr(1);
    struct Case
    {
        const char* name;
        std::wstring path;
    };
    // Every path here is something other than exactly one entry key under a target root, and each
    // must return -1 and leave the victim's subkey in place.
    const Case refused[] = {
        {"empty", L""},
        {"the local root", kLocalRoot},
        {"the local root with a backslash", kLocalRoot + L"\\"},
        {"the data key", L"Software\\Torva\\IKW3\\IKWData"},
        {"the software key", L"Software"},
        {"an entry's subkey", victim + L"\\Notify"},
        {"fifteen digits", kLocalRoot + L"\\P" + digits.substr(1)},
        {"seventeen digits", kLocalRoot + L"\\P0" + digits},
        {"lower-case p", kLocalRoot + L"\\p" + digits},
        {"letters among the digits", kLocalRoot + L"\\P" + digits.substr(0, 15) + L"x"},
        {"a trailing backslash", victim + L"\\"},
        {"parent steps", kLocalRoot + L"\\..\\..\\IKW3"},
        {"a root with a longer name", kLocalRoot + L"X\\" + entry},
        {"another tree", L"Software\\Other\\TVLTarget\\" + entry},
        {"a leading backslash", L"\\" + victim},
    };
    // Gives the victim a subkey, so any refused call that deleted something would show as that
    // subkey vanishing.
    WriteNumber(victim + L"\\Notify", L"001", 1);
    for (const Case& c : refused) {
        EXPECT_EQ(-1, DeleteTargetKeyTree(c.path.c_str())) << c.name;
        EXPECT_TRUE(KeyExists(victim + L"\\Notify")) << c.name;
    }
    EXPECT_EQ(-1, DeleteTargetKeyTree(nullptr));

    // A real entry path deletes its whole tree, subkey included, and leaves the root.
    EXPECT_EQ(0, DeleteTargetKeyTree(victim.c_str()));
    EXPECT_FALSE(KeyExists(victim));
    EXPECT_TRUE(KeyExists(kLocalRoot));
    // A second delete of the same path returns -1.
    EXPECT_EQ(-1, DeleteTargetKeyTree(victim.c_str())) << "already gone";

    const std::wstring port = Create(Unknown(L"Port"), true);
    // A two-level subkey shows that deleting a network entry removes its full depth.
    WriteNumber(port + L"\\Deep\\Deeper", L"x", 1);
    EXPECT_EQ(0, DeleteTargetKeyTree(port.c_str()));
    EXPECT_FALSE(KeyExists(port));
}

TEST_F(TargetEntryTest, PurgeRemovesEntriesOfPrintersThatAreGone)
{
    InstallDriver();
    const std::wstring removed = m_fixture->InstallPrinter(L"Removed");
    ASSERT_FALSE(removed.empty()) << m_fixture->Error();

    const std::wstring kept = Create(m_printer);
    // Consecutive stale entries: each deletion moves the next one onto the
    // index just examined.
    const std::wstring gone = Create(removed);
    const std::wstring nameless = Create(Unknown(L"Nameless"));
    DeleteValue(nameless, L"Name");
    const std::wstring empty = Create(Unknown(L"Empty"));
    WriteText(empty, L"Name", L"");
    const std::wstring never = Create(Unknown(L"Never"));
    // A second entry with the existing printer's name, made after the run of stale entries, checks
    // that the scan keeps going after its deletions.
    const std::wstring keptToo = Create(m_printer + L"");
    // A subkey under the stale entry means purge must remove a tree, not an empty key.
    WriteNumber(gone + L"\\Notify", L"001", 1);

    // The named port entry stays although no printer has its name; port entries with an empty name
    // or no name go.
    const std::wstring port = Create(Unknown(L"Port"), true);
    const std::wstring emptyPort = Create(Unknown(L"EmptyPort"), true);
    WriteText(emptyPort, L"Name", L"");
    const std::wstring namelessPort = Create(Unknown(L"NamelessPort"), true);
    DeleteValue(namelessPort, L"Name");

    {
        // Deleting the printer through the spooler after its entry was made makes "gone" a printer
        // that really vanished, unlike "never".
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(removed.c_str()), &printer, &all));
        ASSERT_TRUE(DeletePrinter(printer));
        ClosePrinter(printer);
    }

    EXPECT_EQ(0, PurgeTargetEntries());
    struct Case
    {
        const char* name;
        std::wstring path;
        bool stays;
    };
    const Case cases[] = {
        {"existing printer", kept, true},
        {"removed printer", gone, false},
        {"no name", nameless, false},
        {"empty name", empty, false},
        {"printer that never was", never, false},
        {"existing printer after the stale ones", keptToo, true},
        {"port", port, true},
        {"port with an empty name", emptyPort, false},
        {"port without a name", namelessPort, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stays, KeyExists(c.path)) << c.name;
    // Purge does not change Setting on an entry it keeps.
    EXPECT_EQ(0u, ReadNumber(kept, L"Setting")) << "a kept entry is not marked";
}

TEST_F(TargetEntryTest, PurgeKeepsEntriesWhenTheSpoolerCannotAnswer)
{
    InstallDriver();
    const std::wstring entry = Create(m_printer);
    struct Case
    {
        const char* name;
        DWORD error;
        bool stays;
    };
    // Only ERROR_INVALID_PRINTER_NAME means the printer is gone; every other error means the
    // spooler cannot say, so the entry stays. The removing case comes last, since the cases before
    // it need the entry.
    const Case cases[] = {
        {"spooler stopped", RPC_S_SERVER_UNAVAILABLE, true},    {"server unreachable", ERROR_BAD_NETPATH, true},
        {"access denied", ERROR_ACCESS_DENIED, true},           {"no memory", ERROR_NOT_ENOUGH_MEMORY, true},
        {"no such printer", ERROR_INVALID_PRINTER_NAME, false},
    };
    for (const Case& c : cases) {
        RefuseOpening(m_printer, c.error);
        EXPECT_EQ(0, PurgeTargetEntries()) << c.name;
        EXPECT_EQ(c.stays, KeyExists(entry)) << c.name;
        if (c.stays) {
            // A kept entry also keeps Setting at 0.
            EXPECT_EQ(0u, ReadNumber(entry, L"Setting")) << c.name;
        }
    }
}

TEST_F(TargetEntryTest, PrinterIsGoneOnlyWhenTheSpoolerSaysSo)
{
    InstallDriver();
    EXPECT_FALSE(IsPrinterGone(m_printer.c_str()));
    EXPECT_TRUE(IsPrinterGone(Unknown(L"Nobody").c_str()));
    // An empty name counts as a gone printer.
    EXPECT_TRUE(IsPrinterGone(L""));
    RefuseOpening(m_printer, RPC_S_SERVER_UNAVAILABLE);
    // An open that fails for any reason other than an invalid name does not make the printer gone.
    EXPECT_FALSE(IsPrinterGone(m_printer.c_str()));
    RefuseOpening(m_printer, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(IsPrinterGone(m_printer.c_str()));
    RefuseOpening(m_printer, ERROR_INVALID_PRINTER_NAME);
    EXPECT_TRUE(IsPrinterGone(m_printer.c_str()));
}

TEST_F(TargetEntryTest, CreatesWithDefaultsThroughThePrinterLibrary)
{
    InstallDriver();
    const std::wstring record = Record(m_printer);
    // A stale entry goes before the new one is made (which may then take
    // its number).
    Create(Unknown(L"Stale"));

    // network and created start at the opposite of the expected results, so the test sees the call
    // set both.
    bool network = true, created = false;
    WCHAR path[kPathChars] = L"left over";
    ASSERT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_fixture->ModelId().c_str(), &network, path,
                                         &created));
    Keep(path);
    EXPECT_FALSE(network);
    EXPECT_TRUE(created);
    WCHAR stale[kPathChars];
    // The stale entry was purged before creation, so it is not found (result 1).
    EXPECT_EQ(1, FindTargetEntry(Unknown(L"Stale").c_str(), false, stale, kPathChars));
    EXPECT_EQ(0u, std::wstring(path).find(kLocalRoot + L"\\P"));
    EXPECT_EQ(m_printer, ReadText(path, L"Name"));

    // The library was called once, with the entry already in place.
    EXPECT_EQ(1u, ReadNumber(record, L"Calls"));
    EXPECT_EQ(m_printer, ReadText(record, L"Printer"));
    EXPECT_EQ(m_fixture->DriverName(), ReadText(record, L"Driver"));
    EXPECT_EQ(L"FILE:", ReadText(record, L"Port"));
    EXPECT_EQ(m_fixture->ModelId(), ReadText(record, L"ModelId"));
    // No model file was passed, so the record holds an empty text.
    EXPECT_EQ(L"", ReadText(record, L"ModelFile"));
    // The recorded path equals the created one, so the entry existed when the library was called.
    EXPECT_EQ(std::wstring(path), ReadText(record, L"EntryPath"));

    // Found the next time: the created flag is left alone and the library
    // is not called again.
    network = true;
    created = true;
    WCHAR again[kPathChars] = {};
    EXPECT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_fixture->ModelId().c_str(), &network, again,
                                         &created));
    EXPECT_STREQ(path, again);
    EXPECT_FALSE(network);
    EXPECT_TRUE(created);
    EXPECT_EQ(1u, ReadNumber(record, L"Calls"));
    // Once the entry is found, a null port, model, network flag and created flag are all accepted.
    EXPECT_EQ(0, FindOrCreateTargetEntry(m_printer.c_str(), nullptr, nullptr, nullptr, again, nullptr));
    EXPECT_STREQ(path, again);
}

TEST_F(TargetEntryTest, ResultOfThePrinterLibraryIsPassedOn)
{
    InstallDriver();
    const std::wstring record = Record(m_printer);
    // The library reads Result from its record and returns it; FindOrCreateTargetEntry passes 7 on
    // unchanged.
    WriteNumber(record, L"Result", 7);
    bool created = true;
    WCHAR path[kPathChars] = {};
    EXPECT_EQ(
        7, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_fixture->ModelId().c_str(), nullptr, path, &created));
    Keep(path);
    // A nonzero library result leaves created false, even though the entry was made.
    EXPECT_FALSE(created);
    EXPECT_EQ(1u, ReadNumber(record, L"Calls"));
    // The entry itself was made and is found from now on.
    EXPECT_EQ(m_printer, ReadText(path, L"Name"));
    WCHAR found[kPathChars] = {};
    EXPECT_EQ(0, FindTargetEntry(m_printer.c_str(), false, found, kPathChars));
    EXPECT_STREQ(path, found);
}

TEST_F(TargetEntryTest, PrinterLibraryThatCannotServe)
{
    InstallDriver();
    // A real library that lacks the export, copied as OTHER.DLL.
    const std::string regModule = ReadWholeFile(m_fixture->RegModulePath());
    ASSERT_FALSE(regModule.empty());
    ASSERT_FALSE(m_fixture->AddDriverFile(L"OTHER.DLL", regModule).empty()) << m_fixture->Error();
    // A text file posing as a library.
    ASSERT_FALSE(m_fixture->AddDriverFile(L"TEXT.DLL", "not a library").empty()) << m_fixture->Error();
    struct Case
    {
        const char* name;
        std::string section;
        int result;
    };
    // Result 4 when no library could be loaded (no PrnDll line, a missing file, or a file that is
    // not a library); result 5 when the library loads but lacks the export.
    const Case cases[] = {
        {"no PrnDll", "BmpDll=b.dll\n", 4},
        {"missing file", "PrnDll=" + Narrow(FileName(L"NONE.DLL")) + "\n", 4},
        {"not a library", "PrnDll=" + Narrow(FileName(L"TEXT.DLL")) + "\n", 4},
        {"library without the export", "PrnDll=" + Narrow(FileName(L"OTHER.DLL")) + "\n", 5},
    };
    for (const Case& c : cases) {
        WriteModel(c.section);
        bool created = true;
        WCHAR path[kPathChars] = {};
        EXPECT_EQ(c.result, FindOrCreateTargetEntry(m_printer.c_str(), L"FILE:", m_fixture->ModelId().c_str(), nullptr,
                                                    path, &created))
            << c.name;
        // In each case the entry is still made and named. Deleting it lets the next case create it
        // afresh.
        EXPECT_FALSE(created) << c.name;
        EXPECT_EQ(m_printer, ReadText(path, L"Name")) << c.name;
        EXPECT_EQ(0, DeleteTargetKeyTree(path)) << c.name;
    }
    // No record key means the recording library was not reached in any case.
    EXPECT_FALSE(KeyExists(Record(m_printer))) << "the stand-in was never called";
}

TEST_F(TargetEntryTest, PortOnlyEntryGoesUnderTheNetworkRoot)
{
    const std::wstring port = Unknown(L"Port");
    // Registers the port's record path for cleanup only.
    Record(port);
    bool network = false, created = true;
    WCHAR path[kPathChars] = {};
    // Without a printer there is no driver, so no printer library to call.
    EXPECT_EQ(4, FindOrCreateTargetEntry(L"", port.c_str(), L"IKWTEST", &network, path, &created));
    Keep(path);
    EXPECT_TRUE(network);
    EXPECT_FALSE(created);
    EXPECT_EQ(0u, std::wstring(path).find(kNetworkRoot + L"\\P"));
    EXPECT_EQ(port, ReadText(path, L"Name"));
    WCHAR found[kPathChars] = {};
    // The second call finds the entry by port alone, with a null printer.
    EXPECT_EQ(0, FindOrCreateTargetEntry(nullptr, port.c_str(), nullptr, &network, found, nullptr));
    EXPECT_STREQ(path, found);

    // A printer name wins over the port.
    const std::wstring printer = Unknown(L"Printer");
    network = true;
    // The unknown printer has no driver, so the result is 4 again, and the entry goes under the
    // local root.
    EXPECT_EQ(4, FindOrCreateTargetEntry(printer.c_str(), port.c_str(), L"IKWTEST", &network, found, nullptr));
    Keep(found);
    EXPECT_FALSE(network);
    EXPECT_EQ(0u, std::wstring(found).find(kLocalRoot + L"\\P"));
    EXPECT_EQ(printer, ReadText(found, L"Name"));
}

TEST_F(TargetEntryTest, NoNameGivesNoEntry)
{
    bool network = true;
    WCHAR path[kPathChars] = L"left over";
    // With no printer and no port the result is 1, network is set false and the path is cleared.
    EXPECT_EQ(1, FindOrCreateTargetEntry(L"", L"", L"IKWTEST", &network, path, nullptr));
    EXPECT_FALSE(network);
    EXPECT_STREQ(L"", path);
}

class NotifyDefaultsTest : public TargetEntryTest
{
protected:
    void SetUp() override
    {
        TargetEntryTest::SetUp();
        WCHAR folder[MAX_PATH];
        // GetTempPathW ends the folder with a backslash, so the file name is appended directly.
        GetTempPathW(MAX_PATH, folder);
        m_model = std::wstring(folder) + L"IKWT" + m_variant + L".ini";
        // Each test gets its own entry; items are copied into its Notify subkey.
        m_entry = Create(Unknown(L"Notify"));
        m_notify = m_entry + L"\\Notify";
    }
    void TearDown() override
    {
        // The ini file is removed before the base TearDown deletes the entries.
        DeleteFileW(m_model.c_str());
        TargetEntryTest::TearDown();
    }
    void WriteIni(const std::string& text)
    {
        // Binary mode with truncation makes each write replace the file with exactly text, with
        // "\n" kept as is.
        std::ofstream file(m_model.c_str(), std::ios::binary | std::ios::trunc);
        file << text;
    }
    bool Copy(LPCWSTR section = L"MODEL") { return CopyNotifyDefaults(m_entry.c_str(), section, m_model.c_str()); }

    std::wstring m_model, m_entry, m_notify;
};

TEST_F(NotifyDefaultsTest, CopiesItemLinesAndKeepsTheUsersValues)
{
    // ITEMNUM=2 leads to ITEM001 and ITEM002 being copied as DWORD values named "001" and "002";
    // ITEMX is skipped.
    WriteIni("[MODEL]\nITEMNUM=2\nITEM001=1\nITEMX=5\nITEM002=0\n");
    ASSERT_TRUE(Copy());
    EXPECT_EQ(1u, ReadNumber(m_notify, L"001"));
    EXPECT_EQ(0u, ReadNumber(m_notify, L"002"));

    // The user changed one value and lost another: the first stays, the
    // second comes back.
    WriteNumber(m_notify, L"001", 0);
    DeleteValue(m_notify, L"002");
    // The second copy brings "002" back as 1 but leaves "001" at the user's 0, because a value
    // that is present is kept.
    WriteIni("[MODEL]\nITEMNUM=2\nITEM001=1\nITEM002=1\n");
    ASSERT_TRUE(Copy());
    EXPECT_EQ(0u, ReadNumber(m_notify, L"001"));
    EXPECT_EQ(1u, ReadNumber(m_notify, L"002"));
}

TEST_F(NotifyDefaultsTest, OnlyWellFormedLinesUpToTheCount)
{
    // Worked: with ITEMNUM=3 the well-formed lines are ITEM010, item011 and ITEM012, and all three
    // are copied while ITEM013 and ITEM014 are not. The count limits well-formed lines read, not
    // item numbers, since 10 exceeds 3.
    WriteIni("[MODEL]\nITEMNUM=3\n"
             "ITEM0001=1\nITEM01=1\nITEMABC=1\nXITEM004=1\nITEM005=\nITEM006=x\n"
             "ITEM010=1\nitem011=1\nITEM012 = 5\nITEM013=1\nITEM014=1\n");
    ASSERT_TRUE(Copy());
    struct Case
    {
        const char* name;
        LPCWSTR value;
        DWORD expected;
    };
    const Case cases[] = {
        {"four digits", L"0001", 0xDEADBEEF},   {"two digits", L"01", 0xDEADBEEF},
        {"leading letter", L"004", 0xDEADBEEF}, {"no number", L"005", 0xDEADBEEF},
        {"not a number", L"006", 0xDEADBEEF},   {"first item", L"010", 1},
        {"lower-case key", L"011", 1},          {"blanks around the equals sign", L"012", 5},
        {"past the count", L"013", 0xDEADBEEF}, {"past the count too", L"014", 0xDEADBEEF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ReadNumber(m_notify, c.value)) << c.name;
}

TEST_F(NotifyDefaultsTest, NothingToCopy)
{
    struct Case
    {
        const char* name;
        std::string ini;
        LPCWSTR section;
    };
    // Each case copies nothing and returns false: no count, a count of 0, the section missing, or
    // an empty section name.
    const Case cases[] = {
        {"no ITEMNUM", "[MODEL]\nITEM001=1\n", L"MODEL"},
        {"ITEMNUM 0", "[MODEL]\nITEMNUM=0\nITEM001=1\n", L"MODEL"},
        {"other section", "[OTHER]\nITEMNUM=1\nITEM001=1\n", L"MODEL"},
        {"empty section name", "[MODEL]\nITEMNUM=1\nITEM001=1\n", L""},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        EXPECT_FALSE(Copy(c.section)) << c.name;
        EXPECT_EQ(0xDEADBEEF, ReadNumber(m_notify, L"001")) << c.name;
    }
}

TEST_F(NotifyDefaultsTest, SectionThatFillsTheBufferIsNotUsed)
{
    std::string ini = "[MODEL]\nITEMNUM=1\nITEM001=1\n";
    // Pads with lines of about fifty characters until the text passes 40,000. The ITEM lines come
    // first, yet nothing is copied.
    while (ini.size() < 40000)
        ini += "PAD" + std::to_string(ini.size()) + "=0123456789012345678901234567890123456789\n";
    WriteIni(ini);
    EXPECT_FALSE(Copy());
    EXPECT_EQ(0xDEADBEEF, ReadNumber(m_notify, L"001"));
}

TEST_F(NotifyDefaultsTest, EntryThatIsGoneIsNotMadeAgain)
{
    WriteIni("[MODEL]\nITEMNUM=1\nITEM001=1\n");
    // The entry is deleted before the copy, so Copy returns false and does not create the key
    // again.
    ASSERT_EQ(0, DeleteTargetKeyTree(m_entry.c_str()));
    EXPECT_FALSE(Copy());
    EXPECT_FALSE(KeyExists(m_entry));
}

TEST_F(TargetEntryTest, MonitoringSwitchOfThePrinterData)
{
    InstallDriver();
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    // Full access lets the test write printer data directly.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(m_printer.c_str()), &printer, &all));
    // A printer with no IKWSetting value gives 0.
    EXPECT_EQ(0, IsMonitorDisabled(m_printer.c_str())) << "no value";
    struct Case
    {
        const char* name;
        DWORD type;
        DWORD value;
        DWORD size;
        int expected;
    };
    // Only a REG_DWORD of 1 switches monitoring off; 0, 2 and a one-byte binary 1 do not. Each
    // write replaces the same value, so all cases share one printer.
    const Case cases[] = {
        {"switched off", REG_DWORD, 1, 4, 1},
        {"zero", REG_DWORD, 0, 4, 0},
        {"two", REG_DWORD, 2, 4, 0},
        {"one byte", REG_BINARY, 1, 1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer, const_cast<LPWSTR>(L"IKWSetting"), c.type,
                                  reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.value)), c.size))
            << c.name;
        EXPECT_EQ(c.expected, IsMonitorDisabled(m_printer.c_str())) << c.name;
    }
    ClosePrinter(printer);
    // An unknown printer gives 1, while an empty or null name gives 0.
    EXPECT_EQ(1, IsMonitorDisabled(Unknown(L"Nobody").c_str())) << "no such printer";
    EXPECT_EQ(0, IsMonitorDisabled(L"")) << "empty name";
    EXPECT_EQ(0, IsMonitorDisabled(nullptr)) << "null name";
}

TEST_F(TargetEntryTest, MonitorStateTellsGoneFromUnreachable)
{
    InstallDriver();
    EXPECT_EQ(kMonitorOn, GetPrinterMonitorState(m_printer.c_str()));
    // An empty name counts as on.
    EXPECT_EQ(kMonitorOn, GetPrinterMonitorState(L"")) << "a port-only caller has no printer to ask";
    EXPECT_EQ(kMonitorPrinterGone, GetPrinterMonitorState(Unknown(L"Nobody").c_str()));
    struct Case
    {
        const char* name;
        DWORD error;
        PrinterMonitorState expected;
    };
    // The three errors that leave the spooler unable to answer give kMonitorUnknown, and an
    // invalid name gives kMonitorPrinterGone.
    const Case cases[] = {
        {"spooler stopped", RPC_S_SERVER_UNAVAILABLE, kMonitorUnknown},
        {"server unreachable", ERROR_BAD_NETPATH, kMonitorUnknown},
        {"access denied", ERROR_ACCESS_DENIED, kMonitorUnknown},
        {"no such printer", ERROR_INVALID_PRINTER_NAME, kMonitorPrinterGone},
    };
    for (const Case& c : cases) {
        RefuseOpening(m_printer, c.error);
        EXPECT_EQ(c.expected, GetPrinterMonitorState(m_printer.c_str())) << c.name;
        EXPECT_EQ(1, IsMonitorDisabled(m_printer.c_str())) << c.name << ": monitoring cannot run either way";
    }
    // The table is restored before the real open below.
    RestoreSystemCalls();
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(m_printer.c_str()), &printer, &all));
    const DWORD off = 1;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer, const_cast<LPWSTR>(L"IKWSetting"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&off)), sizeof(off)));
    ClosePrinter(printer);
    // With IKWSetting set to 1, the state reads as switched off.
    EXPECT_EQ(kMonitorSwitchedOff, GetPrinterMonitorState(m_printer.c_str()));
}

} // namespace
