// The ink-package pop-up: the colour table, the state mapping, the ink table
// and the print geometry as tables; the site number from its three sources;
// the stand-in resources the pop-up reads; and the pop-up live on a
// simulated driver in both variants: its picture, the user's tick saved,
// the address opened, the print confirmation and the printed page (into a
// bitmap, and through Wine's printer driver into a file), and every way it
// stays away, with its libraries and default modules put back.
#include "PackagePopUp.h"
#include "DibResource.h"
#include "DriverFiles.h"
#include "DriverSuite.h"
#include "DriverRegMode.h"
#include "MonitorGlobals.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "WindowTest.h"
#include "WideString.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The machine key that GetSiteNo reads "SiteNo" from; WriteSiteKey writes it separately in the
// 64-bit and the 32-bit registry view.
const wchar_t kSiteKey[] = L"software\\Torva\\SORVIN_JP";

// Each channel may differ by up to 8, so captured and printed pixels match a reference without
// exact equality: (220,0,120) against (214,4,126) passes, while a difference of 9 in any one
// channel fails.
bool Near(COLORREF actual, COLORREF expected)
{
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= 8 &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= 8 &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= 8;
}

TEST(PackageColors, ColourCodesGivePictureAndInkNumber)
{
    struct ColorCase
    {
        const wchar_t* code;
        bool known;
        WORD bitmap;
        int inkNumber;
    };
    // Codes match exactly: "bk" and "BLK" are unknown. "OR" shares BL's picture and ink number 11,
    // and "CL" has ink number 99. The unknown rows expect 31200 and 0, so a failed lookup must
    // still overwrite the preset {1, -1} with BK's values.
    const ColorCase cases[] = {
        {L"BK", true, 31200, 0},   {L"C", true, 31201, 1},   {L"M", true, 31202, 2},     {L"Y", true, 31203, 3},
        {L"LC", true, 31204, 4},   {L"LM", true, 31205, 5},  {L"DY", true, 31206, 6},    {L"GR", true, 31207, 7},
        {L"PH", true, 31208, 8},   {L"MB", true, 31209, 9},  {L"RD", true, 31210, 10},   {L"BL", true, 31221, 11},
        {L"CLR", true, 31222, 12}, {L"CL", true, 31199, 99}, {L"OR", true, 31221, 11},   {L"bk", false, 31200, 0},
        {L"BLK", false, 31200, 0}, {L"", false, 31200, 0},   {nullptr, false, 31200, 0},
    };
    for (const ColorCase& c : cases) {
        PackageColor color = {1, -1};
        EXPECT_EQ(c.known, LookupPackageColor(c.code, color)) << Narrow(c.code ? c.code : L"(null)");
        EXPECT_EQ(c.bitmap, color.bitmapId) << Narrow(c.code ? c.code : L"(null)");
        EXPECT_EQ(c.inkNumber, color.inkNumber) << Narrow(c.code ? c.code : L"(null)");
    }
}

TEST(PackageInkState, MapsTheInkMonitorsStates)
{
    struct StateCase
    {
        const wchar_t* state;
        bool variant2;
        const wchar_t* expected;
    };
    // "L" is low in both variants, and "LH" is an end in variant 1 but "Low2" in variant 2.
    // Anything else, including lower case, longer codes, empty and null, maps to "End".
    const StateCase cases[] = {
        {L"L", false, L"Low"}, {L"L", true, L"Low"},    {L"LH", false, L"End"}, {L"LH", true, L"Low2"},
        {L"E", false, L"End"}, {L"E", true, L"End"},    {L"l", true, L"End"},   {L"LHX", true, L"End"},
        {L"", true, L"End"},   {nullptr, true, L"End"},
    };
    for (const StateCase& c : cases)
        EXPECT_STREQ(c.expected, PackageInkState(c.state, c.variant2))
            << Narrow(c.state ? c.state : L"(null)") << (c.variant2 ? " variant 2" : " variant 1");
}

// Each word is stored low byte first, as a resource holds it: 0x1234 becomes the bytes 34 12.
std::vector<BYTE> Words(std::initializer_list<WORD> words)
{
    std::vector<BYTE> bytes;
    for (WORD word : words) {
        bytes.push_back(static_cast<BYTE>(word & 0xFF));
        bytes.push_back(static_cast<BYTE>(word >> 8));
    }
    return bytes;
}

