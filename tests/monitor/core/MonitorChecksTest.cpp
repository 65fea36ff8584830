// Shared checks and per-user settings: the device-ID model, the nation
// number, the ink-package pop-up flags and the old tray argument file,
// against the real registry and file system.
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "DriverFixture.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "UserString.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct ModelCase
{
    const char* name;
    const wchar_t* deviceId;
    const wchar_t* model;
};

// The model is the text after "MDL:" up to the next semicolon, wherever the field stands; without
// that closing semicolon, or without the field, the result is empty.
const ModelCase kModelCases[] = {
    {"Middle", L"MFG:Sim;MDL:SM-1;CMD:BDC;", L"SM-1"},
    {"First", L"MDL:SM-2;MFG:Sim;", L"SM-2"},
    {"NoMdl", L"MFG:Sim;CMD:BDC;", L""},
    {"NoSemicolonAfter", L"MFG:Sim;MDL:SM-1", L""},
    {"Empty", L"", L""},
};

TEST(MonitorChecksTest, DeviceIdModel)
{
    for (const ModelCase& c : kModelCases)
        EXPECT_STREQ(c.model, static_cast<LPCWSTR>(DeviceIdModel(c.deviceId))) << c.name;
    // A null device ID gives the same empty model as an empty one.
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(DeviceIdModel(nullptr)));
}

TEST(MonitorChecksTest, ModelsCompareIgnoringAsciiCase)
{
    EXPECT_TRUE(EqualIgnoringAsciiCase(L"sm-1", L"SM-1"));
    // Lengths must match: "SM-1" is a prefix of "SM-10" yet not equal to it.
    EXPECT_FALSE(EqualIgnoringAsciiCase(L"SM-1", L"SM-10"));
    EXPECT_FALSE(EqualIgnoringAsciiCase(L"\u00e9", L"\u00c9")) << "only ASCII letters fold";
    EXPECT_TRUE(EqualIgnoringAsciiCase(L"", L""));
}

// The debug value takes precedence over the Geo nation; an empty or null debug value falls back to
// Geo, and with Geo also null the result is -1.
TEST(MonitorChecksTest, NationNumber)
{
    CUserString debug(L"Software\\Torva\\IKW3\\Debug", L"Debug_Nation");
    CUserString geo(L"Control Panel\\International\\Geo", L"Nation");
    geo.Set(L"244");
    debug.Set(L"122");
    EXPECT_EQ(122, GetNationID());
    debug.Set(L"");
    EXPECT_EQ(244, GetNationID()) << "an empty debug value falls back";
    debug.Set(nullptr);
    EXPECT_EQ(244, GetNationID());
    geo.Set(nullptr);
    EXPECT_EQ(-1, GetNationID());
}

struct RunCase
{
    const char* name;
    const wchar_t* format; // %s: the argument file's path
    bool ownFile;          // the file is one of the system's argument files (T_S*.tmp)
    bool deleted;
};

// In these cases the file is deleted only when a quoted path after /F or /FU names one of the
// system's T_S temp files; a quoted program path, a missing closing quote or another switch leave
// it.
const RunCase kRunCases[] = {
    {"ArgumentFile", L"C:\\prog\\IKWICON.EXE /FU \"%s\" /EF \"HKCU\"", true, true},
    {"PlainF", L"IKWICON.EXE /F \"%s\"", true, true},
    {"NoF", L"IKWICON.EXE /P \"%s\"", true, false},
    {"OneQuote", L"IKWICON.EXE /FU \"%s", true, false},
    // The quoted program path in front is not the argument file.
    {"QuotedProgram", L"\"%s\" /P \"x\"", true, false},
    {"QuotedProgramThenFile", L"\"C:\\Program Files\\IKWICON.EXE\" /FU \"%s\" /EF \"HKCU\"", true, true},
    // Longer than 130 characters: read whole.
    {"LongCommand",
     L"\"C:\\Program Files\\Torva Printer Utilities With A Folder Name Long Enough\\To Pass The Old Limit Of "
     L"Characters\\IKWICON.EXE\" /FU \"%s\" /EF \"HKCU\"",
     true, true},
    // A file of another name or folder is never deleted on the word of a value.
    {"NotOwnFile", L"IKWICON.EXE /FU \"%s\"", false, false},
};

