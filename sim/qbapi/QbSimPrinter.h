#pragma once
// The simulated printer behind the stand-in communication library: each call
// re-reads the scenario, answers from it, keeps the shared counters in the
// state file and appends one line to the call log. Channel handles, pending
// command replies and the initialisation count belong to the process, as
// they would with the real library.
#include "QbSimScenario.h"
#include "QbSimStore.h"
#include <functional>
#include <map>
#include <memory>

class CQbSimPrinter
{
public:
    // initializeResult: what QBInitialize answers; any value but 0 leaves the
    // library uninitialised (builds that must fail their initialisation).
    explicit CQbSimPrinter(int initializeResult = 0);

    int Initialize();
    int Release();
    int GetDeviceID(int kind, const char* name, BYTE* buffer, int* size);
    int GetAvailableChannel(int kind, const char* name, BYTE* buffer, int* size);
    int OpenChannel(int kind, const char* name, DWORD channel);
    int CloseChannel(int handle);
    int GetStatus(int handle, BYTE* buffer, int* size);
    int Receive(int handle, BYTE* buffer, int* size, int timeout);
    int Send(int handle, const BYTE* bytes, int length);
    int ReceiveCancel(int handle);
    int SetOption();
    int GetOption();
    int GetEnvInfo();

private:
    struct OpenChannelState
    {
        DWORD channel = 0;
        bool pending = false; // a reply to the last sent command waits
        std::string reply;
        DWORD readyTick = 0;        // when the pending reply is there (GetTickCount)
        bool cancelled = false;     // QBReceiveCancel since the last send
        std::shared_ptr<void> wake; // event: set by QBReceiveCancel and QBCloseChannel
    };
    struct CallContext
    {
        const CQbSimScenario* scenario;
        std::map<std::string, int>* state;
        std::string details; // appended to the log line after the result
    };
    typedef std::function<int(CallContext&)> Body;

    // The common frame of every call: delay, raise, return, initialisation
    // check, then the body; the log line is written in every case.
    int Run(const char* function, int stage, const std::string& args, int* size, bool needsInit, const Body& body);
    OpenChannelState* FindHandle(int handle);
    // Before a QBReceive: waits (without the lock) until the pending reply
    // of the handle is there, the time-out passes or the receive is cancelled.
    void WaitForReply(int handle, int timeout);
    bool NameAccepted(const CQbSimScenario& scenario, int kind, const char* name) const;

    int m_initializeResult;
    int m_initCount = 0;
    int m_nextHandle = 1;
    std::map<int, OpenChannelState> m_handles;
};
