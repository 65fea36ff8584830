// The ink-order model: the parsers of the order record's texts as tables,
// and the gathered record and main message for several settings of the
// ordering key, order types, shut-off states and both stand-in languages
// (layouts 1 and 3), with the cartridge names of the printer's driver.
#include "InkOrderInfo.h"
#include "InkOrderTestKit.h"
#include "MonitorGlobals.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each case gives the text, the count ParseInkRemain should return and the four slots it should
// leave. Pairs are read two characters at a time, so "64NARE" gives three inks: hex 64 is 100, and
// the letter pairs NA and RE give 255 and 254. "ciweNaRe" shows that the letter pairs are matched
// in either case.
TEST(InkOrderParse, RemainingLevelsTwoCharactersPerInk)
{
    struct LevelCase
    {
        const char* name;
        const wchar_t* text;
        int count;
        // The four slots expected after the call, with 0 wherever the text does not reach.
        int levels[4];
    };
    // A pair counts even when it is not hex: "zz" is one ink at 0, and "Az" is one ink at 160,
    // with A read as 10 times 16 and z as 0. A lone last character adds no ink, and a fifth pair
    // is ignored, so "0102030405" counts 4.
    const LevelCase cases[] = {
        {"hexadecimal, not available and replace", L"64NARE", 3, {100, 255, 254, 0}},
        {"a lone last character is no pair", L"0a5", 1, {10, 0, 0, 0}},
        {"letters in either case", L"ciweNaRe", 4, {253, 254, 255, 254}},
        {"a first character that is no digit", L"zz", 1, {0, 0, 0, 0}},
        {"a second character that is no digit", L"Az", 1, {160, 0, 0, 0}},
        {"at most four inks", L"0102030405", 4, {1, 2, 3, 4}},
        {"the full byte", L"ff", 1, {255, 0, 0, 0}},
        {"empty", L"", 0, {0, 0, 0, 0}},
        {"null", nullptr, 0, {0, 0, 0, 0}},
    };
    for (const LevelCase& c : cases) {
        // The slots start at 7, so expecting 0 in the unused ones proves that the parser clears
        // all four, even for an empty or null text.
        int levels[4] = {7, 7, 7, 7};
        EXPECT_EQ(c.count, ParseInkRemain(c.text, levels)) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.levels[i], levels[i]) << c.name << ", ink " << i + 1;
    }
}

// ParseCodePairs reads up to four two-character pairs as decimal numbers. A leading blank is
// skipped and a minus sign is kept, so " 5-1" gives 5 and -1, while a pair that starts with a
// letter gives 0.
TEST(InkOrderParse, CodesTwoDecimalDigitsEach)
{
    struct CodeCase
    {
        const char* name;
        const wchar_t* text;
        int values[4];
    };
    const CodeCase cases[] = {
        {"four codes", L"03040501", {3, 4, 5, 1}},       {"two codes: the others 0", L"0304", {3, 4, 0, 0}},
        {"a blank and a sign", L" 5-1", {5, -1, 0, 0}},  {"no digits", L"x7ab", {0, 0, 0, 0}},
        {"a lone last character", L"030", {3, 0, 0, 0}}, {"a fifth pair is not read", L"0102030405", {1, 2, 3, 4}},
    };
    for (const CodeCase& c : cases) {
        // The slots are prefilled with 9, and every case expects 0 past the end of the text, so a
        // non-null text always clears all four slots.
        int values[4] = {9, 9, 9, 9};
        // The result is true for any of these non-null texts, even "x7ab", which has no usable
        // digits.
        EXPECT_TRUE(ParseCodePairs(c.text, values)) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.values[i], values[i]) << c.name << ", code " << i + 1;
    }
    // Null is the only input shown that makes the parser return false.
    int values[4] = {9, 9, 9, 9};
    EXPECT_FALSE(ParseCodePairs(nullptr, values));
    EXPECT_EQ(9, values[0]) << "a null text leaves them";
}

