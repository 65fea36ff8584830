#include "AgentTestDriver.h"
#include "QbTestDriver.h"

namespace {

// SetDriverValues replaces this template line whole. Its text must match the template exactly, or
// the rewrite is refused.
const char kQbApiVersionLine[] = "REGENTER=DRV,\"QBAPI_VERSION\",0x200,WINNT";

} // namespace

CAgentTestDriver::CAgentTestDriver(const std::wstring& variant, const DriverFixtureOptions& options)
    : m_fixture(new CDriverFixture(variant, options))
{
}

CAgentTestDriver::~CAgentTestDriver()
{
    // Runs however far Install got, so a failed install is cleaned up as well.
    m_fixture->Remove();
}

std::wstring CAgentTestDriver::Copy(const std::wstring& standIn, const std::wstring& suffix)
{
    const std::wstring path = m_fixture->AddProgramFile(suffix, standIn);
    if (path.empty())
        m_error = "cannot copy " + Narrow(standIn) + ": " + m_fixture->Error();
    return path;
}

bool CAgentTestDriver::Install()
{
    m_printer = m_fixture->InstallWithPrinter(L"P");
    if (m_printer.empty()) {
        m_error = m_fixture->Error();
        return false;
    }
    m_agentLibrary = Copy(L"SKSIM.DLL", L"A.DLL");
    m_agentLibraryWithoutCheck = Copy(L"SKSIMNOCHECK.DLL", L"N.DLL");
    m_serviceProgram = Copy(L"IKWSHARE.exe", L"S.EXE");
    // All three copies are tried even when one fails, so m_error holds the last failure.
    return !m_agentLibrary.empty() && !m_agentLibraryWithoutCheck.empty() && !m_serviceProgram.empty();
}

bool CAgentTestDriver::SetDriverValues(const std::string& lines, const std::string& qbapiVersion)
{
    std::string script = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
    const size_t version = script.find(kQbApiVersionLine);
    const size_t extra = script.find("@INSTALL_EXTRA@");
    // The extra-lines marker must come after the version line. The later one is replaced first, so
    // the version line's offset is still valid when it is replaced in turn.
    if (version == std::string::npos || extra == std::string::npos || extra < version) {
        m_error = "the install script template has changed";
        return false;
    }
    // 15 is the length of "@INSTALL_EXTRA@".
    script.replace(extra, 15, lines);
    // The minus one leaves out the array's terminating null. An empty qbapiVersion removes the
    // line, so no QBAPI_VERSION value is set.
    script.replace(version, sizeof(kQbApiVersionLine) - 1,
                   qbapiVersion.empty() ? std::string() : "REGENTER=DRV,\"QBAPI_VERSION\"," + qbapiVersion);
    if (!m_fixture->WriteInstallScript(script)) {
        m_error = m_fixture->Error();
        return false;
    }
    return true;
}

std::string CAgentTestDriver::AgentLines(bool withoutCheck) const
{
    return "REGENTER=DRV,\"SKeeperType\",1\r\nREGENTER=DRV,\"SKeeperControlDll\",\"" +
           Narrow(withoutCheck ? m_agentLibraryWithoutCheck : m_agentLibrary) + "\"";
}

std::string CAgentTestDriver::ServiceProgramLine() const
{
    // With no backslash, npos + 1 wraps to 0 and the whole path is kept as the name.
    const std::wstring name = m_serviceProgram.substr(m_serviceProgram.find_last_of(L'\\') + 1);
    return "REGENTER=DRV,\"IKWSRV_NAME\",\"" + Narrow(name) + "\"";
}

CScopedMachineKey::CScopedMachineKey(const std::wstring& path) : m_path(path)
{
    DeleteMachineKey(path);
    // On failure m_key is set back to null, so IsOpen reports false and every setter returns
    // false.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) !=
        ERROR_SUCCESS)
        m_key = nullptr;
}

CScopedMachineKey::~CScopedMachineKey()
{
    if (m_key)
        RegCloseKey(m_key);
    // Runs even when the create failed, so nothing is left at the path.
    DeleteMachineKey(m_path);
}

bool CScopedMachineKey::SetDword(const std::wstring& name, DWORD value) const
{
    return m_key && RegSetValueExW(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof(value)) == ERROR_SUCCESS;
}

bool CScopedMachineKey::SetString(const std::wstring& name, const std::wstring& value) const
{
    // The size is in bytes and includes the terminating null: for "ab" it is (2 + 1) * 2 = 6.
    return SetBytes(name, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool CScopedMachineKey::SetBytes(const std::wstring& name, const void* data, DWORD size) const
{
    return m_key &&
           RegSetValueExW(m_key, name.c_str(), 0, REG_SZ, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

void DeleteMachineKey(const std::wstring& path)
{
    // The results of both calls are ignored, so a key that does not exist is no error.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}
