#include "FrameworkTestSupport.h"

std::wstring ProgramFolder()
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Cuts at the last backslash to drop the executable's name.
    folder.resize(folder.find_last_of(L'\\'));
    return folder;
}

// Members initialise in declaration order, so both libraries are loaded before the scope installs
// them; a failed load passes null to the scope and shows in Loaded().
CStandInModules::CStandInModules(const wchar_t* resources, const wchar_t* bitmaps)
    : m_resources(LoadLibraryW((ProgramFolder() + L"\\" + resources).c_str())),
      m_bitmaps(bitmaps ? LoadLibraryW((ProgramFolder() + L"\\" + bitmaps).c_str()) : nullptr),
      m_wantBitmaps(bitmaps != nullptr), m_scope(new CDefaultModulesScope(m_resources, m_bitmaps))
{
}

CStandInModules::~CStandInModules()
{
    // The previous modules are back before the libraries go.
    m_scope.reset();
    if (m_bitmaps)
        FreeLibrary(m_bitmaps);
    if (m_resources)
        FreeLibrary(m_resources);
}

std::unique_ptr<CStandInModules> StandInModulesFor(bool window)
{
    return window ? std::make_unique<CStandInModules>() : nullptr;
}

namespace {

const wchar_t kTestStaticProperty[] = L"IkwTestStatic";

} // namespace

CTestStatic::CTestStatic(bool child, int width, int height, UINT counted) : m_counted(counted)
{
    if (child) {
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        m_window =
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, width, height, m_parent, nullptr, nullptr, nullptr);
    } else {
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 10, 10, width, height, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    // The property is set before the window procedure is replaced, so Proc finds this object from
    // the first message it receives.
    SetPropW(m_window, kTestStaticProperty, this);
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CTestStatic::Proc)));
}

CTestStatic::~CTestStatic()
{
    RemovePropW(m_window, kTestStaticProperty);
    // Destroying the hidden parent also destroys its child.
    DestroyWindow(m_parent ? m_parent : m_window);
}

LRESULT CALLBACK CTestStatic::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive after the property is removed go to DefWindowProcW.
    CTestStatic* self = static_cast<CTestStatic*>(GetPropW(window, kTestStaticProperty));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // A counted message of 0 counts nothing.
    if (self->m_counted && message == self->m_counted)
        ++self->m_count;
    return CallWindowProcW(self->m_previous, window, message, wParam, lParam);
}

CDibPicture::CDibPicture(int width, int height, COLORREF fill) : m_width(width), m_height(height)
{
    m_dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so pixel i lies at row i / width, column i %
    // width.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<const DWORD*>(bits);
    m_old = SelectObject(m_dc, m_bitmap);
    Fill({0, 0, width, height}, fill);
}

CDibPicture::~CDibPicture()
{
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

void CDibPicture::Fill(const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(m_dc, &rect, brush);
    DeleteObject(brush);
}

CCapturedImage CDibPicture::Pixels() const
{
    // GdiFlush makes pending drawing reach the bits before they are read.
    GdiFlush();
    CCapturedImage image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.resize(static_cast<size_t>(m_width) * m_height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = RGB((m_bits[i] >> 16) & 0xFF, (m_bits[i] >> 8) & 0xFF, m_bits[i] & 0xFF);
    return image;
}
