#pragma once
// The control library: two window classes, "TVInkMeterLIB" (InkMeter.h) and
// "TVTrackBarLIB" (TrackBar.h), that dialog templates of the driver's
// resource libraries place. Both are written against the narrow window
// functions, keep each window's state in a zero-filled, locked movable
// global-memory block whose pointer sits in the first pointer-sized slot of
// the window's extra bytes, and paint into a memory bitmap that is copied to
// the window in one step, transparently over the parent: pixels of the key
// colour RGB(0, 128, 128) show what the parent painted.
//
// Registration is counted per module: every RegisterControlClasses of a
// module needs its UnregisterControlClasses, and only the last one removes
// the classes. The system refuses to remove a class while windows of it
// exist: an owner calls UnregisterControlClasses after its dialog is gone,
// and before it frees the module. A removal that could not be done then
// (windows still there) is done by the next call of either function for any
// module once those windows are gone, and, at the latest, when the library
// that holds the window procedures is unloaded.
#include <windows.h>

extern const char kInkMeterClassName[]; // "TVInkMeterLIB"
extern const char kTrackBarClassName[]; // "TVTrackBarLIB"

// Extra window bytes of both classes; the state pointer is the first slot.
constexpr int kControlExtraBytes = 40;
// Background and transparency key of both controls' memory bitmaps.
constexpr COLORREF kControlKeyColor = RGB(0, 128, 128);

// Registers both classes (CS_HREDRAW | CS_VREDRAW, 40 extra bytes, arrow
// cursor, no background brush, no menu; ANSI) in module, the module whose
// dialog templates hold the controls, or counts one more registration when
// they are registered there already. 1 on success; 0, counting nothing, when
// module is null or a class cannot be registered.
int RegisterControlClasses(HINSTANCE module);
// Takes back one registration of module; the last one unregisters both
// classes (or leaves that to a later call while windows of them exist).
// Nothing for a module that holds no registration.
void UnregisterControlClasses(HINSTANCE module);
// Registrations of module still counted (0 when none).
int ControlClassRegistrations(HINSTANCE module);
// Told by the library's attach handler when the process ends: the removal at
// unload then calls nothing (other libraries may be gone).
void SetControlLibraryProcessEnding(bool ending);

// Helpers of the two window procedures.

// Allocates a zero-filled movable block of size bytes, locks it and stores
// the pointer in the window's first extra slot. Null when there is no memory.
void* CreateControlState(HWND window, SIZE_T size);
// The pointer stored by CreateControlState (null before it or after
// DestroyControlState).
void* ControlState(HWND window);
// Unlocks and frees the block and clears the slot.
void DestroyControlState(HWND window);

// Invalidates, with erasing, the parent's rectangle under the control, so
// that the parent paints its background there first and the control then
// paints over it; without a parent the control itself.
void InvalidateParentArea(HWND window, const RECT* part = nullptr);

// Copies width x height of source to (0, 0) of dest, except the pixels of
// the key colour, which keep what dest shows.
void CopyKeyed(HDC dest, HDC source, int width, int height);
