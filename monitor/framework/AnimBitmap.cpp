/*
 * Draws a bitmap resource into a subclassed static control and animates it with one window timer.
 * Attach puts AnimBitmapProc in front of the control's own procedure. The setters change state and
 * invalidate, OnTick advances frames and toggles blink phases on each WM_TIMER, and OnPaint
 * redraws everything from that state. The timer is started and killed only through StartTimer,
 * OnShowChanged and KillRunningTimer, so m_uTimer holds the running timer's id or 0. Show and hide
 * notifications, seen after the previous procedure has run, stop or restart it, and transparent
 * pictures are drawn through a magenta mask and DrawMasked.
 */
#include "AnimBitmap.h"
#include "ControlSubclass.h"
#include "DefaultModules.h"
#include "GdiScope.h"
#include <new>

namespace {

// Pixels of exactly this colour are left out of transparent pictures; DrawTransparent turns them
// into the mask.
const COLORREF kKeyColor = RGB(255, 0, 255);
// MaskBlt: the destination where the mask is set, the source elsewhere.
const DWORD kKeepDestination = 0x00AA0029;
// Destination AND NOT source.
const DWORD kClearMasked = 0x00220326;

} // namespace

// The period defaults to 500 ms; the extent stays 0 x 0 until the owner sets it, and a zero extent
// blits nothing.
CAnimBitmap::CAnimBitmap()
    : m_nWidth(0), m_nHeight(0), m_hModule(nullptr), m_hBackBrush(nullptr), m_nPeriod(500), m_hWnd(nullptr),
      m_nBitmapId(0), m_pBitmapInfo(nullptr), m_nFrameIndex(0), m_nFrameCount(0), m_uTimer(0), m_overlay(),
      m_bOverlayVisible(0), m_nBlinkIconId(0), m_bBlinkPhase(0), m_bTransparent(0), m_pfnPrevious(nullptr)
{
}

CAnimBitmap::~CAnimBitmap()
{
    UnsubclassControl(m_hWnd, AnimBitmapProc, m_pfnPrevious);
}

void CAnimBitmap::Attach(HWND control, BOOL transparent)
{
    m_bTransparent = transparent ? 1 : 0;
    // AnimBitmapProc forwards every message to m_pfnPrevious once the control is subclassed here.
    AttachWrapper(m_hWnd, m_pfnPrevious, control, this, AnimBitmapProc);
}

void CAnimBitmap::Invalidate()
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CAnimBitmap::Animates() const
{
    if (m_overlay.nIconId && m_overlay.bBlink)
        return true;
    if (m_nBlinkIconId)
        return true;
    // Frames that are all one picture step to nothing new.
    for (unsigned int i = 1; m_pFrames && i < m_nFrameCount; ++i)
        if (m_pFrames[i] != m_pFrames[0])
            return true;
    return false;
}

void CAnimBitmap::StartTimer()
{
    const bool shown = m_hWnd && (GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_VISIBLE);
    // SetTimer with the same id on the same window replaces a running timer, so repeated calls
    // never leave two; it yields kTimerId on success and 0 on failure.
    m_uTimer = shown && Animates() ? SetTimer(m_hWnd, kTimerId, m_nPeriod, nullptr) : 0;
}

void CAnimBitmap::OnShowChanged(bool shown)
{
    // Hiding keeps the frame index and phases, so showing again resumes where the animation
    // stopped.
    if (!shown)
        KillRunningTimer();
    else if (!m_uTimer && Animates())
        m_uTimer = SetTimer(m_hWnd, kTimerId, m_nPeriod, nullptr);
}

void CAnimBitmap::KillRunningTimer()
{
    if (m_uTimer) {
        KillTimer(m_hWnd, m_uTimer);
        m_uTimer = 0;
    }
}

void CAnimBitmap::SetBitmap(int id)
{
    m_nBitmapId = id;
    Invalidate();
}

