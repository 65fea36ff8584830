// The ink and web-link exports end to end: the real ikwmon library against
// the simulated printer, the stand-in web-link module and the stand-in
// resource libraries. Addresses of every category with the two-call size
// rule; the genuine-cartridge check, the package pop-up and the ink-order
// exports reaching what they hand over to (the ink-order exports from a
// second, driver-side process: the driver's ink-order program is a copy of
// ExportHost.exe). Every call leaves the driver's registry-access library
// freed. And every export that runs a window, the window exports among
// them, on a thread that can make no dialog: each reports what it promises
// for a window that could not be made.
#include "CheckGenuineCartridge.h"
#include "DriverFiles.h"
#include "ExportHostClient.h"
#include "InkOrderTestKit.h"
#include "MonitorExports.h"
#include "QbSimCartridge.h"
#include "QbTestDriver.h"
#include "RecorderLog.h"
#include "RegistryKey.h"
#include "SimControls.h"
#include "TargetEntry.h"
#include "ResourceIds.h"
#include "Waits.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every export and the ink-order program's /O switch get this port name. The expected command
// lines in InkOrderProgramForEveryPrinterOfTheDriver spell out the same text, so the two must
// change together.
const wchar_t kPort[] = L"FILE:";
// SetUp stores this as the ordering value. Category 2 returns it as it is, unless the ordering
// value is the marker or the model data switches the ink levels on.
const wchar_t kOrderAddress[] = L"https://shop.example.test/order";
const wchar_t kIntroAddress[] = L"https://intro.example.test/";
// SetUp writes subkey T after subkey A, yet category 6 expects this address, because the fixed
// subkey is looked at before the others.
const wchar_t kSupportAddress[] = L"https://support.example.test/t";
// Subkey A holds this one, so a lookup that ignored the fixed subkey and took the first subkey
// would return it instead.
const wchar_t kOtherSupportAddress[] = L"https://support.example.test/a";
// The ink-status part of the simulated printer's status (four inks).
const wchar_t kInkPart[] = L"&inks=4&bk=80&cy=70&mg=60&ye=50&x1=NA&x2=NA";

// GetProcAddress gives null for a name the library does not export, and SetUp's ASSERT then
// reports it. The inner cast goes through a plain function-pointer type, so each conversion stays
// between function-pointer types.
template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// Each byte is widened on its own, so only ASCII text converts faithfully. The dialog-run names
// passed through it are ASCII.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The model data with the ink-status switches and the language library.
std::string ModelData(bool inkStatus, const char* resources = "@RES_DLL@")
{
    // The English and Japanese sections name the same resource library. Passing a file name as
    // resources swaps the library for both languages at once.
    std::string text = "[Language]\r\nENU=09,01\r\nJPN=11,01\r\n[ENU]\r\nResDll=" + std::string(resources) +
                       "\r\n[JPN]\r\nResDll=" + resources + "\r\n[@MODEL_ID@]\r\nPrnDll=@PRN_DLL@\r\n" +
                       "BmpDll=@BMP_DLL@\r\nIOURLMDL=SIM-1\r\n";
    // These two switches put the printer's ink levels into the ordering address.
    // OrderingAddressWithThePrintersInkLevels writes ModelData(true) and then expects kInkPart at
    // the end of the address.
    if (inkStatus)
        text += "EnableStatUrl=1\r\nEnableStUrlHdr=1\r\n";
    return text;
}

