/*
 * Creates a per-process folder in the temporary folder and, while the object lives, swaps the
 * replaceable special-folder call for one that answers only the common application data folder,
 * with that path. The destructor restores the previous call and removes the folder; the removal
 * succeeds only when the folder is empty.
 */
#include "AppDataFolder.h"
#include "SystemCalls.h"
#include <shlobj.h>

namespace {

// The folder the replacement answers with (a plain function has no context).
std::wstring g_path;

BOOL WINAPI TestAppDataFolder(HWND, LPWSTR path, int folder, BOOL)
{
    if (folder != CSIDL_COMMON_APPDATA)
        return FALSE;
    lstrcpyW(path, g_path.c_str());
    return TRUE;
}

} // namespace

CAppDataFolder::CAppDataFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(m_path.c_str(), nullptr);
    g_path = m_path;
    m_pfnPrevious = SystemCalls().pfnGetSpecialFolderPathW;
    SystemCalls().pfnGetSpecialFolderPathW = TestAppDataFolder;
}

CAppDataFolder::~CAppDataFolder()
{
    SystemCalls().pfnGetSpecialFolderPathW = m_pfnPrevious;
    RemoveDirectoryW(m_path.c_str());
}
