#pragma once
// The driver-settings library's functions as this package binds them (by
// name, in this order). The library is the driver maker's; only TVDM_DeleteDC
// and TVDM_Close are ever called here, when the binding is released.
#include <windows.h>

typedef HANDLE(WINAPI* PFN_TVDM_OpenW)(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId);
typedef int(WINAPI* PFN_TVDM_GetDriverInfo)(HANDLE settings, void* info, DWORD size);
typedef int(WINAPI* PFN_TVDM_GetCommandLevel)(HANDLE settings);
typedef int(WINAPI* PFN_TVDM_GetRange)(HANDLE settings, DWORD item, LONG* minimum, LONG* maximum);
typedef int(WINAPI* PFN_TVDM_GetData)(HANDLE settings, DWORD item, void* data, DWORD size);
typedef int(WINAPI* PFN_TVDM_SetData)(HANDLE settings, DWORD item, const void* data, DWORD size);
typedef HDC(WINAPI* PFN_TVDM_CreateDC)(HANDLE settings);
typedef HDC(WINAPI* PFN_TVDM_ResetDC)(HANDLE settings, HDC dc);
typedef BOOL(WINAPI* PFN_TVDM_DeleteDC)(HANDLE settings, HDC dc);
typedef int(WINAPI* PFN_TVDM_GetDevMode)(HANDLE settings, DEVMODEW* devMode, DWORD size);
typedef int(WINAPI* PFN_TVDM_UpdateDevMode)(HANDLE settings, const DEVMODEW* devMode);
typedef BOOL(WINAPI* PFN_TVDM_Close)(HANDLE settings);

struct DriverSettingsFunctions
{
    PFN_TVDM_OpenW pfnOpenW;
    PFN_TVDM_GetDriverInfo pfnGetDriverInfo;
    PFN_TVDM_GetCommandLevel pfnGetCommandLevel;
    PFN_TVDM_GetRange pfnGetRange;
    PFN_TVDM_GetData pfnGetData;
    PFN_TVDM_SetData pfnSetData;
    PFN_TVDM_CreateDC pfnCreateDC;
    PFN_TVDM_ResetDC pfnResetDC;
    PFN_TVDM_DeleteDC pfnDeleteDC;
    PFN_TVDM_GetDevMode pfnGetDevMode;
    PFN_TVDM_UpdateDevMode pfnUpdateDevMode;
    PFN_TVDM_Close pfnClose;
};
