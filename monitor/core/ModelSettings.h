#pragma once
// Per-model settings of the status window and the repeat rule of the status
// poll. One global instance for the whole process.
#include "ObjectBase.h"
#include <windows.h>

class CModelSettings : public CObjectBase
{
public:
    CModelSettings();

    // Reads the model's section of the model data file; keys that are
    // missing take their defaults.
    void ReadModelSettings(LPCWSTR section, LPCWSTR file);

    int LastRealStatusNo = -1; // real status number of the last status PrGetStatus reported
    int INKCOLORNUM = 4;       // number of inks
    int SetupUtility = 0;      // the setup utility replaces the ink-replacement utility
    int CommErrDisableTime = 0;
    int IsNT; // 1 on an NT-family system
};

extern CModelSettings g_ModelSettings;
