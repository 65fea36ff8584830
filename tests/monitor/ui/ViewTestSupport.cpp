/*
 * Builds the shared pieces for the status-window tests. A host dialog creates a CDialogView on
 * WM_INITDIALOG, paints the dialog and its statics white and passes owner-drawn items to the view.
 * Status objects are decoded from "@BDC ST2" replies through a fresh CStatusInfo. The file also
 * makes sample job records and provides a printer suite base. CViewHost ends through End, so the
 * view is terminated before the modeless loop stops. CPrinterTest keeps one installed printer in
 * static members between InstallPrinter and RemovePrinter, and SetUp copies its names into
 * g_BaseInfo for each test.
 */
#include "ViewTestSupport.h"
#include "BaseInfo.h"
#include "GuardedReply.h"
#include "StatusInfo.h"
#include <cwchar>

namespace {

const DWORD kLocalChannel = 0x10000005;
// A model data file that does not exist: no language section, no
// trouble-shooting keys.
const wchar_t kNoDataFile[] = L"C:\\ikwsim\\no-such-model.ini";

} // namespace

CViewHost::CViewHost(int templateId) : CModelessDlgBase(templateId) {}

void CViewHost::End(int code)
{
    if (initView)
        view.Terminate();
    EndModeless(code);
}

INT_PTR CViewHost::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (initView)
            initResult = view.Initialize(window, GetTemplateModule(), &data);
        // onInit runs after the view exists, so a test can reach its panes from here.
        if (onInit)
            onInit(*this);
        return TRUE;
    case WM_CTLCOLORDLG:
        // The dialog background and the statics share the white stock brush, which needs no
        // deletion.
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_DRAWITEM:
        // wParam carries the id of the control to draw.
        view.OnDrawItem(static_cast<int>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CLOSE:
        // Closing ends with code 2, the same value as IDCANCEL.
        End(2);
        return TRUE;
    case kEndHostMessage:
        End(static_cast<int>(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Example: "0102" gives two field bytes, so the reply is the header, then 0x02 0x00 (the length,
// low byte first), then 0x01 0x02.
std::string StatusReply(const char* fieldsHex)
{
    const std::string fields = Hex(fieldsHex);
    std::string reply = "@BDC ST2\r\n";
    reply += static_cast<char>(fields.size() & 0xFF);
    reply += static_cast<char>(fields.size() >> 8);
    return reply + fields;
}

// Each call uses a fresh CStatusInfo pointed at a data file that does not exist. The caller owns
// the result, which is null when the reply does not decode.
std::unique_ptr<CPrinterStatus> MakeStatus(const std::string& reply)
{
    CStatusInfo info;
    info.Initialize(kNoDataFile);
    return std::unique_ptr<CPrinterStatus>(info.CreateStatusObject(
        kLocalChannel, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, FALSE, 0));
}

std::unique_ptr<CPrinterStatus> MakeForcedStatus(int statusNo)
{
    CStatusInfo info;
    info.Initialize(kNoDataFile);
    return std::unique_ptr<CPrinterStatus>(
        info.CreateStatusObject(statusNo == 1000 ? 0 : kLocalChannel, nullptr, 0, statusNo, FALSE, 0));
}

PMJobInfo MakeJob(DWORD jobId, LPCWSTR document, DWORD done, DWORD total)
{
    PMJobInfo job = {};
    job.dwJobId = jobId;
    job.dwParam = 1;
    // At most kPMTextChars - 1 characters are copied, and the zeroed record supplies the
    // terminator when the name is longer.
    wcsncpy(job.szDocument, document, kPMTextChars - 1);
    job.wProperty[0] = 1;
    wcscpy(job.szMediaType, L"Plain paper");
    wcscpy(job.szPaperSize, L"A4 210 x 297 mm");
    job.dwSheets[0] = 2;
    job.dwSheets[1] = 5;
    job.dwProgress[0] = done;
    job.dwProgress[1] = total;
    job.nInfo104Result = 1;
    job.dwInfo104 = 150;
    return job;
}

RECT ClientRectOf(HWND control)
{
    RECT rect = {};
    // A null control or a failed GetWindowRect leaves the all-zero rectangle. Mapping two points
    // converts both corners.
    if (control && GetWindowRect(control, &rect))
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

CDriverFixture* CPrinterTest::s_fixture = nullptr;
std::wstring CPrinterTest::s_printer;

void CPrinterTest::InstallPrinter(const wchar_t* variant)
{
    // The fixture is stored before Install, so RemovePrinter deletes it even when installing
    // fails.
    s_fixture = new CDriverFixture(variant);
    ASSERT_TRUE(s_fixture->Install()) << s_fixture->Error();
    s_printer = s_fixture->InstallPrinter(L"P");
    ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
}

void CPrinterTest::RemovePrinter()
{
    delete s_fixture;
    s_fixture = nullptr;
}

void CPrinterTest::SetUp()
{
    ASSERT_NE(nullptr, s_fixture);
    ASSERT_TRUE(m_modules.Loaded());
    // g_BaseInfo receives raw pointers, and TearDown sets them back to empty literals.
    g_BaseInfo.PrinterName = s_printer.c_str();
    g_BaseInfo.DriverName = s_fixture->DriverName().c_str();
    g_BaseInfo.PortName = L"FILE:";
}

void CPrinterTest::TearDown()
{
    g_BaseInfo.PrinterName = L"";
    g_BaseInfo.DriverName = L"";
    g_BaseInfo.PortName = L"";
}
