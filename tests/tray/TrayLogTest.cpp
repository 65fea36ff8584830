// The tray program's simple log switch: switched on, the log makes its
// folder when it is missing; switched off, it writes nothing and makes
// nothing. The common application data folder is a folder of the test's own.
#include "AppDataFolder.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A path counts as existing whenever its attributes can be read, so a folder and a file both pass
// and any lookup failure reads as absent.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class TrayLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own application data folder is held by the unique_ptr and released only at
        // the end of TearDown, after the log file and its folders inside it are removed.
        m_appData.reset(new CAppDataFolder(L"ikwtraylog"));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Torva\\IKW3", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &m_key, nullptr));
        // Records whether the switch value existed and what it held, so TearDown can put it back.
        // m_size must be sizeof(DWORD) on entry, because the call reads it as the buffer size.
        m_hadSwitch = RegQueryValueExW(m_key, L"T_SIC", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_switch),
                                       &m_size) == ERROR_SUCCESS;
    }
    void TearDown() override
    {
        // An existing switch is written back; otherwise the value the test set is deleted, so the
        // test leaves the registry as it found it.
        if (m_hadSwitch)
            RegSetValueExW(m_key, L"T_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_switch), sizeof(m_switch));
        else
            RegDeleteValueW(m_key, L"T_SIC");
        RegCloseKey(m_key);
        // Clears the global switch and path that InitTrayLog set, so the next test starts with the
        // log off.
        g_bAppLog = false;
        SetAppLogPath(L"");
        // The file goes first and then the folders from the innermost out, because
        // RemoveDirectoryW removes only empty folders.
        DeleteFileW(Log().c_str());
        RemoveDirectoryW((AppData() + L"\\Torva\\IKW3").c_str());
        RemoveDirectoryW((AppData() + L"\\Torva").c_str());
        m_appData.reset();
        RestoreSystemCalls();
    }
    const std::wstring& AppData() const { return m_appData->Path(); }
    void Switch(DWORD value) const
    {
        RegSetValueExW(m_key, L"T_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    std::wstring Log() const { return AppData() + L"\\Torva\\IKW3\\IKWICON.LOG"; }

    std::unique_ptr<CAppDataFolder> m_appData;
    HKEY m_key = nullptr;
    bool m_hadSwitch = false;
    DWORD m_switch = 0;
    DWORD m_size = sizeof(DWORD);
};

TEST_F(TrayLogTest, SwitchedOnTheLogMakesItsFolder)
{
    // The folder must be missing first, so the test shows that switching the log on creates it.
    ASSERT_FALSE(Exists(AppData() + L"\\Torva"));
    Switch(1);
    InitTrayLog();
    EXPECT_TRUE(g_bAppLog);
    EXPECT_EQ(Log(), std::wstring(g_szAppLogPath));
    // A written line returns 1 here; with the log off, AppendLog returns 0 and nothing is created.
    EXPECT_EQ(1, AppendLog(L"***** LOG START ******"));
    EXPECT_TRUE(Exists(Log()));
}

TEST_F(TrayLogTest, SwitchedOffNothingIsMade)
{
    Switch(0);
    InitTrayLog();
    EXPECT_FALSE(g_bAppLog);
    EXPECT_EQ(0, AppendLog(L"***** LOG START ******"));
    EXPECT_FALSE(Exists(AppData() + L"\\Torva"));
}

} // namespace
