/*
 * Reads and stores the extra settings of the ordering-service dialog on top of CIkwEnvDlg, and
 * hides the ink-order and banner boxes when the driver's ordering key cannot be opened.
 * OnInitDialog decides which boxes exist and sets flags for that. GetFromReg and SetToReg call the
 * base first, then handle the three extra values under the printer's key, and UpdateData moves
 * them between members and boxes. The flags set at init time decide which values are read,
 * defaulted or written, so the dialog must be initialised before GetFromReg or SetToReg run.
 */
#include "IkwEnvDlg2.h"
#include "IoUrlKey.h"
#include "MonitorChecks.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "TraceScope.h"

namespace {

// Maps each control to its help context, with the dialog itself first and {0, 0} at the end.
// ContextOf and the base help handlers walk this table through HelpContexts.
const HelpContextEntry kHelpContexts2[] = {
    {IDD_IKWENV2, 12288},           {IDC_ENV_NOTIFY_FRAME, 12293}, {IDC_ENV_NOTIFY_LIST, 12293},
    {IDC_ENV_SOUND_ICON, 12293},    {IDC_ENV_SOUND, 12293},        {IDC_ENV_DEFAULTS, 12293},
    {IDC_ENV_TRAY_FRAME, 12304},    {IDC_ENV_TRAY_ICON, 12304},    {IDC_ENV_TRAY, 12304},
    {IDC_ENV_ICON_LIST, 12304},     {IDC_ENV_PREVIEW, 12304},      {IDC_ENV_ICON_LABEL, 12304},
    {IDC_ENV_PREVIEW_LABEL, 12304}, {IDC_ENV_SHARED, 12309},       {IDC_ENV_IO_POPUP, 12320},
    {IDC_ENV_IO_BANNER, 12325},     {IDC_ENV_PACKAGE, 12320},      {0, 0}};

void ShowItem(HWND dialog, int id, bool show)
{
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

} // namespace

INT_PTR CIkwEnvDlg2::DoModal()
{
    CTraceScope trace(L"CIkwEnvDlg2::DoModal");
    return RunDialog(IDD_IKWENV2);
}

BOOL CIkwEnvDlg2::OnInitDialog()
{
    CTraceScope trace(L"CIkwEnvDlg2::OnInitDialog");
    // The driver's ordering key is opened only to see whether it exists. Without it, both ordering
    // boxes are hidden and their values are never read or written.
    const CIoUrlKey ioUrl(m_strDriverName);
    CWideString text;
    text.LoadString(IDS_ENV_IO_BANNER, m_resourceLibrary.Get());
    SetDlgItemTextW(m_hWnd, IDC_ENV_IO_BANNER, text);
    if (ioUrl.IsOpen()) {
        trace.Write(L"IO_URL open success\n");
        EnableWindow(GetDlgItem(m_hWnd, IDC_ENV_IO_BANNER), m_bIoPromoChkEnable ? TRUE : FALSE);
    } else {
        trace.Write(L"IO_URL open error\n");
        m_bIoUrlMissing = 1;
        m_bIoPromoHide = 1;
        ShowItem(m_hWnd, IDC_ENV_IO_POPUP, false);
        ShowItem(m_hWnd, IDC_ENV_IO_BANNER, false);
    }
    // The package box is optional in the template. The flag stays 1 (missing) unless the control
    // is found here, which keeps GetFromReg and SetToReg away from "IC_JP".
    if (const HWND package = GetDlgItem(m_hWnd, IDC_ENV_PACKAGE)) {
        trace.Write(L"Fy07 package popup\n");
        m_bPackageBoxMissing = 0;
        text.LoadString(IDS_ENV_PACKAGE, m_resourceLibrary.Get());
        SetWindowTextW(package, text);
        EnableWindow(package, TRUE);
    }
    // The flags are set before the base initialisation runs, so any GetFromReg or UpdateData it
    // reaches already knows which boxes exist.
    CIkwEnvDlg::OnInitDialog();
    return FALSE;
}

BOOL CIkwEnvDlg2::GetFromReg()
{
    CTraceScope trace(L"CIkwEnvDlg2::GetFromReg");
    CIkwEnvDlg::GetFromReg();
    CRegistryKey key;
    if (m_strTargetKey.IsEmpty() || !key.Open(HKEY_CURRENT_USER, m_strTargetKey, KEY_ALL_ACCESS))
        return FALSE;
    if (m_bIoUrlMissing) {
        m_nIoEnablePopup = 0;
    } else {
        DWORD value = key.GetDwordOrInvalid(L"IoEnablePopup");
        // 0xFFFFFFFF stands for a missing or unreadable value. Only any value of exactly 1 turns
        // the box on, so a stored 2 reads as off.
        if (value == 0xFFFFFFFF) {
            // Not chosen yet: the machine's default, kept as the user's own.
            value = CIoUrlKey(m_strDriverName).GetDword(L"EnablePopup", 0);
            key.SetDword(L"IoEnablePopup", value);
        }
        m_nIoEnablePopup = value == 1 ? 1 : 0;
    }
    if (m_bIoPromoHide) {
        m_nGetBanner = 0;
        m_bIoPromoChkEnable = 0;
    } else {
        trace.Write(L"FALSE == m_bIoPromoHide\n");
        const DWORD banner = key.GetDwordOrInvalid(L"SS_GetBanner");
        // Anything but 0 or 1, including a missing value, disables the banner box. m_nGetBanner
        // then keeps its previous value.
        if (banner != 0 && banner != 1) {
            trace.Write(L"SS_GetBanner not found or illegal value\n");
            m_bIoPromoChkEnable = 0;
        } else {
            trace.Write(L"SS_GetBanner value is ok\n");
            m_bIoPromoChkEnable = 1;
            m_nGetBanner = static_cast<int>(banner);
        }
    }
    EnableWindow(GetDlgItem(m_hWnd, IDC_ENV_IO_BANNER), m_bIoPromoChkEnable ? TRUE : FALSE);
    key.Close();
    if (!m_bPackageBoxMissing) {
        DWORD envCheck = 0;
        const int result = CheckIniFlagIC_JP(m_strDriverName, &envCheck);
        // The box is checked when the flag is 1 or when the check itself fails (a negative
        // result).
        m_nEnvCheck = envCheck == 1 || result < 0 ? 1 : 0;
    }
    UpdateData(0);
    return TRUE;
}

void CIkwEnvDlg2::UpdateData(int toMembers)
{
    CIkwEnvDlg::UpdateData(toMembers);
    // Before the window exists, only the base class runs and the members are left as they are.
    if (!m_hWnd)
        return;
    struct Box
    {
        int id;
        int* member;
    };
    const Box boxes[] = {
        {IDC_ENV_IO_POPUP, &m_nIoEnablePopup}, {IDC_ENV_IO_BANNER, &m_nGetBanner}, {IDC_ENV_PACKAGE, &m_nEnvCheck}};
    for (const Box& box : boxes) {
        // Boxes missing from the template are skipped in both directions. An indeterminate check
        // state reads as 0.
        if (!GetDlgItem(m_hWnd, box.id))
            continue;
        if (toMembers)
            *box.member = IsDlgButtonChecked(m_hWnd, box.id) == BST_CHECKED ? 1 : 0;
        else
            CheckDlgButton(m_hWnd, box.id, *box.member ? BST_CHECKED : BST_UNCHECKED);
    }
}

BOOL CIkwEnvDlg2::SetToReg()
{
    CTraceScope trace(L"CIkwEnvDlg2::SetToReg");
    CIkwEnvDlg::SetToReg();
    CRegistryKey key;
    if (m_strTargetKey.IsEmpty() || !key.Open(HKEY_CURRENT_USER, m_strTargetKey, KEY_ALL_ACCESS))
        return FALSE;
    // The key is opened before the boxes are read, so a key that cannot be opened returns FALSE
    // without touching the members.
    UpdateData(1);
    if (!m_bIoUrlMissing)
        key.SetDword(L"IoEnablePopup", static_cast<DWORD>(m_nIoEnablePopup));
    if (!m_bIoPromoHide && m_bIoPromoChkEnable) {
        trace.Write(L"FALSE != m_bIoPromoChkEnable\n");
        key.SetDword(L"SS_GetBanner", static_cast<DWORD>(m_nGetBanner));
        const DWORD promotion = key.GetDwordOrInvalid(L"SS_ShowPromotionDlg");
        DWORD type = 0;
        const bool exists =
            RegQueryValueExW(key.Handle(), L"SS_ShowPromotionDlg", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
        // The promotion value is touched only when it exists and is not 1. With the banner on it
        // becomes 0; with the banner off it is deleted. A value of 1 is left alone.
        if (exists && promotion != 1) {
            if (m_nGetBanner == 1)
                key.SetDword(L"SS_ShowPromotionDlg", 0);
            else
                RegDeleteValueW(key.Handle(), L"SS_ShowPromotionDlg");
        }
    }
    key.Close();
    if (m_bPackageBoxMissing)
        return TRUE;
    CRegistryKey icJp;
    // "EnvCheck" lives in the "IC_JP" subkey. Failing to open it returns FALSE after the other
    // values have already been stored.
    if (!icJp.Open(HKEY_CURRENT_USER, m_strTargetKey + L"\\IC_JP", KEY_ALL_ACCESS))
        return FALSE;
    icJp.SetDword(L"EnvCheck", static_cast<DWORD>(m_nEnvCheck));
    return TRUE;
}

const HelpContextEntry* CIkwEnvDlg2::HelpContexts() const
{
    return kHelpContexts2;
}

DWORD CIkwEnvDlg2::ContextAtPoint(POINT screen) const
{
    if (const DWORD context = CIkwEnvDlg::ContextAtPoint(screen))
        return context;
    RECT rect;
    const HWND banner = GetDlgItem(m_hWnd, IDC_ENV_IO_BANNER);
    // A right click inside the banner box's rectangle that reaches the dialog itself still finds
    // the banner's help, after the base frames are checked first.
    if (banner && GetWindowRect(banner, &rect) && PtInRect(&rect, screen))
        return ContextOf(IDC_ENV_IO_BANNER);
    return 0;
}
