// The ink-order launch on a simulated driver: the checks before the dialog
// (the caller, the names, the printer's entry and its letter case, the
// dialog already open, the mode, the address, the ink-tank type and the
// resource library), the purchase address opened only at the user's request,
// the readers of the ordering key, the start for every printer of a driver
// (also when the printer list grows between the spooler's two calls), and
// the stand-in ink-order program that asks for the dialog from its own
// process while a second one finds it open.
#include "InkOrderLaunch.h"
#include "DefaultModules.h"
#include "DriverFiles.h"
#include "InkOrder.h"
#include "InkOrderRule.h"
#include "InkOrderSim.h"
#include "InkOrderTestKit.h"
#include "MonitorGlobals.h"
#include "QbTestDriver.h"
#include "ResourceIds.h"
#include "SpoolerGrowth.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TempFile.h"
#include "Utilities.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The full path of the test executable. SetUp stores it as the driver's depExe, so the launch
// checks treat this process as the ink-order program.
std::wstring OwnProgram()
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Upper-cases with towupper one character at a time. It is used to name the same program path and
// the same printer in other letters.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(towupper(ch));
    return text;
}

// The visible ink-order dialogs of a process (all processes for 0).
std::vector<HWND> OrderDialogsOf(DWORD pid)
{
    // "#32770" is the system dialog class. Passing the last window found continues the search
    // among top-level windows, so each dialog titled "Ink Order" is seen once.
    std::vector<HWND> dialogs;
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"#32770", L"Ink Order")) != nullptr;) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if ((pid == 0 || owner == pid) && IsWindowVisible(window))
            dialogs.push_back(window);
    }
    return dialogs;
}

// The ink-order dialog of a process once it is shown (its texts are set
// before it becomes visible); null when none came in time.
HWND WaitForOrderDialog(DWORD pid, DWORD milliseconds)
{
    // Polls every 20 ms and pumps messages in between. Subtracting the DWORD tick counts stays
    // correct across the counter's wraparound.
    const DWORD start = GetTickCount();
    for (;;) {
        const std::vector<HWND> dialogs = OrderDialogsOf(pid);
        if (!dialogs.empty() || GetTickCount() - start >= milliseconds)
            return dialogs.empty() ? nullptr : dialogs[0];
        PumpMessages(20);
    }
}

// The spooler's printer list, growing between a reader's two calls as when a
// printer is added meanwhile.
CSpoolerGrowth g_printerListGrowth;

// Has the same signature as EnumPrintersW and is installed in its place. *returned is zeroed
// first, so the count is 0 unless Answer reaches the real call. The lambda passes the original
// flags, name and level through unchanged.
BOOL WINAPI GrowingPrinterList(DWORD flags, LPWSTR name, DWORD level, LPBYTE printers, DWORD size, LPDWORD needed,
                               LPDWORD returned)
{
    *returned = 0;
    return g_printerListGrowth.Answer(printers, size, needed, [=](LPBYTE block, DWORD bytes, LPDWORD own) {
        return EnumPrintersW(flags, name, level, block, bytes, own, returned);
    });
}

// Mode names must match as a whole but in any letter case. MENU gives 3, and AUTO20, AUTO10,
// AUTO05 and AUTO00 give 4 to 7. A trailing blank, an unknown level, an empty text and null all
// give 0.
TEST(InkOrderModes, OrderTypeOfTheModeInAnyCase)
{
    struct ModeCase
    {
        const wchar_t* mode;
        int type;
    };
    const ModeCase cases[] = {{L"MENU", 3},   {L"menu", 3},   {L"AUTO20", 4}, {L"Auto10", 5}, {L"auto05", 6},
                              {L"AUTO00", 7}, {L"AUTO15", 0}, {L"MENU ", 0},  {L"", 0},       {nullptr, 0}};
    for (const ModeCase& c : cases)
        EXPECT_EQ(c.type, InkOrderTypeOfMode(c.mode)) << Visible(c.mode ? c.mode : L"(null)");
}

