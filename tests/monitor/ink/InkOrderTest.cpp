// The launcher of the ink-order program and its pop-up rule: the border
// parser, the offer's kind and mutex name and the argument file byte for byte
// as tables; the launcher's settings, bookkeeping and start on a simulated
// driver; and the rule as a table of statuses and stored values, with the
// program's mutex held by the stand-in ink-order program in another process.
#include "InkOrder.h"
#include "InkOrderRule.h"
#include "InkOrderSim.h"
#include "InkOrderTestKit.h"
#include "CmdLineParams.h"
#include "MonitorGlobals.h"
#include "SystemCalls.h"
#include "TempFile.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each case starts from borders of 9, so a 9 left afterwards shows nothing was written. For
// example, "20,10" writes 20 and 10 and then repeats 10 into borders 3 and 4. By contrast, "20,"
// reads 20 and then an empty remainder, so the rest become 0.
TEST(InkOrderBorders, FieldsBeforeEachCommaAndTheLastOneRepeated)
{
    // A label for failure messages, the text handed to ParseBorderLine and the four borders
    // expected afterwards.
    struct BorderCase
    {
        const char* name;
        const wchar_t* text;
        int expected[4];
    };
    const BorderCase cases[] = {
        {"four fields", L"20,10,5,0", {20, 10, 5, 0}},
        {"two fields: the last repeats", L"20,10", {20, 10, 10, 10}},
        {"one field", L"30", {30, 30, 30, 30}},
        {"leading blanks, reading stops at a non-digit", L" 25, 12 ,4x,1", {25, 12, 4, 1}},
        {"no digits read as 0", L"15,abc,-3,7", {15, 0, -3, 7}},
        {"a fifth field is not read", L"1,2,3,4,5", {1, 2, 3, 4}},
        {"empty fields", L",,,", {0, 0, 0, 0}},
        {"a trailing comma leaves an empty remainder", L"20,", {20, 0, 0, 0}},
        {"empty text: the borders stay", L"", {9, 9, 9, 9}},
        {"null: the borders stay", nullptr, {9, 9, 9, 9}},
    };
    for (const BorderCase& c : cases) {
        // Reset for every case so that empty or null text, which leaves the 9s, can be told apart
        // from a parsed 0.
        int borders[4] = {9, 9, 9, 9};
        ParseBorderLine(c.text, borders);
        // Every border is checked on its own, so a failure names both the case and the 1-based
        // border.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], borders[i]) << c.name << ", border " << i + 1;
    }
}

// The kind comes from the position of the matching border, not from its value: under 20,10,5,0 the
// four positions give AUTO20, AUTO10, AUTO05 and AUTO00. A value matching no border, such as 7,
// gives an empty kind.
TEST(InkOrderKind, TheLastBorderEqualToTheValueNamesTheKind)
{
    struct KindCase
    {
        const char* name;
        int borders[4];
        int border;
        const wchar_t* kind;
    };
    // When several borders match, the last one wins. For example, {20,10,10,10} with 10 matches
    // positions 2 to 4 and gives AUTO00, not AUTO10, and all borders at 30 likewise give AUTO00.
    const KindCase cases[] = {
        {"border 1", {20, 10, 5, 0}, 20, L"AUTO20"},
        {"border 2", {20, 10, 5, 0}, 10, L"AUTO10"},
        {"border 3", {20, 10, 5, 0}, 5, L"AUTO05"},
        {"border 4", {20, 10, 5, 0}, 0, L"AUTO00"},
        {"no border", {20, 10, 5, 0}, 7, L""},
        {"all borders equal", {30, 30, 30, 30}, 30, L"AUTO00"},
        {"borders 2 to 4 equal", {20, 10, 10, 10}, 10, L"AUTO00"},
    };
    for (const KindCase& c : cases)
        EXPECT_STREQ(c.kind, InkOrderKind(c.border, c.borders)) << c.name;
}

// The name is "/P ", the entry name, "/M " and the file part of the program path in upper case. An
// empty entry, a path ending in a backslash (no file part) or null input yields an empty name.
TEST(InkOrderMutexName, EntryNameAndTheProgramsFileNameInOneLetterCase)
{
    EXPECT_STREQ(L"/P P0000000000000003/M SORVIN.EXE",
                 InkOrderMutexName(L"P0000000000000003", L"C:\\Program Files\\Torva\\Sorvin.exe"));
    // The two spellings are compared with each other, so the case folding is checked independently
    // of the literal.
    EXPECT_STREQ(InkOrderMutexName(L"P0000000000000003", L"c:\\program files\\torva\\SORVIN.EXE"),
                 InkOrderMutexName(L"P0000000000000003", L"C:\\Program Files\\Torva\\Sorvin.exe"))
        << "the driver's and the running program's spelling of one path meet on one name";
    // A bare file name with no folder still supplies the file part.
    EXPECT_STREQ(L"/P P0000000000000003/M SORVIN.EXE", InkOrderMutexName(L"P0000000000000003", L"sorvin.exe"));
    EXPECT_STREQ(L"", InkOrderMutexName(L"", L"C:\\Sorvin.exe"));
    EXPECT_STREQ(L"", InkOrderMutexName(L"P0000000000000003", L"C:\\Torva\\"));
    EXPECT_STREQ(L"", InkOrderMutexName(nullptr, nullptr));
    // The part after the last backslash, which is the entry name the mutex name is built from.
    EXPECT_STREQ(L"P0000000000000003", LastPathPart(L"Software\\Torva\\IKW3\\IKWData\\TVLTarget\\P0000000000000003"));
}