// The fixture shares one installed test driver and three resource libraries across the suite. Each
// test gets a freshly created ordering key, so ordering values written by one test are gone before
// the next one starts.
class InkOrderInfoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CInkOrderTestDriver(L"IOInfo");
        // When the install fails, the libraries stay null, so SetUp's assertions stop each test
        // before any library is used.
        if (!s_driver->Install())
            return;
        const std::wstring dir = CDriverFixture::ProgramDir() + L"\\";
        // LOAD_LIBRARY_AS_DATAFILE maps each file for its resources only, without running its
        // code. These handles are the string modules passed to ReBuildOrderInfo and
        // GetMainMessage.
        s_english = LoadLibraryExW((dir + L"IKWRES_ENU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        s_japanese = LoadLibraryExW((dir + L"IKWRES_JPN.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // The bitmap library is checked by no assertion in SetUp. Only the last custom-text test
        // needs it, as a module without a layout number.
        s_bitmaps = LoadLibraryExW((dir + L"IKWBMP.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        // Only modules that loaded are freed. A failed load, or an early return from
        // SetUpTestSuite, leaves null here.
        for (HMODULE module : {s_english, s_japanese, s_bitmaps}) {
            if (module)
                FreeLibrary(module);
        }
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        // Reports the driver's error text when the install produced no printer.
        ASSERT_TRUE(s_driver && !s_driver->Printer().empty()) << (s_driver ? s_driver->Error() : "");
        ASSERT_NE(nullptr, s_english);
        ASSERT_NE(nullptr, s_japanese);
        // Removing the ordering key and then recreating it gives each test an empty key.
        s_driver->RemoveOrderKey();
        ASSERT_TRUE(s_driver->CreateOrderKey());
        s_driver->UseForBaseInfo();
    }

    static CInkOrderTestDriver* s_driver;
    static HMODULE s_english;
    static HMODULE s_japanese;
    static HMODULE s_bitmaps;
};

CInkOrderTestDriver* InkOrderInfoTest::s_driver = nullptr;
HMODULE InkOrderInfoTest::s_english = nullptr;
HMODULE InkOrderInfoTest::s_japanese = nullptr;
HMODULE InkOrderInfoTest::s_bitmaps = nullptr;

// Builds the record for type kInkOrderAuto10 after writing three ordering strings, then checks
// every value that ReBuildOrderInfo copies into the info.
TEST_F(InkOrderInfoTest, GathersTheRecordTheKeysSettingsAndTheCartridges)
{
    ASSERT_TRUE(s_driver->SetOrderString(L"BorderLine", L"30,15"));
    ASSERT_TRUE(s_driver->SetOrderString(L"Custom_BtnWhereToBuy", L"Order"));
    ASSERT_TRUE(s_driver->SetOrderString(L"Custom_BtnCancel", L"Not now"));
    CInkOrderRecord record(*s_driver, kInkOrderAuto10);
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(s_english, record.Get()));
    EXPECT_STREQ(s_driver->Printer().c_str(), info.GetPrinterName());
    EXPECT_STREQ(s_driver->Driver().c_str(), info.GetDriverName());
    EXPECT_STREQ(L"FILE:", info.GetPortName());
    EXPECT_EQ(kInkOrderAuto10, info.GetOrderType());
    // A BorderLine of "30,15" names only two borders, yet the third and fourth also come out as
    // 15.
    EXPECT_EQ(std::vector<int>({30, 15, 15, 15}), std::vector<int>(info.GetBorders(), info.GetBorders() + 4));
    EXPECT_EQ(15, info.CurrentBorder()) << "type 5 and type 6 both use 15";
    EXPECT_STREQ(L"Order", info.GetBtnWhereToBuy());
    // A button text with no value in the key reads as an empty string, not as null.
    EXPECT_STREQ(L"", info.GetBtnRemindMeLater());
    EXPECT_STREQ(L"Not now", info.GetBtnCancel());
    EXPECT_EQ(1, info.IsLevelsParsed());
    EXPECT_EQ(4, info.GetLevelCount());
    // These match the record that CInkOrderRecord builds: levels 15, 60, 0 and 80, ink codes 3, 4,
    // 5 and 1, and notify codes 2, 3, 4 and 1.
    const DWORD levels[4] = {15, 60, 0, 80};
    const WORD codes[4] = {3, 4, 5, 1};
    const int notify[4] = {2, 3, 4, 1};
    const wchar_t* names[4] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
    const wchar_t* details[4] = {L"T0712", L"T0713", L"T0714", L"T0711\r\nXL"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(levels[i], info.GetInkLevel(i)) << i;
        EXPECT_EQ(codes[i], info.GetInkCode(i)) << i;
        EXPECT_EQ(notify[i], info.GetCartridge(i).notifyCode) << i;
        CWideString text;
        // Kind 1 is the cartridge name and kind 2 is its detail; the black cartridge's detail
        // spans two lines.
        EXPECT_EQ(1, info.GetCartridgeText(i, 1, text)) << i;
        EXPECT_STREQ(names[i], text) << i;
        EXPECT_EQ(1, info.GetCartridgeText(i, 2, text)) << i;
        EXPECT_EQ(Visible(details[i]), Visible(static_cast<LPCWSTR>(text))) << i;
    }
    // An ink index outside 0 to 3 reads as 0xFFFFFFFF, whether it is too high or negative.
    EXPECT_EQ(0xFFFFFFFFu, info.GetInkLevel(4));
    EXPECT_EQ(0xFFFFFFFFu, info.GetInkLevel(-1));
    CWideString text;
    // An index of -1 and a kind of 3 are both refused with 0.
    EXPECT_EQ(0, info.GetCartridgeText(-1, 1, text));
    EXPECT_EQ(0, info.GetCartridgeText(0, 3, text));

    // A null module or a null record makes ReBuildOrderInfo fail before it fills anything.
    CInkOrderInfo refused;
    EXPECT_FALSE(refused.ReBuildOrderInfo(nullptr, record.Get()));
    EXPECT_FALSE(refused.ReBuildOrderInfo(s_english, nullptr));
    EXPECT_STREQ(L"", refused.GetPrinterName()) << "nothing filled";
}

// Key values 012 and 014 take over the names of inks 2 and 4, and 114 gives ink 4's detail. Cyan
// and Yellow keep the Japanese library's names and details.
TEST_F(InkOrderInfoTest, CartridgeNamesOfTheKeyAndOfOtherInkCodes)
{
    ASSERT_TRUE(s_driver->SetOrderString(L"012", L"Magenta XL"));
    ASSERT_TRUE(s_driver->SetOrderString(L"014", L"Black XL"));
    ASSERT_TRUE(s_driver->SetOrderString(L"114", L"T0721"));
    CInkOrderRecord record(*s_driver, kInkOrderMenu);
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(s_japanese, record.Get()));
    const wchar_t* names[4] = {L"シアン", L"Magenta XL", L"イエロー", L"Black XL"};
    // Ink 2's detail is empty, not the library's T0713: once the key supplies a name, the detail
    // comes from the key as well.
    const wchar_t* details[4] = {L"T0712", L"", L"T0714", L"T0721"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Visible(names[i]), Visible(static_cast<LPCWSTR>(info.GetCartridge(i).name))) << i;
        EXPECT_EQ(Visible(details[i]), Visible(static_cast<LPCWSTR>(info.GetCartridge(i).detail))) << i;
    }
    // Ink 2 of another code: the names stop at the first ink without one.
    record.inkCode = L"03010501";
    // The codes are now 3, 1, 5 and 1, so only Cyan keeps a name.
    CInkOrderInfo other;
    ASSERT_TRUE(other.ReBuildOrderInfo(s_english, record.Get()));
    EXPECT_STREQ(L"Cyan", other.GetCartridge(0).name);
    for (int i = 1; i < 4; ++i)
        EXPECT_STREQ(L"", other.GetCartridge(i).name) << i;
    CWideString name(L"x"), detail(L"y");
    // GetCartridgeNumber gives 0 for ink 2, which has no name, for a null module and for index 4.
    // Ink 0 gives 1.
    EXPECT_EQ(0, other.GetCartridgeNumber(1, s_english, name, detail));
    EXPECT_EQ(0, other.GetCartridgeNumber(0, nullptr, name, detail)) << "no module";
    EXPECT_EQ(0, other.GetCartridgeNumber(4, s_english, name, detail));
    EXPECT_EQ(1, other.GetCartridgeNumber(0, s_english, name, detail));
}

