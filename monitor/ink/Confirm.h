#pragma once
// The ink-package pop-up's print confirmation (template 121): its caption
// and texts come from the resource library.
#include "CtrlWnd.h"
#include "DialogBase.h"

class CConfirm : public CDialogBase
{
public:
    CConfirm();
    ~CConfirm() override;

    // IDOK for the print button (31151); IDCANCEL for the cancel button
    // (31152), the close box, a missing text or a dialog that could not be
    // shown. Traces "nRet = %d\n".
    INT_PTR DoModal() override;
    void OnAttach(HWND window) override;

protected:
    BOOL OnInitDialog() override;
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;

    CCtrlWnd m_print;
    CCtrlWnd m_cancel;
    CCtrlWnd m_text;
};
