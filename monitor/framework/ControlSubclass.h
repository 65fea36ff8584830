#pragma once
// How the control wrappers attach: the wrapper object in the control's
// GWLP_USERDATA, the control's previous window procedure kept by the wrapper
// and the wrapper's procedure installed. A control carries at most one
// wrapper, and its owner does not use its user data.
#include <windows.h>

// Subclasses control for object; returns the previous procedure, which the
// wrapper passes unhandled messages to. When procedure is installed already
// (the wrapper attached again), previous is returned unchanged. Null when
// control is null or the procedure cannot be replaced.
WNDPROC SubclassControl(HWND control, void* object, WNDPROC procedure, WNDPROC previous);

// Moves a wrapper to control: the control it held before (current) gets its
// own procedure back, then control is subclassed; current and previous are
// the wrapper's fields. A null control leaves the wrapper without one.
void AttachWrapper(HWND& current, WNDPROC& previous, HWND control, void* object, WNDPROC procedure);

// Undoes SubclassControl while the control exists and still runs procedure:
// the previous procedure is put back and the user data cleared, so that no
// message reaches a wrapper that is gone.
void UnsubclassControl(HWND control, WNDPROC procedure, WNDPROC previous);

// The wrapper object of a subclassed control (null when none).
template <class T>
T* ControlObject(HWND control)
{
    return reinterpret_cast<T*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}
