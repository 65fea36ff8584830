/*
 * Runs pmservice.exe as a separate process for one test and supplies two replacement spooler
 * answers. The constructor names a log file and two named events after this process id and a
 * counter, passes them all on the command line, then waits for the ready event. The destructor
 * sets the stop event and waits for the process to end. Calls reads the log that the process
 * writes, one line per entry.
 */
#include "PmServiceStandIn.h"
#include "DriverFixture.h"
#include "TestProcess.h"
#include <cstring>
#include <cwchar>
#include <fstream>

namespace {

LONG g_services = 0;

} // namespace

CStandInService::CStandInService(const std::wstring& serviceName, bool silent)
{
    const std::wstring id =
        std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(InterlockedIncrement(&g_services));
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_log = std::wstring(temp) + L"pmservice_" + id + L".log";
    DeleteFileW(m_log.c_str());
    const std::wstring readyName = L"PmServiceStandInReady_" + id;
    const std::wstring stopName = L"PmServiceStandInStop_" + id;
    m_ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    m_stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
    std::wstring command = L"\"" + CDriverFixture::ProgramDir() + L"\\pmservice.exe\" " + serviceName + L" \"" + m_log +
                           L"\" " + readyName + L" " + stopName + L" " + std::to_wstring(GetCurrentProcessId()) +
                           (silent ? L" silent" : L"");
    m_process = StartTestProcess(nullptr, command);
    if (!m_process)
        return;
    HANDLE waits[2] = {m_ready, m_process};
    // The ready event is index 0 of the waits, so Running is true only if it is set within 30
    // seconds. If the process exits first, or the wait times out, Running stays false.
    m_running = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

CStandInService::~CStandInService()
{
    if (m_process) {
        SetEvent(m_stop);
        if (WaitForSingleObject(m_process, 30000) != WAIT_OBJECT_0)
            TerminateProcess(m_process, 1);
        CloseHandle(m_process);
    }
    CloseHandle(m_ready);
    CloseHandle(m_stop);
    DeleteFileW(m_log.c_str());
}

std::vector<std::string> CStandInService::Calls() const
{
    std::vector<std::string> lines;
    // If no log exists yet, or ClearCalls removed it, the stream fails and the result is empty.
    std::ifstream file(m_log.c_str());
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

void CStandInService::ClearCalls() const
{
    DeleteFileW(m_log.c_str());
}

BOOL AnswerJobInfo2(DWORD jobId, LPCWSTR dataType, LPBYTE job, DWORD size, LPDWORD needed)
{
    // The type text is placed right after the structure. So "RAW" needs sizeof(JOB_INFO_2W) plus 8
    // bytes, which is four wide characters with the terminator.
    const DWORD typeBytes = static_cast<DWORD>((wcslen(dataType) + 1) * sizeof(WCHAR));
    *needed = sizeof(JOB_INFO_2W) + typeBytes;
    if (!job || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memset(job, 0, *needed);
    JOB_INFO_2W* info = reinterpret_cast<JOB_INFO_2W*>(job);
    info->JobId = jobId;
    info->pDatatype = reinterpret_cast<LPWSTR>(job + sizeof(JOB_INFO_2W));
    memcpy(info->pDatatype, dataType, typeBytes);
    return TRUE;
}

BOOL WINAPI OpenSharedAsLocal(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = L"";
    DWORD chars = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(computer, &chars);
    const std::wstring prefix = L"\\\\" + std::wstring(computer) + L"\\";
    // The "\\\\<computer>\\" prefix is dropped whatever its case. If the computer name cannot be
    // read, computer stays empty and the name passes unchanged.
    if (name && computer[0] && _wcsnicmp(name, prefix.c_str(), prefix.size()) == 0)
        name += prefix.size();
    return OpenPrinterW(name, handle, defaults);
}
