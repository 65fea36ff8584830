/*
 * Draws the remaining-ink gauge in a child window of its own class that covers a hidden
 * placeholder control of a dialog. Attach registers the class, creates the window, computes the
 * geometry and makes the gauge the process's current one. SetLevel recomputes the geometry and
 * invalidates the window. The shared window procedure paints only for the current gauge, and the
 * geometry is written and read under the gauge's critical section.
 */
#include "SectorGraph.h"
#include "GdiScope.h"
#include <cmath>

const wchar_t CSectorGraph::kClassName[] = L"IKWRemainInkViewClass";

namespace {

// The gauge that paints; set by Attach, cleared when a gauge window is made
// and when the current gauge goes.
CSectorGraph* g_pCurrentGauge = nullptr;

const double kPi = 3.14159265358979323846;
// Radius of the knob in pixels.
constexpr int kKnobRadius = 7;
// Width of the needle in pixels.
constexpr int kNeedleWidth = 4;

} // namespace

CRemainInkWnd::CRemainInkWnd() = default;

CRemainInkWnd::~CRemainInkWnd() = default;

BOOL CRemainInkWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id)
{
    // Resetting the handle replaces any window made before; the id goes in as the child's menu
    // handle, and m_hModule must already be set because the class is looked up in that instance.
    m_window.Reset(CreateWindowExW(0, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                   m_hModule, nullptr));
    if (!m_window)
        return FALSE;
    m_hParent = parent;
    m_nId = id;
    return TRUE;
}

BOOL CRemainInkWnd::RegisterClass()
{
    return FALSE;
}

void CRemainInkWnd::OnDefault() {}

CSectorGraph::CSectorGraph()
{
    m_lock.Init();
}

CSectorGraph::~CSectorGraph()
{
    // Cleared first so the window procedure stops painting through this object before its lock and
    // window go.
    if (g_pCurrentGauge == this)
        g_pCurrentGauge = nullptr;
    m_lock.Delete();
    // The window before its class: a class with windows is not removed.
    m_window.Reset();
    if (m_bRegistered)
        UnregisterClassW(kClassName, m_hModule);
}

BOOL CSectorGraph::RegisterClass()
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    // A class already present in the module is used as it is, and m_bRegistered stays false, so
    // the destructor leaves that class registered.
    if (GetClassInfoExW(m_hModule, kClassName, &existing))
        return TRUE;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = m_hModule;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass))
        return FALSE;
    m_bRegistered = true;
    return TRUE;
}

BOOL CSectorGraph::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id)
{
    return CRemainInkWnd::Create(className, windowName, style, rect, parent, id);
}