TEST(PackageInkTable, RecordsEndAtTheTerminatorOrTheResource)
{
    struct TableCase
    {
        const char* name;
        std::vector<BYTE> bytes;
        size_t records;
    };
    // A record is three words. A first word of 0xFFFF ends the table; without it the table ends
    // with the data. A trailing partial record is dropped: five words give one record.
    const TableCase cases[] = {
        {"terminated", Words({0, 31200, 31160, 2, 31202, 31162, 0xFFFF, 0, 0, 5, 1, 1}), 2},
        {"unterminated", Words({0, 31200, 31160, 2, 31202, 31162}), 2},
        {"half a record at the end", Words({0, 31200, 31160, 2, 31202}), 1},
        {"terminator first", Words({0xFFFF, 0, 0}), 0},
        {"empty", std::vector<BYTE>{}, 0},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(c.records, ParsePackageInkTable(c.bytes.data(), static_cast<DWORD>(c.bytes.size())).size()) << c.name;
    // Null data yields no records even when a size is given.
    EXPECT_TRUE(ParsePackageInkTable(nullptr, 12).empty());

    const std::vector<BYTE> bytes = Words({0, 31200, 31160, 2, 31202, 31162, 8, 31208, 31168, 0xFFFF, 0, 0});
    const std::vector<PackageInkRecord> records = ParsePackageInkTable(bytes.data(), static_cast<DWORD>(bytes.size()));
    bool found = false;
    // The result is the index of the record whose first word equals the ink number: ink 2 is at
    // index 1 and ink 8 at index 2. A miss gives index 0 with found false, an empty table gives
    // -1, and found may be null.
    EXPECT_EQ(1, SelectPackageInkRecord(records, 2, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(0, SelectPackageInkRecord(records, 7, &found)) << "no record 7: the first one";
    EXPECT_FALSE(found);
    EXPECT_EQ(2, SelectPackageInkRecord(records, 8, nullptr));
    EXPECT_EQ(-1, SelectPackageInkRecord({}, 0, &found));
}

TEST(PackagePrint, PlacesThePictureAtItsScreenSizeInTheTopLeftArea)
{
    struct PlaceCase
    {
        const char* name;
        int printerX, printerY, screenX, screenY, width, height;
        PackagePrintPlacement expected;
    };
    // The expected values centre the picture, scaled by printer over screen dots per inch, in an
    // 80 mm by 100 mm area at the page's top left, rounded down. At 600 dpi the area is about
    // 1889.8 by 2362.2 dots, a 200 by 300 picture becomes 1250 by 1875, and it starts at
    // (1889.8-1250)/2 = 319 and (2362.2-1875)/2 = 243. When the picture is larger than the area,
    // that edge is 0.
    const PlaceCase cases[] = {
        {"600 dpi printer, 96 dpi screen", 600, 600, 96, 96, 200, 300, {319, 243, 1250, 1875}},
        {"same resolution", 96, 96, 96, 96, 120, 150, {91, 113, 120, 150}},
        {"300 dpi printer", 300, 300, 96, 96, 121, 150, {283, 356, 378, 468}},
        {"resolutions differ by axis", 600, 1200, 96, 96, 120, 150, {569, 1424, 750, 1875}},
        {"a large screen resolution", 600, 600, 120, 120, 120, 150, {644, 806, 600, 750}},
        {"wider than the area: at the left edge", 600, 600, 96, 96, 1000, 300, {0, 243, 6250, 1875}},
        {"taller than the area: at the top edge", 600, 600, 96, 96, 200, 1000, {319, 0, 1250, 6250}},
    };
    for (const PlaceCase& c : cases) {
        PackagePrintPlacement placement = {-1, -1, -1, -1};
        ASSERT_TRUE(
            ComputePackagePrintPlacement(c.printerX, c.printerY, c.screenX, c.screenY, c.width, c.height, placement))
            << c.name;
        EXPECT_EQ(c.expected.x, placement.x) << c.name;
        EXPECT_EQ(c.expected.y, placement.y) << c.name;
        EXPECT_EQ(c.expected.width, placement.width) << c.name;
        EXPECT_EQ(c.expected.height, placement.height) << c.name;
    }
    PackagePrintPlacement placement = {};
    // A zero screen resolution, a zero printer resolution or a zero picture size are each
    // rejected.
    EXPECT_FALSE(ComputePackagePrintPlacement(600, 600, 0, 96, 200, 300, placement));
    EXPECT_FALSE(ComputePackagePrintPlacement(0, 600, 96, 96, 200, 300, placement));
    EXPECT_FALSE(ComputePackagePrintPlacement(600, 600, 96, 96, 0, 300, placement));
}

TEST(PackagePopUpName, NetworkPrintersGetSlashes)
{
    // The name is the printer's name with backslashes turned into forward slashes, followed
    // directly by the ink number. StaysAwayWhenSwitchedOffOrAlreadyShown creates a mutex under
    // this name to stand for a pop-up in another process.
    EXPECT_STREQ(L"//server/queue3", PackagePopUpMutexName(L"\\\\server\\queue", L"3"));
    EXPECT_STREQ(L"Local printer12", PackagePopUpMutexName(L"Local printer", L"12"));
}

TEST(PackageSiteNumber, OnlyDigits)
{
    for (const wchar_t* text : {L"0", L"1234", L"0042"})
        EXPECT_TRUE(IsSiteNumber(text)) << Narrow(text);
    // Only 0 to 9 count: signs, spaces, decimal points, format characters and digits from other
    // Unicode scripts are all rejected.
    for (const wchar_t* text : {L"", L"12a", L" 12", L"12 ", L"-1", L"1.5", L"%s", L"\x0661"})
        EXPECT_FALSE(IsSiteNumber(text)) << Narrow(text);
    EXPECT_FALSE(IsSiteNumber(nullptr));
}

// The ink table and pictures of the stand-in libraries.
TEST(PackageResources, EveryRecordAndColourHasItsPictureAndText)
{
    // The libraries are loaded as data files, so only their resources are read and none of their
    // code runs.
    HMODULE resources =
        LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\IKWRES_ENU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE bitmaps =
        LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\IKWBMP.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, resources);
    ASSERT_NE(nullptr, bitmaps);
    HRSRC table = FindResourceW(resources, MAKEINTRESOURCEW(IDR_PACKAGE_INK_TABLE), RT_RCDATA);
    ASSERT_NE(nullptr, table);
    const std::vector<PackageInkRecord> records =
        ParsePackageInkTable(LockResource(LoadResource(resources, table)), SizeofResource(resources, table));
    EXPECT_EQ(13u, records.size());
    bool found = true;
    SelectPackageInkRecord(records, 7, &found);
    EXPECT_FALSE(found) << "the stand-in leaves out ink 7";
    // The lambda gives 0 when the bitmap is missing or its header cannot be read, so a nonzero
    // depth shows both that it exists and that it is readable.
    auto depth = [&](WORD id) {
        HRSRC resource = FindResourceW(bitmaps, MAKEINTRESOURCEW(id), RT_BITMAP);
        DibLayout layout;
        if (!resource ||
            !ReadDibLayout(LockResource(LoadResource(bitmaps, resource)), SizeofResource(bitmaps, resource), layout))
            return 0;
        return layout.nBitCount;
    };
    for (const PackageInkRecord& record : records) {
        EXPECT_NE(0, depth(record.wBmpId)) << "ink " << record.wInkNo;
        WCHAR text[64];
        EXPECT_GT(LoadStringW(resources, record.wStrId, text, 64), 0) << "ink " << record.wInkNo;
    }
    std::vector<int> depths;
    for (const wchar_t* code :
         {L"BK", L"C", L"M", L"Y", L"LC", L"LM", L"DY", L"GR", L"PH", L"MB", L"RD", L"BL", L"CLR", L"CL", L"OR"}) {
        PackageColor color;
        ASSERT_TRUE(LookupPackageColor(code, color));
        depths.push_back(depth(color.bitmapId));
        EXPECT_NE(0, depths.back()) << Narrow(code);
    }
    // Among the colour pictures there must be at least one each of 1, 4, 8 and 24 bits, so the
    // pop-up draws every one of these depths.
    for (int bits : {1, 4, 8, 24})
        EXPECT_NE(depths.end(), std::find(depths.begin(), depths.end(), bits)) << bits << "-bit sample";
    // This loop relies on the strings from the caption to the address being numbered
    // consecutively.
    for (UINT id = IDS_PACKAGE_CAPTION; id <= IDS_PACKAGE_URL; ++id) {
        WCHAR text[128];
        EXPECT_GT(LoadStringW(resources, id, text, 128), 0) << id;
    }
    FreeLibrary(bitmaps);
    FreeLibrary(resources);
}

// The common application data folder of these tests.
std::wstring g_appData;

// Whichever folder is asked for, the test's own folder is returned and reported as found;
// UseTestAppData installs this hook.
BOOL WINAPI TestSpecialFolder(HWND, LPWSTR path, int, BOOL)
{
    lstrcpyW(path, g_appData.c_str());
    return TRUE;
}

void WriteSiteFile(const wchar_t* siteNo)
{
    // g_appData must already be set by UseTestAppData.
    const std::wstring file = g_appData + L"\\Torva\\SORVINJP.DAT";
    // The file is deleted first, so a null number leaves no file and an earlier case's value
    // cannot remain.
    DeleteFileW(file.c_str());
    if (siteNo)
        WritePrivateProfileStringW(L"ShopInfo", L"SiteNo", siteNo, file.c_str());
}

// The machine's site number in the 64-bit or 32-bit registry view (null:
// no key; empty: the key without the value).
void WriteSiteKey(REGSAM view, const wchar_t* siteNo)
{
    // The key is deleted in the given view before anything is written, and a missing key is not an
    // error here, so each case starts from the state it names.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, view, 0);
    if (!siteNo)
        return;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                             &key, nullptr));
    // An empty number creates the key without a value. The size includes the terminating null.
    if (siteNo[0])
        RegSetValueExW(key, L"SiteNo", 0, REG_SZ, reinterpret_cast<const BYTE*>(siteNo),
                       static_cast<DWORD>((wcslen(siteNo) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void UseTestAppData()
{
    // The folder and its Torva subfolder are created each time; if they already exist,
    // CreateDirectoryW fails and the result is ignored.
    g_appData = CDriverFixture::ProgramDir() + L"\\PackagePopUpTest.appdata";
    CreateDirectoryW(g_appData.c_str(), nullptr);
    CreateDirectoryW((g_appData + L"\\Torva").c_str(), nullptr);
    // The lookup stays redirected until RestoreSystemCalls, which is called at the end of the site
    // test and in the fixture's TearDown.
    SystemCalls().pfnGetSpecialFolderPathW = TestSpecialFolder;
}

TEST(PackageSiteNumber, FromTheFileTheRegistryOrTheModelData)
{
    UseTestAppData();
    const std::wstring model = g_appData + L"\\model.ini";
    WritePrivateProfileStringW(L"SM-1", L"SorvinJpSiteNum", L"77", model.c_str());
    struct SiteCase
    {
        const char* name;
        const wchar_t* file;
        const wchar_t* key64;
        const wchar_t* key32;
        const wchar_t* expected;
    };
    // The order is the file, then the 64-bit registry view, then the 32-bit view, then the model's
    // SorvinJpSiteNum. A bad file value falls through to the registry. However, a bad value, or a
    // missing one, in an existing 64-bit key skips the 32-bit view and goes to the model data. The
    // 32-bit view is read only when the 64-bit key is absent.
    const SiteCase cases[] = {
        {"the shared file first", L"1234", L"555", L"321", L"1234"},
        {"a file value that is not a number is not taken", L"12&x=1", L"555", nullptr, L"555"},
        {"a registry value that is not a number is not taken", nullptr, L"5&x=1", L"321", L"77"},
        {"the registry", nullptr, L"555", L"321", L"555"},
        {"the 32-bit view when the key is not in the 64-bit one", nullptr, nullptr, L"321", L"321"},
        {"a key without the value: the model data", nullptr, L"", L"321", L"77"},
        {"the model data", nullptr, nullptr, nullptr, L"77"},
    };
    for (const SiteCase& c : cases) {
        WriteSiteFile(c.file);
        WriteSiteKey(KEY_WOW64_64KEY, c.key64);
        WriteSiteKey(KEY_WOW64_32KEY, c.key32);
        EXPECT_STREQ(c.expected, GetSiteNo(L"any", L"SM-1", model.c_str())) << c.name;
    }
    // With every source empty the result is an empty string, and it is also empty when there is no
    // model path or the model's value is not a number.
    EXPECT_STREQ(L"", GetSiteNo(L"any", L"OTHER", model.c_str())) << "nothing anywhere";
    EXPECT_STREQ(L"", GetSiteNo(L"any", L"SM-1", nullptr));
    WritePrivateProfileStringW(L"SM-1", L"SorvinJpSiteNum", L"77&x=1", model.c_str());
    EXPECT_STREQ(L"", GetSiteNo(L"any", L"SM-1", model.c_str())) << "a model value that is not a number";
    WriteSiteFile(nullptr);
    DeleteFileW(model.c_str());
    RestoreSystemCalls();
}

// ---- The pop-up live ---------------------------------------------------

struct ShellCall
{
    HWND owner;
    std::wstring operation;
    std::wstring file;
    int show;
};
// Filled by RecordShellExecute and cleared in the fixture's SetUp.
std::vector<ShellCall> g_shellCalls;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, INT show)
{
    g_shellCalls.push_back({owner, operation ? operation : L"", file ? file : L"", show});
    // Any value above 32 is the shell's success result, so the pop-up treats the open as done.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// The printed page: a white A4 page at 96 dots per inch in a bitmap.
struct PrintRecord
{
    std::wstring device;
    bool devMode = false;
    std::wstring document;
    HBITMAP page = nullptr;
    void* bits = nullptr;
    int width = 0;
    int height = 0;
} g_print;

// Stands in for the printer's device context: a memory context holding a white A4 page at the
// memory context's resolution. At 96 dpi that is MulDiv(210, 960, 254) = 794 by MulDiv(297, 960,
// 254) = 1123 dots. The device name and whether page settings were passed are recorded.
HDC WINAPI PageCreateDC(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode)
{
    g_print.device = device ? device : L"";
    g_print.devMode = devMode != nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    g_print.width = MulDiv(210, GetDeviceCaps(dc, LOGPIXELSX) * 10, 254);
    g_print.height = MulDiv(297, GetDeviceCaps(dc, LOGPIXELSY) * 10, 254);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = g_print.width;
    // A negative height makes the section top-down, so PagePixel's row y counts from the top of
    // the page.
    info.bmiHeader.biHeight = -g_print.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // The bitmap stays selected in the returned context; TearDown deletes it and resets g_print.
    g_print.page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &g_print.bits, nullptr, 0);
    SelectObject(dc, g_print.page);
    PatBlt(dc, 0, 0, g_print.width, g_print.height, WHITENESS);
    return dc;
}

int WINAPI PageStartDoc(HDC, const DOCINFOW* info)
{
    // Returning a positive job number lets the pop-up go on to draw the page.
    g_print.document = info && info->lpszDocName ? info->lpszDocName : L"";
    return 1;
}

// The real printer driver, into a file.
std::wstring g_printFile;
// The pop-up's own document information is kept and only the output is sent to g_printFile, then
// the real StartDocW runs on the real printer context.
int WINAPI FileStartDoc(HDC dc, const DOCINFOW* info)
{
    DOCINFOW toFile = *info;
    toFile.lpszOutput = g_printFile.c_str();
    return StartDocW(dc, &toFile);
}

COLORREF PagePixel(int x, int y)
{
    // In a 32-bit section each pixel is 0x00RRGGBB, while a COLORREF keeps red in the low byte, so
    // the channels are taken apart and passed to RGB.
    const DWORD pixel = static_cast<const DWORD*>(g_print.bits)[y * g_print.width + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// A simulated driver with the stand-in libraries, a printer and its per-user
// entry with the IC_JP keys.
struct PackagePopUpTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"PkgPopUp"; }
};

class PackagePopUpTest : public CDriverSuite<PackagePopUpTestTag>
{
protected:
    // If the base suite could not create a printer, this returns early and leaves s_targetKey
    // empty; SetUp then fails each test with the fixture's error.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        if (s_printer.empty())
            return;
        // The returned names are later used to check, with GetModuleHandleW, that the pop-up freed
        // both libraries.
        s_resources = s_fixture->AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL");
        s_bitmaps = s_fixture->AddProgramFile(L"B.DLL", L"IKWBMP.DLL");
        WCHAR key[kPathChars] = L"";
        // The per-user entry key of the printer is returned in key; every IC_JP key the tests
        // write is below it.
        FindOrCreateTargetEntry(s_printer.c_str(), L"FILE:", s_fixture->ModelId().c_str(), nullptr, key, nullptr);
        s_targetKey = key;
    }
    static void TearDownTestSuite()
    {
        if (!s_targetKey.empty())
            DeleteTargetKeyTree(s_targetKey.c_str());
        CDriverSuite::TearDownTestSuite();
    }
    // Each test starts with no site number anywhere, so the pop-up shows variant 1 unless the test
    // sets one. The IC_JP keys are emptied, with Disable at 0, and the driver's current modules
    // are recorded for TearDown.
    void SetUp() override
    {
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_FALSE(s_targetKey.empty());
        UseTestAppData();
        WriteSiteFile(nullptr);
        WriteSiteKey(KEY_WOW64_64KEY, nullptr);
        WriteSiteKey(KEY_WOW64_32KEY, nullptr);
        SetSiteInModel(nullptr);
        SystemCalls().pfnShellExecuteW = RecordShellExecute;
        g_shellCalls.clear();
        RegDeleteTreeW(HKEY_CURRENT_USER, (s_targetKey + L"\\IC_JP").c_str());
        SetIcJp(L"Disable", 0);
        m_resourceModule = ResourceModule();
        m_stringModule = DefaultStringModule();
        m_bitmapModule = BitmapModule();
    }
    // The pop-up must leave the driver's default modules, libraries and registry-access mode as it
    // found them. Only after these checks are the hooks restored and g_print cleared for the next
    // test.
    void TearDown() override
    {
        EXPECT_EQ(m_resourceModule, ResourceModule()) << "the default modules are back";
        EXPECT_EQ(m_stringModule, DefaultStringModule());
        EXPECT_EQ(m_bitmapModule, BitmapModule());
        EXPECT_EQ(nullptr, GetModuleHandleW(s_resources.c_str())) << "the resource library is freed";
        EXPECT_EQ(nullptr, GetModuleHandleW(s_bitmaps.c_str())) << "the bitmap library is freed";
        EXPECT_FALSE(IsDriverRegModeOn()) << "the registry-access mode is off again";
        RestoreSystemCalls();
        SetSiteInModel(nullptr);
        if (g_print.page)
            DeleteObject(g_print.page);
        g_print = PrintRecord();
    }

    // Opened with true, the key is created when missing, as it is after SetUp or
    // StaysAwayWhenSwitchedOffOrAlreadyShown delete IC_JP.
    static void SetIcJp(LPCWSTR name, DWORD value)
    {
        CRegistryKey key(HKEY_CURRENT_USER, (s_targetKey + L"\\IC_JP").c_str(), true, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.IsOpen());
        ASSERT_TRUE(key.SetDword(name, value));
    }
    // The ink's key with its colour code (null: no "Color").
    static void SetInk(LPCWSTR number, LPCWSTR color)
    {
        CRegistryKey key(HKEY_CURRENT_USER, InkKey(number).c_str(), true, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.IsOpen());
        if (color) {
            ASSERT_TRUE(key.SetString(L"Color", color));
        }
    }
    // For example, ink "2" gives <target>\IC_JP\PopupInk2.
    static std::wstring InkKey(LPCWSTR number) { return s_targetKey + L"\\IC_JP\\PopupInk" + number; }
    // The key is opened for reading only, so 0 also means that the key or the value is missing.
    static DWORD IsPopup(LPCWSTR number)
    {
        const CRegistryKey key(HKEY_CURRENT_USER, InkKey(number).c_str(), false, KEY_READ);
        return key.GetDword(L"IsPopup", 0);
    }
    // The model's "SorvinJpSiteNum" (null removes it).
    static void SetSiteInModel(LPCWSTR site)
    {
        // A null value removes the entry from the model file.
        WritePrivateProfileStringW(s_fixture->ModelId().c_str(), L"SorvinJpSiteNum", site,
                                   s_fixture->ModelFilePath().c_str());
    }

    // The pop-up is called for the suite's printer on FILE:, with the given ink number and state,
    // and the script runs against its window. Tests that expect no window pass a short timeout.
    DialogRun Show(const std::wstring& name, LPCWSTR ink, LPCWSTR state,
                   const std::function<void(CWindowProbe&)>& script, DWORD timeoutMs = 15000)
    {
        DialogRunOptions options;
        options.timeoutMs = timeoutMs;
        return RunDialog(
            name,
            [&] {
                return static_cast<INT_PTR>(CallPackagePopUp(s_printer.c_str(), s_fixture->DriverName().c_str(),
                                                             L"FILE:", s_fixture->ModelId().c_str(), ink, state));
            },
            script, options);
    }
    // The package's colour in the middle of the picture's coloured band.
    static COLORREF BandColor(CWindowProbe& probe)
    {
        CCapturedImage picture;
        if (!probe.Capture(picture, IDC_PACKAGE_PICTURE))
            return CLR_INVALID;
        const int x = (picture.width - 120) / 2;
        const int y = (picture.height - 150) / 2;
        return picture.At((x < 0 ? 0 : x) + 60, (y < 0 ? 0 : y) + 30);
    }

    // These are set once per suite in SetUpTestSuite and shared by all of its tests.
    static std::wstring s_resources;
    static std::wstring s_bitmaps;
    static std::wstring s_targetKey;
    // These are the driver's modules as they were when the test started, compared in TearDown.
    HMODULE m_resourceModule = nullptr;
    HMODULE m_stringModule = nullptr;
    HMODULE m_bitmapModule = nullptr;
};

std::wstring PackagePopUpTest::s_resources;
std::wstring PackagePopUpTest::s_bitmaps;
std::wstring PackagePopUpTest::s_targetKey;

TEST_F(PackagePopUpTest, VariantOneShowsThePackageOfTheColourAndSavesTheTick)
{
    // There is no site number, so the pop-up is variant 1, with ink 2 coloured "M".
    SetInk(L"2", L"M");
    const DialogRun run = Show(L"PackagePopUp", L"2", L"L", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"Ink cartridge", probe.Text());
        EXPECT_EQ(L"&Print", probe.Text(IDC_PACKAGE_PRINT));
        EXPECT_EQ(L"&Close", probe.Text(IDC_PACKAGE_CLOSE));
        EXPECT_EQ(nullptr, probe.Item(IDC_PACKAGE_OPEN)) << "variant 1 has no address button";
        EXPECT_TRUE(probe.IsEnabled(IDC_PACKAGE_PRINT)) << "a low ink can be printed";
        probe.Pump(100);
        EXPECT_TRUE(Near(BandColor(probe), RGB(220, 0, 120))) << std::hex << BandColor(probe);
        probe.Screenshot();
        // The "no more" box is ticked before closing; IsPopup then shows that the tick was saved
        // on Close.
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_NO_MORE));
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(0, run.result);
    EXPECT_FALSE(run.quitPending);
    EXPECT_EQ(1u, IsPopup(L"2")) << "the user's tick is saved";
    EXPECT_TRUE(g_shellCalls.empty());
}

