#pragma once
// The version dialog of the status window: the versions of the model data,
// the status viewer, this library, the communication library and the status
// receiver, each as "Ver. " followed by the version. A line whose source is
// missing keeps the template's text; the communication library's and the
// receiver's lines are hidden by the rules below.
#include "BaseInfo.h"
#include "CtrlWnd.h"
#include "ModelessDlgBase.h"
#include "WideString.h"

// What the communication library's line is made of: driver values and the
// values of HKLM "Software\Torva\QBAPIInfo" (empty when missing).
struct QbApiVersionFacts
{
    DWORD version = 0;           // driver value QBAPI_VERSION, 0 when missing
    CWideString fileName;        // the library's file (driver value QBAPI32, else "QBAPI.DLL")
    DWORD keeperType = 0;        // driver value SKeeperType
    bool addNetworkName = false; // driver value ADDNETWORK_NAME is not empty
    CWideString qbapiVersion;    // "QBAPIVersion"
    CWideString versionValue;    // "Version"
    CWideString qbapi4Version;   // "QBAPI4Version"
    CWideString qbapi2Version;   // "QBAPI2Version"
};

class CVersionDlg : public CModelessDlgBase
{
public:
    // The printer's names and paths come from printer (kept by reference).
    explicit CVersionDlg(const CBaseInfo& printer);
    ~CVersionDlg() override;

    void OnAttach(HWND window) override;
    BOOL OnInitDialog() override;
    // IDOK ends with 1.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    // Ends with 2.
    INT_PTR OnClose() override;

    // Whether the communication library's line is shown for the version,
    // library file (its name part, case ignored), status-agent type and
    // ADDNETWORK_NAME; *showWithoutVersion tells whether it is shown even
    // when QBAPIInfo names no base version.
    static bool IsQbApiVersionShown(DWORD version, LPCWSTR fileName, DWORD keeperType, bool addNetworkName,
                                    int* showWithoutVersion);
    // The line's text ("Ver. " + version), empty when the line is hidden.
    // Reads nothing: the QBAPIInfo values of facts are those read when the
    // line is shown.
    static CWideString ComposeQbApiVersionText(const QbApiVersionFacts& facts);

    // "Ver. " + version.
    static CWideString VersionText(LPCWSTR version);

protected:
    void ShowModelVersion();
    void ShowProgramVersion(int control, LPCWSTR valueName, LPCWSTR defaultName);
    void ShowLibraryVersion();
    void ShowQbApiVersion(LPCWSTR fileName);
    void ShowReceiverVersion(LPCWSTR fileName);
    void ShowEnvironmentNotice(LPCWSTR fileName);
    bool HasAddNetworkName() const;
    CWideString CommunicationLibraryFile() const;
    DWORD DriverDword(LPCWSTR valueName) const;
    void ShowLine(int control, int label, const CWideString& text);

    static constexpr int kFirstControl = 289;
    static constexpr int kControlCount = 9;
    CCtrlWnd m_controls[kControlCount]; // 289 to 297
    int m_bShowWithoutVersion;
    const CBaseInfo& m_info; // not owned
};