class InkExportsTest : public ::testing::Test
{
protected:
    // The suite installs the driver once. A failure is kept in s_error rather than asserted: SetUp
    // asserts that s_error is empty, so every test reports the cause instead of running against a
    // half-made driver.
    static void SetUpTestSuite()
    {
        s_driver = new CInkOrderTestDriver(L"InkExp");
        if (!s_driver->Install()) {
            s_error = s_driver->Error();
            return;
        }
        // A second printer of the same driver. PrSorvSameDrvs must start the ink-order program
        // once for it and once for the main printer.
        s_second = s_driver->InstallPrinter(L"Q");
        CDriverFixture& fixture = s_driver->Fixture();
        s_module = fixture.AddProgramFile(L"G.DLL", L"GTSIM.DLL");
        s_japanese = fixture.AddProgramFile(L"J.DLL", L"IKWRES_JPN.DLL");
        // The driver file is a byte copy of ExportHost.exe. Through depExe below it becomes the
        // driver's ink-order program, which the ink-order exports start.
        s_host = fixture.AddDriverFile(L"H.EXE", ReadWholeFile(ExportHostPath()));
        // An empty path means one of the installs failed, and the fixture's error tells which.
        if (s_second.empty() || s_module.empty() || s_japanese.empty() || s_host.empty()) {
            s_error = "cannot install the second printer or the stand-ins: " + fixture.Error();
            return;
        }
        InkOrderDriverValues values;
        values.depExe = s_host;
        if (!s_driver->SetDriverValues(values)) {
            s_error = s_driver->Error();
            return;
        }
        const std::wstring data = fixture.DataFilePath();
        // AddressOfEachCategoryByTheTwoCallRule sees this name as the "model" argument the
        // web-link module receives. The module entry is the file name alone: with no backslash,
        // find_last_of gives npos, npos + 1 wraps to 0, and the whole string is kept.
        WritePrivateProfileStringW(kDriverInfoSection, L"ModelNameI", L"SM-1", data.c_str());
        WritePrivateProfileStringW(kDriverInfoSection, L"GoTorvaModuleI",
                                   s_module.substr(s_module.find_last_of(L'\\') + 1).c_str(), data.c_str());
    }
    static void TearDownTestSuite()
    {
        // The guard is needed because SupportKey reads s_driver. The support key is machine-wide,
        // so it is removed here once the suite is done.
        if (s_driver)
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportKey().c_str());
        delete s_driver;
        s_driver = nullptr;
    }
    // Each test starts from the same state: model data without ink status, fresh ordering values,
    // support subkeys A and T, a printer status with no logo result, and web-link addresses for
    // categories 2, 5, 6, 7 and 11 only. That leaves category 9 without one.
    void SetUp() override
    {
        ASSERT_TRUE(s_error.empty()) << s_error;
        ASSERT_TRUE(s_driver->Fixture().WriteModelData(ModelData(false))) << s_driver->Fixture().Error();
        s_driver->RemoveOrderKey();
        ASSERT_TRUE(s_driver->SetOrderString(L"INK_OrderURL", kOrderAddress));
        ASSERT_TRUE(s_driver->SetOrderString(L"INK_IntroURL", kIntroAddress));
        // The smart-ordering value is the marker, so category 7 is handed to the web-link module
        // rather than read from the registry.
        ASSERT_TRUE(s_driver->SetOrderString(L"INK_SmartURL", L"GOTORVA"));
        // The tree is deleted first, so subkeys an earlier test added (such as B) cannot change
        // which subkey is found first.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportKey().c_str());
        SetSupport(L"A", kOtherSupportAddress);
        SetSupport(L"T", kSupportAddress);
        // -1 sets no logo result for the cartridges, so the genuine check has nothing flagged.
        ASSERT_TRUE(SetLogoResult(-1));
        ASSERT_TRUE(WebLinkSim().StartScenario("url 2 \"https://gt.example.test/order\"\n"
                                               "url 5 \"https://gt.example.test/five\"\n"
                                               "url 6 \"https://gt.example.test/support\"\n"
                                               "url 7 \"https://gt.example.test/smart\"\n"
                                               "url 11 \"https://gt.example.test/intro\"\n"));
        // The library is loaded for each test and freed in TearDown.
        m_library = LoadLibraryW(MonitorLibraryPath().c_str());
        ASSERT_NE(nullptr, m_library);
        getUrl = Bind<PFN_PrGetGoTorvaUrl>(m_library, "PrGetGoTorvaUrl");
        checkA = Bind<PFN_PrCheckGenuineCartridgeA>(m_library, "PrCheckGenuineCartridgeA");
        checkW = Bind<PFN_PrCheckGenuineCartridgeW>(m_library, "PrCheckGenuineCartridgeW");
        packagePopUp = Bind<PFN_PrPackagePopUp>(m_library, "PrPackagePopUp");
        sorvinPopUp = Bind<PFN_PrSorvinPopUp>(m_library, "PrSorvinPopUp");
        // All five are checked together, so a missing export fails here before any test calls
        // through a null pointer.
        ASSERT_TRUE(getUrl && checkA && checkW && packagePopUp && sorvinPopUp);
    }
    void TearDown() override
    {
        // m_library is still null when an ASSERT in SetUp stopped before the load.
        if (m_library)
            FreeLibrary(m_library);
    }

    static std::wstring SupportKey() { return L"software\\Torva\\" + s_driver->Driver() + L" TS_URL"; }
    static void SetSupport(LPCWSTR subkey, LPCWSTR address)
    {
        // An ASSERT inside a void helper ends only the helper. The calling test goes on after a
        // failed write.
        CRegistryKey key(HKEY_LOCAL_MACHINE, (SupportKey() + L"\\" + subkey).c_str(), true, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.SetString(L"TSupportURL", address));
    }
    // The simulated printer: the model's device ID, the local status channel
    // and a status whose cartridges' logo result is the one given (-1: none).
    static bool SetLogoResult(long long logoResult)
    {
        QbSimCartridgeStatus status;
        status.logoResult = logoResult;
        // Returns false when the simulator refuses the scenario. Every caller wraps the call in
        // ASSERT_TRUE.
        return PrinterSim().SetScenario("deviceid \"MFG:Sim;MDL:" + Narrow(s_driver->ModelId()) +
                                        ";CMD:BDC;\"\nchannel 0x10000005 0x0007\n" +
                                        QbSimStatusLine(0x10000005, QbSimStatusReply(status)));
    }
    // The printer's per-user entry with the ink monitor on and the cyan of
    // ink 1 known: a package pop-up for it shows. The entry's path; empty
    // when it cannot be made so.
    static std::wstring PreparePackagePopUp()
    {
        // Neither the result of FindOrCreateTargetEntry nor made is looked at. Whether the entry
        // exists is judged by EntryPath afterwards.
        WCHAR made[kPathChars] = L"";
        FindOrCreateTargetEntry(s_driver->Printer().c_str(), kPort, s_driver->ModelId().c_str(), nullptr, made,
                                nullptr);
        const std::wstring entry = s_driver->EntryPath();
        if (entry.empty())
            return entry;
        // Disable 0 and a colour for ink 1 are what let the package pop-up show.
        // PackagePopUpShownClosedAndKeptAway later sets Disable to 1 to keep it away.
        CRegistryKey icJp(HKEY_CURRENT_USER, (entry + L"\\IC_JP").c_str(), true, KEY_ALL_ACCESS);
        CRegistryKey ink(HKEY_CURRENT_USER, (entry + L"\\IC_JP\\PopupInk1").c_str(), true, KEY_ALL_ACCESS);
        // Both writes must succeed. The && stops at a failed first write, and the result is then
        // an empty path.
        return icJp.SetDword(L"Disable", 0) && ink.SetString(L"Color", L"C") ? entry : std::wstring();
    }
    // The registry-access library of the driver is not held after a call.
    static bool RegModuleFreed() { return GetModuleHandleW(s_driver->Fixture().RegModulePath().c_str()) == nullptr; }

    // One address by the two-call rule: the size first, then the text. The
    // result of the first call in *first; the text, or "<code n>" when a call
    // failed.
    std::wstring Address(int category, LPCWSTR additional = L"", int* first = nullptr,
                         const std::wstring& printer = L"")
    {
        // An empty printer argument selects the suite's main printer. No test in this file passes
        // another.
        const std::wstring name = printer.empty() ? s_driver->Printer() : printer;
        const std::wstring driver = s_driver->Driver(), model = s_driver->ModelId();
        // A size of 0 with a null buffer is the sizing call. The export answers 2 and writes the
        // bytes needed, terminator included.
        int size = 0;
        const int sizing =
            getUrl(name.c_str(), driver.c_str(), kPort, model.c_str(), category, additional, &size, nullptr);
        EXPECT_TRUE(RegModuleFreed()) << "after the size";
        if (first)
            *first = sizing;
        // Any other first answer ends here. For example, 1 for no address becomes "<code 1>",
        // which AddressesThatAreNotThere compares against.
        if (sizing != 2)
            return L"<code " + std::to_wstring(sizing) + L">";
        // The size is in bytes of wide characters, so it must be even.
        EXPECT_EQ(0, size % 2);
        // One byte short: nothing copied, the size needed again.
        std::vector<wchar_t> buffer(static_cast<size_t>(size / 2) + 4, L'x');
        // With size 10, 9 bytes are offered: one short of what is needed.
        int shortSize = size - 1;
        EXPECT_EQ(2, getUrl(name.c_str(), driver.c_str(), kPort, model.c_str(), category, additional, &shortSize,
                            buffer.data()));
        EXPECT_EQ(size, shortSize);
        EXPECT_EQ(L'x', buffer[0]) << "nothing copied";
        // Offering exactly the size needed must copy the text, answer 0 and leave the size
        // unchanged.
        int exact = size;
        const int copied =
            getUrl(name.c_str(), driver.c_str(), kPort, model.c_str(), category, additional, &exact, buffer.data());
        EXPECT_TRUE(RegModuleFreed()) << "after the copy";
        if (copied != 0)
            return L"<code " + std::to_wstring(copied) + L">";
        EXPECT_EQ(size, exact);
        // With a size of 10 bytes the text is 4 characters long: 10 / 2 - 1.
        EXPECT_EQ(static_cast<size_t>(size / 2 - 1), wcslen(buffer.data())) << "the size counts the terminator";
        return buffer.data();
    }

    // These statics are shared by every test of the suite. They are set once in SetUpTestSuite,
    // and s_driver is deleted in TearDownTestSuite.
    static CInkOrderTestDriver* s_driver;
    static std::string s_error;
    static std::wstring s_second;
    static std::wstring s_module;
    static std::wstring s_japanese;
    static std::wstring s_host;
    HMODULE m_library = nullptr;
    PFN_PrGetGoTorvaUrl getUrl = nullptr;
    PFN_PrCheckGenuineCartridgeA checkA = nullptr;
    PFN_PrCheckGenuineCartridgeW checkW = nullptr;
    PFN_PrPackagePopUp packagePopUp = nullptr;
    PFN_PrSorvinPopUp sorvinPopUp = nullptr;
    // The window test binds exports beyond the five that SetUp binds, so it needs the loaded
    // library.
    HMODULE Library() const { return m_library; }
};

