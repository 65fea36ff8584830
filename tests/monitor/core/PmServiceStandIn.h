#pragma once
// A running stand-in print-manager service (sim/pmservice, pmservice.exe
// beside the test program), ended by the destructor. A silent one takes
// every call and answers none.
#include <windows.h>
#include <winspool.h>
#include <string>
#include <vector>

class CStandInService
{
public:
    explicit CStandInService(const std::wstring& serviceName, bool silent = false);
    ~CStandInService();
    CStandInService(const CStandInService&) = delete;
    CStandInService& operator=(const CStandInService&) = delete;

    bool Running() const { return m_running; }
    // The recorded calls, one per line.
    std::vector<std::string> Calls() const;
    void ClearCalls() const;

private:
    std::wstring m_log;
    HANDLE m_ready = nullptr;
    HANDLE m_stop = nullptr;
    HANDLE m_process = nullptr;
    bool m_running = false;
};

// What the replaced spooler calls of service-mode tests answer (Wine's
// spooler keeps no jobs and reads no data of a shared printer):
// GetJobW level 2 of a job: a JOB_INFO_2W with that data type in the
// caller's block, or the size it needs.
BOOL AnswerJobInfo2(DWORD jobId, LPCWSTR dataType, LPBYTE job, DWORD size, LPDWORD needed);
// OpenPrinterW that opens "\\<this computer>\<printer>" (the computer's
// name in any case) as the local printer.
BOOL WINAPI OpenSharedAsLocal(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults);