// Only http and https addresses, in any case and followed by something more, count. A bare scheme,
// a leading blank, a missing scheme, a file address and a program path are all refused.
TEST(InkOrderAddress, OnlyWebAddressesAreOpened)
{
    for (const wchar_t* address : {L"http://shop.example.test/", L"HTTPS://shop.example.test/x?y=1"})
        EXPECT_TRUE(IsWebAddress(address)) << Visible(address);
    for (const wchar_t* address : {L"", L"https://", L"&inks=4", L"C:\\Windows\\notepad.exe", L"file:///C:/x.exe",
                                   L"shop.example.test", L" https://shop.example.test"})
        EXPECT_FALSE(IsWebAddress(address)) << Visible(address);
    EXPECT_FALSE(IsWebAddress(nullptr));
}

// One driver holds two printers, and there are two copies of the copied program. Every test resets
// the ordering key, the driver values and the printer's reported levels.
class InkOrderLaunchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CInkOrderTestDriver(L"IOLaunch");
        if (!s_driver->Install())
            return;
        // The second printer shares the driver, which is why a start for every printer of the
        // driver counts two.
        s_second = s_driver->InstallPrinter(L"Q");
        s_program = s_driver->CopyStandIn(L"O.EXE");
        s_other = s_driver->CopyStandIn(L"O2.EXE");
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_driver && !s_driver->Printer().empty()) << (s_driver ? s_driver->Error() : "");
        ASSERT_FALSE(s_second.empty());
        ASSERT_FALSE(s_program.empty());
        // With depExe set to this executable, the launch accepts the test process as the ink-order
        // program.
        UseDepExe(OwnProgram());
        s_driver->RemoveOrderKey();
        // The key is recreated holding only the ordering address, which the launch requires before
        // any dialog.
        ASSERT_TRUE(s_driver->SetOrderString(L"INK_OrderURL", L"https://shop.example.test/order"));
        s_driver->UseForBaseInfo();
        s_driver->ClearOrderValues();
        // Each pair is an ink code and a level: Cyan (code 3) is empty, and the others are at 60,
        // 40 and 80. The Menu test depends on Cyan being 0 here, while the levels in the
        // parameters say 15.
        ASSERT_TRUE(s_driver->SetPrinterStatus({{3, 0}, {4, 60}, {5, 40}, {1, 80}}));
        RecordUserCalls();
    }
    // Runs after every test, including the one that swaps GrowingPrinterList in for EnumPrintersW.
    void TearDown() override { RestoreSystemCalls(); }

    // An ASSERT_TRUE inside this helper returns only from the helper: the failure is recorded, but
    // the calling test goes on. All other driver values take InkOrderDriverValues' defaults.
    static void UseDepExe(const std::wstring& program, const std::wstring& smart = L"")
    {
        InkOrderDriverValues values;
        values.depExe = program;
        values.smartLibrary = smart;
        ASSERT_TRUE(s_driver->SetDriverValues(values));
    }
    static SorvinPopUpParam Param(LPCWSTR mode)
    {
        // At two hex characters per ink, "0F3C0050" reads as levels 15, 60, 0 and 80, which differ
        // from the printer status set in SetUp.
        return SorvinPopUpParam{mode, L"0F3C0050", L"02030401", L"03040501"};
    }
    // CallInkOrder2 for the test printer; the script runs when a dialog shows.
    static DialogRun Launch(const std::wstring& name, LPCWSTR mode, const std::function<void(CWindowProbe&)>& script,
                            const std::wstring& printer = L"")
    {
        const SorvinPopUpParam param = Param(mode);
        const std::wstring target = printer.empty() ? s_driver->Printer() : printer;
        DialogRunOptions options;
        // The timeout limits how long a dialog that the script never closes can block the test.
        options.timeoutMs = 20000;
        return RunDialog(
            name,
            [&] {
                return static_cast<INT_PTR>(CallInkOrder2(target.c_str(), s_driver->Driver().c_str(), L"FILE:",
                                                          s_driver->ModelId().c_str(), &param));
            },
            script, options);
    }
    // The name depends on the printer's entry and the program path; the new-entry test shows that
    // it includes the entry's last path part.
    static std::wstring MutexOf(const std::wstring& program)
    {
        return std::wstring(InkOrderMutexNameOfPrinter(s_driver->Printer().c_str(), program.c_str()));
    }
    static bool MutexExists(const std::wstring& name)
    {
        // The handle is closed at once, so the probe never keeps a named mutex alive after its
        // owner releases it.
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        if (mutex)
            CloseHandle(mutex);
        return mutex != nullptr;
    }

    static CInkOrderTestDriver* s_driver;
    static std::wstring s_second;
    static std::wstring s_program;
    static std::wstring s_other;
};

