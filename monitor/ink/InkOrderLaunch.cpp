/*
 * Starts the ink-order dialog for a printer and handles what it needs: the printer's target entry,
 * a per-entry mutex, the ordering address and ink tank type from the driver's ordering key, and
 * the resource library that holds the dialog. CallInkOrder2 runs these checks in order and returns
 * the first failure as an EInkOrderLaunch code. The back-end entry points enable the driver
 * registry module around their calls and disable it only when they enabled it. The file also opens
 * the buy-now address after the user confirms, and launches the program once for each printer that
 * shares a driver.
 */
#include "InkOrderLaunch.h"
#include "PrinterContext.h"
#include "Registration.h"
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "DriverRegMode.h"
#include "InkOrder.h"
#include "InkOrderDialog.h"
#include "InstallScript.h"
#include "IoUrlKey.h"
#include "MonitorGlobals.h"
#include "NamedObject.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ResourceLibrary.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"

namespace {

const wchar_t kOrderAddressValue[] = L"INK_OrderURL";
const wchar_t kIntroAddressValue[] = L"INK_IntroURL";
const wchar_t kDefaultBuyCaption[] = L"Inkbuyer";
const wchar_t kDefaultNoAddress[] = L"No ordering address is set up for this printer.";
// Values of the ordering key are read up to this many characters.
constexpr DWORD kAddressChars = kPathChars;

struct ModeEntry
{
    LPCWSTR mode;
    int orderType;
};
// The mode names passed by launchers, mapped to order types; InkOrderTypeOfMode matches them
// ignoring case.
const ModeEntry kModes[] = {
    {L"MENU", kInkOrderMenu},     {L"AUTO20", kInkOrderAuto20}, {L"AUTO10", kInkOrderAuto10},
    {L"AUTO05", kInkOrderAuto05}, {L"AUTO00", kInkOrderAuto00},
};

bool IsGiven(LPCWSTR text)
{
    // Both null and empty count as not given.
    return text && text[0];
}

// The path of the process's program; false when it cannot be read whole.
bool OwnProgramPath(WCHAR (&path)[kPathChars])
{
    const DWORD length = GetModuleFileNameW(nullptr, path, kPathChars);
    // A length equal to the buffer size means the path was truncated, so that case is rejected as
    // well.
    return length > 0 && length < kPathChars;
}

// The name of the printer's TVLTarget entry whose "Name" equals the printer
// exactly (letter case included); empty when none.
CWideString FindExactTargetEntry(LPCWSTR printer)
{
    WCHAR subkey[kPathChars];
    return GetTargetPrinterKey(printer, subkey) ? CWideString(subkey) : CWideString();
}

int ReadOrderKeyValue(LPCWSTR valueName, LPCWSTR driver, CWideString& out)
{
    CTraceScope trace(L"ReadOrderKeyValue");
    trace.Write(L"PARAM_TYPE_DRIVERNAME\n");
    out.Empty();
    const CWideString path = IoUrlKeyPath(driver);
    // A key path that is empty, or too long for a path buffer, fails before any key is opened.
    if (path.IsEmpty() || path.GetLength() >= kPathChars)
        return 0;
    const CIoUrlKey key(driver);
    if (!key.IsOpen()) {
        trace.Write(L"error : %d\n", GetLastError());
        trace.Write(L"can't open resigtry. (%s)\n", static_cast<LPCWSTR>(path));
        return 0;
    }
    out = key.QueryString(valueName, L"", (kAddressChars + 1) * sizeof(WCHAR));
    // An empty value is treated as a failure as well as a missing one, so callers never get an
    // empty address with 1.
    if (out.IsEmpty()) {
        trace.Write(L"error : %d\n", GetLastError());
        trace.Write(L"can't query value resigtry. (%s)\n", valueName ? valueName : L"");
        return 0;
    }
    return 1;
}

// The local and connected printers (PRINTER_INFO_2) into printers; false
// when they cannot be listed.
bool EnumeratePrinters(CSpoolerBuffer& printers)
{
    // The call has the standard sizing form: called with a buffer and size, it reports the bytes
    // needed and the count returned, which FetchList uses.
    return printers.FetchList([](BYTE* data, DWORD size, DWORD* needed, DWORD* returned) {
        return SystemCalls().pfnEnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, data, size,
                                              needed, returned) != FALSE;
    });
}

} // namespace

int InkOrderTypeOfMode(LPCWSTR mode)
{
    for (const ModeEntry& entry : kModes) {
        // A null mode is checked on each entry and never matches, so the result is 0.
        if (mode && CompareStringOrdinal(mode, -1, entry.mode, -1, TRUE) == CSTR_EQUAL)
            return entry.orderType;
    }
    return 0;
}

