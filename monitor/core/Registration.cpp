/*
 * Registers and starts the tray program for printers whose driver's DepExe setting is this
 * process's own module. StartCallingIconExclusive serialises installations with a named mutex and
 * runs StartCallingIcon. That function resolves the target name and model and lists the spooler's
 * printers with retries. For each matching printer it finds or creates a per-user monitoring
 * entry, writes a Run value, waits for the ink-order key and starts the program. Arguments reach
 * the tray program through temporary argument files. A Run value that is replaced or removed also
 * loses the argument file it named, and a new file that no value or process takes is deleted.
 */
#include "Registration.h"
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "PrinterNames.h"
#include "RegistryKey.h"
#include "SettingsReaders.h"
#include "StartupEntry.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "Utilities.h"
#include <winspool.h>

// Passed to GetDriverFilePath as the value to read and the default file name to use when it is
// unset.
const wchar_t kTrayProgramValue[] = L"T_SICN";
const wchar_t kTrayProgramDefault[] = L"IKWICON.EXE";
// Name of the mutex StartCallingIconExclusive holds while an installation runs; every process must
// use the same text for the exclusion to work.
const wchar_t kIconInstallMutexName[] = L"IKW3 StartCallingIcon /I";

namespace {

// The origin that makes the tray program keep the argument file of its Run
// value.
const wchar_t kRunOrigin[] = L"HKCU";
// Longest Run value of the icon installation and its argument text.
constexpr int kIconCommandMaxChars = 259;
// Waits for the ordering side's key.
constexpr int kInkOrderKeyRetries = 3;
// Milliseconds, scaled by ScaledWait; with 3 retries CheckInkOrderReg checks 4 times and waits 3
// times at most.
constexpr DWORD kInkOrderKeyWait = 1000;
// Attempts at the spooler's printer list, and the pause between them.
constexpr int kEnumAttempts = 5;
// With 5 attempts, at most 4 scaled pauses of 200 ms come before the list is given up.
constexpr DWORD kEnumRetryWait = 200;

bool IsEmptyText(LPCWSTR text)
{
    // Null and "" both count as empty.
    return !text || !text[0];
}

LPCWSTR TextOrEmpty(LPCWSTR text)
{
    return text ? text : L"";
}

// A start-up value is named by the printer, or by the port of a port-only
// printer.
LPCWSTR RunValueName(LPCWSTR printer, LPCWSTR port)
{
    // For example, a null printer with port "LPT1" names the value "LPT1"; when both are empty it
    // gives "", which callers refuse.
    return !IsEmptyText(printer) ? printer : TextOrEmpty(port);
}

bool SameNameIgnoringCase(LPCWSTR left, LPCWSTR right)
{
    // Ordinal compare that ignores case; a null name compares as "".
    return CompareStringOrdinal(TextOrEmpty(left), -1, TextOrEmpty(right), -1, TRUE) == CSTR_EQUAL;
}

// The Run key, created when missing.
bool OpenRunKey(CRegistryKey& run, REGSAM extraAccess)
{
    // extraAccess adds flags such as KEY_WOW64_64KEY to choose the registry view.
    run.Create(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS | extraAccess);
    return run.IsOpen();
}

CWideString ReadRunValue(const CRegistryKey& run, LPCWSTR valueName)
{
    // Read with room for kRunCommandMaxChars characters plus the terminator; a missing value reads
    // as "".
    return run.QueryString(valueName, L"", (kRunCommandMaxChars + 1) * sizeof(WCHAR));
}

// Sets the Run value to command. Set: the argument file of the value it
// replaced is deleted (unless the new one took its free name). Not set: the
// new argument file is deleted and the old value stays. True when set.
bool ReplaceRunValue(LPCWSTR valueName, LPCWSTR command, LPCWSTR newArgFile, REGSAM extraAccess)
{
    CRegistryKey run;
    if (OpenRunKey(run, extraAccess)) {
        // Read before it is overwritten, to find the argument file it named.
        const CWideString old = ReadRunValue(run, valueName);
        if (run.SetString(valueName, command)) {
            // Skipped when the old and new commands name the same file, since deleting it then
            // would remove the new command's file.
            if (CompareStringOrdinal(GetRunCommandArgFile(old), -1, newArgFile, -1, TRUE) != CSTR_EQUAL)
                DeleteRunCommandArgFile(old);
            return true;
        }
    }
    // On failure only a file this program made as a temporary file is deleted.
    if (CTempFile::IsOwnTempFile(newArgFile))
        DeleteFileW(newArgFile);
    return false;
}

// The full path of the argument file that CCmdLineParams::WriteArgFile made.
CWideString WrittenArgFile(const CCmdLineParams& params)
{
    // Folder and file name are joined with no separator added between them.
    return CWideString(params.m_szTempPath) + params.m_szArgFileName;
}

// The tray program as StartTrayIconExe and RegStartupEntry find it.
bool TrayProgramPath(LPWSTR path, LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer)
{
    // Nonzero from GetDriverFilePath means the program path was written into path, which holds
    // kPathChars characters.
    return GetDriverFilePath(path, kPathChars, kTrayProgramValue, kTrayProgramDefault, driver, modelId, printer) != 0;
}

// "<program>" + blank + arguments: what StartProgram hands the process.
CWideString QuotedCommand(LPCWSTR program, LPCWSTR arguments)
{
    CWideString command;
    // The program is quoted so a path with blanks stays one argument.
    command.Format(L"\"%s\" %s", program, arguments);
    return command;
}

// Writes text with its terminator as UTF-16 into a new argument file.
bool WriteArgText(CTempFile& file, const CWideString& text)
{
    // The length includes the terminator, so the reader gets a terminated string; empty text
    // writes nothing and fails.
    return !text.IsEmpty() &&
           file.Write(static_cast<LPCWSTR>(text), static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR)), nullptr);
}

