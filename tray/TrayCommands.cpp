// The menu's commands: the status window and the monitoring preferences
// (the runner program with an argument file), and the extension items that
// the driver's "Menu" values describe, with the look-ups they need.
#include "MainFrame.h"
#include "MenuCommand.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TempFile.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include "Utilities.h"
#include <cstdlib>
#include <cwchar>

namespace {

// The program's own texts of the two commands that tell their failure.
const wchar_t kTextNoStatusWindow[] = L"\r\nUnable to open Printer Status window for this printer.";
const wchar_t kTextNoPreferences[] = L"\r\nUnable to open Monitoring Preferences window for this printer.";

// The runner program when the driver names none (in the install folder).
const wchar_t kRunnerDefault[] = L"IKWVIEW.EXE";

CWideString UpperCase(LPCWSTR text)
{
    // A null text gives an empty result. CharUpperBuffW converts the buffer in place, and if no
    // buffer can be had the result is also empty.
    CWideString upper(text ? text : L"");
    const int length = upper.GetLength();
    if (length > 0) {
        LPWSTR chars = upper.GetBuffer(length);
        if (!chars)
            return CWideString();
        CharUpperBuffW(chars, static_cast<DWORD>(length));
        upper.ReleaseBuffer();
    }
    return upper;
}

bool Contains(LPCWSTR text, LPCWSTR part)
{
    // An empty part counts as not contained, so an empty name never matches every value.
    return text && part && part[0] && wcsstr(text, part) != nullptr;
}

// "Software\Torva\IKW3\Driver\<driver>\Menu".
CWideString MenuKeyPath(LPCWSTR driver)
{
    return CWideString(kDriverKeyPrefix) + driver + L"\\Menu";
}

CWideString IdText(int id)
{
    WCHAR text[16];
    // Sixteen characters hold any int in base 10, including its sign and terminator.
    _itow(id, text, 10);
    return CWideString(text);
}

// The argument to ShellExecuteW: null for no parameters.
LPCWSTR OrNull(const CWideString& text)
{
    return text.IsEmpty() ? nullptr : static_cast<LPCWSTR>(text);
}

} // namespace

namespace tray {

void CMainFrame::OnCommand(int id)
{
    // Any id other than the two commands and the extension range is ignored.
    if (id == IDM_TRAY_STATUS)
        OnPrinterStatus();
    else if (id == IDM_TRAY_PREFERENCES)
        OnPreferences();
    else if (id >= kExMenuFirstId && id <= kExMenuFirstId + kExMenuItemCount)
        OnUniAux(id);
}

void CMainFrame::OnPrinterStatus()
{
    AppendLog(L"CMainFrame::OnPrinterStatus");
    // The message appears when the runner's path cannot be found or the runner fails to start.
    if (!StartRunner(false))
        MessageBoxRtl(m_hWnd, kTextNoStatusWindow, kTrayCaption, MB_OK);
}

void CMainFrame::OnPreferences()
{
    AppendLog(L"CMainFrame::OnPreferences");
    if (!StartRunner(true))
        MessageBoxRtl(m_hWnd, kTextNoPreferences, kTrayCaption, MB_OK);
}

bool CMainFrame::StartRunner(bool preferences)
{
    WCHAR program[kPathChars];
    // StartIKWExe runs only if GetDriverFilePath finds a path for the T_SRUN value; kRunnerDefault
    // is passed as the fallback name.
    return GetDriverFilePath(program, kPathChars, L"T_SRUN", kRunnerDefault, m_szDriverName, m_szModelID,
                             m_szPrinterName) &&
           StartIKWExe(program, preferences);
}

void CMainFrame::RefreshPortName()
{
    // When IsPortOnly holds, the stored port is kept as it is.
    if (IsPortOnly())
        return;
    WCHAR port[kPathChars] = L"";
    // The stored port changes only on success with a non-empty port, so a failed look-up keeps the
    // previous port.
    if (GetPrinterDriverAndPort(m_szPrinterName, nullptr, port) && port[0])
        lstrcpyW(m_szPortName, port);
}

int CMainFrame::StartIKWExe(LPCWSTR program, bool preferences)
{
    AppendLog(L"CMainFrame::StartIKWExe");
    // The port is refreshed first so that the argument file carries the printer's current port.
    RefreshPortName();
    AppendLogPair(L"CMainFrame::StartIKWExe : printer name", m_szPrinterName);
    AppendLogPair(L"CMainFrame::StartIKWExe : port name", m_szPortName);
    AppendLogPair(L"CMainFrame::StartIKWExe : model id", m_szModelID);
    // Returns 1 when the program started with its argument file, and 0 otherwise.
    return StartWithArgFile(program, StatusArgText(m_szPrinterName, m_szPortName, m_szModelID, preferences)) ? 1 : 0;
}

bool CMainFrame::StartWithArgFile(LPCWSTR program, const CWideString& text)
{
    // The terminator goes into the file too.
    CTempFile file;
    // The byte count is (length + 1) * sizeof(WCHAR), so 10 characters write 22 bytes.
    if (!file.Write(static_cast<LPCWSTR>(text), static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR)), nullptr))
        return false;
    // The program gets `/FU` followed by the quoted temporary file name, and the same name goes to
    // StartExe as its third argument.
    if (StartExe(program, CWideString(L"/FU \"") + file.GetName() + L"\"", file.GetName()))
        return true;
    // Nobody will read it.
    file.Delete();
    return false;
}