// All cases use borders 20,10,5,0. In the first case the levels 0x50, 0x0F, 100 and 0 become /L
// "500F6400", two hex digits per ink, while the ink codes 3, 4, 5 and 1 become /IC "03040501". In
// the third case code 12 is written as "12", so /IC is decimal; codes 2 and 12 give "00" in /N.
TEST(InkOrderArguments, TheArgumentFileByteForByte)
{
    const int borders[4] = {20, 10, 5, 0};
    struct ArgumentCase
    {
        const char* name;
        std::vector<std::pair<WORD, BYTE>> inks;
        int border;
        const wchar_t* printer;
        const wchar_t* expected;
    };
    // In the quoted-name case, /P11 carries the name's length: the eleven characters of A" /T
    // "MENU, so a reader takes exactly that many.
    const ArgumentCase cases[] = {
        {"four inks",
         {{3, 0x50}, {4, 0x0F}, {5, 100}, {1, 0}},
         20,
         L"Printer A",
         L" /A\n /T \"AUTO20\"\n /P \"Printer A\"\n /D \"Driver D\"\n /M \"MODEL\"\n /O \"USB001\"\n"
         L"/L \"500F6400\"\n/N \"02030401\"\n/IC \"03040501\"\n"},
        {"six inks: the first four",
         {{3, 60}, {4, 50}, {5, 40}, {1, 30}, {6, 20}, {7, 8}},
         10,
         L"Printer A",
         L" /A\n /T \"AUTO10\"\n /P \"Printer A\"\n /D \"Driver D\"\n /M \"MODEL\"\n /O \"USB001\"\n"
         L"/L \"3C32281E\"\n/N \"02030401\"\n/IC \"03040501\"\n"},
        {"an ink code without colour number and a special level",
         {{2, 0xFE}, {12, 7}},
         0,
         L"Printer A",
         L" /A\n /T \"AUTO00\"\n /P \"Printer A\"\n /D \"Driver D\"\n /M \"MODEL\"\n /O \"USB001\"\n"
         L"/L \"FE07\"\n/N \"0000\"\n/IC \"0212\"\n"},
        {"no border: no kind",
         {{3, 50}},
         7,
         L"Printer A",
         L" /A\n /T \"\"\n /P \"Printer A\"\n /D \"Driver D\"\n /M \"MODEL\"\n /O \"USB001\"\n"
         L"/L \"32\"\n/N \"02\"\n/IC \"03\"\n"},
        {"a quote in the printer's name: the length form",
         {{3, 50}},
         20,
         L"A\" /T \"MENU",
         L" /A\n /T \"AUTO20\"\n /P11 \"A\" /T \"MENU\"\n /D \"Driver D\"\n /M \"MODEL\"\n /O \"USB001\"\n"
         L"/L \"32\"\n/N \"02\"\n/IC \"03\"\n"},
    };
    for (const ArgumentCase& c : cases) {
        // MakeInkStatus builds a status buffer from the case's pairs of ink code and level.
        const StatusBuffer status = MakeInkStatus(c.inks);
        // Only the first four inks reach /L, /N and /IC. For example, the six-ink case writes 60,
        // 50, 40 and 30 as "3C32281E", and inks 6 and 7 are dropped.
        const CWideString text =
            BuildInkOrderArguments(status, c.border, borders, c.printer, L"Driver D", L"MODEL", L"USB001");
        EXPECT_EQ(Visible(c.expected), Visible(static_cast<LPCWSTR>(text))) << c.name;
    }
    // What a reader of the file takes from the quoted name.
    const StatusBuffer status = MakeInkStatus({{3, 50}});
    // The file is read back with the command-line reader to show how the length form is parsed.
    CCmdLineParams reader;
    reader.m_str = BuildInkOrderArguments(status, 20, borders, L"A\" /T \"MENU", L"D", L"M", L"O");
    WCHAR key[kCmdValueChars], value[kCmdValueChars];
    std::vector<std::wstring> kinds, printers;
    // GetToken returns a negative value once no token is left, which ends the loop.
    for (int i = 0; reader.GetToken(i, key, value) >= 0; ++i) {
        if (lstrcmpW(key, L"T") == 0)
            kinds.push_back(value);
        if (lstrcmpW(key, L"P") == 0)
            printers.push_back(value);
    }
    // A single T key shows that the " /T " text inside the printer name stayed part of the P
    // value.
    EXPECT_EQ(std::vector<std::wstring>{L"AUTO20"}, kinds) << "the name cannot add a kind";
    EXPECT_EQ(std::vector<std::wstring>{L"A\" /T \"MENU"}, printers);
}

// ---- The launcher on a simulated driver -----------------------------------