TEST_F(PackagePopUpTest, AnExpendedInkCannotBePrintedAndAnUntickedBoxSavesNothing)
{
    struct StateCase
    {
        const wchar_t* state;
        const wchar_t* color;
        COLORREF band;
    };
    // "LH" is an end only in variant 1. The unknown "NEW" falls back to BK's picture, the same
    // fallback the colour table test expects.
    const StateCase cases[] = {
        {L"LH", L"Y", RGB(250, 210, 0)}, // variant 1: "LH" is an end
        {L"E", L"NEW", RGB(30, 30, 30)}, // an unknown colour shows black
    };
    for (const StateCase& c : cases) {
        SetInk(L"3", c.color);
        const DialogRun run = Show(L"PackagePopUp_End", L"3", c.state, [&](CWindowProbe& probe) {
            EXPECT_FALSE(probe.IsEnabled(IDC_PACKAGE_PRINT)) << Narrow(c.state);
            probe.Pump(50);
            EXPECT_TRUE(Near(BandColor(probe), c.band)) << Narrow(c.color) << " " << std::hex << BandColor(probe);
            EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
        });
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
        // Closing with the box left unticked saves nothing, so IsPopup stays 0.
        EXPECT_EQ(0u, IsPopup(L"3"));
    }
}

TEST_F(PackagePopUpTest, VariantTwoTakesTheInkTableAndOpensTheAddress)
{
    // A site number in the model data switches the pop-up to variant 2, which has the address
    // button.
    SetSiteInModel(L"4711");
    SetInk(L"7", L"GR");
    const DialogRun run = Show(L"PackagePopUp2", L"7", L"LH", [&](CWindowProbe& probe) {
        EXPECT_EQ(L"&Buy online", probe.Text(IDC_PACKAGE_OPEN));
        EXPECT_TRUE(probe.IsEnabled(IDC_PACKAGE_PRINT)) << "\"LH\" is a second low in variant 2";
        probe.Pump(100);
        EXPECT_TRUE(Near(BandColor(probe), RGB(30, 30, 30)))
            << "no record for gray: the first record's picture " << std::hex << BandColor(probe);
        probe.Screenshot();
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_OPEN));
        ASSERT_EQ(1u, g_shellCalls.size());
        // The address opens with the pop-up as its owner, and the address combines the model id,
        // the package and the site number.
        EXPECT_EQ(probe.Window(), g_shellCalls[0].owner);
        EXPECT_EQ(L"open", g_shellCalls[0].operation);
        EXPECT_EQ(L"https://shop.example.test/ink?model=" + s_fixture->ModelId() + L"&package=T0711&site=4711",
                  g_shellCalls[0].file);
        EXPECT_EQ(SW_SHOWNORMAL, g_shellCalls[0].show);
        // The close box: the tick is saved there too.
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_NO_MORE));
        // Closing the window with WM_CLOSE instead of the Close button must save the tick too.
        probe.Send(0, WM_CLOSE);
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(1u, IsPopup(L"7"));
}

