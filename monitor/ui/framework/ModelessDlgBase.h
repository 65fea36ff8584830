#pragma once
// A dialog created as a modeless window that runs a message loop of its own
// until the dialog ends: the status window, the print-job wait dialogs, the
// cartridge checks, the ink-order dialog and the version dialog.
//
// Nested-loop rule (every loop of the system keeps it): a loop that receives
// a WM_QUIT it does not own posts it again, with the same code, after its own
// end, so that the loop outside it ends too. A modeless dialog owns the quit
// that its own end posted: it must end through EndModeless, which records
// that, calls EndDialog and posts the quit. A quit that arrives while the
// dialog has not ended (an outer dialog ended, the program is closing) ends
// this loop as well, destroys the dialog and is posted again; DoModal then
// returns that quit's code.
//
// The owner window is disabled while the dialog runs when it was enabled,
// and enabled again when the loop ends or the dialog cannot be created; an
// owner that was already disabled is disabled again after the loop (EndDialog
// enables the owner whatever its state). The loop serves every window of the
// thread (other windows keep working).
#include "DialogBase.h"

class CModelessDlgBase : public CDialogBase
{
public:
    explicit CModelessDlgBase(int templateId = 0);
    ~CModelessDlgBase() override;

    // Creates the dialog (CreateDialogParamW) and runs the loop: for each
    // message PreTranslateMessage, then IsDialogMessageW, then translation
    // and dispatch. Returns the code of the quit that ended the loop, or -1
    // without a template id or resource module, when the dialog cannot be
    // created, or when reading the queue fails.
    INT_PTR DoModal() override;
    // Non-zero: the message was handled and is neither given to the dialog
    // manager nor dispatched. The base handles nothing.
    virtual BOOL PreTranslateMessage(MSG* message);

    // The procedure handed to the system for modeless dialogs (centred
    // without activation).
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Ends the dialog with code: EndDialog, then PostQuitMessage with the
    // same code, which this dialog's loop owns. Derived end operations call
    // it after their own clean-up.
    void EndModeless(int code);

private:
    // Puts the owner's enabled state of the start back.
    void RestoreOwner(bool enabled);

    bool m_bEndPosted; // EndModeless ran during this DoModal
};
