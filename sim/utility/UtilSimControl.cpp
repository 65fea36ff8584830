#include "UtilSimControl.h"

CUtilSimControl::CUtilSimControl(const std::wstring& scenarioPath) : m_files(scenarioPath) {}

CUtilSimControl CUtilSimControl::ForThisProcess(const std::wstring& name)
{
    CUtilSimControl control(CQbSimControl::ProcessScenarioPath(name, L"utility.txt", IKW_UTILSIM_ENV));
    control.ClearLog();
    return control;
}

bool CUtilSimControl::SetScenario(const std::string& text) const
{
    return m_files.SetScenario(text);
}

bool CUtilSimControl::WaitForHold(const std::string& function, DWORD milliseconds) const
{
    const DWORD start = GetTickCount();
    for (;;) {
        for (const QbSimCall& call : Calls("Hold"))
            if (call.Arg("function") == function)
                return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(10);
    }
}
