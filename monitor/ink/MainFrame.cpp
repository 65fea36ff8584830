#include "MainFrame.h"
#include "PackagePopUp.h"
#include "ResourceIds.h"
#include "TraceScope.h"

CMainFrame::CMainFrame(const PackagePopUpParams& params) : CMainFrameBase(IDD_PACKAGE_POPUP, params) {}

CMainFrame::~CMainFrame() = default;

INT_PTR CMainFrame::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleMessage(window, message, wParam, lParam, false);
}

void CMainFrame::OnAttach(HWND window)
{
    m_print.Attach(GetDlgItem(window, IDC_PACKAGE_PRINT));
    m_close.Attach(GetDlgItem(window, IDC_PACKAGE_CLOSE));
    m_noMore.Attach(GetDlgItem(window, IDC_PACKAGE_NO_MORE));
}

bool CMainFrame::SelectInkInfo()
{
    CTraceScope trace(L"CMainFrame::SelectInkInfo");
    CWideString color;
    if (!ReadInkColor(color))
        return false;
    PackageColor package;
    if (!LookupPackageColor(color, package))
        trace.Write(L"Color Type = unknown\n");
    m_wBitmapId = package.bitmapId;
    return true;
}

BOOL CMainFrame::OnInitDialog()
{
    CTraceScope trace(L"CMainFrame::OnInitDialog");
    trace.Write(L"CMainFrame::OnInitDialog() : start\n");
    return ShowPopUp(SelectInkInfo(), false, m_print.GetHwnd());
}
