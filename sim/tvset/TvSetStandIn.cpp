// Stand-in for the driver maker's driver-settings library: the twelve
// functions that the monitor library binds. Each call appends its name to the
// file that the environment variable IKW_TVSET_LOG names (when set), so tests
// see which functions were called; the answers are fixed.
#include "DriverSettingsFunctions.h"

namespace {

// A settings handle that no caller can mistake for a real one.
HANDLE const kSettings = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5E7));

void LogCall(const char* name)
{
    WCHAR path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"IKW_TVSET_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, name, lstrlenA(name), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" {

HANDLE WINAPI TVDM_OpenW(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR)
{
    LogCall("TVDM_OpenW");
    return kSettings;
}

int WINAPI TVDM_GetDriverInfo(HANDLE, void*, DWORD)
{
    LogCall("TVDM_GetDriverInfo");
    return 0;
}

int WINAPI TVDM_GetCommandLevel(HANDLE)
{
    LogCall("TVDM_GetCommandLevel");
    return 1;
}

int WINAPI TVDM_GetRange(HANDLE, DWORD, LONG*, LONG*)
{
    LogCall("TVDM_GetRange");
    return 0;
}

int WINAPI TVDM_GetData(HANDLE, DWORD, void*, DWORD)
{
    LogCall("TVDM_GetData");
    return 0;
}

int WINAPI TVDM_SetData(HANDLE, DWORD, const void*, DWORD)
{
    LogCall("TVDM_SetData");
    return 0;
}

HDC WINAPI TVDM_CreateDC(HANDLE)
{
    LogCall("TVDM_CreateDC");
    return nullptr;
}

HDC WINAPI TVDM_ResetDC(HANDLE, HDC)
{
    LogCall("TVDM_ResetDC");
    return nullptr;
}

BOOL WINAPI TVDM_DeleteDC(HANDLE, HDC)
{
    LogCall("TVDM_DeleteDC");
    return TRUE;
}

int WINAPI TVDM_GetDevMode(HANDLE, DEVMODEW*, DWORD)
{
    LogCall("TVDM_GetDevMode");
    return 0;
}

int WINAPI TVDM_UpdateDevMode(HANDLE, const DEVMODEW*)
{
    LogCall("TVDM_UpdateDevMode");
    return 0;
}

BOOL WINAPI TVDM_Close(HANDLE)
{
    LogCall("TVDM_Close");
    return TRUE;
}

} // extern "C"