// Only a web address goes to the shell: a resource library whose address
// format makes a program path opens nothing.
TEST_F(PackagePopUpTest, AnAddressThatIsNotAWebAddressIsNotOpened)
{
    // The resource library is replaced by one whose address format does not give a web address;
    // the same installed name must come back.
    ASSERT_EQ(s_resources, s_fixture->AddProgramFile(L"R.DLL", L"IKWRES_PKG.DLL"));
    SetSiteInModel(L"4711");
    SetInk(L"2", L"M");
    const DialogRun run = Show(L"PackagePopUp2-NotWeb", L"2", L"L", [&](CWindowProbe& probe) {
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_OPEN));
        probe.Pump(100); // the button acts as it is clicked; this covers a late open
        EXPECT_TRUE(g_shellCalls.empty()) << (g_shellCalls.empty() ? "" : Narrow(g_shellCalls[0].file));
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
    });
    // The usual library is put back before the checks run, so the later tests get it even when a
    // check here fails.
    ASSERT_EQ(s_resources, s_fixture->AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL"));
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
}

// A site number that is not all digits is no site number: variant 1, without
// an address.
TEST_F(PackagePopUpTest, ASiteNumberThatIsNotANumberGivesNoAddress)
{
    // "4711&x=1" fails IsSiteNumber, so there is no site number and the pop-up stays variant 1.
    SetSiteInModel(L"4711&x=1");
    SetInk(L"2", L"M");
    const DialogRun run = Show(L"PackagePopUp-NoSite", L"2", L"L", [&](CWindowProbe& probe) {
        EXPECT_EQ(nullptr, probe.Item(IDC_PACKAGE_OPEN)) << "variant 1 has no address button";
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
    });
    EXPECT_TRUE(run.found);
    EXPECT_TRUE(g_shellCalls.empty());
}