bool HasDword(HKEY key, LPCWSTR name, DWORD* value)
{
    DWORD type = 0, data = 0, size = sizeof(data);
    // Only a REG_DWORD of exactly 4 bytes counts; a missing value, another type or another size
    // leaves *value unchanged.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(data))
        return false;
    *value = data;
    return true;
}

bool InkOrderKeyExists(LPCWSTR keyPath)
{
    // Tried first with plain read access; when that fails, CHklmRegistryKey is tried on the same
    // path.
    CRegistryKey direct(HKEY_LOCAL_MACHINE, keyPath, false, KEY_READ);
    if (direct.IsOpen())
        return true;
    CHklmRegistryKey throughDriver(keyPath);
    return throughDriver.IsOpen();
}

} // namespace

int StartTrayIconExe(DWORD trayIconEnable, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    CTraceScope trace(L"StartTrayIconExe");
    WCHAR program[kPathChars];
    // With no program path nothing is started and no argument file is made.
    if (!TrayProgramPath(program, driver, modelId, printer)) {
        trace.Write(L"can't get icon path.\n");
        return 0;
    }
    CCmdLineParams params;
    // Set when trayIconEnable is 0, matching the /R switch of the inline form below.
    params.m_fRemove = trayIconEnable ? 0 : 1;
    CWideString arguments, argFile;
    if (params.WriteArgFile(printer, port, modelId, driver)) {
        argFile = WrittenArgFile(params);
        // The bare name: the tray program looks for it in the temporary folder.
        arguments.Format(L"/FU \"%s\"", params.m_szArgFileName);
    } else {
        // Without an argument file the fields go inline, each text prefixed by its length: for
        // example printer "P1" gives /P2 "P1". /R ends the line when the icon is off.
        arguments.Format(L"/P%d \"%s\" /D%d \"%s\" /O%d \"%s\" /M \"%s\" %s", lstrlenW(TextOrEmpty(printer)),
                         TextOrEmpty(printer), lstrlenW(TextOrEmpty(driver)), TextOrEmpty(driver),
                         lstrlenW(TextOrEmpty(port)), TextOrEmpty(port), TextOrEmpty(modelId),
                         trayIconEnable ? L"" : L" /R");
    }
    const CWideString command = QuotedCommand(program, arguments);
    // A command too long for kRunCommandMaxChars is not started, and the argument file just
    // written is deleted so it is not left behind.
    if (arguments.IsEmpty() || command.GetLength() > kRunCommandMaxChars) {
        trace.Write(L"command too long\n");
        if (!argFile.IsEmpty())
            DeleteFileW(argFile);
        return 0;
    }
    trace.Write(L"szCmdLine = %s\n", static_cast<LPCWSTR>(command));
    // The argument file is passed along only when one was written; otherwise null.
    return StartProgram(program, arguments, argFile.IsEmpty() ? nullptr : static_cast<LPCWSTR>(argFile));
}

