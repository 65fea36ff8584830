#pragma once
// Equipment of the status-agent and settings-dialog tests: a simulated
// driver whose folder holds the stand-in agent control library (and a build
// of it without CheckSKeeper) and the stand-in shared-printer service
// program, whose install script the test rewrites with its driver values;
// and machine-wide keys that a test makes and that go again at its end.
#include "DriverFixture.h"
#include <windows.h>
#include <memory>
#include <string>

class CAgentTestDriver
{
public:
    // variant: unique among the test programs (letters and digits).
    explicit CAgentTestDriver(const std::wstring& variant, const DriverFixtureOptions& options = {});
    ~CAgentTestDriver();
    CAgentTestDriver(const CAgentTestDriver&) = delete;
    CAgentTestDriver& operator=(const CAgentTestDriver&) = delete;

    // The driver, a printer, the stand-ins; false with Error().
    bool Install();

    // Rewrites the install script: the template's lines, with "QBAPI_VERSION"
    // set to qbapiVersion (a DWORD field such as "0x4"; empty: no such value)
    // and lines (REGENTER=DRV,... separated by "\r\n") added.
    bool SetDriverValues(const std::string& lines, const std::string& qbapiVersion = "");

    // Install-script lines that make the agent library usable:
    // "SKeeperType" 1 and "SKeeperControlDll" naming the library (full path).
    std::string AgentLines(bool withoutCheck = false) const;
    // The service program's name line ("IKWSRV_NAME").
    std::string ServiceProgramLine() const;

    const std::wstring& Printer() const { return m_printer; }
    std::wstring Driver() const { return m_fixture->DriverName(); }
    const std::wstring& AgentLibrary() const { return m_agentLibrary; }
    const std::wstring& AgentLibraryWithoutCheck() const { return m_agentLibraryWithoutCheck; }
    const std::wstring& ServiceProgram() const { return m_serviceProgram; }
    CDriverFixture& Fixture() { return *m_fixture; }
    const std::string& Error() const { return m_error; }

    // Copies a stand-in from beside the test program into the driver folder
    // as "IKWT<variant>" + suffix; its path, empty (with Error()) on failure.
    std::wstring Copy(const std::wstring& standIn, const std::wstring& suffix);

private:
    std::unique_ptr<CDriverFixture> m_fixture;
    std::wstring m_printer;
    std::wstring m_agentLibrary;
    std::wstring m_agentLibraryWithoutCheck;
    std::wstring m_serviceProgram;
    std::string m_error;
};

// A key under HKEY_LOCAL_MACHINE that the test makes afresh (whatever stood
// there goes first) and that is deleted with all it holds when the object
// goes. The keys of the communication library and its agent belong to the
// tests that share the resource lock "ikw_agent_keys".
class CScopedMachineKey
{
public:
    explicit CScopedMachineKey(const std::wstring& path);
    ~CScopedMachineKey();
    CScopedMachineKey(const CScopedMachineKey&) = delete;
    CScopedMachineKey& operator=(const CScopedMachineKey&) = delete;

    bool IsOpen() const { return m_key != nullptr; }
    bool SetDword(const std::wstring& name, DWORD value) const;
    bool SetString(const std::wstring& name, const std::wstring& value) const;
    // Raw REG_SZ bytes (no terminator added).
    bool SetBytes(const std::wstring& name, const void* data, DWORD size) const;

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
};

// Deletes the key under HKEY_LOCAL_MACHINE with all it holds (nothing when
// it does not exist).
void DeleteMachineKey(const std::wstring& path);