CWideString InkOrderMutexNameOfPrinter(LPCWSTR printer, LPCWSTR programPath)
{
    const CWideString entry = FindExactTargetEntry(printer);
    // Only an entry named with the exact letter case is used; otherwise the name is empty.
    return entry.IsEmpty() ? CWideString() : InkOrderMutexName(entry, programPath);
}

EInkOrderLaunch CallInkOrder2(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId,
                              const SorvinPopUpParam* param)
{
    CTraceScope trace(L"CallInkOrder2");
    trace.Write(L"CallInkOrder2() : start\n");
    // All four names must be non-empty and param must be non-null; these checks come before any
    // other step.
    if (!IsGiven(printer) || !IsGiven(driver) || !IsGiven(port) || !IsGiven(modelId) || !param)
        return kLaunchMissingName;
    // The texts are the caller's: copied before anything else runs.
    const CWideString printerName(printer), driverName(driver), portName(port), model(modelId);
    const CWideString mode(param->mode ? param->mode : L"");
    const CWideString inkRemain(param->inkRemain ? param->inkRemain : L"");
    const CWideString notifyCode(param->notifyCode ? param->notifyCode : L"");
    const CWideString inkCode(param->inkCode ? param->inkCode : L"");

    // Printers that are not targets return here, before any entry or mutex is made.
    if (!IsMyTargetPrinter(printerName))
        return kLaunchNotOrderProgram;
    WCHAR self[kPathChars];
    if (!OwnProgramPath(self))
        return kLaunchNoProgramPath;

    CWideString entry = FindExactTargetEntry(printerName);
    if (entry.IsEmpty()) {
        trace.Write(L"GetTargetPrinterKey : error\n");
        trace.Write(L"Printer = %s\n", static_cast<LPCWSTR>(printerName));
        // An entry of the same printer in another letter case holds the
        // user's settings: it is neither overwritten nor doubled.
        WCHAR other[kPathChars];
        // A return of 0 means an entry matched ignoring case, so a default entry is not created
        // beside it.
        if (FindTargetEntry(printerName, false, other, kPathChars) == 0) {
            trace.Write(L"the printer's entry is named in another letter case: %s\n", other);
            return kLaunchEntryOtherCase;
        }
        WCHAR made[kPathChars] = L"";
        CreateTargetEntryWithDefaults(printerName, portName, model, false, made);
        if (!made[0]) {
            trace.Write(L"CreateDefaultRegistry : error\n");
            return kLaunchNoEntry;
        }
        // The entry is looked up again after creation, so the mutex is named from what the key
        // actually holds.
        entry = FindExactTargetEntry(printerName);
        if (entry.IsEmpty())
            return kLaunchNoEntry;
    }

    // The name depends on both the entry and this program's path, so each printer entry gets its
    // own instance of each program.
    const CWideString mutexName = InkOrderMutexName(entry, self);
    trace.Write(L"mutex name : %s\n", static_cast<LPCWSTR>(mutexName));
    // Made and tested in one step: of two programs starting together only
    // one shows the dialog.
    bool existed = false;
    // The handle is held until this function returns, which is after the modal dialog closes, so a
    // second launch sees existed as true for the dialog's whole life.
    const CKernelHandle mutex(CreateInstanceMutex(mutexName, &existed));
    if (!mutex)
        return kLaunchNoMutex;
    if (existed) {
        trace.Write(L"hMutex = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(mutex.Get())));
        return kLaunchAlreadyOpen;
    }

    trace.Write(L"sMode = %s\n", static_cast<LPCWSTR>(mode));
    const int orderType = InkOrderTypeOfMode(mode);
    // An unknown or empty mode returns after the mutex is taken, and the handle is released on
    // return.
    if (orderType == 0)
        return kLaunchUnknownMode;
    // The dialog reads the printer itself when the user asked for it.
    const CWideString levels = orderType == kInkOrderMenu ? CWideString() : inkRemain;
    trace.Write(L"PrinterName = %s\n", static_cast<LPCWSTR>(printerName));
    trace.Write(L"DriverName = %s\n", static_cast<LPCWSTR>(driverName));
    trace.Write(L"PortName = %s\n", static_cast<LPCWSTR>(portName));
    trace.Write(L"ModelID = %s\n", static_cast<LPCWSTR>(model));
    trace.Write(L"iOderFlag = %d\n", orderType);
    trace.Write(L"InkLeft = %s\n", static_cast<LPCWSTR>(levels));

    CWideString address;
    // The third argument is unused by GetNewInkOrderURL.
    if (!GetNewInkOrderURL(kOrderAddressValue, driverName, 2, address))
        return kLaunchNoAddress;
    trace.Write(L"URL = %s\n", static_cast<LPCWSTR>(address));
    CWideString inkTankType;
    if (!GetInkTankType(L"InkTankType", printerName, 2, inkTankType)) {
        trace.Write(L"After GetInkTankType\n");
        return kLaunchNoInkTankType;
    }
    trace.Write(L"sInkTankType = %s, length = %d\n", static_cast<LPCWSTR>(inkTankType), inkTankType.GetLength());
    WCHAR resources[kPathChars];
    if (!GetResDllPath(resources, driverName, model, printerName))
        return kLaunchNoResources;
    trace.Write(L"Resource path:%s\n", resources);
    trace.Write(L"Color notify code:%s\n", notifyCode.IsEmpty() ? L"empty" : static_cast<LPCWSTR>(notifyCode));

    // The record points into the local strings above, which live until DoModal returns.
    InkOrderDlgInfo info = {};
    info.printer = printerName;
    info.driver = driverName;
    info.port = portName;
    info.modelID = model;
    info.orderType = orderType;
    info.inkRemain = levels;
    info.orderURL = address;
    info.inkTankType = inkTankType;
    info.notifyCode = notifyCode;
    info.inkCode = inkCode;
    // Only -1 is counted as not made; every other result, including IDCANCEL, counts as shown.
    if (CInkOrderDlgCall::DoModal(resources, &info) == -1)
        return kLaunchNotMade;
    return kLaunchShown;
}

int SorvinPopUpBackEnd(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, const SorvinPopUpParam* param)
{
    const int mode = EnableDriverRegModule(kDriverRegByDriver, driver);
    // The caller's parameters are copied into a local, and a null param stays null for
    // CallInkOrder2.
    SorvinPopUpParam copy = {};
    if (param)
        copy = *param;
    // The launch result is dropped; this function returns 1 in all cases.
    CallInkOrder2(printer, driver, port, modelId, param ? &copy : nullptr);
    // The module is disabled only when EnableDriverRegModule returned 1.
    if (mode == 1)
        DisableDriverRegModule();
    return 1;
}

int SorvSameDrvsBackEnd(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode)
{
    const int regMode = EnableDriverRegModule(kDriverRegByDriver, driver);
    ExecuteInkOrderWithSameDrivers(driver, modelId, mode);
    if (regMode == 1)
        DisableDriverRegModule();
    return 1;
}

int CInkOrderDlgCall::DoModal(LPCWSTR resourcePath, const InkOrderDlgInfo* info)
{
    CTraceScope trace(L"CInkOrderDlgCall::DoModal");
    // A null path or a library that fails to load gives IDCANCEL and no dialog.
    if (!resourcePath)
        return IDCANCEL;
    CResourceLibrary library;
    if (!library.Load(resourcePath))
        return IDCANCEL;
    trace.Write(L"Before InkOrder DoModal\n");
    // The dialog runs with the loaded library as its resource module; the library object is kept
    // for the whole modal call.
    const int result = ExpInkOrderDoModal(library.Get(), info);
    trace.Write(L"After InkOrder DoModal\n");
    return result;
}

bool IsWebAddress(LPCWSTR address)
{
    if (!address)
        return false;
    for (LPCWSTR scheme : {L"http://", L"https://"}) {
        const int length = lstrlenW(scheme);
        if (lstrlenW(address) > length && CompareStringOrdinal(address, length, scheme, length, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

void OpenBuyNowURL(HWND owner, LPCWSTR suffix)
{
    CTraceScope trace(L"OpenBuyNowURL");
    trace.Write(L"OpenBuyNowURL() : start\n");
    CWideString base;
    GetNewInkOrderURL(kOrderAddressValue, CurrentBaseInfo().DriverName, 2, base);
    CWideString caption;
    if (!caption.LoadString(IDS_BUYINK_CAPTION))
        caption = kDefaultBuyCaption;
    CWideString address;
    // The full address is the resource prefix, then the key's address, then the optional suffix.
    address.LoadString(IDS_BUYINK_ADDRESS_PREFIX);
    address += base;
    if (suffix)
        address += suffix;
    // Only an ordering address is opened: a fragment without one, or
    // anything that is not a web address, would start whatever it names.
    if (base.IsEmpty() || !IsWebAddress(address)) {
        trace.Write(L"no ordering address: %s\n", static_cast<LPCWSTR>(address));
        CWideString text;
        if (!text.LoadString(IDS_BUYINK_NO_ADDRESS))
            text = kDefaultNoAddress;
        // The owner is repainted after each message box because the box has no owner window.
        MessageBoxRtl(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
        if (owner)
            UpdateWindow(owner);
        return;
    }
    const CBaseInfo& info = CurrentBaseInfo();
    const bool ask =
        info.DatFileName.IsEmpty() || GetPrivateProfileIntW(info.ModelID, L"BuyInkMsgDlg", 1, info.DatFileName) == 1;
    if (ask) {
        CWideString text;
        text.LoadString(IDS_BUYINK_CONFIRM);
        const int answer = MessageBoxRtl(nullptr, text, caption, MB_OKCANCEL | MB_ICONINFORMATION);
        if (owner)
            UpdateWindow(owner);
        // Any answer other than OK cancels the opening.
        if (answer != IDOK)
            return;
    }
    trace.Write(L"open url = %s\n", static_cast<LPCWSTR>(address));
    SystemCalls().pfnShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

int GetNewInkOrderURL(LPCWSTR valueName, LPCWSTR driver, int, CWideString& out)
{
    CTraceScope trace(L"GetNewInkOrderURL");
    trace.Write(L"GetNewInkOrderURL() : start\n");
    return ReadOrderKeyValue(valueName, driver, out);
}

int GetSmrtSorvinIntroURL(LPCWSTR valueName, LPCWSTR driver, int, CWideString& out)
{
    CTraceScope trace(L"GetSmrtSorvinIntroURL");
    trace.Write(L"GetSmrtSorvinIntroURL() : start\n");
    // A null value name falls back to the introduction address value.
    return ReadOrderKeyValue(valueName ? valueName : kIntroAddressValue, driver, out);
}

// The value-name argument is ignored; the printer's driver name is looked up and the fixed
// "InkTankType" value is read for it.
int GetInkTankType(LPCWSTR, LPCWSTR printer, int, CWideString& out)
{
    CTraceScope trace(L"GetInkTankType");
    out.Empty();
    WCHAR driver[kPathChars];
    if (!GetPrinterDriverName(printer, driver))
        return 0;
    return CInkOrder::ReadInkTankType(L"InkTankType", driver, out) ? 1 : 0;
}

int ExecuteInkOrderWithSameDrivers(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode)
{
    CTraceScope trace(L"ExecuteInkOrderWithSameDrivers");
    trace.Write(L"ExecuteInkOrderWithSameDrivers() : start\n");
    trace.Write(L"DriverName = \"%s\"\n", driver ? driver : L"");
    trace.Write(L"ModelID = \"%s\"\n", modelId ? modelId : L"");
    trace.Write(L"Mode = \"%s\"\n", mode ? mode : L"");
    // Unlike InkOrderTypeOfMode, the match here is case-sensitive, and only "MENU" launches
    // anything.
    if (!mode || lstrcmpW(mode, L"MENU") != 0 || !IsGiven(driver))
        return 0;
    WCHAR self[kPathChars];
    if (!OwnProgramPath(self))
        return 0;
    trace.Write(L"Myself Path = \"%s\"\n", self);
    const CWideString library =
        InstallScriptGetStringByDriver(driver, CWideString(kDriverKeyPrefix) + driver, L"SMRT_SORVIN");
    trace.Write(L"dll name = %s\n", static_cast<LPCWSTR>(library));
    // The smart switch is used only when the install script names a library and that file exists.
    const bool smart = !library.IsEmpty() && FileExists(library);

    CSpoolerBuffer printers;
    const DWORD count = EnumeratePrinters(printers) ? printers.Count() : 0;
    if (count == 0)
        return 0;
    const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(printers.Data());
    for (DWORD i = 0; i < count; ++i) {
        // Printers with another driver, or with no driver or printer name, are skipped.
        if (!info[i].pDriverName || lstrcmpW(info[i].pDriverName, driver) != 0 || !info[i].pPrinterName)
            continue;
        CWideString arguments(smart ? L"/ASMRT" : L"/A");
        arguments += L" " + FormatCmdOption(L"T", mode);
        arguments += L" " + FormatCmdOption(L"P", info[i].pPrinterName);
        // The port option gets false as its third argument, unlike the others.
        arguments += L" " + FormatCmdOption(L"O", info[i].pPortName, false);
        arguments += L" " + FormatCmdOption(L"D", driver);
        arguments += L" " + FormatCmdOption(L"M", modelId);
        trace.Write(L"Execute - %s\n", static_cast<LPCWSTR>(arguments));
        // Each matching printer gets its own process, so each one passes through CallInkOrder2's
        // mutex on its own.
        StartProgram(self, arguments);
    }
    // 1 is returned once printers are listed, even when none uses the driver; 0 only when listing
    // fails or returns no printers.
    return 1;
}