int RegStartupEntry(DWORD trayIconEnable, LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    CTraceScope trace(L"RegStartupEntry");
    const LPCWSTR valueName = RunValueName(printer, port);
    // No printer and no port leave no value name, so nothing is done.
    if (!valueName[0])
        return 0;
    // Turning the icon off deletes the Run value and the argument file it names; a missing key or
    // an empty value already counts as done (1).
    if (!trayIconEnable) {
        CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, false, KEY_ALL_ACCESS);
        if (!run.IsOpen())
            return 1;
        const CWideString old = ReadRunValue(run, valueName);
        if (old.IsEmpty())
            return 1;
        // The file goes first, because once the value is deleted nothing names it any more.
        DeleteRunCommandArgFile(old);
        return RegDeleteValueW(run.Handle(), valueName) == ERROR_SUCCESS ? 1 : 0;
    }
    WCHAR program[kPathChars];
    if (!TrayProgramPath(program, driver, modelId, printer)) {
        trace.Write(L"can't get icon path.\n");
        return 0;
    }
    CCmdLineParams params;
    if (!params.WriteArgFile(printer, port, modelId, driver)) {
        trace.Write(L"can't write the argument file.\n");
        return 0;
    }
    const CWideString argFile = WrittenArgFile(params);
    CWideString command;
    // The full path of the argument file is given here, unlike the bare name StartTrayIconExe
    // passes.
    command.Format(L"\"%s\" /FU \"%s\" /EF \"%s\"", program, static_cast<LPCWSTR>(argFile), kRunOrigin);
    if (command.IsEmpty() || command.GetLength() > kRunCommandMaxChars) {
        trace.Write(L"command too long\n");
        DeleteFileW(argFile);
        return 0;
    }
    trace.Write(L"szCmdLine = %s\n", static_cast<LPCWSTR>(command));
    // 1 only when the Run value was set; on failure ReplaceRunValue deletes the new argument file.
    return ReplaceRunValue(valueName, command, argFile, 0) ? 1 : 0;
}

BOOL IconRegStartupEntry(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId)
{
    CTraceScope trace(L"IconRegStartupEntry");
    const LPCWSTR valueName = RunValueName(printer, port);
    WCHAR program[kPathChars];
    // An empty value name or no program path fails before any file is written.
    if (!valueName[0] || !GetIconPath(driver, modelId, program, printer)) {
        trace.Write(L"can't get icon path.\n");
        return FALSE;
    }
    CWideString text;
    // The driver too: a printer known only by its port has no name the tray
    // program could find it from.
    text.Format(L"/P%d \"%s\"\n/D%d \"%s\"\n/O%d \"%s\"\n/M \"%s\"", lstrlenW(TextOrEmpty(printer)),
                TextOrEmpty(printer), lstrlenW(TextOrEmpty(driver)), TextOrEmpty(driver), lstrlenW(TextOrEmpty(port)),
                TextOrEmpty(port), TextOrEmpty(modelId));
    CTempFile file;
    // The argument text is capped at kIconCommandMaxChars before it is written to the file.
    if (text.GetLength() > kIconCommandMaxChars || !WriteArgText(file, text)) {
        trace.Write(L"can't write the argument file.\n");
        return FALSE;
    }
    CWideString command;
    command.Format(L"\"%s\" /FU \"%s\" /EF \"%s\"", program, file.GetName(), kRunOrigin);
    if (command.IsEmpty() || command.GetLength() > kIconCommandMaxChars) {
        trace.Write(L"command too long\n");
        // Removed because no Run value will name it.
        file.Delete();
        return FALSE;
    }
    trace.Write(L"szStartupCmdLine - %s\n", static_cast<LPCWSTR>(command));
    // A 32-bit process on a 64-bit system writes the 64-bit view of the Run key.
    if (!ReplaceRunValue(valueName, command, file.GetName(), IsWow64() ? KEY_WOW64_64KEY : 0))
        return FALSE;
    trace.Write(L"RegStartupEntry() : end\n");
    return TRUE;
}