class InkOrderTest : public ::testing::Test
{
protected:
    // The driver is installed once for the whole suite. If installation fails, nothing is copied
    // and every test's SetUp fails, reporting s_driver->Error(). The copied program's path becomes
    // the driver's depExe.
    static void SetUpTestSuite()
    {
        s_driver = new CInkOrderTestDriver(L"InkOrd");
        if (!s_driver->Install())
            return;
        s_program = s_driver->CopyStandIn(L"O.EXE");
        InkOrderDriverValues values;
        values.depExe = s_program;
        s_driver->SetDriverValues(values);
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    // Tests change the driver values and the ordering key, so each test starts from the same
    // state. The driver is registered for base info, which fills g_BaseInfo, used later. The
    // recorder log is deleted so that log waits see only this test's runs.
    void SetUp() override
    {
        ASSERT_TRUE(s_driver && !s_driver->Printer().empty()) << (s_driver ? s_driver->Error() : "");
        ASSERT_FALSE(s_program.empty());
        InkOrderDriverValues values;
        values.depExe = s_program;
        ASSERT_TRUE(s_driver->SetDriverValues(values));
        s_driver->RemoveOrderKey();
        ASSERT_TRUE(s_driver->CreateOrderKey());
        s_driver->UseForBaseInfo();
        ASSERT_FALSE(s_driver->EntryPath().empty());
        s_driver->ClearOrderValues();
        ClearRecorderSettings(ProgramName());
        DeleteFileW(RecorderDefaultLogPath(s_program).c_str());
    }
    void TearDown() override { RestoreSystemCalls(); }

    // With no backslash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole string
    // is returned.
    static std::wstring ProgramName() { return s_program.substr(s_program.find_last_of(L'\\') + 1); }
    // Writes the same border into the InkOrderLevel value of inks 1 to 4.
    static void SetStoredBorders(DWORD border)
    {
        for (int ink = 1; ink <= 4; ++ink)
            s_driver->SetEntryDword(InkOrderLevelValue(ink), border);
    }
    // A missing value reads as 0xFFFFFFFF. The rule table's `none` relies on that marker.
    static std::vector<DWORD> StoredBorders()
    {
        std::vector<DWORD> values;
        for (int ink = 1; ink <= 4; ++ink)
            values.push_back(s_driver->EntryDword(InkOrderLevelValue(ink), 0xFFFFFFFF));
        return values;
    }
    // count lets a test check fewer inks, as the two-ink status near the end does.
    static std::vector<DWORD> LastLevels(int count = 4)
    {
        std::vector<DWORD> values;
        for (int ink = 1; ink <= count; ++ink)
            values.push_back(s_driver->EntryDword(InkOrderLastValue(ink), 0xFFFFFFFF));
        return values;
    }

    static CInkOrderTestDriver* s_driver;
    static std::wstring s_program;
};

CInkOrderTestDriver* InkOrderTest::s_driver = nullptr;
std::wstring InkOrderTest::s_program;

// Without BorderLine the borders are the defaults 20,10,5,0. With "25,15" they follow
// ParseBorderLine and become 25,15,15,15.
TEST_F(InkOrderTest, ReadsTheProgramTheInkTankTypeAndTheBorders)
{
    {
        const CInkOrder order;
        EXPECT_STREQ(s_program.c_str(), order.DepExe());
        EXPECT_STREQ(L"IT-4C", order.InkTankType());
        EXPECT_TRUE(order.HasInkTankType());
        EXPECT_EQ(std::vector<int>({20, 10, 5, 0}), std::vector<int>(order.Borders(), order.Borders() + 4))
            << "the defaults without BorderLine";
    }
    ASSERT_TRUE(s_driver->SetOrderString(L"BorderLine", L"25,15"));
    ASSERT_TRUE(s_driver->SetOrderString(L"Custom_BtnWhereToBuy", L"Order ink"));
    {
        const CInkOrder order;
        EXPECT_EQ(std::vector<int>({25, 15, 15, 15}), std::vector<int>(order.Borders(), order.Borders() + 4));
        EXPECT_STREQ(L"Order ink", CInkOrder::GetCustomBtnWhereToBuy(g_BaseInfo.DriverName));
    }
    s_driver->RemoveOrderKey();
    // With the ordering key removed, the custom caption comes back empty.
    EXPECT_STREQ(L"", CInkOrder::GetCustomBtnWhereToBuy(g_BaseInfo.DriverName)) << "no key: no caption";
    InkOrderDriverValues none;
    // Default values carry no depExe, and the ink-tank type is cleared as well, so the launcher
    // reads neither.
    none.inkTankType.clear();
    ASSERT_TRUE(s_driver->SetDriverValues(none));
    const CInkOrder order;
    EXPECT_STREQ(L"", order.DepExe());
    EXPECT_FALSE(order.HasInkTankType());
    // Preset to "old" to show that ReadInkTankType empties its output when it fails.
    CWideString type(L"old");
    EXPECT_FALSE(CInkOrder::ReadInkTankType(L"InkTankType", g_BaseInfo.DriverName, type));
    EXPECT_STREQ(L"", type);
    // A driver name of 300 characters makes the key path too long, so the read fails.
    EXPECT_FALSE(CInkOrder::ReadInkTankType(L"InkTankType", std::wstring(300, L'D').c_str(), type))
        << "a driver key path that does not fit has no value";
}

// Border 1 (30) fills only the level values that are missing, so ink 2 keeps its 7. InitOrderLevel
// returns 1 for the entry's path and 0 for an unknown entry or an empty path.
TEST_F(InkOrderTest, InitOrderLevelFillsOnlyMissingBordersAndDisableIsCleared)
{
    ASSERT_TRUE(s_driver->SetOrderString(L"BorderLine", L"30,15,5,0"));
    ASSERT_TRUE(s_driver->SetEntryDword(L"InkOrderLevel_2", 7));
    CInkOrder order;
    EXPECT_EQ(1, order.InitOrderLevel(s_driver->EntryPath().c_str()));
    EXPECT_EQ(std::vector<DWORD>({30, 7, 30, 30}), StoredBorders()) << "border 1 where a value was missing";
    EXPECT_EQ(0, order.InitOrderLevel(L"Software\\Torva\\IKW3\\IKWData\\TVLTarget\\P9999999999999999"));
    EXPECT_EQ(0, order.InitOrderLevel(L""));

    // With an ink-tank type, SetDisableState resets the disable flag to 0.
    ASSERT_TRUE(s_driver->SetEntryDword(kInkOrderDisableValue, 1));
    order.SetDisableState(s_driver->EntryPath().c_str());
    EXPECT_EQ(0u, s_driver->EntryDword(kInkOrderDisableValue, 9));
    InkOrderDriverValues none;
    none.depExe = s_program;
    none.inkTankType.clear();
    ASSERT_TRUE(s_driver->SetDriverValues(none));
    ASSERT_TRUE(s_driver->SetEntryDword(kInkOrderDisableValue, 1));
    // A remembered offer is set beforehand to show that, without a type, it stays as well.
    ASSERT_TRUE(s_driver->SetEntryString(kInkOrderOfferValue, L"AUTO20,20,0F"));
    CInkOrder noTank;
    noTank.SetDisableState(s_driver->EntryPath().c_str());
    EXPECT_EQ(1u, s_driver->EntryDword(kInkOrderDisableValue, 9)) << "without an ink-tank type nothing is written";
    EXPECT_EQ(L"AUTO20,20,0F", s_driver->EntryString(kInkOrderOfferValue));
}

// CheckPopupState returns 1 only while a mutex named from this entry and this program exists.
TEST_F(InkOrderTest, CheckPopupStateSeesTheProgramsMutexOnly)
{
    const CInkOrder order;
    const std::wstring entry = s_driver->EntryPath();
    EXPECT_EQ(0, order.CheckPopupState(entry.c_str()));
    // The running program spells its path in other letters than the driver.
    std::wstring lower = s_program;
    for (wchar_t& ch : lower)
        ch = static_cast<wchar_t>(towlower(ch));
    // The mutex is created from the lower-cased path, so the match relies on InkOrderMutexName's
    // upper-casing. It is created without initial ownership, so existence alone is what gets
    // detected.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, InkOrderMutexName(LastPathPart(entry.c_str()), lower.c_str()));
    ASSERT_NE(nullptr, mutex);
    EXPECT_EQ(1, order.CheckPopupState(entry.c_str()));
    EXPECT_EQ(0, order.CheckPopupState(L"Software\\Torva\\IKW3\\IKWData\\TVLTarget\\P9999999999999999"))
        << "another printer's mutex";
    // A 300-character path that does not fit gives 0, not a match.
    EXPECT_EQ(0, order.CheckPopupState(std::wstring(300, L'P').c_str())) << "a path that does not fit";
    CloseHandle(mutex);
    // Closing the only handle removes the named mutex.
    EXPECT_EQ(0, order.CheckPopupState(entry.c_str())) << "gone with the program";
}

TEST_F(InkOrderTest, CallInkOrderWritesTheArgumentFileAndStartsTheProgramQuoted)
{
    // Levels 15, 60, 40 and 80 become /L "0F3C2850". Border 20 gives AUTO20. The driver's port
    // appears as "FILE:".
    const StatusBuffer status = MakeInkStatus({{3, 15}, {4, 60}, {5, 40}, {1, 80}});
    CInkOrder order;
    {
        // The recorder captures each start: the application, the command line, the argument file
        // and its text.
        const CProgramStartRecorder starts;
        EXPECT_EQ(1, order.CallInkOrder(status, 20));
        ASSERT_EQ(1u, starts.Starts().size());
        const RecordedStart& start = starts.Starts()[0];
        EXPECT_EQ(s_program, start.application) << "the program is named, never searched for";
        // The program path is quoted and followed by /FU and the quoted argument file path.
        EXPECT_EQ(L"\"" + s_program + L"\" /FU \"" + start.argFile + L"\"", start.commandLine);
        EXPECT_TRUE(start.argFileExisted);
        // The argument file must be one of CTempFile's own temporary files.
        EXPECT_TRUE(CTempFile::IsOwnTempFile(start.argFile.c_str()));
        const std::wstring expected = L" /A\n /T \"AUTO20\"\n /P \"" + s_driver->Printer() + L"\"\n /D \"" +
                                      s_driver->Driver() + L"\"\n /M \"" + s_driver->ModelId() +
                                      L"\"\n /O \"FILE:\"\n/L \"0F3C2850\"\n/N \"02030401\"\n"
                                      L"/IC \"03040501\"\n";
        // The file holds the text as UTF-16 including its terminating zero.
        EXPECT_EQ(Visible(expected + L'\0'), Visible(start.argText)) << "UTF-16 with its terminating zero";
    }
    {
        // Passing true makes the start fail. CallInkOrder then returns 0, and the file it wrote is
        // removed.
        const CProgramStartRecorder refused(true);
        EXPECT_EQ(0, order.CallInkOrder(status, 20));
        ASSERT_EQ(1u, refused.Starts().size());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(refused.Starts()[0].argFile.c_str()))
            << "a failed start leaves no argument file";
    }
}

