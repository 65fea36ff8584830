/*
 * Variant 2 of the package pop-up adds the address button. It takes the picture and text from the
 * ink table, using the ink number of the colour.
 */
#include "MainFrame2.h"
#include "PackagePopUp.h"
#include "ResourceIds.h"
#include "TraceScope.h"

namespace ink {

CMainFrame2::CMainFrame2(const PackagePopUpParams& params) : CMainFrameBase(IDD_PACKAGE_POPUP2, true, params) {}

CMainFrame2::~CMainFrame2() = default;

void CMainFrame2::OnAttach(HWND window)
{
    // The base attaches Print, Close and the check box first.
    CMainFrameBase::OnAttach(window);
    m_open.Attach(GetDlgItem(window, IDC_PACKAGE_OPEN));
}

bool CMainFrame2::SelectInkInfo()
{
    CWideString color;
    if (!ReadInkColor(color))
        return false;
    // Overwritten by the table record on success; a failed table read ends the pop-up anyway.
    m_wBitmapId = IDB_PACKAGE_BK;
    PackageColor package;
    if (!LookupPackageColor(color, package)) {
        CTraceScope trace(L"CMainFrame2::SelectInkInfo");
        trace.Write(L"Color Type = unknown\n");
    }
    return SelectFromInkTable(package.inkNumber);
}

} // namespace ink