TEST(MonitorChecksTest, OldTrayArgumentFile)
{
    wchar_t folder[MAX_PATH], own[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring other = std::wstring(folder) + L"MonitorChecksTest.tmp";
    const wchar_t valueName[] = L"MonitorChecksTest Tray";
    CUserString run(L"software\\Microsoft\\Windows\\CurrentVersion\\Run", valueName);
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        std::wstring file = other;
        if (c.ownFile) {
            // GetTempFileNameW with the T_S prefix creates an empty uniquely named file, which is
            // what makes it one of the system's argument files.
            ASSERT_NE(0u, GetTempFileNameW(folder, L"T_S", 0, own));
            file = own;
        }
        // Creating (or truncating) the file and closing the handle at once makes the deletion
        // observable and leaves no open handle to block it.
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        CloseHandle(h);
        CWideString value;
        value.Format(c.format, file.c_str());
        run.Set(value);
        DelOldIconRegFile(valueName);
        EXPECT_EQ(c.deleted, GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES);
        // Read through a separate key so the check sees what the registry holds: DelOldIconRegFile
        // may delete the file but must not change or remove the Run value.
        CRegistryKey key(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", false, KEY_READ);
        EXPECT_STREQ(static_cast<LPCWSTR>(value), static_cast<LPCWSTR>(key.QueryString(valueName, L"")))
            << "the value stays";
        // Removes whatever file the call kept, so each case starts without it.
        DeleteFileW(file.c_str());
    }
    // A Run value that does not exist is only passed through; nothing is expected beyond the call
    // returning.
    DelOldIconRegFile(L"MonitorChecksTest no such value");
}

TEST(MonitorChecksTest, InkPackageFlagsAreCopiedOncePerUser)
{
    const wchar_t entry[] = L"Software\\Torva\\IKW3\\IKWData\\MonitorChecksTest";
    const wchar_t machine[] = L"software\\Torva\\MonitorChecksTest Driver IC_JP";
    // Removes any user copy of the flags left by an earlier run, so the first call below is the
    // copying one.
    CRegistryKey(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3\\IKWData", true).DeleteKeyTree(L"MonitorChecksTest");
    {
        // The machine key is closed at the end of this scope, before the checks read it.
        CRegistryKey m(HKEY_LOCAL_MACHINE, machine, true);
        ASSERT_TRUE(m.IsOpen());
        ASSERT_TRUE(m.SetDword(L"Initialize", 1));
        ASSERT_TRUE(m.SetDword(L"Disable", 1));
    }
    g_BaseInfo.CurrentUserKey = entry;
    DWORD envCheck = 7;
    // No machine key for this driver: -1, and envCheck keeps its 7.
    EXPECT_EQ(-1, CheckIniFlagIC_JP(L"MonitorChecksTest Other", &envCheck));
    EXPECT_EQ(7u, envCheck);
    // The first call for the driver copies Disable into the user's IC_JP key, returns 0 and
    // reports envCheck 1.
    EXPECT_EQ(0, CheckIniFlagIC_JP(L"MonitorChecksTest Driver", &envCheck));
    EXPECT_EQ(1u, envCheck);
    const std::wstring user = std::wstring(entry) + L"\\IC_JP";
    {
        CRegistryKey u(HKEY_CURRENT_USER, user.c_str(), true);
        EXPECT_EQ(1u, u.GetDword(L"Disable", 9));
        EXPECT_EQ(0u, u.GetDword(L"Initialize", 9)) << "the machine's initialize request is done once";
        // Once a user key exists, later calls return 1 and report the user's EnvCheck, here 0.
        ASSERT_TRUE(u.SetDword(L"EnvCheck", 0));
    }
    EXPECT_EQ(1, CheckIniFlagIC_JP(L"MonitorChecksTest Driver", &envCheck));
    EXPECT_EQ(0u, envCheck);
    // A null envCheck pointer is accepted.
    EXPECT_EQ(1, CheckIniFlagIC_JP(L"MonitorChecksTest Driver", nullptr));

    // Without a printer entry there is no user key to keep the flags in.
    g_BaseInfo.CurrentUserKey = L"";
    EXPECT_EQ(-1, CheckIniFlagIC_JP(L"MonitorChecksTest Driver", &envCheck));
    // An empty user key must not make the flags land in an IC_JP key at the root of the current
    // user.
    EXPECT_FALSE(CRegistryKey(HKEY_CURRENT_USER, L"IC_JP", false, KEY_READ).IsOpen());

    // Removes both test keys and resets the global so later tests see no printer entry.
    CRegistryKey(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3\\IKWData", true).DeleteKeyTree(L"MonitorChecksTest");
    CRegistryKey(HKEY_LOCAL_MACHINE, L"software\\Torva", true).DeleteKeyTree(L"MonitorChecksTest Driver IC_JP");
    g_BaseInfo.CurrentUserKey = L"";
}

struct UrlCase
{
    const char* name;
    const wchar_t* statusSwitch; // "EnableStatUrl"; nullptr: absent
    const wchar_t* headerSwitch; // "EnableStUrlHdr"; nullptr: absent
    bool strings;                // the default string module holds the formats
    BOOL header;
    int result;
};

// A result of 1 needs the switch that the header argument selects to read exactly "1" and the
// string module to hold the format; the other switch does not matter.
const UrlCase kUrlCases[] = {
    {"Status", L"1", L"0", true, FALSE, 1},
    {"Header", L"0", L"1", true, TRUE, 1},
    {"StatusSwitchOff", L"0", L"1", true, FALSE, 0},
    {"HeaderSwitchOff", L"1", L"0", true, TRUE, 0},
    {"SwitchOtherThanOne", L"2", L"2", true, FALSE, 0},
    {"StatusSwitchMissing", nullptr, L"1", true, FALSE, 0},
    {"HeaderSwitchMissing", L"1", nullptr, true, TRUE, 0},
    {"StatusStringMissing", L"1", L"1", false, FALSE, 0},
    {"HeaderStringMissing", L"1", L"1", false, TRUE, 0},
};

TEST(MonitorChecksTest, InkStatusUrlFormatNeedsTheModelsSwitchAndTheString)
{
    wchar_t folder[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring modelFile = std::wstring(folder) + L"MonitorChecksTest.ini";
    // Loaded as a data file, for its string resources alone.
    const HMODULE library =
        LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\IKWRES_ENU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, library);
    // GetInkStatusUrlFormat reads its switches from this model's section of this file.
    g_BaseInfo.ModelID = L"MCTMODEL";
    g_BaseInfo.DatFileName = modelFile.c_str();
    for (const UrlCase& c : kUrlCases) {
        SCOPED_TRACE(c.name);
        // A fresh file for each case, so a null switch is really absent.
        DeleteFileW(modelFile.c_str());
        if (c.statusSwitch) {
            ASSERT_TRUE(WritePrivateProfileStringW(L"MCTMODEL", L"EnableStatUrl", c.statusSwitch, modelFile.c_str()));
        }
        if (c.headerSwitch) {
            ASSERT_TRUE(WritePrivateProfileStringW(L"MCTMODEL", L"EnableStUrlHdr", c.headerSwitch, modelFile.c_str()));
        }
        // Null: the test program, which holds neither format, serves the strings.
        SetDefaultStringModule(c.strings ? library : nullptr);
        // Starting from "untouched" shows that a result of 0 leaves the output as it was.
        CWideString out(L"untouched");
        EXPECT_EQ(c.result, GetInkStatusUrlFormat(c.header, out));
        wchar_t expected[260] = L"untouched";
        // On success the output must equal the library's own string for the chosen format.
        if (c.result == 1) {
            ASSERT_LT(0,
                      LoadStringW(library, c.header ? IDS_INK_STATUS_URL_HEADER : IDS_INK_STATUS_URL, expected, 260));
        }
        EXPECT_STREQ(expected, static_cast<LPCWSTR>(out));
    }
    // Puts the default string module back and frees the library before the globals and file are
    // reset.
    SetDefaultStringModule(nullptr);
    FreeLibrary(library);
    g_BaseInfo.ModelID = L"";
    g_BaseInfo.DatFileName = L"";
    DeleteFileW(modelFile.c_str());
}

} // namespace
