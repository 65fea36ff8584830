/*
 * Variant 1 of the package pop-up: it picks the bitmap from the ink's colour code and leaves the
 * rest to CMainFrameBase.
 */
#include "MainFrame.h"
#include "PackagePopUp.h"
#include "ResourceIds.h"
#include "TraceScope.h"

namespace ink {

CMainFrame::CMainFrame(const PackagePopUpParams& params) : CMainFrameBase(IDD_PACKAGE_POPUP, false, params) {}

CMainFrame::~CMainFrame() = default;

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

} // namespace ink
