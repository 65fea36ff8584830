// The user side's window and registration exports: the status window, the
// monitoring settings, the tray-icon registration prompt and installation,
// and the document defaults (the queue window is in MonitorExports.cpp).
// Each export fills the printer information, loads what its windows read
// from and hands the work to its back end on the caller's thread.
#include "MonitorExports.h"
#include "DefaultModules.h"
#include "Detail.h"
#include "DialogView.h"
#include "DocumentProperties.h"
#include "DriverFiles.h"
#include "DriverRegMode.h"
#include "EntryIconDlg.h"
#include "MonitorGlobals.h"
#include "MonitoringSettings.h"
#include "PrinterContext.h"
#include "Registration.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ResourceLibrary.h"
#include "SettingsEntry.h"
#include "SettingsReaders.h"
#include "StartupEntry.h"
#include "TargetEntry.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"

namespace {

// Driver value naming the runner program, and its file in the install folder.
const wchar_t kRunnerValue[] = L"T_SRUN";
const wchar_t kRunnerDefault[] = L"IKWVIEW.EXE";
// The registration prompt's pictures: the notification area with the icon,
// then without it.
const int kEntryIconFrames[] = {IDB_ENTRY_ICON_ON, IDB_ENTRY_ICON_OFF};
// The job block of a progress window holds at least its own size.
constexpr DWORD kJobBlockMinSize = 4;

bool IsGiven(LPCWSTR text)
{
    return text && text[0];
}

// A printer whose tray icon is switched on but has no start-up entry: the
// runner program is started to offer the registration prompt, unless that
// prompt is up for the printer in some process already.
void OfferTrayIconRegistration(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR userKey)
{
    CTraceScope trace(L"OfferTrayIconRegistration");
    if (!IsGiven(userKey))
        return;
    CRegistryKey entry(HKEY_CURRENT_USER, userKey, false, KEY_READ | KEY_WRITE);
    if (!entry.IsOpen() || entry.GetDword(L"TrayIconEnable", 0) == 0)
        return;
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_READ);
    if (run.IsOpen() && !run.QueryString(printer, L"", kRunCommandMaxChars).IsEmpty())
        return;
    WCHAR runner[kPathChars] = L"";
    if (!GetDriverFilePath(runner, kPathChars, kRunnerValue, kRunnerDefault, driver, modelId, printer)) {
        trace.Write(L"no runner program\n");
        return;
    }
    if (CEntryIconDlg::MultiEntryIconDlgCheck(printer)) {
        trace.Write(L"the registration prompt is up already\n");
        return;
    }
    CWideString text;
    text.Format(L"/TD\n/P%d \"%s\"", lstrlenW(printer), printer);
    CTempFile file;
    if (!file.Write(static_cast<LPCWSTR>(text), (text.GetLength() + 1) * sizeof(WCHAR), nullptr)) {
        trace.Write(L"Kick Error Entry icon dialog\n");
        return;
    }
    CWideString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetName());
    trace.Write(L"Entry icon param : %s %s\n", runner, static_cast<LPCWSTR>(arguments));
    // A start that fails deletes the file: nobody would read it.
    if (!StartProgram(runner, arguments, file.GetName()))
        trace.Write(L"Kick Error Entry icon dialog\n");
}

} // namespace

