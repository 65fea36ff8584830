#include "MainFrame2.h"
#include "PackagePopUp.h"
#include "ResourceIds.h"
#include "TraceScope.h"

CMainFrame2::CMainFrame2(const PackagePopUpParams& params) : CMainFrameBase(IDD_PACKAGE_POPUP2, params) {}

CMainFrame2::~CMainFrame2() = default;

INT_PTR CMainFrame2::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleMessage(window, message, wParam, lParam, true);
}

void CMainFrame2::OnAttach(HWND window)
{
    m_print.Attach(GetDlgItem(window, IDC_PACKAGE_PRINT));
    m_close.Attach(GetDlgItem(window, IDC_PACKAGE_CLOSE));
    m_noMore.Attach(GetDlgItem(window, IDC_PACKAGE_NO_MORE));
    m_open.Attach(GetDlgItem(window, IDC_PACKAGE_OPEN));
}

bool CMainFrame2::SelectInkInfo()
{
    CWideString color;
    if (!ReadInkColor(color))
        return false;
    m_wBitmapId = IDB_PACKAGE_BK;
    PackageColor package;
    if (!LookupPackageColor(color, package)) {
        CTraceScope trace(L"CMainFrame2::SelectInkInfo");
        trace.Write(L"Color Type = unknown\n");
    }
    return SelectFromInkTable(package.inkNumber);
}

BOOL CMainFrame2::OnInitDialog()
{
    CTraceScope trace(L"CMainFrame2::OnInitDialog");
    trace.Write(L"CMainFrame2::OnInitDialog() : start\n");
    return ShowPopUp(SelectInkInfo(), true, m_print.GetHwnd());
}