// With no level text and no notify text, nothing is parsed and the count is 0. GetMainMessage
// still lists all four cartridges as expended, as if every level were zero.
TEST_F(InkOrderInfoTest, AnEmptyRecordReadsAsLevelZeroAndListsEveryNamedCartridge)
{
    CInkOrderRecord record(*s_driver, kInkOrderAuto00);
    record.inkRemain.clear();
    record.notifyCode.clear();
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(s_english, record.Get()));
    EXPECT_EQ(0, info.IsLevelsParsed());
    EXPECT_EQ(0, info.GetLevelCount());
    // Shut-off 0 selects the message layout that names the printer.
    info.SetShutOff(0);
    CWideString message;
    EXPECT_EQ(1, info.GetMainMessage(s_english, nullptr, message));
    EXPECT_EQ(Visible(L"These ink cartridges are expended:\r\nCyan\r\nMagenta\r\nYellow\r\nBlack\r\nClick Buy Now to "
                      L"order them for " +
                      s_driver->Printer() + L" online."),
              Visible(static_cast<LPCWSTR>(message)));
}

// One main-message expectation: the order type, the shut-off state, which library is used, and the
// return value.
struct MessageCase
{
    const char* name;
    int type;
    int shutOff;
    bool japanese;
    const wchar_t* expected; // "<P>" stands for the printer's name
    int result;
};

