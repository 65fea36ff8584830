/*
 * Shared body of both package pop-up variants, a modeless dialog. OnInitDialog lets the variant
 * choose the bitmap (SelectInkInfo); ShowPopUp then loads the texts and shows the window, or ends
 * it with 2 when either step fails. m_wBitmapId, set during that choice, is what DrawItem paints
 * into the owner-drawn picture control and what OnPrintImage prints after the user confirms.
 * m_strInkText, read from the ink table, goes into the address that OpenAddress opens in variant
 * 2. Closing stores the check box's choice in the ink's per-user key.
 */
#include "MainFrameBase.h"
#include "Confirm.h"
#include "DibResource.h"
#include "DriverFiles.h"
#include "GdiScope.h"
#include "InkOrderLaunch.h"
#include "MonitorGlobals.h"
#include "PackagePopUp.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SafeFormat.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include <cstddef>
#include <vector>
#include <winspool.h>

namespace {

// A bitmap resource of the module, laid out; false when it is missing or
// not a bitmap.
bool LoadDib(HMODULE module, WORD id, DibLayout& layout)
{
    // A zero id or null module fails before any resource lookup; ReadDibLayout checks the data
    // against the resource size.
    if (!module || !id)
        return false;
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data && ReadDibLayout(data, SizeofResource(module, resource), layout);
}

// The bitmap's colour table as a palette: the used-colour count of entries,
// else 2, 16 or 256 for 1, 4 and 8 bits per pixel, at most 256; null for
// bitmaps without a table.
HPALETTE CreateDibPalette(const DibLayout& layout)
{
    // Colour counts above 256 are cut to 256.
    const DWORD entries = layout.dwColors > 256 ? 256 : layout.dwColors;
    if (entries == 0)
        return nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
    LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    // 0x300 is the palette version GDI expects in a LOGPALETTE.
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(entries);
    const BYTE* table = reinterpret_cast<const BYTE*>(layout.pInfo) + layout.pInfo->bmiHeader.biSize;
    // A core header's table holds three-byte entries and the other headers four-byte ones. Both
    // store blue, green, red, hence the reversed order below.
    const DWORD step = layout.bCoreHeader ? 3 : 4;
    for (DWORD i = 0; i < entries; ++i) {
        const BYTE* colour = table + i * step;
        palette->palPalEntry[i] = {colour[2], colour[1], colour[0], 0};
    }
    return CreatePalette(palette);
}

// The printer's page settings: the user's default (level 9), else the
// global default (8), else the printer's (2); empty when none.
std::vector<BYTE> ReadDevMode(LPCWSTR printer)
{
    std::vector<BYTE> devMode;
    CPrinterHandle handle(printer);
    if (!handle.Get())
        return devMode;
    // Levels are tried in this order. A level whose call fails, or whose DEVMODE is null or too
    // short, falls through to the next.
    for (DWORD level : {9u, 8u, 2u}) {
        CSpoolerBuffer info;
        const bool fetched = info.Fetch([&handle, level](BYTE* data, DWORD size, DWORD* needed) {
            return GetPrinterW(handle.Get(), level, data, size, needed) != FALSE;
        });
        if (!fetched)
            continue;
        const DEVMODEW* mode = level == 9   ? reinterpret_cast<PRINTER_INFO_9W*>(info.Data())->pDevMode
                               : level == 8 ? reinterpret_cast<PRINTER_INFO_8W*>(info.Data())->pDevMode
                                            : reinterpret_cast<PRINTER_INFO_2W*>(info.Data())->pDevMode;
        if (mode && mode->dmSize >= offsetof(DEVMODEW, dmFields)) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(mode);
            // The dmDriverExtra bytes follow the public part, so the driver's private settings are
            // copied along for CreateDC.
            devMode.assign(bytes, bytes + mode->dmSize + mode->dmDriverExtra);
            break;
        }
    }
    return devMode;
}

} // namespace

