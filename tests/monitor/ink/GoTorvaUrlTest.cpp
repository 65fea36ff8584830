// Web addresses from the driver's web-link module: the two-call size
// protocol, the module and model names the driver data file gives, a module
// without its free function, every failure leaving the caller's buffer and
// size as they were, and the module unloaded after each request.
#include "GoTorvaUrl.h"
#include "DriverFiles.h"
#include "DriverSuite.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// 30 characters.
const wchar_t kInkAddress[] = L"https://ink.example.test/a/b/c";
// The size is counted in bytes and includes the terminator: the 30 characters of kInkAddress plus
// one terminator make 31 wide characters, and 31 × 2 gives 62.
const int kInkBytes = 62;
// The scenario in SetUp answers category 11 with kInkAddress.
const int kInkCategory = 11;

struct GoTorvaUrlTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"GoTorva"; }
};

class GoTorvaUrlTest : public CDriverSuite<GoTorvaUrlTestTag>
{
protected:
    // The simulated module is copied under four names, so each test can tell from the logged "lib"
    // argument which file the driver loaded. G.DLL and G32.DLL are the same module under two
    // names, GN.DLL has no free function and GU.DLL does not export GT_GetURLW. With no printer
    // the copies are skipped, and SetUp then fails each test with the fixture's error.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        if (s_printer.empty())
            return;
        s_module = s_fixture->AddProgramFile(L"G.DLL", L"GTSIM.DLL");
        s_module32 = s_fixture->AddProgramFile(L"G32.DLL", L"GTSIM.DLL");
        s_moduleNoFree = s_fixture->AddProgramFile(L"GN.DLL", L"GTSIMNOFREE.DLL");
        s_notAModule = s_fixture->AddProgramFile(L"GU.DLL", L"UTILNONE.DLL");
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_FALSE(s_module.empty() || s_module32.empty() || s_moduleNoFree.empty() || s_notAModule.empty());
        // The data file outlives each test, so every test starts from the same keys: model SM-1,
        // module G.DLL, no 32-bit module name and no DeviceName in the driver's own section.
        SetKey(kDriverInfoSection, L"ModelNameI", L"SM-1");
        SetKey(kDriverInfoSection, L"GoTorvaModuleI", FileName(s_module).c_str());
        SetKey(kDriverInfoSection, L"GoTorvaModuleI32", nullptr);
        SetKey(s_fixture->DriverName().c_str(), L"DeviceName", nullptr);
        // Category 11 answers with the ink address and category 2 with the order address. Category
        // 5 hands back a text with a negative length, and category 6 hands back an empty text. Any
        // other category, such as 3, gets no address.
        ASSERT_TRUE(WebLinkSim().StartScenario("url 11 \"https://ink.example.test/a/b/c\"\n"
                                               "url 2 \"https://order.example.test/\"\n"
                                               "url 5 length -1\n"
                                               "url 6 \"\"\n"));
    }
    void TearDown() override
    {
        // None of the four module copies may stay loaded after a test, whether its request
        // succeeded or failed.
        for (const std::wstring& module : {s_module, s_module32, s_moduleNoFree, s_notAModule})
            EXPECT_EQ(nullptr, GetModuleHandleW(module.c_str())) << "the module is freed after the request";
    }

    // A value of the driver data file (null removes it).
    static void SetKey(LPCWSTR section, LPCWSTR key, LPCWSTR value)
    {
        // A null value makes WritePrivateProfileStringW delete the key, which is how tests
        // simulate a missing entry.
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, s_fixture->DataFilePath().c_str()));
    }
    // When the path has no backslash, find_last_of returns npos, and npos + 1 wraps to 0, so the
    // whole string is returned.
    static std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }
    static LPCWSTR Printer() { return s_printer.c_str(); }

    static std::wstring s_module;
    static std::wstring s_module32;
    static std::wstring s_moduleNoFree;
    static std::wstring s_notAModule;
};

std::wstring GoTorvaUrlTest::s_module;
std::wstring GoTorvaUrlTest::s_module32;
std::wstring GoTorvaUrlTest::s_moduleNoFree;
std::wstring GoTorvaUrlTest::s_notAModule;

struct SizeCase
{
    const char* name;
    int size;
    int result;
};