CInkOrderTestDriver* InkExportsTest::s_driver = nullptr;
std::string InkExportsTest::s_error;
std::wstring InkExportsTest::s_second;
std::wstring InkExportsTest::s_module;
std::wstring InkExportsTest::s_japanese;
std::wstring InkExportsTest::s_host;

// ---------------------------------------------------------------- PrGetGoTorvaUrl

TEST_F(InkExportsTest, AddressOfEachCategoryByTheTwoCallRule)
{
    const struct
    {
        const char* name;
        int category;
        const wchar_t* address;
        // Arg returns the text the module's log recorded, so the category is compared as text.
        const char* moduleCategory; // the web-link module was asked for this one; null: not asked
    } cases[] = {
        {"support: the fixed subkey first", 6, kSupportAddress, nullptr},
        {"ink introduction", 11, kIntroAddress, nullptr},
        {"only the low byte of the category counts", 0x30B, kIntroAddress, nullptr},
        {"ordering, without ink levels", 2, kOrderAddress, nullptr},
        {"smart ordering: the marker asks the module", 7, L"https://gt.example.test/smart", "7"},
        {"any other category: the module", 5, L"https://gt.example.test/five", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so calls from an earlier case cannot make the module
        // look asked.
        WebLinkSim().ClearLog();
        EXPECT_EQ(c.address, Address(c.category));
        const std::vector<QbSimCall> asked = WebLinkSim().Calls("GT_GetURLW");
        // For the categories answered from the registry, the module must not be asked at all.
        if (!c.moduleCategory) {
            EXPECT_TRUE(asked.empty());
            continue;
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(c.moduleCategory, asked[0].Arg("category"));
        // The model the module receives is ModelNameI from the driver data file, not the printer's
        // model ID.
        EXPECT_EQ("SM-1", asked[0].Arg("model"));
    }
}

TEST_F(InkExportsTest, AddressesThatAreNotThere)
{
    int first = 0;
    // A category the module has no address for.
    EXPECT_EQ(L"<code 1>", Address(9, L"", &first));
    // No address in the support key's subkeys; then no key at all.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportKey().c_str());
    // The subkey exists but holds an empty string, which counts as no address.
    SetSupport(L"T", L"");
    EXPECT_EQ(L"<code 1>", Address(6, L"", &first)) << "an empty address is none";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportKey().c_str());
    EXPECT_EQ(L"<code 1>", Address(6, L"", &first));
    // No ordering key.
    s_driver->RemoveOrderKey();
    for (int category : {2, 7, 11})
        EXPECT_EQ(L"<code 1>", Address(category, L"", &first)) << category;
    // Names missing: the printer information refuses them.
    int size = 0;
    // An empty port makes the printer information refuse the call, so the answer is -1 before any
    // sizing.
    EXPECT_EQ(-1, getUrl(s_driver->Printer().c_str(), s_driver->Driver().c_str(), L"", s_driver->ModelId().c_str(), 2,
                         L"", &size, nullptr));
    // With no place for the byte count, the call answers 1.
    EXPECT_EQ(1, getUrl(s_driver->Printer().c_str(), s_driver->Driver().c_str(), kPort, s_driver->ModelId().c_str(), 2,
                        L"", nullptr, nullptr))
        << "no byte count";
    EXPECT_TRUE(RegModuleFreed());
}

TEST_F(InkExportsTest, SupportAddressOfTheFirstSubkeyThatHasOne)
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, SupportKey().c_str());
    // Subkey A has an empty address and is passed over, so B's address is the result.
    SetSupport(L"A", L"");
    SetSupport(L"B", kOtherSupportAddress);
    EXPECT_EQ(kOtherSupportAddress, Address(6));
    // The fixed subkey is looked at first. Holding the marker, it hands category 6 to the web-link
    // module.
    SetSupport(L"T", L"GOTORVA");
    EXPECT_EQ(L"https://gt.example.test/support", Address(6));
}

