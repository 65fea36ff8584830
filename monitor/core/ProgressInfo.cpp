/*
 * Keeps one copy of a progress meter job record with an enable flag: SetProgressData copies and
 * enables, Disable zeroes and disables, and GetProgressData hands the copy out only while it is
 * enabled and either shows progress or is forced.
 */
#include "ProgressInfo.h"
#include "TraceScope.h"

CProgressInfo::CProgressInfo()
{
    ZeroMemory(&m_info, sizeof(m_info));
}

void CProgressInfo::SetProgressData(const PMJobInfo& info)
{
    m_info = info;
    m_bEnable = true;
}

int CProgressInfo::GetProgressData(PMJobInfo* info, int force)
{
    CTraceScope trace(L"CProgressInfo::GetProgressData");
    if (!info)
        return 0;
    if (m_bEnable && (m_info.dwParam != 0 || force == 1)) {
        *info = m_info;
        trace.Write(L"JobInfo Enable: Progressmeter %s\n", m_info.dwParam ? L"Enable" : L"Disable");
        return 1;
    }
    trace.Write(L"JobInfo Disable\n");
    ZeroMemory(info, sizeof(*info));
    return 0;
}

void CProgressInfo::Disable()
{
    ZeroMemory(&m_info, sizeof(m_info));
    m_bEnable = false;
}