int StartCallingIcon(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId)
{
    CTraceScope trace(L"StartCallingIcon");
    CWideString target;
    if (!IsEmptyText(printerOption)) {
        trace.Write(L"option printer name is \"%s\"\n", printerOption);
        CWideString split;
        // The split form is the fallback when GetRealFriendlyName finds nothing.
        SplitPrinterFriendlyName(printerOption, split);
        const CWideString real = GetRealFriendlyName(printerOption);
        target = real.IsEmpty() ? split : real;
        trace.Write(L"target printer name is \"%s\"\n", static_cast<LPCWSTR>(target));
    }
    WCHAR model[kPathChars];
    const bool given = !IsEmptyText(modelId);
    // A given model must fit kPathChars with its terminator; without one, the model comes from the
    // driver through GetModelID.
    if (given ? lstrlenW(modelId) >= kPathChars : !GetModelID(driver, model, target)) {
        trace.Write(L"invalid /M parameter.\n");
        return 0;
    }
    if (given)
        lstrcpyW(model, modelId);

    // The spooler's list fails while other printers are being added or
    // deleted: asked again a few times before the installation finds none.
    // An empty list is an answer, not a failure to ask again.
    CSpoolerBuffer printers;
    bool listed = false;
    // At most kEnumAttempts fetches, the first one without a pause.
    for (int attempt = 0; attempt < kEnumAttempts && !listed; ++attempt) {
        if (attempt)
            Sleep(ScaledWait(kEnumRetryWait));
        // The same lambda serves both calls of the size-then-data fetch; a null data pointer marks
        // the size query.
        listed = printers.FetchList([&](BYTE* data, DWORD size, DWORD* needed, DWORD* returned) {
            const BOOL ok = SystemCalls().pfnEnumPrintersW(PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL, nullptr, 2,
                                                           data, size, needed, returned);
            const bool sizeQuery = data == nullptr;
            trace.Write(sizeQuery ? L"EnumPrinters[1st] dwNeeded = %d\n" : L"EnumPrinters[2nd] dwNeeded = %d\n",
                        *needed);
            trace.Write(sizeQuery ? L"EnumPrinters[1st] dwReturned = %d\n" : L"EnumPrinters[2nd] dwReturned = %d\n",
                        *returned);
            return ok != FALSE;
        });
    }
    // When every attempt fails no printer is looked at, yet the function still returns 1.
    const DWORD returned = listed ? printers.Count() : 0;
    const auto* list = reinterpret_cast<const PRINTER_INFO_2W*>(printers.Data());
    for (DWORD i = 0; i < returned; ++i) {
        const PRINTER_INFO_2W& info = list[i];
        trace.Write(L"\nPrinter Info No.%d\n", i);
        trace.Write(L"enum printer name is \"%s\"\n", TextOrEmpty(info.pPrinterName));
        // Filters in order: the same driver name ignoring case, then this process being the
        // driver's DepExe program, then the target name when one was given.
        if (!SameNameIgnoringCase(info.pDriverName, driver)) {
            trace.Write(L"invalid my target driver. (drvname:%s)\n", TextOrEmpty(info.pDriverName));
            continue;
        }
        if (!IsMyTargetPrinter(info.pPrinterName)) {
            trace.Write(L"invalid my target printer. (drvname:%s)\n", TextOrEmpty(info.pDriverName));
            continue;
        }
        if (!target.IsEmpty()) {
            const bool execute = SameNameIgnoringCase(info.pPrinterName, target);
            trace.Write(L"Execute is %d\n", execute ? 1 : 0);
            if (!execute)
                continue;
        }
        const LPCWSTR name = info.pPrinterName;
        const LPCWSTR port = TextOrEmpty(info.pPortName);
        // Finds or creates the printer's per-user entry before its tray setting is read from it.
        CreateDefaultRegistry(name, driver, model, port);
        DWORD icon = 0;
        // A printer without a readable TrayIconEnable ends the whole loop with 0, so later
        // printers are not handled.
        if (!GetTrayIconInfo(name, &icon)) {
            trace.Write(L"faild get trayicon info. \n");
            return 0;
        }
        // Its result is not checked; the program is started regardless.
        IconRegStartupEntry(name, driver, port, model);
        // Called before ExecuteIcon and may block for up to three scaled waits.
        CheckInkOrderReg(driver);
        ExecuteIcon(name, driver, model, icon);
    }
    return 1;
}