extern "C" {

int WINAPI PrStartView(int viewType, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                       LPCWSTR resourceLibrary, void* viewData, DWORD viewDataSize)
{
    CTraceScope trace(L"PrStartView");
    if (!CBaseInfo::FitsPathBuffer(printer) || IsMonitorDisabled(printer)) {
        trace.Write(L"func = PrStartView, Ikw is Invalid.\n");
        return 1;
    }
    // The window's own printer: what other threads of the host do to theirs
    // never reaches it.
    CPrinterContext context;
    CBaseInfo& info = context.Info;
    if (info.SetPrinterInformation(printer, driver, port, modelId, modelFile, resourceLibrary) < 0)
        return 1;
    // The caller's library, else the one the printer information found.
    CResourceLibrary resources;
    if (!resources.Load(info.ResourceName)) {
        trace.Write(L"LoadLibrary error %u : %s\n", GetLastError(), static_cast<LPCWSTR>(info.ResourceName));
        return 1;
    }
    CResourceLibrary bitmaps;
    if (!info.BmpResName.IsEmpty())
        bitmaps.Load(info.BmpResName);
    // Declared after the libraries: the default modules are back before they go.
    const CDefaultModulesScope modules(resources.Get(), bitmaps.Get());

    OfferTrayIconRegistration(info.PrinterName, info.DriverName, info.ModelID, info.CurrentUserKey);
    // The model data file found for the printer when the caller named none.
    context.Settings.ReadModelSettings(info.ModelID, info.DatFileName);
    const bool withBlock = viewType == IKW_DLGTYPE_PROGRESS && viewData && viewDataSize >= kJobBlockMinSize;
    // Runs on this thread until the window ends, before the libraries go.
    const INT_PTR result =
        RunStatusWindow(viewType, info.PrinterName, info.PortName, info.ModelID, info.DatFileName,
                        withBlock ? viewData : nullptr, withBlock ? viewDataSize : 0, resources.Get());
    trace.Write(L"PrStartView() Exit\n");
    // A window that never showed (it could not be made, or the thread is
    // ending) served nothing.
    return result == kDetailNotMade ? 1 : 0;
}

int WINAPI PrStartPreference(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR modelFile,
                             LPCWSTR resourceLibrary)
{
    CTraceScope trace(L"PrStartPreference");
    // Before the printer information, which would make a per-user entry for a
    // printer whose monitoring is switched off.
    if (IsGiven(printer) && (!CBaseInfo::FitsPathBuffer(printer) || IsMonitorDisabled(printer))) {
        trace.Write(L"func = PrStartPreference, Ikw is Invalid.\n");
        return 1;
    }
    CPrinterContext context;
    CBaseInfo& info = context.Info;
    if (info.SetPrinterInformation(printer, driver, port, modelId, modelFile, resourceLibrary) < 0)
        return 1;
    trace.Write(L"Exit PrStartPreference()\n");
    // The caller's model data file and resource library, else those found
    // for the printer.
    return InkwatchSetting(printer, driver, port, modelId, info.DatFileName, info.ResourceName,
                           RunSettingsDialogForRequest);
}

int WINAPI PrEntryIconDlg(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    CTraceScope trace(L"PrEntryIconDlg");
    CPrinterContext context;
    CBaseInfo& info = context.Info;
    if (info.SetPrinterInformation(printer, driver, port, modelId, nullptr, nullptr) < 0)
        return -1;
    CResourceLibrary resources;
    CResourceLibrary bitmaps;
    if (!resources.Load(info.ResourceName) || !bitmaps.Load(info.BmpResName)) {
        trace.Write(L"LoadLibrary error %u\n", GetLastError());
        return -1;
    }
    const CDefaultModulesScope modules(resources.Get(), bitmaps.Get());
    if (info.CurrentUserKey.IsEmpty())
        return -1;
    CRegistryKey entry(HKEY_CURRENT_USER, info.CurrentUserKey, false, KEY_READ | KEY_WRITE);
    if (!entry.IsOpen())
        return -1;
    HANDLE made = nullptr;
    if (!CEntryIconDlg::CreateMutex(printer, &made)) {
        trace.Write(L"Error CreateMutex(muiti execute error)\n");
        return -1;
    }
    // Made not owned: closing the last handle ends it.
    const CKernelHandle mutex(made);
    CEntryIconDlg dialog;
    dialog.SetFrames(ARRAYSIZE(kEntryIconFrames), kEntryIconFrames);
    INT_PTR answer = dialog.DoModal();
    // Not made, or ended by the thread's end: the user answered nothing.
    if (!dialog.WasMade() || dialog.EndedFromOutside())
        answer = -1;
    int result = 0;
    if (answer == IDOK) {
        // The tray program runs now either way; the caller learns that it
        // will not at the next log-on.
        if (RegStartupEntry(1, printer, driver, port, modelId) != 1) {
            trace.Write(L"RegStartupEntry failed\n");
            result = kSettingsStartupEntryFailed;
        }
        StartTrayIconExe(1, printer, driver, port, modelId);
    } else if (answer == IDCANCEL) {
        trace.Write(L"EntryDlg ID = Cancel\n");
        entry.SetDword(L"TrayIconEnable", 0);
    } else {
        // The user answered nothing: the switch stays as it is.
        trace.Write(L"the prompt could not be shown or was not answered\n");
        result = -1;
    }
    return result;
}

int WINAPI PrIconInstall(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId)
{
    CTraceScope trace(L"PrIconInstall");
    const int mode = EnableDriverRegModule(kDriverRegByDriver, driver);
    StartCallingIconExclusive(printerOption, driver, modelId);
    // Only an enable that succeeded is ended here; the count is shared.
    if (mode > 0)
        DisableDriverRegModule();
    return 1;
}

int WINAPI PrDocumentProperties(LPCWSTR printer)
{
    CTraceScope trace(L"PrDocumentProperties");
    const int mode = EnableDriverRegModule(kDriverRegByPrinter, printer);
    const int result = CallDocumentProperties(printer);
    if (mode > 0)
        DisableDriverRegModule();
    return result;
}

} // extern "C"
