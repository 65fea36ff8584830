#pragma once
// The status window's copy of the progress meter's job record.
#include "ObjectBase.h"
#include "ProgressMeter.h"

class CProgressInfo : public CObjectBase
{
public:
    CProgressInfo();

    // Keeps a copy and enables it.
    void SetProgressData(const PMJobInfo& info);
    // 1 with the copy when it is enabled and either shows progress (dwParam
    // not 0) or force is 1; else 0 with a zeroed record.
    int GetProgressData(PMJobInfo* info, int force);
    // Zeroes the copy and disables it.
    void Disable();
    bool IsEnabled() const { return m_bEnable; }

private:
    PMJobInfo m_info;
    bool m_bEnable = false;
};
