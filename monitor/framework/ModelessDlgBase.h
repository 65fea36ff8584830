#pragma once
// A dialog created as a modeless window that runs a message loop of its own
// until the dialog ends: the status window, the print-job wait dialogs, the
// cartridge checks, the ink-order dialog and the version dialog.
//
// Nested loops (DialogRun.h): the loop leaves when its own dialog has ended,
// through EndModeless, or when it was ended from outside: a dialog around it
// on the thread ended, or the thread's quit came. It never takes a quit for
// its own end: a quit it takes off the queue ends every dialog of the thread
// and is posted again after the loop, for the loops outside it.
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
    // and dispatch. Returns the code of the dialog's end (EndModeless), or,
    // when it was ended from outside (EndedFromOutside), the code of that
    // end: the code of the dialog around it, or the quit's code. -1 without
    // a template id or resource module, when the dialog cannot be created,
    // or when reading the queue fails. A dialog started inside a dialog that
    // has ended already, or while the thread's quit is pending, is not
    // created (ended from outside at once, with that end's code).
    INT_PTR DoModal() override;
    // Non-zero: the message was handled and is neither given to the dialog
    // manager nor dispatched. The base handles nothing.
    virtual BOOL PreTranslateMessage(MSG* message);

    // The procedure handed to the system for modeless dialogs (centred
    // without activation).
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Ends the dialog with code (hidden at once, EndDialog; its loop leaves
    // at its next look) and every dialog running inside it. Derived end
    // operations call it after their own clean-up. Once the dialog has ended,
    // from outside too, a later end changes nothing but the window's
    // EndDialog.
    void EndModeless(int code);

private:
    // Puts the owner's enabled state of the start back.
    void RestoreOwner(bool enabled);
};