// The model data file: the driver value "Profile" when it is set (whether or
// not its file is there), else the model's value under the Profile key's
// subkey of the model.
TEST_F(PackagePopUpTest, TheModelDataFileOfTheDriverOrOfTheModelsProfileKey)
{
    // An install script header that defines the driver key, the Profile key and the model's subkey
    // under it. Each case then adds the lines that place the model data file name, and shown says
    // whether the pop-up can find the file.
    const std::string head = "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Install]\r\n"
                             "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Driver\\@DRIVER@\"\r\n"
                             "REGPATH=PRF,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Profile\"\r\n"
                             "REGPATH=PRM,\"HKEY_LOCAL_MACHINE\\Software\\Torva\\IKW3\\Profile\\@MODEL_ID@\"\r\n"
                             "REGENTER=DRV,\"InstallPath\",DRIVERDIR\r\n"
                             "REGENTER=DRV,\"ModelID\",\"@MODEL_ID@\"\r\n";
    const std::string model = "DRIVERDIR+\"\\@MODEL_FILE@\"\r\n";
    struct Case
    {
        const char* name;
        std::string lines;
        bool shown;
    };
    const Case cases[] = {
        {"the driver's Profile", "REGENTER=DRV,\"Profile\"," + model, true},
        {"no Profile: the model's subkey", "REGENTER=PRM,\"@MODEL_ID@\"," + model, true},
        {"no Profile: the Profile key's own value is not read", "REGENTER=PRF,\"@MODEL_ID@\"," + model, false},
        {"a Profile whose file is not there is taken as it is",
         "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\IKWTPkgPopUpGone.INI\"\r\nREGENTER=PRM,\"@MODEL_ID@\"," + model,
         false},
        {"a Profile without its folder is not looked for", "REGENTER=DRV,\"Profile\",\"@MODEL_FILE@\"\r\n", false},
    };
    SetInk(L"2", L"M");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is reinstalled from this script, so each case sees only its own registry
        // values.
        ASSERT_TRUE(s_fixture->WriteInstallScript(head + c.lines)) << s_fixture->Error();
        const DialogRun run = Show(
            L"PackagePopUp-Profile", L"2", L"L",
            [&](CWindowProbe& probe) { EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE)); }, c.shown ? 15000 : 3000);
        EXPECT_EQ(c.shown, run.found);
    }
    // The template script is put back, so later tests run with the default installation.
    ASSERT_TRUE(s_fixture->WriteInstallScript(ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in")))
        << s_fixture->Error();
}

TEST_F(PackagePopUpTest, PrintsThePictureAfterTheConfirmation)
{
    SetInk(L"1", L"C");
    // Only the device context and the document start are hooked, so the page is drawn into
    // PageCreateDC's bitmap.
    SystemCalls().pfnCreateDCW = PageCreateDC;
    SystemCalls().pfnStartDocW = PageStartDoc;
    const DialogRun run = Show(L"PackagePopUp_Print", L"1", L"L", [&](CWindowProbe& probe) {
        // Cancel first: nothing is printed.
        DialogRun confirm = RunDialog(
            L"PackageConfirm", [&] { return static_cast<INT_PTR>(probe.Click(IDC_PACKAGE_PRINT)); },
            [&](CWindowProbe& box) {
                EXPECT_EQ(L"Ink cartridge", box.Text());
                EXPECT_EQ(L"Print the picture of the ink package on the printer?", box.Text(IDC_CONFIRM_TEXT));
                EXPECT_FALSE(probe.IsEnabled(IDC_PACKAGE_PRINT)) << "the pop-up's buttons wait for the confirmation";
                EXPECT_FALSE(probe.IsEnabled(IDC_PACKAGE_CLOSE));
                box.Screenshot();
                EXPECT_TRUE(box.Click(IDC_CONFIRM_CANCEL));
            });
        EXPECT_TRUE(confirm.found);
        EXPECT_FALSE(confirm.forced);
        // Cancelling must not create a device context: g_print.page is still null.
        EXPECT_EQ(nullptr, g_print.page) << "cancelled: no print";
        EXPECT_TRUE(probe.IsEnabled(IDC_PACKAGE_PRINT));
        EXPECT_TRUE(probe.IsEnabled(IDC_PACKAGE_CLOSE));

        confirm = RunDialog(
            L"PackageConfirm_Print", [&] { return static_cast<INT_PTR>(probe.Click(IDC_PACKAGE_PRINT)); },
            [&](CWindowProbe& box) { EXPECT_TRUE(box.Click(IDC_CONFIRM_PRINT)); });
        EXPECT_TRUE(confirm.found);
        EXPECT_TRUE(probe.IsEnabled(IDC_PACKAGE_PRINT));
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
    });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    ASSERT_NE(nullptr, g_print.page) << "printed";
    EXPECT_EQ(s_printer, g_print.device);
    // The page settings passed to CreateDC must not be null.
    EXPECT_TRUE(g_print.devMode) << "with the printer's page settings";
    EXPECT_EQ(L"Ink cartridge", g_print.document) << "the document is named after the pop-up";

    // The page has the resolution of a memory context, the picture's
    // control the screen's (under Wine both 96 dpi: the 120 x 150 picture at
    // its own size), centred in the 80 mm x 100 mm area.
    HDC screen = GetDC(nullptr);
    // The printer resolution is taken from a memory context, because PageCreateDC's page is one.
    // With both contexts at 96 dpi the placement is {91, 113, 120, 150}.
    HDC memory = CreateCompatibleDC(nullptr);
    PackagePrintPlacement placement = {};
    ASSERT_TRUE(ComputePackagePrintPlacement(GetDeviceCaps(memory, LOGPIXELSX), GetDeviceCaps(memory, LOGPIXELSY),
                                             GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY), 120,
                                             150, placement));
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Pending GDI drawing is flushed into the section's bits before they are read.
    GdiFlush();
    CCapturedImage image;
    image.width = g_print.width;
    image.height = g_print.height;
    // The page is copied pixel by pixel into an image only to save it as a PNG for inspection.
    for (int y = 0; y < g_print.height; ++y)
        for (int x = 0; x < g_print.width; ++x)
            image.pixels.push_back(PagePixel(x, y));
    EXPECT_TRUE(SaveImagePng(image, L"PackagePrintedPage"));
    // The sample is the middle column, a fifth of the way down, matching BandColor's 30 of 150
    // rows.
    const int bandX = placement.x + placement.width / 2;
    const int bandY = placement.y + placement.height / 5;
    EXPECT_TRUE(Near(PagePixel(bandX, bandY), RGB(0, 160, 220))) << std::hex << PagePixel(bandX, bandY);
    // Two dots outside the picture on the left, above and below must still be the page's white, so
    // the picture was drawn at the computed place and size.
    EXPECT_EQ(RGB(255, 255, 255), PagePixel(placement.x - 2, bandY)) << "left of the picture";
    EXPECT_EQ(RGB(255, 255, 255), PagePixel(bandX, placement.y - 2)) << "above the picture";
    EXPECT_EQ(RGB(255, 255, 255), PagePixel(bandX, placement.y + placement.height + 2)) << "below the picture";
}

