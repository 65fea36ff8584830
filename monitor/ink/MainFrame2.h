#pragma once
// Variant 2 of the ink-package pop-up (template 129): the package picture
// and text from the resource library's ink table, print, close and the
// ordering service's address for the package.
#include "MainFrameBase.h"

class CMainFrame2 : public CMainFrameBase
{
public:
    explicit CMainFrame2(const PackagePopUpParams& params);
    ~CMainFrame2() override;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAttach(HWND window) override;
    BOOL OnInitDialog() override;

    // Picture and package text of the ink's record in the ink table; false
    // when the ink's key does not open or the table cannot be read.
    bool SelectInkInfo();

private:
    CCtrlWnd m_print;
    CCtrlWnd m_close;
    CCtrlWnd m_noMore;
    CCtrlWnd m_open;
};
