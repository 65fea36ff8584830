#pragma once
// The stand-ins of a test program: one control per stand-in (sim/), made on
// first use in a fresh folder "C:\ikwsim\<program>-<process id>" and named in
// the stand-in's variable for this process and the processes it starts, so
// that test programs running side by side never share a scenario. Each
// starts with an empty log.
#include "PgSimControl.h"
#include "SimControl.h"
#include "UtilSimControl.h"
#include <string>

// The simulated printer behind the stand-in communication library.
CSimControl& PrinterSim();
// The stand-in progress library.
CPgSimControl& ProgressSim();
// The stand-in maintenance utility library.
CUtilSimControl& UtilitySim();
// The stand-in web-link module.
CSimControl& WebLinkSim();

// Starts a case on the simulated printer (PrinterSim().StartScenario); a
// scenario that cannot be written fails the test.
void PrinterScenario(const std::string& text);

// A printer name that this process has not used before ("Sim Printer <n>"):
// the communication binding keeps the device ID of each name it has read, so
// a case that must read it afresh takes a new name.
std::wstring NewPrinter();