// With the record's levels of 15, 60, 0 and 80, Cyan and Yellow fall under the first border and
// only Yellow falls under the second. Only Yellow, at 0, counts as expended. The menu type lists
// cartridges only with shut-off on, and then it lists all four.
TEST_F(InkOrderInfoTest, MainMessageByTypeShutOffAndLayout)
{
    // A shut-off of 2 leaves the message empty yet still returns 1, while order types 8 and 2
    // return 0.
    const MessageCase cases[] = {
        {"menu, layout 1", kInkOrderMenu, 0, false, L"Click Buy Now to order ink cartridges for <P> online.", 1},
        {"menu with shut-off, layout 1", kInkOrderMenu, 1, false,
         L"To order ink cartridges online, click Buy Now.\r\nCyan\r\nMagenta\r\nYellow\r\nBlack\r\n", 1},
        {"border 1, layout 1", kInkOrderAuto20, 0, false,
         L"These ink cartridges are running low:\r\nCyan\r\nYellow\r\nClick Buy Now to order them for <P> online, "
         L"or Remind Me Later to be reminded at the next level.",
         1},
        {"border 1 with shut-off, layout 1", kInkOrderAuto20, 1, false,
         L"Click Buy Now to order these cartridges, which are running low:\r\nCyan\r\nYellow\r\nClick Remind Me "
         L"Later to be reminded at the next level.",
         1},
        {"border 2: only what lies under 10", kInkOrderAuto10, 0, false,
         L"These ink cartridges are running lower:\r\nYellow\r\nClick Buy Now to order them for <P> online, or "
         L"Remind Me Later to be reminded at the next level.",
         1},
        {"empty, layout 1", kInkOrderAuto00, 0, false,
         L"These ink cartridges are expended:\r\nYellow\r\nClick Buy Now to order them for <P> online.", 1},
        {"empty with shut-off, layout 1", kInkOrderAuto00, 1, false,
         L"Click Buy Now to order these expended cartridges:\r\nYellow\r\n", 1},
        {"menu, layout 3", kInkOrderMenu, 0, true, L"[今すぐ購入]をクリックするとオンラインでインクを購入できます。",
         1},
        {"border 1, layout 3", kInkOrderAuto20, 0, true,
         L"次のインクカートリッジが少なくなっています。\r\nシアン\r\nイエロー\r\n[今すぐ購入]で購入できます。[後で通知]"
         L"を押すと次の目安でお知らせします。",
         1},
        {"empty with shut-off, layout 3", kInkOrderAuto00, 1, true,
         L"次のインクカートリッジが空です。\r\nイエロー\r\n[今すぐ購入]で購入できます。", 1},
        {"shut-off not known yet", kInkOrderAuto20, 2, false, L"", 1},
        {"no order type", 8, 0, false, L"", 0},
        {"an order type below the menu", 2, 0, false, L"", 0},
    };
    for (const MessageCase& c : cases) {
        CInkOrderRecord record(*s_driver, c.type);
        CInkOrderInfo info;
        const HMODULE module = c.japanese ? s_japanese : s_english;
        ASSERT_TRUE(info.ReBuildOrderInfo(module, record.Get())) << c.name;
        info.SetShutOff(c.shutOff);
        // The message starts as "old", so each empty expectation shows that the call clears it
        // rather than leaving it unchanged.
        CWideString message(L"old");
        EXPECT_EQ(c.result, info.GetMainMessage(module, nullptr, message)) << c.name;
        std::wstring expected = c.expected;
        // Only the first <P> is replaced; no expected text contains more than one.
        const size_t at = expected.find(L"<P>");
        if (at != std::wstring::npos)
            expected.replace(at, 3, s_driver->Printer());
        EXPECT_EQ(Visible(expected), Visible(static_cast<LPCWSTR>(message))) << c.name;
    }
}

