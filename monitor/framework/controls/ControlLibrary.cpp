#include "ControlLibrary.h"
#include "GdiScope.h"
#include "InkMeter.h"
#include "SrwExclusive.h"
#include "TraceScope.h"
#include "TrackBar.h"
#include "UniqueHandle.h"
#include <vector>

const char kInkMeterClassName[] = "TVInkMeterLIB";
const char kTrackBarClassName[] = "TVTrackBarLIB";

namespace {

struct ClassInfo
{
    const char* name;
    WNDPROC procedure;
};

const ClassInfo kClasses[] = {
    {kInkMeterClassName, InkMeterWndProc},
    {kTrackBarClassName, TrackBarWndProc},
};
constexpr int kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

struct Registration
{
    HINSTANCE module;
    int count;                    // registrations not yet taken back
    bool registered[kClassCount]; // the class exists in the module
};

// Windows of both classes may be made on any thread that shows a dialog.
SRWLOCK g_registrationLock = SRWLOCK_INIT;

// Guarded by g_registrationLock. At namespace scope, built when the module
// loads: a function-local static would need the thread run-time's guard,
// which a library loaded and freed many times must not take.
std::vector<Registration> g_registrations;

std::vector<Registration>& Registrations()
{
    return g_registrations;
}

bool g_bProcessEnding = false;

class CRegistrationGuard : public CSrwExclusive
{
public:
    CRegistrationGuard() : CSrwExclusive(g_registrationLock) {}
};

Registration* FindRegistration(HINSTANCE module)
{
    for (Registration& entry : Registrations())
        if (entry.module == module)
            return &entry;
    return nullptr;
}

// Unregisters the classes of an entry whose registrations were all taken
// back; a class with windows stays for a later call. True when none is left.
bool RemoveClasses(Registration& entry)
{
    bool allGone = true;
    for (int i = 0; i < kClassCount; ++i) {
        if (!entry.registered[i])
            continue;
        if (UnregisterClassA(kClasses[i].name, entry.module) || GetLastError() == ERROR_CLASS_DOES_NOT_EXIST)
            entry.registered[i] = false;
        else
            allGone = false;
    }
    return allGone;
}

// Removals left over by earlier calls, tried again; entries done are dropped.
void RetryRemovals()
{
    std::vector<Registration>& registrations = Registrations();
    for (size_t i = 0; i < registrations.size();) {
        if (registrations[i].count == 0 && RemoveClasses(registrations[i]))
            registrations.erase(registrations.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Built after the registrations, so destroyed before them: when the library
// is unloaded, the classes still registered go too. Their window procedures
// are this library's code; a class left behind would send the next window
// of that name into freed code, and a later registration in the same module
// would fail.
class CClassesAtUnload
{
public:
    CClassesAtUnload() = default;
    ~CClassesAtUnload()
    {
        // At process exit other libraries may be gone: nothing is called.
        if (g_bProcessEnding)
            return;
        CRegistrationGuard guard;
        for (Registration& entry : Registrations()) {
            entry.count = 0;
            RemoveClasses(entry);
        }
        Registrations().clear();
    }
    CClassesAtUnload(const CClassesAtUnload&) = delete;
    CClassesAtUnload& operator=(const CClassesAtUnload&) = delete;
};
CClassesAtUnload g_classesAtUnload;

bool RegisterOne(HINSTANCE module, const ClassInfo& info)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = info.procedure;
    windowClass.cbWndExtra = kControlExtraBytes;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = info.name;
    return RegisterClassA(&windowClass) != 0;
}

} // namespace

int RegisterControlClasses(HINSTANCE module)
{
    CTraceScope trace(L"RegisterControlClasses");
    if (!module)
        return 0;
    CRegistrationGuard guard;
    RetryRemovals();
    std::vector<Registration>& registrations = Registrations();
    Registration* entry = FindRegistration(module);
    if (!entry) {
        registrations.push_back(Registration{module, 0, {}});
        entry = &registrations.back();
    }
    // A class still there from before (its removal waiting for windows) is
    // used as it is.
    bool madeNow[kClassCount] = {};
    for (int i = 0; i < kClassCount; ++i) {
        if (entry->registered[i])
            continue;
        if (!RegisterOne(module, kClasses[i])) {
            trace.Write(L"RegisterClassA failed: %u\n", GetLastError());
            for (int j = 0; j < i; ++j)
                if (madeNow[j] && UnregisterClassA(kClasses[j].name, module))
                    entry->registered[j] = false;
            if (entry->count == 0 && RemoveClasses(*entry))
                registrations.erase(registrations.begin() + (entry - registrations.data()));
            return 0;
        }
        entry->registered[i] = madeNow[i] = true;
    }
    ++entry->count;
    return 1;
}

void UnregisterControlClasses(HINSTANCE module)
{
    CTraceScope trace(L"UnregisterControlClasses");
    CRegistrationGuard guard;
    Registration* entry = FindRegistration(module);
    if (entry && entry->count > 0) {
        --entry->count;
        if (entry->count == 0 && !RemoveClasses(*entry))
            trace.Write(L"windows remain: the classes go later\n");
    }
    RetryRemovals();
}

void SetControlLibraryProcessEnding(bool ending)
{
    g_bProcessEnding = ending;
}

int ControlClassRegistrations(HINSTANCE module)
{
    CRegistrationGuard guard;
    const Registration* entry = FindRegistration(module);
    return entry ? entry->count : 0;
}

void* CreateControlState(HWND window, SIZE_T size)
{
    CGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    void* state = block ? GlobalLock(block.Get()) : nullptr;
    if (!state)
        return nullptr;
    // From here the window's extra bytes hold the block (locked) until
    // DestroyControlState.
    block.Release();
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}

void* ControlState(HWND window)
{
    return reinterpret_cast<void*>(GetWindowLongPtrA(window, 0));
}

void DestroyControlState(HWND window)
{
    void* state = ControlState(window);
    if (!state)
        return;
    SetWindowLongPtrA(window, 0, 0);
    const CGlobalMemory block(GlobalHandle(state));
    if (block)
        GlobalUnlock(block.Get());
}

void InvalidateParentArea(HWND window, const RECT* part)
{
    RECT rect = {};
    if (part)
        rect = *part;
    else
        GetClientRect(window, &rect);
    HWND parent = GetParent(window);
    if (!parent) {
        InvalidateRect(window, &rect, TRUE);
        return;
    }
    MapWindowPoints(window, parent, reinterpret_cast<POINT*>(&rect), 2);
    // The control lies in the parent's update region too (children are
    // included unless the parent clips them): it paints after the parent.
    RedrawWindow(parent, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CopyKeyed(HDC dest, HDC source, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    CScopedMemoryDC maskDc(dest);
    CScopedMemoryDC copyDc(dest);
    CGdiObject<> mask(CreateBitmap(width, height, 1, 1, nullptr));
    CGdiObject<> copy(CreateCompatibleBitmap(dest, width, height));
    if (!maskDc.Get() || !copyDc.Get() || !mask.Get() || !copy.Get()) {
        BitBlt(dest, 0, 0, width, height, source, 0, 0, SRCCOPY);
        return;
    }
    CScopedSelect selectMask(maskDc.Get(), mask.Get());
    CScopedSelect selectCopy(copyDc.Get(), copy.Get());
    // Mask bits set where the picture shows the key colour.
    const COLORREF oldBack = SetBkColor(source, kControlKeyColor);
    BitBlt(maskDc.Get(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldBack);

    // Monochrome into colour: set bits become white, clear bits black.
    SetTextColor(copyDc.Get(), RGB(0, 0, 0));
    SetBkColor(copyDc.Get(), RGB(255, 255, 255));
    BitBlt(copyDc.Get(), 0, 0, width, height, dest, 0, 0, SRCCOPY);
    BitBlt(copyDc.Get(), 0, 0, width, height, maskDc.Get(), 0, 0, SRCAND);
    const COLORREF oldText = SetTextColor(source, RGB(0, 0, 0));
    const COLORREF oldSourceBack = SetBkColor(source, RGB(255, 255, 255));
    // Source AND NOT mask: the key pixels of the picture cleared.
    BitBlt(source, 0, 0, width, height, maskDc.Get(), 0, 0, 0x00220326);
    SetTextColor(source, oldText);
    SetBkColor(source, oldSourceBack);
    BitBlt(copyDc.Get(), 0, 0, width, height, source, 0, 0, SRCPAINT);
    BitBlt(dest, 0, 0, width, height, copyDc.Get(), 0, 0, SRCCOPY);
}
