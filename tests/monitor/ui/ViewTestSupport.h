#pragma once
// Equipment of the status window parts' tests: a host dialog on the status
// window's template that owns a view and answers the messages the status
// window answers (white statics, owner-drawn buttons), and status objects
// made from status replies of the "@BDC ST2" form.
#include "DialogView.h"
#include "DriverFixture.h"
#include "FrameworkTestSupport.h"
#include "ModelessDlgBase.h"
#include "PrinterStatus.h"
#include "ProgressInfo.h"
#include "ResourceIds.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

// Ends the host with the wParam as its result.
constexpr UINT kEndHostMessage = WM_APP + 1;

class CViewHost : public CModelessDlgBase
{
public:
    explicit CViewHost(int templateId = IDD_STATUS_WINDOW);

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Terminates the panes and ends the dialog.
    void End(int code);

    CDialogView view;
    ViewInitData data = {L"", L"IKWTEST"};
    int initResult = -1;
    // false: the view is not initialised (a test drives a pane of its own).
    bool initView = true;
    // After the view's Initialize, inside WM_INITDIALOG.
    std::function<void(CViewHost&)> onInit;
};

// "@BDC ST2\r\n", the fields' length and the fields (hexadecimal digit pairs).
std::string StatusReply(const char* fieldsHex);
// A status object for a reply of the local channel, or for a forced status
// number; its trouble-shooting choice reads no model data file (pages of
// g_hResourceModule). Null when the reply does not decode.
std::unique_ptr<CPrinterStatus> MakeStatus(const std::string& reply);
std::unique_ptr<CPrinterStatus> MakeForcedStatus(int statusNo);

// A job record as the progress meter keeps it.
PMJobInfo MakeJob(DWORD jobId, LPCWSTR document, DWORD done, DWORD total);

// The window's rectangle of a control in its parent's client coordinates.
RECT ClientRectOf(HWND control);

// A test suite on a simulated driver with one printer, whose names are in
// g_BaseInfo during every test, with the stand-in libraries loaded. Each
// suite installs it from SetUpTestSuite under a driver name of its own
// (unique among the test programs) and removes it in TearDownTestSuite.
class CPrinterTest : public ::testing::Test
{
protected:
    static void InstallPrinter(const wchar_t* variant);
    static void RemovePrinter();
    void SetUp() override;
    void TearDown() override;

    static CDriverFixture* s_fixture;
    static std::wstring s_printer;
    CStandInModules m_modules;
};