// Three driver setups, none of which starts anything. No ink-tank type returns 0. No program
// returns 1. A program name without a folder returns 0.
TEST_F(InkOrderTest, CallInkOrderWithoutTankTypeOrProgram)
{
    const StatusBuffer status = MakeInkStatus({{3, 0}});
    const CProgramStartRecorder starts;
    InkOrderDriverValues values;
    values.depExe = s_program;
    values.inkTankType.clear();
    ASSERT_TRUE(s_driver->SetDriverValues(values));
    EXPECT_EQ(0, CInkOrder().CallInkOrder(status, 0)) << "no ink-tank type: nothing";
    values = InkOrderDriverValues();
    ASSERT_TRUE(s_driver->SetDriverValues(values));
    EXPECT_EQ(1, CInkOrder().CallInkOrder(status, 0)) << "no program: done, with nothing to do";
    values.depExe = L"ORDER.EXE";
    ASSERT_TRUE(s_driver->SetDriverValues(values));
    EXPECT_EQ(0, CInkOrder().CallInkOrder(status, 0)) << "a program without its folder is not looked for";
    EXPECT_TRUE(starts.Starts().empty());
}

// Here the program really runs and logs what it received. Levels 0, 60, 40 and 80 give "003C2850",
// and border 0 gives AUTO00.
TEST_F(InkOrderTest, TheStartedProgramReadsTheFileItWasGiven)
{
    const StatusBuffer status = MakeInkStatus({{3, 0}, {4, 60}, {5, 40}, {1, 80}});
    ASSERT_EQ(1, CInkOrder().CallInkOrder(status, 0));
    // Waits for one record carrying the "done" event, within a limit of 20000.
    const std::vector<RecorderRecord> records =
        WaitForRecorderLog(RecorderDefaultLogPath(s_program), 1, L"done", 20000);
    ASSERT_EQ(1u, records.size());
    const RecorderRecord& record = records[0];
    EXPECT_EQ(L"\"" + s_program + L"\" /FU \"" + record.argFile + L"\"", record.command);
    const std::wstring expected = L" /A\n /T \"AUTO00\"\n /P \"" + s_driver->Printer() + L"\"\n /D \"" +
                                  s_driver->Driver() + L"\"\n /M \"" + s_driver->ModelId() +
                                  L"\"\n /O \"FILE:\"\n/L \"003C2850\"\n/N \"02030401\"\n/IC \"03040501\"\n";
    // The byte count is two bytes per UTF-16 unit, including the terminating zero.
    EXPECT_EQ(static_cast<long long>((expected.size() + 1) * 2), record.argBytes);
    EXPECT_EQ(Visible(expected + L'\0'), Visible(record.argText));
}

