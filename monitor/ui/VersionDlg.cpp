/*
 * Fills the version dialog once, in OnInitDialog. It shows the model data's version from the
 * model's profile, the viewer's and receiver's from their files' product versions, this module's
 * own version, and the communication library's version from driver values and the QBAPIInfo
 * registry key. The communication library's file name comes from driver value QBAPI32 or the
 * default QBAPI.DLL. It is read once and decides the library line, whether the receiver line is
 * hidden and whether the environment notice shows. IsQbApiVersionShown and ComposeQbApiVersionText
 * are static and read nothing, so the library line's rules can be worked out from a
 * QbApiVersionFacts alone.
 */
#include "VersionDlg.h"
#include "DriverFiles.h"
#include "FileVersion.h"
#include "InstallScript.h"
#include "MonitorGlobals.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "UniqueHandle.h"

namespace {

const wchar_t kDefaultQbApiFile[] = L"QBAPI.DLL";
const wchar_t kQbApi2File[] = L"QBAPI2.DLL";
const wchar_t kQbApi3File[] = L"QBAPI3.DLL";
const wchar_t kQbApi4File[] = L"QBAPI4.DLL";
const wchar_t kQbApiInfoKey[] = L"Software\\Torva\\QBAPIInfo";
const wchar_t kNoVersion[] = L"N/A";

// The file name part of a path (all of it when it has no backslash).
LPCWSTR NamePart(LPCWSTR path)
{
    if (!path)
        return L"";
    LPCWSTR name = path;
    for (LPCWSTR p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    }
    return name;
}

bool IsFile(LPCWSTR path, LPCWSTR name)
{
    // Only the name part is compared, case ignored, so qbapi4.dll and D:\Lib\QBAPI4.DLL both count
    // as QBAPI4.DLL.
    return lstrcmpiW(NamePart(path), name) == 0;
}

} // namespace

CVersionDlg::CVersionDlg(const CBaseInfo& printer)
    : CModelessDlgBase(IDD_VERSION), m_bShowWithoutVersion(0), m_info(printer)
{
}

CVersionDlg::~CVersionDlg() = default;

CWideString CVersionDlg::VersionText(LPCWSTR version)
{
    return CWideString(L"Ver. ") + version;
}

bool CVersionDlg::IsQbApiVersionShown(DWORD version, LPCWSTR fileName, DWORD keeperType, bool addNetworkName,
                                      int* showWithoutVersion)
{
    // The flag stays 0 when the line is hidden and in the status-agent case, so
    // ComposeQbApiVersionText then needs a base version to show anything.
    int flag = 0;
    bool shown;
    const bool zero = version == 0;
    // Version 3, or version 0 with QBAPI3.DLL, hides the line; versions 1 and 2, or version 0 with
    // any file but QBAPI3.DLL and QBAPI4.DLL, show it with flag 1.
    if (version == 3 || (zero && IsFile(fileName, kQbApi3File))) {
        shown = false;
    } else if (version == 1 || version == 2 || (zero && !IsFile(fileName, kQbApi4File))) {
        shown = true;
        flag = 1;
    } else if (keeperType != 0) {
        // Generation 4 with a status agent: only beside a network module.
        shown = addNetworkName;
    } else {
        // Generation 4 without a status agent (keeperType 0) shows with flag 1; with keeperType 2
        // and no ADDNETWORK_NAME, the branch above hides it.
        shown = true;
        flag = 1;
    }
    if (showWithoutVersion)
        *showWithoutVersion = flag;
    return shown;
}

CWideString CVersionDlg::ComposeQbApiVersionText(const QbApiVersionFacts& facts)
{
    int flag = 0;
    if (!IsQbApiVersionShown(facts.version, facts.fileName, facts.keeperType, facts.addNetworkName, &flag))
        return CWideString();
    // QBAPIVersion wins over Version as the base.
    const CWideString base = facts.qbapiVersion.IsEmpty() ? facts.versionValue : facts.qbapiVersion;
    // Only flag 0 drops a line for lack of a base; with flag 1 an empty base still lets a
    // generation value through.
    if (base.IsEmpty() && flag == 0)
        return CWideString();

    const bool zero = facts.version == 0;
    const CWideString* generation = nullptr;
    // QBAPI4Version is used for version 4 and up or version 0 with QBAPI4.DLL, and QBAPI2Version
    // for version 2 or version 0 with QBAPI2.DLL; anything else shows the base alone.
    if (facts.version >= 4 || (zero && IsFile(facts.fileName, kQbApi4File)))
        generation = &facts.qbapi4Version;
    else if (facts.version == 2 || (zero && IsFile(facts.fileName, kQbApi2File)))
        generation = &facts.qbapi2Version;

    CWideString text;
    if (!generation) {
        text = base;
    } else if (!generation->IsEmpty()) {
        // Example: QBAPI4Version "4.1", QBAPIVersion empty, Version "2.0" and ADDNETWORK_NAME set
        // give "4.1 / 2.0", shown as "Ver. 4.1 / 2.0"; without ADDNETWORK_NAME it is just "Ver.
        // 4.1".
        text = *generation;
        if (facts.addNetworkName && !base.IsEmpty())
            text += CWideString(L" / ") + base;
    } else if (facts.addNetworkName) {
        text = base;
    }
    // The prefix goes only on a non-empty text, so an empty result still hides the line in
    // ShowLine.
    return text.IsEmpty() ? text : VersionText(text);
}

