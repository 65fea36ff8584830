// Registry key objects on real keys of the test prefix; the machine-wide keys
// also through the stand-in of the driver's registry-access library.
#include "RegistryKey.h"
#include "DriverFixture.h"
#include "DriverRegMode.h"
#include "RegModStandIn.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each test's key sits under this path in HKEY_CURRENT_USER.
const wchar_t kTestRoot[] = L"Software\\IKWTest\\RegistryKey";

// Typed access to the stand-in's test hooks in the loaded library.
template <typename Proc>
Proc StandInHook(const std::wstring& path, const char* name)
{
    // Goes through a plain function pointer type on the way from FARPROC to Proc. Gives null when
    // the hook is not found.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(path.c_str()), name)));
}

LONG StandInCalls(const std::wstring& path, UINT ordinal)
{
    const auto count = StandInHook<SimRegModCallCountProc>(path, SIM_REGMOD_CALL_COUNT);
    // -1 when the hook is not found.
    return count ? count(ordinal) : -1;
}

void SetRaw(HKEY root, const std::wstring& path, LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    // An ASSERT here ends only this helper; the calling test carries on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

bool KeyExists(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A fresh per-test key under HKEY_CURRENT_USER, removed afterwards.
class RegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key is named after the test. It is deleted before the test as well, so leftovers
        // from an aborted run cannot change the result.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_path = std::wstring(kTestRoot) + L"\\" + std::wstring(test.begin(), test.end());
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str()); }

    std::wstring m_path;
};

TEST_F(RegistryKeyTest, CreateAnswersTrueOnlyForANewKey)
{
    CRegistryKey key;
    // Create answers true only when it made the key. The second object below finds the key
    // existing, answers false, and still opens it.
    EXPECT_TRUE(key.Create(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS));
    EXPECT_TRUE(key.IsOpen());
    CRegistryKey again;
    EXPECT_FALSE(again.Create(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS));
    EXPECT_TRUE(again.IsOpen()) << "an existing key is opened";
}

TEST_F(RegistryKeyTest, ConstructorAccessDefaultsAndOutcome)
{
    // With create false a missing key stays closed and its handle is null.
    CRegistryKey missing(HKEY_CURRENT_USER, m_path.c_str(), false);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(nullptr, missing.Handle());
    CRegistryKey created(HKEY_CURRENT_USER, m_path.c_str(), true);
    EXPECT_TRUE(created.IsOpen());
    // A created key gets KEY_ALL_ACCESS and an opened one gets KEY_READ.
    EXPECT_EQ(static_cast<REGSAM>(KEY_ALL_ACCESS), created.Access());
    CRegistryKey opened(HKEY_CURRENT_USER, m_path.c_str(), false);
    EXPECT_TRUE(opened.IsOpen());
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ), opened.Access());
    opened.Close();
    EXPECT_FALSE(opened.IsOpen());
    EXPECT_EQ(nullptr, opened.Handle());
}

