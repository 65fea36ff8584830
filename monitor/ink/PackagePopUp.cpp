/*
 * Decides whether to show the ink-package pop-up, and which variant, then runs it; it also holds
 * the pure helpers that the dialogs choose by. CallPackagePopUp first checks its inputs and turns
 * on the driver registry mode. It then stops when the user's IC_JP key is missing or disabled, or
 * when the printer-and-ink mutex already exists. Otherwise it finds the model data file, loads the
 * resource and bitmap libraries and makes them the default modules. Everything it acquired is
 * released in reverse order once the dialog ends.
 */
#include "PackagePopUp.h"
#include "DefaultModules.h"
#include "DriverFiles.h"
#include "DriverRegMode.h"
#include "InstallScript.h"
#include "LanguageSection.h"
#include "MainFrame.h"
#include "MainFrame2.h"
#include "NamedObject.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ResourceLibrary.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include <shlobj.h>

namespace {

const wchar_t kSiteFileFolder[] = L"\\Torva\\SORVINJP.DAT";
const wchar_t kSiteKey[] = L"software\\Torva\\SORVIN_JP";

struct ColorRow
{
    LPCWSTR code;
    PackageColor color;
};

// Looked up by exact code from the top, so the first matching row wins; row 0, black, is also the
// fallback for an unknown code.
const ColorRow kColors[] = {
    {L"BK", {IDB_PACKAGE_BK, 0}},    {L"C", {IDB_PACKAGE_C, 1}},    {L"M", {IDB_PACKAGE_M, 2}},
    {L"Y", {IDB_PACKAGE_Y, 3}},      {L"LC", {IDB_PACKAGE_LC, 4}},  {L"LM", {IDB_PACKAGE_LM, 5}},
    {L"DY", {IDB_PACKAGE_DY, 6}},    {L"GR", {IDB_PACKAGE_GR, 7}},  {L"PH", {IDB_PACKAGE_PH, 8}},
    {L"MB", {IDB_PACKAGE_MB, 9}},    {L"RD", {IDB_PACKAGE_RD, 10}}, {L"BL", {IDB_PACKAGE_BL, 11}},
    {L"CLR", {IDB_PACKAGE_CLR, 12}}, {L"CL", {IDB_PACKAGE_CL, 99}}, {L"OR", {IDB_PACKAGE_BL, 11}},
};

// Little-endian 16-bit value whatever the host's byte order: bytes 0x34, 0x12 give 0x1234.
WORD ReadWord(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

// Ends one successful enable of the driver registry mode on every path.
class CDriverRegModeHold
{
public:
    // Only a result of 1 is undone in the destructor; CallPackagePopUp already returns on -1, and
    // any other result leaves the mode as it was.
    explicit CDriverRegModeHold(int enableResult) : m_bOn(enableResult == 1) {}
    ~CDriverRegModeHold()
    {
        if (m_bOn)
            DisableDriverRegModule();
    }
    CDriverRegModeHold(const CDriverRegModeHold&) = delete;
    CDriverRegModeHold& operator=(const CDriverRegModeHold&) = delete;

private:
    bool m_bOn;
};

// A null or empty section or file skips the read, so the result is empty; a longer value is cut to
// fit the kPathChars buffer.
CWideString ReadIni(LPCWSTR section, LPCWSTR key, LPCWSTR file)
{
    WCHAR value[kPathChars] = L"";
    if (section && section[0] && file && file[0])
        GetPrivateProfileStringW(section, key, L"", value, kPathChars, file);
    return value;
}

CWideString SiteNoFromKey(REGSAM view)
{
    CHklmRegistryKey key(kSiteKey, KEY_READ | view);
    if (!key.IsOpen())
        return CWideString();
    return key.QueryString(L"SiteNo", L"", kPathChars * sizeof(WCHAR));
}

// A site number goes into the ordering address: only digits are taken, from
// whichever source gives it.
void KeepOnlyDigits(CWideString& site, CTraceScope& trace, LPCWSTR source)
{
    if (!site.IsEmpty() && !IsSiteNumber(site)) {
        trace.Write(L"SiteNo of %s is not a number\n", source);
        site.Empty();
    }
}

// The model data file as the pop-up finds it: the driver value "Profile"
// when it is set, else the value named by the model ID under
// "Software\Torva\IKW3\Profile\<model ID>". Only a full path: a relative one
// would be read from the Windows folder.
bool PackageModelFile(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPWSTR out)
{
    out[0] = L'\0';
    CInstallScriptValues script(printer, false);
    CWideString file = script.GetString(CWideString(kDriverKeyPrefix) + driver, L"Profile");
    if (file.IsEmpty())
        file = script.GetString(CWideString(kProfileKey) + L"\\" + modelId, modelId);
    // An empty value, one too long for out with its terminator, or a relative path each give
    // false, with out left empty from the first step.
    if (file.IsEmpty() || file.GetLength() >= kPathChars || !IsAbsolutePath(file))
        return false;
    lstrcpyW(out, file);
    return true;
}

} // namespace

CWideString PackagePopUpMutexName(LPCWSTR printer, LPCWSTR inkNumber)
{
    return MakeObjectName(nullptr, CWideString(printer ? printer : L"") + (inkNumber ? inkNumber : L""));
}

bool IsSiteNumber(LPCWSTR text)
{
    // Null and empty both count as no number, so an empty site number is never accepted; "0123"
    // passes, while "12a" and "-1" do not.
    if (!text || !text[0])
        return false;
    for (LPCWSTR p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
    }
    return true;
}

CWideString GetSiteNo(LPCWSTR, LPCWSTR section, LPCWSTR modelFile)
{
    CTraceScope trace(L"GetSiteNo");
    CWideString site;
    WCHAR folder[kPathChars];
    // The length check keeps the appended file name inside the buffer; when the folder cannot be
    // had or the path would not fit, the registry is tried next.
    if (SystemCalls().pfnGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE) &&
        lstrlenW(folder) + lstrlenW(kSiteFileFolder) < kPathChars) {
        lstrcatW(folder, kSiteFileFolder);
        site = ReadIni(L"ShopInfo", L"SiteNo", folder);
        KeepOnlyDigits(site, trace, L"SORVINJP.DAT");
    }
    if (site.IsEmpty()) {
        // The default registry view is tried first; the 32-bit view is read only when the key does
        // not open there.
        CHklmRegistryKey key(kSiteKey, KEY_READ);
        if (key.IsOpen())
            site = key.QueryString(L"SiteNo", L"", kPathChars * sizeof(WCHAR));
        else
            site = SiteNoFromKey(KEY_WOW64_32KEY);
        KeepOnlyDigits(site, trace, L"SORVIN_JP");
    }
    if (site.IsEmpty()) {
        // section is the caller's model ID as passed in; an empty section or file leaves the
        // result empty.
        site = ReadIni(section, L"SorvinJpSiteNum", modelFile);
        KeepOnlyDigits(site, trace, L"the model data");
    }
    return site;
}