// ---- The pop-up rule ------------------------------------------------------

struct RuleCase
{
    // A label for failure messages.
    const char* name;
    int userSwitch;            // IoEnablePopup: -1 missing
    int machineSwitch;         // EnablePopup of the ordering key: -1 missing
    const wchar_t* borderLine; // null: none
    int stored;                // InkOrderLevel_1 to _4: -1 missing
    std::vector<int> last;     // InkOrderLast_1 to _n; empty: missing
    int disable;               // InkOrderDisable: -1 missing
    // Pairs of ink code and level for the status buffer.
    std::vector<std::pair<WORD, BYTE>> inks;
    const wchar_t* kind; // of the start; null: no start
    // The InkOrderLevel_1 to _4 values after the call; 0xFFFFFFFF means missing.
    std::vector<DWORD> storedAfter;
    std::vector<DWORD> lastAfter; // empty: none written
    bool programOpen = false;     // the ink-order program's mutex is held
};

TEST_F(InkOrderTest, PopUpRuleTable)
{
    // The lowest level is 15, below the default border 1 of 20.
    const std::vector<std::pair<WORD, BYTE>> low15 = {{3, 60}, {4, 15}, {5, 40}, {1, 80}};
    const std::vector<DWORD> none = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // Expected outcomes under the default borders. A user switch of 0 blocks everything, and so
    // does the lack of any switch. A stored 10 with level 15 starts nothing but still records the
    // levels. Level 9 under a stored 10 gives AUTO10. When a level rose, no start is made, and the
    // stored border becomes the first border below the lowest level: 20 for a lowest level of 50,
    // and 5 for a lowest level of 8. With "20,10,5,2", level 1 gives AUTO05 and level 2 gives
    // AUTO00. With six inks, the lowest level is 8, which gives AUTO10.
    const RuleCase cases[] = {
        {"switched off by the user", 0, 1, nullptr, 20, {}, -1, low15, nullptr, {20, 20, 20, 20}, {}},
        {"the machine's switch when the user has none",
         -1,
         1,
         nullptr,
         20,
         {},
         -1,
         low15,
         L"AUTO20",
         {20, 20, 20, 20},
         {60, 15, 40, 80}},
        {"no switch anywhere: off", -1, -1, nullptr, 20, {}, -1, low15, nullptr, {20, 20, 20, 20}, {}},
        {"after remind me later the next border waits",
         1,
         -1,
         nullptr,
         10,
         {},
         -1,
         low15,
         nullptr,
         {10, 10, 10, 10},
         {60, 15, 40, 80}},
        {"a level under border 2",
         1,
         -1,
         nullptr,
         10,
         {60, 15, 40, 80},
         -1,
         {{3, 60}, {4, 9}, {5, 40}, {1, 80}},
         L"AUTO10",
         {10, 10, 10, 10},
         {60, 9, 40, 80}},
        {"an empty cartridge whatever is stored",
         1,
         -1,
         nullptr,
         0,
         {},
         -1,
         {{3, 50}, {4, 0}, {5, 40}, {1, 80}},
         L"AUTO00",
         {0, 0, 0, 0},
         {50, 0, 40, 80}},
        {"no stored border at all", 1, -1, nullptr, -1, {}, -1, low15, L"AUTO20", none, {60, 15, 40, 80}},
        {"a new cartridge: the border follows the lowest level",
         1,
         -1,
         nullptr,
         5,
         {3, 50, 50, 50},
         -1,
         {{3, 100}, {4, 50}, {5, 50}, {1, 50}},
         nullptr,
         {20, 20, 20, 20},
         {100, 50, 50, 50}},
        {"a new cartridge with a low one left: the border below it",
         1,
         -1,
         nullptr,
         20,
         {3, 8, 50, 50},
         -1,
         {{3, 100}, {4, 8}, {5, 50}, {1, 50}},
         nullptr,
         {5, 5, 5, 5},
         {100, 8, 50, 50}},
        {"disabled by the dialog's cancel",
         1,
         -1,
         nullptr,
         20,
         {},
         1,
         {{3, 0}, {4, 60}, {5, 40}, {1, 80}},
         nullptr,
         {20, 20, 20, 20},
         {0, 60, 40, 80}},
        {"the ordering program already open",
         1,
         -1,
         nullptr,
         20,
         {},
         -1,
         {{3, 0}, {4, 60}, {5, 40}, {1, 80}},
         nullptr,
         {20, 20, 20, 20},
         {0, 60, 40, 80},
         true},
        {"one border for all: the last matching kind",
         1,
         -1,
         L"30",
         30,
         {},
         -1,
         {{3, 20}, {4, 50}, {5, 60}, {1, 70}},
         L"AUTO00",
         {30, 30, 30, 30},
         {20, 50, 60, 70}},
        {"the last border counts only when equal to the lowest level",
         1,
         -1,
         L"20,10,5,2",
         20,
         {},
         -1,
         {{3, 1}, {4, 50}, {5, 60}, {1, 70}},
         L"AUTO05",
         {20, 20, 20, 20},
         {1, 50, 60, 70}},
        {"the last border equal to the lowest level",
         1,
         -1,
         L"20,10,5,2",
         20,
         {},
         -1,
         {{3, 2}, {4, 50}, {5, 60}, {1, 70}},
         L"AUTO00",
         {20, 20, 20, 20},
         {2, 50, 60, 70}},
        {"six inks: the lowest of all, four kept",
         1,
         -1,
         nullptr,
         20,
         {},
         -1,
         {{3, 60}, {4, 50}, {5, 40}, {1, 30}, {6, 20}, {7, 8}},
         L"AUTO10",
         {20, 20, 20, 20},
         {60, 50, 40, 30}},
        {"no ink data is no level", 1, -1, nullptr, 20, {}, -1, {}, nullptr, {20, 20, 20, 20}, {}},
    };
    // Each case rebuilds the entry and the ordering key from scratch and writes only the fields
    // not marked missing.
    for (const RuleCase& c : cases) {
        s_driver->ClearOrderValues();
        s_driver->RemoveOrderKey();
        ASSERT_TRUE(s_driver->CreateOrderKey());
        if (c.userSwitch >= 0)
            s_driver->SetEntryDword(kIoEnablePopupValue, static_cast<DWORD>(c.userSwitch));
        if (c.machineSwitch >= 0)
            s_driver->SetOrderDword(L"EnablePopup", static_cast<DWORD>(c.machineSwitch));
        if (c.borderLine)
            s_driver->SetOrderString(L"BorderLine", c.borderLine);
        if (c.stored >= 0)
            SetStoredBorders(static_cast<DWORD>(c.stored));
        for (size_t i = 0; i < c.last.size(); ++i)
            s_driver->SetEntryDword(InkOrderLastValue(static_cast<int>(i + 1)), static_cast<DWORD>(c.last[i]));
        if (c.disable >= 0)
            s_driver->SetEntryDword(kInkOrderDisableValue, static_cast<DWORD>(c.disable));

        // Held as the running program holds it, spelt as the program spells
        // its own path.
        std::wstring lower = s_program;
        for (wchar_t& ch : lower)
            ch = static_cast<wchar_t>(towlower(ch));
        // Created with initial ownership and held only around PopupInkOrder. It is closed right
        // after, so later cases never see it.
        const HANDLE open =
            c.programOpen ? CreateMutexW(nullptr, TRUE,
                                         InkOrderMutexName(LastPathPart(s_driver->EntryPath().c_str()), lower.c_str()))
                          : nullptr;
        // Creation must succeed exactly when the case asks for the mutex.
        ASSERT_EQ(c.programOpen, open != nullptr) << c.name;
        const CProgramStartRecorder starts;
        PopupInkOrder(MakeInkStatus(c.inks));
        if (open)
            CloseHandle(open);
        if (c.kind) {
            ASSERT_EQ(1u, starts.Starts().size()) << c.name;
            // CmdOptionValue takes the /T value from the recorded argument text.
            EXPECT_EQ(c.kind, CmdOptionValue(starts.Starts()[0].argText, L"T")) << c.name;
        } else {
            EXPECT_TRUE(starts.Starts().empty()) << c.name;
        }
        EXPECT_EQ(c.storedAfter, StoredBorders()) << c.name;
        // An empty lastAfter means all four values must still read as the missing marker.
        EXPECT_EQ(c.lastAfter.empty() ? none : c.lastAfter, LastLevels()) << c.name;
        // Even with six inks, no fifth last-level value is written.
        EXPECT_EQ(0xFFFFFFFFu, s_driver->EntryDword(L"InkOrderLast_5", 0xFFFFFFFF)) << c.name;
    }
}

