/*
 * Installs a wrapper's window procedure on a control and puts the old one back, with the wrapper
 * object kept in the control's user data. AttachWrapper moves a wrapper between controls: it
 * unhooks the old control first, then subclasses the new one.
 */
#include "ControlSubclass.h"

WNDPROC SubclassControl(HWND control, void* object, WNDPROC procedure, WNDPROC previous)
{
    if (!control)
        return nullptr;
    // Subclassing again would make the returned previous procedure the wrapper's own, and a call
    // to it would call itself; so the stored previous is kept.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)) == procedure)
        return previous;
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

void UnsubclassControl(HWND control, WNDPROC procedure, WNDPROC previous)
{
    if (!control || !previous || !IsWindow(control))
        return;
    // Restoring under another procedure installed later would cut that one off, so the control is
    // left as it is.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)) != procedure)
        return;
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    SetWindowLongPtrW(control, GWLP_USERDATA, 0);
}

void AttachWrapper(HWND& current, WNDPROC& previous, HWND control, void* object, WNDPROC procedure)
{
    if (current && current != control) {
        UnsubclassControl(current, procedure, previous);
        previous = nullptr;
    }
    current = control;
    previous = SubclassControl(control, object, procedure, previous);
}