TEST_F(InkExportsTest, OrderingAddressWithThePrintersInkLevels)
{
    ASSERT_TRUE(s_driver->Fixture().WriteModelData(ModelData(true)));
    const std::wstring address = Address(2);
    // "model" carries the model data's IOURLMDL value. The nation text between this head and the
    // ink part is not checked.
    const std::wstring head = std::wstring(kOrderAddress) + L"?model=SIM-1&nation=";
    EXPECT_EQ(head, address.substr(0, head.size()));
    // The ASSERT guards the tail substr below. With a shorter address the size_t difference would
    // wrap, and substr would throw out_of_range.
    ASSERT_GT(address.size(), wcslen(kInkPart));
    EXPECT_EQ(kInkPart, address.substr(address.size() - wcslen(kInkPart)));

    // A language library with the address prefix.
    ASSERT_TRUE(s_driver->Fixture().WriteModelData(
        ModelData(false, Narrow(s_japanese.substr(s_japanese.find_last_of(L'\\') + 1)).c_str())));
    // Here the ink status is off, and the Japanese resource library adds its prefix in front of
    // the ordering address.
    EXPECT_EQ(L"https://jp.shop.example.test/go?to=" + std::wstring(kOrderAddress), Address(2));
}

TEST_F(InkExportsTest, OrderingMarkerHandsTheInkLevelsToTheModule)
{
    ASSERT_TRUE(s_driver->Fixture().WriteModelData(ModelData(true)));
    // With the marker as the ordering value, category 2 goes to the web-link module along with the
    // ink levels.
    ASSERT_TRUE(s_driver->SetOrderString(L"INK_OrderURL", L"GOTORVA"));
    EXPECT_EQ(L"https://gt.example.test/order", Address(2, L"&from=app"));
    const std::vector<QbSimCall> asked = WebLinkSim().Calls("GT_GetURLW");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ("2", asked.back().Arg("category"));
    // kInkPart + 1 skips the leading '&'. The module therefore gets
    // "inks=4&bk=80...&x2=NA&from=app".
    EXPECT_EQ(Narrow(std::wstring(kInkPart + 1)) + "&from=app", asked.back().Arg("additional"))
        << "the levels without their leading '&', then the caller's text";
    // Without ink levels the caller's text alone; an empty one is none.
    ASSERT_TRUE(s_driver->Fixture().WriteModelData(ModelData(false)));
    WebLinkSim().ClearLog();
    EXPECT_EQ(L"https://gt.example.test/order", Address(2));
    // With no levels and an empty caller text, the module's log records the additional text as
    // "null".
    EXPECT_EQ("null", WebLinkSim().Calls("GT_GetURLW").back().Arg("additional"));
}