// The offer is remembered as the kind, the border it names and the four levels in hex. For
// example, AUTO20, 20 and 60/15/40/80 give "3C0F2850". Repeating the same status starts nothing
// more.
TEST_F(InkOrderTest, TheSameOfferIsNotMadeAgainUntilTheLevelsChange)
{
    s_driver->SetEntryDword(kIoEnablePopupValue, 1);
    SetStoredBorders(20);
    const CProgramStartRecorder starts;
    const StatusBuffer low = MakeInkStatus({{3, 60}, {4, 15}, {5, 40}, {1, 80}});
    PopupInkOrder(low);
    PopupInkOrder(low);
    PopupInkOrder(low);
    EXPECT_EQ(1u, starts.Starts().size()) << "a program that showed nothing is not started at every status";
    EXPECT_EQ(L"AUTO20,20,3C0F2850", s_driver->EntryString(kInkOrderOfferValue));
    // Level 15 dropping to 14 changes the remembered levels, so a second start follows.
    PopupInkOrder(MakeInkStatus({{3, 60}, {4, 14}, {5, 40}, {1, 80}}));
    EXPECT_EQ(2u, starts.Starts().size()) << "the levels changed";
    const StatusBuffer empty = MakeInkStatus({{3, 60}, {4, 0}, {5, 40}, {1, 80}});
    PopupInkOrder(empty);
    PopupInkOrder(empty);
    EXPECT_EQ(3u, starts.Starts().size()) << "an empty cartridge is offered once too";
    // Under the default borders AUTO00 names border 0, hence the 0 in the middle field.
    EXPECT_EQ(L"AUTO00,0,3C002850", s_driver->EntryString(kInkOrderOfferValue));
}