CInkOrderTestDriver* InkOrderLaunchTest::s_driver = nullptr;
std::wstring InkOrderLaunchTest::s_second;
std::wstring InkOrderLaunchTest::s_program;
std::wstring InkOrderLaunchTest::s_other;

// The mode is given in lower case. While the dialog is open, its mutex exists and a second request
// gets kLaunchAlreadyOpen. Remind Me Later then stores 10, the next level after 20, as
// InkOrderLevel_1.
TEST_F(InkOrderLaunchTest, TheDialogOfTheModeHoldingThePrintersMutex)
{
    const std::wstring mutex = MutexOf(OwnProgram());
    ASSERT_FALSE(mutex.empty());
    const DialogRun run = Launch(L"InkOrderLaunch", L"auto20", [&](CWindowProbe& probe) {
        EXPECT_TRUE(MutexExists(mutex)) << "held while the dialog is open";
        EXPECT_EQ(L"Ink cartridges are running low", probe.Text(IDC_INKORDER_HEADING)) << "AUTO20 in any case";
        EXPECT_TRUE(probe.IsEnabled(IDC_INKORDER_REMIND));
        EXPECT_EQ(L"Cyan", probe.Text(IDC_INKORDER_CARTRIDGE_FIRST));
        // A second request for the printer while the dialog is open.
        const SorvinPopUpParam param = Param(L"AUTO20");
        EXPECT_EQ(kLaunchAlreadyOpen, CallInkOrder2(s_driver->Printer().c_str(), s_driver->Driver().c_str(), L"FILE:",
                                                    s_driver->ModelId().c_str(), &param));
        EXPECT_TRUE(probe.Click(IDC_INKORDER_REMIND));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(kLaunchShown, run.result);
    EXPECT_FALSE(MutexExists(mutex)) << "released with the dialog";
    EXPECT_EQ(10u, s_driver->EntryDword(L"InkOrderLevel_1", 0));
}

// Menu ignores the levels in the parameters and reads the printer status, where Cyan is 0. More
// than 10 strongly red pixels (red above 180, green and blue below 80) in the first meter show
// that Cyan is drawn as empty.
TEST_F(InkOrderLaunchTest, MenuReadsThePrinterInsteadOfTheLevelsGiven)
{
    const DialogRun run = Launch(L"InkOrderLaunchMenu", L"Menu", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"", probe.Text(IDC_INKORDER_HEADING));
        EXPECT_FALSE(probe.IsEnabled(IDC_INKORDER_REMIND));
        CCapturedImage meter;
        ASSERT_TRUE(probe.Capture(meter, IDC_INKORDER_METER_FIRST));
        int red = 0;
        for (COLORREF pixel : meter.pixels)
            red += GetRValue(pixel) > 180 && GetGValue(pixel) < 80 && GetBValue(pixel) < 80 ? 1 : 0;
        EXPECT_GT(red, 10) << "the printer's empty cyan, not the 15 % handed over";
        // Cancel in menu mode stores InkOrderDisable 1 in the printer's entry.
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(1u, s_driver->EntryDword(L"InkOrderDisable", 0));
}

// Each call below is set up to pass every check except the one under test, so its result names
// that single failing check.
TEST_F(InkOrderLaunchTest, ChecksBeforeTheDialog)
{
    const SorvinPopUpParam param = Param(L"AUTO20");
    const std::wstring printer = s_driver->Printer();
    const std::wstring driver = s_driver->Driver();
    const std::wstring model = s_driver->ModelId();
    struct NameCase
    {
        const char* name;
        const wchar_t* printer;
        const wchar_t* driver;
        const wchar_t* port;
        const wchar_t* model;
        const SorvinPopUpParam* param;
    };
    // An empty or null printer, driver, port or model, or missing parameters, each give
    // kLaunchMissingName.
    const NameCase names[] = {
        {"no printer", L"", driver.c_str(), L"FILE:", model.c_str(), &param},
        {"no driver", printer.c_str(), nullptr, L"FILE:", model.c_str(), &param},
        {"no port", printer.c_str(), driver.c_str(), L"", model.c_str(), &param},
        {"no model", printer.c_str(), driver.c_str(), L"FILE:", L"", &param},
        {"no parameters", printer.c_str(), driver.c_str(), L"FILE:", model.c_str(), nullptr},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(kLaunchMissingName, CallInkOrder2(c.printer, c.driver, c.port, c.model, c.param)) << c.name;

    auto call = [&](LPCWSTR mode) {
        const SorvinPopUpParam withMode = Param(mode);
        return CallInkOrder2(printer.c_str(), driver.c_str(), L"FILE:", model.c_str(), &withMode);
    };
    UseDepExe(s_program);
    EXPECT_EQ(kLaunchNotOrderProgram, call(L"AUTO20")) << "another program";
    UseDepExe(L"");
    EXPECT_EQ(kLaunchNotOrderProgram, call(L"AUTO20")) << "a driver without ink-order program";
    // The program path is compared without regard to letter case, so the call passes that check,
    // reaches the mode and fails there with AUTO99.
    UseDepExe(Upper(OwnProgram()));
    EXPECT_EQ(kLaunchUnknownMode, call(L"AUTO99")) << "the program's path in other letters is the program";
    EXPECT_FALSE(MutexExists(MutexOf(OwnProgram()))) << "released after an unknown mode";

    // An open handle on the printer's mutex, not even owned, is enough for kLaunchAlreadyOpen.
    HANDLE held = CreateMutexW(nullptr, FALSE, MutexOf(OwnProgram()).c_str());
    EXPECT_EQ(kLaunchAlreadyOpen, call(L"AUTO20"));
    CloseHandle(held);

    s_driver->DeleteOrderValue(L"INK_OrderURL");
    EXPECT_EQ(kLaunchNoAddress, call(L"AUTO20"));
    s_driver->SetOrderString(L"INK_OrderURL", L"https://shop.example.test/order");
    InkOrderDriverValues values;
    values.depExe = OwnProgram();
    // depExe is kept while inkTankType is cleared, so only the ink-tank check fails; UseDepExe
    // afterwards writes fresh driver values.
    values.inkTankType.clear();
    ASSERT_TRUE(s_driver->SetDriverValues(values));
    EXPECT_EQ(kLaunchNoInkTankType, call(L"AUTO20"));
    UseDepExe(OwnProgram());
    // Model data with a language but no resource library for the model gives kLaunchNoResources.
    // The template is written back afterwards so that later tests see the full data.
    ASSERT_TRUE(
        s_driver->Fixture().WriteModelData("[Language]\r\nENU=09,01\r\n[ENU]\r\n[@MODEL_ID@]\r\nBmpDll=@BMP_DLL@\r\n"));
    EXPECT_EQ(kLaunchNoResources, call(L"AUTO20"));
    std::ifstream in((CDriverFixture::TemplateDir() + L"\\ModelData.ini.in").c_str(), std::ios::binary);
    ASSERT_TRUE(s_driver->Fixture().WriteModelData(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
    EXPECT_FALSE(MutexExists(MutexOf(OwnProgram())));

    // Every check passed, but this thread can make no dialog.
    {
        // CDialogRefusal makes dialog creation fail on this thread. The launch returns
        // kLaunchNotMade after at least one refused attempt and does not keep the mutex.
        const CDialogRefusal refusal;
        ASSERT_TRUE(refusal.Installed());
        EXPECT_EQ(kLaunchNotMade, call(L"AUTO20"));
        EXPECT_LT(0, refusal.Refused());
    }
    EXPECT_FALSE(MutexExists(MutexOf(OwnProgram())));
}

// After the entry is deleted, the launch creates a new one and names the mutex after it. A call
// with the printer name in upper case then returns kLaunchEntryOtherCase and leaves that entry
// untouched.
TEST_F(InkOrderLaunchTest, APrinterWithoutEntryGetsOneAndOneInAnotherLetterCaseIsLeftAlone)
{
    s_driver->DeleteEntry();
    ASSERT_TRUE(s_driver->EntryPath().empty());
    std::wstring mutex;
    const DialogRun run = Launch(L"InkOrderLaunchNewEntry", L"AUTO00", [&](CWindowProbe& probe) {
        mutex = MutexOf(OwnProgram());
        EXPECT_FALSE(mutex.empty()) << "the new entry";
        EXPECT_TRUE(MutexExists(mutex)) << "named after the new entry";
        EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(kLaunchShown, run.result);
    const std::wstring entry = s_driver->EntryPath();
    ASSERT_FALSE(entry.empty());
    EXPECT_NE(std::wstring::npos, mutex.find(std::wstring(LastPathPart(entry.c_str()))));

    // The same printer named in other letters: its settings are not touched.
    ASSERT_TRUE(s_driver->SetEntryDword(L"Timer", 77));
    const SorvinPopUpParam param = Param(L"AUTO20");
    EXPECT_EQ(kLaunchEntryOtherCase, CallInkOrder2(Upper(s_driver->Printer()).c_str(), s_driver->Driver().c_str(),
                                                   L"FILE:", s_driver->ModelId().c_str(), &param));
    EXPECT_EQ(entry, s_driver->EntryPath());
    EXPECT_EQ(77u, s_driver->EntryDword(L"Timer", 0)) << "no defaults written over the user's";
    const CRegistryKey key(HKEY_CURRENT_USER, entry.c_str(), false, KEY_READ);
    EXPECT_STREQ(s_driver->Printer().c_str(), key.QueryString(L"Name", L"")) << "the name as it was";
    WCHAR second[kPathChars];
    // FindTargetEntry finds only the first entry, so no second entry was made for the upper-case
    // name.
    EXPECT_EQ(0, FindTargetEntry(s_driver->Printer().c_str(), false, second, kPathChars));
    EXPECT_STREQ(entry.c_str(), second) << "no second entry";
}

// OpenBuyNowURL appends its suffix to the ordering address and opens it only when the user agrees
// or is not asked. A BuyInkMsgDlg of 0 skips the question; 1, or no value at all, asks it.
TEST_F(InkOrderLaunchTest, OpenBuyNowAtTheUsersRequestOnly)
{
    HMODULE english = LoadLibraryExW(s_driver->ResourcePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const std::wstring japanesePath = CDriverFixture::ProgramDir() + L"\\IKWRES_JPN.DLL";
    HMODULE japanese = LoadLibraryExW(japanesePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, english);
    ASSERT_NE(nullptr, japanese);
    struct BuyCase
    {
        const char* name;
        HMODULE strings;
        const wchar_t* address;    // null: no value
        const wchar_t* askSetting; // BuyInkMsgDlg, null: none
        int answer;
        int asked;
        const wchar_t* opened; // null: nothing
        const wchar_t* told;   // null: nothing
    };
    // This notice is shown when no usable address exists; in that case no question is asked, even
    // with BuyInkMsgDlg unset.
    const wchar_t* kNoShop = L"No online shop is set up for this printer. Ask your dealer for ink cartridges.";
    // With the Japanese library, an address without a scheme gets that library's prefix and then
    // the suffix. An empty address and a program path both count as no address.
    const BuyCase cases[] = {
        {"asked and confirmed", english, L"https://shop.example.test/order", nullptr, IDOK, 1,
         L"https://shop.example.test/order&x=1", nullptr},
        {"asked and refused", english, L"https://shop.example.test/order", L"1", IDCANCEL, 1, nullptr, nullptr},
        {"not asked", english, L"https://shop.example.test/order", L"0", IDCANCEL, 0,
         L"https://shop.example.test/order&x=1", nullptr},
        {"the language's prefix", japanese, L"shop.example.test/order", L"0", IDOK, 0,
         L"https://jp.shop.example.test/go?to=shop.example.test/order&x=1", nullptr},
        {"no ordering address: told, nothing opened", english, nullptr, nullptr, IDOK, 0, nullptr, kNoShop},
        {"an empty ordering address", english, L"", L"0", IDOK, 0, nullptr, kNoShop},
        {"a program is no address", english, L"C:\\Windows\\notepad.exe", L"0", IDOK, 0, nullptr, kNoShop},
    };
    for (const BuyCase& c : cases) {
        if (c.address)
            s_driver->SetOrderString(L"INK_OrderURL", c.address);
        else
            s_driver->DeleteOrderValue(L"INK_OrderURL");
        // A null value makes WritePrivateProfileStringW delete the key, which gives the no-setting
        // case.
        WritePrivateProfileStringW(s_driver->ModelId().c_str(), L"BuyInkMsgDlg", c.askSetting,
                                   s_driver->Fixture().ModelFilePath().c_str());
        g_messageBoxes.clear();
        g_opened.clear();
        // This is what each recorded message box returns to OpenBuyNowURL.
        g_messageAnswer = c.answer;
        {
            // The scope makes c.strings the default modules for this one call only.
            const CDefaultModulesScope modules(c.strings, c.strings, nullptr);
            OpenBuyNowURL(nullptr, L"&x=1");
        }
        const size_t told = c.told ? 1 : 0;
        // Every question and every notice is one message box, so the count is asked plus told.
        EXPECT_EQ(static_cast<size_t>(c.asked) + told, g_messageBoxes.size()) << c.name;
        if (c.told && !g_messageBoxes.empty()) {
            EXPECT_EQ(c.told, g_messageBoxes.back().text) << c.name;
        }
        if (c.opened) {
            ASSERT_EQ(1u, g_opened.size()) << c.name;
            EXPECT_EQ(c.opened, g_opened[0]) << c.name;
        } else {
            EXPECT_TRUE(g_opened.empty()) << c.name;
        }
    }
    // Deletes the setting again so that the model file is as it was before the test.
    WritePrivateProfileStringW(s_driver->ModelId().c_str(), L"BuyInkMsgDlg", nullptr,
                               s_driver->Fixture().ModelFilePath().c_str());
    FreeLibrary(english);
    FreeLibrary(japanese);
}

TEST_F(InkOrderLaunchTest, ReadersOfTheOrderingKeyAndTheInkTankType)
{
    s_driver->SetOrderString(L"INK_IntroURL", L"https://intro.example.test/");
    CWideString out;
    // The readers return 1 and the value; otherwise they return 0 and leave the output empty. That
    // happens when the value is missing, when the key is missing, or when the driver name is empty
    // or too long to build the key's path.
    EXPECT_EQ(1, GetNewInkOrderURL(L"INK_OrderURL", s_driver->Driver().c_str(), 2, out));
    EXPECT_STREQ(L"https://shop.example.test/order", out);
    EXPECT_EQ(1, GetSmrtSorvinIntroURL(L"INK_IntroURL", s_driver->Driver().c_str(), 2, out));
    EXPECT_STREQ(L"https://intro.example.test/", out);
    EXPECT_EQ(0, GetNewInkOrderURL(L"INK_SmartURL", s_driver->Driver().c_str(), 2, out)) << "no value";
    EXPECT_STREQ(L"", out);
    EXPECT_EQ(0, GetNewInkOrderURL(L"INK_OrderURL", std::wstring(300, L'D').c_str(), 2, out))
        << "a path that does not fit";
    EXPECT_EQ(0, GetNewInkOrderURL(L"INK_OrderURL", L"", 2, out));
    s_driver->RemoveOrderKey();
    EXPECT_EQ(0, GetNewInkOrderURL(L"INK_OrderURL", s_driver->Driver().c_str(), 2, out)) << "no key";

    // The ink-tank type is looked up by printer name; an unknown printer gives 0 and an empty
    // text.
    EXPECT_EQ(1, GetInkTankType(L"any", s_driver->Printer().c_str(), 2, out));
    EXPECT_STREQ(L"IT-4C", out);
    EXPECT_EQ(0, GetInkTankType(L"any", L"No such printer", 2, out));
    EXPECT_STREQ(L"", out);
}

TEST_F(InkOrderLaunchTest, TheProgramOnceForEveryPrinterOfTheDriver)
{
    const std::wstring self = OwnProgram();
    // Builds a command line: the quoted program and its option, then the mode, printer, port (with
    // no blank after /O), driver and model.
    auto expected = [&](const std::wstring& printer, const wchar_t* option) {
        return L"\"" + self + L"\" " + option + L" /T \"MENU\" /P \"" + printer + L"\" /O\"FILE:\" /D \"" +
               s_driver->Driver() + L"\" /M \"" + s_driver->ModelId() + L"\"";
    };
    {
        const CProgramStartRecorder starts;
        // One start per printer of the driver, two here. The lines are sorted because the printers
        // may be listed in any order.
        EXPECT_EQ(1, ExecuteInkOrderWithSameDrivers(s_driver->Driver().c_str(), s_driver->ModelId().c_str(), L"MENU"));
        ASSERT_EQ(2u, starts.Starts().size());
        std::vector<std::wstring> lines = {starts.Starts()[0].commandLine, starts.Starts()[1].commandLine};
        std::sort(lines.begin(), lines.end());
        std::vector<std::wstring> wanted = {expected(s_driver->Printer(), L"/A"), expected(s_second, L"/A")};
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(wanted, lines);
        EXPECT_EQ(self, starts.Starts()[0].application);
    }
    // When the smart ordering library's file exists (the resource library is used as that file),
    // SorvSameDrvsBackEnd starts the program with /ASMRT.
    UseDepExe(self, s_driver->ResourcePath());
    {
        const CProgramStartRecorder starts;
        EXPECT_EQ(1, SorvSameDrvsBackEnd(s_driver->Driver().c_str(), s_driver->ModelId().c_str(), L"MENU"));
        ASSERT_EQ(2u, starts.Starts().size());
        EXPECT_NE(std::wstring::npos, starts.Starts()[0].commandLine.find(L"\" /ASMRT /T \"MENU\""))
            << "the smart ordering library's file exists";
    }
    // A smart library path with no file behind it falls back to /A.
    UseDepExe(self, s_driver->Fixture().DriverDir() + L"\\NOSMART.DLL");
    {
        const CProgramStartRecorder starts;
        EXPECT_EQ(1, ExecuteInkOrderWithSameDrivers(s_driver->Driver().c_str(), s_driver->ModelId().c_str(), L"MENU"));
        ASSERT_EQ(2u, starts.Starts().size());
        EXPECT_NE(std::wstring::npos, starts.Starts()[0].commandLine.find(L"\" /A /T \"MENU\""));
        // Unlike InkOrderTypeOfMode, only MENU in capitals starts anything here. Other modes, an
        // empty mode and null all give 0, and the start count stays 2.
        for (const wchar_t* mode : {L"menu", L"AUTO20", L""})
            EXPECT_EQ(0, ExecuteInkOrderWithSameDrivers(s_driver->Driver().c_str(), s_driver->ModelId().c_str(), mode))
                << Visible(mode);
        EXPECT_EQ(0, ExecuteInkOrderWithSameDrivers(s_driver->Driver().c_str(), s_driver->ModelId().c_str(), nullptr));
        // An unknown driver still returns 1 but adds no start.
        EXPECT_EQ(1, ExecuteInkOrderWithSameDrivers(L"No such driver", s_driver->ModelId().c_str(), L"MENU"))
            << "printers were listed, none of the driver";
        EXPECT_EQ(2u, starts.Starts().size());
    }
    // The list grows between its size query and its data call: read again,
    // it still gives both printers.
    g_printerListGrowth.Arm(1024);
    // From here on, EnumPrintersW calls go through GrowingPrinterList until TearDown restores the
    // system calls.
    SystemCalls().pfnEnumPrintersW = GrowingPrinterList;
    {
        const CProgramStartRecorder starts;
        EXPECT_EQ(1, ExecuteInkOrderWithSameDrivers(s_driver->Driver().c_str(), s_driver->ModelId().c_str(), L"MENU"));
        // Grown shows that the list really changed between the size query and the data call, yet
        // both printers were still started.
        EXPECT_TRUE(g_printerListGrowth.Grown());
        EXPECT_EQ(2u, starts.Starts().size());
    }
}

// The ink-order program started by the pop-up rule asks for the dialog from
// its own process; a second program started for the printer meanwhile finds
// the dialog open and shows none.
TEST_F(InkOrderLaunchTest, TheProgramsDialogInItsOwnProcessOnlyOnce)
{
    // The copied program becomes the ink-order program and the entry's pop-up switch is on, so
    // PopupInkOrder can start it.
    UseDepExe(s_program);
    s_driver->SetEntryDword(L"IoEnablePopup", 1);
    const std::wstring programName = s_program.substr(s_program.find_last_of(L'\\') + 1);
    // The value is set under the program's file name, so it reaches only the first copy; the
    // second copy gets its own values below.
    ASSERT_TRUE(SetRecorderDword(programName, kInkOrderSimCallBackValue, 1));
    // Cyan at 0 makes this an expended order: its heading says expended and Remind Me Later is
    // disabled.
    PopupInkOrder(MakeInkStatus({{3, 0}, {4, 60}, {5, 40}, {1, 80}}));
    std::vector<RecorderRecord> records = WaitForRecorderLog(RecorderDefaultLogPath(s_program), 1, L"callback", 30000);
    ASSERT_EQ(1u, records.size()) << "the program started";
    // Waits on the process id the program logged, so only a dialog in that process counts.
    HWND dialog = WaitForOrderDialog(records[0].pid, 30000);
    ASSERT_NE(nullptr, dialog) << "the program's dialog";
    CWindowProbe probe(dialog, L"InkOrderFromProgram");
    EXPECT_EQ(L"Ink cartridges are expended", probe.Text(IDC_INKORDER_HEADING));
    EXPECT_FALSE(probe.IsEnabled(IDC_INKORDER_REMIND));
    // Pumps for 300 ms so the dialog has been painted before the screenshot.
    probe.Pump(300);
    EXPECT_TRUE(probe.Screenshot());

    // The rule starts no second program while the dialog is open ...
    PopupInkOrder(MakeInkStatus({{3, 0}, {4, 59}, {5, 40}, {1, 80}}));
    // The new status differs (Magenta moves from 60 to 59), yet the log still holds one record.
    EXPECT_EQ(1u, ReadRecorderLog(RecorderDefaultLogPath(s_program)).size());
    EXPECT_EQ(1, RecorderCopiesRunning(s_program)) << "the first one only, not one too new to have logged";
    // ... and a second copy of the program started anyway shows none.
    const StatusBuffer status = MakeInkStatus({{3, 0}, {4, 60}, {5, 40}, {1, 80}});
    const int borders[4] = {20, 10, 5, 0};
    const CWideString text = BuildInkOrderArguments(status, 0, borders, s_driver->Printer().c_str(),
                                                    s_driver->Driver().c_str(), s_driver->ModelId().c_str(), L"FILE:");
    CTempFile file;
    // Written as UTF-16 with its terminator: (length + 1) characters of 2 bytes each.
    ASSERT_TRUE(file.Write(static_cast<LPCWSTR>(text), static_cast<DWORD>((text.GetLength() + 1) * 2), nullptr));
    const std::wstring otherName = s_other.substr(s_other.find_last_of(L'\\') + 1);
    ASSERT_TRUE(SetRecorderDword(otherName, kInkOrderSimCallBackValue, 1));
    // The second copy writes to the first copy's log, so one log shows both processes in the order
    // they started.
    ASSERT_TRUE(SetRecorderString(otherName, kRecorderLogValue, RecorderDefaultLogPath(s_program)));
    ASSERT_EQ(
        1, StartProgram(s_other.c_str(), (L"/FU \"" + std::wstring(file.GetName()) + L"\"").c_str(), file.GetName()));
    // The second copy ends by itself; the first dialog is still there.
    records = WaitForRecorderLog(RecorderDefaultLogPath(s_program), 2, L"done", 30000);
    // The second record ends with "done" on its own; the first does not, and the second process
    // has no dialog.
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(HasRecorderEvent(records[1], L"done"));
    EXPECT_EQ(L"\"" + s_other + L"\" /FU \"" + std::wstring(file.GetName()) + L"\"", records[1].command);
    EXPECT_FALSE(HasRecorderEvent(records[0], L"done")) << "the first dialog is open";
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(1u, OrderDialogsOf(records[0].pid).size());
    EXPECT_TRUE(OrderDialogsOf(records[1].pid).empty()) << "no second dialog";

    // Cancel closes the first dialog. The loop re-reads the log for up to 30 seconds until the
    // first program logs "done".
    EXPECT_TRUE(probe.Click(IDC_INKORDER_CANCEL));
    records = WaitForRecorderLog(RecorderDefaultLogPath(s_program), 2, L"", 30000);
    const DWORD start = GetTickCount();
    while (!HasRecorderEvent(records[0], L"done") && GetTickCount() - start < 30000) {
        PumpMessages(50);
        records = ReadRecorderLog(RecorderDefaultLogPath(s_program));
    }
    EXPECT_TRUE(HasRecorderEvent(records[0], L"done")) << "the program ends with its dialog";
    EXPECT_EQ(1u, s_driver->EntryDword(L"InkOrderDisable", 0)) << "stored by the program's dialog";
    // Once the program has ended, its mutex no longer exists.
    EXPECT_FALSE(MutexExists(MutexOf(s_program)));
}

} // namespace