int CAnimBitmap::SetFrames(unsigned int count, const int* ids)
{
    // No frames at all is no list to show.
    if (!ids || count == 0)
        return 0;
    // The old list goes first so that a single-id or failed call leaves no stale animation
    // running.
    KillRunningTimer();
    m_pFrames.reset();
    m_nFrameCount = 0;
    m_nFrameIndex = 0;
    // One id has nothing to step: no list is kept and no timer starts.
    if (count == 1) {
        if (ids[0] != m_nBitmapId)
            SetBitmap(ids[0]);
        return 1;
    }
    m_pFrames.reset(new (std::nothrow) int[count]);
    if (!m_pFrames) {
        // Out of memory: the last requested frame is shown still and 0 tells the caller.
        if (ids[count - 1] != m_nBitmapId)
            SetBitmap(ids[count - 1]);
        return 0;
    }
    for (unsigned int i = 0; i < count; ++i)
        m_pFrames[i] = ids[i];
    m_nFrameCount = count;
    if (ids[0] != m_nBitmapId)
        SetBitmap(ids[0]);
    // Starts only when the control is visible and the frames differ; otherwise OnShowChanged
    // starts it when the control is shown.
    StartTimer();
    return 1;
}

void CAnimBitmap::StopAnimation()
{
    KillRunningTimer();
    m_pFrames.reset();
    m_nFrameCount = 0;
    m_nFrameIndex = 0;
}

void CAnimBitmap::SetOverlay(const IconPlacement* overlay)
{
    // A null pointer resets the record to IconPlacement()'s defaults.
    m_overlay = overlay ? *overlay : IconPlacement();
    if (!m_overlay.bBlink) {
        if (!m_pFrames)
            KillRunningTimer();
        m_bOverlayVisible = m_overlay.nIconId != 0;
        Invalidate();
    } else if (!m_uTimer) {
        StartTimer();
    }
}

void CAnimBitmap::SetBlinkIcon(int id, BOOL restart)
{
    if (id != m_nBlinkIconId) {
        // A new icon always begins in the visible phase 1, which OnPaint tests before drawing it.
        m_bBlinkPhase = 1;
        m_nBlinkIconId = id;
        KillRunningTimer();
        if (id)
            StartTimer();
        m_blinkIcon.Reset();
        if (id)
            m_blinkIcon.Reset(static_cast<HICON>(LoadImageW(PictureModule(m_hModule), MAKEINTRESOURCEW(id & 0xFFFF),
                                                            IMAGE_ICON, m_nWidth, m_nHeight, LR_DEFAULTCOLOR)));
        Invalidate();
    } else if (restart) {
        KillRunningTimer();
        if (id) {
            StartTimer();
            // Restarting resets the phase to visible, so the next tick hides the icon.
            m_bBlinkPhase = 1;
        }
    }
}

void CAnimBitmap::OnTick()
{
    bool changed = false;
    if (m_overlay.nIconId && m_overlay.bBlink) {
        m_bOverlayVisible = !m_bOverlayVisible;
        changed = true;
    }
    if (m_pFrames) {
        // Wraps after the last frame: with 3 frames the index goes 0, 1, 2, 0. m_pFrames is set
        // only when count is at least 2, so m_nFrameCount - 1 cannot underflow here.
        m_nFrameIndex = m_nFrameIndex < m_nFrameCount - 1 ? m_nFrameIndex + 1 : 0;
        m_nBitmapId = m_pFrames[m_nFrameIndex];
        changed = true;
    }
    if (m_nBlinkIconId) {
        m_bBlinkPhase = !m_bBlinkPhase;
        changed = true;
    }
    if (changed)
        Invalidate();
}

