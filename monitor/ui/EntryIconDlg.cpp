/*
 * Shows a modal prompt with an animated picture and a loaded text, and guards it with a named
 * mutex per printer. The creator sets the frames, then calls DoModal. OnAttach binds the controls,
 * and OnInitDialog sizes the animation and fills the text. Any process can test the mutex with
 * MultiEntryIconDlgCheck; only one caller wins it through CreateMutex.
 */
#include "EntryIconDlg.h"
#include "NamedObject.h"
#include "ResourceIds.h"
#include "TraceScope.h"
#include "UniqueHandle.h"

namespace {

const wchar_t kMutexPrefix[] = L"ENTRY_ICON_DLG_MUOBJNAME_";

} // namespace

CEntryIconDlg::CEntryIconDlg() : CDialogBase(IDD_ENTRY_ICON) {}

CEntryIconDlg::~CEntryIconDlg() = default;

void CEntryIconDlg::SetFrames(unsigned int count, const int* ids)
{
    // A null ids pointer gives an empty list whatever the count, and the animation then keeps its
    // own frames.
    m_frames.assign(ids, ids + (ids ? count : 0));
}

INT_PTR CEntryIconDlg::DoModal()
{
    CTraceScope trace(L"CEntryIconDlg::DoModal");
    return CDialogBase::DoModal();
}

void CEntryIconDlg::OnAttach(HWND window)
{
    m_picture.Attach(GetDlgItem(window, IDC_ENTRY_PICTURE), FALSE);
    m_text.Attach(GetDlgItem(window, IDC_ENTRY_TEXT));
}

BOOL CEntryIconDlg::OnInitDialog()
{
    m_picture.m_nWidth = kPictureWidth;
    m_picture.m_nHeight = kPictureHeight;
    m_picture.m_nPeriod = kFramePeriod;
    if (!m_frames.empty())
        m_picture.SetFrames(static_cast<unsigned int>(m_frames.size()), m_frames.data());
    CWideString text;
    text.LoadString(IDS_ENTRY_ICON_TEXT, m_hTemplateModule);
    SetWindowTextW(m_text.GetHwnd(), text);
    // Returning FALSE from OnInitDialog leaves the focus where the dialog manager would not set a
    // default.
    if (!SetForegroundWindow(m_hWnd)) {
        // Brought to the top without taking the activation from another program.
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return FALSE;
}

void CEntryIconDlg::End(int code)
{
    m_picture.StopAnimation();
    EndDialog(m_hWnd, code);
}

INT_PTR CEntryIconDlg::OnCommand(WORD id, WORD, HWND)
{
    // Other ids return FALSE for default handling.
    if (id != IDOK && id != IDCANCEL)
        return FALSE;
    End(id);
    return TRUE;
}

INT_PTR CEntryIconDlg::OnDestroy()
{
    // The animation also stops when the window is destroyed without End.
    m_picture.StopAnimation();
    return FALSE;
}

CWideString CEntryIconDlg::MutexName(LPCWSTR printer)
{
    return MakeObjectName(kMutexPrefix, printer);
}

int CEntryIconDlg::MultiEntryIconDlgCheck(LPCWSTR printer)
{
    CTraceScope trace(L"CEntryIconDlg::MultiEntryIconDlgCheck");
    if (!printer)
        return 0;
    const CWideString name = MutexName(printer);
    trace.Write(L"Mutex name = %s\n", static_cast<LPCWSTR>(name));
    const CKernelHandle mutex(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name));
    if (mutex)
        return 1;
    // A mutex that exists but may not be opened with full access (another
    // user's prompt) is still a running prompt.
    return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
}

int CEntryIconDlg::CreateMutex(LPCWSTR printer, HANDLE* mutex)
{
    CTraceScope trace(L"CEntryIconDlg::CreateMutex");
    if (!printer || !mutex)
        return 0;
    const CWideString name = MutexName(printer);
    trace.Write(L"Mutex name = %s\n", static_cast<LPCWSTR>(name));
    bool existed = false;
    CKernelHandle created(CreateInstanceMutex(name, &existed));
    // If the mutex already existed, the result is 0 and created still owns the returned handle, so
    // it is closed when created goes out of scope.
    if (!created || existed)
        return 0;
    *mutex = created.Release();
    return 1;
}
