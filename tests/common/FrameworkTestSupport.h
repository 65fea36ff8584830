#pragma once
// Equipment of the framework's window tests: the stand-in libraries of the
// build (IKWRES_ENU.DLL or IKWRES_JPN.DLL, IKWBMP.DLL) loaded by full path
// and installed as the default modules for a test, and a dialog that
// records what reaches it and ends on OK and Cancel.
#include "DefaultModules.h"
#include "DialogBase.h"
#include "ModelessDlgBase.h"
#include "ScreenShot.h"
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The folder of the running test program, where the build puts the stand-ins.
std::wstring ProgramFolder();

// Loads a language library and the bitmap library from the program's folder
// and makes them the default modules until the object goes.
class CStandInModules
{
public:
    explicit CStandInModules(const wchar_t* resources = L"IKWRES_ENU.DLL", const wchar_t* bitmaps = L"IKWBMP.DLL");
    ~CStandInModules();
    CStandInModules(const CStandInModules&) = delete;
    CStandInModules& operator=(const CStandInModules&) = delete;

    bool Loaded() const { return m_resources && (m_bitmaps || !m_wantBitmaps); }
    HMODULE Resources() const { return m_resources; }
    HMODULE Bitmaps() const { return m_bitmaps; }

private:
    HMODULE m_resources; // owned
    HMODULE m_bitmaps;   // owned
    bool m_wantBitmaps;
    std::unique_ptr<CDefaultModulesScope> m_scope;
};

// The stand-in libraries for a run with a window; none for a run without.
std::unique_ptr<CStandInModules> StandInModulesFor(bool window);

// A STATIC window of a test: a hidden child of a hidden popup, or a visible
// popup of its own; counts the messages of one kind it receives (it keeps
// itself in a window property, so wrappers may use the user data).
class CTestStatic
{
public:
    CTestStatic(bool child, int width, int height, UINT counted = 0);
    ~CTestStatic();
    CTestStatic(const CTestStatic&) = delete;
    CTestStatic& operator=(const CTestStatic&) = delete;

    HWND Get() const { return m_window; }
    int Count() const { return m_count; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_parent = nullptr; // owned
    HWND m_window = nullptr; // owned
    WNDPROC m_previous = nullptr;
    UINT m_counted;
    int m_count = 0;
};

// A 32-bit top-down DIB section selected into a memory DC, filled with one
// colour, to draw into and read back.
class CDibPicture
{
public:
    CDibPicture(int width, int height, COLORREF fill);
    ~CDibPicture();
    CDibPicture(const CDibPicture&) = delete;
    CDibPicture& operator=(const CDibPicture&) = delete;

    HDC Dc() const { return m_dc; }
    void Fill(const RECT& rect, COLORREF color);
    // The pixels as they are now.
    CCapturedImage Pixels() const;

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    const DWORD* m_bits = nullptr;
};

// A dialog on Base (CDialogBase or CModelessDlgBase) that records the
// messages reaching DialogProc and the calls of OnAttach, runs the hooks the
// test sets, and ends with IDOK or IDCANCEL when those buttons are pressed. A
// modeless one shows itself at WM_INITDIALOG (unless told not to).
template <class Base>
class CRecordingDialog : public Base
{
public:
    explicit CRecordingDialog(int templateId) : Base(templateId) {}

    // A hook's result replaces DialogProc's; -2 lets the default go on.
    static constexpr INT_PTR kNotHandled = -2;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        if (onMessage) {
            const INT_PTR result = onMessage(window, message, wParam, lParam);
            if (result != kNotHandled)
                return result;
        }
        if (message == WM_INITDIALOG) {
            // Modeless dialogs show themselves, as the product's do.
            if (std::is_base_of_v<CModelessDlgBase, Base> && showAtInit)
                ShowWindow(window, SW_SHOW);
            return TRUE;
        }
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            End(LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }

    void OnAttach(HWND window) override
    {
        ++attachCalls;
        if (onAttach)
            onAttach(window);
    }

    // The way this kind of dialog ends.
    void End(int code)
    {
        if constexpr (std::is_base_of_v<CModelessDlgBase, Base>)
            this->EndModeless(code);
        else
            EndDialog(this->GetHwnd(), code);
    }

    std::vector<UINT> messages;
    int attachCalls = 0;
    bool showAtInit = true; // modeless only
    std::function<void(HWND)> onAttach;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> onMessage;
};

using CTestDialog = CRecordingDialog<CDialogBase>;
using CTestModeless = CRecordingDialog<CModelessDlgBase>;
