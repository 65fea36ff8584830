#pragma once
// The printer-communication library's functions as it exports them (WINAPI,
// found by name), shared by the binding and the stand-in's drivers. Names are
// narrow texts in the system code page; kind 1 is a printer name, 0 a port
// name.
#include <windows.h>

typedef int(WINAPI* PFN_QBVOID)();
typedef int(WINAPI* PFN_QBQUERY)(int kind, LPCSTR name, BYTE* buffer, int* size);
typedef int(WINAPI* PFN_QBOPEN)(int kind, LPCSTR name, DWORD channel);
typedef int(WINAPI* PFN_QBHANDLE)(int handle);
typedef int(WINAPI* PFN_QBSTATUS)(int handle, BYTE* buffer, int* size);
typedef int(WINAPI* PFN_QBRECEIVE)(int handle, BYTE* buffer, int* size, int timeout);
typedef int(WINAPI* PFN_QBSEND)(int handle, const BYTE* bytes, int length);

// The twelve functions of the binding, in binding order; null when not bound.
struct QbApiFunctions
{
    PFN_QBVOID pfnInitialize = nullptr;
    PFN_QBVOID pfnRelease = nullptr;
    PFN_QBQUERY pfnGetDeviceID = nullptr;
    PFN_QBQUERY pfnGetAvailableChannel = nullptr;
    PFN_QBOPEN pfnOpenChannel = nullptr;
    PFN_QBHANDLE pfnCloseChannel = nullptr;
    FARPROC pfnSetOption = nullptr; // never called; must exist
    FARPROC pfnGetOption = nullptr; // never called; must exist
    PFN_QBHANDLE pfnReceiveCancel = nullptr;
    PFN_QBSTATUS pfnGetStatus = nullptr;
    PFN_QBRECEIVE pfnReceive = nullptr;
    PFN_QBSEND pfnSend = nullptr;
};
