/*
 * Shows a printer's document properties dialog and stores the user's choice as that printer's
 * settings. CallDocumentProperties lets only one dialog per printer run at a time by means of a
 * named mutex. ShowDocumentProperties opens the printer and takes its stored settings, or the
 * driver's defaults when the printer keeps none. SaveDevModeToPrinter runs the dialog on a block
 * of the driver's current size and writes the result at the widest level the printer's access
 * rights allow. Every spooler and version call goes through the SystemCalls table.
 */
#include "DocumentProperties.h"
#include "DriverFiles.h"
#include "NamedObject.h"
#include "Registration.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"
#include <memory>
#include <new>

const wchar_t kDocumentPropertiesMutexPrefix[] = L"IKW3 CallDocumentProperties /DP_";

namespace {

// DocumentPropertiesW mode of the dialog: in buffer, prompt, out buffer.
constexpr DWORD kDialogMode = DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER;

// The Windows version ShowDocumentProperties needs: NT 5 or later.
bool IsNt5OrLater()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return SystemCalls().pfnGetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           version.dwMajorVersion > 4;
}

// A block of the driver's settings size, zeroed; null when the driver reports
// no size or it cannot be had.
std::unique_ptr<BYTE[]> DriverSettingsBlock(HANDLE printer, LPCWSTR name, LONG* size)
{
    *size = SystemCalls().pfnDocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), nullptr, nullptr, 0);
    // DocumentPropertiesW with no buffers returns the size it needs. Any size below the fixed part
    // before dmFields, including a negative error, gives null.
    if (*size < static_cast<LONG>(offsetof(DEVMODEW, dmFields)))
        return nullptr;
    // With nothrow, a failed allocation also yields null instead of throwing.
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[static_cast<size_t>(*size)]());
}

// The settings the driver wrote fit the block it was given.
bool FitsBlock(const BYTE* block, LONG size)
{
    const auto* settings = reinterpret_cast<const DEVMODEW*>(block);
    // For example, a dmSize of 220 with 1000 bytes of driver extra needs a block of at least 1220
    // bytes.
    return settings->dmSize >= offsetof(DEVMODEW, dmFields) &&
           static_cast<LONG>(settings->dmSize) + settings->dmDriverExtra <= size;
}

} // namespace

int CallDocumentProperties(LPCWSTR printer)
{
    CTraceScope trace(L"CallDocumentProperties");
    bool running = false;
    const CWideString name = MakeObjectName(kDocumentPropertiesMutexPrefix, printer);
    const CKernelHandle guard(CreateInstanceMutex(name, &running));
    // When running is set, another call for the same printer holds the mutex and nothing is shown.
    // The guard's handle closes on return, so a later call can run.
    if (!guard || running) {
        trace.Write(running ? L"already running\n" : L"CreateMutex error %u\n", GetLastError());
        return 0;
    }
    // The dialog's outcome is not passed on; 1 only says the dialog was started under the guard.
    ShowDocumentProperties(printer);
    return 1;
}

BOOL ShowDocumentProperties(LPCWSTR printer)
{
    CTraceScope trace(L"ShowDocumentProperties");
    if (!printer || !printer[0] || !IsMyTargetPrinter(printer))
        return FALSE;
    if (!IsNt5OrLater())
        return FALSE;
    LPWSTR name = const_cast<LPWSTR>(printer);
    HANDLE opened = nullptr;
    BOOL notAdministrator = FALSE;
    // Administer rights are tried first because SetPrinter level 2 needs them. With use rights
    // only, notAdministrator makes the save skip level 2.
    PRINTER_DEFAULTSW administer = {nullptr, nullptr, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER};
    if (!SystemCalls().pfnOpenPrinterW(name, &opened, &administer)) {
        PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!SystemCalls().pfnOpenPrinterW(name, &opened, &use)) {
            trace.Write(L"OpenPrinter error %u\n", GetLastError());
            return FALSE;
        }
        notAdministrator = TRUE;
    }
    const CSpoolerHandle printerHandle(opened);
    const HANDLE handle = printerHandle.Get();
    BOOL stored = FALSE;
    CSpoolerBuffer info;
    if (info.FetchPrinterInfo2(handle)) {
        // The copy lets pDevMode point at a local block without changing info's buffer. info must
        // outlive the copy, because the copy's strings still point into that buffer.
        PRINTER_INFO_2W printerInfo = *reinterpret_cast<const PRINTER_INFO_2W*>(info.Data());
        std::unique_ptr<BYTE[]> driverSettings;
        LONG size = 0;
        if (!printerInfo.pDevMode) {
            // The printer keeps none: start from the driver's own settings.
            driverSettings = DriverSettingsBlock(handle, printer, &size);
            if (driverSettings &&
                SystemCalls().pfnDocumentPropertiesW(nullptr, handle, name,
                                                     reinterpret_cast<PDEVMODEW>(driverSettings.get()), nullptr,
                                                     DM_OUT_BUFFER) == IDOK &&
                FitsBlock(driverSettings.get(), size))
                printerInfo.pDevMode = reinterpret_cast<PDEVMODEW>(driverSettings.get());
        }
        // With neither stored settings nor usable driver settings, nothing is saved and FALSE is
        // returned.
        if (printerInfo.pDevMode)
            stored = SaveDevModeToPrinter(handle, printer, &printerInfo, notAdministrator);
    } else {
        trace.Write(L"GetPrinter error %u\n", GetLastError());
    }
    return stored;
}

BOOL SaveDevModeToPrinter(HANDLE printer, LPCWSTR name, const PRINTER_INFO_2W* info, BOOL notAdministrator)
{
    CTraceScope trace(L"SaveDevModeToPrinter");
    if (!info || !info->pDevMode)
        return FALSE;
    // The driver writes its whole settings: a block of the size it reports now,
    // which may exceed the printer's stored block after a driver update.
    LONG size = 0;
    std::unique_ptr<BYTE[]> settings = DriverSettingsBlock(printer, name, &size);
    if (!settings)
        return FALSE;
    auto* output = reinterpret_cast<PDEVMODEW>(settings.get());
    // The printer's settings are the dialog's input, and output receives the choice. Any answer
    // other than IDOK, such as a cancel, saves nothing.
    const LONG answer = SystemCalls().pfnDocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), output,
                                                             info->pDevMode, kDialogMode);
    if (answer != IDOK) {
        trace.Write(L"DocumentProperties = %d\n", answer);
        return FALSE;
    }
    // A result that claims more bytes than the block holds is not stored.
    if (!FitsBlock(settings.get(), size))
        return FALSE;
    if (!notAdministrator) {
        // Level 2 writes the whole printer info back, so every other field is the value just read.
        PRINTER_INFO_2W changed = *info;
        changed.pDevMode = output;
        // The printer's security stays as it is (setting it needs more rights).
        changed.pSecurityDescriptor = nullptr;
        if (SystemCalls().pfnSetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&changed), 0))
            return TRUE;
        trace.Write(L"SetPrinter(2) error %u\n", GetLastError());
    }
    // Without administer rights, or when level 2 fails, the global default (level 8) is tried.
    // Then this user's default (level 9) is tried, and its result is the one returned.
    PRINTER_INFO_8W global = {output};
    if (SystemCalls().pfnSetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&global), 0))
        return TRUE;
    trace.Write(L"SetPrinter(8) error %u\n", GetLastError());
    PRINTER_INFO_9W user = {output};
    return SystemCalls().pfnSetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&user), 0);
}