void CAnimBitmap::OnPaint()
{
    const HMODULE module = PictureModule(m_hModule);
    // The resource is looked up again on every paint; nothing is cached between paints.
    HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(m_nBitmapId & 0xFFFF), RT_BITMAP) : nullptr;
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DibLayout layout;
    // Without a picture the paint is left to the control's own procedure.
    if (!data || !ReadDibLayout(data, SizeofResource(module, found), layout))
        return;
    CScopedPaint paint(m_hWnd);
    HDC dc = paint.Get();
    if (!dc)
        return;
    // Points into the locked resource only while this paint runs and is cleared once the picture
    // is drawn.
    m_pBitmapInfo = layout.pInfo;

    std::vector<BYTE> paletteBlock;
    CGdiObject<HPALETTE> palette;
    // A palette is built only when NeedsPalette judges it necessary from the device's colour depth
    // (bits per pixel times planes) and raster caps.
    if (NeedsPalette(layout, GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), GetDeviceCaps(dc, RASTERCAPS)) &&
        BuildDibPalette(layout, paletteBlock))
        palette.Reset(CreatePalette(reinterpret_cast<const LOGPALETTE*>(paletteBlock.data())));
    {
        // The picture's palette, when it needs one, while the picture is drawn.
        CScopedPalette selectPalette(dc, palette.Get(), FALSE);
        if (palette)
            RealizePalette(dc);

        // The control takes the bitmap's size.
        RECT client = {};
        RECT window = {};
        // Resizes the window so that its client area matches the bitmap. A window 104 wide with a
        // client 100 wide and a bitmap 48 wide becomes 104 - 100 + 48 = 52.
        if (GetClientRect(m_hWnd, &client) && GetWindowRect(m_hWnd, &window) &&
            (client.right != layout.nWidth || client.bottom != layout.nHeight))
            SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left - client.right + layout.nWidth,
                         window.bottom - window.top - client.bottom + layout.nHeight, SWP_NOMOVE | SWP_NOZORDER);

        CGdiObject<> bitmap(
            CreateDIBitmap(dc, &layout.pInfo->bmiHeader, CBM_INIT, layout.pBits, layout.pInfo, DIB_RGB_COLORS));
        if (bitmap.Get()) {
            CScopedMemoryDC source(dc);
            CScopedSelect select(source.Get(), bitmap.Get());
            // Copies only the owner's extent from the bitmap's top left, whatever the bitmap's own
            // size.
            if (!m_bTransparent)
                BitBlt(dc, 0, 0, m_nWidth, m_nHeight, source.Get(), 0, 0, SRCCOPY);
            else
                DrawTransparent(dc, source.Get());
        }
    }
    m_pBitmapInfo = nullptr;

    // The blink icon and the overlay are drawn over the picture after its palette is deselected.
    if (m_bBlinkPhase == 1 && m_blinkIcon)
        DrawIconEx(dc, 0, 0, m_blinkIcon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
    if (m_bOverlayVisible)
        DrawIconResource(dc, module, m_overlay.nIconId, m_overlay.x, m_overlay.y, m_overlay.cx, m_overlay.cy);
}

void CAnimBitmap::DrawTransparent(HDC dc, HDC source)
{
    RECT client = {};
    GetClientRect(m_hWnd, &client);
    // The whole client area is filled first, so parts outside the extent also show the back brush.
    FillRect(dc, &client, m_hBackBrush ? m_hBackBrush : GetSysColorBrush(COLOR_BTNFACE));

    CScopedMemoryDC work(dc);
    CGdiObject<> workBitmap(CreateCompatibleBitmap(dc, m_nWidth, m_nHeight));
    CGdiObject<> mask(CreateBitmap(m_nWidth, m_nHeight, 1, 1, nullptr));
    if (!work.Get() || !workBitmap.Get() || !mask.Get())
        return;
    CScopedSelect selectWork(work.Get(), workBitmap.Get());
    {
        CGdiObject<> key(CreateSolidBrush(kKeyColor));
        const RECT all = {0, 0, m_nWidth, m_nHeight};
        FillRect(work.Get(), &all, static_cast<HBRUSH>(key.Get()));
    }
    BitBlt(work.Get(), 0, 0, m_nWidth, m_nHeight, source, 0, 0, SRCCOPY);
    {
        // Set where the picture is magenta.
        CScopedMemoryDC maskDc(dc);
        CScopedSelect selectMask(maskDc.Get(), mask.Get());
        // In a colour-to-monochrome blit, pixels equal to the source DC's background colour become
        // 1 and all others 0, so the mask is set exactly on the magenta pixels.
        SetBkColor(work.Get(), kKeyColor);
        BitBlt(maskDc.Get(), 0, 0, m_nWidth, m_nHeight, work.Get(), 0, 0, SRCCOPY);
    }
    DrawMasked(dc, work.Get(), static_cast<HBITMAP>(mask.Get()), m_nWidth, m_nHeight, true);
}