// The user cancelled the ink-order dialog (disable flag set). Whenever the
// status window clears the flag (it opens, a new job, it closes by its
// condition), the offer is made again, also at the same levels: an empty
// cartridge does not stay unoffered for good.
TEST_F(InkOrderTest, ADismissedOfferComesBackWhenTheDisableFlagIsCleared)
{
    s_driver->SetEntryDword(kIoEnablePopupValue, 1);
    SetStoredBorders(20);
    const CProgramStartRecorder starts;
    const StatusBuffer empty = MakeInkStatus({{3, 60}, {4, 0}, {5, 40}, {1, 80}});
    PopupInkOrder(empty);
    ASSERT_EQ(1u, starts.Starts().size());
    ASSERT_EQ(L"AUTO00,0,3C002850", s_driver->EntryString(kInkOrderOfferValue));
    // Cancel in the ink-order dialog.
    ASSERT_TRUE(s_driver->SetEntryDword(kInkOrderDisableValue, 1));
    PopupInkOrder(empty);
    EXPECT_EQ(1u, starts.Starts().size()) << "disabled";
    // Clearing the flag also empties the remembered offer, which is what lets the same levels be
    // offered again.
    CInkOrder().SetDisableState(s_driver->EntryPath().c_str());
    EXPECT_EQ(0u, s_driver->EntryDword(kInkOrderDisableValue, 9));
    EXPECT_EQ(L"", s_driver->EntryString(kInkOrderOfferValue)) << "the remembered offer is forgotten";
    PopupInkOrder(empty);
    EXPECT_EQ(2u, starts.Starts().size()) << "offered again at the same levels";
    PopupInkOrder(empty);
    EXPECT_EQ(2u, starts.Starts().size()) << "and then once, as before";
}