// ---------------------------------------------------------------- PrCheckGenuineCartridgeA/W

TEST_F(InkExportsTest, GenuineCheckThroughBothNames)
{
    // A logo result of 0 flags no cartridge, so no warning dialog comes up.
    ASSERT_TRUE(SetLogoResult(0));
    const std::string narrow = Narrow(s_driver->Printer());
    // Sevens are written first so the test can see that the export overwrote both fields.
    GenuineResult result = {7, 7};
    BYTE detail[kGenuineDetailSize + 4] = {};
    // One byte short: the export answers ZUNA_ERR_BUFFSIZE and writes the size it needs.
    DWORD size = kGenuineDetailSize - 1;
    EXPECT_EQ(ZUNA_ERR_BUFFSIZE, checkW(s_driver->Printer().c_str(), &result, detail, &size));
    EXPECT_EQ(kGenuineDetailSize, size);
    // A null size answers -51. A null or empty name given through the narrow export answers -50.
    EXPECT_EQ(-51, checkW(s_driver->Printer().c_str(), &result, detail, nullptr));
    EXPECT_EQ(-50, checkA(nullptr, &result, detail, &size));
    EXPECT_EQ(-50, checkA("", &result, detail, &size));

    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "W" : "A");
        result = {7, 7};
        // 0xEE is written over the whole buffer, so a field the export did not write cannot pass
        // for zero.
        memset(detail, 0xEE, sizeof(detail));
        size = kGenuineDetailSize;
        EXPECT_EQ(0, wide ? checkW(s_driver->Printer().c_str(), &result, detail, &size)
                          : checkA(narrow.c_str(), &result, detail, &size));
        EXPECT_EQ(0u, result.dwLogoError);
        EXPECT_EQ(1u, result.dwWarningResult);
        const GenuineDetail* record = reinterpret_cast<const GenuineDetail*>(detail);
        EXPECT_EQ(4u, record->dwCount);
        // pEntries must point at the entries array inside the caller's own buffer.
        EXPECT_EQ(reinterpret_cast<const BYTE*>(record->entries), reinterpret_cast<const BYTE*>(record->pEntries));
        EXPECT_TRUE(RegModuleFreed());
    }
}