void CVersionDlg::OnAttach(HWND window)
{
    // Slot i holds dialog item kFirstControl + i; every other method indexes m_controls by id
    // minus kFirstControl.
    for (int i = 0; i < kControlCount; ++i)
        m_controls[i].Attach(GetDlgItem(window, kFirstControl + i));
}

void CVersionDlg::ShowLine(int control, int label, const CWideString& text)
{
    HWND value = m_controls[control - kFirstControl].GetHwnd();
    HWND caption = label ? m_controls[label - kFirstControl].GetHwnd() : nullptr;
    // An empty text hides the value and its caption, but a non-empty one only sets the text;
    // nothing here shows a hidden line again.
    if (text.IsEmpty()) {
        ShowWindow(value, SW_HIDE);
        if (caption)
            ShowWindow(caption, SW_HIDE);
        return;
    }
    SetWindowTextW(value, text);
}

DWORD CVersionDlg::DriverDword(LPCWSTR valueName) const
{
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + m_info.DriverName;
    // The value is read through the printer when one is named, else through the driver alone; -1
    // from either reader becomes 0, the same as keeperType 0.
    const LONG value = m_info.PrinterName.IsEmpty()
                           ? InstallScriptGetDwordByDriver(m_info.DriverName, keyPath, valueName)
                           : InstallScriptGetDword(m_info.PrinterName, keyPath, valueName);
    return value == -1 ? 0 : static_cast<DWORD>(value);
}

bool CVersionDlg::HasAddNetworkName() const
{
    WCHAR name[kPathChars];
    // Only GetDriverValue's result is used; the name it reads is discarded.
    return GetDriverValue(name, kPathChars, L"ADDNETWORK_NAME", m_info.DriverName, m_info.ModelID,
                          m_info.PrinterName) != 0;
}

CWideString CVersionDlg::CommunicationLibraryFile() const
{
    WCHAR file[kPathChars];
    if (GetDriverValue(file, kPathChars, L"QBAPI32", m_info.DriverName, m_info.ModelID, m_info.PrinterName))
        return file;
    return kDefaultQbApiFile;
}

void CVersionDlg::ShowModelVersion()
{
    WCHAR profile[kPathChars], version[kPathChars];
    if (!GetProfilePath(profile, kPathChars, m_info.DriverName, m_info.ModelID, m_info.PrinterName))
        return;
    // N/A is the default, so a missing key, an explicit N/A and an empty value all leave the
    // template's text.
    GetPrivateProfileStringW(m_info.ModelID, L"TVWVER", kNoVersion, version, kPathChars, profile);
    if (version[0] && lstrcmpW(version, kNoVersion) != 0)
        SetWindowTextW(m_controls[IDC_VER_MODEL - kFirstControl].GetHwnd(), VersionText(version));
}

void CVersionDlg::ShowProgramVersion(int control, LPCWSTR valueName, LPCWSTR defaultName)
{
    WCHAR path[kPathChars];
    CWideString version;
    if (GetDriverFilePath(path, kPathChars, valueName, defaultName, m_info.DriverName, m_info.ModelID,
                          m_info.PrinterName) &&
        GetFileProductVersion(path, version))
        SetWindowTextW(m_controls[control - kFirstControl].GetHwnd(), VersionText(version));
}

void CVersionDlg::ShowLibraryVersion()
{
    WCHAR path[kPathChars];
    CWideString version;
    const DWORD length = GetModuleFileNameW(g_hOwnModule, path, kPathChars);
    // GetModuleFileNameW returns the buffer size when it truncates, so a length below kPathChars
    // admits only a complete path.
    if (length > 0 && length < static_cast<DWORD>(kPathChars) && GetFileProductVersion(path, version))
        SetWindowTextW(m_controls[IDC_VER_LIBRARY - kFirstControl].GetHwnd(), VersionText(version));
}

