#pragma once
// The communication library's functions bound by name, as the monitor binds
// them; for the tests and qbsimcall that drive the stand-in from outside.
#include <windows.h>

typedef int(WINAPI* PFN_QBVOID)();
typedef int(WINAPI* PFN_QBQUERY)(int kind, LPCSTR name, BYTE* buffer, int* size);
typedef int(WINAPI* PFN_QBOPEN)(int kind, LPCSTR name, DWORD channel);
typedef int(WINAPI* PFN_QBHANDLE)(int handle);
typedef int(WINAPI* PFN_QBSTATUS)(int handle, BYTE* buffer, int* size);
typedef int(WINAPI* PFN_QBRECEIVE)(int handle, BYTE* buffer, int* size, int timeout);
typedef int(WINAPI* PFN_QBSEND)(int handle, const BYTE* bytes, int length);

class CQbSimApi
{
public:
    CQbSimApi() = default;
    ~CQbSimApi() { Unload(); }
    CQbSimApi(const CQbSimApi&) = delete;
    CQbSimApi& operator=(const CQbSimApi&) = delete;

    // Loads the file and looks up every function; false when the file does
    // not load (missing functions stay null).
    bool Load(LPCWSTR file);
    void Unload();
    // Every function that the binding needs was found.
    bool Complete() const;

    HMODULE module = nullptr;
    PFN_QBVOID Initialize = nullptr;
    PFN_QBVOID Release = nullptr;
    PFN_QBQUERY GetDeviceID = nullptr;
    PFN_QBQUERY GetAvailableChannel = nullptr;
    PFN_QBOPEN OpenChannel = nullptr;
    PFN_QBHANDLE CloseChannel = nullptr;
    PFN_QBHANDLE ReceiveCancel = nullptr;
    PFN_QBSTATUS GetStatus = nullptr;
    PFN_QBRECEIVE Receive = nullptr;
    PFN_QBSEND Send = nullptr;
};
