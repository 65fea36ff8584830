/*
 * Runs the ink package's print confirmation as a modal dialog. OnAttach binds the three controls,
 * and OnInitDialog fills the caption and texts from the template's module, cancelling at once when
 * a string is missing. OnCommand maps the buttons and the close box to IDOK or IDCANCEL, and
 * DoModal narrows every other outcome to IDCANCEL.
 */
#include "Confirm.h"
#include "ResourceIds.h"
#include "TraceScope.h"

CConfirm::CConfirm() : CDialogBase(IDD_PACKAGE_CONFIRM) {}

CConfirm::~CConfirm() = default;

INT_PTR CConfirm::DoModal()
{
    CTraceScope trace(L"CConfirm::DoModal");
    INT_PTR result = CDialogBase::DoModal();
    // Any other return, such as a dialog that could not be shown, becomes IDCANCEL, so callers see
    // only two values.
    if (result != IDOK)
        result = IDCANCEL;
    trace.Write(L"nRet = %d\n", static_cast<int>(result));
    return result;
}

void CConfirm::OnAttach(HWND window)
{
    m_print.Attach(GetDlgItem(window, IDC_CONFIRM_PRINT));
    m_cancel.Attach(GetDlgItem(window, IDC_CONFIRM_CANCEL));
    m_text.Attach(GetDlgItem(window, IDC_CONFIRM_TEXT));
}

BOOL CConfirm::OnInitDialog()
{
    CTraceScope trace(L"CConfirm::OnInitDialog");
    struct Text
    {
        HWND control;
        UINT id;
    };
    const Text texts[] = {{m_hWnd, IDS_PACKAGE_CAPTION},
                          {m_text.GetHwnd(), IDS_PACKAGE_CONFIRM_TEXT},
                          {m_cancel.GetHwnd(), IDS_PACKAGE_CONFIRM_CANCEL},
                          {m_print.GetHwnd(), IDS_PACKAGE_CONFIRM_PRINT}};
    for (const Text& text : texts) {
        CWideString value;
        // The strings come from the module the template was loaded from. The first one that fails
        // is traced by its id and cancels the dialog rather than leaving a control blank.
        if (!value.LoadString(text.id, m_hTemplateModule)) {
            trace.Write(L"line = %d\n", static_cast<int>(text.id));
            EndDialog(m_hWnd, IDCANCEL);
            return TRUE;
        }
        SetWindowTextW(text.control, value);
    }
    ShowWindow(m_hWnd, SW_SHOW);
    trace.Write(L"Exit OnInitDialog\n");
    return TRUE;
}

INT_PTR CConfirm::OnCommand(WORD id, WORD, HWND)
{
    switch (id) {
    case IDC_CONFIRM_PRINT:
        EndDialog(m_hWnd, IDOK);
        return TRUE;
    case IDC_CONFIRM_CANCEL:
    case IDCANCEL: // the close box and Escape
        EndDialog(m_hWnd, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