// The test has three sections. First, per-ink flags choose which listed cartridges get their
// detail appended. Second, Custom_Msg20 replaces the shut-off message for the first border,
// falling back to the library's text in the cases below. Third, a library without a layout number
// is used.
TEST_F(InkOrderInfoTest, DetailsCustomTextsAndTheirFallBack)
{
    CInkOrderRecord record(*s_driver, kInkOrderAuto20);
    {
        CInkOrderInfo info;
        ASSERT_TRUE(info.ReBuildOrderInfo(s_english, record.Get()));
        info.SetShutOff(1);
        // Flags are read per ink: Cyan (1) gets its detail T0712 and Yellow (0) does not. Magenta
        // and Black are flagged but are not low, so they are not listed at all.
        const int flags[4] = {1, 1, 0, 1};
        CWideString message;
        EXPECT_EQ(1, info.GetMainMessage(s_english, flags, message));
        EXPECT_EQ(Visible(L"Click Buy Now to order these cartridges, which are running low:\r\nCyan T0712\r\nYellow\r\n"
                          L"Click Remind Me Later to be reminded at the next level."),
                  Visible(static_cast<LPCWSTR>(message)))
            << "details only where flagged";
    }
    struct CustomCase
    {
        const char* name;
        const wchar_t* custom;
        const wchar_t* buy;
        const wchar_t* expected;
    };
    // The three %s receive, in order, the Buy button text, the cartridge list wrapped in line
    // breaks, and the Remind text. A %d makes the code fall back to the library's text, but that
    // text still uses the custom "Order" button.
    const CustomCase cases[] = {
        {"a custom text with the arguments' conversions", L"[%s]%s[%s]", L"Order",
         L"[Order]\r\nCyan\r\nYellow\r\n[Remind Me Later]"},
        {"a number conversion: the library's text", L"%d%s%s", L"Order",
         L"Click Order to order these cartridges, which are running low:\r\nCyan\r\nYellow\r\nClick Remind Me Later "
         L"to be reminded at the next level."},
        {"too many conversions: the library's text", L"%s%s%s%s", nullptr,
         L"Click Buy Now to order these cartridges, which are running low:\r\nCyan\r\nYellow\r\nClick Remind Me "
         L"Later to be reminded at the next level."},
        {"too few conversions: the library's text", L"Low: %s", nullptr,
         L"Click Buy Now to order these cartridges, which are running low:\r\nCyan\r\nYellow\r\nClick Remind Me "
         L"Later to be reminded at the next level."},
        {"a percent sign of its own", L"100%% %s%s%s", nullptr, L"100% Buy Now\r\nCyan\r\nYellow\r\nRemind Me Later"},
    };
    // Custom_Msg20 is overwritten in each round and stays set after the loop. A null buy text
    // deletes the value, so the default "Buy Now" applies.
    for (const CustomCase& c : cases) {
        s_driver->SetOrderString(L"Custom_Msg20", c.custom);
        if (c.buy)
            s_driver->SetOrderString(L"Custom_BtnWhereToBuy", c.buy);
        else
            s_driver->DeleteOrderValue(L"Custom_BtnWhereToBuy");
        CInkOrderInfo info;
        ASSERT_TRUE(info.ReBuildOrderInfo(s_english, record.Get())) << c.name;
        info.SetShutOff(1);
        CWideString message;
        EXPECT_EQ(1, info.GetMainMessage(s_english, nullptr, message)) << c.name;
        EXPECT_EQ(Visible(c.expected), Visible(static_cast<LPCWSTR>(message))) << c.name;
    }
    // The last custom text is still in the key. A module without a layout number makes
    // GetMainMessage return 0 and empty the message.
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(s_english, record.Get()));
    info.SetShutOff(0);
    CWideString message(L"old");
    EXPECT_EQ(0, info.GetMainMessage(s_bitmaps, nullptr, message)) << "a library without a layout number";
    EXPECT_STREQ(L"", message);
}

// IsPopupEnabled reads the settings at each call, not when ReBuildOrderInfo runs. The entry's
// IoEnablePopup wins when it is present; otherwise the key's EnablePopup applies; with neither,
// the result is 0.
TEST_F(InkOrderInfoTest, PopupSwitchOfThePrintersEntry)
{
    CInkOrderRecord record(*s_driver, kInkOrderMenu);
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(s_english, record.Get()));
    s_driver->DeleteEntryValue(L"IoEnablePopup");
    EXPECT_EQ(0, info.IsPopupEnabled()) << "neither the user's nor the machine's switch";
    s_driver->SetOrderDword(L"EnablePopup", 1);
    EXPECT_EQ(1, info.IsPopupEnabled()) << "the machine's default";
    s_driver->SetEntryDword(L"IoEnablePopup", 0);
    EXPECT_EQ(0, info.IsPopupEnabled()) << "the user's switch first";
    s_driver->SetEntryDword(L"IoEnablePopup", 1);
    EXPECT_EQ(1, info.IsPopupEnabled());
    // Removes the entry value so that other tests see no user switch.
    s_driver->DeleteEntryValue(L"IoEnablePopup");
}

} // namespace
