#pragma once
// A counted user of the process's communication-library binding: the first
// user loads and initialises the library, the last one releases it. Holds
// copies of the library's functions for the channel-level calls.
#include "QbApiBase.h"

class CQbApi
{
public:
    CQbApi();
    // A user that loads the library of this printer and driver when no
    // other user holds it (else the one loaded stays in use).
    CQbApi(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId);
    virtual ~CQbApi();
    CQbApi(const CQbApi&) = delete;
    CQbApi& operator=(const CQbApi&) = delete;

    // True when the binding is enabled for this user.
    bool IsEnabled() const { return m_pBase && m_pBase->IsEnabled(); }

    // The device ID of the named printer or port (empty when none), also kept
    // in DeviceID(); *result (optional) as CQbApiBase::QBGetDeviceID.
    CWideString GetDeviceID(int kind, LPCWSTR name, int* result = nullptr);
    const CWideString& DeviceID() const { return m_strDeviceId; }

    // Through the binding, under the guard: the library's result, -15 without
    // a binding (or function), -1 when it is not enabled, -99 when the call
    // raised.
    int QBCloseChannel(int handle);
    int QBGetStatus(int handle, BYTE* buffer, int* size);

protected:
    CQbApiBase* m_pBase; // the process's binding, not owned
    CWideString m_strDeviceId;

    // Copies of the binding's functions, valid while this user lives; all
    // null when the binding is not enabled. Calls through them run unguarded.
    QbApiFunctions m_functions;

private:
    void AddUser(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId);
    // Under the binding's load lock.
    void CopyFunctions();
};
