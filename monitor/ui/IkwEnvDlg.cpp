/*
 * Runs the per-printer monitoring settings dialog: notification switches, sound, the tray icon
 * with its choice list and preview, and a shared-monitoring check that starts or stops an agent
 * and installs or removes a service program. Callers use SetNames, then Initialize, which loads
 * the resource library and the service name, then DoModal; RunDialog refuses to run when
 * Initialize failed. OnInitDialog first claims a per-printer settings slot and closes itself when
 * another dialog holds it, then reads the model file and the user's registry entry into members.
 * UpdateData copies between members and check boxes in either direction. OnOK writes everything
 * back and, only when the shared check changed, switches the agent and the service.
 */
#include "IkwEnvDlg.h"
#include "CheckBid.h"
#include "ControlSubclass.h"
#include "DriverFiles.h"
#include "GdiScope.h"
#include "InstallScript.h"
#include "LanguageSection.h"
#include "MapFile.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "Utilities.h"
#include "WaitDlg.h"
#include "WindowFunctions.h" // LocateDriverHelpFile
#include <initializer_list>
#include <new>
#include <shlobj.h>

const wchar_t CIkwEnvDlg::kNoResourceText[] = L"Cannot link Resource Dll";
const wchar_t CIkwEnvDlg::kNoResourceCaption[] = L"Torva Inkwatch 3";
const wchar_t CIkwEnvDlg::kHelpWindowType[] = L"IkwHH_Context";

