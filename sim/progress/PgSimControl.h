#pragma once
// What a test uses besides the stand-in's files (CSimControl) to look into
// the stand-in progress library: its sets of job information, and what they
// left in the state file.
#include "PgSimScenario.h"
#include "SimControl.h"
#include <string>
#include <vector>

class CPgSimControl : public CSimControl
{
public:
    // files: the stand-in's scenario (CSimControl::ForThisProcess(kPgSimFile, name)).
    explicit CPgSimControl(const CSimControl& files) : CSimControl(files) {}

    // Calls of TVMA_SetJobInfo for one information id, in call order.
    std::vector<QbSimCall> Sets(DWORD info) const;
    // What sets left for an interface job: the wait flags settled (203), the
    // last command (201) or delete reason (202); 0 when none.
    DWORD StateOf(DWORD info, DWORD job) const;
};