TEST_F(PackagePopUpTest, PrintsThroughThePrinterDriverIntoAFile)
{
    SetInk(L"4", L"LC");
    g_printFile = CDriverFixture::ProgramDir() + L"\\PackagePopUpTest.ps";
    DeleteFileW(g_printFile.c_str());
    // Only the document start is hooked; the real device context of the real printer driver is
    // used, with its output redirected into the file.
    SystemCalls().pfnStartDocW = FileStartDoc;
    const DialogRun run = Show(L"PackagePopUp_File", L"4", L"L", [&](CWindowProbe& probe) {
        const DialogRun confirm = RunDialog(
            L"PackageConfirm_File", [&] { return static_cast<INT_PTR>(probe.Click(IDC_PACKAGE_PRINT)); },
            [&](CWindowProbe& box) { EXPECT_TRUE(box.Click(IDC_CONFIRM_PRINT)); });
        EXPECT_TRUE(confirm.found);
        EXPECT_TRUE(probe.Click(IDC_PACKAGE_CLOSE));
    });
    EXPECT_TRUE(run.found);
    const std::string output = ReadWholeFile(g_printFile);
    // More than 1000 bytes, the document's name and an "image" operator together show that a page
    // with a picture was written.
    EXPECT_GT(output.size(), 1000u) << "the printer driver wrote the page";
    EXPECT_NE(std::string::npos, output.find("Ink cartridge")) << "the document's name";
    EXPECT_NE(std::string::npos, output.find("image")) << "a picture on the page";
    DeleteFileW(g_printFile.c_str());
}