CWideString PackageInkState(LPCWSTR inkState, bool variant2)
{
    // Compared case-sensitively and exactly: "l" or "Low" give "End", and "LH" gives "Low2" only
    // for variant 2, else "End".
    if (inkState && lstrcmpW(inkState, L"L") == 0)
        return L"Low";
    if (variant2 && inkState && lstrcmpW(inkState, L"LH") == 0)
        return L"Low2";
    return L"End";
}

bool LookupPackageColor(LPCWSTR color, PackageColor& result)
{
    for (const ColorRow& row : kColors) {
        if (color && lstrcmpW(color, row.code) == 0) {
            result = row.color;
            return true;
        }
    }
    result = kColors[0].color;
    return false;
}

std::vector<PackageInkRecord> ParsePackageInkTable(const void* data, DWORD size)
{
    std::vector<PackageInkRecord> records;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (!bytes)
        return records;
    // Only whole 6-byte records are read: a size of 14 reads offsets 0 and 6 and drops the last 2
    // bytes; an ink number of 0xFFFF ends the table and is not kept.
    for (DWORD offset = 0; offset + 6 <= size; offset += 6) {
        const PackageInkRecord record = {ReadWord(bytes + offset), ReadWord(bytes + offset + 2),
                                         ReadWord(bytes + offset + 4)};
        if (record.wInkNo == 0xFFFF)
            break;
        records.push_back(record);
    }
    return records;
}