TEST_F(RegistryKeyTest, QueryStringReadsWholeValuesOrGivesTheDefault)
{
    struct Case
    {
        const char* name;
        DWORD type;
        std::vector<BYTE> data; // empty with type 0: no value at all
        DWORD sizeHint;
        const wchar_t* expected;
    };
    // The bytes include the terminating zero, as a normally stored REG_SZ has.
    auto text = [](const wchar_t* s) {
        const BYTE* b = reinterpret_cast<const BYTE*>(s);
        return std::vector<BYTE>(b, b + (wcslen(s) + 1) * sizeof(WCHAR));
    };
    // A hint smaller than the value gives the default and never a cut text. Data without a
    // terminator, or of odd length, still reads whole: {'A',0,'B'} reads as "AB". The value type
    // is not checked.
    const Case cases[] = {
        {"missing value", 0, {}, 0, L"default"},
        {"empty text", REG_SZ, text(L""), 0, L""},
        {"text", REG_SZ, text(L"C:\\Program Files\\Torva"), 0, L"C:\\Program Files\\Torva"},
        {"text fits the hint", REG_SZ, text(L"abc"), 8, L"abc"},
        {"hint too small: never a cut text", REG_SZ, text(L"abcdef"), 4, L"default"},
        {"text without terminator", REG_SZ, {'a', 0, 'b', 0}, 0, L"ab"},
        {"odd length: last byte is a character", REG_BINARY, {'A', 0, 'B'}, 0, L"AB"},
        {"one byte", REG_BINARY, {'A'}, 0, L"A"},
        {"type is not checked", REG_DWORD, {'O', 0, 'K', 0}, 0, L"OK"},
        {"empty binary", REG_BINARY, {}, 0, L""},
    };
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    ASSERT_TRUE(key.IsOpen());
    int row = 0;
    for (const Case& c : cases) {
        // Each row uses its own value name. A row with type 0 writes nothing, so its value is
        // missing.
        const std::wstring name = L"v" + std::to_wstring(row++);
        if (c.type)
            SetRaw(HKEY_CURRENT_USER, m_path, name.c_str(), c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        EXPECT_STREQ(c.expected, key.QueryString(name.c_str(), L"default", c.sizeHint)) << c.name;
    }
}

TEST_F(RegistryKeyTest, GetDwordTakesOnlyFourByteValues)
{
    struct Case
    {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
        DWORD expected;
    };
    // Only four-byte data is taken; two or eight bytes give the default 77 as if missing. The
    // bytes are little-endian: 78 56 34 12 reads as 0x12345678.
    const Case cases[] = {
        {"missing", 0, {}, 77},
        {"number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {"two bytes would mix with the default", REG_BINARY, {1, 0}, 77},
        {"eight bytes", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 77},
    };
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    int row = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"d" + std::to_wstring(row++);
        if (c.type)
            SetRaw(HKEY_CURRENT_USER, m_path, name.c_str(), c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        EXPECT_EQ(c.expected, key.GetDword(name.c_str(), 77)) << c.name;
    }
    // A missing value gives 0xFFFFFFFF here instead of a chosen default.
    EXPECT_EQ(0xFFFFFFFFu, key.GetDwordOrInvalid(L"missing"));
}

TEST_F(RegistryKeyTest, WritesReadBack)
{
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    EXPECT_TRUE(key.SetString(L"Text", L"value"));
    // A null text is stored and reads back as empty text, not as the default.
    EXPECT_TRUE(key.SetString(L"Null", nullptr));
    EXPECT_TRUE(key.SetDword(L"Number", 42));
    CRegistryKey reader(HKEY_CURRENT_USER, m_path.c_str(), false);
    EXPECT_STREQ(L"value", reader.QueryString(L"Text", L"default"));
    EXPECT_STREQ(L"", reader.QueryString(L"Null", L"default"));
    EXPECT_EQ(42u, reader.GetDword(L"Number", 0));
    // A key opened with KEY_READ refuses writes.
    EXPECT_FALSE(reader.SetDword(L"Number", 1)) << "opened for reading only";
}

TEST_F(RegistryKeyTest, ClosedKeyAnswersDefaultsAndRefusesWrites)
{
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), false);
    ASSERT_FALSE(key.IsOpen());
    EXPECT_STREQ(L"default", key.QueryString(L"x", L"default"));
    EXPECT_EQ(5u, key.GetDword(L"x", 5));
    EXPECT_FALSE(key.SetString(L"x", L"y"));
    EXPECT_FALSE(key.SetDword(L"x", 1));
    EXPECT_TRUE(key.EnumKey(0).IsEmpty());
    EXPECT_TRUE(key.EnumValue(0).IsEmpty());
    EXPECT_FALSE(key.DeleteKeyTree(L"x"));
    // size starts at 1, so the check below proves GetStatusBlock resets it to 0.
    DWORD size = 1;
    EXPECT_EQ(nullptr, key.GetStatusBlock(&size));
    EXPECT_EQ(0u, size);
}

TEST_F(RegistryKeyTest, EnumeratesSubkeysAndValues)
{
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    // These temporaries create the subkeys and close them at once.
    CRegistryKey(HKEY_CURRENT_USER, (m_path + L"\\Alpha").c_str(), true);
    CRegistryKey(HKEY_CURRENT_USER, (m_path + L"\\Beta").c_str(), true);
    key.SetDword(L"One", 1);
    std::vector<std::wstring> keys, values;
    // Enumeration stops at the first empty name. Each index is read twice: once to test for the
    // end and once to keep the name.
    for (DWORD i = 0; !key.EnumKey(i).IsEmpty(); ++i)
        keys.push_back(static_cast<LPCWSTR>(key.EnumKey(i)));
    for (DWORD i = 0; !key.EnumValue(i).IsEmpty(); ++i)
        values.push_back(static_cast<LPCWSTR>(key.EnumValue(i)));
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta"}), keys);
    EXPECT_EQ((std::vector<std::wstring>{L"One"}), values);
}

