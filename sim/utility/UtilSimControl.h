#pragma once
// What a test uses besides the stand-in's files (CSimControl) to drive the
// stand-in maintenance utility library: waiting for a held call to start (a
// "Hold" line with function=<name> in the log; the call's own line comes when
// it returns, after a scenario without its "hold" line released it).
#include "SimControl.h"
#include "UtilSimScenario.h"
#include <string>

class CUtilSimControl : public CSimControl
{
public:
    // files: the stand-in's scenario (CSimControl::ForThisProcess(kUtilSimFile, name)).
    explicit CUtilSimControl(const CSimControl& files) : CSimControl(files) {}

    // Waits up to milliseconds for a held call of the function to start;
    // true when one has.
    bool WaitForHold(const std::string& function, DWORD milliseconds) const;
};
