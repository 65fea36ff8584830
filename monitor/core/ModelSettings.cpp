/*
 * Reads three integer keys of a model's data-file section, with defaults filling any that are
 * missing; construction records whether the system is NT-family.
 */
#include "ModelSettings.h"
#include "Utilities.h"

CModelSettings::CModelSettings() : IsNT(IsWindowsNT() ? 1 : 0) {}

void CModelSettings::ReadModelSettings(LPCWSTR section, LPCWSTR file)
{
    INKCOLORNUM = static_cast<int>(GetPrivateProfileIntW(section, L"INKCOLORNUM", 4, file));
    SetupUtility = static_cast<int>(GetPrivateProfileIntW(section, L"SetupUtility", 0, file));
    CommErrDisableTime = static_cast<int>(GetPrivateProfileIntW(section, L"CommErrDisableTime", 0, file));
}