TEST_F(RegistryKeyTest, EnumValueDataGivesNameAndTextOfEachValue)
{
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    const std::wstring text200(200, L'a'), text255(255, L'b'), text256(256, L'c');
    const std::wstring unterminated = L"no end";
    const DWORD number = 7;
    struct Case
    {
        const char* name;
        const wchar_t* value;
        DWORD type;
        const void* data;
        DWORD bytes;
        const wchar_t* expected;
    };
    // 255 characters plus a terminator is the longest text returned. 256 characters give empty
    // text, with or without a terminator. Shorter text stored without a terminator still reads
    // whole. Any type other than REG_SZ, REG_EXPAND_SZ included, gives empty text.
    const Case cases[] = {
        {"200 characters complete", L"V200", REG_SZ, text200.c_str(), 201 * sizeof(WCHAR), text200.c_str()},
        {"255 characters complete", L"V255", REG_SZ, text255.c_str(), 256 * sizeof(WCHAR), text255.c_str()},
        {"256 characters are too many", L"V256", REG_SZ, text256.c_str(), 257 * sizeof(WCHAR), L""},
        {"256 characters without terminator", L"V256raw", REG_SZ, text256.c_str(), 256 * sizeof(WCHAR), L""},
        {"stored without terminator", L"Raw", REG_SZ, unterminated.c_str(), 6 * sizeof(WCHAR), L"no end"},
        {"empty text", L"Empty", REG_SZ, L"", sizeof(WCHAR), L""},
        {"a number is no text", L"Number", REG_DWORD, &number, sizeof(number), L""},
        {"expandable text is not plain text", L"Expand", REG_EXPAND_SZ, L"%TEMP%", 7 * sizeof(WCHAR), L""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key.Handle(), c.value, 0, c.type, static_cast<const BYTE*>(c.data), c.bytes))
            << c.name;
        DWORD index = 0;
        CWideString name;
        // Indexes are scanned until the case's name turns up. An empty name means the end came
        // first, which fails the test.
        for (;; ++index) {
            const CWideString data = key.EnumValueData(index, name);
            ASSERT_FALSE(name.IsEmpty()) << c.name << ": not found by enumeration";
            if (!lstrcmpW(name, c.value)) {
                EXPECT_STREQ(c.expected, data) << c.name;
                break;
            }
        }
        // Each case's value is deleted, so the next case scans a key holding only its own value.
        RegDeleteValueW(key.Handle(), c.value);
    }
}

TEST_F(RegistryKeyTest, EnumValueDataEmptyPastTheEndForLongNamesAndClosedKeys)
{
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    const std::wstring longName(300, L'n');
    // The name is 300 characters, beyond the 255 the enumeration accepts.
    key.SetString(longName.c_str(), L"x");
    // The name starts as "stale" to show that an empty result also clears it.
    CWideString name(L"stale");
    EXPECT_TRUE(key.EnumValueData(0, name).IsEmpty());
    EXPECT_TRUE(name.IsEmpty()) << "a name longer than 255 characters";
    RegDeleteValueW(key.Handle(), longName.c_str());
    key.SetString(L"Only", L"one");
    EXPECT_STREQ(L"one", key.EnumValueData(0, name));
    EXPECT_STREQ(L"Only", name);
    name = L"stale";
    EXPECT_TRUE(key.EnumValueData(1, name).IsEmpty());
    EXPECT_TRUE(name.IsEmpty()) << "past the end";
    CRegistryKey closed;
    name = L"stale";
    EXPECT_TRUE(closed.EnumValueData(0, name).IsEmpty());
    EXPECT_TRUE(name.IsEmpty()) << "closed key";
}

TEST_F(RegistryKeyTest, DeleteKeyTreeRemovesEveryLevel)
{
    // Three levels under Tree, plus the sibling Keep, which must survive.
    for (const wchar_t* sub : {L"\\Tree\\A\\A1\\A11", L"\\Tree\\A\\A2", L"\\Tree\\B", L"\\Keep"})
        CRegistryKey(HKEY_CURRENT_USER, (m_path + sub).c_str(), true);
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), false, KEY_ALL_ACCESS);
    EXPECT_TRUE(key.DeleteKeyTree(L"Tree"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, m_path + L"\\Tree"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_path + L"\\Keep"));
    // Once the tree is gone, a second delete answers false.
    EXPECT_FALSE(key.DeleteKeyTree(L"Tree")) << "nothing left to delete";
}