int StartCallingIconExclusive(LPCWSTR printerOption, LPCWSTR driver, LPCWSTR modelId)
{
    CTraceScope trace(L"StartCallingIconExclusive");
    // Owned while the installation runs: a second process waits in the
    // kernel, so two cannot both find the mutex free.
    const CKernelHandle mutex(CreateMutexW(nullptr, FALSE, kIconInstallMutexName));
    if (!mutex) {
        trace.Write(L"CreateMutex error %u\n", GetLastError());
        return -1;
    }
    // Waits up to a scaled kIconInstallWaitMs; WAIT_ABANDONED also gives ownership.
    const DWORD waited = WaitForSingleObject(mutex.Get(), ScaledWait(kIconInstallWaitMs));
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        trace.Write(L"another icon installation did not end (%u)\n", waited);
        // A time-out or a failed wait returns -1 without running the installation.
        return -1;
    }
    if (waited == WAIT_ABANDONED)
        trace.Write(L"the last icon installation ended without its release\n");
    const int result = StartCallingIcon(printerOption, driver, modelId);
    // The handle itself is closed by CKernelHandle when it leaves scope.
    ReleaseMutex(mutex.Get());
    return result;
}

int ExecuteIcon(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, DWORD trayIconEnable)
{
    CTraceScope trace(L"ExecuteIcon");
    trace.Write(L"lpPrinter : %s\n", TextOrEmpty(printer));
    trace.Write(L"lpDriver : %s\n", TextOrEmpty(driver));
    trace.Write(L"lpModelID : %s\n", TextOrEmpty(modelId));
    trace.Write(L"dwIconInfo : %d\n", trayIconEnable);
    // Traced as the constant 1, since this path only installs.
    trace.Write(L"bInstall : %d\n", 1);
    WCHAR program[kPathChars];
    if (!GetIconPath(driver, modelId, program, printer)) {
        trace.Write(L"can't get icon path.\n");
        return 0;
    }
    CWideString text, line;
    // One switch per line, each text with its length, for example driver "Drv" gives /D3 "Drv";
    // unlike IconRegStartupEntry, the model also carries a length here.
    text.Format(L"/P%d \"%s\"\n", lstrlenW(TextOrEmpty(printer)), TextOrEmpty(printer));
    line.Format(L"/D%d \"%s\"\n", lstrlenW(TextOrEmpty(driver)), TextOrEmpty(driver));
    text += line;
    line.Format(L"/M%d \"%s\"\n", lstrlenW(TextOrEmpty(modelId)), TextOrEmpty(modelId));
    text += line;
    if (!trayIconEnable)
        text += L"/R\n";
    // /I comes last, after the optional /R.
    text += L"/I\n";
    CTempFile file;
    if (!WriteArgText(file, text)) {
        trace.Write(L"can't write the argument file.\n");
        return 0;
    }
    CWideString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetName());
    trace.Write(L"Execute - %s\n", static_cast<LPCWSTR>(QuotedCommand(program, arguments)));
    // Left for the tray program, which deletes it after reading.
    const int started = StartProgram(program, arguments, file.GetName());
    if (started)
        trace.Write(L"success execute.\n");
    return started;
}

