#pragma once
// The remaining-ink gauge of the ink-order dialog: a grey half ellipse with a
// needle from its centre to the level (left end empty, right end full) and a
// black knob at the centre, drawn in a child window that takes the place of
// a placeholder control of the dialog. The window class
// "IKWRemainInkViewClass" is registered in the module given (the resource
// library whose template holds the placeholder) and removed again with the
// gauge.
//
// One gauge of the process is the current one: it is the one that paints.
// A gauge window that is not the current one ends its paints without
// drawing, so it never receives paint messages without end.
#include "CritSecLock.h"
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include <windows.h>

// The window base of the gauge: a child window of a class of its own.
class CRemainInkWnd : public CObjectBase
{
public:
    CRemainInkWnd();
    // The window goes with the object when it is still there.
    ~CRemainInkWnd() override;
    CRemainInkWnd(const CRemainInkWnd&) = delete;
    CRemainInkWnd& operator=(const CRemainInkWnd&) = delete;

    // CreateWindowExW of a child with that class, name, style, rectangle
    // (parent client coordinates), parent and id, in the object's module,
    // in place of a window made before. False, keeping no window, when it
    // cannot be made.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id);
    // Registers the window class in the object's module; the base registers
    // nothing.
    virtual BOOL RegisterClass();
    // Called when nothing else handles a request; does nothing.
    virtual void OnDefault();

    HWND GetHwnd() const { return m_window.Get(); }
    HWND GetParent() const { return m_hParent; }
    UINT GetControlId() const { return m_nId; }
    HINSTANCE GetModule() const { return m_hModule; }
    void SetModule(HINSTANCE module) { m_hModule = module; }
    const RECT& GetClientRectangle() const { return m_rcClient; }
    const RECT& GetWindowRectangle() const { return m_rcWindow; }

protected:
    CWindowHandle m_window;
    HWND m_hParent = nullptr; // not owned
    UINT m_nId = 0;
    HINSTANCE m_hModule = nullptr; // module of the class, not owned
    RECT m_rcClient = {};
    RECT m_rcWindow = {};
};

// Where the gauge's parts lie in its client area.
struct SectorGeometry
{
    POINT centre;
    int radiusX;
    int radiusY;
    RECT box;    // bounding box of the ellipse
    POINT left;  // the empty end
    POINT right; // the full end
    POINT tip;   // the needle's tip
};

class CSectorGraph : public CRemainInkWnd
{
public:
    CSectorGraph();
    // Deletes the critical section, destroys the window and then removes
    // the window class from its module (the system keeps a class that still
    // has windows).
    ~CSectorGraph() override;

    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id) override;
    BOOL RegisterClass() override;

    // Takes the place of the dialog's control id (hidden): a child window of
    // the control's size over it, with the same id, registered in module;
    // computes the geometry, makes the gauge the current one and shows it.
    // False when the control is missing or the window cannot be made (the
    // rectangles, parent and id are then cleared).
    bool Attach(HWND dialog, int controlId, HINSTANCE module);
    // The level in percent shown by the needle (redrawn).
    void SetLevel(int level);
    int GetLevel() const { return m_nLevel; }
    const SectorGeometry& GetGeometry() const { return m_geometry; }

    // The gauge's colours.
    static constexpr COLORREF kOutlineColor = RGB(0, 0, 0);
    static constexpr COLORREF kGaugeColor = RGB(153, 153, 153);
    static constexpr COLORREF kNeedleColor = RGB(0, 0, 0);
    // The window class.
    static const wchar_t kClassName[]; // "IKWRemainInkViewClass"

    // The angle of a level: 180 full, -180 empty, -175.5 for 1, else
    // 3.6 x level - 180 (degrees).
    static double LevelAngle(int level);
    // The point of an angle at radii rx, ry around the centre, rounded to
    // the nearest pixel (halves away from zero).
    static POINT PointAt(POINT centre, double angle, double rx, double ry);
    // The geometry of a client rectangle for a level.
    static SectorGeometry ComputeGeometry(const RECT& client, int level);

    // The gauge of the process that paints (null when none).
    static CSectorGraph* Current();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateGeometry();
    void Paint(HDC dc);

    int m_nLevel = 0;
    int m_nLastLevel = -1; // the level of the last paint
    double m_dSweep = 180.0;
    SectorGeometry m_geometry = {};
    bool m_bRegistered = false; // this object registered the class
    CCritSecLock m_lock;        // guards the geometry
};