namespace {

const wchar_t kNotifySubkey[] = L"Notify";
const wchar_t kDefaultServiceName[] = L"TORVA_PM_RPCV2_01";
const wchar_t kShare4Key[] = L"Software\\Torva\\QBPrinter4\\SHARE4";
const wchar_t kNwLinkKey[] = L"Enum\\Network\\NWLINK";

// Controls and help contexts of the settings dialog; the first row is the
// dialog itself. The help functions take it as pairs of DWORDs.
static_assert(sizeof(HelpContextEntry) == 2 * sizeof(DWORD), "help id pairs");
// The zero row ends the scan in ContextOf and ends the pair list passed to the help functions.
const HelpContextEntry kHelpContexts[] = {{IDD_IKWENV, 0x3000},
                                          {IDC_ENV_NOTIFY_FRAME, 0x3005},
                                          {IDC_ENV_NOTIFY_LIST, 0x3005},
                                          {IDC_ENV_SOUND_ICON, 0x3005},
                                          {IDC_ENV_SOUND, 0x3005},
                                          {IDC_ENV_DEFAULTS, 0x3005},
                                          {IDC_ENV_TRAY_FRAME, 0x3010},
                                          {IDC_ENV_TRAY_ICON, 0x3010},
                                          {IDC_ENV_TRAY, 0x3010},
                                          {IDC_ENV_ICON_LIST, 0x3010},
                                          {IDC_ENV_PREVIEW, 0x3010},
                                          {IDC_ENV_ICON_LABEL, 0x3010},
                                          {IDC_ENV_PREVIEW_LABEL, 0x3010},
                                          {IDC_ENV_SHARED, 0x3015},
                                          {0, 0}};

// A DWORD value of an open key; false when it is missing or not a DWORD.
bool ReadDword(const CRegistryKey& key, LPCWSTR name, DWORD& value)
{
    // A value larger than a DWORD fails the query, and the size check also rejects a shorter one.
    DWORD type = 0, data = 0, size = sizeof(data);
    if (!key.IsOpen() ||
        RegQueryValueExW(key.Handle(), name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(data))
        return false;
    value = data;
    return true;
}

bool KeyExists(HKEY root, LPCWSTR path)
{
    // Tests presence only: a key that exists but cannot be opened for reading counts as absent.
    CRegistryKey key(root, path, false, KEY_READ);
    return key.IsOpen();
}

bool IsOkCancelOrHelp(int id)
{
    return id == IDOK || id == IDCANCEL || id == IDHELP;
}

} // namespace

// Starting assumptions until the model file and registry are read: the shared check is visible,
// sound is unavailable, and the API generation is 1.
CIkwEnvDlg::CIkwEnvDlg()
    : m_nNotifyItems(0), m_bSharedCheckDisabled(FALSE), m_dwTrayIconSelected(0), m_bAgentStart(FALSE),
      m_bSmartModel(FALSE), m_bSharedCheckAllowed(FALSE), m_dwHtmlHelpCookie(0), m_bHtmlHelpInitialized(FALSE),
      m_bSharedCheckShown(TRUE), m_bSoundUnavailable(TRUE), m_bInitialized(FALSE), m_dwTrayIconEnable(0),
      m_bAgentCheck(FALSE), m_dwSoundNotifyEnable(0), m_bSecondInstance(FALSE), m_dwPlatformId(0), m_dwMajorVersion(0),
      m_dwMinorVersion(0), m_nQbApiVersion(1)
{
    m_bSubstituteFont = false;
    m_uExtraPositionFlags = SWP_NOACTIVATE;
}

CIkwEnvDlg::~CIkwEnvDlg()
{
    // A dialog whose window never got its end still gives its slot back.
    ReleaseSettingsSlot();
}

void CIkwEnvDlg::SetNames(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                          LPCWSTR resourceLibrary)
{
    // Null arguments become empty strings, so later code tests IsEmpty rather than null.
    m_strPrinterName = printer ? printer : L"";
    m_strDriverName = driver ? driver : L"";
    m_strPortName = port ? port : L"";
    m_strModelID = modelId ? modelId : L"";
    m_strModelFile = modelFile ? modelFile : L"";
    m_strResourcePath = resourceLibrary ? resourceLibrary : L"";
}

void CIkwEnvDlg::Initialize()
{
    CTraceScope trace(L"CIkwEnvDlg::Initialize");
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // The version fields stay 0 when the call fails, and OnInitDialog then keeps the shared check
    // shown.
    if (SystemCalls().pfnGetVersionExW(&version)) {
        m_dwPlatformId = version.dwPlatformId;
        m_dwMajorVersion = version.dwMajorVersion;
        m_dwMinorVersion = version.dwMinorVersion;
    }
    // Without the resource library nothing can be shown; m_bInitialized stays FALSE and RunDialog
    // returns -1.
    if (!m_resourceLibrary.Load(m_strResourcePath)) {
        MessageBoxRtl(nullptr, kNoResourceText, kNoResourceCaption, MB_OK | MB_ICONERROR);
        return;
    }
    m_resourceLibrary.UseForStrings();
    m_bitmapLibrary.LoadBitmapLibrary(m_strDriverName, m_strModelID, m_strPrinterName);
    m_strServiceName = InstallScriptGetString(m_strPrinterName, CWideString(kDriverKeyPrefix) + m_strDriverName,
                                              L"IKWSRV_INTERNALNAME");
    // Set last, only after the library has loaded.
    m_bInitialized = TRUE;
}

INT_PTR CIkwEnvDlg::DoModal()
{
    return RunDialog(IDD_IKWENV);
}

INT_PTR CIkwEnvDlg::RunDialog(int templateId)
{
    if (!m_bInitialized)
        return -1;
    // Registers the list view classes before the template creates its two list views.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    m_nTemplateId = templateId;
    // The dialog template is taken from the resource library.
    SetTemplateModule(m_resourceLibrary.Get());
    return CDialogBase::DoModal();
}

void CIkwEnvDlg::OnAttach(HWND window)
{
    m_iconList.Attach(GetDlgItem(window, IDC_ENV_ICON_LIST), Bitmaps());
}

INT_PTR CIkwEnvDlg::OnCommand(WORD id, WORD code, HWND)
{
    // Handles only button clicks; every other notification code returns FALSE.
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        EndDialog(m_hWnd, IDCANCEL);
        return TRUE;
    case IDHELP:
        OnHelpButton();
        return TRUE;
    case IDC_ENV_SOUND:
        // Only copies the check boxes into members; nothing is stored until OK.
        UpdateData(1);
        return TRUE;
    case IDC_ENV_DEFAULTS:
        OnDefaults();
        return TRUE;
    case IDC_ENV_TRAY:
        OnTrayIconCheck();
        return TRUE;
    case IDC_ENV_SHARED:
        OnSharedCheck();
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CIkwEnvDlg::OnNotify(NMHDR* header)
{
    if (!header)
        return FALSE;
    if (header->idFrom == IDC_ENV_NOTIFY_LIST)
        return m_notifyList.OnNotify(header) ? TRUE : FALSE;
    if (header->idFrom == IDC_ENV_ICON_LIST) {
        if (header->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
            // Only a row becoming selected counts, so the previous row losing its selection, and
            // focus-only changes, are ignored.
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
                !(change->uOldState & LVIS_SELECTED))
                OnIconSelected(change->iItem);
            return TRUE;
        }
        if (header->code == NM_SETFOCUS || header->code == NM_KILLFOCUS) {
            // The icon list draws its own frames, so it is told of focus changes to redraw its
            // inner highlight or drop it.
            m_iconList.SetFocusFlag(header->code == NM_SETFOCUS);
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CIkwEnvDlg::OnPaint()
{
    CScopedPaint paint(m_hWnd);
    return TRUE;
}

BOOL CIkwEnvDlg::OnInitDialog()
{
    CTraceScope trace(L"CIkwEnvDlg::OnInitDialog");
    trace.Write(L"enter : MultiExecuteCheck\n");
    HWND live = nullptr;
    HANDLE mapping = nullptr;
    // On MapCheckLive the other dialog's window, returned in live, is brought to the front. On
    // MapCheckFailed this dialog just closes as well.
    const int check = MultiExecuteCheck(m_strPrinterName, m_strPortName, MapKindSettings, m_hWnd, &live, &mapping);
    // The mapping handle is owned from here on, and is moved into m_hSettingsMap only when this
    // dialog keeps the slot.
    CKernelHandle registration(mapping);
    if (check == MapCheckLive || check == MapCheckFailed) {
        if (check == MapCheckLive && live)
            SetForegroundWindow(live);
        // Marks the dialog so ReleaseSettingsSlot does not release a slot it never took. The close
        // is posted because the window is still initializing.
        m_bSecondInstance = TRUE;
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    // This dialog's own registration: dialogs of other printers in this
    // process hold theirs.
    m_hSettingsMap = std::move(registration);

    WCHAR type[32] = L"";
    GetPrivateProfileStringW(m_strModelID, L"TVWTYPE", L"", type, ARRAYSIZE(type), m_strModelFile);
    // Case-insensitive comparison: SMART in any letter case marks a smart model.
    m_bSmartModel = CompareStringOrdinal(type, -1, L"SMART", -1, TRUE) == CSTR_EQUAL;

    // Hides the shared check for major version 5 with a nonzero minor, and for any major above 5;
    // UpdateData and SetupSharedPrinter then skip it. For example, 5.0 keeps it and 6.0 hides it.
    if ((m_dwMajorVersion > 4 && m_dwMinorVersion != 0) || m_dwMajorVersion > 5) {
        ShowWindow(GetDlgItem(m_hWnd, IDC_ENV_SHARED), SW_HIDE);
        m_bSharedCheckShown = FALSE;
    }

    WCHAR helpName[kPathChars] = L"";
    WCHAR install[kPathChars] = L"";
    m_strHelpFile.Empty();
    // The help path from the language section is used only when the value is found, the install
    // folder is known, and the two together fit in kPathChars.
    if (GetLanguageValue(L"HelpFile", helpName, sizeof(helpName), m_strModelFile) == 0 &&
        GetInstallPath(install, kPathChars, m_strDriverName, m_strModelID, m_strPrinterName) &&
        lstrlenW(install) + lstrlenW(helpName) < kPathChars)
        m_strHelpFile = CWideString(install) + helpName;
    trace.Write(L"Help file(from dat) = %s\n", static_cast<LPCWSTR>(m_strHelpFile));
    if (m_strHelpFile.IsEmpty()) {
        m_strHelpFile = LocateDriverHelpFile(m_strDriverName, m_strModelID, m_strPrinterName, m_strModelFile);
        trace.Write(L"Help file(from tvdi) = %s\n", static_cast<LPCWSTR>(m_strHelpFile));
    }

    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    SetWindowContextHelpId(m_hWnd, HelpContexts()[0].context);

    CWideString caption;
    caption.LoadString(IDS_SETTINGS_CAPTION, m_resourceLibrary.Get());
    caption += L" : ";
    // Falls back to the port name when the printer name is empty.
    caption += m_strPrinterName.IsEmpty() ? m_strPortName : m_strPrinterName;
    SetWindowTextW(m_hWnd, caption);

    WCHAR sound[16] = L"";
    // Sound is available only when the model's SOUND value is found and nonzero; a value of 0 or a
    // missing entry hides the sound controls below.
    m_bSoundUnavailable = !(GetLanguageValue(L"SOUND", sound, sizeof(sound), m_strModelFile) == 0 && _wtoi(sound) != 0);

    // Must run before CreateNtfyList, which uses the target key found here, and before SetState,
    // which reads the tray values.
    GetFromReg();
    CWideString headers[4];
    const UINT headerIds[4] = {IDS_ENV_NOTIFY_HEADER, IDS_ENV_STATE_HEADER, IDS_ENV_ON, IDS_ENV_OFF};
    for (int i = 0; i < 4; ++i)
        headers[i].LoadString(headerIds[i], m_resourceLibrary.Get());
    m_notifyList.Attach(GetDlgItem(m_hWnd, IDC_ENV_NOTIFY_LIST), Bitmaps(), headers[0], headers[1], headers[2],
                        headers[3]);
    CreateNtfyList();
    m_notifyList.FitColumns();
    // Only 1 counts as on; GetFromReg has already limited the chosen index to 0 to 2.
    m_iconList.SetState(m_dwTrayIconEnable == 1, static_cast<int>(m_dwTrayIconSelected));

    // Preview bitmaps 0 to 2 match the three icons; slot 3 is shown when the tray icon is off.
    for (int i = 0; i < 3; ++i)
        m_hPreview[i].Reset(LoadBitmapW(Bitmaps(), MAKEINTRESOURCEW(IDB_ENV_PREVIEW_FIRST + i)));
    m_hPreview[3].Reset(LoadBitmapW(Bitmaps(), MAKEINTRESOURCEW(IDB_ENV_PREVIEW_NONE)));
    UpdatePreview();
    m_hTrayIcon.Reset(static_cast<HICON>(LoadImageW(Bitmaps(), MAKEINTRESOURCEW(IDI_ENV_TRAY), IMAGE_ICON, 16, 16, 0)));
    SendDlgItemMessageW(m_hWnd, IDC_ENV_TRAY_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_hTrayIcon.Get()), 0);
    if (m_bSoundUnavailable) {
        ShowWindow(GetDlgItem(m_hWnd, IDC_ENV_SOUND), SW_HIDE);
        ShowWindow(GetDlgItem(m_hWnd, IDC_ENV_SOUND_ICON), SW_HIDE);
    } else {
        m_hSoundIcon.Reset(
            static_cast<HICON>(LoadImageW(Bitmaps(), MAKEINTRESOURCEW(IDI_ENV_SOUND), IMAGE_ICON, 16, 16, 0)));
        SendDlgItemMessageW(m_hWnd, IDC_ENV_SOUND_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_hSoundIcon.Get()), 0);
    }
    SetupSharedPrinter();
    // Paired with HH_UNINITIALIZE in OnDestroy, which checks m_bHtmlHelpInitialized.
    SystemCalls().pfnHtmlHelpW(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&m_dwHtmlHelpCookie));
    m_bHtmlHelpInitialized = TRUE;
    if (IsChmFile(m_strHelpFile)) {
        HH_WINTYPE* own = nullptr;
        // The help file's own window type supplies the caption that SetHelpWindowType later gives
        // the pop-up window.
        SystemCalls().pfnHtmlHelpW(m_hWnd, m_strHelpFile, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&own));
        if (own && own->pszCaption)
            m_strHelpCaption = own->pszCaption;
    }
    // Last step: pushes every member read above into the check boxes.
    UpdateData(0);
    return TRUE;
}

UINT CIkwEnvDlg::ModelInt(LPCWSTR key, int defaultValue) const
{
    return GetPrivateProfileIntW(m_strModelID, key, defaultValue, m_strModelFile);
}

BOOL CIkwEnvDlg::GetFromReg()
{
    CTraceScope trace(L"CIkwEnvDlg::GetFromReg");
    WCHAR keyPath[kPathChars] = L"";
    bool network = false;
    // Finds or creates this printer's entry. An empty keyPath leaves m_strTargetKey empty, which
    // makes CreateNtfyList skip the subkey and makes SetToReg fail.
    FindOrCreateTargetEntry(m_strPrinterName, m_strPortName, m_strModelID, &network, keyPath, nullptr);
    m_strTargetKey = keyPath;
    CRegistryKey key;
    if (!keyPath[0] || !key.Open(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS))
        return FALSE;
    // A value the user never stored takes the model's default, which is
    // stored from now on.
    auto storedOrModel = [&](LPCWSTR name) {
        DWORD value = 0;
        if (!ReadDword(key, name, value)) {
            value = ModelInt(name, 0);
            key.SetDword(name, value);
        }
        return value;
    };
    // Only a stored 1 turns a switch on; any other value, such as 2, reads as off. Without sound
    // the value is neither read nor written.
    m_dwSoundNotifyEnable = m_bSoundUnavailable ? 0 : (storedOrModel(L"SoundNotifyEnable") == 1 ? 1 : 0);
    m_dwTrayIconEnable = storedOrModel(L"TrayIconEnable") == 1 ? 1 : 0;
    // Only the three icons there are; the tray program shows no other.
    const DWORD selected = storedOrModel(L"TrayIconSelected");
    // For example, a stored 5 becomes 0 here, while the stored 5 itself stays in the registry.
    m_dwTrayIconSelected = selected < static_cast<DWORD>(CIconChoiceList::kIconCount) ? selected : 0;
    CCheckBid bid(m_strDriverName, m_strPrinterName);
    m_nQbApiVersion = bid.Generation();
    m_bAgentStart = bid.IsMonitoringAllowed() ? TRUE : FALSE;
    // The check box starts equal to the agent's state; OnOK acts only when the two differ.
    m_bAgentCheck = m_bAgentStart;
    return TRUE;
}

void CIkwEnvDlg::CreateNtfyList()
{
    CTraceScope trace(L"CIkwEnvDlg::CreateNtfyList");
    CopyNotifyDefaults(m_strTargetKey, m_strModelID, m_strModelFile);
    const CWideString subkey = m_strTargetKey + L"\\" + kNotifySubkey;
    trace.Write(L"strNtfySubKey = %s\n", static_cast<LPCWSTR>(subkey));
    CRegistryKey notify;
    if (!m_strTargetKey.IsEmpty())
        notify.Create(HKEY_CURRENT_USER, subkey, KEY_ALL_ACCESS);

    WCHAR text[kPathChars];
    int index = 0, notifyClass = 0, count = 0;
    // The first pass only counts the items so the array can be sized; the second pass starts again
    // from index 0.
    while (EnumNotifyItem(m_resourceLibrary.Get(), &index, text, &notifyClass) == 0)
        ++count;
    m_pNotifyItems.reset();
    m_nNotifyItems = 0;
    // Sized count + 1 and filled from index 1, so slot 0 is never used.
    m_pNotifyItems.reset(new (std::nothrow) NotifyItemRecord[count + 1]);
    // On allocation failure the list stays empty and the count stays 0.
    if (!m_pNotifyItems)
        return;
    m_nNotifyItems = count;
    index = 0;
    for (int item = 1; item <= count && EnumNotifyItem(m_resourceLibrary.Get(), &index, text, &notifyClass) == 0;
         ++item) {
        NotifyItemRecord& record = m_pNotifyItems[item];
        record.id = notifyClass;
        record.text = text;
        // Value names are the class number in three digits; for example, class 7 gives 007, and
        // its model default is read from ITEM007.
        wsprintfW(record.valueName, L"%03d", notifyClass);
        DWORD value = 0;
        // When the target key is empty the notify key is not open, so ReadDword reports the value
        // missing and the model default is used.
        const bool stored = ReadDword(notify, record.valueName, value);
        trace.Write(L"lRet = %d, Status = %d\n", stored ? 0 : 1, value);
        if (!stored) {
            const CWideString entry = CWideString(L"ITEM") + record.valueName;
            trace.Write(L"strDatEntry = %s\n", static_cast<LPCWSTR>(entry));
            value = ModelInt(entry, 0);
            notify.SetDword(record.valueName, value);
        }
        record.value = value;
        // Only 1 counts as on.
        m_notifyList.AddRow(record.text, value == 1, record.id);
    }
    m_notifyList.Sort();
}

BOOL CIkwEnvDlg::SetToReg()
{
    CTraceScope trace(L"CIkwEnvDlg::SetToReg");
    CRegistryKey key;
    // Fails without writing anything when there is no entry.
    if (m_strTargetKey.IsEmpty() || !key.Open(HKEY_CURRENT_USER, m_strTargetKey, KEY_ALL_ACCESS))
        return FALSE;
    // Reads the check boxes first, so the stored values match what the dialog shows.
    UpdateData(1);
    key.SetDword(L"SoundNotifyEnable", m_dwSoundNotifyEnable);
    key.SetDword(L"TrayIconEnable", m_dwTrayIconEnable);
    key.SetDword(L"TrayIconSelected", m_dwTrayIconSelected);
    CRegistryKey notify;
    notify.Create(HKEY_CURRENT_USER, m_strTargetKey + L"\\" + kNotifySubkey, KEY_ALL_ACCESS);
    // Rows are written by their ids rather than their positions, so the order after Sort does not
    // matter.
    for (int row = 0; row < m_notifyList.RowCount(); ++row) {
        WCHAR name[8];
        wsprintfW(name, L"%03d", m_notifyList.RowId(row));
        notify.SetDword(name, m_notifyList.IsOn(row) ? 1 : 0);
    }
    return TRUE;
}

void CIkwEnvDlg::UpdateData(int toMembers)
{
    // Does nothing before the window exists.
    if (!m_hWnd)
        return;
    if (toMembers) {
        m_dwTrayIconEnable = IsDlgButtonChecked(m_hWnd, IDC_ENV_TRAY) == BST_CHECKED ? 1 : 0;
        m_dwSoundNotifyEnable = IsDlgButtonChecked(m_hWnd, IDC_ENV_SOUND) == BST_CHECKED ? 1 : 0;
        // While the shared check is hidden, m_bAgentCheck keeps the value read from the agent's
        // state.
        if (m_bSharedCheckShown)
            m_bAgentCheck = IsDlgButtonChecked(m_hWnd, IDC_ENV_SHARED) == BST_CHECKED;
    } else {
        CheckDlgButton(m_hWnd, IDC_ENV_TRAY, m_dwTrayIconEnable == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(m_hWnd, IDC_ENV_SOUND, m_dwSoundNotifyEnable == 1 ? BST_CHECKED : BST_UNCHECKED);
        if (m_bSharedCheckShown)
            CheckDlgButton(m_hWnd, IDC_ENV_SHARED, m_bAgentCheck ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CIkwEnvDlg::UpdatePreview()
{
    // Index 3 is shown when the tray icon is off, and also for any index above 2.
    const HBITMAP preview = m_dwTrayIconEnable == 1 && m_dwTrayIconSelected < 3 ? m_hPreview[m_dwTrayIconSelected].Get()
                                                                                : m_hPreview[3].Get();
    SendDlgItemMessageW(m_hWnd, IDC_ENV_PREVIEW, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(preview));
}

void CIkwEnvDlg::OnDefaults()
{
    // Captures the tray and shared check boxes first, so the final UpdateData(0) writes their
    // current states back and only sound and notifications are reset.
    UpdateData(1);
    // Without sound the switch stays off whatever the model says.
    m_dwSoundNotifyEnable = !m_bSoundUnavailable && ModelInt(L"SoundNotifyEnable", 0) == 1 ? 1 : 0;
    for (int row = 0; row < m_notifyList.RowCount(); ++row) {
        WCHAR key[16];
        wsprintfW(key, L"ITEM%03d", m_notifyList.RowId(row));
        m_notifyList.SetOn(row, ModelInt(key, 0) == 1);
    }
    UpdateData(0);
}

void CIkwEnvDlg::OnTrayIconCheck()
{
    UpdateData(1);
    // Empties or refills the icon list with the current choice, then updates the preview; the last
    // UpdateData(0) rewrites the boxes from the same values.
    m_iconList.SetState(m_dwTrayIconEnable == 1, static_cast<int>(m_dwTrayIconSelected));
    UpdatePreview();
    UpdateData(0);
}

void CIkwEnvDlg::OnIconSelected(int row)
{
    // Stores the image index rather than the row, so it matches the registry value and the frame
    // drawing.
    const int image = m_iconList.ImageOf(row);
    if (image < 0)
        return;
    m_dwTrayIconSelected = static_cast<DWORD>(image);
    m_iconList.SetChosen(image);
    UpdatePreview();
}

void CIkwEnvDlg::SwitchAgent(int mode, int* started)
{
    CWaitDlg wait(m_strDriverName, m_strPrinterName, m_strResourcePath, m_hWnd);
    // With a wait-dialog template in the resource library, the switch runs under that dialog;
    // otherwise it runs directly.
    if (CWaitDlg::HasTemplate(m_resourceLibrary.Get())) {
        wait.DoModal(mode);
        *started = wait.GetResult();
    } else {
        *started = wait.SetSKeeperEx(mode);
    }
}

void CIkwEnvDlg::OnOK()
{
    CTraceScope trace(L"CIkwEnvDlg::OnOK");
    UpdateData(1);
    SetToReg();
    // When the shared check is unchanged, the settings are saved and the agent is left alone.
    if (m_bAgentCheck == m_bAgentStart) {
        EndDialog(m_hWnd, IDOK);
        return;
    }
    // 1 starts monitoring (off to on); 0 stops it.
    const int mode = !m_bAgentStart && m_bAgentCheck ? 1 : 0;
    int started = 0;
    SwitchAgent(mode, &started);
    // ChkSRP returns -1 when the service is missing, 1 when it exists but is not running, 2 when
    // it is running, 0 when its state is unknown, and -2 when there is no service manager. A
    // missing service is installed when monitoring just started or is allowed; an existing one is
    // removed when monitoring is not allowed or was just stopped.
    if (IsNT()) {
        const BOOL allowed = CCheckBid(m_strDriverName, m_strPrinterName).IsMonitoringAllowed();
        const int service = ChkSRP();
        trace.Write(L"started = %d, mode = %d, allowed = %d, service = %d\n", started, mode, allowed, service);
        // An unreachable service manager or an unknown state decides nothing.
        if (service == -1) {
            if ((started && mode == 1) || allowed)
                SetSRP(1);
        } else if (service == 1 || service == 2) {
            if (!allowed || (started && mode == 0))
                SetSRP(0);
        }
    }
    EndDialog(m_hWnd, IDOK);
}

BOOL CIkwEnvDlg::HasNwLink() const
{
    // True only when the NWLINK key exists and the API generation is below 2.
    return KeyExists(HKEY_LOCAL_MACHINE, kNwLinkKey) && m_nQbApiVersion < 2;
}

void CIkwEnvDlg::OnSharedCheck()
{
    UpdateData(1);
    // On Win9x with NWLINK the check cannot be turned on: a message is shown and the box is
    // cleared again.
    if (m_bAgentCheck && IsWin9x() && HasNwLink()) {
        ShowResourceMessage(m_hWnd, m_resourceLibrary.Get());
        m_bAgentCheck = FALSE;
    }
    UpdateData(0);
}

BOOL CIkwEnvDlg::IsEnableSharedCheck() const
{
    CTraceScope trace(L"CIkwEnvDlg::IsEnableSharedCheck");
    const LONG type =
        InstallScriptGetDword(m_strPrinterName, CWideString(kDriverKeyPrefix) + m_strDriverName, L"SKeeperType");
    // Only an SKeeperType of exactly 0 forbids the shared check.
    if (type == 0) {
        trace.Write(L"0 == SKeeperType\n");
        return FALSE;
    }
    return TRUE;
}

BOOL CIkwEnvDlg::IsUserAdmin() const
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // The SID of the built-in Administrators group.
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return FALSE;
    BOOL member = FALSE;
    // A failed membership check counts as not a member.
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    return member;
}

void CIkwEnvDlg::SetupSharedPrinter()
{
    CTraceScope trace(L"CIkwEnvDlg::SetupSharedPrinter");
    if (!m_bSharedCheckShown)
        return;
    const HWND shared = GetDlgItem(m_hWnd, IDC_ENV_SHARED);
    bool possible = false;
    // Generation 4 looks for the SHARE4 key, generation 3 never allows sharing, and every other
    // generation asks the port.
    if (m_nQbApiVersion == 4)
        possible = KeyExists(HKEY_LOCAL_MACHINE, kShare4Key);
    else if (m_nQbApiVersion != 3)
        possible = CCheckBid(m_strDriverName, m_strPrinterName).IsSharedPort() != FALSE;
    if (!possible) {
        EnableWindow(shared, FALSE);
        m_bSharedCheckDisabled = TRUE;
        return;
    }
    m_bSharedCheckAllowed = IsEnableSharedCheck();
    // A smart model needs a nonzero SKeeperType.
    if (m_bSmartModel && !m_bSharedCheckAllowed) {
        EnableWindow(shared, FALSE);
        m_bSharedCheckDisabled = TRUE;
        return;
    }
    if (IsNT()) {
        // Non-administrators see the check disabled, but the service is still brought in line
        // below.
        if (!IsUserAdmin()) {
            EnableWindow(shared, FALSE);
            m_bSharedCheckDisabled = TRUE;
        }
        const BOOL allowed = CCheckBid(m_strDriverName, m_strPrinterName).IsMonitoringAllowed();
        const int service = ChkSRP();
        // With monitoring allowed, a missing service is installed and an existing one refreshed;
        // without it, an existing one is removed. Results of 0 and -2 change nothing.
        if (service == -1 && allowed)
            SetSRP(1);
        else if ((service == 1 || service == 2) && allowed)
            UpdateServiceProgram();
        else if ((service == 1 || service == 2) && !allowed)
            SetSRP(0);
    } else if (IsWin9x()) {
        // Stops monitoring at once and clears both flags, so OnOK sees no change.
        if (m_bAgentCheck && HasNwLink()) {
            ShowResourceMessage(m_hWnd, m_resourceLibrary.Get());
            CWaitDlg wait(m_strDriverName, m_strPrinterName, m_strResourcePath, nullptr);
            wait.SetSKeeperEx(0);
            m_bAgentCheck = FALSE;
            m_bAgentStart = FALSE;
        }
    }
}

int CIkwEnvDlg::ChkSRP() const
{
    CTraceScope trace(L"CIkwEnvDlg::ChkSRP");
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    // Returns -2 when the service manager cannot be opened; OnOK and SetupSharedPrinter then do
    // nothing.
    if (!manager)
        return -2;
    const CWideString name = m_strServiceName.IsEmpty() ? CWideString(kDefaultServiceName) : m_strServiceName;
    trace.Write(L"ServiceName : %s\n", static_cast<LPCWSTR>(name));
    int state = 0;
    SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
    if (!service) {
        // Only a service that is not there is missing; any other failure
        // leaves its state unknown.
        state = GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? -1 : 0;
    } else {
        SERVICE_STATUS status = {};
        if (QueryServiceStatus(service, &status))
            state = status.dwCurrentState == SERVICE_RUNNING ? 2 : 1;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
}

CWideString CIkwEnvDlg::ServiceProgramDestination() const
{
    WCHAR folder[kPathChars] = L"";
    // Only a named service uses the common application-data folder; otherwise, or when the folder
    // lookup fails or the path is too long, the system directory is used.
    if (!m_strServiceName.IsEmpty() &&
        SystemCalls().pfnGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE)) {
        CWideString path;
        path.Format(L"%s%s%s", folder, L"\\Torva", L"\\TVW!3 SSRP");
        if (!path.IsEmpty() && path.GetLength() < kPathChars)
            return path;
    }
    if (!GetSystemDirectoryW(folder, kPathChars))
        return CWideString();
    return CWideString(folder);
}

int CIkwEnvDlg::SetSRP(int install) const
{
    CTraceScope trace(L"CIkwEnvDlg::SetSRP");
    WCHAR source[kPathChars] = L"";
    // Returns -1 when there is no source path, -2 when the source file is missing, and 0 when the
    // destination does not fit or the copy fails; otherwise it returns StartProgram's result.
    if (!GetServiceProgramPath(source, m_strDriverName, m_strModelID, m_strPrinterName) || !source[0])
        return -1;
    if (!FileExists(source))
        return -2;
    trace.Write(L"Source ServiceName : %s\n", source);
    const CWideString folder = ServiceProgramDestination();
    const CWideString sourceText(source);
    const CWideString name = sourceText.Mid(sourceText.ReverseFind() + 1);
    if (folder.IsEmpty() || folder.GetLength() + 1 + name.GetLength() >= kPathChars)
        return 0;
    const CWideString destination = folder + L"\\" + name;
    trace.Write(L"Destination ServiceName : %s\n", static_cast<LPCWSTR>(destination));
    if (install) {
        const CWideString parent = folder.Left(folder.ReverseFind());
        // Creates the parent, then the folder itself. Their results are not checked; CopyFileW
        // reports a folder that is still missing.
        CreateDirectoryW(parent, nullptr);
        CreateDirectoryW(folder, nullptr);
        // FALSE lets the copy overwrite an existing one.
        if (!CopyFileW(source, destination, FALSE)) {
            trace.Write(L"CopyFile failed : %u\n", GetLastError());
            return 0;
        }
    }
    // Installs with /IS and removes with /R, both run from the copy rather than the source.
    return StartProgram(destination, install ? L"/IS" : L"/R");
}

int CIkwEnvDlg::GetServiceCopyState() const
{
    WCHAR source[kPathChars] = L"";
    if (!GetServiceProgramPath(source, m_strDriverName, m_strModelID, m_strPrinterName) || !source[0])
        return -1;
    const CWideString folder = ServiceProgramDestination();
    if (folder.IsEmpty())
        return -1;
    const CWideString sourceText(source);
    const CWideString destination = folder + L"\\" + sourceText.Mid(sourceText.ReverseFind() + 1);
    WIN32_FILE_ATTRIBUTE_DATA sourceData = {}, copyData = {};
    if (!GetFileAttributesExW(source, GetFileExInfoStandard, &sourceData))
        return -3;
    // Returns 1 (copy needed) when there is no copy yet, and -3 when the source's attributes
    // cannot be read.
    if (!GetFileAttributesExW(destination, GetFileExInfoStandard, &copyData))
        return 1;
    // The copy is current when it was written no earlier than the program.
    return CompareFileTime(&copyData.ftLastWriteTime, &sourceData.ftLastWriteTime) >= 0 ? 0 : 1;
}

void CIkwEnvDlg::UpdateServiceProgram() const
{
    CTraceScope trace(L"CIkwEnvDlg::UpdateServiceProgram");
    // Only a missing or older copy triggers the reinstall.
    if (GetServiceCopyState() != 1)
        return;
    SetSRP(0);
    // Waits for up to 20 rounds while the service still exists, each ScaledWait(500) long, then
    // installs again whatever the outcome.
    for (int i = 0; i < 20; ++i) {
        const int state = ChkSRP();
        if (state != 1 && state != 2)
            break;
        Sleep(ScaledWait(500));
    }
    SetSRP(1);
}

CWideString CIkwEnvDlg::HelpTopic(LPCWSTR helpFile, DWORD context)
{
    CWideString topic;
    // For example, context 0x3010 gives file::HTML\0X3010.htm followed by > and the window type.
    topic.Format(L"%s::HTML\\0X%04X.htm>%s", helpFile ? helpFile : L"", context, kHelpWindowType);
    return topic;
}

const HelpContextEntry* CIkwEnvDlg::HelpContexts() const
{
    return kHelpContexts;
}

DWORD CIkwEnvDlg::ContextOf(int id) const
{
    const HelpContextEntry* entries = HelpContexts();
    // Scans up to the zero terminator; an unknown id gives 0, which callers treat as no help.
    for (const HelpContextEntry* entry = entries; entry->control; ++entry)
        if (entry->control == id)
            return entry->context;
    return 0;
}

DWORD CIkwEnvDlg::ContextAtPoint(POINT screen) const
{
    // Only the two group frames give a topic; any other point on the dialog gives 0.
    for (int frame : {IDC_ENV_NOTIFY_FRAME, IDC_ENV_TRAY_FRAME}) {
        RECT rect;
        const HWND control = GetDlgItem(m_hWnd, frame);
        if (control && GetWindowRect(control, &rect) && PtInRect(&rect, screen))
            return ContextOf(frame);
    }
    return 0;
}

void CIkwEnvDlg::OnHelpButton()
{
    if (m_strHelpFile.IsEmpty())
        return;
    // The button always opens the dialog's own topic, from row 0.
    const DWORD context = HelpContexts()[0].context;
    if (IsChmFile(m_strHelpFile)) {
        SetHelpWindowType();
        SystemCalls().pfnHtmlHelpW(m_hWnd, m_strHelpFile + L">" + kHelpWindowType, HH_HELP_CONTEXT, context);
    } else {
        SystemCalls().pfnWinHelpW(m_hWnd, m_strHelpFile, HELP_CONTEXT, context);
    }
}

INT_PTR CIkwEnvDlg::OnHelpInfo(HELPINFO* info)
{
    // Only window help is handled; help for menus is swallowed.
    if (!info || info->iContextType != HELPINFO_WINDOW)
        return TRUE;
    const HWND control = static_cast<HWND>(info->hItemHandle);
    // The dialog itself maps to row 0's id, so ContextOf finds the dialog topic.
    const int id = control == m_hWnd ? HelpContexts()[0].control : info->iCtrlId;
    ShowControlHelp(control, id, false);
    return TRUE;
}

INT_PTR CIkwEnvDlg::OnContextMenu(HWND clicked, int x, int y)
{
    CTraceScope trace(L"CIkwEnvDlg::OnContextMenu");
    trace.Write(L"hWnd=%d, m_hWnd=%d, x = %d, y = %d\n", static_cast<int>(reinterpret_cast<INT_PTR>(clicked)),
                static_cast<int>(reinterpret_cast<INT_PTR>(m_hWnd)), x, y);
    if (m_strHelpFile.IsEmpty() || !clicked)
        return TRUE;
    if (clicked != m_hWnd) {
        ShowControlHelp(clicked, GetDlgCtrlID(clicked), true);
        return TRUE;
    }
    POINT point = {x, y};
    // Coordinates of -1,-1 come from the keyboard, and the cursor position is used instead.
    if (x == -1 && y == -1)
        GetCursorPos(&point);
    const DWORD context = ContextAtPoint(point);
    // Opens the topic only for a CHM file, and only after the user picks the single menu entry.
    if (!context || !IsChmFile(m_strHelpFile) || !PopUpHelpMenu(point.x, point.y))
        return TRUE;
    SetHelpWindowType();
    SystemCalls().pfnHtmlHelpW(m_hWnd, HelpTopic(m_strHelpFile, context), HH_DISPLAY_TOPIC, 0);
    return TRUE;
}

void CIkwEnvDlg::ShowControlHelp(HWND control, int id, bool contextMenu)
{
    if (m_strHelpFile.IsEmpty())
        return;
    // The pair table read as the DWORD array that both help functions take; the static_assert at
    // the top guards its layout.
    const DWORD* ids = reinterpret_cast<const DWORD*>(HelpContexts());
    if (!IsChmFile(m_strHelpFile)) {
        // WinHelp finds the control's pop-up in the pair table itself.
        SystemCalls().pfnWinHelpW(control, m_strHelpFile, contextMenu ? HELP_CONTEXTMENU : HELP_WM_HELP,
                                  reinterpret_cast<ULONG_PTR>(ids));
        return;
    }
    // The three standard buttons have no row in the table, so HTML Help gets the whole table and
    // shows its text pop-up.
    if (IsOkCancelOrHelp(id)) {
        SystemCalls().pfnHtmlHelpW(control, m_strHelpFile, contextMenu ? HH_TP_HELP_CONTEXTMENU : HH_TP_HELP_WM_HELP,
                                   reinterpret_cast<DWORD_PTR>(ids));
        return;
    }
    const DWORD context = ContextOf(id);
    if (!context)
        return;
    if (contextMenu) {
        POINT cursor = {};
        GetCursorPos(&cursor);
        if (!PopUpHelpMenu(cursor.x, cursor.y))
            return;
    }
    SetHelpWindowType();
    SystemCalls().pfnHtmlHelpW(m_hWnd, HelpTopic(m_strHelpFile, context), HH_DISPLAY_TOPIC, 0);
}

bool CIkwEnvDlg::PopUpHelpMenu(int x, int y)
{
    CTraceScope trace(L"CIkwEnvDlg::PopUpHelpMenu");
    const CMenuHandle menu(CreatePopupMenu());
    if (!menu)
        return false;
    CWideString text;
    text.LoadString(IDS_HELP_WHATS_THIS, m_resourceLibrary.Get());
    AppendMenuW(menu.Get(), MF_STRING, IDM_HELP_WHATS_THIS, text);
    const int chosen = static_cast<int>(SystemCalls().pfnTrackPopupMenu(
        menu.Get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, m_hWnd, nullptr));
    // TPM_RETURNCMD makes the call return the chosen id instead of posting a command; it gives 0
    // when the menu is dismissed.
    const BOOL track = chosen == IDM_HELP_WHATS_THIS;
    trace.Write(L"bTrack = %d\n", track);
    return track != FALSE;
}

void CIkwEnvDlg::SetHelpWindowType()
{
    HH_WINTYPE type = {};
    type.cbStruct = sizeof(type);
    type.fUniCodeStrings = TRUE;
    type.pszType = kHelpWindowType;
    type.pszCaption = m_strHelpCaption;
    type.fsValidMembers = HHWIN_PARAM_PROPERTIES | HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT;
    // A small tool window without the navigation pane's extra tabs.
    type.fsWinProperties = HHWIN_PROP_NODEF_EXSTYLES | HHWIN_PROP_ONTOP;
    type.dwExStyles = WS_EX_TOOLWINDOW;
    // The window is a quarter of the screen each way, placed at the cursor and pushed back onto
    // the screen; for example, 1920 x 1080 with the cursor at 1800,1000 gives 480 x 270 at
    // 1440,810.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int width = screenWidth / 4, height = screenHeight / 4;
    POINT cursor = {};
    GetCursorPos(&cursor);
    int left = cursor.x, top = cursor.y;
    if (left + width > screenWidth)
        left = screenWidth - width;
    if (top + height > screenHeight)
        top = screenHeight - height;
    type.rcWindowPos = {left < 0 ? 0 : left, top < 0 ? 0 : top, 0, 0};
    type.rcWindowPos.right = type.rcWindowPos.left + width;
    type.rcWindowPos.bottom = type.rcWindowPos.top + height;
    SystemCalls().pfnHtmlHelpW(m_hWnd, nullptr, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
}

void CIkwEnvDlg::ReleaseSettingsSlot()
{
    if (!m_hSettingsMap)
        return;
    // A second instance never took the slot, so it only closes the handle.
    if (!m_bSecondInstance)
        ReleaseMapPrinter(m_hSettingsMap.Get(), m_strPrinterName, m_strPortName, MapKindSettings);
    m_hSettingsMap.Reset();
}

INT_PTR CIkwEnvDlg::OnDestroy()
{
    // Frees the notify records along with the window; the destructor's ReleaseSettingsSlot then
    // finds nothing left to release.
    m_pNotifyItems.reset();
    m_nNotifyItems = 0;
    ReleaseSettingsSlot();
    if (m_bHtmlHelpInitialized)
        SystemCalls().pfnHtmlHelpW(nullptr, nullptr, HH_UNINITIALIZE, m_dwHtmlHelpCookie);
    m_bHtmlHelpInitialized = FALSE;
    return TRUE;
}
