#pragma once
// Variant 2 of the ink-package pop-up (template 129): the package picture
// and text from the resource library's ink table, print, close and the
// ordering service's address for the package.
#include "MainFrameBase.h"

namespace ink {

class CMainFrame2 : public CMainFrameBase
{
public:
    explicit CMainFrame2(const PackagePopUpParams& params);
    ~CMainFrame2() override;

    // The base's buttons and the address button.
    void OnAttach(HWND window) override;

    // Picture and package text of the ink's record in the ink table; false
    // when the ink's key does not open or the table cannot be read.
    bool SelectInkInfo() override;

private:
    CCtrlWnd m_open;
};

} // namespace ink
