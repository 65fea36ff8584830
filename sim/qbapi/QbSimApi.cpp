#include "QbSimApi.h"

namespace {

template <class T>
void Bind(HMODULE module, const char* name, T& function)
{
    // Converts through a plain function-pointer type to the member's own signature; a name the
    // module does not export leaves that member null, which Complete then reports.
    function = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

bool CQbSimApi::Load(LPCWSTR file)
{
    // Unloading first frees any earlier module and clears its pointers, so a second Load never
    // leaves pointers into a freed library.
    Unload();
    module = LoadLibraryW(file);
    // On failure every pointer is still null from Unload, and GetLastError still holds
    // LoadLibraryW's error for the caller.
    if (!module)
        return false;
    Bind(module, "QBInitialize", Initialize);
    Bind(module, "QBRelease", Release);
    Bind(module, "QBGetDeviceID", GetDeviceID);
    Bind(module, "QBGetAvailableChannel", GetAvailableChannel);
    Bind(module, "QBOpenChannel", OpenChannel);
    Bind(module, "QBCloseChannel", CloseChannel);
    Bind(module, "QBReceiveCancel", ReceiveCancel);
    Bind(module, "QBGetStatus", GetStatus);
    Bind(module, "QBReceive", Receive);
    Bind(module, "QBSend", Send);
    return true;
}

void CQbSimApi::Unload()
{
    if (module)
        FreeLibrary(module);
    module = nullptr;
    Initialize = Release = nullptr;
    GetDeviceID = GetAvailableChannel = nullptr;
    OpenChannel = nullptr;
    CloseChannel = ReceiveCancel = nullptr;
    GetStatus = nullptr;
    Receive = nullptr;
    Send = nullptr;
}

bool CQbSimApi::Complete() const
{
    return Initialize && Release && GetDeviceID && GetAvailableChannel && OpenChannel && CloseChannel &&
           ReceiveCancel && GetStatus && Receive && Send;
}