BOOL CMainFrame::StartExe(LPCWSTR program, LPCWSTR arguments, LPCWSTR argumentFile)
{
    // The quoted line, such as `"C:\T\a.exe" /FU "f"`, is only logged; StartProgram receives the
    // program and the arguments separately.
    CWideString line = CWideString(L"\"") + (program ? program : L"") + L"\"";
    if (arguments && arguments[0])
        line = line + L" " + arguments;
    AppendLogPair(L"CMainFrame::StartExe : lpszCmdLine", line);
    return StartProgram(program, arguments, argumentFile) ? TRUE : FALSE;
}

void CMainFrame::OnUniAux(int id)
{
    // The routing order is fixed: shell ids first, then the UtyCall check, then the driver-update
    // program, and a plain program entry only last. An empty value ends here at once.
    AppendLogNumber(L"CMainFrame::OnAux : id", id);
    CInstallScriptValues script = DriverScript();
    const CWideString value = ReadMenuValue(script, id);
    AppendLogPair(L"CMainFrame::OnAux : Param", value);
    if (value.IsEmpty())
        return;
    // From 950 on, an entry is always opened through the shell, whatever it holds.
    if (id >= kExMenuShellFirstId) {
        AppendLogPair(L"over ID:950 param", value);
        CWideString program, parameters;
        SplitShellEntry(value, program, parameters);
        AppendLogPair(L"ExeName", program);
        AppendLogPair(L"parameter", parameters);
        if (!program.IsEmpty())
            SystemCalls().pfnShellExecuteW(m_hWnd, L"open", program, OrNull(parameters), nullptr, SW_SHOWNORMAL);
        return;
    }

    if (CUtyCall::IsUtyCallMenu(m_szDriverName, m_szPrinterName, m_szModelID, value)) {
        AppendLogPair(L"CMainFrame::OnUniAux : UtyCall Param", value);
        WCHAR installFolder[kPathChars];
        // A failed install-path look-up passes an empty folder rather than stopping.
        if (!GetInstallPath(installFolder, kPathChars, m_szDriverName, m_szModelID, m_szPrinterName))
            installFolder[0] = L'\0';
        m_utyCall.StartUtyCall(m_szPrinterName, value, installFolder);
        return;
    }

    CWideString updateName, updateFolder;
    // Compared as stored: the file name is in upper case.
    if (GetDriverUpdateExeName(script, updateName, updateFolder) && Contains(value, updateName)) {
        AppendLog(L"DriverUpdate(Unicode)");
        CWideString command, program, parameters;
        // `%s` is replaced by the update program's folder before the split.
        SplitDriverUpdateEntry(value, updateFolder, command, program, parameters);
        AppendLogPair(L"CmdLine", command);
        AppendLogPair(L"Driver update exe", program);
        AppendLogPair(L"Driver update param", parameters);
        if (!program.IsEmpty())
            SystemCalls().pfnShellExecuteW(m_hWnd, L"open", program, OrNull(parameters), nullptr, SW_SHOWNORMAL);
        return;
    }

    // The port is refreshed only for program entries, because they pass it on in their argument
    // file.
    RefreshPortName();
    AppendLogPair(L"CMainFrame::OnUniAux : printer name", m_szPrinterName);
    AppendLogPair(L"CMainFrame::OnUniAux : port name", m_szPortName);
    AppendLogPair(L"CMainFrame::OnUniAux : model id", m_szModelID);
    AppendLogPair(L"CMainFrame::OnUniAux : driver name", m_szDriverName);
    CWideString program, rest;
    switch (SplitProgramEntry(value, program, rest)) {
    case kEntryAlone:
        // The program is started with no arguments and no argument file.
        StartExe(program, nullptr, nullptr);
        break;
    case kEntryWithFile: {
        const CWideString text = OtherProgramArgText(rest, m_szPrinterName, m_szModelID, m_szDriverName, m_szPortName);
        AppendLogPair(L"CMainFrame::OnUniAux : command line", text);
        StartWithArgFile(program, text);
        break;
    }
    case kEntryInvalid:
        AppendLog(L"CMainFrame::OnUniAux : no program");
        break;
    }
}