TEST_F(InkExportsTest, GenuineCheckWarnsAboutAFlaggedCartridge)
{
    // 0x04 flags a cartridge, so the check shows its warning dialog. Each case closes the dialog
    // with a different button.
    ASSERT_TRUE(SetLogoResult(0x04));
    const struct
    {
        const char* name;
        int button;
        DWORD warningResult;
    } cases[] = {
        {"PrCheckGenuineCartridgeW-Warning", IDC_ZUNAWARN_OK, 1},
        {"PrCheckGenuineCartridgeW-Cancel", IDCANCEL, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenuineResult result = {7, 7};
        BYTE detail[kGenuineDetailSize] = {};
        DWORD size = kGenuineDetailSize;
        int code = 99;
        DialogRunOptions options;
        // If the dialog outlives the 20-second bound, the harness closes it, and run.forced turns
        // true.
        options.timeoutMs = 20000;
        const DialogRun run = RunDialog(
            Wide(c.name), [&] { return code = checkW(s_driver->Printer().c_str(), &result, detail, &size); },
            [&](CWindowProbe& probe) {
                // Pumping first lets the dialog finish painting before the screenshot and the
                // click.
                probe.Pump(200);
                if (c.button == IDC_ZUNAWARN_OK)
                    probe.Screenshot();
                EXPECT_TRUE(probe.Click(c.button));
            },
            options);
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        // Both buttons give 0 and a flagged logo. The choice shows only in dwWarningResult: 1 for
        // OK, 2 for Cancel.
        EXPECT_EQ(0, code);
        EXPECT_EQ(1u, result.dwLogoError);
        EXPECT_EQ(c.warningResult, result.dwWarningResult);
    }
}

// ---------------------------------------------------------------- PrPackagePopUp

TEST_F(InkExportsTest, PackagePopUpShownClosedAndKeptAway)
{
    const std::wstring entry = PreparePackagePopUp();
    ASSERT_FALSE(entry.empty());
    const std::wstring printer = s_driver->Printer(), driver = s_driver->Driver(), model = s_driver->ModelId();
    // The export answers 1 whether or not a pop-up came up. Only run.found tells the three cases
    // apart.
    auto show = [&](const std::wstring& name, DWORD timeoutMs, const std::function<void(CWindowProbe&)>& script) {
        int result = 99;
        DialogRunOptions options;
        options.timeoutMs = timeoutMs;
        const DialogRun run = RunDialog(
            name,
            [&] { return result = packagePopUp(printer.c_str(), driver.c_str(), kPort, model.c_str(), L"1", L"L"); },
            script, options);
        EXPECT_EQ(1, result);
        EXPECT_TRUE(RegModuleFreed());
        return run.found;
    };
    EXPECT_TRUE(show(L"PrPackagePopUp", 15000, [](CWindowProbe& probe) {
        probe.Pump(200);
        probe.Screenshot();
        // The pop-up is asked for ink "1" with level "L", and the print button must be enabled for
        // it.
        EXPECT_TRUE(probe.IsEnabled(IDC_PACKAGE_PRINT)) << "a low ink may be printed";
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
    }));
    {
        // The pop-up of that printer and ink is up in another process.
        CMutexPeer other(printer + L"1");
        // Another process owns the mutex named after the printer and ink "1". The export takes the
        // pop-up as already up and shows none.
        ASSERT_TRUE(other.WaitOwned());
        // A short bound is used, since no window is expected.
        EXPECT_FALSE(show(L"PrPackagePopUp-Other", 2000, [](CWindowProbe& probe) { probe.Click(IDC_PACKAGE_CLOSE); }));
    }
    // Disable 1 turns the ink monitor off for this entry, so no pop-up is shown.
    CRegistryKey(HKEY_CURRENT_USER, (entry + L"\\IC_JP").c_str(), true, KEY_ALL_ACCESS).SetDword(L"Disable", 1);
    EXPECT_FALSE(show(L"PrPackagePopUp-Disabled", 2000, [](CWindowProbe& probe) { probe.Click(IDC_PACKAGE_CLOSE); }));
}

// ---------------------------------------------------------------- PrSorvinPopUp, PrSorvSameDrvs

TEST_F(InkExportsTest, InkOrderDialogRefusesAMissingBlock)
{
    DialogRunOptions options;
    options.timeoutMs = 2000;
    int result = 99;
    const DialogRun run = RunDialog(
        L"PrSorvinPopUp-NoBlock",
        [&] {
            // With no data block as the last argument the export shows no dialog and answers 1.
            return result = sorvinPopUp(s_driver->Printer().c_str(), s_driver->Driver().c_str(), kPort,
                                        s_driver->ModelId().c_str(), nullptr);
        },
        [](CWindowProbe& probe) { probe.Click(IDCANCEL); }, options);
    EXPECT_FALSE(run.found);
    EXPECT_EQ(1, result);
}

TEST_F(InkExportsTest, InkOrderDialogOfTheDriversProgram)
{
    // The host program calls PrSorvinPopUp in its own process. The trailing arguments are passed
    // exactly as written.
    const HANDLE host =
        StartExportHost(s_host, L"/call \"" + MonitorLibraryPath() + L"\" PrSorvinPopUp \"" + s_driver->Printer() +
                                    L"\" \"" + s_driver->Driver() + L"\" FILE: \"" + s_driver->ModelId() +
                                    L"\" AUTO20 0F3C0050 02030401 03040501");
    ASSERT_NE(nullptr, host);
    const DWORD pid = GetProcessId(host);
    HWND dialog = nullptr;
    const DWORD start = GetTickCount();
    while (!dialog && GetTickCount() - start < 30000) {
        // #32770 is the standard dialog window class. Every top-level dialog with this title is
        // checked, and only a visible one of the host's process counts.
        for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"#32770", L"Ink Order")) != nullptr;) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == pid && IsWindowVisible(window))
                dialog = window;
        }
        // Messages are pumped between polls so this thread keeps answering while it waits.
        if (!dialog)
            PumpMessages(50);
    }
    ASSERT_NE(nullptr, dialog) << "the dialog in the ink-order program's process";
    CWindowProbe probe(dialog, L"PrSorvinPopUp");
    probe.Pump(300);
    EXPECT_TRUE(probe.Screenshot());
    EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    // After Cancel the host's outcome, the export's result, is 1.
    EXPECT_EQ(1, WaitForExportHost(host, 30000));
}