int SelectPackageInkRecord(const std::vector<PackageInkRecord>& records, int inkNumber, bool* found)
{
    if (found)
        *found = false;
    if (records.empty())
        return -1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].wInkNo == inkNumber) {
            if (found)
                *found = true;
            return static_cast<int>(i);
        }
    }
    // With no match the first record is used and *found stays false, so the caller still gets a
    // picture.
    return 0;
}

bool ComputePackagePrintPlacement(int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY, int bitmapWidth,
                                  int bitmapHeight, PackagePrintPlacement& placement)
{
    if (printerDpiX <= 0 || printerDpiY <= 0 || screenDpiX <= 0 || screenDpiY <= 0 || bitmapWidth <= 0 ||
        bitmapHeight <= 0)
        return false;
    // Same physical size: a 600 dpi printer, a 96 dpi screen and a 96 x 120 bitmap give 600 x 750
    // printer pixels.
    const double width = static_cast<double>(printerDpiX) / screenDpiX * bitmapWidth;
    const double height = static_cast<double>(printerDpiY) / screenDpiY * bitmapHeight;
    placement.width = static_cast<int>(width);
    placement.height = static_cast<int>(height);
    // Pixels per millimetre; the area is 80 mm wide and 100 mm high.
    const double p = printerDpiX / 25.4;
    const double q = printerDpiY / 25.4;
    // Half the area's leftover millimetres on each side, turned back into pixels: in the example p
    // is about 23.62, so x = (80 - 25.4) / 2 x 23.62 = 644 and y = (100 - 31.75) / 2 x 23.62 = 806
    // after cutting; a picture larger than the area is clamped to 0 below.
    const int x = static_cast<int>((80.0 - placement.width / p) * 0.5 * p);
    const int y = static_cast<int>((100.0 - placement.height / q) * 0.5 * q);
    placement.x = x < 0 ? 0 : x;
    placement.y = y < 0 ? 0 : y;
    return true;
}

