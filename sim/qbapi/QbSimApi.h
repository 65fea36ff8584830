#pragma once
// The communication library's functions bound by name, as the monitor binds
// them; for the tests and qbsimcall that drive the stand-in from outside.
#include "QbApiFunctions.h"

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