BOOL IsMyTargetPrinter(LPCWSTR printer)
{
    CTraceScope trace(L"IsMyTargetPrinter");
    trace.Write(L"lpTarget = %s\n", TextOrEmpty(printer));
    WCHAR driver[kPathChars];
    // The DepExe setting is read under kDriverKeyPrefix followed by the spooler's driver name for
    // this printer.
    if (!QueryPrinterDriverName(printer, driver))
        return FALSE;
    const CWideString keyPath = CWideString(kDriverKeyPrefix) + driver;
    // A key path that would not fit kPathChars fails instead of being cut.
    if (keyPath.GetLength() >= kPathChars)
        return FALSE;
    const CWideString depExe = InstallScriptGetString(printer, keyPath, L"DepExe");
    trace.Write(L"strDepexeName = %s\n", static_cast<LPCWSTR>(depExe));
    if (depExe.IsEmpty()) {
        trace.Write(L"can't open resigtry. (V_RUN)\n");
        return FALSE;
    }
    WCHAR module[kPathChars];
    const DWORD length = GetModuleFileNameW(nullptr, module, kPathChars);
    // A result of kPathChars means the path was cut, so it is treated as a failure.
    if (length == 0 || length >= static_cast<DWORD>(kPathChars)) {
        trace.Write(L"can't get module name.\n");
        return FALSE;
    }
    // The module path must equal DepExe, ignoring case.
    if (!SameNameIgnoringCase(module, depExe)) {
        trace.Write(L"can't match module name.\n");
        return FALSE;
    }
    trace.Write(L"IsMyTargetPrinter() : end\n");
    return TRUE;
}

BOOL GetTrayIconInfo(LPCWSTR printer, DWORD* value)
{
    CTraceScope trace(L"GetTrayIconInfo");
    BOOL found = FALSE;
    CRegistryKey root(HKEY_CURRENT_USER, kLocalTargetRoot, false, KEY_READ);
    if (!root.IsOpen()) {
        trace.Write(L"can't open registry key (%s).\n", kLocalTargetRoot);
    } else {
        // Stops at the first subkey whose Name matches, ignoring case, and that holds a DWORD
        // TrayIconEnable; an empty subkey name ends the enumeration.
        for (DWORD index = 0; !found; ++index) {
            const CWideString subkey = root.EnumKey(index);
            if (subkey.IsEmpty())
                break;
            CRegistryKey entry(root.Handle(), subkey, false, KEY_READ);
            if (!entry.IsOpen()) {
                trace.Write(L"can't match printer (%s).\n", static_cast<LPCWSTR>(subkey));
                continue;
            }
            if (!SameNameIgnoringCase(entry.QueryString(L"Name", L"", 520), printer)) {
                trace.Write(L"can't match printer (V_NAME).\n");
                continue;
            }
            DWORD enabled = 0;
            if (!HasDword(entry.Handle(), L"TrayIconEnable", &enabled)) {
                trace.Write(L"can't read TrayIconEnable (%s).\n", static_cast<LPCWSTR>(subkey));
                continue;
            }
            // value may be null when only the entry's presence matters.
            if (value)
                *value = enabled;
            found = TRUE;
        }
    }
    trace.Write(L"GetTrayIconInfo() : result = %s\n", found ? L"TRUE" : L"FALSE");
    return found;
}

int CreateDefaultRegistry(LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR /*port*/)
{
    CTraceScope trace(L"CreateDefaultRegistry");
    // Stale entries are purged first; CreateMonitoringReg then finds or makes this printer's
    // entry.
    PurgeTargetEntries();
    WCHAR keyPath[kPathChars];
    // keyPath receives the entry's path, which the defaults below are written to.
    if (CreateMonitoringReg(printer, keyPath) < 0) {
        trace.Write(L"failed CreateMonitoringReg().\n");
        return 0;
    }
    trace.Write(L"CreateMonitoringReg(). - %s\n", keyPath);
    WCHAR modelFile[kPathChars];
    if (!GetProfilePath(modelFile, kPathChars, driver, modelId, printer))
        return 0;
    // What the printer library's PrSetRegDefaultValue does for a new entry,
    // but only where this one holds nothing yet: an installation run again
    // must not switch back on what the user switched off. Its result is not
    // used.
    SetRegDefaultValue(modelFile, modelId, keyPath, DefaultsMode::FillMissing);
    trace.Write(L"CreateDefaultRegistry() : end\n");
    return 1;
}