bool CSectorGraph::Attach(HWND dialog, int controlId, HINSTANCE module)
{
    HWND placeholder = dialog ? GetDlgItem(dialog, controlId) : nullptr;
    if (!placeholder)
        return false;
    RECT client = {};
    // The placeholder's client size gives the gauge's size; its window rectangle, mapped from the
    // screen to the dialog's client coordinates, gives the position.
    GetClientRect(placeholder, &client);
    ShowWindow(placeholder, SW_HIDE);
    m_hModule = module;
    // Over the placeholder, in the dialog's client coordinates.
    RECT place = {};
    GetWindowRect(placeholder, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    const RECT rect = {place.left, place.top, place.left + client.right, place.top + client.bottom};
    if (!RegisterClass() ||
        !Create(kClassName, L"CSectorGraph", WS_CHILD, rect, dialog, static_cast<UINT>(controlId))) {
        m_rcClient = RECT();
        m_rcWindow = RECT();
        m_hParent = nullptr;
        m_nId = 0;
        return false;
    }
    GetClientRect(m_window.Get(), &m_rcClient);
    GetWindowRect(m_window.Get(), &m_rcWindow);
    // Computed from the new window's own client rectangle at the level already set.
    UpdateGeometry();
    // Set only after creation because WM_CREATE clears the current gauge; until here no gauge
    // window draws.
    g_pCurrentGauge = this;
    ShowWindow(m_window.Get(), SW_SHOW);
    return true;
}

void CSectorGraph::SetLevel(int level)
{
    m_nLevel = level;
    UpdateGeometry();
}

double CSectorGraph::LevelAngle(int level)
{
    // The ends are fixed: 100 gives 180 and 0 gives -180, and level 1 gives -175.5 where the
    // formula would give -176.4. Otherwise 50 gives 0, straight up, and 75 gives 90. Levels
    // outside 0 to 100 are not clamped.
    if (level == 100)
        return 180.0;
    if (level == 0)
        return -180.0;
    if (level == 1)
        return -175.5;
    return 3.6 * level - 180.0;
}

POINT CSectorGraph::PointAt(POINT centre, double angle, double rx, double ry)
{
    // The angle is halved on the way to radians, so -180 to 180 sweeps a half turn: 180 gives sin
    // 1 and cos 0, the point centre.x + rx on the centre's row, and 0 gives the top, centre.y -
    // ry.
    const double radians = angle * kPi / 360.0;
    POINT point;
    point.x = static_cast<LONG>(std::lround(centre.x + std::sin(radians) * rx));
    point.y = static_cast<LONG>(std::lround(centre.y - std::cos(radians) * ry));
    return point;
}

SectorGeometry CSectorGraph::ComputeGeometry(const RECT& client, int level)
{
    SectorGeometry geometry = {};
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    geometry.centre.x = (client.left + client.right) / 2;
    // For a 200 x 80 client at the origin: centre (100, 70), radii 70 and 64, and box 30, 6, 171,
    // 135. The needle's radii are 85 percent in integer pixels, 59 and 54, so level 50 puts its
    // tip at (100, 16).
    geometry.centre.y = client.bottom - height / 8;
    geometry.radiusX = width * 35 / 100;
    geometry.radiusY = height * 80 / 100;
    geometry.box.left = geometry.centre.x - geometry.radiusX;
    geometry.box.top = geometry.centre.y - geometry.radiusY;
    geometry.box.right = geometry.centre.x + geometry.radiusX + 1;
    geometry.box.bottom = geometry.centre.y + geometry.radiusY + 1;
    geometry.left = PointAt(geometry.centre, -180.0, geometry.radiusX, geometry.radiusY);
    geometry.right = PointAt(geometry.centre, 180.0, geometry.radiusX, geometry.radiusY);
    geometry.tip =
        PointAt(geometry.centre, LevelAngle(level), geometry.radiusX * 85 / 100, geometry.radiusY * 85 / 100);
    return geometry;
}

CSectorGraph* CSectorGraph::Current()
{
    return g_pCurrentGauge;
}

void CSectorGraph::UpdateGeometry()
{
    // Written under the lock because Paint copies the geometry under the same lock; the
    // invalidation, with erase, happens outside it.
    m_lock.Lock();
    m_geometry = ComputeGeometry(m_rcClient, m_nLevel);
    m_lock.Unlock();
    if (m_window)
        InvalidateRect(m_window.Get(), nullptr, TRUE);
}

void CSectorGraph::Paint(HDC dc)
{
    m_lock.Lock();
    // A copy is taken so the lock is not held while drawing.
    const SectorGeometry geometry = m_geometry;
    m_lock.Unlock();
    RECT client = {};
    GetClientRect(m_window.Get(), &client);
    // The whole client is filled white first, so no earlier needle remains.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    {
        CGdiObject<> pen(CreatePen(PS_SOLID, 1, kOutlineColor));
        CGdiObject<> brush(CreateSolidBrush(kGaugeColor));
        CScopedSelect selectPen(dc, pen.Get());
        CScopedSelect selectBrush(dc, brush.Get());
        // From the full end counterclockwise to the empty end: the upper half.
        Pie(dc, geometry.box.left, geometry.box.top, geometry.box.right, geometry.box.bottom, geometry.right.x,
            geometry.right.y, geometry.left.x, geometry.left.y);
    }
    {
        CGdiObject<> pen(CreatePen(PS_SOLID, kNeedleWidth, kNeedleColor));
        CScopedSelect selectPen(dc, pen.Get());
        MoveToEx(dc, geometry.centre.x, geometry.centre.y, nullptr);
        LineTo(dc, geometry.tip.x, geometry.tip.y);
    }
    {
        CGdiObject<> pen(CreatePen(PS_SOLID, 1, kNeedleColor));
        CGdiObject<> brush(CreateSolidBrush(kNeedleColor));
        CScopedSelect selectPen(dc, pen.Get());
        CScopedSelect selectBrush(dc, brush.Get());
        Ellipse(dc, geometry.centre.x - kKnobRadius, geometry.centre.y - kKnobRadius, geometry.centre.x + kKnobRadius,
                geometry.centre.y + kKnobRadius);
    }
    m_nLastLevel = m_nLevel;
}

LRESULT CALLBACK CSectorGraph::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Any new gauge window clears the current gauge, so nothing draws until Attach sets it
        // again.
        g_pCurrentGauge = nullptr;
        break;
    case WM_PAINT: {
        // Every paint is ended, also one of a window that is not the current
        // gauge's: otherwise the system would ask again and again.
        CScopedPaint paint(window);
        CSectorGraph* gauge = g_pCurrentGauge;
        if (paint.Get() && gauge && gauge->m_window.Get() == window)
            gauge->Paint(paint.Get());
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