// A refused start leaves no offer remembered, so each status tries again, and each try's argument
// file is removed.
TEST_F(InkOrderTest, AFailedStartIsTriedAgainAndLeavesNoFile)
{
    s_driver->SetEntryDword(kIoEnablePopupValue, 1);
    const CProgramStartRecorder refused(true);
    const StatusBuffer status = MakeInkStatus({{3, 0}});
    PopupInkOrder(status);
    PopupInkOrder(status);
    ASSERT_EQ(2u, refused.Starts().size()) << "nothing was offered: the next status tries again";
    for (const RecordedStart& start : refused.Starts())
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(start.argFile.c_str()));
    EXPECT_EQ(L"", s_driver->EntryString(kInkOrderOfferValue));
}

TEST_F(InkOrderTest, RuleWithoutProgramOrTankTypeOrStatusBuffer)
{
    s_driver->SetEntryDword(kIoEnablePopupValue, 1);
    const CProgramStartRecorder starts;
    InkOrderDriverValues values;
    // Default values carry no program name. Nothing starts, but the last levels 0 and 60 are still
    // written.
    ASSERT_TRUE(s_driver->SetDriverValues(values));
    PopupInkOrder(MakeInkStatus({{3, 0}, {4, 60}}));
    EXPECT_TRUE(starts.Starts().empty());
    EXPECT_EQ(std::vector<DWORD>({0, 60}), LastLevels(2)) << "an empty program name still keeps the levels";
    s_driver->ClearOrderValues();
    s_driver->SetEntryDword(kIoEnablePopupValue, 1);
    values.depExe = s_program;
    // Without an ink-tank type, not even the last levels are written.
    values.inkTankType.clear();
    ASSERT_TRUE(s_driver->SetDriverValues(values));
    PopupInkOrder(MakeInkStatus({{3, 0}, {4, 60}}));
    EXPECT_TRUE(starts.Starts().empty());
    EXPECT_EQ(std::vector<DWORD>({0xFFFFFFFF, 0xFFFFFFFF}), LastLevels(2)) << "no ink-tank type: nothing written";
    // The cast makes the null argument a status pointer; with no status, nothing starts.
    PopupInkOrder(static_cast<const CPrinterStatus*>(nullptr));
    EXPECT_TRUE(starts.Starts().empty());
}

TEST_F(InkOrderTest, NoStartWhileTheProgramOfAnotherProcessHoldsItsMutex)
{
    s_driver->SetEntryDword(kIoEnablePopupValue, 1);
    // Tells the launched program to keep its dialog open for 4000, holding its mutex meanwhile.
    ASSERT_TRUE(SetRecorderDword(ProgramName(), kInkOrderSimHoldValue, 4000));
    const StatusBuffer empty = MakeInkStatus({{3, 0}, {4, 60}, {5, 40}, {1, 80}});
    PopupInkOrder(empty);
    std::vector<RecorderRecord> records = WaitForRecorderLog(RecorderDefaultLogPath(s_program), 1, L"mutex=", 20000);
    ASSERT_EQ(1u, records.size());
    // The program logs the mutex it created, and its name must match the one built from the
    // driver's spelling of the path.
    const std::wstring expectedMutex =
        L"mutex=" + std::wstring(InkOrderMutexName(LastPathPart(s_driver->EntryPath().c_str()), s_program.c_str()));
    EXPECT_TRUE(HasRecorderEvent(records[0], expectedMutex)) << Visible(records[0].events.back());
    // The offer would be made again for other levels, but the dialog is open:
    // a program started wrongly would log its start a moment later, so the
    // start that must not come is waited for (within the dialog's time).
    PopupInkOrder(MakeInkStatus({{3, 0}, {4, 59}, {5, 40}, {1, 80}}));
    // The log gets a limit of 3000 to reach two records. It must still hold only one, because the
    // second start was refused while the mutex was held.
    EXPECT_EQ(1u, WaitForRecorderLog(RecorderDefaultLogPath(s_program), 2, 3000).size())
        << "no second program while the first one's dialog is open";
    records = WaitForRecorderLog(RecorderDefaultLogPath(s_program), 1, L"done", 20000);
    ASSERT_TRUE(HasRecorderEvent(records[0], L"done"));
    // Its process has ended (and let its mutex go), not only logged its end.
    EXPECT_TRUE(WaitUntil([] { return RecorderCopiesRunning(s_program) == 0; }));
    // Level 58 differs from the last offer, so an offer is due again.
    PopupInkOrder(MakeInkStatus({{3, 0}, {4, 58}, {5, 40}, {1, 80}}));
    EXPECT_EQ(2u, WaitForRecorderLog(RecorderDefaultLogPath(s_program), 2, L"", 20000).size())
        << "started again once the program ended";
    // It holds its dialog as long: left to run, it would keep its file in use
    // after this program ended.
    EXPECT_TRUE(WaitUntil([] { return RecorderCopiesRunning(s_program) == 0; }, 20000));
}

} // namespace