bool CAnimBitmap::DrawMasked(HDC dest, HDC work, HBITMAP mask, int width, int height, bool useMaskBlt)
{
    // MAKEROP4 applies its first raster op where mask bits are 1 and its second where they are 0.
    if (useMaskBlt && MaskBlt(dest, 0, 0, width, height, work, 0, 0, mask, 0, 0, MAKEROP4(kKeepDestination, SRCCOPY)))
        return true;

    CScopedMemoryDC copy(dest);
    CGdiObject<> copyBitmap(CreateCompatibleBitmap(dest, width, height));
    CScopedMemoryDC maskDc(dest);
    if (!copy.Get() || !copyBitmap.Get() || !maskDc.Get())
        return false;
    CScopedSelect selectCopy(copy.Get(), copyBitmap.Get());
    CScopedSelect selectMask(maskDc.Get(), mask);
    // Fallback: dest AND mask keeps dest only on magenta pixels (black elsewhere), and work AND
    // NOT mask keeps the picture only off them (black on them). SRCPAINT then ORs the two before a
    // single copy to dest.
    BitBlt(copy.Get(), 0, 0, width, height, dest, 0, 0, SRCCOPY);
    // Monochrome into colour: set bits become the background colour (white),
    // clear bits the text colour (black).
    SetTextColor(copy.Get(), RGB(0, 0, 0));
    SetBkColor(copy.Get(), RGB(255, 255, 255));
    BitBlt(copy.Get(), 0, 0, width, height, maskDc.Get(), 0, 0, SRCAND);
    SetTextColor(work, RGB(0, 0, 0));
    SetBkColor(work, RGB(255, 255, 255));
    BitBlt(work, 0, 0, width, height, maskDc.Get(), 0, 0, kClearMasked);
    BitBlt(copy.Get(), 0, 0, width, height, work, 0, 0, SRCPAINT);
    return BitBlt(dest, 0, 0, width, height, copy.Get(), 0, 0, SRCCOPY) != FALSE;
}

LRESULT CALLBACK CAnimBitmap::AnimBitmapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CAnimBitmap* picture = ControlObject<CAnimBitmap>(window);
    if (!picture)
        return DefWindowProcW(window, message, wParam, lParam);
    // Painting and ticking come first, and the previous procedure then gets every message as well.
    // Ticks from other timers, or any tick arriving after KillRunningTimer zeroed m_uTimer, are
    // ignored.
    if (message == WM_PAINT)
        picture->OnPaint();
    else if (message == WM_TIMER && picture->m_uTimer && wParam == picture->m_uTimer)
        picture->OnTick();
    const LRESULT result = CallWindowProcW(picture->m_pfnPrevious, window, message, wParam, lParam);
    // Shown or hidden: the timer runs only while its ticks can be seen. A
    // control of a hidden window gets only WM_SHOWWINDOW (its style just
    // changes), one of a visible window WM_WINDOWPOSCHANGED as well.
    if (message == WM_SHOWWINDOW && lParam == 0) {
        // lParam 0 means an explicit ShowWindow call, not a status change such as the parent being
        // minimized or restored.
        picture->OnShowChanged(wParam != 0);
    } else if (message == WM_WINDOWPOSCHANGED) {
        // Moves and resizes that carry neither a show nor a hide flag leave the timer alone.
        const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
        if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
            picture->OnShowChanged((flags & SWP_SHOWWINDOW) != 0);
    }
    return result;
}