// Every subkey goes, relative to the open key, whatever the key's own path.
TEST_F(RegistryKeyTest, DeleteSubkeysEmptiesTheKeyAndKeepsIt)
{
    for (const wchar_t* sub : {L"\\Box\\A\\A1", L"\\Box\\B", L"\\Box\\C", L"\\Keep"})
        CRegistryKey(HKEY_CURRENT_USER, (m_path + sub).c_str(), true);
    // Box is opened with full access without creating it again.
    CRegistryKey box(HKEY_CURRENT_USER, (m_path + L"\\Box").c_str(), false, KEY_ALL_ACCESS);
    ASSERT_TRUE(box.SetDword(L"Initialize", 1));
    EXPECT_TRUE(box.DeleteSubkeys());
    EXPECT_TRUE(box.EnumKey(0).IsEmpty()) << "no subkey is left";
    EXPECT_EQ(1u, box.GetDword(L"Initialize", 0)) << "the key and its values stay";
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_path + L"\\Keep")) << "nothing beside the key";
    // DeleteSubkeys answers true when there is nothing to delete, and also on a closed key.
    EXPECT_TRUE(box.DeleteSubkeys()) << "none to delete";
    CRegistryKey closed;
    EXPECT_TRUE(closed.DeleteSubkeys()) << "a closed key has none";
}

TEST_F(RegistryKeyTest, DeleteKeyTreeRefusesEmptyMalformedAndTopLevelPaths)
{
    CRegistryKey(HKEY_CURRENT_USER, (m_path + L"\\Child").c_str(), true);
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), false, KEY_ALL_ACCESS);
    // Null, empty, a leading backslash, a trailing backslash and a doubled backslash are all
    // refused. The empty path matters most, since it would name the key itself.
    for (const wchar_t* path : {L"", L"\\Child", L"Child\\", L"Child\\\\X"})
        EXPECT_FALSE(key.DeleteKeyTree(path)) << Narrow(path);
    EXPECT_FALSE(key.DeleteKeyTree(nullptr));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_path)) << "an empty path would name the key itself";
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_path + L"\\Child"));

    // A key directly below a hive, seen from a key opened on the hive itself.
    const std::wstring topLevel = L"IKWTestTopLevel";
    CRegistryKey(HKEY_CURRENT_USER, topLevel.c_str(), true);
    // An empty path opens the hive root itself. Deleting a key directly below a hive from it is
    // refused.
    CRegistryKey hive(HKEY_CURRENT_USER, L"", false, KEY_ALL_ACCESS);
    ASSERT_TRUE(hive.IsOpen());
    EXPECT_FALSE(hive.DeleteKeyTree(topLevel.c_str()));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, topLevel));
    // The top-level key is removed directly, since the object refused to.
    RegDeleteTreeW(HKEY_CURRENT_USER, topLevel.c_str());

    // A key opened below another key's handle: its place is not known.
    CRegistryKey parent(HKEY_CURRENT_USER, kTestRoot, false);
    // The key is opened relative to a parent handle, so the object has no full path for it.
    // DeleteKeyTree refuses on it.
    CRegistryKey relative(parent.Handle(), m_path.substr(wcslen(kTestRoot) + 1).c_str(), false, KEY_ALL_ACCESS);
    ASSERT_TRUE(relative.IsOpen());
    EXPECT_FALSE(relative.DeleteKeyTree(L"Child"));
}

TEST_F(RegistryKeyTest, StatusBlockHoldsTheWholeValue)
{
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), true);
    DWORD size = 1;
    EXPECT_EQ(0u, key.GetStatusSize());
    EXPECT_EQ(nullptr, key.GetStatusBlock(&size)) << "no Status value";
    EXPECT_EQ(0u, size);
    // The value holds a zero byte in the middle. Size and block must still cover every byte, not
    // stop at the zero.
    const BYTE reply[] = {'@', 'B', 'D', 'C', 0, 'S', 'T'};
    SetRaw(HKEY_CURRENT_USER, m_path, L"Status", REG_BINARY, reply, sizeof(reply));
    EXPECT_EQ(sizeof(reply), key.GetStatusSize());
    BYTE* block = key.GetStatusBlock(&size);
    ASSERT_NE(nullptr, block);
    ASSERT_EQ(sizeof(reply), size);
    EXPECT_EQ(0, memcmp(reply, block, sizeof(reply)));
    // The caller owns the returned block and frees it with delete[].
    delete[] block;
}

