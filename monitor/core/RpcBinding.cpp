/*
 * Builds and frees one RPC binding handle. Bind first frees any handle held, then composes a
 * string binding: a named pipe to a remote server, or local RPC otherwise. It turns that string
 * into the handle and frees the string. The local computer name, which decides local versus
 * remote, is read once per process under an init-once guard.
 */
#include "RpcBinding.h"
#include "WideString.h"

namespace {

WCHAR g_szComputerName[MAX_COMPUTERNAME_LENGTH + 1];
INIT_ONCE g_computerNameOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK ReadComputerName(PINIT_ONCE, PVOID, PVOID*)
{
    DWORD chars = ARRAYSIZE(g_szComputerName);
    // A failed read may leave anything in the buffer.
    if (!GetComputerNameW(g_szComputerName, &chars))
        g_szComputerName[0] = L'\0';
    g_szComputerName[ARRAYSIZE(g_szComputerName) - 1] = L'\0';
    // Returning TRUE marks the read done even when it failed, so it is never retried and the name
    // stays empty.
    return TRUE;
}

} // namespace

RpcBinding::~RpcBinding()
{
    Free();
}

LPCWSTR RpcBinding::LocalComputerName()
{
    InitOnceExecuteOnce(&g_computerNameOnce, ReadComputerName, nullptr, nullptr);
    return g_szComputerName;
}

BOOL RpcBinding::Bind(LPCWSTR server, LPCWSTR serviceName)
{
    // A handle that cannot be freed stays held, and no new binding replaces it.
    if (!Free())
        return FALSE;

    // A server given as "." or by this computer's own name is this computer.
    const bool remote = server && server[0] && server[0] != L'.' && wcscmp(server, LocalComputerName()) != 0;
    CWideString endpoint;
    if (remote)
        endpoint = CWideString(L"\\pipe\\") + (serviceName ? serviceName : L"");

    RPC_WSTR binding = nullptr;
    RPC_STATUS status = RpcStringBindingComposeW(
        nullptr, reinterpret_cast<RPC_WSTR>(const_cast<LPWSTR>(remote ? L"ncacn_np" : L"ncalrpc")),
        remote ? reinterpret_cast<RPC_WSTR>(const_cast<LPWSTR>(server)) : nullptr,
        remote ? reinterpret_cast<RPC_WSTR>(const_cast<LPWSTR>(static_cast<LPCWSTR>(endpoint))) : nullptr, nullptr,
        &binding);
    if (status == RPC_S_OK) {
        RPC_BINDING_HANDLE handle = nullptr;
        status = RpcBindingFromStringBindingW(binding, &handle);
        RpcStringFreeW(&binding);
        if (status == RPC_S_OK)
            m_hBinding = handle;
    }
    // The status of the failing step, or RPC_S_OK, becomes the last error on every path.
    SetLastError(status);
    return status == RPC_S_OK;
}

BOOL RpcBinding::Free()
{
    if (!m_hBinding)
        return TRUE;
    RPC_BINDING_HANDLE handle = m_hBinding;
    const RPC_STATUS status = RpcBindingFree(&handle);
    if (status != RPC_S_OK)
        return FALSE;
    m_hBinding = nullptr;
    return TRUE;
}
