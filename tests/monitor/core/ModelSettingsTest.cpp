// The model settings: initial values at load and the keys of the model's
// section of the model data file.
#include "ModelSettings.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

// The text is written byte for byte (binary mode keeps the CRLF line ends) and truncates any
// earlier file, so every case reuses one path; the process id in the name keeps test processes
// that run at once apart, and the caller deletes the file.
std::wstring WriteModelFile(const std::string& text)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"ikwmodel" + std::to_wstring(GetCurrentProcessId()) + L".ini";
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

TEST(ModelSettings, InitialValues)
{
    CModelSettings settings;
    EXPECT_EQ(-1, settings.LastRealStatusNo);
    EXPECT_EQ(4, settings.INKCOLORNUM);
    EXPECT_EQ(0, settings.SetupUtility);
    EXPECT_EQ(0, settings.CommErrDisableTime);
    EXPECT_EQ(1, settings.IsNT) << "Wine answers as an NT-family system";
    EXPECT_EQ(1, g_ModelSettings.IsNT);
}

struct ReadCase
{
    const char* name;
    const char* file;
    int inks, setupUtility, commErrDisableTime;
};

// A key left out of the file, or left out of the section for "PX1", leaves its initial value: 4
// inks, 0 and 0, as the last three cases show.
TEST(ModelSettings, ReadsTheModelSectionWithDefaults)
{
    const ReadCase cases[] = {
        {"all keys", "[PX1]\r\nINKCOLORNUM=6\r\nSetupUtility=1\r\nCommErrDisableTime=30\r\n", 6, 1, 30},
        {"no keys", "[PX1]\r\nOther=1\r\n", 4, 0, 0},
        {"another model's section", "[PX2]\r\nINKCOLORNUM=6\r\n", 4, 0, 0},
        {"some keys", "[PX1]\r\nCommErrDisableTime=5\r\n", 4, 0, 5},
    };
    for (const ReadCase& c : cases) {
        const std::wstring file = WriteModelFile(c.file);
        CModelSettings settings;
        // Set to a value other than the initial -1 so the check below shows that ReadModelSettings
        // leaves this field alone.
        settings.LastRealStatusNo = 17;
        settings.ReadModelSettings(L"PX1", file.c_str());
        EXPECT_EQ(c.inks, settings.INKCOLORNUM) << c.name;
        EXPECT_EQ(c.setupUtility, settings.SetupUtility) << c.name;
        EXPECT_EQ(c.commErrDisableTime, settings.CommErrDisableTime) << c.name;
        EXPECT_EQ(17, settings.LastRealStatusNo) << c.name << ": spans monitoring runs";
        DeleteFileW(file.c_str());
    }
}

} // namespace