TEST_F(GoTorvaUrlTest, TwoCallSizeProtocol)
{
    // A buffer of 0 or 61 bytes is too small and gives 2. Sizes of 62 and 200 bytes succeed with
    // 0.
    const SizeCase cases[] = {
        {"size query", 0, 2},
        {"one byte short", kInkBytes - 1, 2},
        {"exact", kInkBytes, 0},
        {"larger", 200, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebLinkSim().ClearLog();
        // The buffer is prefilled with '#' so that any write the request makes can be seen.
        std::vector<wchar_t> buffer(100, L'#');
        int size = c.size;
        CGoTorvaUrl url(Printer());
        EXPECT_EQ(c.result, url.GetGoTorvaUrl(buffer.data(), nullptr, kInkCategory, &size));
        // The needed size comes back in every case, even after a success with a larger buffer.
        EXPECT_EQ(kInkBytes, size);
        if (c.result == 0) {
            EXPECT_STREQ(kInkAddress, buffer.data());
            // Index 31 is the first character after the terminator, which sits at index 30.
            EXPECT_EQ(L'#', buffer[kInkBytes / 2]) << "nothing past the terminator";
        } else {
            EXPECT_EQ(std::wstring(100, L'#'), std::wstring(buffer.begin(), buffer.end())) << "nothing copied";
        }
        // Even a size query asks the module once, with the category, the model from ModelNameI,
        // and "null" logged for a missing additional text.
        const auto asked = WebLinkSim().Calls("GT_GetURLW");
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(Narrow(FileName(s_module)), asked[0].Arg("lib"));
        EXPECT_EQ("11", asked[0].Arg("category"));
        EXPECT_EQ("SM-1", asked[0].Arg("model"));
        EXPECT_EQ("null", asked[0].Arg("additional"));
        const auto freed = WebLinkSim().Calls("GT_freeW");
        ASSERT_EQ(1u, freed.size()) << "the module's text is given back to it";
        // The text pointer the module returned is the one handed to GT_freeW.
        EXPECT_EQ(asked[0].Detail("text"), freed[0].Arg("text"));
        EXPECT_EQ(nullptr, GetModuleHandleW(s_module.c_str()));
    }
}

TEST_F(GoTorvaUrlTest, TheAdditionalTextAndCategoryGoToTheModule)
{
    wchar_t buffer[100];
    // sizeof gives 200 bytes for 100 wide characters, because the size is in bytes.
    int size = sizeof(buffer);
    CGoTorvaUrl url(Printer());
    // The additional text reaches the module as it is, "%s" included, without being formatted.
    EXPECT_EQ(0, url.GetGoTorvaUrl(buffer, L"inks=1&x=%s", 2, &size));
    EXPECT_STREQ(L"https://order.example.test/", buffer);
    const auto asked = WebLinkSim().Calls("GT_GetURLW");
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("2", asked[0].Arg("category"));
    EXPECT_EQ("inks=1&x=%s", asked[0].Arg("additional"));
    EXPECT_EQ(s_fixture->DataFilePath(), static_cast<LPCWSTR>(url.GetDataFile()));
    EXPECT_STREQ(L"SM-1", static_cast<LPCWSTR>(url.GetModelName()));
}

TEST_F(GoTorvaUrlTest, TheThirtyTwoBitModuleNameComesFirstInBothBuilds)
{
    // When GoTorvaModuleI32 is set, it is used instead of GoTorvaModuleI. Once it is set to an
    // empty string, the request falls back to GoTorvaModuleI.
    SetKey(kDriverInfoSection, L"GoTorvaModuleI32", FileName(s_module32).c_str());
    wchar_t buffer[100];
    int size = sizeof(buffer);
    // The first request sets size to 62, so the second request runs with an exact fit.
    EXPECT_EQ(0, CGoTorvaUrl(Printer()).GetGoTorvaUrl(buffer, nullptr, kInkCategory, &size));
    SetKey(kDriverInfoSection, L"GoTorvaModuleI32", L"");
    EXPECT_EQ(0, CGoTorvaUrl(Printer()).GetGoTorvaUrl(buffer, nullptr, kInkCategory, &size));
    const auto asked = WebLinkSim().Calls("GT_GetURLW");
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ(Narrow(FileName(s_module32)), asked[0].Arg("lib"));
    EXPECT_EQ(Narrow(FileName(s_module)), asked[1].Arg("lib")) << "an empty 32-bit name counts as none";
}

TEST_F(GoTorvaUrlTest, WithoutModelNameTheDriversDeviceNameServes)
{
    // With ModelNameI removed, the model comes from DeviceName in the section named after the
    // driver.
    SetKey(kDriverInfoSection, L"ModelNameI", nullptr);
    SetKey(s_fixture->DriverName().c_str(), L"DeviceName", L"SM-2");
    wchar_t buffer[100];
    int size = sizeof(buffer);
    CGoTorvaUrl url(Printer());
    EXPECT_STREQ(L"SM-2", static_cast<LPCWSTR>(url.GetModelName()));
    EXPECT_EQ(0, url.GetGoTorvaUrl(buffer, nullptr, kInkCategory, &size));
    const auto asked = WebLinkSim().Calls("GT_GetURLW");
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("SM-2", asked[0].Arg("model"));
}

TEST_F(GoTorvaUrlTest, AModuleWithoutItsFreeFunctionStillAnswers)
{
    SetKey(kDriverInfoSection, L"GoTorvaModuleI", FileName(s_moduleNoFree).c_str());
    // Two objects make two requests each, so the module is asked four times and its free function
    // is never called.
    for (int round = 0; round < 2; ++round) {
        wchar_t buffer[100] = L"";
        int size = sizeof(buffer);
        CGoTorvaUrl url(Printer());
        EXPECT_EQ(0, url.GetGoTorvaUrl(buffer, nullptr, kInkCategory, &size));
        EXPECT_STREQ(kInkAddress, buffer);
        // A second request on the same object replaces its address.
        size = sizeof(buffer);
        EXPECT_EQ(0, url.GetGoTorvaUrl(buffer, nullptr, 2, &size));
        EXPECT_STREQ(L"https://order.example.test/", buffer);
    }
    EXPECT_EQ(4u, WebLinkSim().Calls("GT_GetURLW").size());
    EXPECT_TRUE(WebLinkSim().Calls("GT_freeW").empty());
}

// A null printer means the fixture's printer. The two flags give the expected counts of GT_GetURLW
// and GT_GetURLW-then-GT_freeW calls.
struct FailureCase
{
    const char* name;
    const wchar_t* printer;
    const wchar_t* modelName;  // ModelNameI (null: none)
    const wchar_t* moduleName; // GoTorvaModuleI (null: none)
    int category;
    bool asked;      // the module was asked
    bool handedText; // it handed a text back (which goes back to it)
};

TEST_F(GoTorvaUrlTest, EveryFailureLeavesTheCallersBufferAndSize)
{
    const std::wstring module = FileName(s_module);
    const std::wstring notAModule = FileName(s_notAModule);
    // A module entry that contains a folder part, even one pointing at the real module, is
    // refused.
    const std::wstring modulePath = L"..\\3\\" + module;
    // The cases up to the module without GT_GetURLW fail before the module is asked. Category 3 is
    // asked but hands back no text. Categories 5 and 6 hand back a text that is not an address,
    // and that text is still freed.
    const FailureCase cases[] = {
        {"no printer name", L"", L"SM-1", module.c_str(), kInkCategory, false, false},
        {"a printer that does not exist", L"GoTorvaUrlTest Nobody", L"SM-1", module.c_str(), kInkCategory, false,
         false},
        {"no model name", nullptr, nullptr, module.c_str(), kInkCategory, false, false},
        {"no module entry", nullptr, L"SM-1", nullptr, kInkCategory, false, false},
        {"a module that is not there", nullptr, L"SM-1", L"IKWTGoTorvaMissing.DLL", kInkCategory, false, false},
        {"a module entry with a folder", nullptr, L"SM-1", modulePath.c_str(), kInkCategory, false, false},
        {"a module without GT_GetURLW", nullptr, L"SM-1", notAModule.c_str(), kInkCategory, false, false},
        {"no address for the category", nullptr, L"SM-1", module.c_str(), 3, true, false},
        {"a negative length", nullptr, L"SM-1", module.c_str(), 5, true, true},
        {"an empty address", nullptr, L"SM-1", module.c_str(), 6, true, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebLinkSim().ClearLog();
        SetKey(kDriverInfoSection, L"ModelNameI", c.modelName);
        SetKey(kDriverInfoSection, L"GoTorvaModuleI", c.moduleName);
        // The sentinel text and the 200-byte size both have to survive every failure.
        wchar_t buffer[100] = L"untouched";
        int size = sizeof(buffer);
        CGoTorvaUrl url(c.printer ? c.printer : Printer());
        // Every failure returns 1, which differs from the 2 for a buffer that is too small.
        EXPECT_EQ(1, url.GetGoTorvaUrl(buffer, nullptr, c.category, &size));
        EXPECT_STREQ(L"untouched", buffer);
        EXPECT_EQ(static_cast<int>(sizeof(buffer)), size);
        const auto asked = WebLinkSim().Calls("GT_GetURLW");
        EXPECT_EQ(c.asked ? 1u : 0u, asked.size());
        // A text handed back with no address is given back all the same.
        const auto freed = WebLinkSim().Calls("GT_freeW");
        ASSERT_EQ(c.handedText ? 1u : 0u, freed.size());
        // The text is compared only when a request was logged, so a failed count assertion cannot
        // index an empty list.
        if (c.handedText && !asked.empty()) {
            EXPECT_EQ(asked[0].Detail("text"), freed[0].Arg("text"));
        }
    }
    // The keys are set back to a working model and module, so the last check fails only because of
    // the null size pointer.
    SetKey(kDriverInfoSection, L"ModelNameI", L"SM-1");
    SetKey(kDriverInfoSection, L"GoTorvaModuleI", module.c_str());
    wchar_t buffer[100] = L"untouched";
    EXPECT_EQ(1, CGoTorvaUrl(Printer()).GetGoTorvaUrl(buffer, nullptr, kInkCategory, nullptr)) << "no size";
    EXPECT_STREQ(L"untouched", buffer);
}

} // namespace