int CreateMonitoringReg(LPCWSTR printer, LPWSTR keyPath)
{
    CTraceScope trace(L"CreateMonitoringReg");
    // Cleared first, so every failure leaves an empty path.
    keyPath[0] = L'\0';
    trace.Write(L"szLayerKey = %s\n", kLocalTargetRoot);
    if (IsEmptyText(printer)) {
        trace.Write(L"return -1\n");
        return -1;
    }
    // The printer's own entry wherever it stands: a new one at a number freed
    // by a purge would shadow the user's settings with fresh defaults.
    if (FindTargetEntry(printer, false, keyPath, kPathChars) == 0) {
        CRegistryKey entry(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS);
        // A found entry gets Name, Setting 0 and Timer 10 written again; any failed write fails
        // the call and clears keyPath.
        if (entry.IsOpen() && entry.SetString(L"Name", printer) && entry.SetDword(L"Setting", 0) &&
            entry.SetDword(L"Timer", 10))
            return 0;
        keyPath[0] = L'\0';
        trace.Write(L"return -1\n");
        return -1;
    }
    // With no entry yet, CreateTargetEntry makes one and fills keyPath; any nonzero result is a
    // failure.
    if (CreateTargetEntry(printer, false, keyPath) != 0) {
        trace.Write(L"return -1\n");
        return -1;
    }
    return 0;
}

BOOL GetTargetPrinterKey(LPCWSTR printer, LPWSTR subkey)
{
    CTraceScope trace(L"GetTargetPrinterKey");
    // Emptied first, and every FALSE return comes before the copy, so a failure always leaves
    // subkey empty.
    subkey[0] = L'\0';
    if (IsEmptyText(printer))
        return FALSE;
    CRegistryKey root(HKEY_CURRENT_USER, kLocalTargetRoot, false, KEY_READ);
    if (!root.IsOpen())
        return FALSE;
    for (DWORD index = 0;; ++index) {
        const CWideString name = root.EnumKey(index);
        // An empty enumerated name ends the search: there is no entry for this printer.
        if (name.IsEmpty())
            return FALSE;
        CRegistryKey entry(root.Handle(), name, false, KEY_READ);
        // Case counts here: the ink-order side keeps its values per exact name.
        if (CompareStringOrdinal(entry.QueryString(L"Name", L"", kPathChars * sizeof(WCHAR)), -1, printer, -1, FALSE) !=
            CSTR_EQUAL)
            continue;
        // The name must fit the caller's kPathChars buffer with its terminator.
        if (name.GetLength() >= kPathChars)
            return FALSE;
        lstrcpyW(subkey, name);
        return TRUE;
    }
}

BOOL GetIconPath(LPCWSTR driver, LPCWSTR modelId, LPWSTR path, LPCWSTR printer)
{
    return TrayProgramPath(path, driver, modelId, printer) ? TRUE : FALSE;
}

BOOL GetModelID(LPCWSTR driver, LPWSTR modelId, LPCWSTR printer)
{
    return GetDriverModelId(printer, driver, modelId) ? TRUE : FALSE;
}

void CheckInkOrderReg(LPCWSTR driver)
{
    CTraceScope trace(L"CheckInkOrderReg");
    CWideString keyPath;
    // Built per driver; a null driver leaves the driver part of the name empty.
    keyPath.Format(L"software\\Torva\\%s IO_URL", TextOrEmpty(driver));
    trace.Write(L"Check key name : %s\n", static_cast<LPCWSTR>(keyPath));
    for (int retry = 0;; ++retry) {
        // Checked before each wait, so a present key returns at once without sleeping.
        if (InkOrderKeyExists(keyPath)) {
            trace.Write(L"Key is found.\n");
            return;
        }
        trace.Write(L"Key is not found.\n");
        // The last check comes after kInkOrderKeyRetries waits; the function returns nothing, so a
        // missing key never stops the caller.
        if (retry == kInkOrderKeyRetries)
            return;
        trace.Write(L"Wait 1000ms x %d.\n", retry + 1);
        Sleep(ScaledWait(kInkOrderKeyWait));
    }
}
