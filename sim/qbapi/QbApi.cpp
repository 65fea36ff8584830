// The stand-in communication library's exports: thin WINAPI entry points,
// found by name, over the simulated printer of this process.
#include "QbSimPrinter.h"

#ifndef IKW_QBSIM_INIT_RESULT
#define IKW_QBSIM_INIT_RESULT 0
#endif

namespace {

// Built when the library loads: a function-local static's guard would leave
// the thread run-time's slot and handles behind at every load and free.
CQbSimPrinter g_printer(IKW_QBSIM_INIT_RESULT);

CQbSimPrinter& Printer()
{
    return g_printer;
}

} // namespace

extern "C" {

int WINAPI QBInitialize(void)
{
    return Printer().Initialize();
}

int WINAPI QBRelease(void)
{
    return Printer().Release();
}

int WINAPI QBGetDeviceID(int kind, LPCSTR name, BYTE* buffer, int* size)
{
    return Printer().GetDeviceID(kind, name, buffer, size);
}

int WINAPI QBGetAvailableChannel(int kind, LPCSTR name, BYTE* buffer, int* size)
{
    return Printer().GetAvailableChannel(kind, name, buffer, size);
}

int WINAPI QBOpenChannel(int kind, LPCSTR name, DWORD channel)
{
    return Printer().OpenChannel(kind, name, channel);
}

int WINAPI QBCloseChannel(int handle)
{
    return Printer().CloseChannel(handle);
}

int WINAPI QBGetStatus(int handle, BYTE* buffer, int* size)
{
    return Printer().GetStatus(handle, buffer, size);
}

int WINAPI QBReceive(int handle, BYTE* buffer, int* size, int timeout)
{
    return Printer().Receive(handle, buffer, size, timeout);
}

int WINAPI QBSend(int handle, const BYTE* bytes, int length)
{
    return Printer().Send(handle, bytes, length);
}

int WINAPI QBReceiveCancel(int handle)
{
    return Printer().ReceiveCancel(handle);
}

// Never called by the package; only their presence counts.
int WINAPI QBSetOption(void)
{
    return Printer().SetOption();
}

int WINAPI QBGetOption(void)
{
    return Printer().GetOption();
}

int WINAPI QBGetEnvInfo(void)
{
    return Printer().GetEnvInfo();
}

} // extern "C"
