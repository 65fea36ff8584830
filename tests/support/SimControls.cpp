/*
 * Gives each test process one control per simulation (printer, progress, utility, web link), each
 * built on first call through ForThisProcess from its file constant and the program's bare file
 * name. It also offers a helper that fails the test when a printer scenario cannot be started, and
 * a counter that hands out fresh printer names.
 */
#include "SimControls.h"
#include "GtSimScenario.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// The running program's file name without its extension.
std::wstring ProgramName()
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    // find_last_of gives npos when there is no backslash, and npos + 1 wraps to 0, so the whole
    // string is kept. Example: "C:\t\Foo.Test.exe" gives "Foo.Test.exe", and the next line cuts at
    // the first dot to give "Foo".
    name = name.substr(name.find_last_of(L'\\') + 1);
    return name.substr(0, name.find(L'.'));
}

} // namespace

CSimControl& PrinterSim()
{
    // A function-local static is built on the first call and shared by every later call in the
    // process.
    static CSimControl control = CSimControl::ForThisProcess(kQbSimFile, ProgramName());
    return control;
}

CPgSimControl& ProgressSim()
{
    static CPgSimControl control(CSimControl::ForThisProcess(kPgSimFile, ProgramName()));
    return control;
}

CUtilSimControl& UtilitySim()
{
    static CUtilSimControl control(CSimControl::ForThisProcess(kUtilSimFile, ProgramName()));
    return control;
}

CSimControl& WebLinkSim()
{
    static CSimControl control = CSimControl::ForThisProcess(kGtSimFile, ProgramName());
    return control;
}

void PrinterScenario(const std::string& text)
{
    ASSERT_TRUE(PrinterSim().StartScenario(text));
}

std::wstring NewPrinter()
{
    // Shared by all tests in the process, so the first call gives "Sim Printer 1", the next "Sim
    // Printer 2", and so on.
    static int count = 0;
    return L"Sim Printer " + std::to_wstring(++count);
}