void CVersionDlg::ShowQbApiVersion(LPCWSTR fileName)
{
    CTraceScope trace(L"CVersionDlg::ShowQbApiVersion");
    QbApiVersionFacts facts;
    facts.version = GetQbApiVersion(m_info.DriverName, m_info.PrinterName);
    facts.fileName = fileName;
    facts.keeperType = DriverDword(L"SKeeperType");
    facts.addNetworkName = HasAddNetworkName();
    // The flag lands in m_bShowWithoutVersion, and QBAPIInfo is read only for a shown line; a
    // hidden line's facts keep empty versions, and ComposeQbApiVersionText returns empty for it
    // too.
    if (IsQbApiVersionShown(facts.version, fileName, facts.keeperType, facts.addNetworkName, &m_bShowWithoutVersion)) {
        CHklmRegistryKey info(kQbApiInfoKey);
        if (info.IsOpen()) {
            // QueryString's limit is in bytes, here kPathChars wide characters.
            const DWORD bytes = kPathChars * sizeof(WCHAR);
            facts.qbapiVersion = info.QueryString(L"QBAPIVersion", L"", bytes);
            facts.versionValue = info.QueryString(L"Version", L"", bytes);
            facts.qbapi4Version = info.QueryString(L"QBAPI4Version", L"", bytes);
            facts.qbapi2Version = info.QueryString(L"QBAPI2Version", L"", bytes);
        }
    }
    const CWideString text = ComposeQbApiVersionText(facts);
    trace.Write(L"QBAPI_VERSION = %u, file = %s, text = %s\n", facts.version, fileName, static_cast<LPCWSTR>(text));
    ShowLine(IDC_VER_QBAPI, IDC_VER_QBAPI_LABEL, text);
}

void CVersionDlg::ShowReceiverVersion(LPCWSTR fileName)
{
    // QBAPI3.DLL hides the receiver's line; any other file shows T_SRCV's product version, with no
    // default file name.
    if (IsFile(fileName, kQbApi3File)) {
        ShowLine(IDC_VER_RECEIVER, IDC_VER_RECEIVER_LABEL, CWideString());
        return;
    }
    ShowProgramVersion(IDC_VER_RECEIVER, L"T_SRCV", nullptr);
}

void CVersionDlg::ShowEnvironmentNotice(LPCWSTR fileName)
{
    bool lacksEnvironment = false;
    // Only a library named QBAPI.DLL can show the notice: it shows when that library loads but
    // does not export QBGetEnvInfo, and a library that fails to load hides it.
    if (IsFile(fileName, kDefaultQbApiFile)) {
        // Only by full path: the file named, or the default name in the
        // install folder.
        WCHAR path[kPathChars] = L"";
        if (IsAbsolutePath(fileName)) {
            lstrcpynW(path, fileName, kPathChars);
        } else {
            WCHAR folder[kPathChars];
            // Folder and name are joined only when both fit with the terminator; otherwise path
            // stays empty and nothing is loaded.
            if (GetInstallPath(folder, kPathChars, m_info.DriverName, m_info.ModelID, m_info.PrinterName) &&
                lstrlenW(folder) + lstrlenW(fileName) < kPathChars) {
                lstrcpyW(path, folder);
                lstrcatW(path, fileName);
            }
        }
        // LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the library's dependencies in the
        // library's own folder.
        const CModuleHandle library(path[0] ? LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr);
        if (library)
            lacksEnvironment = GetProcAddress(library.Get(), "QBGetEnvInfo") == nullptr;
    }
    const int shown = lacksEnvironment ? SW_SHOW : SW_HIDE;
    ShowWindow(m_controls[IDC_VER_ENV_MARK - kFirstControl].GetHwnd(), shown);
    ShowWindow(m_controls[IDC_VER_ENV_TEXT - kFirstControl].GetHwnd(), shown);
}

BOOL CVersionDlg::OnInitDialog()
{
    CTraceScope trace(L"CVersionDlg::OnInitDialog");
    ShowModelVersion();
    ShowProgramVersion(IDC_VER_VIEWER, L"T_SENV", L"IKWVIEW.EXE");
    ShowLibraryVersion();
    const CWideString file = CommunicationLibraryFile();
    ShowQbApiVersion(file);
    ShowReceiverVersion(file);
    ShowEnvironmentNotice(file);
    // The dialog is shown only after every line is filled.
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

INT_PTR CVersionDlg::OnCommand(WORD id, WORD, HWND)
{
    // Other commands stay unhandled (FALSE); OK ends with 1 and closing with 2, so the owner can
    // tell them apart.
    if (id != IDOK)
        return FALSE;
    EndModeless(1);
    return TRUE;
}

INT_PTR CVersionDlg::OnClose()
{
    EndModeless(2);
    return TRUE;
}
