#pragma once
// A running stand-in print-manager service (sim/pmservice, pmservice.exe
// beside the test program), ended by the destructor. A silent one takes
// every call and answers none.
#include <windows.h>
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