int CallPackagePopUp(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR inkNumber,
                     LPCWSTR inkState)
{
    CTraceScope trace(L"CallPackagePopUp");
    trace.Write(L"CallPackagePopUp() : start\n");
    trace.Write(L"csPrinterName = %s\n", printer ? printer : L"");
    trace.Write(L"csDriverName = %s\n", driver ? driver : L"");
    trace.Write(L"csPortName = %s\n", port ? port : L"");
    trace.Write(L"csMdlID = %s\n", modelId ? modelId : L"");
    trace.Write(L"csInkNumber = %s\n", inkNumber ? inkNumber : L"");
    trace.Write(L"csInkStatus = %s\n", inkState ? inkState : L"");
    // A null or empty name ends the call before anything is acquired.
    for (LPCWSTR text : {printer, driver, port, modelId, inkNumber, inkState}) {
        if (!text || !text[0])
            return 0;
    }

    // -1 is taken as failure; any other result goes to the hold below, which disables the mode on
    // every later return when it was 1.
    const int regMode = EnableDriverRegModule(kDriverRegByDriver, driver);
    if (regMode == -1)
        return 0;
    const CDriverRegModeHold regModeHold(regMode);

    WCHAR targetKey[kPathChars] = L"";
    FindOrCreateTargetEntry(printer, port, modelId, nullptr, targetKey, nullptr);
    if (!targetKey[0])
        return 0;
    {
        // Scoped so the key closes before the pop-up runs; a missing IC_JP key ends the call just
        // as Disable = 1 does.
        const CRegistryKey settings(HKEY_CURRENT_USER, CWideString(targetKey) + L"\\IC_JP", false, KEY_READ);
        if (!settings.IsOpen() || settings.GetDword(L"Disable", 0) == 1)
            return 0;
    }

    // One pop-up per printer and ink, in any process: created in one step,
    // its handle held until the pop-up has ended (the mutex is never waited
    // for, so there is no ownership to give back).
    bool existed = false;
    const CKernelHandle mutex(CreateInstanceMutex(PackagePopUpMutexName(printer, inkNumber), &existed));
    if (!mutex) {
        trace.Write(L"CreateMutex failed !!\n");
        return 0;
    }
    // existed means a pop-up for this printer and ink is already up, so nothing is shown.
    if (existed) {
        trace.Write(L"OpenMutex success !!\n");
        return 0;
    }

    WCHAR driverModel[kPathChars], installPath[kPathChars], modelFile[kPathChars];
    // driverModel, read from the driver, names the install path, the model data file, the bitmap
    // library's section and params.modelId, not the caller's modelId.
    if (!GetDriverModelId(printer, driver, driverModel) ||
        !GetInstallPath(installPath, kPathChars, driver, driverModel, printer) ||
        !PackageModelFile(printer, driver, driverModel, modelFile))
        return 0;

    WCHAR name[kPathChars];
    CResourceLibrary resources;
    // A nonzero result from GetLanguageResDll is failure; the library's file name is appended to
    // the install path as it stands.
    if (GetLanguageResDll(name, sizeof(name), modelFile) != 0 || !resources.Load(CWideString(installPath) + name))
        return 0;
    const CWideString bitmapName = ReadIni(driverModel, L"BmpDll", modelFile);
    CResourceLibrary bitmaps;
    if (bitmapName.IsEmpty() || !bitmaps.Load(CWideString(installPath) + bitmapName))
        return 0;
    // Declared after the libraries: the previous modules are back before
    // they are freed.
    const CDefaultModulesScope modules(resources.Get(), bitmaps.Get());

    PackagePopUpParams params;
    params.printer = printer;
    params.driver = driver;
    params.port = port;
    params.inkNumber = inkNumber;
    params.modelId = driverModel;
    params.targetKey = targetKey;
    // The caller's modelId, not driverModel, is the section GetSiteNo reads as its last source.
    params.siteNo = GetSiteNo(printer, modelId, modelFile);
    trace.Write(L"csSiteNo = %s\n", static_cast<LPCWSTR>(params.siteNo));
    params.urlFormat.LoadString(IDS_PACKAGE_URL, resources.Get());
    trace.Write(L"csUrl(for resource) = %s\n", static_cast<LPCWSTR>(params.urlFormat));
    const HRSRC dialog2 = FindResourceW(resources.Get(), MAKEINTRESOURCEW(IDD_PACKAGE_POPUP2), RT_DIALOG);
    const HRSRC inkTable = FindResourceW(resources.Get(), MAKEINTRESOURCEW(IDR_PACKAGE_INK_TABLE), RT_RCDATA);
    trace.Write(L"hDlgV2Rsrc(for resource) = %d\n", dialog2 != nullptr);
    trace.Write(L"hInkTblRsrc(for resource) = %d\n", inkTable != nullptr);

    // Variant 2 needs all four: a site number, an address format, the second dialog template and
    // the ink table; lacking any one of them, variant 1 is shown.
    const bool variant2 = !params.siteNo.IsEmpty() && !params.urlFormat.IsEmpty() && dialog2 && inkTable;
    params.state = PackageInkState(inkState, variant2);
    if (variant2) {
        trace.Write(L"Execute SORVIN Version 2\n");
        ink::CMainFrame2 popUp(params);
        popUp.DoModal();
    } else {
        trace.Write(L"Execute SORVIN Version 1\n");
        // Emptied so that variant 1 carries no site number or address format even when one of them
        // was found.
        params.siteNo.Empty();
        params.urlFormat.Empty();
        ink::CMainFrame popUp(params);
        popUp.DoModal();
    }
    return 0;
}