TEST_F(PackagePopUpTest, StaysAwayWhenSwitchedOffOrAlreadyShown)
{
    SetInk(L"5", L"LM");
    DialogRun run;
    // Any window that appears fails the test and is closed, so the run does not wait for its
    // timeout.
    const auto never = [](CWindowProbe& probe) {
        ADD_FAILURE() << "a pop-up appeared";
        probe.Send(0, WM_CLOSE);
    };

    // Disable set to 1 by the user keeps the pop-up away; it is reset to 0 so the next cause is
    // tested on its own.
    SetIcJp(L"Disable", 1);
    run = Show(L"PackagePopUp_Never", L"5", L"L", never, 2000);
    EXPECT_FALSE(run.found) << "switched off by the user";
    EXPECT_EQ(0, run.result);
    SetIcJp(L"Disable", 0);

    // An existing mutex under the pop-up's name means it is already shown for this printer and
    // ink.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, PackagePopUpMutexName(s_printer.c_str(), L"5"));
    ASSERT_NE(nullptr, mutex);
    run = Show(L"PackagePopUp_Never", L"5", L"L", never, 2000);
    EXPECT_FALSE(run.found) << "already up in another process";
    CloseHandle(mutex);

    // With no IC_JP key the pop-up does not appear; the key is written again afterwards for the
    // remaining cases.
    RegDeleteTreeW(HKEY_CURRENT_USER, (s_targetKey + L"\\IC_JP").c_str());
    run = Show(L"PackagePopUp_Never", L"5", L"L", never, 2000);
    EXPECT_FALSE(run.found) << "no IC_JP key";
    SetIcJp(L"Disable", 0);

    // Only ink 5 has a key, so for ink 6 the selection fails.
    run = Show(L"PackagePopUp_Never", L"6", L"L", never, 2000);
    EXPECT_FALSE(run.found) << "no key of the ink: the selection fails";

    // An empty ink number returns 0 directly.
    EXPECT_EQ(0, CallPackagePopUp(s_printer.c_str(), s_fixture->DriverName().c_str(), L"FILE:",
                                  s_fixture->ModelId().c_str(), L"", L"L"))
        << "a name is missing";
}

TEST_F(PackagePopUpTest, ABitmapLibraryThatIsNotThereFreesTheResourceLibrary)
{
    SetInk(L"2", L"M");
    // The model file is saved whole first and written back byte for byte at the end, because the
    // BmpDll entry is changed in place.
    const std::string model = ReadWholeFile(s_fixture->ModelFilePath());
    // The model names a bitmap library that is not there, so no pop-up appears; TearDown still
    // checks that the resource library loaded before it was freed.
    WritePrivateProfileStringW(s_fixture->ModelId().c_str(), L"BmpDll", L"IKWTPkgPopUpMissing.DLL",
                               s_fixture->ModelFilePath().c_str());
    const DialogRun run = Show(
        L"PackagePopUp_Never", L"2", L"L",
        [](CWindowProbe& probe) {
            ADD_FAILURE() << "a pop-up appeared";
            probe.Send(0, WM_CLOSE);
        },
        2000);
    EXPECT_FALSE(run.found);
    std::ofstream(s_fixture->ModelFilePath().c_str(), std::ios::binary | std::ios::trunc) << model;
}

} // namespace
