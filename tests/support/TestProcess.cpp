/*
 * Starts a helper program in a process of its own and collects its exit code, ending the process
 * by force when it outlives the wait so that a test never hangs on it.
 */
#include "TestProcess.h"

HANDLE StartTestProcess(const wchar_t* program, std::wstring commandLine, DWORD* pid)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may change the command-line buffer, so it gets the writable copy the function
    // holds by value.
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    // Only the process handle goes back to the caller, so the thread handle is closed at once.
    CloseHandle(process.hThread);
    if (pid)
        *pid = process.dwProcessId;
    return process.hProcess;
}

DWORD EndTestProcess(HANDLE process, DWORD milliseconds)
{
    if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(process, kTestProcessEnded);
        WaitForSingleObject(process, 5000);
    }
    DWORD code = kTestProcessEnded;
    GetExitCodeProcess(process, &code);
    return code;
}
