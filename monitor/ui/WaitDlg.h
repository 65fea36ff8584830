#pragma once
// The small dialog shown while the settings dialog switches the status agent
// on or off. It switches the agent through the status-agent control library
// (CSKeeperControl) or, when that library is not available, through the
// communication set-up program qbapiset.exe, and closes when the switch
// reports back (WM_USER+11 from the control library's worker, WM_USER+10
// from the program) or after a time-out.
//
// A modal dialog of the framework (keeping its template's font and place)
// from template 111 of the resource library that the settings dialog names;
// built on the stack around one switch.
#include "DialogBase.h"
#include "ResourceLibrary.h"
#include "SKeeperControl.h"
#include "WideString.h"
#include <windows.h>

class CWaitDlg : public CDialogBase
{
public:
    // Messages that end the wait.
    static constexpr UINT kQbApiSetupMessage = WM_USER + 10;
    static constexpr UINT kAgentControlMessage = WM_USER + 11;
    // Timers: the first tick starts the switch, the second ends the wait.
    static constexpr UINT_PTR kStartTimer = 1;
    static constexpr DWORD kStartDelayMs = 100;
    static constexpr UINT_PTR kWaitTimer = 10;
    static constexpr DWORD kWaitMs = 10000;
    // Where the set-up program lies: HKEY_LOCAL_MACHINE, this key's "InstallDir".
    static const wchar_t kQbApiInfoKey[];
    static const wchar_t kSetupProgram[];

    // Loads the resource library of resourcePath and readies the agent
    // control for driver and printer.
    CWaitDlg(LPCWSTR driver, LPCWSTR printer, LPCWSTR resourcePath, HWND owner);
    ~CWaitDlg() override;

    // True when module holds the dialog's template.
    static bool HasTemplate(HMODULE module);

    // Runs the dialog for mode (1 on, 0 off); IDCANCEL when it closed, -1
    // when it could not be shown.
    INT_PTR DoModal(int mode);
    // 1 when the switch was started (also when it ran inline and was done),
    // else 0. Through the control library when it is ready: request 3
    // (uninstall) for mode 0, 2 (install and start) for mode 1, 1 (install)
    // for others, its answer posted to the dialog; else the set-up program
    // with "/Agt=On" (1) or "/Agt=Off" (0), answering to the dialog.
    int SetSKeeperEx(int mode);

    // SetSKeeperEx's result during the dialog.
    int GetResult() const { return m_nResult; }
    const CSKeeperControl& Agent() const { return m_agent; }

protected:
    // Starts the first timer.
    BOOL OnInitDialog() override;
    // The first tick starts the switch, the second ends the wait.
    INT_PTR OnTimer(UINT_PTR id) override;
    INT_PTR OnClose() override;
    INT_PTR OnDestroy() override;
    // The switch reported back.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void StopTimer();
    // Starts qbapiset.exe with the option; its result.
    int RunSetupProgram(LPCWSTR option);

    CResourceLibrary m_library;
    UINT_PTR m_uTimer;
    BOOL m_bPending;
    int m_nMode;
    int m_nResult;
    CWideString m_strDriverName;
    CWideString m_strPrinterName;
    CSKeeperControl m_agent;
};