TEST_F(InkExportsTest, InkOrderProgramForEveryPrinterOfTheDriver)
{
    const std::wstring log = RecorderDefaultLogPath(s_host);
    // The old log is deleted first, so records from an earlier run cannot count toward the two
    // awaited below.
    DeleteFileW(log.c_str());
    EXPECT_EQ(1, WaitForExportHost(StartExportHost(s_host, L"/call \"" + MonitorLibraryPath() +
                                                               L"\" PrSorvSameDrvs \"" + s_driver->Driver() + L"\" \"" +
                                                               s_driver->ModelId() + L"\" MENU"),
                                   30000));
    std::vector<RecorderRecord> records = WaitForRecorderLog(log, 2, 10000);
    ASSERT_EQ(2u, records.size());
    std::vector<std::wstring> commands = {records[0].command, records[1].command};
    // Both lists are sorted, because the test does not fix the order in which the printers are
    // launched.
    std::sort(commands.begin(), commands.end());
    std::vector<std::wstring> expected;
    // One command line is expected for each printer of the driver, with the caller's "MENU" text
    // and the port, driver and model switches.
    for (const std::wstring& printer : {s_driver->Printer(), s_second})
        expected.push_back(L"\"" + s_host + L"\" /A /T \"MENU\" /P \"" + printer + L"\" /O\"FILE:\" /D \"" +
                           s_driver->Driver() + L"\" /M \"" + s_driver->ModelId() + L"\"");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, commands);
    DeleteFileW(log.c_str());
}

// ---------------------------------------------------------------- no dialog can be made

