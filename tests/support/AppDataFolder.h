#pragma once
// A folder of the test's own standing in for the common application data
// folder (the special-folder call of the replaceable calls) while the object
// lives; made empty, removed again when empty. One at a time per process.
#include <windows.h>
#include <string>

class CAppDataFolder
{
public:
    // name: unique among the test programs running at the same time.
    explicit CAppDataFolder(const std::wstring& name);
    ~CAppDataFolder();
    CAppDataFolder(const CAppDataFolder&) = delete;
    CAppDataFolder& operator=(const CAppDataFolder&) = delete;

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    BOOL(WINAPI* m_pfnPrevious)(HWND, LPWSTR, int, BOOL) = nullptr;
};