CInstallScriptValues CMainFrame::DriverScript() const
{
    return DriverScriptOf(m_szPrinterName, m_szDriverName);
}

CWideString CMainFrame::ReadMenuValue(CInstallScriptValues& script, LPCWSTR valueName) const
{
    return script.GetString(MenuKeyPath(m_szDriverName), valueName);
}

CWideString CMainFrame::ReadMenuValue(CInstallScriptValues& script, int id) const
{
    // Menu values are named by the decimal id, so id 921 reads the value `921`.
    return ReadMenuValue(script, IdText(id));
}

CWideString CMainFrame::GetDepExeName(CInstallScriptValues& script) const
{
    WCHAR value[kPathChars];
    if (!GetDriverValue(script, value, kPathChars, L"DepExe", m_szDriverName, m_szModelID))
        value[0] = L'\0';
    AppendLogPair(L"CMainFrame::GetDepExeName : csValue", value);
    // Only the part after the last backslash is kept, in upper case; a value without a backslash
    // gives an empty name.
    LPCWSTR backslash = wcsrchr(value, L'\\');
    return backslash ? UpperCase(backslash + 1) : CWideString();
}

bool CMainFrame::IsEnableInkOrder() const
{
    AppendLog(L"CMainFrame::IsEnableInkOrder");
    // The key is opened directly first and then through CHklmRegistryKey. If either open succeeds,
    // ink ordering counts as enabled.
    const CWideString keyPath = CWideString(L"Software\\Torva\\") + m_szDriverName + L" IO_URL";
    CRegistryKey direct;
    if (direct.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ))
        return true;
    CHklmRegistryKey throughLibrary(keyPath);
    return throughLibrary.IsOpen();
}

bool CMainFrame::IsInkOrderMenu(CInstallScriptValues& script, int id, LPCWSTR fileName) const
{
    if (!fileName || !fileName[0])
        return false;
    CWideString value;
    {
        // The machine key is read first, and it closes at the end of this block. The install
        // script is used only when the key gives nothing.
        CHklmRegistryKey key(MenuKeyPath(m_szDriverName));
        if (key.IsOpen())
            value = key.QueryString(IdText(id), L"");
    }
    if (value.IsEmpty())
        value = ReadMenuValue(script, id);
    AppendLogPair(L"CMainFrame::IsInkOrderMenu : csValue", value);
    const CWideString upper = UpperCase(value);
    // Because the value is upper-cased, fileName must be in upper case, and the value must also
    // contain MENU.
    return Contains(upper, fileName) && Contains(upper, L"MENU");
}

bool CMainFrame::GetDriverUpdateExeName(CInstallScriptValues& script, CWideString& name, CWideString& folder) const
{
    name.Empty();
    folder.Empty();
    WCHAR value[kPathChars];
    if (!GetDriverValue(script, value, kPathChars, L"DriverUpdateName", m_szDriverName, m_szModelID))
        value[0] = L'\0';
    AppendLogPair(L"CMainFrame::GetDriverUpdateExeName : csValue", value);
    if (!value[0])
        return false;
    WCHAR drive[_MAX_DRIVE], directory[_MAX_DIR], file[_MAX_FNAME], extension[_MAX_EXT];
    // A failed split, for example a part too long for its buffer, counts as having no update
    // program.
    if (_wsplitpath_s(value, drive, _MAX_DRIVE, directory, _MAX_DIR, file, _MAX_FNAME, extension, _MAX_EXT) != 0)
        return false;
    // For example, `C:\Up\dupd.exe` gives the name `DUPD.EXE` and the folder `C:\Up\`.
    name = UpperCase(CWideString(file) + extension);
    folder = CWideString(drive) + directory;
    AppendLogPair(L"CMainFrame::GetDriverUpdateExeName : Path", folder);
    return true;
}

bool CMainFrame::IsDriverUpdateMenu(CInstallScriptValues& script, int id, LPCWSTR name) const
{
    const CWideString value = ReadMenuValue(script, id);
    AppendLogPair(L"CMainFrame::IsDriverUpdateMenu : csValue", value);
    // The value is upper-cased, so the name matches only in upper case, which is how
    // GetDriverUpdateExeName returns it.
    return Contains(UpperCase(value), name);
}

bool CMainFrame::IsDriverUpdateItem(int id) const
{
    CInstallScriptValues script = DriverScript();
    CWideString name, folder;
    // The script is read once and used for both look-ups.
    return GetDriverUpdateExeName(script, name, folder) && IsDriverUpdateMenu(script, id, name);
}

} // namespace tray
