#pragma once
// A static control that shows a bitmap resource of its own drawing: one
// picture or frames stepped by a timer, opaque or with magenta
// (RGB(255, 0, 255)) as the transparent colour, with an overlay icon that
// may blink and a second blinking icon at its top left. Pictures and icons
// come from the object's module, else the bitmap library, else the resource
// library.
//
// The timer runs only while a tick changes what is on screen: while the
// control is shown and its frames hold more than one picture, its overlay
// blinks or it has a blink icon. It stops when the control is hidden and
// starts again at once when it is shown.
//
// Owners set the extent (m_nWidth x m_nHeight, the part of the bitmap copied
// to the control) and, when they like, the period, module and back brush,
// attach the control in OnAttach and call StopAnimation before the object
// goes (the destructor does not stop the timer).
#include "DibResource.h"
#include "IconPlacement.h"
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include <windows.h>
#include <memory>

class CAnimBitmap : public CObjectBase
{
public:
    // Id of the one timer (frames and blinking share it).
    static constexpr UINT_PTR kTimerId = 20;

    CAnimBitmap();
    // Gives the control its own procedure back when it still exists; the
    // frame list and the blink icon go with the object.
    ~CAnimBitmap() override;
    CAnimBitmap(const CAnimBitmap&) = delete;
    CAnimBitmap& operator=(const CAnimBitmap&) = delete;

    // Stores the control and the transparent flag and subclasses the control.
    void Attach(HWND control, BOOL transparent);
    // Shows bitmap id (the whole control is invalidated with erasing).
    void SetBitmap(int id);
    // Animates count bitmaps at the period, starting with the first; one id
    // only shows it. 0 for a null array, or (showing the last frame without
    // animation) when memory runs out; else 1.
    int SetFrames(unsigned int count, const int* ids);
    // Stops the timer (when it runs) and frees the frame list.
    void StopAnimation();
    // Copies the record (null: none). Without its blink flag the overlay is
    // shown at once when it has an icon (and the timer stops when no frames
    // animate); with it, the timer toggles it.
    void SetOverlay(const IconPlacement* overlay);
    // A new id shows that icon (loaded at the extent) blinking from its
    // visible phase; id 0 removes it. The same id again with restart set
    // starts the blinking over.
    void SetBlinkIcon(int id, BOOL restart);

    // One timer tick: toggles a blinking overlay, steps the frames and
    // toggles the blink icon, and invalidates when any of that happened.
    void OnTick();
    // WM_PAINT: the picture (nothing at all when its resource cannot be
    // found, read or laid out), the blink icon, the overlay icon.
    void OnPaint();

    // Draws the work bitmap's width x height onto dest at (0, 0), keeping
    // dest where mask is set. With MaskBlt when useMaskBlt and it succeeds,
    // else with plain blits through a copy of dest; both give the same
    // pixels. mask: monochrome, set where the work bitmap is magenta.
    static bool DrawMasked(HDC dest, HDC work, HBITMAP mask, int width, int height, bool useMaskBlt);

    HWND GetHwnd() const { return m_hWnd; }
    int GetBitmapId() const { return m_nBitmapId; }
    UINT_PTR GetTimer() const { return m_uTimer; }
    unsigned int GetFrameIndex() const { return m_nFrameIndex; }
    unsigned int GetFrameCount() const { return m_nFrameCount; }
    int IsOverlayVisible() const { return m_bOverlayVisible; }
    int GetBlinkPhase() const { return m_bBlinkPhase; }
    int GetBlinkIconId() const { return m_nBlinkIconId; }
    HICON GetBlinkIcon() const { return m_blinkIcon.Get(); }
    const IconPlacement& GetOverlay() const { return m_overlay; }

    int m_nWidth; // extent copied from the bitmap (set by the owner)
    int m_nHeight;
    HINSTANCE m_hModule;    // pictures' module (null: bitmap library, else resource library); not owned
    HBRUSH m_hBackBrush;    // back of transparent pictures (null: button face); not owned
    unsigned int m_nPeriod; // timer period in ms

private:
    static LRESULT CALLBACK AnimBitmapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Whether a tick changes the picture: frames of more than one picture, a
    // blinking overlay or a blink icon.
    bool Animates() const;
    // Starts the timer when the control is visible (its own style) and
    // animates; else none runs.
    void StartTimer();
    void KillRunningTimer();
    // The control is being shown or hidden: the timer starts or stops.
    void OnShowChanged(bool shown);
    void Invalidate();
    // The client area in the back brush, then the picture in source with its
    // magenta pixels left out.
    void DrawTransparent(HDC dc, HDC source);

    HWND m_hWnd; // the static, not owned
    int m_nBitmapId;
    const BITMAPINFO* m_pBitmapInfo; // the locked resource during a paint (not owned)
    std::unique_ptr<int[]> m_pFrames;
    unsigned int m_nFrameIndex;
    unsigned int m_nFrameCount;
    UINT_PTR m_uTimer; // kTimerId while it runs, else 0
    IconPlacement m_overlay;
    int m_bOverlayVisible;
    int m_nBlinkIconId;
    int m_bBlinkPhase;
    CIconHandle m_blinkIcon;
    int m_bTransparent;
    WNDPROC m_pfnPrevious;
};