// Machine-wide keys of a simulated driver, read with the mode off and on.
class HklmRegistryKeyTest : public ::testing::Test
{
protected:
    void Install(const wchar_t* variant, RegModuleKind kind = RegModuleKind::Full)
    {
        // The fixture uses the chosen library kind. InstallPath and Timer are then written
        // straight to HKEY_LOCAL_MACHINE.
        DriverFixtureOptions options;
        options.regModule = kind;
        m_fixture.reset(new CDriverFixture(variant, options));
        ASSERT_TRUE(m_fixture->Install()) << m_fixture->Error();
        const WCHAR path[] = L"C:\\Torva\\IKW";
        SetRaw(HKEY_LOCAL_MACHINE, Key(), L"InstallPath", REG_SZ, path, sizeof(path));
        const DWORD timer = 30;
        SetRaw(HKEY_LOCAL_MACHINE, Key(), L"Timer", REG_DWORD, &timer, sizeof(timer));
    }
    void TearDown() override
    {
        // Disables until the mode reports off, so a mode a test left on cannot reach the next
        // test. The fixture is removed afterwards.
        while (IsDriverRegModeOn())
            DisableDriverRegModule();
        m_fixture.reset();
    }
    std::wstring Key() const { return m_fixture->DriverKeyPath(); }
    LONG Calls(UINT ordinal) const { return StandInCalls(m_fixture->RegModulePath(), ordinal); }
    bool LibraryLoaded() const { return GetModuleHandleW(m_fixture->RegModulePath().c_str()) != nullptr; }
    // The tests expect 1 from a successful switch by driver name.
    int Enable() const { return EnableDriverRegModule(kDriverRegByDriver, m_fixture->DriverName().c_str()); }

    std::unique_ptr<CDriverFixture> m_fixture;
};

TEST_F(HklmRegistryKeyTest, ModeOffReadsTheRegistry)
{
    Install(L"HklmModeOff");
    // With the mode off the key reads the registry with KEY_READ and never loads the library.
    CHklmRegistryKey key(Key().c_str());
    ASSERT_TRUE(key.IsOpen());
    EXPECT_FALSE(key.IsThroughLibrary());
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ), key.Access());
    EXPECT_STREQ(L"C:\\Torva\\IKW", key.QueryString(L"InstallPath", L""));
    EXPECT_EQ(30u, key.GetDword(L"Timer"));
    // A missing DWORD gives 0 when no default is passed.
    EXPECT_EQ(0u, key.GetDword(L"Missing"));
    EXPECT_FALSE(LibraryLoaded());

    CHklmRegistryKey missing(L"Software\\IKWTest\\no such key");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(0u, missing.GetDword(L"Timer"));
    EXPECT_STREQ(L"d", missing.QueryString(L"InstallPath", L"d"));
}