namespace ink {

CMainFrameBase::CMainFrameBase(int templateId, bool variant2, const PackagePopUpParams& params)
    : CModelessDlgBase(templateId), m_strPrinter(params.printer), m_strDriver(params.driver), m_strPort(params.port),
      m_strInkNumber(params.inkNumber), m_strState(params.state), m_strModelId(params.modelId),
      m_strSiteNo(params.siteNo), m_strUrlFormat(params.urlFormat), m_wBitmapId(0), m_nPictureY(0), m_nPictureX(0),
      m_strTargetKey(params.targetKey), m_bVariant2(variant2)
{
}

CMainFrameBase::~CMainFrameBase() = default;

void CMainFrameBase::OnAttach(HWND window)
{
    m_print.Attach(GetDlgItem(window, IDC_PACKAGE_PRINT));
    m_close.Attach(GetDlgItem(window, IDC_PACKAGE_CLOSE));
    m_noMore.Attach(GetDlgItem(window, IDC_PACKAGE_NO_MORE));
}

BOOL CMainFrameBase::PreTranslateMessage(MSG*)
{
    // No message is taken before normal dispatch.
    return FALSE;
}

BOOL CMainFrameBase::OnInitDialog()
{
    CTraceScope trace(m_bVariant2 ? L"CMainFrame2::OnInitDialog" : L"CMainFrame::OnInitDialog");
    trace.Write(m_bVariant2 ? L"CMainFrame2::OnInitDialog() : start\n" : L"CMainFrame::OnInitDialog() : start\n");
    return ShowPopUp(SelectInkInfo());
}

INT_PTR CMainFrameBase::OnPaint()
{
    // Lets the default handler paint; the picture itself is drawn in DrawItem.
    DefWindowProcW(m_hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

CWideString CMainFrameBase::InkKeyPath() const
{
    // Example: target key "K" and ink number "3" give "K\IC_JP\PopupInk3". The same key is read
    // for the colour and written for IsPopup.
    return m_strTargetKey + L"\\IC_JP\\PopupInk" + m_strInkNumber;
}

void CMainFrameBase::OnOK()
{
    CTraceScope trace(L"CMainFrameBase::OnOK");
    // Reached for Close, OK and Cancel alike, because OnCommand routes all three here, so the
    // check box counts however the pop-up is closed.
    if (IsDlgButtonChecked(m_hWnd, IDC_PACKAGE_NO_MORE) == BST_CHECKED) {
        CRegistryKey key(HKEY_CURRENT_USER, InkKeyPath(), true, KEY_ALL_ACCESS);
        // A failed open or write is only traced; the dialog ends with IDOK either way.
        if (!key.IsOpen() || !key.SetDword(L"IsPopup", 1))
            trace.Write(L"IsPopup not written\n");
    }
    EndModeless(IDOK);
}

void CMainFrameBase::OnCancel()
{
    EndModeless(IDCANCEL);
}

bool CMainFrameBase::ReadInkColor(CWideString& color) const
{
    const CRegistryKey key(HKEY_CURRENT_USER, InkKeyPath(), false, KEY_READ);
    if (!key.IsOpen())
        return false;
    // A missing value reads as "BK".
    color = key.QueryString(L"Color", L"BK", kPathChars * sizeof(WCHAR));
    return true;
}

bool CMainFrameBase::SelectFromInkTable(int inkNumber)
{
    CTraceScope trace(L"CMainFrame2::SelectInkInfo");
    trace.Write(L"iInkCartridge = %d\n", inkNumber);
    // Cleared first, so a failed lookup leaves no stale text for the address.
    m_strInkText.Empty();
    // The table and its strings come from the template module, while the pictures come from
    // BitmapModule.
    HRSRC resource = FindResourceW(m_hTemplateModule, MAKEINTRESOURCEW(IDR_PACKAGE_INK_TABLE), RT_RCDATA);
    if (!resource) {
        trace.Write(L"FindResource : failed\n");
        return false;
    }
    HGLOBAL loaded = LoadResource(m_hTemplateModule, resource);
    if (!loaded) {
        trace.Write(L"LoadResource : failed\n");
        return false;
    }
    const void* data = LockResource(loaded);
    if (!data) {
        trace.Write(L"LockResource : failed\n");
        return false;
    }
    const std::vector<PackageInkRecord> records =
        ParsePackageInkTable(data, SizeofResource(m_hTemplateModule, resource));
    bool found = false;
    const int index = SelectPackageInkRecord(records, inkNumber, &found);
    trace.Write(found ? L"Target info found !!\n" : L"Target info not found !!\n");
    // A record can be chosen even when found is false; only a negative index fails the selection.
    if (index < 0)
        return false;
    const PackageInkRecord& record = records[index];
    trace.Write(L"Selected Table No = %d\n", index);
    trace.Write(L"  wInkNo = %d\n", record.wInkNo);
    trace.Write(L"  wBmpId = %d\n", record.wBmpId);
    trace.Write(L"  wStrId = %d\n", record.wStrId);
    m_wBitmapId = record.wBmpId;
    m_strInkText.LoadString(record.wStrId, m_hTemplateModule);
    return true;
}

bool CMainFrameBase::SetTexts()
{
    struct Text
    {
        int control; // 0: the caption
        UINT id;
    };
    const Text texts[] = {{0, IDS_PACKAGE_CAPTION},
                          {IDC_PACKAGE_PRINT, IDS_PACKAGE_PRINT},
                          {IDC_PACKAGE_CLOSE, IDS_PACKAGE_CLOSE},
                          {IDC_PACKAGE_NO_MORE, IDS_PACKAGE_NO_MORE},
                          {IDC_PACKAGE_OPEN, IDS_PACKAGE_OPEN}};
    for (const Text& text : texts) {
        // Only variant 2 loads the address button's text.
        if (text.control == IDC_PACKAGE_OPEN && !m_bVariant2)
            continue;
        CWideString value;
        // Any missing string fails the whole pop-up through ShowPopUp.
        if (!value.LoadString(text.id, m_hTemplateModule))
            return false;
        if (text.control)
            SetDlgItemTextW(m_hWnd, text.control, value);
        else
            SetWindowTextW(m_hWnd, value);
    }
    return true;
}

BOOL CMainFrameBase::ShowPopUp(bool selected)
{
    if (!selected || !SetTexts()) {
        // Ends with result 2 without showing the window.
        EndModeless(2);
        return FALSE;
    }
    // State "End" (case ignored) disables Print only.
    if (lstrcmpiW(m_strState, L"End") == 0)
        EnableWindow(m_print.GetHwnd(), FALSE);
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

INT_PTR CMainFrameBase::OnDrawItem(UINT id, DRAWITEMSTRUCT* item)
{
    DrawItem(item);
    DefWindowProcW(m_hWnd, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(item));
    return TRUE;
}

INT_PTR CMainFrameBase::OnCommand(WORD id, WORD code, HWND control)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
    case IDC_PACKAGE_CLOSE:
        // All three close commands go through OnOK; OnCancel is not reached from here.
        OnOK();
        break;
    case IDC_PACKAGE_PRINT:
        OnPrintImage();
        break;
    case IDC_PACKAGE_OPEN:
        // Variant 1 leaves the address command to default handling by returning 0.
        if (!m_bVariant2)
            return 0;
        OpenAddress();
        break;
    default:
        return 0;
    }
    // Handled commands are still passed to the default procedure before TRUE is returned.
    DefWindowProcW(m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    return TRUE;
}

void CMainFrameBase::DrawItem(const DRAWITEMSTRUCT* item)
{
    // Only the picture control is drawn, and only once a bitmap has been chosen.
    if (!item || item->CtlID != IDC_PACKAGE_PICTURE || !m_wBitmapId)
        return;
    const RECT& area = item->rcItem;
    FillRect(item->hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    DibLayout layout;
    if (!LoadDib(BitmapModule(), m_wBitmapId, layout))
        return;
    // Centres the bitmap; a bitmap larger than the control starts at its corner. Example: a
    // control 200 wide and a bitmap 151 wide give x 24 and a drawn width of 150.
    const int x = (area.right - area.left - layout.nWidth) / 2;
    const int y = (area.bottom - area.top - layout.nHeight) / 2;
    m_nPictureX = x < 0 ? 0 : x;
    m_nPictureY = y < 0 ? 0 : y;
    const CGdiObject<HPALETTE> palette(CreateDibPalette(layout));
    const CScopedPalette selectPalette(item->hDC, palette.Get(), FALSE);
    // The palette is realised only when the bitmap has a colour table.
    if (palette)
        RealizePalette(item->hDC);
    // An odd width is drawn without its last column.
    const int width = layout.nWidth & ~1;
    SetDIBitsToDevice(item->hDC, area.left + m_nPictureX, area.top + m_nPictureY, width, layout.nHeight, 0, 0, 0,
                      layout.nHeight, layout.pBits, layout.pInfo, DIB_RGB_COLORS);
}

void CMainFrameBase::OnPrintImage()
{
    CTraceScope trace(m_bVariant2 ? L"CMainFrame2::OnPrintImage" : L"CMainFrame::OnPrintImage");
    const int buttons[] = {IDC_PACKAGE_PRINT, IDC_PACKAGE_CLOSE, IDC_PACKAGE_OPEN};
    // Variant 1 disables only Print and Close. The buttons stay disabled while the confirmation
    // and the printing run, and are enabled again whatever the outcome.
    const int count = m_bVariant2 ? 3 : 2;
    for (int i = 0; i < count; ++i)
        EnableWindow(GetDlgItem(m_hWnd, buttons[i]), FALSE);
    CConfirm confirm;
    confirm.SetTemplateModule(m_hTemplateModule);
    confirm.SetOwner(m_hWnd);
    if (confirm.DoModal() == IDOK)
        OnPrintImageType1_2(m_hWnd);
    for (int i = 0; i < count; ++i)
        EnableWindow(GetDlgItem(m_hWnd, buttons[i]), TRUE);
}

void CMainFrameBase::OpenAddress()
{
    CTraceScope trace(L"CMainFrame2::OpenAddress");
    CWideString url;
    // The format is the resource library's: only the three texts are filled in.
    SafeFormat(url, m_strUrlFormat, {m_strModelId, m_strInkText, m_strSiteNo});
    trace.Write(L"URL = %s\n", static_cast<LPCWSTR>(url));
    // Only a web address: the format is outside text, and the shell would
    // start a program or open a file just as well.
    if (!IsWebAddress(url)) {
        trace.Write(L"not a web address\n");
        return;
    }
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        SystemCalls().pfnShellExecuteW(m_hWnd, L"open", url, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; smaller values are error codes.
    if (result <= 32)
        trace.Write(L"Open failed : Error = %d\n", static_cast<int>(result));
}

void CMainFrameBase::OnPrintImageType1_2(HWND dialog)
{
    CTraceScope trace(L"CMainFrameBase::OnPrintImageType1_2");
    trace.Write(L"CMainFrameBase::OnPrintImageType1_2() : start\n");
    if (!BitmapModule()) {
        trace.Write(L"error : hInst == NULL\n");
        return;
    }
    if (!m_wBitmapId) {
        trace.Write(L"error : BMP ID == 0\n");
        return;
    }
    trace.Write(L"lpDriverName = %s\n", static_cast<LPCWSTR>(m_strDriver));
    trace.Write(L"lpPrinterName = %s\n", static_cast<LPCWSTR>(m_strPrinter));
    trace.Write(L"lpPortName = %s\n", static_cast<LPCWSTR>(m_strPort));
    trace.Write(L"Target Bitmap ID = %d\n", m_wBitmapId);

    std::vector<BYTE> devMode = ReadDevMode(m_strPrinter);
    // Without page settings no printer context is made.
    if (devMode.empty()) {
        trace.Write(L"Failed to get DEVMODE\n");
        return;
    }
    const CMemoryDC printerDc(
        SystemCalls().pfnCreateDCW(nullptr, m_strPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data())));
    const HDC printer = printerDc.Get();
    if (!printer) {
        trace.Write(L"::CreateDC failed\n");
        return;
    }
    WCHAR caption[128] = L"";
    // The dialog caption names the print job; longer captions are cut to 127 characters.
    GetWindowTextW(dialog, caption, 128);
    DOCINFOW document = {};
    document.cbSize = sizeof(document);
    document.lpszDocName = caption;
    // The StartDoc and StartPage results are only traced; the page is drawn and ended in any case.
    int result = SystemCalls().pfnStartDocW(printer, &document);
    trace.Write(L"StartDoc : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));
    result = StartPage(printer);
    trace.Write(L"StartPage : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));

    // The screen resolution comes from the picture control's context and stays 0 when that context
    // cannot be had. ComputePackagePrintPlacement takes both resolutions and the bitmap size to
    // place the picture.
    int screenX = 0, screenY = 0;
    HWND picture = GetDlgItem(dialog, IDC_PACKAGE_PICTURE);
    {
        const CScopedDC screen(picture);
        if (screen.Get()) {
            screenX = GetDeviceCaps(screen.Get(), LOGPIXELSX);
            screenY = GetDeviceCaps(screen.Get(), LOGPIXELSY);
        }
    }
    DibLayout layout;
    PackagePrintPlacement placement = {};
    if (LoadDib(BitmapModule(), m_wBitmapId, layout) &&
        ComputePackagePrintPlacement(GetDeviceCaps(printer, LOGPIXELSX), GetDeviceCaps(printer, LOGPIXELSY), screenX,
                                     screenY, layout.nWidth, layout.nHeight, placement)) {
        // The whole bitmap is stretched into the computed placement.
        StretchDIBits(printer, placement.x, placement.y, placement.width, placement.height, 0, 0, layout.nWidth,
                      layout.nHeight, layout.pBits, layout.pInfo, DIB_RGB_COLORS, SRCCOPY);
    } else {
        trace.Write(L"no picture to print\n");
    }

    // The page and document are ended even when no picture was drawn.
    result = EndPage(printer);
    trace.Write(L"EndPage : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));
    result = EndDoc(printer);
    trace.Write(L"EndDoc : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));
}

} // namespace ink