// Runs call on a thread of its own that can make no dialog; its result, or
// kNoResult when it did not come back within the bound. *refused: the
// dialogs that thread asked for.
constexpr int kNoResult = -7007;
int CallWithoutDialogs(const std::function<int()>& call, int* refused)
{
    struct Outcome
    {
        bool installed = false;
        int result = kNoResult;
        int refused = 0;
    };
    // A call that never comes back still writes into its own copy.
    const auto outcome = std::make_shared<Outcome>();
    // The lambda holds its own copy of the shared pointer. The Outcome therefore stays alive if
    // the call outlives this function.
    const bool back = ComesBack(
        [outcome, call] {
            // The refusal lives on the calling thread for the whole call. Installed shows that it
            // was really in place.
            const CDialogRefusal refusal;
            outcome->installed = refusal.Installed();
            outcome->result = call();
            outcome->refused = refusal.Refused();
        },
        60000);
    // On a timeout *refused is not written. The caller's 0 stays, and its EXPECT_LT then fails as
    // well.
    if (!back)
        return kNoResult;
    EXPECT_TRUE(outcome->installed);
    *refused = outcome->refused;
    return outcome->result;
}

TEST_F(InkExportsTest, ExportsThatRunWindowsReportAWindowThatCouldNotBeMade)
{
    // A flagged cartridge: the genuine check would warn.
    ASSERT_TRUE(SetLogoResult(0x04));
    // The package pop-up of a low ink would show.
    ASSERT_FALSE(PreparePackagePopUp().empty());

    // These window exports are bound only here, from the same loaded library.
    const auto startView = Bind<PFN_PrStartView>(Library(), "PrStartView");
    const auto startPreference = Bind<PFN_PrStartPreference>(Library(), "PrStartPreference");
    const auto entryIconDlg = Bind<PFN_PrEntryIconDlg>(Library(), "PrEntryIconDlg");
    ASSERT_TRUE(startView && startPreference && entryIconDlg);
    const std::wstring printer = s_driver->Printer(), driver = s_driver->Driver(), model = s_driver->ModelId();
    GenuineResult genuine = {7, 7};
    BYTE detail[kGenuineDetailSize] = {};
    DWORD detailSize = kGenuineDetailSize;
    const struct
    {
        const char* name;
        std::function<int()> call;
        // The genuine check's case answers 0: it still checks, without a window.
        int failure; // what the export promises for a window that could not be made
    } cases[] = {
        {"PrStartView: 1, failure",
         [&] { return startView(2, printer.c_str(), driver.c_str(), kPort, model.c_str(), L"", L"", nullptr, 0); }, 1},
        {"PrStartPreference: -1, the dialog could not be made ready",
         [&] { return startPreference(printer.c_str(), driver.c_str(), kPort, model.c_str(), L"", L""); }, -1},
        {"PrEntryIconDlg: -1, the prompt could not be shown",
         [&] { return entryIconDlg(printer.c_str(), driver.c_str(), kPort, model.c_str()); }, -1},
        {"PrCheckGenuineCartridgeW: 0, checked without a window and without a warning",
         [&] { return checkW(printer.c_str(), &genuine, detail, &detailSize); }, 0},
        {"PrPackagePopUp: 1 whatever happened",
         [&] { return packagePopUp(printer.c_str(), driver.c_str(), kPort, model.c_str(), L"1", L"L"); }, 1},
    };
    // All five cases share genuine and detail. Only the checkW case writes them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int refused = 0;
        EXPECT_EQ(c.failure, CallWithoutDialogs(c.call, &refused));
        // A refused count above 0 shows that the result came from the path where the window could
        // not be made.
        EXPECT_LT(0, refused) << "the export asked for a dialog";
        EXPECT_TRUE(RegModuleFreed());
    }
    // The flag is still reported with no window at all.
    EXPECT_EQ(1u, genuine.dwLogoError) << "the flagged cartridge is reported";
    EXPECT_EQ(1u, genuine.dwWarningResult) << "no warning was shown";

    // The ink-order dialog runs only in the driver's ink-order program: 1
    // whatever happened.
    const HANDLE host = StartExportHost(s_host, L"/nodialogs /call \"" + MonitorLibraryPath() + L"\" PrSorvinPopUp \"" +
                                                    printer + L"\" \"" + driver + L"\" FILE: \"" + model +
                                                    L"\" AUTO20 0F3C0050 02030401 03040501");
    // The host gets /nodialogs, so the ink-order dialog cannot be made in its process either.
    ASSERT_NE(nullptr, host);
    // If the host reports kExportHostNoDialog, the export asked for no dialog, and the failure
    // text prints that value to say so.
    EXPECT_EQ(1, WaitForExportHost(host, 60000))
        << "PrSorvinPopUp (" << kExportHostNoDialog << ": it asked for no dialog)";
}

} // namespace