TEST_F(HklmRegistryKeyTest, ModeOnReadsThroughTheLibrary)
{
    Install(L"HklmModeOn");
    ASSERT_EQ(1, Enable());
    {
        CHklmRegistryKey key(Key().c_str());
        ASSERT_TRUE(key.IsOpen());
        EXPECT_TRUE(key.IsThroughLibrary());
        EXPECT_STREQ(L"C:\\Torva\\IKW", key.QueryString(L"InstallPath", L""));
        // The same text read with a size hint of 64.
        EXPECT_STREQ(L"C:\\Torva\\IKW", key.QueryString(L"InstallPath", L"", 64));
        EXPECT_EQ(30u, key.GetDword(L"Timer"));
        EXPECT_EQ(0u, key.GetDword(L"Missing"));
        EXPECT_STREQ(L"d", key.QueryString(L"Missing", L"d"));
        // The library opened the key exactly once.
        EXPECT_EQ(1, Calls(kRegModOrdinalOpenKey));
        // size + data, hinted data, number, missing number, missing size.
        EXPECT_EQ(6, Calls(kRegModOrdinalQueryValue));
        EXPECT_TRUE(key.EnumValue(0).IsEmpty()) << "not a registry handle";
    }
    // The key closes through the library when it leaves its scope.
    EXPECT_EQ(1, Calls(kRegModOrdinalCloseKey));
    DisableDriverRegModule();
    // The library is freed once the mode is off and no key holds it.
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(HklmRegistryKeyTest, ValueRewrittenBetweenTheTwoReads)
{
    Install(L"HklmRewrite");
    ASSERT_EQ(1, Enable());
    CHklmRegistryKey key(Key().c_str());
    ASSERT_TRUE(key.IsThroughLibrary());
    const auto change =
        StandInHook<SimRegModChangeBeforeReadProc>(m_fixture->RegModulePath(), SIM_REGMOD_CHANGE_BEFORE_READ);
    ASSERT_NE(nullptr, change);

    // Grown: asked again at the new size, never cut.
    const std::wstring longer = L"C:\\Program Files\\Torva\\IKW\\a much longer folder";
    ASSERT_TRUE(change(Key().c_str(), L"InstallPath", longer.c_str()));
    EXPECT_STREQ(longer.c_str(), key.QueryString(L"InstallPath", L"default"));
    // Shrunk: the shorter text, nothing of the old one behind it.
    ASSERT_TRUE(change(Key().c_str(), L"InstallPath", L"C:\\T"));
    EXPECT_STREQ(L"C:\\T", key.QueryString(L"InstallPath", L"default"));
    // Deleted: the default, not an empty or stale text.
    ASSERT_TRUE(change(Key().c_str(), L"InstallPath", nullptr));
    EXPECT_STREQ(L"default", key.QueryString(L"InstallPath", L"default"));
}

TEST_F(HklmRegistryKeyTest, KeyClosesTheWayItWasOpened)
{
    Install(L"HklmCloseWay");
    // before is opened with the mode off and during with it on. Each key keeps the way it was
    // opened after the mode changes.
    CHklmRegistryKey before(Key().c_str());
    ASSERT_EQ(1, Enable());
    CHklmRegistryKey during(Key().c_str());
    ASSERT_TRUE(during.IsThroughLibrary());
    DisableDriverRegModule();
    EXPECT_FALSE(IsDriverRegModeOn());

    // The library stays for the key opened through it.
    EXPECT_TRUE(LibraryLoaded());
    EXPECT_EQ(30u, during.GetDword(L"Timer"));
    CHklmRegistryKey after(Key().c_str());
    EXPECT_FALSE(after.IsThroughLibrary()) << "the mode is off for new keys";
    before.Close();
    // A key opened outside the library never calls the library's close.
    EXPECT_EQ(0, Calls(kRegModOrdinalCloseKey)) << "a registry key closes with RegCloseKey";
    during.Close();
    EXPECT_FALSE(LibraryLoaded()) << "freed with the last key";
}

TEST_F(HklmRegistryKeyTest, LibraryLackingAnOrdinal)
{
    Install(L"HklmNo11", RegModuleKind::LacksOrdinal11);
    // The switch still succeeds, but open is not bound, so keys stay closed. Reads give the
    // default text and 0.
    ASSERT_EQ(1, Enable()) << "a missing ordinal does not fail the switch";
    {
        CHklmRegistryKey key(Key().c_str());
        EXPECT_FALSE(key.IsOpen()) << "open is not bound";
        EXPECT_STREQ(L"d", key.QueryString(L"InstallPath", L"d"));
        EXPECT_EQ(0u, key.GetDword(L"Timer"));
    }
    DisableDriverRegModule();
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(HklmRegistryKeyTest, LibraryWithoutCloseStillReads)
{
    // The library lacks ordinal 20, so close is not bound. Reading works, and disabling the mode
    // still frees the library.
    Install(L"HklmNo20", RegModuleKind::LacksOrdinal20);
    ASSERT_EQ(1, Enable());
    {
        CHklmRegistryKey key(Key().c_str());
        ASSERT_TRUE(key.IsOpen());
        EXPECT_STREQ(L"C:\\Torva\\IKW", key.QueryString(L"InstallPath", L""));
    }
    EXPECT_EQ(0, Calls(kRegModOrdinalCloseKey)) << "close is not bound: closing does nothing";
    DisableDriverRegModule();
    EXPECT_FALSE(LibraryLoaded());
}

} // namespace
