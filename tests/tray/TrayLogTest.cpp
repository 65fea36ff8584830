// The tray program's simple log switch: switched on, the log makes its
// folder when it is missing; switched off, it writes nothing and makes
// nothing. The common application data folder is a folder of the test's own.
#include "SystemCalls.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>

namespace {

std::wstring g_appData;

BOOL WINAPI TestAppData(HWND, LPWSTR path, int folder, BOOL)
{
    if (folder != CSIDL_COMMON_APPDATA)
        return FALSE;
    lstrcpyW(path, g_appData.c_str());
    return TRUE;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class TrayLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WCHAR temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        g_appData = std::wstring(temp) + L"ikwtraylog" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(g_appData.c_str(), nullptr);
        SystemCalls().pfnGetSpecialFolderPathW = TestAppData;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Torva\\IKW3", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &m_key, nullptr));
        m_hadSwitch = RegQueryValueExW(m_key, L"T_SIC", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_switch),
                                       &m_size) == ERROR_SUCCESS;
    }
    void TearDown() override
    {
        if (m_hadSwitch)
            RegSetValueExW(m_key, L"T_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_switch), sizeof(m_switch));
        else
            RegDeleteValueW(m_key, L"T_SIC");
        RegCloseKey(m_key);
        g_bAppLog = false;
        SetAppLogPath(L"");
        RestoreSystemCalls();
        DeleteFileW(Log().c_str());
        RemoveDirectoryW((g_appData + L"\\Torva\\IKW3").c_str());
        RemoveDirectoryW((g_appData + L"\\Torva").c_str());
        RemoveDirectoryW(g_appData.c_str());
    }
    void Switch(DWORD value) const
    {
        RegSetValueExW(m_key, L"T_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    static std::wstring Log() { return g_appData + L"\\Torva\\IKW3\\IKWICON.LOG"; }

    HKEY m_key = nullptr;
    bool m_hadSwitch = false;
    DWORD m_switch = 0;
    DWORD m_size = sizeof(DWORD);
};

TEST_F(TrayLogTest, SwitchedOnTheLogMakesItsFolder)
{
    ASSERT_FALSE(Exists(g_appData + L"\\Torva"));
    Switch(1);
    InitTrayLog();
    EXPECT_TRUE(g_bAppLog);
    EXPECT_EQ(Log(), std::wstring(g_szAppLogPath));
    EXPECT_EQ(1, AppendLog(L"***** LOG START ******"));
    EXPECT_TRUE(Exists(Log()));
}

TEST_F(TrayLogTest, SwitchedOffNothingIsMade)
{
    Switch(0);
    InitTrayLog();
    EXPECT_FALSE(g_bAppLog);
    EXPECT_EQ(0, AppendLog(L"***** LOG START ******"));
    EXPECT_FALSE(Exists(g_appData + L"\\Torva"));
}

} // namespace
