#pragma once
// A binding to the print-manager service of the computer that shares a
// printer: over the named pipe "\pipe\<service name>" of that computer, or
// local procedure call when the printer is shared by this computer (the
// endpoint then comes from the endpoint mapper).
#include <windows.h>
#include <rpc.h>

class RpcBinding
{
public:
    RpcBinding() = default;
    // Frees the binding.
    virtual ~RpcBinding();
    RpcBinding(const RpcBinding&) = delete;
    RpcBinding& operator=(const RpcBinding&) = delete;

    // Binds to the service named serviceName on server (null or empty: this
    // computer), freeing a binding held before. The handle is this object's
    // alone: the load procedure is called through it, so clients of several
    // services in one process never reach each other's. TRUE on success; the
    // status of the remote procedure call run-time is left as the thread's
    // last error either way.
    BOOL Bind(LPCWSTR server, LPCWSTR serviceName);
    // Frees the binding (TRUE also when none was held); the handle is cleared
    // on success and kept on failure.
    BOOL Free();

    // The binding handle (owned), null when none.
    RPC_BINDING_HANDLE Handle() const { return m_hBinding; }

    // This computer's name as GetComputerNameW gave it, read once per
    // process; empty when it could not be read.
    static LPCWSTR LocalComputerName();

private:
    // This class is the binding's owner: Free answers the run-time's result
    // and keeps the handle when freeing fails, which an owner type cannot.
    RPC_BINDING_HANDLE m_hBinding = nullptr;
};
