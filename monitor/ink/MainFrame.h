#pragma once
// Variant 1 of the ink-package pop-up (template 120): the package picture by
// the ink's colour code, print and close.
#include "MainFrameBase.h"

class CMainFrame : public CMainFrameBase
{
public:
    explicit CMainFrame(const PackagePopUpParams& params);
    ~CMainFrame() override;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAttach(HWND window) override;
    BOOL OnInitDialog() override;

    // The picture for the ink's colour code; false when the ink's key does
    // not open.
    bool SelectInkInfo();

private:
    CCtrlWnd m_print;
    CCtrlWnd m_close;
    CCtrlWnd m_noMore;
};
