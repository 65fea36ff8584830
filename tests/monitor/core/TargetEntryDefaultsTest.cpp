// A new per-printer entry takes the model's defaults from the printer library
// that the model data file names: here ikwmon itself, as installed drivers do.
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "TargetEntry.h"
#include <gtest/gtest.h>
#include <string>

namespace {

const wchar_t kVariant[] = L"EntryDefaults";
// A value the entry does not hold.
constexpr DWORD kNone = 0xDEADBEEF;

TEST(TargetEntryDefaults, NewEntryGetsTheModelDefaultsFromIkwmon)
{
    DriverFixtureOptions options;
    options.modelExtra = "SoundNotifyEnable=1\r\nTrayIconSelected=3\r\nITEMNUM=1\r\nITEM009=1";
    CDriverFixture f(kVariant, options);
    ASSERT_TRUE(f.Install()) << f.Error();
    const std::string library = ReadWholeFile(CDriverFixture::ProgramDir() + L"\\ikwmon64.dll");
    ASSERT_FALSE(library.empty());
    ASSERT_FALSE(f.AddDriverFile(L"M.DLL", library).empty()) << f.Error();
    // The model names the copy of ikwmon in the install folder.
    std::string model = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
    const size_t field = model.find("@PRN_DLL@");
    ASSERT_NE(std::string::npos, field);
    model.replace(field, 9, "IKWT" + Narrow(kVariant) + "M.DLL");
    ASSERT_TRUE(f.WriteModelData(model)) << f.Error();
    const std::wstring printer = f.InstallPrinter(L"P");
    ASSERT_FALSE(printer.empty()) << f.Error();

    // A model the model data file has no section for names no printer
    // library and has no defaults: its new entry holds no value of a model,
    // as one of a driver without a printer library (everything off).
    const struct
    {
        const char* name;
        std::wstring modelId;
        int result;
        DWORD sound, trayIcon, traySelected, notify009;
    } cases[] = {
        // The section lacks TrayIconEnable: 0.
        {"TheModelsSection", f.ModelId(), 0, 1, 0, 3, 1},
        {"NoSectionForTheModel", L"IKWNOSUCH", 4, kNone, kNone, kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t path[kPathChars] = L"";
        ASSERT_EQ(1, FindTargetEntry(printer.c_str(), false, path, kPathChars)) << "a new printer has no entry yet";
        EXPECT_EQ(c.result, CreateTargetEntryWithDefaults(printer.c_str(), L"FILE:", c.modelId.c_str(), false, path));
        ASSERT_NE(L'\0', path[0]);
        {
            CRegistryKey entry(HKEY_CURRENT_USER, path, false, KEY_READ);
            EXPECT_EQ(c.sound, entry.GetDword(L"SoundNotifyEnable", kNone));
            EXPECT_EQ(c.trayIcon, entry.GetDword(L"TrayIconEnable", kNone));
            EXPECT_EQ(c.traySelected, entry.GetDword(L"TrayIconSelected", kNone));
            EXPECT_EQ(10u, entry.GetDword(L"Timer", kNone)) << "a whole entry";
            CRegistryKey notify(HKEY_CURRENT_USER, (std::wstring(path) + L"\\Notify").c_str(), false, KEY_READ);
            EXPECT_EQ(c.notify009, notify.GetDword(L"009", kNone));
        }
        EXPECT_EQ(0, DeleteTargetKeyTree(path));
    }
}

} // namespace
