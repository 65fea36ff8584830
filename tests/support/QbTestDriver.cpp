#include "QbTestDriver.h"
#include "BaseInfo.h"
#include <fstream>
#include <sstream>

namespace {

DriverFixtureOptions OptionsFor(const std::wstring& variant, QbLibraryPlacement placement)
{
    DriverFixtureOptions options;
    if (placement == QbLibraryPlacement::NamedByValue)
        options.installExtra = "REGENTER=DRV,\"QBAPI32\",\"IKWT" + Narrow(variant) + "Q.DLL\"";
    return options;
}

} // namespace

CQbTestDriver::CQbTestDriver(const std::wstring& variant, QbLibraryPlacement placement, const std::wstring& standIn)
    : m_placement(placement), m_standIn(standIn), m_fixture(new CDriverFixture(variant, OptionsFor(variant, placement)))
{
}

CQbTestDriver::~CQbTestDriver()
{
    // m_copiedDefault is set only by a successful DefaultName copy. So only a file this object
    // wrote is deleted, and that happens before the fixture is removed.
    if (!m_copiedDefault.empty())
        DeleteFileW(m_copiedDefault.c_str());
    m_fixture->Remove();
}

bool CQbTestDriver::Install()
{
    m_printer = m_fixture->InstallWithPrinter(L"P");
    if (m_printer.empty()) {
        m_error = m_fixture->Error();
        return false;
    }
    const std::wstring source = CDriverFixture::ProgramDir() + L"\\" + m_standIn;
    if (m_placement == QbLibraryPlacement::NamedByValue) {
        // An empty path from AddProgramFile means the copy failed. The fixture's error is added to
        // the message.
        m_libraryPath = m_fixture->AddProgramFile(L"Q.DLL", m_standIn);
        if (m_libraryPath.empty()) {
            m_error = "cannot copy " + Narrow(source) + ": " + m_fixture->Error();
            return false;
        }
    } else if (m_placement == QbLibraryPlacement::DefaultName) {
        m_libraryPath = m_fixture->DriverDir() + L"\\QBAPI.DLL";
        // FALSE lets the copy overwrite a QBAPI.DLL already in the folder.
        if (!CopyFileW(source.c_str(), m_libraryPath.c_str(), FALSE)) {
            m_error = "cannot copy " + Narrow(source) + " to " + Narrow(m_libraryPath);
            return false;
        }
        m_copiedDefault = m_libraryPath;
    }
    return true;
}

void CQbTestDriver::UseForBinding() const
{
    // The printer name is borrowed from m_printer, so it stays valid only while this object lives.
    g_BaseInfo.PrinterName = m_printer.c_str();
    g_BaseInfo.DriverName = m_fixture->DriverName().c_str();
    g_BaseInfo.PortName = L"FILE:";
    g_BaseInfo.ModelID = m_fixture->ModelId().c_str();
}

bool CQbTestDriver::LibraryLoaded() const
{
    // GetModuleHandleW with the full path tells whether this copy is loaded in the process,
    // without adding a reference. Absent leaves the path empty, which gives false.
    return !m_libraryPath.empty() && GetModuleHandleW(m_libraryPath.c_str()) != nullptr;
}
