/*
 * ForThisProcess builds a controller over this process's weblink.txt scenario and clears its call
 * log first.
 */
#include "GtSimControl.h"

CGtSimControl::CGtSimControl(const std::wstring& scenarioPath) : m_files(scenarioPath) {}

CGtSimControl CGtSimControl::ForThisProcess(const std::wstring& name)
{
    CGtSimControl control(CQbSimControl::ProcessScenarioPath(name, L"weblink.txt", IKW_GTSIM_ENV));
    control.ClearLog();
    return control;
}
